/*
 * Text operations on UTF-8 strings whose positions and lengths count UTF-16 units. Most operations
 * convert to UTF-16 with toUtf16(), work on the units and convert back with fromUtf16().
 * Pure-ASCII text and literal searches take fast paths on the bytes, and only the answer is
 * converted to UTF-16 positions. Case-insensitive work, case mapping and the character classes are
 * done by ICU. Out-of-range positions throw NSRangeException through raiseRange().
 */
#include "platform/foundation/text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>

#include "platform/foundation/error.h"
#include "platform/foundation/format.h"
#include "platform/foundation/utf8.h"

namespace talvenor::platform {

namespace {

// The message names the operation and gives the bad position and the text's length, both in UTF-16
// units.
[[noreturn]] void raiseRange(std::string_view operation, std::size_t position, std::size_t length) {
  throw Exception(NSRangeException,
                  format("-[NSString %@]: Range or index out of bounds (%lu beyond %lu)", std::string(operation),
                         position, length));
}

// Simple case folding, one code point at a time, kept only where it does
// not change the number of UTF-16 units: positions in the folded text are
// then positions in the original.
std::u16string foldedForSearch(std::u16string_view text) {
  // The copy is overwritten in place: the folded code point is written back at its own start only
  // when it takes the same number of units, so no later unit moves.
  std::u16string out(text);
  for (std::size_t i = 0; i < out.size();) {
    std::size_t start = i;
    UChar32 c;
    U16_NEXT(out.data(), i, out.size(), c);
    UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    if (U16_LENGTH(folded) == static_cast<int>(i - start)) {
      std::size_t j = start;
      U16_APPEND_UNSAFE(out.data(), j, folded);
    }
  }
  return out;
}

bool unitsEqualAt(std::u16string_view text, std::size_t at, std::u16string_view target) {
  return text.substr(at, target.size()) == target;
}

Range searchUtf16(std::u16string_view text, std::u16string_view target, unsigned options, Range within) {
  // An empty target, or a window shorter than the target, is not found. This check also keeps the
  // subtraction below from wrapping, because within already lies inside the text.
  if (target.empty() || within.length < target.size()) return {};
  std::u16string foldedText, foldedTarget;
  if (options & kCaseInsensitiveSearch) {
    foldedText = foldedForSearch(text);
    foldedTarget = foldedForSearch(target);
    text = foldedText;
    target = foldedTarget;
  }
  const std::size_t first = within.location;
  // For example, with within {2, 5} and a 3-unit target, the starts tried are 2, 3 and 4.
  const std::size_t last = within.end() - target.size();  // last start that fits
  if (options & kAnchoredSearch) {
    // An anchored search tests one position only: the window's start or, searching backwards, the
    // last start that still fits, so the match must end at the window's end.
    const std::size_t at = (options & kBackwardsSearch) ? last : first;
    return unitsEqualAt(text, at, target) ? Range{at, target.size()} : Range{};
  }
  if (options & kBackwardsSearch) {
    // The index is decremented before each test, so the starts run from last down to first without
    // wrapping when first is 0.
    for (std::size_t at = last + 1; at-- > first;) {
      if (unitsEqualAt(text, at, target)) return {at, target.size()};
    }
    return {};
  }
  for (std::size_t at = first; at <= last; ++at) {
    if (unitsEqualAt(text, at, target)) return {at, target.size()};
  }
  return {};
}

int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string caseMapped(std::string_view text, bool upper) {
  // Plain ASCII maps letter by letter, exactly as the root locale maps it;
  // only other text needs the full mapping. Column names and keys, mapped
  // for every row read, are ASCII.
  if (isAscii(text)) {
    std::string out(text);
    // Each letter in the range from first to 25 letters past it has bit 0x20 flipped: 'a'..'z'
    // when mapping to upper case, 'A'..'Z' when mapping to lower.
    const char first = upper ? 'a' : 'A';
    for (char& c : out) {
      if (c >= first && c <= first + ('z' - 'a')) c = static_cast<char>(c ^ 0x20);
    }
    return out;
  }
  const std::u16string source = toUtf16(text);
  // The buffer starts with 8 spare units. On overflow ICU reports the length it needs, and the
  // second attempt uses a buffer of exactly that length.
  std::u16string out(source.size() + 8, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    auto map = upper ? u_strToUpper : u_strToLower;
    int32_t length = map(out.data(), static_cast<int32_t>(out.size()), source.data(),
                         static_cast<int32_t>(source.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length), u'\0');
      continue;
    }
    if (U_FAILURE(status)) return std::string(text);
    out.resize(static_cast<std::size_t>(length));
    return fromUtf16(out);
  }
  // Reached only when the second attempt also overflows. As with any other ICU failure, the text
  // comes back unmapped.
  return std::string(text);
}

}  // namespace

