// The Pim sign-in client's logins: starting one (the script picks the
// route), the single sign-on route, the web sign-in page route with its
// network watch, and how a login completes.
#include "platform/foundation/format.h"
#include "platform/foundation/text.h"
#include "platform/security/random.h"
#include "platform/ui/alert_view.h"
#include "sdk/IraveziOpenApi_IOS/IraveziNetworkNotifier.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/PimApi/TcApiTool.h"

namespace talvenor {

namespace {

// Error code the failure handler matches to report a missing network instead of a failed login.
constexpr long kNotConnectedToInternet = -1009;

// The host the network watch probes: the Pim portal's.
std::string portalHostName() { return PeerHosts::hostName(PeerHosts::current().pimPortalHost()); }

// Comma-joins the permissions for the script call, so {"get_user_info", "add_t"} becomes
// "get_user_info,add_t".
std::string joined(const std::vector<std::string>& permissions) {
  return platform::componentsJoinedByString(permissions, ",");
}

constexpr std::size_t kSerialBytes = 16;

// The serial a browser sign-in's reply must carry back: 128 random bits as
// lower-case hex, so that no other application can guess a pending one.
std::string newLoginSerial() { return platform::randomHexToken(kSerialBytes); }

}  // namespace

// ---- Starting a login ----------------------------------------------------------

bool IraveziOAuth::authorize(const std::vector<std::string>& permissions, bool inSafari) {
  // Starts a login with no local app id and hands the Safari flag on unchanged.
  return authorize(permissions, std::nullopt, inSafari);
}

bool IraveziOAuth::authorize(const std::vector<std::string>& permissions, std::optional<std::string> localAppId,
                             bool) {
  // The app id and permissions are kept for later routes (authorizeInappWithParams reads
  // permissions_), and any nickname of an earlier user is forgotten before the script runs.
  localAppId_ = std::move(localAppId);
  permissions_ = permissions;
  userNick_.reset();
  // The client passes itself as the login's delegate, so it must be owned by a shared_ptr. Its
  // delegate methods forward the outcome to the session delegate.
  return authorizeWithPermissions(permissions_, nullptr, shared_from_this(), false);
}

bool IraveziOAuth::authorize(const std::vector<std::string>& permissions) {
  // This overload does not use the script's login call. It stores the permissions and hands over
  // to userLoginStatis.
  localAppId_.reset();
  userNick_.reset();
  permissions_ = permissions;
  return userLoginStatis();
}

bool IraveziOAuth::authorizeWithPermissions(const std::vector<std::string>& permissions,
                                            const platform::DictionaryRef& extraParams,
                                            const std::shared_ptr<IraveziLoginDelegate>& delegate, bool) {
  // A delegate may replace the permissions asked for. A null delegate or an empty answer keeps the
  // caller's list.
  std::vector<std::string> asked = permissions;
  if (delegate) {
    if (auto replaced = delegate->getAuthorizedPermissions(asked, extraParams)) asked = std::move(*replaced);
  }
  const int version = OpenApi::js_getSystemOSVersion();
  // Once kLoginsPerEnvironment logins have been counted, the script environment is rebuilt and the
  // count restarts. With a limit of 3, the fourth login rebuilds and sets 0, and the next line
  // makes it 1. Counting happens only when the reported OS version is above 4.
  if (loginCounter() == kLoginsPerEnvironment && version > 4) {
    initWithJsSDK();
    registerAndInit();
    setLoginCounter(0);
  }
  if (version > 4) setLoginCounter(loginCounter() + 1);
  if (!hasEnvironment()) {
    // No verified script package: nothing can sign in.
    if (delegate) delegate->iraveziDidNotLogin(false);
    return false;
  }
  // The script picks the route and may call back into authorizeInappWithParams or
  // authorizeInWebviewKitWithParams. True only means the call was handed to the script.
  evaluate("iravezi.iauth.login(" + quoted(joined(asked)) + ")");
  return true;
}

bool IraveziOAuth::reauthorizeWithPermissions(const std::vector<std::string>& permissions) {
  // Goes straight to the script's login call, with no delegate, no environment count and no
  // environment check.
  evaluate("iravezi.iauth.login(" + quoted(joined(permissions)) + ")");
  return true;
}

bool IraveziOAuth::incrAuthWithPermissions(const std::vector<std::string>& permissions) {
  // Asks the script for a grant of extra permissions through its inAuth call.
  evaluate("iravezi.iauth.inAuth(" + quoted(joined(permissions)) + ")");
  return true;
}

// ---- Single sign-on --------------------------------------------------------------

std::string IraveziOAuth::authorizeInappWithParams(const platform::DictionaryRef& params) {
  // "Zaver" asks for ZAver first; anything else for Pim first.
  const int firstCall = textFor(params, "firstCallapp") == "Zaver" ? 0 : 1;
  // The script receives "1" or "0" as text. The permissions asked are the ones stored by the last
  // authorize call.
  return OpenApi::authorizeWithPermission(permissions_, weak_from_this(), firstCall) ? "1" : "0";
}

std::string IraveziOAuth::authorizeInPimWithParams(const platform::DictionaryRef& params) {
  // Passes the script's parameters on unchanged and returns the other application's answer as
  // text.
  return OpenApi::sendCommandToPimWith(params);
}

std::string IraveziOAuth::authorizeInZAverWithParams(const platform::DictionaryRef& params) {
  return OpenApi::sendCommandToZAverWith(params);
}

// ---- The web sign-in page ------------------------------------------------------------

bool IraveziOAuth::authorizeInWebviewKitWithParams(const platform::DictionaryRef& params) {
  std::vector<std::string> permissions;
  // The "permission" value is a comma-separated list. When it is absent the list stays empty.
  if (auto text = textFor(params, "permission")) permissions = platform::componentsSeparatedByString(*text, ",");
  const auto isAdd = textFor(params, "isAdd");
  const auto token = textFor(params, "accessToken");
  platform::DictionaryRef extraParams;
  // Extra parameters are sent only when both "isAdd" and "accessToken" are given, under the keys
  // "isadd" and "access_token".
  if (isAdd && token) extraParams = platform::Dictionary::make({{"isadd", *isAdd}, {"access_token", *token}});
  // A missing redirect falls back to the client's redirectURI_. A missing scheme becomes an empty
  // string, which the scheme check then judges.
  const auto redirect = textFor(params, "redirecURI");
  return authorizeWithIraveziAppAuthInappId(textFor(params, "appid"), permissions,
                                            textFor(params, "appScheme").value_or(""),
                                            redirect ? redirect : redirectURI_, extraParams, shared_from_this());
}

bool IraveziOAuth::authorizeWithIraveziAppAuthInappId(const std::optional<std::string>& appId,
                                                      const std::vector<std::string>& permissions,
                                                      const std::string& scheme,
                                                      const std::optional<std::string>& redirectURI,
                                                      const platform::DictionaryRef& extraParams,
                                                      const std::shared_ptr<IraveziLoginDelegate>& delegate) {
  // A scheme not registered in the application's property list stops the login with a
  // configuration alert.
  if (!TcApiTool::isRegistSchemeInfoPlistFile(scheme)) {
    showAlert(kConfigErrorTitle, kConfigErrorMessage);
    return false;
  }
  // The login's delegate hears of a missing network once (the client
  // forwards it to the session delegate).
  if (!networkNotifier_->start(portalHostName()) && !networkNotifier_->isReachable()) {
    // Reached only when the watch fails to start and the host is also unreachable. A failed start
    // with a reachable host goes on.
    if (delegate) delegate->iraveziDidNotNetWork();
    return false;
  }
  // One sign-in page object is reused across logins: its old data is cleared and the new app id,
  // redirect and permissions are set. The first login creates it with the client as its weak view
  // delegate.
  if (loginViewKit_) {
    loginViewKit_->clearData();
    loginViewKit_->setAuthorData(appId, redirectURI, permissions);
  } else {
    loginViewKit_ = std::make_shared<IVLoginViewKit>(appId, redirectURI, permissions,
                                                     std::weak_ptr<IVLoginViewDelegate>(weak_from_this()));
  }
  // Each attempt gets a fresh serial, which the page's success or failure callback carries back as
  // the key into loginDict_.
  const std::string serial = newLoginSerial();
  loginViewKit_->setSerial(serial);
  loginViewKit_->setNewloginDelegate(delegate);
  loginViewKit_->setExtraParams(extraParams);
  const bool opened = loginViewKit_->openWithExtraParams(extraParams);
  // If the page cannot open, the watch is stopped and no entry is recorded.
  if (!opened) {
    networkNotifier_->stop();
    return false;
  }
  // A login without a delegate is never recorded, so its completion callbacks return early. The
  // table holds the delegate weakly and locks it when the page answers.
  if (delegate) loginDict_[serial] = delegate;
  return true;
}

bool IraveziOAuth::StartNotifyNetWork() {
  // Same watch as the web sign-in route, but a missing network is told to the session delegate,
  // not to a login's delegate.
  if (networkNotifier_->start(portalHostName())) return true;
  if (auto delegate = sessionDelegate(); delegate && !networkNotifier_->isReachable()) delegate->iraveziDidNotNetWork();
  return false;
}

void IraveziOAuth::StopNotifyNetWork() { networkNotifier_->stop(); }

void IraveziOAuth::showAlert(const std::string& title, const std::string& message) {
  // No alert delegate is given, so the client hears nothing of the button press.
  auto alert = std::make_shared<platform::AlertView>(title, message, std::weak_ptr<platform::AlertViewDelegate>(),
                                                     std::string(kAlertButton));
  alert->show();
}

// ---- Completing a login -------------------------------------------------------------

void IraveziOAuth::loginViewKitDidSucceedLogin(IVLoginViewKit& kit, const std::string& serial) {
  // The watch ends first, even when the callback is then ignored.
  networkNotifier_->stop();
  // Ignored when the serial is empty or comes from a page object that is no longer the current
  // one.
  if (serial.empty() || &kit != loginViewKit_.get()) return;
  const auto entry = loginDict_.find(serial);
  if (entry == loginDict_.end()) return;
  const auto delegate = entry->second.lock();
  if (!delegate) return;
  // Token and expiry are stored before the open id check, so both paths below have them.
  setAccessToken(kit.accessToken());
  setExpirationDate(kit.expirationDate());
  // A non-empty open id from the page finishes the login at once. The entry stays in loginDict_.
  if (kit.openId() && !kit.openId()->empty()) {
    setOpenId(kit.openId());
    delegate->iraveziDidLogin();
    return;
  }
  // The page gave no open id: the lookup completes or fails the login.
  if (!getOpenId(serial)) {
    // When the lookup does not start, the entry is dropped and the login fails as not cancelled.
    // When it starts, the entry stays in place.
    loginDict_.erase(serial);
    delegate->iraveziDidNotLogin(false);
  }
}

void IraveziOAuth::loginViewKitDidFailuredWithError(IVLoginViewKit& kit, const platform::ErrorRef& error,
                                                    const std::string& serial) {
  networkNotifier_->stop();
  // The entry is removed before the page check, so a stale page's failure still ends the pending
  // login without telling its delegate.
  const auto entry = loginDict_.find(serial);
  if (entry == loginDict_.end()) return;
  const auto delegate = entry->second.lock();
  loginDict_.erase(entry);
  if (!delegate || &kit != loginViewKit_.get()) return;
  // A no-internet error tells the delegate and shows the notifier's network alert instead of
  // reporting a failed login.
  if (error && error->code() == kNotConnectedToInternet) {
    delegate->iraveziDidNotNetWork();
    networkNotifier_->showNetworkAlert();
    return;
  }
  // A failure with no error counts as cancelled (true); any error counts as not cancelled.
  delegate->iraveziDidNotLogin(error == nullptr);
}

void IraveziOAuth::iraveziDidLogin() {
  const auto expiry = expirationDate();
  // The script gets the token, the open id and the expiry in milliseconds via "%f". An expiry 1000
  // seconds after 1970 is sent as 1000000.000000, and missing values become "" and 0.
  evaluate("iravezi.result.loginComplete(" + quoted(accessToken().value_or("")) + "," +
           quoted(openId().value_or("")) + "," +
           platform::format("%f", expiry ? expiry->timeIntervalSince1970() * 1000 : 0.0) + ")");
  // The script hears first, then the session delegate if there is one.
  if (auto delegate = sessionDelegate()) delegate->iraveziDidLogin();
}

void IraveziOAuth::iraveziDidNotLogin(bool cancelled) {
  // The client's own delegate methods only forward to the session delegate, when one exists.
  if (auto delegate = sessionDelegate()) delegate->iraveziDidNotLogin(cancelled);
}

void IraveziOAuth::iraveziDidNotNetWork() {
  if (auto delegate = sessionDelegate()) delegate->iraveziDidNotNetWork();
}

void IraveziOAuth::iraveziDidUpdate() {
  if (auto delegate = sessionDelegate()) delegate->iraveziDidUpdate(*this);
}

void IraveziOAuth::iraveziFailedUpdate() {
  if (auto delegate = sessionDelegate()) delegate->iraveziFailedUpdate(*this);
}

bool IraveziOAuth::iraveziNeedPerformIncrAuth(const std::vector<std::string>& permissions) {
  // An empty permission list is granted without asking. No delegate, or a delegate with no answer,
  // also means yes.
  if (permissions.empty()) return true;
  auto delegate = sessionDelegate();
  return delegate ? delegate->iraveziNeedPerformIncrAuth(*this, permissions).value_or(true) : true;
}

bool IraveziOAuth::iraveziNeedPerformReAuth() {
  auto delegate = sessionDelegate();
  // Same rule: without a delegate or an answer, reauthorization goes ahead.
  return delegate ? delegate->iraveziNeedPerformReAuth(*this).value_or(true) : true;
}

}  // namespace talvenor
