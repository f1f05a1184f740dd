/*
 * Runs the Tribu login flows for the shared TribLoginService. login reports success at once when a
 * valid token is saved; otherwise it opens the Tribu app when single sign-on is possible and
 * enabled, and else shows a TribAuthorizeView. The app answers through handleOpenURL on the
 * callback scheme, and its reply becomes the saved token. awaitingSSOReply_ links the two calls,
 * so a success URL counts only after login has opened the app.
 */
#include "sdk/social/TribLoginService.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/bundle.h"
#include "platform/foundation/clock.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/social/TribClient.h"
#include "sdk/social/TribUtility.h"

namespace talvenor {

namespace {

constexpr const char* kTribuSchemes[] = {"tribuapi", "tribuios"};

std::string bundleIdentifier() { return platform::Bundle::mainBundle()->bundleIdentifier().value_or(""); }

bool canOpen(const std::string& text) {
  const auto url = platform::URL::URLWithString(text);
  return url && platform::Application::sharedApplication()->canOpenURL(*url);
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The token a success reply carries, or nullopt without "access_token".
std::optional<TribAccessToken> tokenOfReply(const TribQuery& reply) {
  const auto accessToken = TribUtility::valueOf(reply, "access_token");
  if (!accessToken) return std::nullopt;
  TribAccessToken token;
  token.accessToken = accessToken;
  if (const auto macKey = TribUtility::valueOf(reply, "mac_key")) {
    // A mac_key makes it a MAC token, which keeps no refresh token and no lifetime. A bearer token
    // takes both, and its expires_in is 0 when missing or not a number.
    token.tokenType = "mac";
    token.macKey = macKey;
    token.macAlgorithm = TribUtility::valueOf(reply, "mac_algorithm");
  } else {
    token.tokenType = "bearer";
    token.refreshToken = TribUtility::valueOf(reply, "refresh_token");
    token.expiresIn = std::atoi(TribUtility::valueOf(reply, "expires_in").value_or("0").c_str());
  }
  if (auto scope = TribUtility::valueOf(reply, "scope")) {
    // Scopes arrive with '+' for spaces, so "a+b" becomes "a b".
    std::replace(scope->begin(), scope->end(), '+', ' ');
    token.accessScope = std::move(scope);
  }
  token.requestTime = platform::Clock::now();
  return token;
}

}  // namespace

TribLoginService& TribLoginService::sharedTribLoginService() {
  static std::once_flag once;
  static TribLoginService* service = nullptr;
  // Created once and never deleted, so the reference stays valid for the whole run; call_once
  // stops concurrent first calls from making two.
  std::call_once(once, [] { service = new TribLoginService(); });
  return *service;
}

void TribLoginService::reset() {
  appId_.reset();
  apiKey_.reset();
  secretKey_.reset();
  scope_.reset();
  tokenType_.reset();
  enableSSO_ = true;
  delegate_.reset();
  awaitingSSOReply_ = false;
  authorizeView_.reset();
}

// For example, app id "123" and bundle "com.x.app" give "rm123com.x.app"; with no app id, the
// scheme is "rm" plus the bundle id.
std::string TribLoginService::callbackScheme() const { return "rm" + appId_.value_or("") + bundleIdentifier(); }

bool TribLoginService::isReplyURL(const platform::URL& url) const {
  if (!url.scheme()) return false;
  const std::string expected = callbackScheme();
  // Schemes are compared without regard to case, and std::equal over two ranges also requires
  // equal lengths.
  return std::equal(expected.begin(), expected.end(), url.scheme()->begin(), url.scheme()->end(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                std::tolower(static_cast<unsigned char>(b)); });
}

bool TribLoginService::canLaunchTribuSSO() const {
  if (!platform::Device::currentDevice().isMultitaskingSupported()) return false;
  for (const char* scheme : kTribuSchemes) {
    // Every Tribu scheme and this app's own callback scheme must be openable; otherwise login
    // falls back to the web dialog.
    if (!canOpen(std::string(scheme) + "://test")) return false;
  }
  return canOpen(callbackScheme() + "://test");
}

std::optional<platform::URL> TribLoginService::getSSOUrl() {
  const std::string scheme = callbackScheme();
  if (!platform::Device::currentDevice().isMultitaskingSupported()) return std::nullopt;
  // Missing values are filled in and kept, so later calls reuse "" and "bearer".
  if (!scope_) scope_ = "";
  std::string url = TribUtility::serializeURL("tribuios://authorize", {{"scope", *scope_}});
  if (!tokenType_) tokenType_ = "bearer";
  url = TribUtility::serializeURL(url, {{"sdk_version", "5.0.0"},
                                        {"api_version", "2.0"},
                                        {"client_id", apiKey_.value_or("")},
                                        {"app_id", appId_.value_or("")},
                                        {"token_type", *tokenType_},
                                        {"url_scheme", scheme}});
  return platform::URL::URLWithString(url);
}

void TribLoginService::login() {
  if (TribClient::isAuthorizeValid()) {
    if (auto target = delegate()) target->tribLoginSuccess();
    return;
  }
  if (canLaunchTribuSSO() && enableSSO_) {
    if (const auto url = getSSOUrl()) {
      // Set before opening the app so handleOpenURL accepts the reply. If no SSO URL can be built,
      // login ends without any dialog.
      awaitingSSOReply_ = true;
      platform::Application::sharedApplication()->openURL(*url);
    }
    return;
  }
  if (!scope_) scope_ = "";
  if (!tokenType_) tokenType_ = "bearer";
  const auto view = TribAuthorizeView::create({{"client_id", apiKey_.value_or("")},
                                               {"redirect_uri", TribAuthorizeView::loginSuccessPage()},
                                               {"token_type", *tokenType_},
                                               {"scope", *scope_}},
                                              delegate_);
  authorizeView_ = view;
  view->show();
}

bool TribLoginService::handleOpenURL(const platform::URL& url) {
  const std::string& text = url.absoluteString();
  const std::string form = callbackScheme() + "://";
  if (startsWith(text, form + "cancel")) {
    awaitingSSOReply_ = false;
    // A cancel reply only clears the waiting state; false reports the URL as not taken.
    return false;
  }
  if (!startsWith(text, form + "success") || !awaitingSSOReply_) return false;
  // Reply parameters are read from the fragment when there is one, otherwise from the query.
  const auto& carried = url.fragment() ? url.fragment() : url.query();
  const auto token = tokenOfReply(TribUtility::parseURLParams(carried.value_or("")));
  // A success reply without access_token leaves awaitingSSOReply_ set, so a later success can
  // still complete the login.
  if (!token) return false;
  awaitingSSOReply_ = false;
  TribClient::setAccessToken(token);
  if (auto target = delegate()) target->tribLoginSuccess();
  return true;
}

void TribLoginService::logout() {
  TribClient::setAccessToken(std::nullopt);
  if (auto target = delegate()) target->tribLogoutSuccess();
}

}  // namespace talvenor
