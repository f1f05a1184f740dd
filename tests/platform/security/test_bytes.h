// Hexadecimal test fixtures turned into bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"

namespace talvenor::platform::testing_support {

// Bytes from hexadecimal digits; spaces between digits are ignored.
inline Data fromHex(std::string_view hex) {
  Data bytes;
  int high = -1;
  for (char c : hex) {
    int nibble;
    if (c >= '0' && c <= '9') {
      nibble = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      nibble = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      nibble = c - 'A' + 10;
    } else {
      // Any other character, not only a space, is skipped without breaking the digit pair.
      continue;
    }
    // Digits pair up high nibble first, and a lone last digit is dropped: "abc" gives one byte,
    // 0xAB.
    if (high < 0) {
      high = nibble;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high << 4 | nibble));
      high = -1;
    }
  }
  return bytes;
}

inline Data repeated(std::uint8_t byte, std::size_t count) {
  return Data(count, byte);
}

inline Data bytesOfText(std::string_view text) {
  // Copies each char as one byte, with no character-encoding step.
  return Data(text.begin(), text.end());
}

}  // namespace talvenor::platform::testing_support
