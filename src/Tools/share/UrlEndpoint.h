// Comparing the places two URLs lead to.
//
// Two URLs have the same origin when their schemes and hosts are the same
// apart from letter case and their ports are the same, a web scheme's
// default port (80 for http, 443 for https) counting as no port; a user
// part ("user@") plays no part in the origin. They name the same endpoint
// when, besides, their user parts (user and password) are the same, both
// absent or equal, and their paths are the same as written (an empty path
// counts as "/" after a host); their queries and fragments may differ. An
// OAuth redirect is recognised as the same endpoint as the registered
// redirect address: what follows the path carries the answer, while an
// address that merely begins like the redirect address (another host such
// as "app.example.evil", a longer path such as "/cbx", or a user part such
// as "evil@" the registered address does not have) is someone else's page.
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <optional>
#include <string_view>

#include "platform/foundation/url.h"

namespace talvenor {

// The URL's port, or its web scheme's default port when it names none;
// nullopt for another scheme without a port.
std::optional<int> portOrSchemeDefault(const platform::URL& url);

bool sameOrigin(const platform::URL& a, const platform::URL& b);

bool sameEndpoint(const platform::URL& a, const platform::URL& b);
// The same for two texts; false unless both are URLs with a scheme.
bool sameEndpoint(std::string_view a, std::string_view b);
// Whether `text` is a URL with a scheme, the only kind of address
// sameEndpoint recognises a page by (a registered redirect address, say).
bool isEndpointAddress(std::string_view text);

}  // namespace talvenor
