// The base URL rules both managers share: a base whose path is not empty
// is made to end in "/", so relative texts resolve under it rather than
// beside it; a text is resolved against the base (or must be absolute
// without one).
//
// Thread safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/url.h"

namespace talvenor {

std::optional<platform::URL> HcNormalizedBaseURL(std::optional<platform::URL> baseURL);

// The absolute text of `URLString` resolved against `baseURL`; nullopt when
// it makes no URL.
std::optional<std::string> HcResolvedURLText(const std::optional<platform::URL>& baseURL,
                                             std::string_view URLString);

}  // namespace talvenor
