// WireCookie: an HTTP cookie held in a request's cookie lists
// (requestCookies, responseCookies), which are arrays of values. The
// request sends its requestCookies in the "Cookie" header and keeps the
// cookies of each response's "Set-Cookie" fields in responseCookies.
//
// Thread safety: immutable once made.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/value.h"
#include "platform/net/http_cookie.h"

namespace talvenor {

class WireCookie final : public platform::Object {
 public:
  explicit WireCookie(platform::HTTPCookieRef cookie) : cookie_(std::move(cookie)) {}
  std::string className() const override { return "NSHTTPCookie"; }
  bool isEqual(const platform::Object& other) const override {
    const auto* cookie = dynamic_cast<const WireCookie*>(&other);
    return cookie && cookie->cookie_->isSameCookie(*cookie_) && cookie->cookie_->value() == cookie_->value();
  }
  const platform::HTTPCookieRef& cookie() const { return cookie_; }

  // The cookie as an element of a cookie list.
  static platform::Value value(platform::HTTPCookieRef cookie) {
    return platform::Value(std::make_shared<WireCookie>(std::move(cookie)));
  }
  // The cookie an element holds; nullptr for anything else.
  static platform::HTTPCookieRef from(const platform::Value& value) {
    auto wrapper = value.asObjectOf<WireCookie>();
    return wrapper ? wrapper->cookie_ : nullptr;
  }

 private:
  platform::HTTPCookieRef cookie_;
};

}  // namespace talvenor
