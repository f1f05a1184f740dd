/*
 * Expands a printf-style format against a span of Values. formatValues copies literal text, and at
 * each '%' parseConversion reads flags, width, precision and length, then a switch sends the value
 * to a helper. Numeric helpers rebuild a C conversion spec and hand it to snprintf; text and
 * character helpers format the text themselves and pad it by characters. One ArgumentCursor serves
 * both parsing and dispatch, so a '*' width or precision takes its argument before the value it
 * applies to, and running out of arguments yields absent values rather than failing.
 */
#include "platform/foundation/format.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/foundation/lenient_number.h"
#include "platform/foundation/utf8.h"

namespace talvenor::platform {

namespace {

// Widths and precisions beyond this are clamped, so a stray "%999999999d"
// cannot ask for gigabytes.
constexpr int kMaxFieldSize = 1 << 16;

// Long stands for every one of l, ll, q, z, t and j. LongDouble is parsed, but the floating
// conversions rebuild their spec with no length and the integer ones treat it as Long.
enum class Length { None, Char, Short, Long, LongDouble };

// One parsed conversion: "%-08.3ld" gives flags "-0", width 8, precision 3,
// length Long, conversion 'd'.
struct Conversion {
  std::string flags;
  std::optional<int> width;
  std::optional<int> precision;
  Length length = Length::None;
  char conversion = 0;
};

// Walks the argument list; a missing argument reads as absent.
class ArgumentCursor {
 public:
  explicit ArgumentCursor(std::span<const Value> args) : args_(args) {}
  // Once the arguments are used up, every call returns the same static absent Value and the index
  // stays at the end.
  const Value& next() {
    static const Value kAbsent;
    return index_ < args_.size() ? args_[index_++] : kAbsent;
  }

