// WireHTTPRequest: the "Cookie" header a request sends and the cookies a
// response sets.
#include "net/WireCookie.h"
#include "net/WireHTTPRequest.h"
#include "platform/net/http_cookie_storage.h"

namespace talvenor {

// With cookie persistence, the stored cookies for the URL are appended to requestCookies, which is
// created if absent. The header is then built from the main request's list if there is one.
void WireHTTPRequest::applyCookieHeader() {
  const auto target = url();
  if (useCookiePersistence() && target) {
    auto cookies = requestCookies();
    if (!cookies) {
      cookies = platform::Array::make();
      setRequestCookies(cookies);
    }
    for (const auto& cookie : platform::HTTPCookieStorage::sharedHTTPCookieStorage().cookiesForURL(*target)) {
      cookies->addObject(WireCookie::value(cookie));
    }
  }
  // A HEAD companion sends what its main request would send.
  auto main = mainRequest();
  const auto cookies = main ? main->requestCookies() : requestCookies();
  if (!cookies || cookies->count() == 0) return;

  std::string header;
  for (std::size_t i = 0; i < cookies->count(); ++i) {
    auto cookie = WireCookie::from(cookies->objectAtIndex(i));
    if (!cookie) continue;
    // Pairs are joined with "; ", so cookies a=1 and b=2 give "a=1; b=2". Entries that are not
    // cookies are skipped.
    if (!header.empty()) header += "; ";
    header += cookie->name() + "=" + cookie->value();
  }
  if (!header.empty()) addRequestHeader("Cookie", header);
}

// responseCookies_ is always replaced with the parsed list. The cookies are saved to shared
// storage and added as session cookies only with persistence on.
void WireHTTPRequest::applyResponseCookies(const platform::DictionaryRef& headers) {
  const auto target = url();
  if (!headers || !target) return;
  const auto cookies = platform::HTTPCookie::cookiesWithResponseHeaderFields(*headers, *target);
  auto list = platform::Array::make();
  for (const auto& cookie : cookies) list->addObject(WireCookie::value(cookie));
  responseCookies_.store(list);
  if (!useCookiePersistence()) return;
  platform::HTTPCookieStorage::sharedHTTPCookieStorage().setCookies(cookies, *target, std::nullopt);
  for (const auto& cookie : cookies) addSessionCookie(cookie);
}

}  // namespace talvenor
