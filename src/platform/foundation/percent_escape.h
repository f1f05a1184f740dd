// Percent escaping of text for URLs, as the platform's
// CFURLCreateStringByAddingPercentEscapes does it, and the reverse.
//
// Escaping keeps the characters that are legal in a URL and escapes the
// rest, byte by byte of the UTF-8 form, as "%" and two upper-case hex
// digits. Legal here means ASCII letters and digits and
// "-_.~!*'();:@&=+$,/?#" (RFC 3986's unreserved characters, its
// sub-delimiters, ":", "@", "/", "?" and the fragment's "#"); so the space,
// "%", the quote, "<", ">", "[", "]", "{", "}", "|", "\", "^", "`",
// control characters and everything outside ASCII are escaped: a URL
// never holds them unescaped, and the URL parser refuses them. Callers
// widen or narrow that with two sets: characters to leave as they are
// although they would be escaped, and legal characters to escape as well
// (several callers escape different sets, e.g. "!*'();:@&=+$,/?%#[]",
// which leaves only the unreserved characters of RFC 3986 unescaped).
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvenor::platform {

// Escapes `text` (UTF-8; a byte that is not part of a valid sequence is
// escaped on its own, so the bytes of another ASCII-based encoding, such as
// GB 18030 or Latin-1, may be passed as they are). `leaveUnescaped` and `alsoEscape` are UTF-8 texts
// whose characters form the two sets; a character in both is left as it is.
std::string addingPercentEscapes(std::string_view text, std::string_view leaveUnescaped = {},
                                 std::string_view alsoEscape = {});

// Replaces every "%XY" escape by its byte and reads the result as UTF-8.
// Returns nullopt when a "%" is not followed by two hex digits or when the
// bytes are not valid UTF-8. Other characters, "+" included, stay as they
// are.
std::optional<std::string> removingPercentEscapes(std::string_view text);

// The same replacement without reading the bytes as UTF-8, for callers
// that decode them in another encoding.
std::optional<std::string> percentDecodedBytes(std::string_view text);

}  // namespace talvenor::platform
