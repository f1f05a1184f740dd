// Addresses made from a redirect address: pages that only begin like it (a
// look-alike host, a longer path, another host after "@") or differ from
// it in scheme or port, which are not the redirect; and the redirect
// itself as a browser may write it (its query or fragment, the scheme and
// host in capitals, the scheme's default port spelled out), which is.
// Every one carries the answer values a test appends to it.
//
// Thread safety: pure functions.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/url.h"

namespace talvenor::testing {

struct RedirectVariant {
  std::string name;
  std::string address;  // the answer's query ("?...") or fragment ("#...") follows
  bool isRedirect;
};

inline std::string uppercaseAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The variants of `redirect`, an absolute address with a host. Without a
// path, the look-alike hosts, the user info and another port all begin
// like the redirect address.
inline std::vector<RedirectVariant> redirectVariants(const std::string& redirect) {
  const auto url = platform::URL::URLWithString(redirect);
  EXPECT_TRUE(url && url->scheme() && url->host()) << redirect;
  if (!url || !url->scheme() || !url->host()) return {};
  const std::string scheme = *url->scheme();
  const std::string host = *url->host();
  const std::string port = url->port() ? ":" + std::to_string(*url->port()) : "";
  const std::string path = url->percentEncodedPath();
  const bool secure = scheme == "https";
  const std::string otherPort = ":" + std::to_string(url->port() ? *url->port() + 1 : 8443);
  std::vector<RedirectVariant> variants = {
      {"a look-alike host", scheme + "://" + host + ".evil.test" + port + path, false},
      {"a look-alike host as a subdomain", scheme + "://" + host + "-login.evil.test" + port + path, false},
      {"another host after the redirect's as user info", scheme + "://" + host + port + "@evil.test" + path, false},
      {"a longer path", redirect + "x", false},
      {"a path below", redirect + (path.ends_with("/") ? "" : "/") + "more", false},
      {"a path that climbs out", redirect + (path.ends_with("/") ? "" : "/") + "../elsewhere", false},
      {"another port", scheme + "://" + host + otherPort + path, false},
      {"another scheme", std::string(secure ? "http" : "https") + "://" + host + port + path, false},
      {"the redirect", redirect, true},
      {"the redirect with the scheme and host in capitals", uppercaseAscii(scheme) + "://" + uppercaseAscii(host) +
                                                                port + path,
       true},
  };
  if (path.size() > 1) {
    variants.push_back({"a shorter path", scheme + "://" + host + port + path.substr(0, path.size() - 1), false});
  }
  if (path.empty()) variants.push_back({"the redirect with its root path", redirect + "/", true});
  if (port.empty()) {
    variants.push_back({"the redirect with its default port", scheme + "://" + host + (secure ? ":443" : ":80") + path,
                        true});
  }
  return variants;
}

}  // namespace talvenor::testing
