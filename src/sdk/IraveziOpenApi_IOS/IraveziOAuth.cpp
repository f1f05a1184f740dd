// The Pim sign-in client's creation and teardown, its class-level entries
// and its small helpers.
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"

#include "platform/foundation/bundle.h"
#include "platform/foundation/percent_escape.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/text.h"
#include "platform/ui/device.h"
#include "sdk/IraveziOpenApi_IOS/ConfigManager.h"
#include "sdk/IraveziOpenApi_IOS/IVWebViewLoadJs.h"
#include "sdk/IraveziOpenApi_IOS/IZAppidConvert.h"
#include "sdk/IraveziOpenApi_IOS/IraveziNetworkNotifier.h"
#include "sdk/PimApi/IVOSDKJSBridge.h"
#include "sdk/PimApi/IraveziJSRunEnv.h"
#include "sdk/PimApi/JsUpdateManager.h"
#include "sdk/PimApi/JsUpdateVersionController.h"

namespace talvenor {

namespace {
constexpr const char* kBundleName = "DazadozUrovOza_RED_Ududiz.bundle";
constexpr const char* kBundleScripts[] = {"iravezi.js", "local.js", "config.js"};
}  // namespace

IraveziOAuth::IraveziOAuth(std::string appId)
    : appId_(std::move(appId)), networkNotifier_(std::make_unique<IraveziNetworkNotifier>()) {}

std::shared_ptr<IraveziOAuth> IraveziOAuth::initWithAppId(std::string appId,
                                                          std::weak_ptr<IraveziSessionDelegate> delegate) {
  // Creation is split in two because weak_from_this is empty until a shared_ptr owns the object,
  // and create relies on it.
  auto client = std::make_shared<IraveziOAuth>(std::move(appId));
  client->create(std::move(delegate));
  return client;
}

void IraveziOAuth::create(std::weak_ptr<IraveziSessionDelegate> delegate) {
  // The app id reaches ConfigManager before setSessionDelegate registers it with OpenApi.
  ConfigManager::GetInstance()->setAppid(appId_);
  setSessionDelegate(std::move(delegate));
  // From here this client is the process's current client, replacing any earlier one; the
  // destructor checks this reference.
  currentClientReference() = weak_from_this();
  OpenApi::setLoginDelegate(weak_from_this());

  jsUpdateManager_ = std::make_shared<JsUpdateManager>();
  // The updater exists before initWithJsSDK runs, and its timer is armed afterwards with the
  // version controller's frequency and delay, truncated to unsigned.
  initWithJsSDK();
  JsUpdateVersionController& versions = jsUpdateManager_->versionController();
  jsUpdateManager_->setTimer(static_cast<unsigned>(versions.getFinalFrequency()),
                             static_cast<unsigned>(versions.getTimerDelay()));
  jsUpdateManager_->startTimer(kUpdateBusinessId);

  // Registration and the script init run only when the reported OS version is above 4.
  if (OpenApi::js_getSystemOSVersion() > 4) registerAndInit();
}

IraveziOAuth::~IraveziOAuth() {
  // A newer client has taken over OpenApi's references when the current
  // one is still alive: leave them to it.
  if (currentClientReference().expired()) OpenApi::clearParam();
  // Stops the network watch and detaches the login page's delegate, so neither calls back into a
  // client being destroyed.
  networkNotifier_->stop();
  if (loginViewKit_) loginViewKit_->setLoginDelegate({});
  IVWebViewLoadJs::clear();
  if (jsUpdateManager_) jsUpdateManager_->stopTimer();
  // The bridge is held weakly, so the "oauth" object is unregistered only if the bridge and its
  // run environment still exist.
  if (auto bridge = bridge_.lock()) {
    if (auto env = bridge->JSRunEnv()) env->removeRegistObjForKey("oauth");
  }
}

std::weak_ptr<IraveziOAuth>& IraveziOAuth::currentClientReference() {
  // Allocated once and never freed, so the reference stays usable even while static objects are
  // destroyed at exit.
  static auto* reference = new std::weak_ptr<IraveziOAuth>();
  return *reference;
}

std::shared_ptr<IraveziOAuth> IraveziOAuth::currentClient() { return currentClientReference().lock(); }

void IraveziOAuth::setSessionDelegate(std::weak_ptr<IraveziSessionDelegate> delegate) {
  sessionDelegate_ = delegate;
  OpenApi::registerApp(appId_, std::move(delegate), weak_from_this());
}

// ---- Class-level entries ---------------------------------------------------------

bool IraveziOAuth::HandleOpenURL(const platform::URL& url) { return OpenApi::handleOpenURL(url); }

bool IraveziOAuth::CanHandleOpenURL(const platform::URL& url) {
  return IraveziApiInterface::canOpenURL(url, nullptr) || OpenApi::canHandleOpenURL(url);
}

bool IraveziOAuth::iphonePimInstalled() { return OpenApi::pimVersion() != 0; }

bool IraveziOAuth::iphoneZAverInstalled() { return OpenApi::zaverVersion() != 0; }

bool IraveziOAuth::iphonePimSupportSSOLogin() {
  // Below system 7 any Pim version above 1 qualifies, otherwise above 2; for example, Pim version
  // 2 qualifies on system 6 but not on system 8.
  const bool older = platform::Device::currentDevice().systemVersionNumber() < 7;
  return OpenApi::pimVersion() > (older ? 1 : 2);
}

bool IraveziOAuth::iphoneZAverSupportSSOLogin() {
  // Same pattern with ZAver thresholds 2 and 4: version 3 qualifies only below system 7.
  const bool older = platform::Device::currentDevice().systemVersionNumber() < 7;
  return OpenApi::zaverVersion() > (older ? 2 : 4);
}

int IraveziOAuth::sendRespMessageToIraveziApp(const std::shared_ptr<IraveziApiResp>& resp) {
  return IraveziApiInterface::sendRespMessageToIraveziApp(resp);
}

std::optional<std::string> IraveziOAuth::getIraveziAppInstallUrl(int platform) {
  return IraveziApiInterface::getIraveziAppInstallUrl(platform);
}

// ---- Helpers -----------------------------------------------------------------

std::optional<std::string> IraveziOAuth::convertAppId(const std::optional<std::string>& appId) const {
  IZAppidConvert convert;
  // An id the converter rejects gives none rather than the input.
  if (!convert.InitWithAppId(appId)) return std::nullopt;
  return convert.GetConnectionAppId();
}

platform::DictionaryRef IraveziOAuth::parseURLParams(const std::string& query) {
  auto params = platform::Dictionary::make();
  for (const std::string& pair : platform::componentsSeparatedByString(query, "&")) {
    const auto parts = platform::componentsSeparatedByString(pair, "=");
    // A piece without "=" is skipped; only the second part becomes the value, and any parts after
    // it are ignored.
    if (parts.size() < 2) continue;
    // A value that fails percent-unescaping drops its key entirely.
    if (auto value = platform::removingPercentEscapes(parts[1])) params->setObject(*value, parts[0]);
  }
  return params;
}

std::optional<std::string> IraveziOAuth::textFor(const platform::DictionaryRef& params, const char* key) {
  // A null dictionary, a missing key and a non-text value all give none.
  if (!params) return std::nullopt;
  const std::string* text = params->objectForKey(key).asString();
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::string IraveziOAuth::getOwnBaseUrl() const {
  return "iravezi" + appId_ + "://" + redirectURI_.value_or("(null)");
}

std::vector<std::string> IraveziOAuth::getBundleJsPaths() {
  // The bundle directory sits under the main bundle's path, and each script path follows
  // kBundleScripts order.
  const std::string bundle =
      platform::stringByAppendingPathComponent(platform::Bundle::mainBundle()->bundlePath(), kBundleName);
  std::vector<std::string> paths;
  for (const char* script : kBundleScripts) paths.push_back(platform::stringByAppendingPathComponent(bundle, script));
  return paths;
}

}  // namespace talvenor
