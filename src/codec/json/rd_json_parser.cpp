/*
 * Parses JSON text by recursive descent into platform Values. fragmentWithString sets the cursor
 * c_ and end_ over the text and calls scanValue, which picks the dictionary, array, string,
 * literal or number scanner by the first byte. Those scanners recurse through scanValue for nested
 * values. A scanner that fails records an error and returns false, and each caller adds its own
 * record on top, so the trace reads innermost first. Strings take a one-pass path that finds the
 * closing quote and checks UTF-8 together, falling back to scanRestOfString for escapes and
 * doubtful bytes.
 */
#include "codec/json/rd_json_parser.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "codec/json/json_text_scan.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/utf8.h"

namespace talvenor {

using platform::Value;

namespace {

bool isWhitespace(std::uint8_t b) {
  // Accepts vertical tab and form feed (0x0B, 0x0C) as well as tab, line feed, carriage return and
  // space.
  return b == ' ' || (b >= 0x09 && b <= 0x0D);
}
bool isDigit(std::uint8_t b) {
  return b >= '0' && b <= '9';
}

int hexValue(std::uint8_t b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}

// Whether the text in [p, stop) is well-formed UTF-8; end bounds what may
// be read. Most text is ASCII or in the Basic Multilingual Plane, which
// the windows check sixteen bytes a step; what they leave in doubt gets
// the platform's check.
bool wellFormed(const std::uint8_t* p, const std::uint8_t* stop, const std::uint8_t* end) {
  auto view = [](const std::uint8_t* from, const std::uint8_t* to) {
    return std::string_view(reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from));
  };
#if defined(__SSE2__)
  json_text::PlainUTF8Windows windows;
  const std::uint8_t* at = p;
  // Requiring sixteen bytes before end keeps each load inside the text even when stop is nearer; n
  // then counts only the lanes before stop. For example, stop 5 bytes ahead with 40 readable bytes
  // gives n = 5.
  while (at < stop && end - at >= 16) {
    const auto n = static_cast<unsigned>(std::min<std::ptrdiff_t>(stop - at, 16));
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // ASCII needs no check unless a sequence runs into it.
    const bool ascii = (static_cast<unsigned>(_mm_movemask_epi8(x)) & ((1u << n) - 1)) == 0;
    // The text before the sequence this window continues passed; the
    // rest gets the platform's check from there.
    if ((!ascii || windows.carried() != 0) && !windows.accept(x, n))
      return platform::utf8::isValid(view(at - windows.carried(), stop));
    at += n;
  }
  // Windows ending at stop: a sequence the last one cut is cut short by
  // stop itself, which is never well-formed.
  if (at >= stop) return windows.carried() == 0;
  // A sequence cut by the last full window continues in the tail.
  return platform::utf8::isValid(view(at - windows.carried(), stop));
#else
  (void)end;
  return platform::utf8::isValid(view(p, stop));
#endif
}

// The 64-byte buffer holds each of the short fixed formats used here with one hex value.
std::string hexMessage(const char* format, unsigned value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

Value RDJsonParser::fragmentWithString(std::optional<std::string_view> text) {
  // Clearing first leaves only the latest call's records, and none after a success.
  clearErrorTrace();
  if (!text) {
    addErrorWithCode(RDJsonErrorNoInput, "Input was 'nil'");
    return Value();
  }
  // A failing parse can leave depth_ raised, because enterNesting counts before refusing and
  // failure paths skip leaveNesting.
  depth_ = 0;
  c_ = reinterpret_cast<const std::uint8_t*>(text->data());
  // The text ends at its first NUL byte. An empty view may carry no
  // storage at all, which memchr must not be given.
  const void* nul = text->empty() ? nullptr : std::memchr(text->data(), 0, text->size());
  // For example, with "[1]" followed by a NUL and more bytes, end_ sits just after ']', so nothing
  // after the NUL is read or reported as garbage.
  end_ = nul ? static_cast<const std::uint8_t*>(nul) : c_ + text->size();

  Value value;
  const bool scanned = scanValue(value);
  const bool atEnd = scanned && scanIsAtEnd();
  // Only the parser's handles are dropped here; Values made from the store keep their own
  // reference to it.
  c_ = end_ = nullptr;
  texts_.reset();
  // No record is added here, since the failing scanner already recorded one.
  if (!scanned) return Value();
  if (!atEnd) {
    addErrorWithCode(RDJsonErrorGarbage, "Garbage after JSON");
    return Value();
  }
  return value;
}

Value RDJsonParser::objectWithString(std::optional<std::string_view> text) {
  Value value = fragmentWithString(text);
  if (value.isAbsent()) return value;
  // A scalar is rejected only after the whole text has parsed, so its trace holds just this
  // record.
  if (!value.isDictionary() && !value.isArray()) {
    addErrorWithCode(RDJsonErrorWrongTopLevel, "Valid fragment, but not JSON");
    return Value();
  }
  return value;
}

void RDJsonParser::skipWhitespace() {
  while (c_ < end_ && isWhitespace(*c_)) ++c_;
}

bool RDJsonParser::scanIsAtEnd() {
  skipWhitespace();
  return c_ >= end_;
}

bool RDJsonParser::scanValue(Value& out) {
  skipWhitespace();
  const std::uint8_t b = current();
  // A 0 means the end of the text, since end_ stops before any NUL byte.
  if (b == 0) {
    addErrorWithCode(RDJsonErrorEndOfInput, "Unexpected end of string");
    return false;
  }
  // The dispatch byte is consumed here; for numbers the cursor steps back so scanNumber sees the
  // sign or first digit.
  ++c_;
  switch (b) {
    case '{':
      return scanRestOfDictionary(out);
    case '[':
      return scanRestOfArray(out);
    case '"': {
      std::string_view text;
      if (!scanString(stringBuffer_, &text)) return false;
      out = makeString(text);
      return true;
    }
    case 't':
      if (!scanRestOfLiteral("rue", 3, "Expected 'true'")) return false;
      out = Value(true);
      return true;
    case 'f':
      if (!scanRestOfLiteral("alse", 4, "Expected 'false'")) return false;
      out = Value(false);
      return true;
    case 'n':
      if (!scanRestOfLiteral("ull", 3, "Expected 'null'")) return false;
      out = Value::null();
      return true;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      --c_;
      return scanNumber(out);
    case '+':
      addErrorWithCode(RDJsonErrorNumberSyntax, "Leading + disallowed in number");
      return false;
    default:
      addErrorWithCode(RDJsonErrorSyntax, "Unrecognised leading character");
      return false;
  }
}

bool RDJsonParser::scanRestOfLiteral(const char* rest, std::size_t length, const char* message) {
  // The length check keeps memcmp inside end_, so "tr" at the end of the text fails instead of
  // reading past it.
  if (static_cast<std::size_t>(end_ - c_) >= length && std::memcmp(c_, rest, length) == 0) {
    c_ += length;
    return true;
  }
  addErrorWithCode(RDJsonErrorSyntax, message);
  return false;
}

bool RDJsonParser::scanRestOfArray(Value& out) {
  if (!enterNesting()) return false;
  auto array = platform::Array::make(true);
  // The loop leaves only when the text runs out before ']'.
  while (current() != 0) {
    skipWhitespace();
    if (current() == ']') {
      ++c_;
      leaveNesting();
      out = Value(std::move(array));
      return true;
    }
    Value element;
    if (!scanValue(element)) {
      // This record lands on top of whatever the element's own scan recorded.
      addErrorWithCode(RDJsonErrorSyntax, "Expected value while parsing array");
      return false;
    }
    array->addObject(std::move(element));
    skipWhitespace();
    if (current() == ',') {
      ++c_;
      skipWhitespace();
      // For example, "[1,]" fails here, while "[1]" closes on the next pass.
      if (current() == ']') {
        addErrorWithCode(RDJsonErrorTrailingComma, "Trailing comma disallowed in array");
        return false;
      }
    }
  }
  addErrorWithCode(RDJsonErrorEndOfInput, "End of input while parsing array");
  return false;
}

bool RDJsonParser::scanRestOfDictionary(Value& out) {
  if (!enterNesting()) return false;
  // Sized like the last object closed at this depth: the records of a
  // reply share one shape.
  if (entryCountHints_.size() <= depth_) entryCountHints_.resize(depth_ + 1, 0);
  // For example, a list of records with five keys each gives every record after the first a
  // capacity of 5.
  auto dictionary = platform::Dictionary::makeWithCapacity(entryCountHints_[depth_]);
  while (current() != 0) {
    skipWhitespace();
    if (current() == '}') {
      ++c_;
      entryCountHints_[depth_] = static_cast<std::uint32_t>(dictionary->count());
      leaveNesting();
      out = Value(std::move(dictionary));
      return true;
    }
    if (current() != '"') {
      addErrorWithCode(RDJsonErrorSyntax, "Object key string expected");
      return false;
    }
    ++c_;
    // The key gets its own buffer because a string value scanned next reuses stringBuffer_, and
    // key must stay valid through setObject and the error message.
    std::string unescaped;
    std::string_view key;
    if (!scanString(unescaped, &key)) {
      addErrorWithCode(RDJsonErrorSyntax, "Object key string expected");
      return false;
    }
    skipWhitespace();
    if (current() != ':') {
      addErrorWithCode(RDJsonErrorSyntax, "Expected ':' separating key and value");
      return false;
    }
    ++c_;
    Value value;
    if (!scanValue(value)) {
      // The key is copied into the message because key may point into unescaped, which goes away
      // when this function returns.
      addErrorWithCode(RDJsonErrorSyntax, "Object value expected for key: " + std::string(key));
      return false;
    }
    dictionary->setObject(std::move(value), key);
    skipWhitespace();
    if (current() == ',') {
      ++c_;
      skipWhitespace();
      if (current() == '}') {
        addErrorWithCode(RDJsonErrorTrailingComma, "Trailing comma disallowed in object");
        return false;
      }
    }
  }
  addErrorWithCode(RDJsonErrorEndOfInput, "End of input while parsing object");
  return false;
}

bool RDJsonParser::scanString(std::string& buffer, std::string_view* text) {
  // Most strings are found and checked in one pass; the rest in two.
  const std::uint8_t* stop = nullptr;
#if defined(__SSE2__)
  // When findCheckedStop returns non-null, the run up to stop has already passed the UTF-8 check.
  stop = json_text::findCheckedStop(c_, end_);
#endif
  bool wellFormedRun = stop != nullptr;
  if (!stop) {
    stop = json_text::findStop(c_, end_);
    // The two-pass path covers short tails and any window the single pass left in doubt.
    wellFormedRun = wellFormed(c_, stop, end_);
  }
  const std::string_view run(reinterpret_cast<const char*>(c_), static_cast<std::size_t>(stop - c_));
  // The string view points into the caller's text, so it stays valid only as long as that text
  // does.
  if (wellFormedRun && stop < end_ && *stop == '"') {
    c_ = stop + 1;
    *text = run;
    return true;
  }
  // The run already checked is taken as it stands; the rest, from the
  // byte that stopped it, by the full scan.
  buffer.clear();
  // A run that failed the check is not copied; c_ stays at its start so scanRestOfString scans it
  // again and replaces the malformed bytes.
  if (wellFormedRun) {
    buffer.append(run);
    c_ = stop;
  }
  if (!scanRestOfString(buffer)) return false;
  *text = buffer;
  return true;
}

Value RDJsonParser::makeString(std::string_view text) {
  // Short strings fit in a string's own small buffer; longer ones share
  // the document's store instead of a heap block each.
  if (text.size() <= kLongestOwnString) return Value(std::string(text));
  // The store is created on the first long string, sized by the count of bytes still unread after
  // that string.
  if (!texts_) texts_ = std::make_shared<platform::SharedTextStore>(static_cast<std::size_t>(end_ - c_));
  return Value(platform::SharedText{texts_, texts_->add(text)});
}

bool RDJsonParser::scanRestOfString(std::string& out) {
  for (;;) {
    const std::uint8_t* run = c_;
    // Each pass copies the plain run up to the next quote, backslash or control byte, then handles
    // that byte.
    c_ = json_text::findStop(c_, end_);
    if (c_ > run) {
      const std::string_view bytes(reinterpret_cast<const char*>(run), static_cast<std::size_t>(c_ - run));
      // Text strings are always well-formed UTF-8; malformed bytes are read
      // as U+FFFD, as the platform reads them.
      if (wellFormed(run, c_, end_)) {
        out.append(bytes);
      } else {
        out += platform::utf8::sanitized(bytes);
      }
    }
    const std::uint8_t b = current();
    if (b == '"') {
      ++c_;
      return true;
    }
    if (b == '\\') {
      // A backslash as the last byte reads the letter as 0, which falls to the illegal-escape case
      // and is reported as '0x0'.
      const std::uint8_t letter = c_ + 1 < end_ ? c_[1] : 0;
      char32_t character = 0;
      switch (letter) {
        case '"':
          character = '"';
          break;
        case '\\':
          character = '\\';
          break;
        case '/':
          character = '/';
          break;
        case 'b':
          character = 0x08;
          break;
        case 'f':
          character = 0x0C;
          break;
        case 'n':
          character = 0x0A;
          break;
        case 'r':
          character = 0x0D;
          break;
        case 't':
          character = 0x09;
          break;
        case 'u':
          // Skips the backslash and 'u', so scanUnicodeChar starts at the first hex digit and
          // leaves c_ after the last one.
          c_ += 2;
          if (!scanUnicodeChar(character)) {
            addErrorWithCode(RDJsonErrorUnicodeEscape, "Broken unicode character");
            return false;
          }
          break;
        default: {
          // The byte as a sign-extended 16-bit character value.
          const auto shown = static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<std::int8_t>(letter)));
          addErrorWithCode(RDJsonErrorIllegalEscape, hexMessage("Illegal escape sequence '0x%x'", shown));
          return false;
        }
      }
      if (letter != 'u') c_ += 2;
      if (character == 0) {
        out.push_back('\0');
      } else {
        platform::utf8::append(out, character);
      }
      // An escape that ends the text gets this record; a text that ends in a plain run instead
      // reaches the control-character record with value 0x0.
      if (current() == 0) {
        addErrorWithCode(RDJsonErrorEndOfInput, "Unexpected EOF while parsing string");
        return false;
      }
      continue;
    }
    // A control byte, or the end of the text (read as 0).
    addErrorWithCode(RDJsonErrorControlCharacter, hexMessage("Unescaped control character '0x%x'", b));
    return false;
  }
}

