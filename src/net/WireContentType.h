// Splitting a "Content-Type" value into its MIME type and the text encoding
// its "charset=" parameter names.
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvenor {

// With no content type nothing is set. Otherwise *mimeType becomes the text
// before the first ";" (the whole text when there is none), trimmed; and
// when a "charset=" parameter (any case) names a known IANA character set,
// *encoding becomes its encoding number. An unknown or missing character
// set leaves *encoding as it was.
void parseMimeType(std::string* mimeType, std::uint32_t* encoding, const std::optional<std::string>& contentType);

}  // namespace talvenor
