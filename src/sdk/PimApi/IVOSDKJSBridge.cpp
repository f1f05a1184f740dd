/*
 * Keeps one process-wide bridge in a ProcessState that is never destroyed, and drives the hidden
 * web view through it. initializeWithUpdateManager tears down any earlier bridge, builds the run
 * environment, then runs loadPackage, which recovers or installs a package, checks it and
 * evaluates each listed file whose bytes match their digest. Native callers then reach the scripts
 * with fixed call texts through evaluateJavascript or evaluateScript. Objects are parked in the
 * module pool for the scripts to fetch later.
 */
#include "sdk/PimApi/IVOSDKJSBridge.h"

#include <mutex>
#include <typeinfo>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/format.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/text.h"
#include "platform/foundation/utf8.h"
#include "sdk/PimApi/IVSDKRSACryptor.h"
#include "sdk/PimApi/IVSDKUpdateVerify.h"
#include "sdk/PimApi/IraveziDataMgr.h"
#include "sdk/PimApi/IraveziJSRunEnv.h"
#include "sdk/PimApi/IraveziJSValues.h"
#include "sdk/PimApi/IraveziShareRecord.h"
#include "sdk/PimApi/JsUpdateManager.h"
#include "sdk/PimApi/PimApiMessage.h"
#include "sdk/PimApi/PimBaseReq.h"

