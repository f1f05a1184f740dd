/*
 * Drives a Tarra Chirp sign-in and the API calls made once signed in. logIn shows the authorize
 * dialog, and the dialog delegate passes back its code. That code is exchanged for a token by one
 * form POST held in request_. The reply to that POST, or the parameters of an SSO URL, goes
 * through logInDidFinishWithAuthInfo or logInDidFailWithErrorInfo to the client's delegate.
 * Requests made by requestWithURL stay in requests_ until requestDidFinish drops them, and each
 * one holds a weak back-pointer to this client. The request-delegate callbacks act only for the
 * exchange in request_.
 */
#include "sdk/social/TarraChirp.h"

#include <cstdlib>

#include "platform/foundation/thread.h"
#include "platform/net/http_cookie_storage.h"

namespace talvenor {

namespace {

// The integer value of a reply's number or numeric text ("%d" reading).
long long integerOf(const platform::Value& value) {
  // Reads the leading decimal digits of the value's text. Text with none gives 0, which
  // logInDidFinishWithAuthInfo treats as no expiry.
  return std::strtoll(value.stringValue().c_str(), nullptr, 10);
}

// Present and not empty-handed: a value the reply really carries.
bool carries(const platform::DictionaryRef& info, const char* key) { return info && info->containsKey(key); }

// The error info of a token reply that grants nothing usable: its own
// error keys when it has them (an error reply of the server), else a
// description of what is missing. Nothing else of the reply is kept: it
// may hold a token.
platform::DictionaryRef incompleteTokenReplyInfo(const platform::DictionaryRef& reply) {
  // Only the three error keys are copied, as text. For example, a reply {"access_token": "x"} with
  // no uid yields kErrorCodeIncompleteTokenReply as "error_code" and
  // kIncompleteTokenReplyDescription as "error_description".
  auto info = platform::Dictionary::make();
  for (const char* key : {"error", "error_code", "error_description"}) {
    if (carries(reply, key)) info->setObject(reply->objectForKey(key).stringValue(), key);
  }
  // A server's own code is kept as it is, so a refusal code still reaches the cancel check in
  // logInDidFailWithErrorInfo.
  if (!info->containsKey("error_code")) {
    info->setObject(std::to_string(TarraChirpRequest::kErrorCodeIncompleteTokenReply), "error_code");
  }
  // A reply that has "error" but no description keeps "error" as its message, because
  // logInDidFailWithErrorInfo falls back to it.
  if (!info->containsKey("error_description") && !info->containsKey("error")) {
    info->setObject(TarraChirpRequest::kIncompleteTokenReplyDescription, "error_description");
  }
  return info;
}

}  // namespace

std::shared_ptr<TarraChirp> TarraChirp::initWithAppKey(std::string appKey, std::string appSecret,
                                                       std::string appRedirectURI,
                                                       std::weak_ptr<TarraChirpDelegate> delegate,
                                                       std::optional<std::string> ssoCallbackScheme) {
  // The constructor is private, so make_shared cannot reach it. The scheme is built before appKey
  // is moved from.
  std::shared_ptr<TarraChirp> client(new TarraChirp());
  client->ssoCallbackScheme_ = ssoCallbackScheme ? *ssoCallbackScheme : "tarrachirpsso." + appKey + "://";
  client->appKey_ = std::move(appKey);
  client->appSecret_ = std::move(appSecret);
  client->appRedirectURI_ = std::move(appRedirectURI);
  client->delegate_ = std::move(delegate);
  return client;
}

TarraChirp::~TarraChirp() {
  // Running requests are detached, not cancelled, and only the token exchange is disconnected.
  delegate_.reset();
  for (const auto& running : requests_) running->setTarrachirp({});
  releaseExchange();
}

void TarraChirp::removeAuthData() {
  accessToken_.reset();
  userID_.reset();
  expirationDate_.reset();
  auto& cookies = platform::HTTPCookieStorage::sharedHTTPCookieStorage();
  // Cookies are cleared only for the API base's host. If that URL does not parse, none are
  // deleted.
  if (const auto host = platform::URL::URLWithString(TarraChirpRequest::apiBase())) {
    for (const auto& cookie : cookies.cookiesForURL(*host)) cookies.deleteCookie(cookie);
  }
}

void TarraChirp::releaseExchange() {
  // With no exchange running, this does nothing.
  if (request_) request_->disconnect();
  request_.reset();
}

void TarraChirp::requestAccessTokenWithAuthorizationCode(const std::string& code) {
  auto params = platform::Dictionary::make({{"client_id", appKey_},
                                            {"client_secret", appSecret_},
                                            {"grant_type", "authorization_code"},
                                            {"redirect_uri", appRedirectURI_},
                                            {"code", code}});
  // Any earlier exchange is cancelled first. The delegate methods compare against request_, so
  // only the reply for the newest code is accepted.
  releaseExchange();
  request_ = TarraChirpRequest::requestWithURL(TarraChirpRequest::oauthBase() + "access_token", "POST", params,
                                               std::static_pointer_cast<TarraChirpRequestDelegate>(shared_from_this()));
  request_->setSendsParamsAsForm(true);
  request_->connect();
}

void TarraChirp::requestDidFinish(TarraChirpRequest& request) {
  // Drops the request by identity and detaches it from this client.
  std::erase_if(requests_, [&request](const auto& running) { return running.get() == &request; });
  request.setTarrachirp({});
}

void TarraChirp::requestDidFailWithInvalidToken(const platform::ErrorRef& error) {
  if (const auto target = delegate()) target->tarrachirpAccessTokenInvalidOrExpired(*this, error);
}

void TarraChirp::notifyTokenExpired(const std::weak_ptr<TarraChirpRequestDelegate>& requestDelegate) {
  auto userInfo = platform::Dictionary::make();
  userInfo->setObject("Token expired", platform::NSLocalizedDescriptionKey);
  // The request delegate receives a null request because no request was ever created.
  const auto error = TarraChirpRequest::errorWithCode(TarraChirpRequest::kErrorCodeTokenExpired, userInfo);
  if (const auto target = delegate()) target->tarrachirpAccessTokenInvalidOrExpired(*this, error);
  if (const auto target = requestDelegate.lock()) target->requestDidFailWithError(nullptr, error);
}

void TarraChirp::logInDidCancel() {
  if (const auto target = delegate()) target->tarrachirpLogInDidCancel(*this);
}

void TarraChirp::logInDidFinishWithAuthInfo(const platform::DictionaryRef& authInfo) {
  // Both the token and the user ID are required. A reply missing either is reported as a failure,
  // never as a login.
  if (!carries(authInfo, "access_token") || !carries(authInfo, "uid")) {
    logInDidFailWithErrorInfo(incompleteTokenReplyInfo(authInfo));
    return;
  }
  // Without "remind_in" the lifetime comes from "expires_in"; without
  // either there is none.
  const char* lifetimeKey = carries(authInfo, "remind_in") ? "remind_in"
                            : carries(authInfo, "expires_in") ? "expires_in"
                                                              : nullptr;
  if (lifetimeKey) {
    const long long seconds = integerOf(authInfo->objectForKey(lifetimeKey));
    // A lifetime of 0, or of non-numeric text, means the token never expires. For example, "3600"
    // sets the date one hour from now.
    expirationDate_ = seconds == 0 ? platform::Date::distantFuture()
                                   : platform::Date::dateWithTimeIntervalSince1970(
                                         platform::Date::now().timeIntervalSince1970() + static_cast<double>(seconds));
  }
  accessToken_ = authInfo->objectForKey("access_token").stringValue();
  userID_ = authInfo->objectForKey("uid").stringValue();
  // The refresh token is replaced, or cleared when the reply lacks one.
  refreshToken_ = carries(authInfo, "refresh_token")
                      ? std::optional<std::string>(authInfo->objectForKey("refresh_token").stringValue())
                      : std::nullopt;
  if (const auto target = delegate()) target->tarrachirpDidLogIn(*this);
}

void TarraChirp::logInDidFailWithErrorInfo(const platform::DictionaryRef& errorInfo) {
  // A missing errorInfo or a missing code gives empty text. That text is not the cancel code, and
  // atol turns it into error code 0.
  const std::string code = errorInfo ? errorInfo->stringForKey("error_code") : "";
  if (code == kCancelErrorCode) {
    logInDidCancel();
    return;
  }
  const auto target = delegate();
  if (!target) return;
  auto userInfo = platform::Dictionary::make();
  if (errorInfo) userInfo->setObject(errorInfo, "error");
  // The description wins over "error" as the message text. The full info also travels under the
  // "error" key.
  if (errorInfo && errorInfo->containsKey("error_description")) {
    userInfo->setObject(errorInfo->stringForKey("error_description"), platform::NSLocalizedDescriptionKey);
  } else if (errorInfo && errorInfo->containsKey("error")) {
    userInfo->setObject(errorInfo->stringForKey("error"), platform::NSLocalizedDescriptionKey);
  }
  target->tarrachirpLogInDidFailWithError(
      *this, TarraChirpRequest::errorWithCode(std::atol(code.c_str()), std::move(userInfo)));
}

// All three are required, so a token with no expiration date does not count as logged in.
bool TarraChirp::isLoggedIn() const { return userID_ && accessToken_ && expirationDate_; }

bool TarraChirp::isAuthorizeExpired() const {
  // With no expiration date, this is false.
  return expirationDate_ && platform::Date::now() > *expirationDate_;
}

bool TarraChirp::isAuthValid() const { return isLoggedIn() && !isAuthorizeExpired(); }

void TarraChirp::logIn() {
  // A token that is still valid skips the dialog and reports the login again.
  if (isAuthValid()) {
    if (const auto target = delegate()) target->tarrachirpDidLogIn(*this);
    return;
  }
  // The old token and cookies are cleared before the dialog opens, so a failed retry leaves no
  // stale login behind.
  removeAuthData();
  ssoLoggingIn_ = false;
  TarraChirpAuthorizeView::create({{"client_id", appKey_},
                                   {"response_type", "code"},
                                   {"redirect_uri", appRedirectURI_},
                                   {"display", "mobile"}},
                                  std::static_pointer_cast<TarraChirpAuthorizeViewDelegate>(shared_from_this()))
      ->show();
}

void TarraChirp::logOut() {
  removeAuthData();
  if (const auto target = delegate()) target->tarrachirpDidLogOut(*this);
}

std::shared_ptr<TarraChirpRequest> TarraChirp::requestWithURL(const std::string& path,
                                                              platform::DictionaryRef params,
                                                              const std::string& httpMethod,
                                                              std::weak_ptr<TarraChirpRequestDelegate> delegate) {
  if (!params) params = platform::Dictionary::make();
  if (!isAuthValid()) {
    // The weak pointer lets a client that is destroyed before the deferred call simply skip it.
    const std::weak_ptr<TarraChirp> weak = shared_from_this();
    platform::performOnMainThread(
        [weak, delegate] {
          if (const auto client = weak.lock()) client->notifyTokenExpired(delegate);
        },
        false);
    return nullptr;
  }
  params->setObject(*accessToken_, "access_token");
  auto request = TarraChirpRequest::requestWithURL(TarraChirpRequest::apiBase() + path, httpMethod, params,
                                                   std::move(delegate));
  // The set keeps the request alive, and the weak back-pointer avoids an ownership cycle between
  // them.
  request->setTarrachirp(weak_from_this());
  requests_.insert(request);
  request->connect();
  return request;
}

void TarraChirp::authorizeViewDidRecieveAuthorizationCode(TarraChirpAuthorizeView&, const std::string& code) {
  requestAccessTokenWithAuthorizationCode(code);
}

void TarraChirp::authorizeViewDidFailWithErrorInfo(TarraChirpAuthorizeView&, const platform::DictionaryRef& info) {
  logInDidFailWithErrorInfo(info);
}

void TarraChirp::authorizeViewDidCancel(TarraChirpAuthorizeView&) { logInDidCancel(); }

void TarraChirp::requestDidFailWithError(TarraChirpRequest* request, const platform::ErrorRef& error) {
  // Only the token exchange matters here, so a null request or any other request is ignored.
  if (!request || request != request_.get()) return;
  releaseExchange();
  if (const auto target = delegate()) target->tarrachirpLogInDidFailWithError(*this, error);
}

void TarraChirp::requestDidFinishLoadingWithResult(TarraChirpRequest& request, const platform::Value& result) {
  // The exchange is released before the reply is handled, so anything the delegate starts from its
  // callback is not cancelled afterward. A result that is not a dictionary fails the carries
  // checks and is reported as an incomplete reply.
  if (&request != request_.get()) return;
  releaseExchange();
  logInDidFinishWithAuthInfo(result.asDictionary());
}

void TarraChirp::applicationDidBecomeActive() {
  // Returning to the app while an SSO login is pending counts as a cancel.
  if (!ssoLoggingIn_) return;
  ssoLoggingIn_ = false;
  logInDidCancel();
}

bool TarraChirp::handleOpenURL(const platform::URL& url) {
  const std::string& text = url.absoluteString();
  // URLs outside the callback scheme, or URLs that arrive when no SSO login is pending, are passed
  // over but still return true.
  if (text.rfind(ssoCallbackScheme_, 0) != 0 || !ssoLoggingIn_) return true;
  ssoLoggingIn_ = false;
  const auto value = [&text](const char* name) { return TarraChirpRequest::getParamValueFromUrl(text, name); };
  // The checks run in order: user cancel, then invalid params, then a server error code, and
  // otherwise a token reply.
  if (value("sso_error_user_cancelled")) {
    logInDidCancel();
  } else if (value("sso_error_invalid_params")) {
    auto userInfo = platform::Dictionary::make();
    userInfo->setObject("Invalid sso params", platform::NSLocalizedDescriptionKey);
    if (const auto target = delegate()) {
      target->tarrachirpLogInDidFailWithError(
          *this, TarraChirpRequest::errorWithCode(TarraChirpRequest::kErrorCodeSSOParams, userInfo));
    }
  } else if (value("error_code")) {
    auto info = platform::Dictionary::make();
    for (const char* key : {"error", "error_uri", "error_code", "error_description"}) {
      if (auto found = value(key)) info->setObject(*found, key);
    }
    logInDidFailWithErrorInfo(info);
  } else {
    auto info = platform::Dictionary::make();
    // Only these keys are taken from the URL, and logInDidFinishWithAuthInfo then decides whether
    // they are enough.
    for (const char* key : {"access_token", "expires_in", "remind_in", "refresh_token", "uid"}) {
      if (auto found = value(key)) info->setObject(*found, key);
    }
    logInDidFinishWithAuthInfo(info);
  }
  return true;
}

}  // namespace talvenor
