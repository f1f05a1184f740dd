#include "codec/json/rd_json_parser.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/foundation/collections.h"
#include "platform/foundation/utf8.h"

namespace talvenor {

using platform::Value;

namespace {

// Bytes that end an unescaped run inside a string: the quotation mark, the
// backslash and the control bytes (NUL ends the text itself).
constexpr auto kStopTable = [] {
  std::array<bool, 256> table{};
  for (int b = 0; b < 0x20; ++b) table[b] = true;
  table['"'] = true;
  table['\\'] = true;
  return table;
}();

bool isWhitespace(std::uint8_t b) {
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

std::string hexMessage(const char* format, unsigned value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

Value RDJsonParser::fragmentWithString(std::optional<std::string_view> text) {
  clearErrorTrace();
  if (!text) {
    addErrorWithCode(RDJsonErrorNoInput, "Input was 'nil'");
    return Value();
  }
  depth_ = 0;
  c_ = reinterpret_cast<const std::uint8_t*>(text->data());
  // The text ends at its first NUL byte. An empty view may carry no
  // storage at all, which memchr must not be given.
  const void* nul = text->empty() ? nullptr : std::memchr(text->data(), 0, text->size());
  end_ = nul ? static_cast<const std::uint8_t*>(nul) : c_ + text->size();

  Value value;
  const bool scanned = scanValue(value);
  const bool atEnd = scanned && scanIsAtEnd();
  c_ = end_ = nullptr;
  texts_.reset();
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
  if (b == 0) {
    addErrorWithCode(RDJsonErrorEndOfInput, "Unexpected end of string");
    return false;
  }
  ++c_;
  switch (b) {
    case '{':
      return scanRestOfDictionary(out);
    case '[':
      return scanRestOfArray(out);
    case '"': {
      stringBuffer_.clear();
      if (!scanRestOfString(stringBuffer_)) return false;
      out = makeString(stringBuffer_);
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
      addErrorWithCode(RDJsonErrorSyntax, "Expected value while parsing array");
      return false;
    }
    array->addObject(std::move(element));
    skipWhitespace();
    if (current() == ',') {
      ++c_;
      skipWhitespace();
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
  auto dictionary = platform::Dictionary::make(true);
  while (current() != 0) {
    skipWhitespace();
    if (current() == '}') {
      ++c_;
      leaveNesting();
      out = Value(std::move(dictionary));
      return true;
    }
    std::string key;
    if (current() != '"') {
      addErrorWithCode(RDJsonErrorSyntax, "Object key string expected");
      return false;
    }
    ++c_;
    if (!scanRestOfString(key)) {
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
      addErrorWithCode(RDJsonErrorSyntax, "Object value expected for key: " + key);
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

Value RDJsonParser::makeString(std::string_view text) {
  // Short strings fit in a string's own small buffer; longer ones share
  // the document's store instead of a heap block each.
  if (text.size() <= kLongestOwnString) return Value(std::string(text));
  if (!texts_) texts_ = std::make_shared<platform::SharedTextStore>(static_cast<std::size_t>(end_ - c_));
  return Value(platform::SharedText{texts_, texts_->add(text)});
}

bool RDJsonParser::scanRestOfString(std::string& out) {
  for (;;) {
    const std::uint8_t* run = c_;
    while (c_ < end_ && !kStopTable[*c_]) ++c_;
    if (c_ > run) {
      const std::string_view bytes(reinterpret_cast<const char*>(run), static_cast<std::size_t>(c_ - run));
      // Text strings are always well-formed UTF-8; malformed bytes are read
      // as U+FFFD, as the platform reads them.
      if (platform::utf8::isValid(bytes)) {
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
    if (c_ < end_) ++c_;
    const int digit = hexValue(b);
    if (digit < 0) {
      addErrorWithCode(RDJsonErrorUnicodeEscape, "Missing hex digit in quad");
      return false;
    }
    value = value * 16 + static_cast<char32_t>(digit);
  }
  out = value;
  return true;
}

bool RDJsonParser::scanUnicodeChar(char32_t& out) {
  char32_t high = 0;
  if (!scanHexQuad(high)) {
    addErrorWithCode(RDJsonErrorUnicodeEscape, "Missing hex quad");
    return false;
  }
  if (high < 0xD800 || high >= 0xE000) {
    out = high;
    return true;
  }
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
  out = 0x10000 + (high - 0xD800) * 0x400 + (low - 0xDC00);
  return true;
}

bool RDJsonParser::scanNumber(Value& out) {
  const std::uint8_t* start = c_;
  if (current() == '-') ++c_;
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
    if (!isDigit(current())) {
      addErrorWithCode(RDJsonErrorNumberSyntax, "No digits after decimal point");
      return false;
    }
    while (isDigit(current())) ++c_;
  }
  if (current() == 'e' || current() == 'E') {
    ++c_;
    if (current() == '+' || current() == '-') ++c_;
    if (!isDigit(current())) {
      addErrorWithCode(RDJsonErrorNumberSyntax, "No digits after exponent");
      return false;
    }
    while (isDigit(current())) ++c_;
  }
  const platform::Number number = platform::Number::decimal(
      std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(c_ - start)));
  if (number.decimalText().empty()) {
    addErrorWithCode(RDJsonErrorNumberSyntax, "Failed creating decimal instance");
    return false;
  }
  out = Value(number);
  return true;
}

}  // namespace talvenor
