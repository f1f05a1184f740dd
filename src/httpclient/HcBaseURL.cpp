/*
 * Makes a base URL end in "/" and resolves texts against it; for example, a base path /api becomes
 * /api/, so "users" resolves to /api/users rather than /users.
 */
#include "httpclient/HcBaseURL.h"

namespace talvenor {

std::optional<platform::URL> HcNormalizedBaseURL(std::optional<platform::URL> baseURL) {
  // A base with an empty path is left unchanged.
  if (baseURL && !baseURL->path().empty() && !baseURL->absoluteString().ends_with("/")) {
    return baseURL->URLByAppendingPathComponent("");
  }
  return baseURL;
}

std::optional<std::string> HcResolvedURLText(const std::optional<platform::URL>& baseURL,
                                             std::string_view URLString) {
  auto url = baseURL ? platform::URL::URLWithString(URLString, *baseURL) : platform::URL::URLWithString(URLString);
  if (!url) return std::nullopt;
  return url->absoluteString();
}

}  // namespace talvenor
