// Tribu: the facade of the older Tribu client. It keeps the signed-in
// session (TribuSessionStore, reloaded at every validity test, so the
// stored session is the one that counts), signs the user in through the
// OAuth pages in a web dialog or with the password grant, opens the
// widget pages, and sends signed REST calls to "/restserver.do".
//
// Completing a sign-in looks up the session secret and session key for
// the new token off the main thread, one round trip each; tribuDidLogin
// follows on the main thread once both are done.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/value.h"
#include "sdk/tribuold/RORequest.h"
#include "sdk/tribuold/TribuDelegate.h"

namespace talvenor {

namespace platform {
class Image;
}

class ROPasswordFlowRequestParam;
class TribuPay;

class Tribu final : public RODialogDelegate, public RORequestDelegate, public std::enable_shared_from_this<Tribu> {
 public:
  static constexpr const char* kNotificationDidGetLoggedInUserId = "kNotificationDidGetLoggedInUserId";

  // The one shared facade, made on first use with the application's API
  // key and app id (TribuAppKeys).
  static std::shared_ptr<Tribu> sharedTribu();
  // A fresh facade made the same way, not kept.
  static std::shared_ptr<Tribu> newTriBu();

  Tribu() = default;
  Tribu(const Tribu&) = delete;
  Tribu& operator=(const Tribu&) = delete;

  using Text = std::optional<std::string>;
  const Text& accessToken() const { return accessToken_; }
  void setAccessToken(Text value) { accessToken_ = std::move(value); }
  const Text& secret() const { return secret_; }
  void setSecret(Text value) { secret_ = std::move(value); }
  const Text& sessionKey() const { return sessionKey_; }
  void setSessionKey(Text value) { sessionKey_ = std::move(value); }
  const std::optional<platform::Date>& expirationDate() const { return expirationDate_; }
  void setExpirationDate(std::optional<platform::Date> value) { expirationDate_ = value; }
  const std::string& appKey() const { return appKey_; }
  void setAppKey(std::string value) { appKey_ = std::move(value); }
  const std::string& appId() const { return appId_; }
  void setAppId(std::string value) { appId_ = std::move(value); }
  std::shared_ptr<TribuDelegate> tribuDelegate() const { return tribuDelegate_.lock(); }
  void setTribuDelegate(std::weak_ptr<TribuDelegate> delegate) { tribuDelegate_ = std::move(delegate); }
  const std::vector<std::string>& permissions() const { return permissions_; }
  void setPermissions(std::vector<std::string> permissions) { permissions_ = std::move(permissions); }
  const RORequestRef& request() const { return request_; }

  // ---- Session ----
  // Reloads the session from storage; true when token, expiry and session
  // key are present and the expiry is still ahead.
  bool isSessionValid();
  void saveUserSessionInfo();
  // Forgets the stored session and the cookies of the OAuth and widget
  // hosts.
  void delUserSessionInfo();
  // Deletes every stored cookie for each of the URLs.
  static void deleteCookiesForURLs(const std::vector<std::string>& urls);
  // Asks for the signed-in user's id unless it is stored; the reply stores
  // it under "session_UserId" and posts kNotificationDidGetLoggedInUserId.
  void getLoggedInUserId();
  void logout(std::weak_ptr<TribuDelegate> delegate);

  // ---- Signing in ----
  void authorizationWithPermisson(std::vector<std::string> permissions, std::weak_ptr<TribuDelegate> delegate);
  void authorizationInNavigationWithPermisson(std::vector<std::string> permissions,
                                              std::weak_ptr<TribuDelegate> delegate);
  // Opens the authorisation dialog again with the current permissions
  // (both flags are ignored).
  void authorizeWithRRAppAuth(bool rrAppAuth, bool safariAuth);
  // The OAuth password grant over https, unless the session is valid.
  void passwordFlowAuthorizationWithParam(const std::shared_ptr<ROPasswordFlowRequestParam>& param,
                                          std::weak_ptr<TribuDelegate> delegate);

