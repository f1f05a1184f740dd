// The Pim sign-in client's session: token, open id and expiry live in the
// script ("iravezi.oauth"); the setters keep a copy for the calls that
// hand them to APIBase.
#include <charconv>
#include <cmath>

#include "platform/foundation/format.h"
#include "sdk/IraveziOpenApi_IOS/IVWebViewLoadJs.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"
#include "sdk/PimApi/PimApi.h"

namespace talvenor {

namespace {

// The script's text, none for no text (no value, or no environment).
std::optional<std::string> textOrNone(std::string text) {
  // `evaluate` yields empty text both for an unset value and for an empty one. Both read as none,
  // and the setters write "" for none, which reads back as none.
  if (text.empty()) return std::nullopt;
  return text;
}

// The whole text as a finite number; none otherwise.
std::optional<double> numberOf(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  // `from_chars` must consume the whole text. "12abc" stops early and gives none, and empty text
  // gives none. Infinite or NaN results such as "inf" are rejected by `isfinite`.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> IraveziOAuth::accessToken() const {
  return textOrNone(evaluate("iravezi.oauth.accessToken"));
}

std::optional<std::string> IraveziOAuth::openId() const { return textOrNone(evaluate("iravezi.oauth.openId")); }

std::optional<platform::Date> IraveziOAuth::expirationDate() const {
  const auto milliseconds = numberOf(evaluate("iravezi.oauth.expirationDate"));
  if (!milliseconds) return std::nullopt;
  // The script keeps milliseconds since 1970, so dividing by 1000 gives seconds. For example, 1500
  // becomes 1.5 s.
  return platform::Date::dateWithTimeIntervalSince1970(*milliseconds / 1000);
}

void IraveziOAuth::setAccessToken(std::optional<std::string> accessToken) {
  accessToken_ = std::move(accessToken);
  evaluate("iravezi.oauth.accessToken = " + quoted(accessToken_.value_or("")) + ";");
}

void IraveziOAuth::setOpenId(std::optional<std::string> openId) {
  openId_ = std::move(openId);
  evaluate("iravezi.oauth.openId = " + quoted(openId_.value_or("")));
  // Registration with `PimApi` happens only when an open id is set. Clearing it to none skips this
  // call.
  if (openId_) PimApi::registerPimConnectOpenId(openId_);
}

void IraveziOAuth::setExpirationDate(std::optional<platform::Date> date) {
  expirationDate_ = date;
  // None is written as 0 ms. That reads back as the 1970 date rather than none, so
  // `isSessionValid` fails on the expiry comparison.
  const double milliseconds = date ? date->timeIntervalSince1970() * 1000 : 0;
  evaluate(platform::format("iravezi.oauth.expirationDate = %f", milliseconds));
}

bool IraveziOAuth::setEncryToken(const std::string& token) {
  encryToken_ = token;
  // `loadJS` gets the open id read back from the script, not the cached `openId_`. It always
  // returns true.
  IVWebViewLoadJs::getInstance()->loadJS(appId_, openId(), token);
  return true;
}

bool IraveziOAuth::isSessionValid() const {
  const auto expiry = expirationDate();
  // Valid needs a non-empty token, an expiry, and an expiry strictly later than now, compared in
  // seconds since 1970.
  return accessToken() && expiry && expiry->timeIntervalSince1970() > platform::Date::now().timeIntervalSince1970();
}

bool IraveziOAuth::isOpenIdValid() const { return openId().has_value(); }

void IraveziOAuth::logout(IraveziSessionDelegate* object) {
  setAccessToken(std::nullopt);
  setOpenId(std::nullopt);
  setExpirationDate(std::nullopt);
  permissions_.clear();
  auto delegate = sessionDelegate();
  // A session delegate that takes the logout stops the call. Otherwise `object`, when given, is
  // told instead.
  if (delegate && delegate->iraveziDidLogout()) return;
  if (object) object->iraveziDidLogout();
}

}  // namespace talvenor
