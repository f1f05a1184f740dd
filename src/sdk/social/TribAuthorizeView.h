// TribAuthorizeView: the web authorize dialog for Tribu (implicit grant).
// It shows the Tribu OAuth server's authorize page over https, watches for
// the platform's login-success page (http, same host), and on a success
// redirect saves the token it carries and tells the login delegate; an
// error redirect becomes tribLoginDidFailWithError (domain "tribu", code
// 0, the error info as user info) and the close button tribLoginCancelded.
// The common design and its lifetime: WebAuthorizeDialog.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "sdk/social/TribDelegates.h"
#include "sdk/social/WebAuthorizeDialog.h"

namespace talvenor {

class TribAuthorizeView final : public WebAuthorizeDialog {
 public:
  static constexpr const char* kCloseImage = "TribSDK.bundle/images/close.png";
  static constexpr const char* kErrorDomain = "tribu";

  // `authParams`: "client_id", "redirect_uri", "token_type", "scope".
  static std::shared_ptr<TribAuthorizeView> create(TribQuery authParams, std::weak_ptr<TribLoginDelegate> delegate);

  // Held weakly.
  std::shared_ptr<TribLoginDelegate> delegate() const { return delegate_.lock(); }
  void set_delegate(std::weak_ptr<TribLoginDelegate> delegate) { delegate_ = std::move(delegate); }

  // The login-success page the platform redirects to.
  static std::string loginSuccessPage();

 private:
  TribAuthorizeView(TribQuery authParams, std::weak_ptr<TribLoginDelegate> delegate);

  std::string authorizePageURL() const override;
  std::vector<std::string> watchedAddresses() const override;
  void reportSuccess(const std::string& url) override;
  void reportFailure(const platform::DictionaryRef& errorInfo) override;
  void reportCancel() override;

  std::weak_ptr<TribLoginDelegate> delegate_;
};

}  // namespace talvenor
