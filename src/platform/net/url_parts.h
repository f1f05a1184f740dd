// The pieces of an absolute URL as the network layer needs them (scheme,
// host, port, path, query, user info), read with libcurl's URL parser, and
// the resolution of a relative reference such as a "Location" header.
//
// Thread safety: pure functions over values.
#pragma once

#include <optional>
#include <string>

namespace talvenor::platform {

struct URLParts {
  std::string scheme;  // lower case
  std::string host;
  std::optional<int> port;  // as written; absent when the URL names none
  std::string path;         // "/" when empty
  std::string query;        // without "?"
  std::string user;
  std::string password;

  // nullptr-like empty optional when text is not an absolute URL.
  static std::optional<URLParts> parse(const std::string& text);
  // The port, or the scheme's default (80, 443) when the URL names none.
  int effectivePort() const;
  // The path and query as sent on a request line.
  std::string requestTarget() const;
};

// The reference resolved against base and made absolute; nullopt when it
// cannot be.
std::optional<std::string> resolveURL(const std::string& base, const std::string& reference);

// The URL without "user:password@", which must never reach the wire by
// itself (the caller applies credentials explicitly).
std::string urlWithoutUserInfo(const std::string& url);

}  // namespace talvenor::platform