std::u16string toUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // Each invalid sequence becomes one U+FFFD. A code point above U+FFFF is written as its lead
    // and trail surrogates.
    char32_t c = utf8::decode(text, &i).value_or(utf8::kReplacementCharacter);
    if (c > 0xFFFF) {
      out.push_back(static_cast<char16_t>(U16_LEAD(c)));
      out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string fromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    UChar32 c;
    U16_NEXT(text.data(), i, text.size(), c);
    // A surrogate here stands alone, because U16_NEXT joins well-formed pairs, and a lone
    // surrogate cannot be written as UTF-8.
    utf8::append(out, U_IS_SURROGATE(c) ? utf8::kReplacementCharacter : static_cast<char32_t>(c));
  }
  return out;
}

std::size_t utf16Length(std::string_view text) {
  std::size_t length = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (const std::size_t bytes = utf8::shortSequenceLength(text, i)) {  // one unit, no decoding
      i += bytes;
      ++length;
      continue;
    }
    // Only sequences that are not single units are decoded; a code point counts 1 or 2 units, and
    // invalid bytes count as one U+FFFD.
    length += utf8::utf16Units(utf8::decode(text, &i).value_or(utf8::kReplacementCharacter));
  }
  return length;
}

char16_t characterAtIndex(std::string_view text, std::size_t index) {
  // The whole text is converted on every call, so the cost grows with the text's length, not with
  // the index.
  const std::u16string units = toUtf16(text);
  if (index >= units.size()) raiseRange("characterAtIndex:", index, units.size());
  return units[index];
}

std::string substringWithRange(std::string_view text, Range range) {
  const std::u16string units = toUtf16(text);
  // Writing the test as length > size - location avoids wrapping location + length; location is
  // checked first, so that subtraction cannot underflow.
  if (range.location > units.size() || range.length > units.size() - range.location) {
    raiseRange("substringWithRange:", range.location, units.size());
  }
  return fromUtf16(std::u16string_view(units).substr(range.location, range.length));
}

std::string substringFromIndex(std::string_view text, std::size_t index) {
  const std::u16string units = toUtf16(text);
  // An index equal to the length is allowed and gives "" here, and the whole text in
  // substringToIndex.
  if (index > units.size()) raiseRange("substringFromIndex:", index, units.size());
  return fromUtf16(std::u16string_view(units).substr(index));
}

std::string substringToIndex(std::string_view text, std::size_t index) {
  const std::u16string units = toUtf16(text);
  if (index > units.size()) raiseRange("substringToIndex:", index, units.size());
  return fromUtf16(std::u16string_view(units).substr(0, index));
}

Range rangeOfString(std::string_view text, std::string_view target, unsigned options) {
  // A literal search of well-formed UTF-8 matches byte for byte where it
  // matches unit for unit (a match cannot start or end inside a
  // character), so it runs on the bytes and only the answer is counted in
  // UTF-16 units.
  if ((options & (kCaseInsensitiveSearch | kAnchoredSearch)) == 0 && utf8::isValid(text) && utf8::isValid(target)) {
    if (target.empty()) return {};
    const std::size_t at = (options & kBackwardsSearch) ? text.rfind(target) : text.find(target);
    if (at == std::string_view::npos) return {};
    // The byte offset becomes a unit offset: in "é-x", "x" is at byte 3 ("é" takes 2 bytes) and at
    // unit 2.
    return Range{utf16Length(text.substr(0, at)), utf16Length(target)};
  }
  return rangeOfString(text, target, options, Range{0, Range::kNotFound});
}

Range rangeOfString(std::string_view text, std::string_view target, unsigned options, Range within) {
  const std::u16string units = toUtf16(text);
  within.location = std::min(within.location, units.size());
  // A length of kNotFound, as from the overload above, is clamped to the rest of the text.
  within.length = std::min(within.length, units.size() - within.location);
  return searchUtf16(units, toUtf16(target), options, within);
}

bool containsString(std::string_view text, std::string_view target) {
  // Unlike rangeOfString, this searches the bytes whatever their validity.
  return !target.empty() && text.find(target) != std::string_view::npos;
}

bool hasPrefix(std::string_view text, std::string_view prefix) {
  return !prefix.empty() && text.starts_with(prefix);
}

bool hasSuffix(std::string_view text, std::string_view suffix) {
  return !suffix.empty() && text.ends_with(suffix);
}

