// TarraChirp: the Tarra Chirp client. It signs a user in with the OAuth
// authorization-code flow in the web authorize dialog, exchanges the code
// for a token itself (the token stays in memory only), and sends API
// requests with the token attached, keeping each running request until it
// finishes. The single-sign-on reply side exists but never becomes active:
// nothing sets ssoLoggingIn.
//
// A token reply without "remind_in" takes its lifetime from "expires_in",
// so a login is not reported with a token that is already invalid; one
// without "access_token" or "uid" is a failed login (its own error code
// and description when it is an error reply, else error 201).
//
// Lifetime: made with initWithAppKey (held by a shared_ptr); destroying it
// detaches its running requests and cancels the token exchange.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/foundation/date.h"
#include "platform/foundation/url.h"
#include "sdk/social/TarraChirpAuthorizeView.h"
#include "sdk/social/TarraChirpDelegates.h"
#include "sdk/social/TarraChirpRequest.h"

namespace talvenor {

class TarraChirp final : public TarraChirpAuthorizeViewDelegate,
                         public TarraChirpRequestDelegate,
                         public std::enable_shared_from_this<TarraChirp> {
 public:
  // The error "error_code" that stands for the user's refusal: a cancel.
  static constexpr const char* kCancelErrorCode = "21330";

  // The default callback scheme is "tarrachirpsso.<app key>://".
  static std::shared_ptr<TarraChirp> initWithAppKey(std::string appKey, std::string appSecret,
                                                    std::string appRedirectURI,
                                                    std::weak_ptr<TarraChirpDelegate> delegate,
                                                    std::optional<std::string> ssoCallbackScheme = std::nullopt);
  ~TarraChirp() override;
  TarraChirp(const TarraChirp&) = delete;
  TarraChirp& operator=(const TarraChirp&) = delete;

  const std::optional<std::string>& userID() const { return userID_; }
  void setUserID(std::optional<std::string> value) { userID_ = std::move(value); }
  const std::optional<std::string>& accessToken() const { return accessToken_; }
  void setAccessToken(std::optional<std::string> value) { accessToken_ = std::move(value); }
  const std::optional<std::string>& refreshToken() const { return refreshToken_; }
  void setRefreshToken(std::optional<std::string> value) { refreshToken_ = std::move(value); }
  const std::optional<platform::Date>& expirationDate() const { return expirationDate_; }
  void setExpirationDate(std::optional<platform::Date> value) { expirationDate_ = value; }
  std::shared_ptr<TarraChirpDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TarraChirpDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::string& appKey() const { return appKey_; }
  const std::string& appSecret() const { return appSecret_; }
  const std::string& appRedirectURI() const { return appRedirectURI_; }
  const std::string& ssoCallbackScheme() const { return ssoCallbackScheme_; }
  // The running token exchange, if any.
  const std::shared_ptr<TarraChirpRequest>& request() const { return request_; }
  // The running API requests.
  const std::set<std::shared_ptr<TarraChirpRequest>>& requests() const { return requests_; }
  bool ssoLoggingIn() const { return ssoLoggingIn_; }

  // Forgets the token and deletes the cookies the shared store holds for
  // the Chirp open API's host; the refresh token stays.
  void removeAuthData();
  void requestAccessTokenWithAuthorizationCode(const std::string& code);
  void requestDidFinish(TarraChirpRequest& request);
  void requestDidFailWithInvalidToken(const platform::ErrorRef& error);
  // Error 21315 to this client's delegate, then to `requestDelegate` with
  // no request.
  void notifyTokenExpired(const std::weak_ptr<TarraChirpRequestDelegate>& requestDelegate);
  void logInDidCancel();
  void logInDidFinishWithAuthInfo(const platform::DictionaryRef& authInfo);
  void logInDidFailWithErrorInfo(const platform::DictionaryRef& errorInfo);

  bool isLoggedIn() const;
  bool isAuthorizeExpired() const;
  bool isAuthValid() const;

  void logIn();
  void logOut();
  // A request to the API base followed by `path`, with "access_token" set
  // in `params` (changed in place; a new dictionary when null); nullptr
  // without a valid token, after which both delegates hear of error 21315
  // on a later turn of the main loop.
  std::shared_ptr<TarraChirpRequest> requestWithURL(const std::string& path, platform::DictionaryRef params,
                                                    const std::string& httpMethod,
                                                    std::weak_ptr<TarraChirpRequestDelegate> delegate);

  // ---- Authorize dialog delegate ----
  void authorizeViewDidRecieveAuthorizationCode(TarraChirpAuthorizeView& view, const std::string& code) override;
  void authorizeViewDidFailWithErrorInfo(TarraChirpAuthorizeView& view,
                                         const platform::DictionaryRef& errorInfo) override;
  void authorizeViewDidCancel(TarraChirpAuthorizeView& view) override;

  // ---- Request delegate (the token exchange only) ----
  void requestDidFailWithError(TarraChirpRequest* request, const platform::ErrorRef& error) override;
  void requestDidFinishLoadingWithResult(TarraChirpRequest& request, const platform::Value& result) override;

  // ---- Single sign-on reply side (inactive) ----
  void applicationDidBecomeActive();
  bool handleOpenURL(const platform::URL& url);

 private:
  TarraChirp() = default;
  // Ends the token exchange: cancels and forgets it.
  void releaseExchange();

  std::optional<std::string> userID_;
  std::optional<std::string> accessToken_;
  std::optional<std::string> refreshToken_;
  std::optional<platform::Date> expirationDate_;
  std::weak_ptr<TarraChirpDelegate> delegate_;
  std::string appKey_;
  std::string appSecret_;
  std::string appRedirectURI_;
  std::string ssoCallbackScheme_;
  std::shared_ptr<TarraChirpRequest> request_;
  std::set<std::shared_ptr<TarraChirpRequest>> requests_;
  bool ssoLoggingIn_ = false;
};

}  // namespace talvenor
