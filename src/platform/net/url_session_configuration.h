// How a URL session loads: time-outs, extra header fields, cookie
// handling, cache policy, and (for a background session) its identifier.
//
// Thread safety: a plain value; a session keeps its own copy.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/url_request.h"

namespace talvenor::platform {

class URLSessionConfiguration final {
 public:
  static URLSessionConfiguration defaultSessionConfiguration() { return URLSessionConfiguration(); }
  // Like the default, without storing cookies or credentials.
  static URLSessionConfiguration ephemeralSessionConfiguration() {
    URLSessionConfiguration configuration;
    configuration.HTTPShouldSetCookies = false;
    configuration.URLCredentialStorageEnabled = false;
    return configuration;
  }
  static URLSessionConfiguration backgroundSessionConfiguration(std::string identifier) {
    URLSessionConfiguration configuration;
    configuration.identifier = std::move(identifier);
    return configuration;
  }

  std::optional<std::string> identifier;  // set for background sessions
  double timeoutIntervalForRequest = 60;   // seconds of silence
  URLRequestCachePolicy requestCachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy;
  // Sent with every request that does not set the field itself.
  std::vector<std::pair<std::string, std::string>> HTTPAdditionalHeaders;
  bool HTTPShouldSetCookies = true;
  bool URLCredentialStorageEnabled = true;
  bool allowsCellularAccess = true;
  int HTTPMaximumConnectionsPerHost = 4;
};

}  // namespace talvenor::platform
