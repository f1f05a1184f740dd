// An HTTP cookie (name, value, domain, path, expiry, secure and HTTP-only
// flags), read from "Set-Cookie" response fields for a URL, and the
// "Cookie" request field for a list of cookies.
//
// Domains: a cookie set with a Domain attribute keeps it with a leading
// dot and is sent to that domain and its subdomains; one set without is
// sent to the setting host only. A Domain attribute the setting host does
// not belong to makes the cookie invalid (it is dropped).
//
// Thread safety: immutable after creation; may be shared across threads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor::platform {

class HTTPCookie;
using HTTPCookieRef = std::shared_ptr<const HTTPCookie>;

class HTTPCookie final {
 public:
  struct Properties {
    std::string name;
    std::string value;
    std::string domain;  // leading "." for a domain cookie
    std::string path = "/";
    std::optional<Date> expiresDate;  // none: a session cookie
    bool secure = false;
    bool httpOnly = false;
    int version = 0;
  };
  // nullptr when the name or domain is empty.
  static HTTPCookieRef cookieWithProperties(Properties properties);

  // The cookies of every "Set-Cookie" field, for the URL that answered.
  static std::vector<HTTPCookieRef> cookiesWithResponseHeaderFields(const Dictionary& headerFields, const URL& url);
  // The same from raw header lines (no joining of repeated fields).
  static std::vector<HTTPCookieRef> cookiesWithResponseHeaderLines(
      const std::vector<std::pair<std::string, std::string>>& lines, const URL& url);
  // {"Cookie": "a=1; b=2"} for the cookies in order; empty for none.
  static std::vector<std::pair<std::string, std::string>> requestHeaderFieldsWithCookies(
      const std::vector<HTTPCookieRef>& cookies);

  const std::string& name() const { return p_.name; }
  const std::string& value() const { return p_.value; }
  const std::string& domain() const { return p_.domain; }
  const std::string& path() const { return p_.path; }
  const std::optional<Date>& expiresDate() const { return p_.expiresDate; }
  bool isSessionOnly() const { return !p_.expiresDate; }
  bool isSecure() const { return p_.secure; }
  bool isHTTPOnly() const { return p_.httpOnly; }
  int version() const { return p_.version; }

  // Whether the cookie goes with a request to the URL (domain, path,
  // secure), ignoring expiry.
  bool matchesURL(const URL& url) const;
  bool isExpiredAt(Date now) const { return p_.expiresDate && *p_.expiresDate <= now; }
  // Same name, domain and path: one replaces the other in a store.
  bool isSameCookie(const HTTPCookie& other) const;

  // One "Set-Cookie" value for the URL; nullptr when it is not valid there.
  static HTTPCookieRef parseSetCookie(const std::string& text, const URL& url, Date now);

 private:
  explicit HTTPCookie(Properties properties) : p_(std::move(properties)) {}
  Properties p_;
};

}  // namespace talvenor::platform
