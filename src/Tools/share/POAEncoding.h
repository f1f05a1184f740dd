// The string category that the screens and the Chirp SDK's request signing
// share: percent escaping for query values, its reverse, and the JSON
// shortcut most screens apply to a server reply.
//
// URLEncodedString escapes "!*'();:@&=+$,/?%#[]" on top of what a URL never
// holds (the braces among them), which leaves only RFC 3986's unreserved
// characters as they are: the encoding RFC 5849 asks of OAuth 1.0
// signature base strings, which the Chirp SDK's signing relies on.
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"

namespace talvenor {

// The characters URLEncodedString escapes besides those a URL never holds.
inline constexpr std::string_view kURLEncodedStringReservedCharacters = "!*'();:@&=+$,/?%#[]";

// The text percent-escaped as UTF-8, reserved characters included.
std::string URLEncodedString(std::string_view text);

// The text with every percent escape replaced, read as UTF-8; nullopt when
// an escape is malformed or the bytes are not UTF-8.
std::optional<std::string> URLDecodedString(std::string_view text);

// The text parsed as strict JSON; absent when it does not parse.
platform::Value JSONCodecValue(std::string_view text);

}  // namespace talvenor
