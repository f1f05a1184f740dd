// Readable forms of a built request's URL and body for test expectations.
#pragma once

#include <string>

#include "platform/net/url_request.h"

namespace talvenor::testing {

inline std::string bodyText(const platform::URLRequest& request) {
  const auto& body = request.HTTPBody();
  return body ? std::string(body->begin(), body->end()) : "<no body>";
}

inline std::string urlText(const platform::URLRequest& request) {
  return request.url() ? request.url()->absoluteString() : "<no URL>";
}

}  // namespace talvenor::testing