bool RDJsonParser::scanHexQuad(char32_t& out) {
  char32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t b = current();
    // At the end of the text the cursor stays put and the byte reads as 0, which is not a hex
    // digit, so the quad fails.
    if (c_ < end_) ++c_;
    const int digit = hexValue(b);
    if (digit < 0) {
      addErrorWithCode(RDJsonErrorUnicodeEscape, "Missing hex digit in quad");
      return false;
    }
    // For example, "00e9" accumulates to 0xE9.
    value = value * 16 + static_cast<char32_t>(digit);
  }
  out = value;
  return true;
}

bool RDJsonParser::scanUnicodeChar(char32_t& out) {
  char32_t high = 0;
  if (!scanHexQuad(high)) {
    // This adds a second record on top of scanHexQuad's, and scanRestOfString adds a third.
    addErrorWithCode(RDJsonErrorUnicodeEscape, "Missing hex quad");
    return false;
  }
  if (high < 0xD800 || high >= 0xE000) {
    out = high;
    return true;
  }
  // A quad from DC00 to DFFF is a lone low surrogate and cannot start a pair.
  if (high >= 0xDC00) {
    addErrorWithCode(RDJsonErrorUnicodeEscape, "Invalid high character in surrogate pair");
    return false;
  }
  char32_t low = 0;
  if (!(current() == '\\' && c_ + 1 < end_ && c_[1] == 'u')) {
    addErrorWithCode(RDJsonErrorUnicodeEscape, "Missing low character in surrogate pair");
    return false;
  }
  c_ += 2;
  if (!scanHexQuad(low)) {
    addErrorWithCode(RDJsonErrorUnicodeEscape, "Missing low character in surrogate pair");
    return false;
  }
  if (low < 0xDC00 || low > 0xDFFF) {
    addErrorWithCode(RDJsonErrorUnicodeEscape, "Invalid low surrogate char");
    return false;
  }
  // For example, D83D followed by DE00 gives 0x10000 + 0x3D × 0x400 + 0x200 = 0x1F600.
  out = 0x10000 + (high - 0xD800) * 0x400 + (low - 0xDC00);
  return true;
}

