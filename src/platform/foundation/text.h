// Text operations over UTF-8 strings with the platform's semantics: lengths,
// indexes and ranges count UTF-16 code units, as the platform's strings do,
// so a character outside the Basic Multilingual Plane counts 2. Case
// mapping, case-insensitive search and comparison and the character
// classes come from ICU.
//
// Invalid UTF-8 in an argument is read as U+FFFD; no operation reads out of
// bounds. Operations that the platform documents as raising on a range
// past the end raise Exception(NSRangeException).
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace talvenor::platform {

// A range of UTF-16 code units. `location` is kNotFound when a search
// found nothing.
struct Range {
  static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
  std::size_t location = kNotFound;
  std::size_t length = 0;

  bool found() const { return location != kNotFound; }
  std::size_t end() const { return location + length; }
  bool operator==(const Range&) const = default;
};

// Conversions between UTF-8 and UTF-16 code units. A lone surrogate in
// UTF-16 becomes U+FFFD in UTF-8.
std::u16string toUtf16(std::string_view text);
std::string fromUtf16(std::u16string_view text);

// The length in UTF-16 code units.
std::size_t utf16Length(std::string_view text);

// The UTF-16 unit at an index. Raises NSRangeException past the end.
char16_t characterAtIndex(std::string_view text, std::size_t index);

// Substrings by UTF-16 positions. Raise NSRangeException when the range
// reaches past the end. A cut through a surrogate pair leaves U+FFFD for
// the half that remains.
std::string substringWithRange(std::string_view text, Range range);
std::string substringFromIndex(std::string_view text, std::size_t index);
std::string substringToIndex(std::string_view text, std::size_t index);

// Search options, combinable with |.
enum SearchOptions : unsigned {
  kDefaultSearch = 0,
  kCaseInsensitiveSearch = 1,
  kLiteralSearch = 2,
  kBackwardsSearch = 4,
  kAnchoredSearch = 8,
};

// The first (or, backwards, the last) occurrence of `target`, as a UTF-16
// range; not found when either text is empty. `within` limits the search
// to part of the text (UTF-16 units; clamped to the text).
Range rangeOfString(std::string_view text, std::string_view target, unsigned options = kDefaultSearch);
Range rangeOfString(std::string_view text, std::string_view target, unsigned options, Range within);
bool containsString(std::string_view text, std::string_view target);

// Prefix and suffix tests. As on the platform, an empty prefix or suffix
// is never found.
bool hasPrefix(std::string_view text, std::string_view prefix);
bool hasSuffix(std::string_view text, std::string_view suffix);

// Every occurrence of `target` replaced, left to right, without rescanning
// replaced text. An empty target leaves the text as it is.
std::string stringByReplacingOccurrencesOfString(std::string_view text, std::string_view target,
                                                 std::string_view replacement,
                                                 unsigned options = kDefaultSearch);

// Splits at every occurrence of the separator; empty pieces count, so
// "a,,b" gives three pieces, "" gives one empty piece and "a/" ends with
// an empty piece. An empty separator gives the whole text.
std::vector<std::string> componentsSeparatedByString(std::string_view text, std::string_view separator);
std::string componentsJoinedByString(const std::vector<std::string>& pieces, std::string_view separator);

// The platform's predefined character sets.
enum class CharacterSet {
  Whitespace,            // Unicode Zs and the tab
  WhitespaceAndNewline,  // Unicode White_Space: Zs, U+0009-U+000D, U+0085, U+2028, U+2029
  Newline,               // U+000A-U+000D, U+0085, U+2028, U+2029
  ControlCharacters,     // Unicode Cc and Cf
  DecimalDigits,         // Unicode Nd
  Letters,               // Unicode L* and M*
  Alphanumerics,         // Unicode L*, M* and N*
};
bool characterIsMember(CharacterSet set, char32_t codePoint);

// The text without the characters of the set at either end.
std::string stringByTrimmingCharactersInSet(std::string_view text, CharacterSet set);

// Full Unicode case mapping, independent of the device locale.
std::string lowercaseString(std::string_view text);
std::string uppercaseString(std::string_view text);

// Ordering: -1, 0 or 1, comparing UTF-16 code units as the platform's
// literal comparison does; caseInsensitiveCompare folds case first.
int compare(std::string_view a, std::string_view b);
int caseInsensitiveCompare(std::string_view a, std::string_view b);

}  // namespace talvenor::platform
