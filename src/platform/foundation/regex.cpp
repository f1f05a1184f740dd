/*
 * Wraps an ICU RegexPattern in an opaque Compiled holder, so callers never see ICU types. make
 * maps this class's option bits to ICU flags and compiles the pattern once. Each match call
 * converts the UTF-8 text to UTF-16 and creates its own RegexMatcher, so several threads can match
 * against one compiled pattern without sharing matcher state. textMatchesPattern compiles the
 * pattern afresh on every call.
 */
#include "platform/foundation/regex.h"

#include <unicode/regex.h>

namespace talvenor::platform {

struct RegularExpression::Compiled {
  std::unique_ptr<icu::RegexPattern> pattern;
};

RegularExpression::RegularExpression(std::unique_ptr<Compiled> compiled) : compiled_(std::move(compiled)) {}
RegularExpression::~RegularExpression() = default;
RegularExpression::RegularExpression(RegularExpression&&) noexcept = default;
RegularExpression& RegularExpression::operator=(RegularExpression&&) noexcept = default;

std::optional<RegularExpression> RegularExpression::make(std::string_view pattern, unsigned options) {
  uint32_t flags = 0;
  // Only the three known bits are translated; any other bits in options are ignored.
  if (options & kCaseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
  if (options & kDotMatchesLineSeparators) flags |= UREGEX_DOTALL;
  if (options & kAnchorsMatchLines) flags |= UREGEX_MULTILINE;
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
      icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), pattern.size())), flags, parseError, status));
  // Either a failure status or a null pattern counts as an invalid expression. The error position
  // in parseError is dropped.
  if (U_FAILURE(status) || !compiled) return std::nullopt;
  auto holder = std::make_unique<Compiled>();
  holder->pattern = std::move(compiled);
  return RegularExpression(std::move(holder));
}

bool RegularExpression::matchesWholeString(std::string_view text) const {
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
  if (U_FAILURE(status)) return false;
  // matches requires the match to cover the whole input, unlike find.
  const bool matched = matcher->matches(status);
  return U_SUCCESS(status) && matched;
}

Range RegularExpression::firstMatch(std::string_view text, std::size_t from) const {
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  // from equal to the length is allowed, so a search starting at the very end can still find an
  // empty match.
  if (from > static_cast<std::size_t>(input.length())) return {};
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
  if (U_FAILURE(status)) return {};
  if (!matcher->find(static_cast<int64_t>(from), status) || U_FAILURE(status)) return {};
  const int32_t start = matcher->start(status);
  const int32_t end = matcher->end(status);
  if (U_FAILURE(status)) return {};
  // Start and end are UTF-16 offsets: a match from 2 to 5 gives location 2, length 3. Every
  // failure above returns a default Range instead.
  return Range{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
}

bool textMatchesPattern(std::string_view text, std::string_view pattern) {
  auto expression = RegularExpression::make(pattern);
  return expression && expression->matchesWholeString(text);
}

}  // namespace talvenor::platform