  // ---- Widget pages ----
  void dialog(const std::string& name, const platform::DictionaryRef& params, std::weak_ptr<TribuDelegate> delegate);
  void dialogInNavigation(const std::string& name, const platform::DictionaryRef& params,
                          std::weak_ptr<TribuDelegate> delegate);

  // ---- RODialogDelegate ----
  void authDialog(platform::ViewController& dialog, unsigned operateType) override;
  void widgetDialog(platform::ViewController& dialog, unsigned operateType) override;

  // ---- REST calls ----
  // Sends the call, signed, when its method is set and the session valid.
  void requestWithParam(const RORequestParamRef& param, std::weak_ptr<RORequestDelegate> delegate);
  // Fills in the session key, API key, call id, "xn_ss", "format", "v" and
  // the signature.
  void setGeneralRequestArgs(RORequestParam& param);
  // Sends the fields (which must hold "method"), signed, with the facade
  // reporting to `delegate`; nullptr when nothing is sent.
  RORequestRef requestWithParams(const platform::DictionaryRef& params, std::weak_ptr<TribuDelegate> delegate);
  void sendRequestWithUrl(const std::string& url, const RORequestParamRef& param, const std::string& httpMethod,
                          std::weak_ptr<RORequestDelegate> delegate);
  RORequestRef openUrl(const std::string& url, const platform::DictionaryRef& params, const std::string& httpMethod,
                       std::weak_ptr<RORequestDelegate> delegate);
  static std::optional<std::string> getSecretKeyByToken(const std::string& accessToken);
  static std::optional<std::string> getSessionKeyByToken(const std::string& accessToken);

  // Call shortcuts: each sends only a parameter of its own method.
  void createAlbum(const RORequestParamRef& param, std::weak_ptr<TribuDelegate> delegate);
  void getAlbums(const RORequestParamRef& param, std::weak_ptr<TribuDelegate> delegate);
  void getUsersInfo(const RORequestParamRef& param, std::weak_ptr<TribuDelegate> delegate);
  void publishPhoto(const RORequestParamRef& param, std::weak_ptr<TribuDelegate> delegate);
  void getFriends(const RORequestParamRef& param, std::weak_ptr<TribuDelegate> delegate);
  void getFriendsInfo(const RORequestParamRef& param, std::weak_ptr<TribuDelegate> delegate);

  // The photo-publish dialog for the picture and caption (after signing in
  // when needed).
  void publishPhotoSimplyWithImage(const std::shared_ptr<platform::Image>& image, const std::string& caption);
  std::shared_ptr<TribuPay> getTribuPayWithSecret(const std::string& secret, bool localMem);

  // ---- RORequestDelegate (the facade's own requests) ----
  void requestDidLoad(RORequest& request, const platform::Value& result) override;
  void requestDidFailWithROError(RORequest& request, const platform::ErrorRef& error) override;
  void requestDidFailWithError(RORequest&, const platform::ErrorRef&) override {}

 private:
  static std::shared_ptr<Tribu> makeConfigured();
  // Deletes the cookies stored for the OAuth and widget hosts' http URLs.
  static void deleteHostCookies();
  // Looks up the session secret and key for the token off the main thread,
  // then stores the session, asks for the user id and reports the login.
  void completeSignIn(std::string accessToken, std::optional<platform::Date> expirationDate);
  void openAuthorizeDialog(bool inNavigation);
  void openWidget(const std::string& name, const platform::DictionaryRef& params,
                  std::weak_ptr<TribuDelegate> delegate, bool inNavigation);
  void shortcut(const char* method, const RORequestParamRef& param, std::weak_ptr<TribuDelegate> delegate);
  // The delegate, when it answers the method.
  std::shared_ptr<TribuDelegate> answering(TribuDelegateMethod method) const;
  void showErrorAlert(const platform::ErrorRef& error) const;

  Text accessToken_;
  Text secret_;
  Text sessionKey_;
  std::optional<platform::Date> expirationDate_;
  std::string appKey_;
  std::string appId_;
  std::weak_ptr<TribuDelegate> tribuDelegate_;
  std::vector<std::string> permissions_;
  RORequestRef request_;
};

}  // namespace talvenor
