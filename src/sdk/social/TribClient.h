// TribClient: the one entry to the Tribu client, class operations only:
// configuration, login and logout through the login service, the saved
// token and user id, and API calls.
//
// Every running API call (TribService) sits in the live-service list until
// its reply has been delivered or it is cancelled; the list is what keeps
// a running call alive.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/url.h"
#include "sdk/social/TribAccessToken.h"
#include "sdk/social/TribDelegates.h"

namespace talvenor {

class TribParam;
class TribService;

class TribClient final {
 public:
  TribClient() = delete;

  static void initWithAppId(std::string appId, std::string apiKey, std::string secretKey);
  static void setTokenType(std::string tokenType);
  static void setScope(std::string scope);
  static void enableSSO(bool enable);
  // Whether the login service took the URL as its single-sign-on reply.
  static bool handleOpenURL(const platform::URL& url);
  static void loginWithDelegate(std::weak_ptr<TribLoginDelegate> delegate);
  static void cancelLogin();
  static void logoutWithDelegate(std::weak_ptr<TribLoginDelegate> delegate);
  static void cancelLogout();

  // The saved token, read anew at every call.
  static std::optional<TribAccessToken> accessToken();
  static void setAccessToken(const std::optional<TribAccessToken>& token);
  static std::optional<std::string> uid();

  // Clears and cancels every running call of the delegate.
  static void cancelForDelegate(const TribServiveDelegate* delegate);
  // A saved token with its access token; expiry is not considered.
  static bool isLogin();
  // A "mac" token never expires; any other one is expired once the clock
  // is past its receipt time plus its lifetime, truncated to seconds.
  static bool isAuthorizeExpired();
  static bool isAuthorizeValid();

  // Starts the call; the service stays in the live-service list until its
  // reply is delivered.
  static std::shared_ptr<TribService> sendAsynRequest(const TribParam& param,
                                                      std::weak_ptr<TribServiveDelegate> delegate);

  // ---- The live-service list ----
  static void addLiveService(std::shared_ptr<TribService> service);
  static void removeLiveService(const TribService* service);
  static std::vector<std::shared_ptr<TribService>> liveServices();
};

}  // namespace talvenor
