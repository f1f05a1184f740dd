// The shared cookie store: cookies taken from responses for a URL, the
// cookies to send with a request to a URL, deletion, and the accept
// policy. Cookies live for the life of the process.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/url.h"
#include "platform/net/http_cookie.h"

namespace talvenor::platform {

enum class HTTPCookieAcceptPolicy { Always = 0, Never = 1, OnlyFromMainDocumentDomain = 2 };

class HTTPCookieStorage final {
 public:
  static HTTPCookieStorage& sharedHTTPCookieStorage();

  HTTPCookieStorage() = default;
  HTTPCookieStorage(const HTTPCookieStorage&) = delete;
  HTTPCookieStorage& operator=(const HTTPCookieStorage&) = delete;

  // Stores the cookie, replacing one with the same name, domain and path;
  // a cookie that has already expired removes that one instead.
  void setCookie(const HTTPCookieRef& cookie);
  void deleteCookie(const HTTPCookieRef& cookie);
  // Every stored cookie that has not expired, in the order stored.
  std::vector<HTTPCookieRef> cookies() const;
  // The cookies to send to the URL, longer paths first.
  std::vector<HTTPCookieRef> cookiesForURL(const URL& url) const;
  // Stores cookies a response to the URL set, under the accept policy.
  void setCookies(const std::vector<HTTPCookieRef>& cookies, const URL& url,
                  const std::optional<URL>& mainDocumentURL);
  // Removes every cookie stored.
  void removeAllCookies();

  HTTPCookieAcceptPolicy cookieAcceptPolicy() const;
  void setCookieAcceptPolicy(HTTPCookieAcceptPolicy policy);

 private:
  mutable std::mutex mutex_;
  std::vector<HTTPCookieRef> cookies_;
  HTTPCookieAcceptPolicy policy_ = HTTPCookieAcceptPolicy::Always;
};

}  // namespace talvenor::platform
