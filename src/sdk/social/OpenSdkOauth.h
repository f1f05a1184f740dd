// OpenSdkOauth: the Iravezi Chirp SDK's authorization (OAuth 2.0 implicit
// flow) in the system browser or in a web view its caller supplies, and
// the token it then holds. The caller watches the web view's redirects
// and hands them to oauthDidSuccess or refuseOauth; failures are told
// through the SDK's message box.
//
// Each authorization sends a fresh random "state"; a redirect is taken
// only when it carries that state back, and only once, so a page cannot
// sign the user in with a token and open id it forged.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/view_controller.h"
#include "platform/ui/web_view.h"

namespace talvenor {

class OpenSdkOauth : public platform::ViewController {
 public:
  static constexpr const char* kMessageNoTicket = "未获取到票据，授权失败，请认真检查keyWord是否正确";
  static constexpr const char* kMessageNoNetwork = "无网络连接，请设置网络";
  static constexpr const char* kMessageBadAppKey = "授权失败，请认真检查appKey是否正确";
  static constexpr const char* kMessageRefused = "用户拒绝webView授权";

  // Keeps the key and secret; the redirect address is the SDK's setting.
  static std::shared_ptr<OpenSdkOauth> initAppKey(std::string appKey, std::string appSecret);

  const std::string& appKey() const { return appKey_; }
  const std::string& appSecret() const { return appSecret_; }
  const std::string& redirectURI() const { return redirectURI_; }
  void setRedirectURI(std::string uri) { redirectURI_ = std::move(uri); }
  const std::optional<std::string>& accessToken() const { return accessToken_; }
  void setAccessToken(std::optional<std::string> value) { accessToken_ = std::move(value); }
  const std::optional<std::string>& accessSecret() const { return accessSecret_; }
  void setAccessSecret(std::optional<std::string> value) { accessSecret_ = std::move(value); }
  const std::optional<std::string>& expireIn() const { return expireIn_; }
  const std::optional<std::string>& openid() const { return openid_; }
  void setOpenid(std::optional<std::string> value) { openid_ = std::move(value); }
  const std::optional<std::string>& openkey() const { return openkey_; }
  std::uint16_t oauthType() const { return oauthType_; }
  void setOauthType(std::uint16_t type) { oauthType_ = type; }
  // The web view last given to doWebViewAuthorize (held weakly).
  std::shared_ptr<platform::WebView> webView() const { return webView_.lock(); }
  // The state the pending authorization sent; "" when none is pending.
  const std::string& state() const { return state_; }

  // The authorize page's address: for the browser ("client_id",
  // "response_type" token, "redirect_uri", "wap" 2) or for a web view
  // ("appfrom" ios besides), with the pending "state" when there is one.
  std::string authorizeURL(bool forWebView) const;
  // Opens the browser page when the device multitasks and no other
  // application was opened (`alreadyOpened` NO); answers whether it
  // opened, else `alreadyOpened` as it stands.
  bool doSafariAuthorize(bool alreadyOpened);
  void doWebViewAuthorize(const std::shared_ptr<platform::WebView>& webView);

  void oauthDidSuccess(std::optional<std::string> accessToken, std::optional<std::string> accessSecret,
                       std::optional<std::string> openid, std::optional<std::string> openkey,
                       std::optional<std::string> expireIn);
  // Kind 1 or 3 with success: no ticket; kind 3 without: no network, or a
  // wrong app key; anything else shows nothing.
  void oauthDidFail(int kind, bool success, bool netNotWork);
  // A redirect whose "code=" is "101" and "checkType=" "error": the user
  // refused.
  void refuseOauth(const std::string& redirectURL);
  // For a caller's web view delegate: when `url` leads to the redirect
  // address (the same scheme, host, port, user part and path;
  // Tools/share/UrlEndpoint.h), answers true (the web view should not load
  // it) and, when it carries the pending state back, hands its token values
  // to oauthDidSuccess (it carries "access_token=") or the URL to
  // refuseOauth; false for any other page.
  bool handleRedirectURL(const std::string& url);

  // The view hooks do nothing of their own.
  void loadView() override {}

 private:
  OpenSdkOauth() = default;

  std::string appKey_;
  std::string appSecret_;
  std::string redirectURI_;
  std::optional<std::string> accessToken_;
  std::optional<std::string> accessSecret_;
  std::optional<std::string> expireIn_;
  std::optional<std::string> openid_;
  std::optional<std::string> openkey_;
  std::uint16_t oauthType_ = 0;
  std::weak_ptr<platform::WebView> webView_;
  std::string state_;  // sent with the pending authorization; "" when none
};

}  // namespace talvenor