namespace talvenor {

namespace {

using platform::Value;
namespace values = iravezi_js_values;

// The process's bridge and its two dictionaries (main thread only).
struct ProcessState {
  std::shared_ptr<IVOSDKJSBridge> bridge;
  platform::DictionaryRef userDictionary = platform::Dictionary::make(true);
  platform::DictionaryRef responseDictionary = platform::Dictionary::make(true);
};

ProcessState& processState() {
  // Allocated once and never deleted, so the state stays usable even while other statics are torn
  // down at exit.
  static auto* state = new ProcessState();
  return *state;
}

// Wraps the escaped text in single quotes so it can sit as a string argument inside the script
// calls built below.
std::string quoted(const std::string& text) { return "'" + values::quotedLiteral(text) + "'"; }

// The "verify.json" key of a package file: its name with the last "."
// written "_".
std::string verifyKeyOf(const std::string& path) {
  std::string name = platform::lastPathComponent(path);
  const std::size_t dot = name.rfind('.');
  // Only the last dot changes: "init.js" gives "init_js" and "lib.min.js" gives "lib.min_js"; a
  // name without a dot is its own key.
  if (dot != std::string::npos) name[dot] = '_';
  return name;
}

}  // namespace

std::shared_ptr<IVOSDKJSBridge> IVOSDKJSBridge::initializeWithUpdateManager(
    std::shared_ptr<JsUpdateManager> updateManager, std::shared_ptr<platform::WebView> webView,
    const std::optional<platform::URL>&, std::weak_ptr<platform::WebViewDelegate> delegate) {
  ProcessState& state = processState();
  // The earlier bridge goes first; its deinit clears the process reference, so a failure below
  // leaves the process with no bridge at all.
  if (state.bridge) state.bridge->deinit();
  std::shared_ptr<IVOSDKJSBridge> bridge(new IVOSDKJSBridge());
  bridge->webView_ = std::move(webView);
  bridge->jsUpdateManager_ = std::move(updateManager);
  state.userDictionary = platform::Dictionary::make(true);
  state.responseDictionary = platform::Dictionary::make(true);
  bridge->jsBridgeModulePool_ = platform::Dictionary::make(true);
  bridge->JSRunEnv_ = IraveziJSRunEnv::initWithWebView(bridge->webView_, std::move(delegate));
  // The web view and update manager are checked only after the run environment is built from them;
  // any failure returns before the bridge is published.
  if (!bridge->jsUpdateManager_ || !bridge->webView_ || !bridge->loadPackage()) return nullptr;
  state.bridge = bridge;
  return bridge;
}

std::shared_ptr<IVOSDKJSBridge> IVOSDKJSBridge::shareInstance() { return processState().bridge; }

bool IVOSDKJSBridge::loadPackage() {
  JsUpdateVersionController& versions = jsUpdateManager_->versionController();
  // An install killed in the middle may have left the earlier package
  // aside, or nothing in its place (the built-in package then goes in).
  jsUpdateManager_->recoverInterruptedInstall();
  auto info = versions.getJsInfo();
  if (!info) {
    jsUpdateManager_->loadBundleJsZip();
    info = versions.getJsInfo();
  }
  if (!info) return false;
  // Held across the folder check, the digest read and every file read and evaluation, so code
  // taking the same recursive lock cannot change the folder between check and use.
  std::lock_guard<std::recursive_mutex> lock(JsUpdateManager::packageFolderMutex());
  // Only an updated (downloaded) package is checked as a whole; a failed check drops its version
  // info and yields no bridge.
  if (info->isUpdated() && !jsUpdateManager_->verifyFolder(info->folder())) {
    versions.clearVersionInfo();
    return false;
  }
  // The digests the checked "verify.json" lists; each file's bytes are
  // read once, checked against them and evaluated as read.
  const auto listed = platform::FileManager::defaultManager().contentsAtPath(
      platform::stringByAppendingPathComponent(info->folder(), IVSDKUpdateVerify::kVerifyFileName));
  const platform::DictionaryRef digests =
      listed ? JsUpdateManager::JSONValue(std::string_view(reinterpret_cast<const char*>(listed->data()), listed->size()))
                   .asDictionary()
             : nullptr;
  // A missing or unparsable verify.json, or one that is not a JSON object, leaves nothing to check
  // files against, so loading fails.
  if (!digests) return false;
  for (const std::string& path : info->files()) {
    // Files run in the order info->files() gives; one that is missing or mismatched is skipped and
    // the rest still load.
    if (auto script = checkedPackageScript(path, digests)) evaluateJavascript(*script);
  }
  return true;
}

std::optional<std::string> IVOSDKJSBridge::checkedPackageScript(const std::string& path,
                                                               const platform::DictionaryRef& digests) {
  const auto bytes = platform::FileManager::defaultManager().contentsAtPath(path);
  // Looked up under verifyKeyOf(path) and compared as text with the lowercase hex SHA-1 of the
  // bytes just read.
  const std::string* digest = digests ? digests->objectForKey(verifyKeyOf(path)).asString() : nullptr;
  if (!bytes || !digest || IVSDKRSACryptor::hashValueForFile(bytes) != *digest) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // The same bytes that passed the check are returned; invalid UTF-8 gives an empty script rather
  // than none, so the caller evaluates nothing.
  return platform::utf8::isValid(text) ? std::string(text) : std::string();
}

std::string IVOSDKJSBridge::evaluateJavascript(const std::string& script) {
  // Without a web view the answer is "", which cannot be told from a script whose result is empty;
  // evaluateScript keeps that difference.
  return webView_ ? webView_->stringByEvaluatingJavaScriptFromString(script) : std::string();
}

std::optional<std::string> IVOSDKJSBridge::evaluateScript(const std::string& script) {
  return webView_ ? webView_->evaluateJavaScript(script) : std::nullopt;
}

bool IVOSDKJSBridge::jsCall(const std::string& function, const std::string& category, const std::string& callback) {
  auto bridge = shareInstance();
  if (!bridge) return false;
  // Uses the process's bridge, not a given one; false when there is none or the result is anything
  // but exactly "true".
  return bridge->evaluateJavascript(category + "." + function + "(" + quoted(callback) + "," + quoted(callback) + ")") ==
         "true";
}

void IVOSDKJSBridge::setPoolObject(const std::string& key, Value object) {
  // After deinit the pool is gone, so this does nothing and getPoolObject answers an empty Value.
  if (jsBridgeModulePool_) jsBridgeModulePool_->setValue(std::move(object), key);
}

Value IVOSDKJSBridge::getPoolObject(const std::string& key) const {
  return jsBridgeModulePool_ ? jsBridgeModulePool_->objectForKey(key) : Value();
}

void IVOSDKJSBridge::addUserDictionary(Value object, const std::string& key) {
  // These dictionaries live in ProcessState, not the bridge: they outlive deinit and are replaced
  // with empty ones only by the next initialisation.
  processState().userDictionary->setObject(std::move(object), key);
}

Value IVOSDKJSBridge::getUserDictionary(const std::string& key) {
  return processState().userDictionary->objectForKey(key);
}

void IVOSDKJSBridge::addResponseDictionary(Value object, const std::string& key) {
  processState().responseDictionary->setObject(std::move(object), key);
}

Value IVOSDKJSBridge::getResponseDictionary(const std::string& key) {
  return processState().responseDictionary->objectForKey(key);
}

void IVOSDKJSBridge::removeResponseDictionary(const std::string& key) {
  processState().responseDictionary->removeObjectForKey(key);
}

std::string IVOSDKJSBridge::authorizeHandleURL(const std::string& url) {
  return evaluateJavascript("iravezi.localresult.handleAuthorizeResult(" + quoted(url) + ")");
}

std::string IVOSDKJSBridge::authorizeInit(const std::string& appId, Value handler) {
  if (!handler.isAbsent()) setPoolObject(kAuthorizeHandlerKey, std::move(handler));
  return evaluateJavascript("iravezi.iauth.init(" + quoted(appId) + ");");
}

std::string IVOSDKJSBridge::authorizeWithPermissions(const std::vector<std::string>& permissions) {
  return evaluateJavascript("iravezi.iauth.login(" + quoted(platform::componentsJoinedByString(permissions, ",")) + ")");
}

std::string IVOSDKJSBridge::setAccessToken(const std::string& token, const std::string& openID, double expirationDate) {
  // The expiry is printed with %f, six decimals: 3600.25 becomes 3600.250000.
  return evaluateJavascript("iravezi.result.loginComplete(" + quoted(token) + "," + quoted(openID) + "," +
                            platform::format("%f", expirationDate) + ")");
}

std::string IVOSDKJSBridge::JSgetUserInfo() { return evaluateJavascript("iravezi_base.getUserInfo()"); }

std::string IVOSDKJSBridge::JSuserGetUserInfo() { return evaluateJavascript("iravezi.result.shouldUserGetUserInfo()"); }

std::string IVOSDKJSBridge::nativeNetworkChanged(const std::string& status) {
  return evaluateJavascript("iravezi.netmonitor.statusChanged(" + quoted(status) + ")");
}

std::string IVOSDKJSBridge::shareMessageToPim(const std::shared_ptr<PimApiMessage>& message) {
  // Parked before the record is built, so it stays in the pool even when the share then fails; a
  // null message parks an empty Value and still calls the script with the record null.
  setPoolObject(kShareMessageKey, message ? Value(message) : Value());
  std::string record = "null";
  if (message) {
    const auto json = values::dicToJson(iravezi_share_record::recordForMessage(*message, *IraveziDataMgr::getInstance()));
    if (!json) return kShareFailed;
    record = values::jsonAsScript(*json);
  }
  // A share the scripts could not run was not made: the caller hears so.
  return evaluateScript("iravezi.share.shareMessageToPim(" + record + ")").value_or(kShareFailed);
}

std::string IVOSDKJSBridge::shareToPim(const std::shared_ptr<PimBaseReq>& request) {
  setPoolObject(kShareRequestKey, request ? Value(platform::ObjectRef(request)) : Value());
  const PimBaseReq* held = request.get();
  // An exact type match: a subclass of SendMessageToPimReq is not taken as a send and answers
  // "-1".
  auto send = held && typeid(*held) == typeid(SendMessageToPimReq)
                  ? std::static_pointer_cast<SendMessageToPimReq>(request)
                  : nullptr;
  if (!send) return "-1";
  return shareMessageToPim(PimApiMessage::messageWithObject(send->message(), PimApiMessage::kTypeSendToPim));
}

platform::DictionaryRef IVOSDKJSBridge::dictionaryWithQuery(const std::string& query) const {
  return values::dictionaryWithQuery(query);
}

void IVOSDKJSBridge::deinit() {
  // JSRunEnv_ and jsUpdateManager_ are kept; with the web view gone, later evaluations answer
  // empty.
  webView_.reset();
  jsBridgeModulePool_.reset();
  // Last: the process's reference may be the one keeping this bridge.
  ProcessState& state = processState();
  if (state.bridge.get() == this) state.bridge.reset();
}

}  // namespace talvenor