std::string stringByReplacingOccurrencesOfString(std::string_view text, std::string_view target,
                                                 std::string_view replacement, unsigned options) {
  if (target.empty()) return std::string(text);
  if ((options & (kCaseInsensitiveSearch | kAnchoredSearch | kBackwardsSearch)) == 0) {
    // Well-formed UTF-8 matches byte for byte where it matches character
    // for character.
    std::string out;
    std::size_t from = 0;
    // Each search resumes past the previous match, so replaced text is never rescanned and
    // occurrences do not overlap: in "aaa", "aa" is replaced once, leaving the final "a".
    for (std::size_t at; (at = text.find(target, from)) != std::string_view::npos; from = at + target.size()) {
      out.append(text.substr(from, at - from));
      out.append(replacement);
    }
    out.append(text.substr(from));
    return out;
  }
  const std::u16string units = toUtf16(text);
  const std::u16string wanted = toUtf16(target);
  const std::u16string replacementUnits = toUtf16(replacement);
  if (options & kAnchoredSearch) {
    // An anchored replacement replaces at most the one match at the start or, with the backwards
    // option, at the end.
    Range found = searchUtf16(units, wanted, options, Range{0, units.size()});
    if (!found.found()) return std::string(text);
    std::u16string out = units;
    out.replace(found.location, found.length, replacementUnits);
    return fromUtf16(out);
  }
  std::u16string out;
  std::size_t from = 0;
  while (from < units.size()) {
    // Only the case-insensitive bit is passed on, so this loop always searches forward.
    Range found = searchUtf16(units, wanted, options & kCaseInsensitiveSearch, Range{from, units.size() - from});
    if (!found.found()) break;
    out.append(units, from, found.location - from);
    out.append(replacementUnits);
    from = found.end();
  }
  out.append(units, std::min(from, units.size()));
  return fromUtf16(out);
}

std::vector<std::string> componentsSeparatedByString(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  if (separator.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  std::size_t from = 0;
  // "a,,b" split at "," finds commas at 1 and 2, giving "a", "" and the remaining "b".
  for (std::size_t at; (at = text.find(separator, from)) != std::string_view::npos; from = at + separator.size()) {
    pieces.emplace_back(text.substr(from, at - from));
  }
  pieces.emplace_back(text.substr(from));
  return pieces;
}

std::string componentsJoinedByString(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out.append(separator);
    out.append(pieces[i]);
  }
  return out;
}

bool characterIsMember(CharacterSet set, char32_t codePoint) {
  const auto c = static_cast<UChar32>(codePoint);
  const int8_t type = u_charType(c);
  switch (set) {
    case CharacterSet::Whitespace: return type == U_SPACE_SEPARATOR || c == 0x09;
    case CharacterSet::WhitespaceAndNewline: return u_isUWhiteSpace(c);
    case CharacterSet::Newline:
      return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
    case CharacterSet::ControlCharacters: return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
    case CharacterSet::DecimalDigits: return type == U_DECIMAL_DIGIT_NUMBER;
    // Letters also take the combining marks (category M), which u_isalpha does not.
    case CharacterSet::Letters: return u_isalpha(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
    case CharacterSet::Alphanumerics:
      return u_isalpha(c) || (U_GET_GC_MASK(c) & (U_GC_M_MASK | U_GC_N_MASK)) != 0;
  }
  return false;
}

std::string stringByTrimmingCharactersInSet(std::string_view text, CharacterSet set) {
  // begin ends at the start of the first character outside the set and end at the end of the last
  // one. When every character is in the set, begin stays above end and the result is "".
  std::size_t begin = text.size();
  std::size_t end = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    // Invalid bytes decode as U+FFFD, which no set here contains, so they are never trimmed.
    const char32_t c = utf8::decode(text, &i).value_or(utf8::kReplacementCharacter);
    if (!characterIsMember(set, c)) {
      begin = std::min(begin, start);
      end = i;
    }
  }
  return begin < end ? utf8::sanitized(text.substr(begin, end - begin)) : std::string();
}

std::string lowercaseString(std::string_view text) { return caseMapped(text, false); }
std::string uppercaseString(std::string_view text) { return caseMapped(text, true); }

int compare(std::string_view a, std::string_view b) {
  // Comparing UTF-16 units puts a character above U+FFFF, whose lead surrogate is 0xD800 to
  // 0xDBFF, before characters from U+E000 to U+FFFF.
  const int result = toUtf16(a).compare(toUtf16(b));
  return sign(result);
}

int caseInsensitiveCompare(std::string_view a, std::string_view b) {
  // Plain ASCII folds letter by letter (A-Z to a-z), as the full folding
  // folds it; column names compared for every row read are ASCII.
  if (isAscii(a) && isAscii(b)) {
    const auto folded = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c ^ 0x20) : c; };
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
      const char x = folded(a[i]), y = folded(b[i]);
      if (x != y) return x < y ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  }
  const std::u16string ua = toUtf16(a), ub = toUtf16(b);
  UErrorCode status = U_ZERO_ERROR;
  const int result = u_strCaseCompare(ua.data(), static_cast<int32_t>(ua.size()), ub.data(),
                                      static_cast<int32_t>(ub.size()), U_FOLD_CASE_DEFAULT, &status);
  // When ICU fails, the result falls back to the literal comparison.
  return U_FAILURE(status) ? compare(a, b) : sign(result);
}

}  // namespace talvenor::platform