 private:
  std::span<const Value> args_;
  std::size_t index_ = 0;
};

// An unsigned number keeps its bits, so the unsigned value 18446744073709551615 reads as -1.
long long signedOf(const Value& value) {
  if (auto number = value.asNumber(); number && number->isUnsigned()) {
    return static_cast<long long>(number->unsignedLongLongValue());
  }
  return value.longLongValue();
}

// A value that is not a number goes through longLongValue, so -1 becomes 18446744073709551615.
unsigned long long unsignedOf(const Value& value) {
  if (auto number = value.asNumber()) return number->unsignedLongLongValue();
  return static_cast<unsigned long long>(value.longLongValue());
}

// snprintf with a conversion spec built at run time.
template <typename T>
void appendPrintf(std::string& out, const std::string& spec, T value) {
  // Formats into a 128-byte stack buffer first; snprintf returns the full length without the
  // terminator, and only when that does not fit is a buffer of needed + 1 bytes allocated and the
  // text formatted again. A negative return appends nothing.
  char small[128];
  int needed = std::snprintf(small, sizeof small, spec.c_str(), value);
  if (needed < 0) return;
  if (static_cast<std::size_t>(needed) < sizeof small) {
    out.append(small, static_cast<std::size_t>(needed));
    return;
  }
  std::vector<char> large(static_cast<std::size_t>(needed) + 1);
  std::snprintf(large.data(), large.size(), spec.c_str(), value);
  out.append(large.data(), static_cast<std::size_t>(needed));
}

// Flags "-0", width 8, precision 3, length "ll" and 'd' give "%-08.3lld".
std::string specOf(const Conversion& c, const char* length, char conversion) {
  std::string spec = "%" + c.flags;
  if (c.width) spec += std::to_string(*c.width);
  if (c.precision) {
    spec.push_back('.');
    spec += std::to_string(*c.precision);
  }
  spec += length;
  spec.push_back(conversion);
  return spec;
}

// Pads text to the field width, counting characters rather than bytes.
void appendPadded(std::string& out, const Conversion& c, std::string_view text) {
  if (!c.width) {
    out.append(text);
    return;
  }
  // Counts code points by decoding, so "é" (two bytes) counts as one and width 3 adds two spaces.
  // Padding is always spaces; the '0' flag has no effect here.
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size();) {
    utf8::decode(text, &i);
    ++characters;
  }
  const std::size_t width = c.width ? static_cast<std::size_t>(*c.width) : 0;
  const std::size_t padding = width > characters ? width - characters : 0;
  const bool leftAligned = c.flags.find('-') != std::string::npos;
  if (!leftAligned) out.append(padding, ' ');
  out.append(text);
  if (leftAligned) out.append(padding, ' ');
}

void appendSigned(std::string& out, const Conversion& c, const Value& value) {
  const long long v = signedOf(value);
  switch (c.length) {
    // The value is narrowed to the named length before printing: 300 under "%hhd" prints 44.
    case Length::Char: appendPrintf(out, specOf(c, "hh", c.conversion), static_cast<signed char>(v)); break;
    case Length::Short: appendPrintf(out, specOf(c, "h", c.conversion), static_cast<short>(v)); break;
    case Length::None: appendPrintf(out, specOf(c, "", c.conversion), static_cast<int>(v)); break;
    default: appendPrintf(out, specOf(c, "ll", c.conversion), v); break;
  }
}

void appendUnsigned(std::string& out, const Conversion& c, const Value& value) {
  const unsigned long long v = unsignedOf(value);
  switch (c.length) {
    case Length::Char: appendPrintf(out, specOf(c, "hh", c.conversion), static_cast<unsigned char>(v)); break;
    case Length::Short: appendPrintf(out, specOf(c, "h", c.conversion), static_cast<unsigned short>(v)); break;
    case Length::None: appendPrintf(out, specOf(c, "", c.conversion), static_cast<unsigned int>(v)); break;
    default: appendPrintf(out, specOf(c, "ll", c.conversion), v); break;
  }
}

void appendText(std::string& out, const Conversion& c, const Value& value) {
  // An absent argument prints as "(null)".
  std::string text = value.isAbsent() ? "(null)" : value.description();
  // The precision counts bytes, as C's "%.*s" does; never cut a character
  // in half.
  if (c.precision && static_cast<std::size_t>(*c.precision) < text.size()) {
    std::size_t cut = static_cast<std::size_t>(*c.precision);
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  appendPadded(out, c, text);
}

void appendCharacter(std::string& out, const Conversion& c, const Value& value) {
  // "%c" takes a byte; bytes above 0x7F are read as Latin-1 so the result
  // stays valid UTF-8. "%C" and "%lc" take a character code.
  long long code = signedOf(value);
  // Only the low byte is kept, so 0x1E9 under "%c" becomes 0xE9 and prints U+00E9.
  if (c.conversion == 'c' && c.length != Length::Long) code &= 0xFF;
  std::string text;
  // A code of zero or below gives empty text, which is still padded to the width.
  if (code > 0) utf8::append(text, static_cast<char32_t>(code));
  appendPadded(out, c, text);
}

void appendPointer(std::string& out, const Conversion& c, const Value& value) {
  unsigned long long address = 0;
  // An object prints its own address; any other value is read as an unsigned number.
  if (auto object = value.asObject()) {
    address = reinterpret_cast<std::uintptr_t>(object.get());
  } else {
    address = unsignedOf(value);
  }
  // The '#' flag supplies the 0x prefix for nonzero addresses, and a precision is dropped so it
  // cannot add leading zeros.
  Conversion hex = c;
  hex.flags += '#';
  hex.precision.reset();
  appendPrintf(out, specOf(hex, "ll", 'x'), address);
}

// Reads digits at format[*i], saturating at kMaxFieldSize.
int readNumber(std::string_view format, std::size_t* i) {
  int n = 0;
  while (*i < format.size() && format[*i] >= '0' && format[*i] <= '9') {
    // Each step is capped, so "999999999" yields 65536 and the multiplication cannot overflow.
    n = std::min(kMaxFieldSize, n * 10 + (format[*i] - '0'));
    ++*i;
  }
  return n;
}

// Parses the conversion after a '%' at format[*i] (which points just past
// it); fills c and moves *i past the conversion character. Returns false
// when the format ends before a conversion character.
bool parseConversion(std::string_view format, std::size_t* i, ArgumentCursor& args, Conversion& c) {
  while (*i < format.size() && std::string_view("-+ #0'").find(format[*i]) != std::string_view::npos) {
    // The apostrophe flag is accepted but not passed on to snprintf.
    if (format[*i] != '\'') c.flags.push_back(format[*i]);
    ++*i;
  }
  if (*i < format.size() && format[*i] == '*') {
    ++*i;
    long long w = args.next().longLongValue();
    // As in C, a negative '*' width means left alignment with its magnitude. The minimum long long
    // would overflow on negation, so it maps straight to the cap.
    if (w < 0) {
      c.flags.push_back('-');
      w = w == std::numeric_limits<long long>::min() ? kMaxFieldSize : -w;
    }
    c.width = static_cast<int>(std::min<long long>(w, kMaxFieldSize));
  } else if (*i < format.size() && format[*i] >= '0' && format[*i] <= '9') {
    c.width = readNumber(format, i);
  }
  if (*i < format.size() && format[*i] == '.') {
    ++*i;
    if (*i < format.size() && format[*i] == '*') {
      ++*i;
      long long p = args.next().longLongValue();
      // A negative '*' precision leaves the precision unset, as if none had been given.
      if (p >= 0) c.precision = static_cast<int>(std::min<long long>(p, kMaxFieldSize));
    } else {
      c.precision = readNumber(format, i);
    }
  }
  while (*i < format.size()) {
    const char m = format[*i];
    if (m == 'h') {
      // A second 'h' turns Short into Char, and a third turns it back into Short.
      c.length = c.length == Length::Short ? Length::Char : Length::Short;
    } else if (m == 'l' || m == 'q' || m == 'z' || m == 't' || m == 'j') {
      c.length = Length::Long;
    } else if (m == 'L') {
      c.length = Length::LongDouble;
    } else {
      break;
    }
    ++*i;
  }
  // The format ended inside the conversion; *i is left at the end.
  if (*i >= format.size()) return false;
  c.conversion = format[(*i)++];
  return true;
}

}  // namespace

std::string formatValues(std::string_view format, std::span<const Value> values) {
  std::string out;
  // Room for the literal text only: most results are short, and a short
  // string needs no block of its own.
  out.reserve(format.size());
  ArgumentCursor args(values);
  std::size_t i = 0;
  while (i < format.size()) {
    const std::size_t percent = format.find('%', i);
    if (percent == std::string_view::npos) {
      out.append(format.substr(i));
      break;
    }
    out.append(format.substr(i, percent - i));
    i = percent + 1;
    Conversion c;
    // A trailing incomplete conversion such as the one in "50%" is copied literally, here as "%".
    if (!parseConversion(format, &i, args, c)) {
      out.append(format.substr(percent));
      break;
    }
    switch (c.conversion) {
      case '%': out.push_back('%'); break;
      case '@': appendText(out, c, args.next()); break;
      case 's': appendText(out, c, args.next()); break;
      case 'd':
      case 'i': appendSigned(out, c, args.next()); break;
      // 'D', 'U' and 'O' are the long forms of 'd', 'u' and 'o'.
      case 'D': c.conversion = 'd', c.length = Length::Long, appendSigned(out, c, args.next()); break;
      case 'u':
      case 'x':
      case 'X':
      case 'o': appendUnsigned(out, c, args.next()); break;
      case 'U': c.conversion = 'u', c.length = Length::Long, appendUnsigned(out, c, args.next()); break;
      case 'O': c.conversion = 'o', c.length = Length::Long, appendUnsigned(out, c, args.next()); break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      // Every floating conversion receives a double, whatever length was written.
      case 'A': appendPrintf(out, specOf(c, "", c.conversion), args.next().doubleValue()); break;
      case 'c':
      case 'C': appendCharacter(out, c, args.next()); break;
      case 'p': appendPointer(out, c, args.next()); break;
      // An unknown conversion is copied verbatim, so "%5k" stays "%5k". It takes no value
      // argument, though a '*' in it has already used one.
      default: out.append(format.substr(percent, i - percent)); break;
    }
  }
  return out;
}

}  // namespace talvenor::platform
