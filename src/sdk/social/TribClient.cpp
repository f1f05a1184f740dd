/*
 * Implements TribClient as thin forwards: configuration, login and logout go to the one shared
 * TribLoginService, the token and user id to TribTokenStore, and API calls to new TribService
 * objects. The only state kept here is the function-local live-service list, which holds shared
 * ownership of running calls. cancelForDelegate takes calls out of it and cancels them, and
 * removeLiveService drops them by address.
 */
#include "sdk/social/TribClient.h"

#include <cmath>

#include "platform/foundation/clock.h"
#include "sdk/social/TribLoginService.h"
#include "sdk/social/TribParam.h"
#include "sdk/social/TribService.h"

namespace talvenor {

namespace {

TribLoginService& service() { return TribLoginService::sharedTribLoginService(); }

std::vector<std::shared_ptr<TribService>>& liveServiceList() {
  static std::vector<std::shared_ptr<TribService>> list;
  return list;
}

}  // namespace

void TribClient::initWithAppId(std::string appId, std::string apiKey, std::string secretKey) {
  service().setAppId(std::move(appId));
  service().setApiKey(std::move(apiKey));
  service().setSecretKey(std::move(secretKey));
}

void TribClient::setTokenType(std::string tokenType) { service().setTokenType(std::move(tokenType)); }
void TribClient::setScope(std::string scope) { service().setScope(std::move(scope)); }
void TribClient::enableSSO(bool enable) { service().setEnableSSO(enable); }
bool TribClient::handleOpenURL(const platform::URL& url) { return service().handleOpenURL(url); }

void TribClient::loginWithDelegate(std::weak_ptr<TribLoginDelegate> delegate) {
  service().setDelegate(std::move(delegate));
  service().login();
}

// Only clears the login service's delegate; nothing else is stopped here.
void TribClient::cancelLogin() { service().setDelegate({}); }

void TribClient::logoutWithDelegate(std::weak_ptr<TribLoginDelegate> delegate) {
  service().setDelegate(std::move(delegate));
  service().logout();
}

void TribClient::cancelLogout() { service().setDelegate({}); }

std::optional<TribAccessToken> TribClient::accessToken() { return TribTokenStore::load(); }
void TribClient::setAccessToken(const std::optional<TribAccessToken>& token) { TribTokenStore::save(token); }
std::optional<std::string> TribClient::uid() { return TribTokenStore::uid(); }

void TribClient::cancelForDelegate(const TribServiveDelegate* delegate) {
  auto& list = liveServiceList();
  // An index loop is used because entries are erased as it goes; i stays put after an erase, so
  // the entry that moves into slot i is checked too.
  for (size_t i = 0; i < list.size();) {
    if (list[i]->delegate().get() != delegate) {
      ++i;
      continue;
    }
    // Copied first so the service stays alive through its cancel after the list drops its
    // reference.
    const auto cancelled = list[i];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    cancelled->clearDelegateAndCancel();
  }
}

bool TribClient::isLogin() {
  const auto token = accessToken();
  return token && token->accessToken;
}

bool TribClient::isAuthorizeExpired() {
  const auto token = accessToken();
  if (!token) return true;
  if (token->isMac()) return false;
  // Expiry is counted in whole seconds: requestTime 1000.7 with expiresIn 3600 gives 4600, so at
  // 4600.5 the token counts as expired.
  const double expiry = std::trunc(token->requestTime + token->expiresIn);
  return platform::Clock::now() > expiry;
}

bool TribClient::isAuthorizeValid() { return isLogin() && !isAuthorizeExpired(); }

std::shared_ptr<TribService> TribClient::sendAsynRequest(const TribParam& param,
                                                         std::weak_ptr<TribServiveDelegate> delegate) {
  auto call = TribService::create(std::move(delegate));
  call->setType(param.type());
  call->sendAsynRequest(param);
  return call;
}

void TribClient::addLiveService(std::shared_ptr<TribService> service) {
  liveServiceList().push_back(std::move(service));
}

void TribClient::removeLiveService(const TribService* service) {
  std::erase_if(liveServiceList(), [service](const auto& live) { return live.get() == service; });
}

std::vector<std::shared_ptr<TribService>> TribClient::liveServices() { return liveServiceList(); }

}  // namespace talvenor
