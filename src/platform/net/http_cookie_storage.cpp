/*
 * Keeps cookies in one mutex-guarded vector: setCookie replaces by name, domain and path, reads
 * leave out entries expired at the time of the call, and setCookies applies the accept policy
 * before storing.
 */
#include "platform/net/http_cookie_storage.h"

#include <strings.h>

#include <algorithm>

namespace talvenor::platform {

HTTPCookieStorage& HTTPCookieStorage::sharedHTTPCookieStorage() {
  // Allocated and never deleted, so the store is never destroyed and stays usable during static
  // destruction at process exit.
  static HTTPCookieStorage* storage = new HTTPCookieStorage();  // lives until the process ends
  return *storage;
}

void HTTPCookieStorage::setCookie(const HTTPCookieRef& cookie) {
  if (!cookie) return;
  std::lock_guard lock(mutex_);
  std::erase_if(cookies_, [&](const HTTPCookieRef& stored) { return stored->isSameCookie(*cookie); });
  // Entries that expire while stored stay in the vector; cookies() leaves them out at each read.
  if (!cookie->isExpiredAt(Date::now())) cookies_.push_back(cookie);
}

void HTTPCookieStorage::deleteCookie(const HTTPCookieRef& cookie) {
  if (!cookie) return;
  std::lock_guard lock(mutex_);
  std::erase_if(cookies_, [&](const HTTPCookieRef& stored) { return stored->isSameCookie(*cookie); });
}

std::vector<HTTPCookieRef> HTTPCookieStorage::cookies() const {
  // The time is taken once so every cookie is judged against the same instant.
  Date now = Date::now();
  std::lock_guard lock(mutex_);
  std::vector<HTTPCookieRef> out;
  for (const auto& cookie : cookies_) {
    if (!cookie->isExpiredAt(now)) out.push_back(cookie);
  }
  return out;
}

std::vector<HTTPCookieRef> HTTPCookieStorage::cookiesForURL(const URL& url) const {
  std::vector<HTTPCookieRef> out;
  for (const auto& cookie : cookies()) {
    if (cookie->matchesURL(url)) out.push_back(cookie);
  }
  // The stable sort keeps store order among equal path lengths: stored paths "/", "/a", "/b" come
  // out as "/a", "/b", "/".
  std::stable_sort(out.begin(), out.end(),
                   [](const HTTPCookieRef& a, const HTTPCookieRef& b) { return a->path().size() > b->path().size(); });
  return out;
}

void HTTPCookieStorage::setCookies(const std::vector<HTTPCookieRef>& cookies, const URL& url,
                                   const std::optional<URL>& mainDocumentURL) {
  // The policy is read once, and each cookie then takes the lock separately in setCookie, so other
  // threads can act between them.
  HTTPCookieAcceptPolicy policy = cookieAcceptPolicy();
  if (policy == HTTPCookieAcceptPolicy::Never) return;
  for (const auto& cookie : cookies) {
    // Only a known main-document host that differs, ignoring case, from the response host blocks a
    // cookie; with either host missing the cookie is accepted.
    if (policy == HTTPCookieAcceptPolicy::OnlyFromMainDocumentDomain && mainDocumentURL && mainDocumentURL->host() &&
        url.host() && strcasecmp(mainDocumentURL->host()->c_str(), url.host()->c_str()) != 0) {
      continue;
    }
    setCookie(cookie);
  }
}

void HTTPCookieStorage::removeAllCookies() {
  std::lock_guard lock(mutex_);
  cookies_.clear();
}

HTTPCookieAcceptPolicy HTTPCookieStorage::cookieAcceptPolicy() const {
  std::lock_guard lock(mutex_);
  return policy_;
}

void HTTPCookieStorage::setCookieAcceptPolicy(HTTPCookieAcceptPolicy policy) {
  std::lock_guard lock(mutex_);
  policy_ = policy;
}

}  // namespace talvenor::platform
