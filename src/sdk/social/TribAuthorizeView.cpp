/*
 * Fills in the Tribu side of the web authorize dialog: the page to open, the address to watch, and
 * what each outcome does. A success redirect's parameters become a TribAccessToken that is saved
 * through TribClient before tribLoginSuccess is sent, so the delegate can read the token at once.
 * Failure and cancel only forward to the delegate, and only while it is still alive.
 */
#include "sdk/social/TribAuthorizeView.h"

#include <cstdlib>

#include "platform/foundation/clock.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/social/TribClient.h"

namespace talvenor {

namespace {

std::string oauthHost() { return PeerHosts::hostAndPort(PeerHosts::current().tribuOAuthHost()); }

}  // namespace

TribAuthorizeView::TribAuthorizeView(TribQuery authParams, std::weak_ptr<TribLoginDelegate> delegate)
    : WebAuthorizeDialog(Design{kCloseImage, "access_token", false}, std::move(authParams)),
      delegate_(std::move(delegate)) {}

std::shared_ptr<TribAuthorizeView> TribAuthorizeView::create(TribQuery authParams,
                                                             std::weak_ptr<TribLoginDelegate> delegate) {
  // The constructor is private, so make_shared cannot reach it; init() runs on the fully built
  // view before it is handed out.
  std::shared_ptr<TribAuthorizeView> view(new TribAuthorizeView(std::move(authParams), std::move(delegate)));
  view->init();
  return view;
}

std::string TribAuthorizeView::loginSuccessPage() { return "http://" + oauthHost() + "/oauth/login_success.html"; }

std::string TribAuthorizeView::authorizePageURL() const {
  return TribUtility::serializeURL("https://" + oauthHost() + "/oauth/v2/wap/authorize", authParams());
}

std::vector<std::string> TribAuthorizeView::watchedAddresses() const { return {loginSuccessPage()}; }

void TribAuthorizeView::reportSuccess(const std::string& url) {
  const auto value = [&url](const char* name) { return TribUtility::getParamValueFromUrl(url, name); };
  TribAccessToken token;
  token.accessToken = value("access_token");
  // A missing or non-numeric expires_in gives 0 through atoi; for example, "3600" becomes 3600 and
  // "abc" becomes 0.
  token.expiresIn = std::atoi(value("expires_in").value_or("0").c_str());
  if (auto scope = value("scope")) {
    std::replace(scope->begin(), scope->end(), '+', ' ');
    token.accessScope = std::move(scope);
  }
  token.macKey = value("mac_key");
  token.macAlgorithm = value("mac_algorithm");
  // The type follows a non-empty mac_key, not any token_type in the URL, so an empty "mac_key="
  // still yields "bearer".
  token.tokenType = token.macKey && !token.macKey->empty() ? "mac" : "bearer";
  token.requestTime = platform::Clock::now();
  TribClient::setAccessToken(token);
  if (const auto target = delegate()) target->tribLoginSuccess();
}

void TribAuthorizeView::reportFailure(const platform::DictionaryRef& errorInfo) {
  if (const auto target = delegate()) {
    target->tribLoginDidFailWithError(std::make_shared<platform::Error>(kErrorDomain, 0, errorInfo));
  }
}

void TribAuthorizeView::reportCancel() {
  if (const auto target = delegate()) target->tribLoginCancelded();
}

}  // namespace talvenor
