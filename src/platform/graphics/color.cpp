/*
 * Converts colours from 0...255 integers and hexadecimal text, and back to hexadecimal text for
 * dumps.
 */
#include "platform/graphics/color.h"

#include <cmath>
#include <cstdio>

namespace talvenor::platform {

Color Color::fromRGB255(int r, int g, int b, double a) { return {r / 255.0, g / 255.0, b / 255.0, a}; }

std::optional<Color> Color::fromHexString(std::string_view text) {
  if (text.starts_with("#")) {
    text.remove_prefix(1);
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
  }
  // Checked after the prefix is stripped, which also keeps the loop within the 8 slots of digits.
  if (text.size() != 3 && text.size() != 6 && text.size() != 8) return std::nullopt;
  unsigned digits[8];
  for (std::size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (ch >= '0' && ch <= '9') {
      digits[i] = ch - '0';
    } else if (ch >= 'a' && ch <= 'f') {
      digits[i] = ch - 'a' + 10;
    } else if (ch >= 'A' && ch <= 'F') {
      digits[i] = ch - 'A' + 10;
    } else {
      return std::nullopt;
    }
  }
  if (text.size() == 3) {
    // Each short digit is repeated by multiplying by 17: F gives 255/255 = 1, and 8 gives 136/255.
    return Color{digits[0] * 17 / 255.0, digits[1] * 17 / 255.0, digits[2] * 17 / 255.0, 1};
  }
  auto byte = [&](int i) { return (digits[2 * i] * 16 + digits[2 * i + 1]) / 255.0; };
  // A fourth digit pair is alpha; six digits give an opaque colour.
  return Color{byte(0), byte(1), byte(2), text.size() == 8 ? byte(3) : 1.0};
}

std::string Color::hexString() const {
  // Components are clamped to 0...1 and rounded, so 0.5 prints as 80; the pattern image is not
  // written.
  auto byte = [](double v) { return static_cast<unsigned>(std::lround(std::fmin(std::fmax(v, 0), 1) * 255)); };
  char buffer[16];
  if (alpha >= 1) {
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", byte(red), byte(green), byte(blue));
  } else {
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", byte(red), byte(green), byte(blue), byte(alpha));
  }
  return buffer;
}

}  // namespace talvenor::platform
