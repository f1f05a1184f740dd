#include "platform/foundation/plist_scalars.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/date.h"
#include "platform/foundation/plist_binary_trailer.h"

namespace talvenor::platform::plist_scalars {
namespace {

// ---- The text of each kind ----

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Decimal or "0x" hexadecimal, signed; within 64 bits (unsigned for a
// positive value, signed for a negative one).
bool isExactInteger(std::string_view text) {
  text = trimmed(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  std::uint64_t magnitude = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (problem != std::errc() || end != text.data() + text.size()) return false;
  return !negative || magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
}

// A decimal real, "inf", "infinity" or "nan" (any case, signed); a finite
// text too large for a double is refused rather than read as infinite.
bool isExactReal(std::string_view text) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  double value = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  return problem == std::errc() && end == text.data() + text.size();
}

bool isLeapYear(long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar.
long daysFromCivil(long year, long month, long day) {
  year -= month <= 2 ? 1 : 0;
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long yearOfEra = year - era * 400;
  const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

bool isStorableDate(double secondsSinceReference) {
  return std::isfinite(secondsSinceReference) &&
         std::floor(secondsSinceReference) >= std::numeric_limits<std::int32_t>::min() &&
         std::floor(secondsSinceReference) <= std::numeric_limits<std::int32_t>::max();
}

// "YYYY-MM-DDTHH:MM:SSZ" naming a real instant that a date can hold.
bool isExactDate(std::string_view text) {
  text = trimmed(text);
  if (text.size() != 20) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char expected = i == 4 || i == 7 ? '-' : i == 10 ? 'T' : i == 13 || i == 16 ? ':' : i == 19 ? 'Z' : '0';
    if (expected == '0' ? (text[i] < '0' || text[i] > '9') : text[i] != expected) return false;
  }
  auto number = [&](std::size_t at, std::size_t width) {
    long value = 0;
    for (std::size_t i = at; i < at + width; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const long year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const long hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  if (day > kDaysInMonth[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0)) return false;
  if (hour > 23 || minute > 59 || second > 59) return false;
  const long long unixSeconds =
      static_cast<long long>(daysFromCivil(year, month, day)) * 86400 + hour * 3600 + minute * 60 + second;
  return isStorableDate(static_cast<double>(unixSeconds) - Date::kReferenceDateOffset);
}

bool isBase64Letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Base64 in groups of four, padded only at its end; blanks anywhere.
bool isExactBase64(std::string_view text) {
  std::size_t letters = 0;
  std::size_t padding = 0;
  for (char c : text) {
    if (isBlank(c)) continue;
    if (c == '=') {
      ++padding;
    } else if (!isBase64Letter(c) || padding > 0) {
      return false;
    }
    ++letters;
  }
  return letters % 4 == 0 && padding <= 2;
}

// ---- The XML ----

enum class Kind { Integer, Real, Date, Data, Boolean };

bool kindOf(std::string_view name, Kind* kind) {
  static constexpr std::pair<std::string_view, Kind> kKinds[] = {
      {"integer", Kind::Integer}, {"real", Kind::Real},     {"date", Kind::Date},
      {"data", Kind::Data},       {"true", Kind::Boolean}, {"false", Kind::Boolean}};
  for (const auto& [known, which] : kKinds) {
    if (name == known) {
      *kind = which;
      return true;
    }
  }
  return false;
}

bool holdsExactly(Kind kind, std::string_view text) {
  switch (kind) {
    case Kind::Integer: return isExactInteger(text);
    case Kind::Real: return isExactReal(text);
    case Kind::Date: return isExactDate(text);
    case Kind::Data: return isExactBase64(text);
    case Kind::Boolean: return trimmed(text).empty();
  }
  return false;
}

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

// A reader over well-formed XML that visits the start tags outside
// comments, CDATA sections, processing instructions and the document type.
class Reader {
 public:
  explicit Reader(std::string_view xml) : xml_(xml) {}

  // Checks every scalar element's text; false at the first that fails.
  bool scalarsAreExact() {
    for (;;) {
      const std::size_t open = xml_.find('<', at_);
      if (open == std::string_view::npos) return true;
      at_ = open;
      if (skipMarkup()) continue;
      if (xml_.compare(at_, 2, "</") == 0) {
        if (!skipPast(">")) return true;
        continue;
      }
      if (!scalarAtStartTagIsExact()) return false;
    }
  }

 private:
  // Skips a comment, CDATA section, processing instruction or document
  // type at at_; false when there is none there.
  bool skipMarkup() {
    if (xml_.compare(at_, 4, "<!--") == 0) return skipPast("-->"), true;
    if (xml_.compare(at_, 9, "<![CDATA[") == 0) return skipPast("]]>"), true;
    if (xml_.compare(at_, 2, "<?") == 0) return skipPast("?>"), true;
    if (xml_.compare(at_, 2, "<!") == 0) {
      // A document type, with an internal subset in brackets or without.
      const std::size_t close = xml_.find('>', at_);
      const std::size_t bracket = xml_.find('[', at_);
      if (bracket != std::string_view::npos && bracket < close) {
        at_ = bracket;
        skipPast("]");
      }
      skipPast(">");
      return true;
    }
    return false;
  }

  // Moves past the next `marker`, or to the end when there is none; false
  // then.
  bool skipPast(std::string_view marker) {
    const std::size_t found = xml_.find(marker, at_);
    at_ = found == std::string_view::npos ? xml_.size() : found + marker.size();
    return found != std::string_view::npos;
  }

  // At a start tag: reads it, and for a scalar element its text up to the
  // matching end tag.
  bool scalarAtStartTagIsExact() {
    std::size_t cursor = at_ + 1;
    while (cursor < xml_.size() && isNameCharacter(xml_[cursor])) ++cursor;
    const std::string_view name = xml_.substr(at_ + 1, cursor - at_ - 1);
    // The tag's end, past attribute values that may hold '>'.
    char quote = 0;
    for (; cursor < xml_.size(); ++cursor) {
      const char c = xml_[cursor];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
    }
    if (cursor >= xml_.size()) {
      at_ = xml_.size();
      return true;
    }
    const bool empty = xml_[cursor - 1] == '/';
    at_ = cursor + 1;
    Kind kind;
    if (!kindOf(name, &kind)) return true;
    if (empty) return holdsExactly(kind, {});
    std::string text;
    if (!readText(name, &text)) return false;
    return holdsExactly(kind, text);
  }

  // The character data up to the end tag of `name`, comments left out and
  // CDATA sections taken as they are. False for an element or a reference
  // inside: the writer of a scalar puts neither there, and libplist reads
  // no reference in a number.
  bool readText(std::string_view name, std::string* text) {
    for (;;) {
      const std::size_t open = xml_.find('<', at_);
      if (open == std::string_view::npos) return false;
      const std::string_view data = xml_.substr(at_, open - at_);
      if (data.find('&') != std::string_view::npos) return false;
      text->append(data);
      at_ = open;
      if (xml_.compare(at_, 4, "<!--") == 0) {
        skipPast("-->");
      } else if (xml_.compare(at_, 9, "<![CDATA[") == 0) {
        const std::size_t start = at_ + 9;
        if (!skipPast("]]>")) return false;
        text->append(xml_.substr(start, at_ - 3 - start));
      } else if (xml_.compare(at_, 2, "</") == 0) {
        const bool matches = xml_.compare(at_ + 2, name.size(), name) == 0;
        skipPast(">");
        return matches;
      } else {
        return false;
      }
    }
  }

  std::string_view xml_;
  std::size_t at_ = 0;
};

// ---- The binary format ----

using plist_binary::readBigEndian;

// Whether the scalar object at `offset` (before `end`) is exact; objects
// of other kinds, or that do not fit, are left to the parser.
bool binaryObjectIsExact(const std::uint8_t* bytes, std::uint64_t offset, std::uint64_t end) {
  const std::uint8_t marker = bytes[offset];
  if (marker == 0x14) {
    // A 128-bit integer: only its low 64 bits are read, so the high ones
    // must be zero (a 64-bit value written unsigned).
    if (offset + 17 > end) return true;
    return readBigEndian(bytes + offset + 1, 8) == 0;
  }
  if (marker == 0x33) {
    if (offset + 9 > end) return true;
    const std::uint64_t bits = readBigEndian(bytes + offset + 1, 8);
    double seconds = 0;
    std::memcpy(&seconds, &bits, sizeof seconds);
    return isStorableDate(seconds);
  }
  return true;
}

}  // namespace

bool xmlScalarsAreExact(const std::uint8_t* bytes, std::size_t length) {
  return Reader(std::string_view(reinterpret_cast<const char*>(bytes), length)).scalarsAreExact();
}

bool binaryScalarsAreExact(const std::uint8_t* bytes, std::size_t length) {
  const std::optional<plist_binary::Trailer> trailer = plist_binary::readTrailer(bytes, length);
  if (!trailer || !plist_binary::offsetTableFits(*trailer, length)) return true;
  for (std::uint64_t i = 0; i < trailer->count; ++i) {
    const std::uint64_t offset = plist_binary::objectOffset(bytes, *trailer, i);
    if (offset < plist_binary::kHeaderLength || offset >= trailer->tableOffset) continue;
    if (!binaryObjectIsExact(bytes, offset, trailer->tableOffset)) return false;
  }
  return true;
}

}  // namespace talvenor::platform::plist_scalars
