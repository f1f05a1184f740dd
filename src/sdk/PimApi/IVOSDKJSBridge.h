// The Pim SDK's script bridge, one per process: it loads the installed
// script package into the hidden web view (IraveziJSRunEnv serves the
// scripts' calls into native code), lets native code call the scripts'
// fixed functions, keeps the objects the scripts later ask for (the module
// pool, and the process-wide user and response dictionaries) and hands a
// share to the scripts.
//
// Creation reads each file of the package once, under the package
// folder's lock, checks those bytes against the digest "verify.json" lists
// and evaluates the same bytes ("init.js" first): a file changed after the
// package was checked is never evaluated. A downloaded package is checked
// as a whole first; without a usable package there is no bridge. What an
// interrupted install left behind is cleared first, and with no package in
// place the built-in one is installed.
//
// Values put between quotes in script text go through
// iravezi_js_values::quotedLiteral, JSON through jsonAsScript.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/collections.h"
#include "platform/ui/web_view.h"

namespace talvenor {

class IraveziJSRunEnv;
class JsUpdateManager;
class PimApiMessage;
class PimBaseReq;

class IVOSDKJSBridge final {
 public:
  static constexpr const char* kAuthorizeHandlerKey = "authorizeHandler";
  static constexpr const char* kShareRequestKey = "shareToPim_Request";
  static constexpr const char* kShareMessageKey = "shareToPim_Message";
  // What a share answers when it was not made.
  static constexpr const char* kShareFailed = "-1";

  // Makes the process's bridge (replacing the current one); nullptr, and
  // no bridge, when there is no usable package. The URL is not used.
  static std::shared_ptr<IVOSDKJSBridge> initializeWithUpdateManager(
      std::shared_ptr<JsUpdateManager> updateManager, std::shared_ptr<platform::WebView> webView,
      const std::optional<platform::URL>& url, std::weak_ptr<platform::WebViewDelegate> delegate);
  // The process's bridge; nullptr before initialisation, after a failed
  // one and after deinit.
  static std::shared_ptr<IVOSDKJSBridge> shareInstance();

  IVOSDKJSBridge(const IVOSDKJSBridge&) = delete;
  IVOSDKJSBridge& operator=(const IVOSDKJSBridge&) = delete;

  // Evaluates in the hidden web view; the result's text.
  std::string evaluateJavascript(const std::string& script);
  // The same; nullopt when the script fails (or there is no web view).
  std::optional<std::string> evaluateScript(const std::string& script);
  // "<category>.<function>('<callback>','<callback>')" through the
  // process's bridge; YES exactly for "true".
  static bool jsCall(const std::string& function, const std::string& category, const std::string& callback);

  // None removes the entry.
  void setPoolObject(const std::string& key, platform::Value object);
  platform::Value getPoolObject(const std::string& key) const;
  static void addUserDictionary(platform::Value object, const std::string& key);
  static platform::Value getUserDictionary(const std::string& key);
  static void addResponseDictionary(platform::Value object, const std::string& key);
  static platform::Value getResponseDictionary(const std::string& key);
  // Forgets a response once it has been delivered.
  static void removeResponseDictionary(const std::string& key);

  // The fixed script calls; each answers the script's text.
  std::string authorizeHandleURL(const std::string& url);
  std::string authorizeInit(const std::string& appId, platform::Value handler);
  std::string authorizeWithPermissions(const std::vector<std::string>& permissions);
  std::string setAccessToken(const std::string& token, const std::string& openID, double expirationDate);
  std::string JSgetUserInfo();
  std::string JSuserGetUserInfo();
  std::string nativeNetworkChanged(const std::string& status);
  // "iravezi.share.shareMessageToPim(<share record JSON>)", the message
  // parked under kShareMessageKey first; kShareFailed when the record
  // cannot be written or the script fails.
  std::string shareMessageToPim(const std::shared_ptr<PimApiMessage>& message);
  // Parks the request; a SendMessageToPimReq is shared as a type-5
  // message; any other request answers "-1".
  std::string shareToPim(const std::shared_ptr<PimBaseReq>& request);

  platform::DictionaryRef dictionaryWithQuery(const std::string& query) const;

  // The text of a package file, read once, when its bytes have the SHA-1
  // that `digests` ("verify.json") lists for it ("" for bytes that are not
  // UTF-8); none when it is missing or its bytes changed.
  static std::optional<std::string> checkedPackageScript(const std::string& path,
                                                         const platform::DictionaryRef& digests);
  // Drops the process's bridge, the web view, the module pool.
  void deinit();

  const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
  const std::shared_ptr<IraveziJSRunEnv>& JSRunEnv() const { return JSRunEnv_; }
  const std::shared_ptr<JsUpdateManager>& jsUpdateManager() const { return jsUpdateManager_; }

 private:
  IVOSDKJSBridge() = default;
  // Evaluates the package's files; false when there is no usable package.
  bool loadPackage();

  std::shared_ptr<platform::WebView> webView_;
  platform::DictionaryRef jsBridgeModulePool_;
  std::shared_ptr<JsUpdateManager> jsUpdateManager_;
  std::shared_ptr<IraveziJSRunEnv> JSRunEnv_;
};

}  // namespace talvenor
