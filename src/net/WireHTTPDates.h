// Reading the dates of HTTP headers (RFC 1123, "Sun, 06 Nov 1994 08:49:37
// GMT"), also without the weekday or without the seconds, in the fixed
// locale "en_US_POSIX".
//
// Thread safety: callable from any thread (each call uses its own
// formatter).
#pragma once

#include <optional>
#include <string_view>

#include "platform/foundation/date.h"

namespace talvenor {

// The date the text names; nullopt for any other text.
std::optional<platform::Date> dateFromRFC1123String(std::string_view text);

}  // namespace talvenor
