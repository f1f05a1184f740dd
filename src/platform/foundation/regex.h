// Regular expressions in ICU's syntax (the platform's): whole-text matching,
// as the "SELF MATCHES %@" predicate does it, and finding the first match.
// Positions are UTF-16 units, as elsewhere in the text helpers.
//
// Thread safety: a compiled RegularExpression is immutable; its const
// members may be called from several threads at once.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/foundation/text.h"

namespace talvenor::platform {

class RegularExpression final {
 public:
  enum Options : unsigned {
    kNone = 0,
    kCaseInsensitive = 1,
    kDotMatchesLineSeparators = 8,
    kAnchorsMatchLines = 16,
  };

  // Compiles a pattern; nullopt when it is not a valid expression.
  static std::optional<RegularExpression> make(std::string_view pattern, unsigned options = kNone);

  ~RegularExpression();
  RegularExpression(RegularExpression&&) noexcept;
  RegularExpression& operator=(RegularExpression&&) noexcept;

  // True when the whole text matches.
  bool matchesWholeString(std::string_view text) const;
  // The first match that starts at or after `from` (UTF-16 units), or a
  // not-found range.
  Range firstMatch(std::string_view text, std::size_t from = 0) const;

 private:
  struct Compiled;
  explicit RegularExpression(std::unique_ptr<Compiled> compiled);
  std::unique_ptr<Compiled> compiled_;
};

// "SELF MATCHES pattern": the whole text matches; an invalid pattern
// matches nothing.
bool textMatchesPattern(std::string_view text, std::string_view pattern);

}  // namespace talvenor::platform
