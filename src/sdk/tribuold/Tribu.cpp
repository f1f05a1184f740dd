/*
 * Holds the signed-in session, the app keys and the caller's delegate, and turns the facade's own
 * request replies into delegate calls. The session fields mirror TribuSessionStore: isSessionValid
 * reloads them, saveUserSessionInfo writes them back, and logout clears both. A sign-in ends in
 * completeSignIn, which sets the token at once and fills in the secret and session key after a
 * background lookup. requestDidLoad treats password-grant replies and user-id replies specially
 * and forwards the rest. A failure goes to the delegate when it answers; otherwise it is shown in
 * an alert.
 */
#include "sdk/tribuold/Tribu.h"

#include <mutex>

#include "platform/foundation/collections.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"
#include "platform/net/http_cookie_storage.h"
#include "platform/ui/alert_view.h"
#include "sdk/social/TribuAppKeys.h"
#include "sdk/tribuold/ROError.h"
#include "sdk/tribuold/ROHosts.h"
#include "sdk/tribuold/RORequestParams.h"
#include "sdk/tribuold/ROUtility.h"
#include "sdk/tribuold/TribuSessionStore.h"

namespace talvenor {

std::shared_ptr<Tribu> Tribu::makeConfigured() {
  auto tribu = std::make_shared<Tribu>();
  // Called for its side effect of loading the stored session into the new facade; its result is
  // ignored.
  tribu->isSessionValid();
  const TribuAppKeys keys = TribuAppKeys::current();
  tribu->appKey_ = keys.apiKey;
  tribu->appId_ = keys.appId;
  return tribu;
}

std::shared_ptr<Tribu> Tribu::sharedTribu() {
  static std::once_flag once;
  static std::shared_ptr<Tribu> shared;
  // call_once builds the shared facade a single time, even when first used from several threads.
  std::call_once(once, [] { shared = makeConfigured(); });
  return shared;
}

std::shared_ptr<Tribu> Tribu::newTriBu() { return makeConfigured(); }

// ---- Session ----

bool Tribu::isSessionValid() {
  const TribuSession stored = TribuSessionStore::load();
  accessToken_ = stored.accessToken;
  expirationDate_ = stored.expirationDate;
  sessionKey_ = stored.sessionKey;
  secret_ = stored.secret;
  // The secret is loaded but not required for the session to count as valid.
  return accessToken_ && expirationDate_ && sessionKey_ && *expirationDate_ > platform::Date::now();
}

void Tribu::saveUserSessionInfo() {
  TribuSessionStore::save(TribuSession{accessToken_, expirationDate_, sessionKey_, secret_});
}

void Tribu::delUserSessionInfo() {
  TribuSessionStore::erase();
  deleteHostCookies();
}

void Tribu::deleteHostCookies() { deleteCookiesForURLs({ROHosts::oauthURL("/"), ROHosts::widgetURL("/")}); }

void Tribu::deleteCookiesForURLs(const std::vector<std::string>& urls) {
  auto& cookies = platform::HTTPCookieStorage::sharedHTTPCookieStorage();
  for (const std::string& host : urls) {
    const auto url = platform::URL::URLWithString(host);
    // A URL that cannot be parsed is skipped, and the remaining URLs are still cleared.
    if (!url) continue;
    for (const auto& cookie : cookies.cookiesForURL(*url)) cookies.deleteCookie(cookie);
  }
}

void Tribu::getLoggedInUserId() {
  // A stored user id means no request is sent.
  if (TribuSessionStore::userId()) return;
  auto param = std::make_shared<RORequestParam>();
  param->setMethod("users.getLoggedInUser");
  // The facade is its own request delegate, so the reply lands in the users.getLoggedInUser branch
  // of requestDidLoad.
  requestWithParam(param, weak_from_this());
}

void Tribu::logout(std::weak_ptr<TribuDelegate> delegate) {
  // The delegate is replaced first, so the logout report below goes to the new one.
  tribuDelegate_ = std::move(delegate);
  accessToken_.reset();
  expirationDate_.reset();
  secret_.reset();
  sessionKey_.reset();
  delUserSessionInfo();
  if (auto listener = answering(TribuDelegateMethod::DidLogout)) listener->tribuDidLogout(*this);
}

void Tribu::completeSignIn(std::string accessToken, std::optional<platform::Date> expirationDate) {
  // The token and expiry are set at once, so they are readable before the background lookups
  // finish.
  accessToken_ = accessToken;
  expirationDate_ = expirationDate;
  auto self = shared_from_this();
  // Capturing self keeps the facade alive until both queued blocks have run.
  platform::DispatchQueue::global()->async([self, accessToken = std::move(accessToken), expirationDate] {
    auto secret = ROUtility::getSecretKeyByToken(accessToken);
    auto sessionKey = ROUtility::getSessionKeyByToken(accessToken);
    platform::DispatchQueue::main()->async([self, accessToken, expirationDate, secret, sessionKey] {
      // The token and expiry are set again on the main thread, so any change made while the
      // lookups ran is overwritten.
      self->accessToken_ = accessToken;
      self->expirationDate_ = expirationDate;
      self->secret_ = secret;
      self->sessionKey_ = sessionKey;
      self->saveUserSessionInfo();
      self->getLoggedInUserId();
      if (auto listener = self->answering(TribuDelegateMethod::DidLogin)) listener->tribuDidLogin(*self);
    });
  });
}

// ---- Replies ----

std::shared_ptr<TribuDelegate> Tribu::answering(TribuDelegateMethod method) const {
  auto delegate = tribuDelegate_.lock();
  // Returns null when the delegate is gone or does not answer the method.
  return delegate && delegate->respondsToMethod(method) ? delegate : nullptr;
}

void Tribu::requestDidLoad(RORequest& request, const platform::Value& result) {
  const RORequestParamRef& param = request.requestParamObject();
  if (std::dynamic_pointer_cast<ROPasswordFlowRequestParam>(param)) {
    const ROResponseRef& response = request.responseObject();
    // A missing response or a root that is not a dictionary falls through to the failure below,
    // like a missing token.
    const auto root = response ? response->rootObject().asDictionary() : nullptr;
    const auto* token = root ? root->objectForKey("access_token").asString() : nullptr;
    if (!token || token->empty()) {
      // A grant reply without a token signs nobody in.
      if (auto listener = answering(TribuDelegateMethod::LoginFailWithError)) {
        listener->tribuLoginFailWithError(*this, ROError::errorWithCode(RORequest::kReplyErrorCode, std::nullopt));
      }
      return;
    }
    const platform::Value expiresIn = root->objectForKey("expires_in");
    // expires_in may come as text or as a number; a number 3600 becomes "3600" through
    // description, and any other type gives no expiry.
    const std::optional<std::string> expiresText =
        expiresIn.isString() ? std::optional(*expiresIn.asString())
                             : (expiresIn.isNumber() ? std::optional(expiresIn.description()) : std::nullopt);
    completeSignIn(*token, ROUtility::getDateFromString(expiresText));
    return;
  }
  if (param && param->method() == "users.getLoggedInUser") {
    const auto reply = result.asDictionary();
    const platform::Value uid = reply ? reply->objectForKey("uid") : platform::Value();
    if (uid.isNumber() || uid.isString()) {
      // A numeric uid is formatted with %lld, so 12345 is stored as "12345"; a uid of any other
      // type stores nothing and posts nothing.
      TribuSessionStore::setUserId(uid.isString() ? *uid.asString() : platform::format("%lld", uid.longLongValue()));
      platform::NotificationCenter::defaultCenter()->postNotificationName(kNotificationDidGetLoggedInUserId);
    }
    return;
  }
  // Every other reply goes to the delegate only if it answers; there is no fallback.
  if (auto listener = answering(TribuDelegateMethod::RequestDidReturnResponse)) {
    listener->tribuRequestDidReturnResponse(*this, request.responseObject());
  }
}

void Tribu::requestDidFailWithROError(RORequest& request, const platform::ErrorRef& error) {
  const bool passwordFlow = std::dynamic_pointer_cast<ROPasswordFlowRequestParam>(request.requestParamObject()) != nullptr;
  // A password-grant failure goes only to the login-failure method, and any other failure only to
  // the request-failure method. When the chosen method is not answered, control falls through to
  // the alert.
  if (passwordFlow) {
    if (auto listener = answering(TribuDelegateMethod::LoginFailWithError)) {
      listener->tribuLoginFailWithError(*this, error);
      return;
    }
  } else if (auto listener = answering(TribuDelegateMethod::RequestFailWithError)) {
    listener->tribuRequestFailWithError(*this, error);
    return;
  }
  showErrorAlert(error);
}

void Tribu::showErrorAlert(const platform::ErrorRef& error) const {
  // A null error shows no alert.
  if (!error) return;
  auto alert = std::make_shared<platform::AlertView>(platform::format("Error code:%d", error->code()),
                                                     platform::format("%@", ROError::localizedDescription(*error)),
                                                     std::weak_ptr<platform::AlertViewDelegate>(), "ok");
  alert->show();
}

}  // namespace talvenor
