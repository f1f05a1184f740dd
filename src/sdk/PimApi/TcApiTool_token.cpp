// The access-token transform of the web sign-in and its random keys.
#include <cstdio>

#include "platform/foundation/text.h"
#include "platform/security/random.h"
#include "sdk/PimApi/TcApiTool.h"

namespace talvenor {

// For example, text "A" (0x41) with key "1" (0x31) gives 0x70, which is written "70".
std::optional<std::string> TcApiTool::encryAccessToken(const std::optional<std::string>& text,
                                                       const std::string& key) {
  if (!text || key.empty()) return std::nullopt;
  const std::u16string units = platform::toUtf16(*text);
  const std::u16string keyUnits = platform::toUtf16(key);
  std::string hex;
  for (size_t i = 0; i < units.size(); ++i) {
    // The key index wraps with the modulo, so a three-unit key is reused at places 0, 3, 6 and so
    // on.
    const unsigned value = static_cast<unsigned>(units[i] ^ keyUnits[i % keyUnits.size()]);
    char digits[8];
    // Values below 16 get a leading zero, so 0x05 becomes "05". Units above 0xFF give three or
    // four digits, which decodeAccessToken does not read back.
    std::snprintf(digits, sizeof digits, value < 16 ? "0%x" : "%x", value);
    hex += digits;
  }
  return hex;
}

std::optional<std::string> TcApiTool::decodeAccessToken(const std::optional<std::string>& text,
                                                        const std::string& key) {
  if (!text || key.empty()) return std::nullopt;
  const std::u16string units = platform::toUtf16(*text);
  // Each output character needs one pair of hex digits, so an odd length cannot be split.
  if (units.size() % 2 != 0) return std::nullopt;
  const std::u16string keyUnits = platform::toUtf16(key);
  std::u16string decoded;
  for (size_t j = 0; j < units.size() / 2; ++j) {
    const std::string pair = platform::fromUtf16(units.substr(2 * j, 2));
    // The j-th pair is XORed with the j-th key unit, which mirrors how the units were written by
    // encryAccessToken.
    const unsigned value = static_cast<unsigned>(NSString16toNSNumber(pair)) ^ keyUnits[j % keyUnits.size()];
    // One byte, as "%c" writes it: the character of that Latin-1 code.
    decoded.push_back(static_cast<char16_t>(value & 0xFF));
  }
  return platform::fromUtf16(decoded);
}

int TcApiTool::NSString16toNSNumber(const std::string& text) {
  const std::u16string units = platform::toUtf16(text);
  if (units.size() != 2) return 0;
  // Digits below ':' keep their low four bits. Letters map as 'a' (low bits 1) plus 9 giving 10,
  // through 'f' giving 15, and upper-case letters map the same way.
  auto nibble = [](char16_t c) { return c < 58 ? (c & 0xF) : ((c & 0xF) + 9) & 0xF; };
  return nibble(units[0]) * 16 + nibble(units[1]);
}

std::string TcApiTool::random16Str() {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  // A draw of 3 gives 2 + 6 = 8 digits.
  const std::uint32_t length = 2 + 2 * platform::randomUniform(8);
  std::string key;
  for (std::uint32_t i = 0; i < length; ++i) key += kHexDigits[platform::randomUniform(16)];
  return key;
}

}  // namespace talvenor
