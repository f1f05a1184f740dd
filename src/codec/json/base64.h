// Base64 with the standard alphabet of RFC 4648 ("+", "/", "=" padding) on
// data and strings. Encoding can wrap lines (CR LF) at a width rounded down
// to a multiple of 4; decoding skips every character outside the alphabet,
// padding included, wherever it stands. Empty results are nothing.
//
// Thread safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"

namespace talvenor {

// Data category.
std::optional<platform::Data> dataWithBase64EncodedString(std::string_view text);
// Lines of width rounded down to a multiple of 4, each followed by CR LF,
// when width is 4 or more; nothing for empty data.
std::optional<std::string> base64EncodedStringWithWrapWidth(const platform::Data& data, unsigned width);
std::optional<std::string> base64EncodedString(const platform::Data& data);

// String category (the text's UTF-8 bytes).
// The decoded bytes as UTF-8 text; nothing when decoding gives nothing or
// the bytes are no valid UTF-8.
std::optional<std::string> stringWithBase64EncodedString(std::string_view text);
std::optional<std::string> base64EncodedStringWithWrapWidth(std::string_view text, unsigned width);
std::optional<std::string> base64EncodedString(std::string_view text);
std::optional<std::string> base64DecodedString(std::string_view text);
std::optional<platform::Data> base64DecodedData(std::string_view text);

}  // namespace talvenor
