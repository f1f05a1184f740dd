// TribLoginService: the Tribu client's one login service. It holds the
// configuration (app id, API key, secret key, scope, token type, whether
// single sign-on is used) and runs login, logout and the single-sign-on
// reply.
//
// Login reports success at once while a saved token is valid; otherwise it
// hands over to the Tribu application (single sign-on) when that is
// installed and this application declares its reply scheme
// "rm<app id><bundle identifier>", else it shows the web authorize dialog.
// A success reply counts only while a single sign-on that this service
// started waits for its answer, so another application cannot plant a
// token by opening the reply scheme.
//
// Thread safety: sharedTribLoginService may be called from any thread (one
// instance is made); everything else belongs to the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/url.h"
#include "sdk/social/TribAccessToken.h"
#include "sdk/social/TribAuthorizeView.h"
#include "sdk/social/TribDelegates.h"

namespace talvenor {

class TribLoginService final {
 public:
  static TribLoginService& sharedTribLoginService();

  TribLoginService(const TribLoginService&) = delete;
  TribLoginService& operator=(const TribLoginService&) = delete;

  bool handleOpenURL(const platform::URL& url);
  void login();
  void logout();
  bool canLaunchTribuSSO() const;
  // The URL that opens the Tribu application's authorize page; nullopt
  // without multitasking. Sets an unset scope to "" and token type to
  // "bearer".
  std::optional<platform::URL> getSSOUrl();

  // "rm" followed by the app id and the bundle identifier.
  std::string callbackScheme() const;
  // Whether the URL is in the reply scheme (letter case aside).
  bool isReplyURL(const platform::URL& url) const;
  // Whether a single sign-on waits for the Tribu application's answer.
  bool isAwaitingSSOReply() const { return awaitingSSOReply_; }

  const std::optional<std::string>& appId() const { return appId_; }
  void setAppId(std::optional<std::string> value) { appId_ = std::move(value); }
  const std::optional<std::string>& apiKey() const { return apiKey_; }
  void setApiKey(std::optional<std::string> value) { apiKey_ = std::move(value); }
  const std::optional<std::string>& secretKey() const { return secretKey_; }
  void setSecretKey(std::optional<std::string> value) { secretKey_ = std::move(value); }
  const std::optional<std::string>& scope() const { return scope_; }
  void setScope(std::optional<std::string> value) { scope_ = std::move(value); }
  const std::optional<std::string>& tokenType() const { return tokenType_; }
  void setTokenType(std::optional<std::string> value) { tokenType_ = std::move(value); }
  bool enableSSO() const { return enableSSO_; }
  void setEnableSSO(bool on) { enableSSO_ = on; }
  std::shared_ptr<TribLoginDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TribLoginDelegate> delegate) { delegate_ = std::move(delegate); }

  // The web authorize dialog the last web login showed, while it lives
  // (the screen holds it while it is shown).
  std::shared_ptr<TribAuthorizeView> authorizeView() const { return authorizeView_.lock(); }

  // Back to the state of a new service (tests and the runner's fresh
  // sessions).
  void reset();

 private:
  TribLoginService() = default;

  std::optional<std::string> appId_;
  std::optional<std::string> apiKey_;
  std::optional<std::string> secretKey_;
  std::optional<std::string> scope_;
  std::optional<std::string> tokenType_;
  bool enableSSO_ = true;
  std::weak_ptr<TribLoginDelegate> delegate_;
  bool awaitingSSOReply_ = false;
  std::weak_ptr<TribAuthorizeView> authorizeView_;
};

}  // namespace talvenor
