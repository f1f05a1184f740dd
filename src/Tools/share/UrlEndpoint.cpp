/*
 * Compares URLs by the parsed parts the platform URL exposes. sameEndpoint narrows sameOrigin with
 * the user part and the path, and the text overload parses both sides first.
 */
#include "Tools/share/UrlEndpoint.h"

#include <string>

#include "platform/foundation/text.h"

namespace talvenor {

namespace {

// A URL without a scheme gives an empty scheme here, so sameOrigin checks that both schemes are
// present before it compares them.
std::string lowercaseScheme(const platform::URL& url) { return platform::lowercaseString(url.scheme().value_or("")); }

// The path as written; an address with a host and no path means its root.
std::string_view pathOf(const platform::URL& url) {
  const std::string& path = url.percentEncodedPath();
  return path.empty() && url.host() ? std::string_view("/") : std::string_view(path);
}

// The user and password before the host, both absent when there are none.
bool sameUserInfo(const platform::URL& a, const platform::URL& b) {
  return a.user() == b.user() && a.password() == b.password();
}

}  // namespace

std::optional<int> portOrSchemeDefault(const platform::URL& url) {
  if (url.port()) return url.port();
  const std::string scheme = lowercaseScheme(url);
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  return std::nullopt;
}

bool sameOrigin(const platform::URL& a, const platform::URL& b) {
  // The hosts must both be present or both be absent first, because value_or("") would otherwise
  // match a missing host with an empty one.
  return a.scheme() && b.scheme() && lowercaseScheme(a) == lowercaseScheme(b) &&
         a.host().has_value() == b.host().has_value() &&
         platform::caseInsensitiveCompare(a.host().value_or(""), b.host().value_or("")) == 0 &&
         portOrSchemeDefault(a) == portOrSchemeDefault(b);
}

bool sameEndpoint(const platform::URL& a, const platform::URL& b) {
  return sameOrigin(a, b) && sameUserInfo(a, b) && pathOf(a) == pathOf(b);
}

bool sameEndpoint(std::string_view a, std::string_view b) {
  const auto first = platform::URL::URLWithString(a);
  const auto second = platform::URL::URLWithString(b);
  // A text that does not parse makes the answer false, even when the two texts are identical.
  return first && second && sameEndpoint(*first, *second);
}

bool isEndpointAddress(std::string_view text) {
  const auto url = platform::URL::URLWithString(text);
  return url && url->scheme();
}

}  // namespace talvenor
