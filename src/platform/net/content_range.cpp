/*
 * Reads Content-Range values with small scanners. The full parser trims blanks, matches the unit
 * in any case, requires a space after it and hands the rest to the after-unit parser; every number
 * goes through parseHeaderDecimal.
 */
#include "platform/net/content_range.h"

#include <strings.h>

namespace talvenor::platform {

std::string_view trimmedHeaderValue(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  return value;
}

std::optional<std::uint64_t> parseHeaderDecimal(std::string_view text) {
  // Nineteen digits stay below 10^19, which fits in 64 bits, so value * 10 cannot overflow.
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

std::optional<ByteContentRange> parseByteContentRange(std::string_view value) {
  value = trimmedHeaderValue(value);
  constexpr std::string_view kUnit = "bytes";
  // The value must be longer than the unit, so something follows it and front() below has a
  // character to read.
  if (value.size() <= kUnit.size() || strncasecmp(value.data(), kUnit.data(), kUnit.size()) != 0) return std::nullopt;
  value.remove_prefix(kUnit.size());
  if (value.front() != ' ') return std::nullopt;
  return parseByteRangeAfterUnit(trimmedHeaderValue(value));
}

std::optional<ByteContentRange> parseByteRangeAfterUnit(std::string_view range) {
  const std::size_t slash = range.find('/');
  const std::size_t dash = range.find('-');
  if (slash == std::string_view::npos || dash == std::string_view::npos || dash > slash) return std::nullopt;
  const auto first = parseHeaderDecimal(range.substr(0, dash));
  const auto last = parseHeaderDecimal(range.substr(dash + 1, slash - dash - 1));
  // "0-499/1234" gives first 0, last 499 and complete length 1234; "500-499/1234" is refused
  // because its last byte comes before its first.
  if (!first || !last || *last < *first) return std::nullopt;
  ByteContentRange parsed{*first, *last, std::nullopt};
  const std::string_view complete = range.substr(slash + 1);
  if (complete != "*") {
    parsed.completeLength = parseHeaderDecimal(complete);
    // The last offset must lie inside the body: "0-1233/1234" passes, "0-1234/1234" fails.
    if (!parsed.completeLength || *last >= *parsed.completeLength) return std::nullopt;
  }
  return parsed;
}

std::optional<std::uint64_t> parseUnsatisfiedRangeAfterUnit(std::string_view range) {
  constexpr std::string_view kUnknownSpan = "*/";
  if (!range.starts_with(kUnknownSpan)) return std::nullopt;
  return parseHeaderDecimal(range.substr(kUnknownSpan.size()));
}

}  // namespace talvenor::platform