bool RDJsonParser::scanNumber(Value& out) {
  const std::uint8_t* start = c_;
  if (current() == '-') ++c_;
  // "0" and "-0.5" pass this check, while "01" fails it.
  if (current() == '0') {
    ++c_;
    if (isDigit(current())) {
      addErrorWithCode(RDJsonErrorNumberSyntax, "Leading 0 disallowed in number");
      return false;
    }
  } else if (!isDigit(current())) {
    addErrorWithCode(RDJsonErrorNumberSyntax, "No digits after initial minus");
    return false;
  } else {
    while (isDigit(current())) ++c_;
  }
  if (current() == '.') {
    ++c_;
    // For example, "1." and "1.e5" fail here.
    if (!isDigit(current())) {
      addErrorWithCode(RDJsonErrorNumberSyntax, "No digits after decimal point");
      return false;
    }
    while (isDigit(current())) ++c_;
  }
  if (current() == 'e' || current() == 'E') {
    ++c_;
    if (current() == '+' || current() == '-') ++c_;
    // For example, "1e" and "1e+" fail here, while "1e5" and "1E-5" pass.
    if (!isDigit(current())) {
      addErrorWithCode(RDJsonErrorNumberSyntax, "No digits after exponent");
      return false;
    }
    while (isDigit(current())) ++c_;
  }
  // The decimal is built from the exact text scanned, sign and exponent included, for example
  // "-0.5e3".
  const platform::Number number = platform::Number::decimal(
      std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(c_ - start)));
  // An empty decimal text from the platform marks a number it could not represent.
  if (number.decimalText().empty()) {
    addErrorWithCode(RDJsonErrorNumberSyntax, "Failed creating decimal instance");
    return false;
  }
  out = Value(number);
  return true;
}

}  // namespace talvenor
