/*
 * Wraps libcurl's URL API: each function parses text into a fresh CURLU handle, owned by a
 * unique_ptr that frees it on every return, then reads or edits its parts and copies results into
 * std::string.
 */
#include "platform/net/url_parts.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace talvenor::platform {
namespace {

struct URLHandleDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using URLHandle = std::unique_ptr<CURLU, URLHandleDeleter>;

// Returns an empty string when the part is absent or curl reports an error, which is why a missing
// query or user info comes back empty.
std::string part(CURLU* handle, CURLUPart which, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(handle, which, &value, flags) != CURLUE_OK || !value) return {};
  std::string out(value);
  curl_free(value);
  return out;
}

}  // namespace

std::optional<URLParts> URLParts::parse(const std::string& text) {
  URLHandle handle(curl_url());
  // CURLU_NON_SUPPORT_SCHEME lets schemes libcurl does not support parse too; a relative reference
  // fails here because the handle has no base.
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  URLParts parts;
  parts.scheme = part(handle.get(), CURLUPART_SCHEME);
  for (auto& c : parts.scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  parts.host = part(handle.get(), CURLUPART_HOST);
  // Strips the brackets of an IPv6 literal: "[::1]" becomes "::1".
  if (parts.host.size() > 2 && parts.host.front() == '[') parts.host = parts.host.substr(1, parts.host.size() - 2);
  std::string port = part(handle.get(), CURLUPART_PORT);
  if (!port.empty()) parts.port = std::stoi(port);
  parts.path = part(handle.get(), CURLUPART_PATH);
  if (parts.path.empty()) parts.path.push_back('/');
  parts.query = part(handle.get(), CURLUPART_QUERY);
  parts.user = part(handle.get(), CURLUPART_USER, CURLU_URLDECODE);
  parts.password = part(handle.get(), CURLUPART_PASSWORD, CURLU_URLDECODE);
  return parts;
}

int URLParts::effectivePort() const {
  if (port) return *port;
  return scheme == "https" ? 443 : 80;
}

std::string URLParts::requestTarget() const { return query.empty() ? path : path + "?" + query; }

std::optional<std::string> resolveURL(const std::string& base, const std::string& reference) {
  URLHandle handle(curl_url());
  if (curl_url_set(handle.get(), CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  if (curl_url_set(handle.get(), CURLUPART_URL, reference.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  std::string out = part(handle.get(), CURLUPART_URL);
  if (out.empty()) return std::nullopt;
  return out;
}

std::string urlWithoutUserInfo(const std::string& url) {
  URLHandle handle(curl_url());
  if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return url;
  // Setting a part to nullptr clears it; an unparseable URL or an empty result returns the input
  // unchanged.
  curl_url_set(handle.get(), CURLUPART_USER, nullptr, 0);
  curl_url_set(handle.get(), CURLUPART_PASSWORD, nullptr, 0);
  std::string out = part(handle.get(), CURLUPART_URL);
  return out.empty() ? url : out;
}

}  // namespace talvenor::platform
