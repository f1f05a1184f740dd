// The Base64 and UTF-8 operations of the Pim SDK's utility class, with the
// Pim application's decoding rules: every byte of the text that is
// neither an alphabet character nor "=" is skipped, "=" counts as a
// character of value 0, and a count of counted characters that is 0 or
// not a multiple of 4 gives none; a last group ending in "==" or "="
// drops two or one byte.
//
// Thread safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"

namespace talvenor {

class PimOpenApiUtility final {
 public:
  // Four characters per three bytes, "=" padded, no line breaks; "" for
  // no bytes.
  static std::string base64EncodedStringWithData(const platform::Data& data);
  // The Base64 text of the UTF-8 bytes; none for none.
  static std::optional<std::string> base64EncodedStringWithUTF8String(const std::optional<std::string>& text);
  static std::optional<platform::Data> dataWithBase64EncodedString(std::string_view text);
  // The decoded bytes read as UTF-8 text; none when they do not decode or
  // are no UTF-8.
  static std::optional<std::string> UTF8StringWithBase64String(std::string_view text);
};

}  // namespace talvenor
