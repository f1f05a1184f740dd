// The tests' own percent escaping of query values, written from RFC 3986
// and RFC 5849 rather than through the platform's escaping, so a test can
// tell what a request must carry without trusting the code it checks:
// every byte except the unreserved characters (letters, digits, "-", ".",
// "_", "~") becomes "%" and two upper-case hex digits. Also hostile texts
// to send: every byte from 0x00 to 0xFF, and bytes that are not UTF-8.
//
// Thread safety: pure functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvenor::testing {

inline std::string rfc3986Escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                            (byte >= 'a' && byte <= 'z') || byte == '-' || byte == '.' || byte == '_' ||
                            byte == '~';
    if (unreserved) {
      out.push_back(c);
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

// Every byte value once, 0x00 first.
inline std::string everyByte() {
  std::string bytes;
  for (int byte = 0; byte <= 0xFF; ++byte) bytes.push_back(static_cast<char>(byte));
  return bytes;
}

// A lone continuation byte, a cut-off sequence, an overlong "/" and 0xFF.
inline std::string invalidUtf8() { return "a\x80" "b\xE4\xB8" "c\xC0\xAF" "d\xFF"; }

// A value a request must carry exactly, by name for the test's trace.
struct HostileQueryValue {
  const char* name;
  std::string content;
  bool echoed;  // valid UTF-8: a stand-in answers with it
};

// Braces, a JSON text, every reserved and unsafe character, every byte and
// invalid UTF-8.
inline std::vector<HostileQueryValue> hostileQueryValues() {
  return {
      {"braces", "a{b}", true},
      {"a JSON text", "{\"content\": \"a{b}\"}", true},
      {"every reserved and unsafe character", ":/?#[]@!$&'()*+,;= \"<>%{}|\\^`", true},
      {"every byte", everyByte(), false},
      {"invalid UTF-8", invalidUtf8(), false},
  };
}

}  // namespace talvenor::testing
