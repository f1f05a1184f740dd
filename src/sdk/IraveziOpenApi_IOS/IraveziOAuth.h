// IraveziOAuth: the Pim sign-in client, the one object of the Pim SDK the
// application makes. It keeps the app id and the application's delegate,
// owns a hidden web view in which the SDK's script package runs, and lets
// that package drive every flow: the client starts an operation by
// evaluating a script call, the package picks the route (the Pim or ZAver
// application, or the web sign-in page), issues its HTTP calls through the
// client's script object "oauth" and reports back through the same object.
//
// The session (access token, open id, expiry) lives in the script: the
// getters read it there and the setters write it there. Every value put
// into script text goes in as a quoted string literal, so a token, open id
// or URL holding a quote stays data.
//
// The class is split by idea over several files:
//   IraveziOAuth.cpp              creation, teardown, class-level entries
//   IraveziOAuth_environment.cpp  the hidden web view, the login counter
//                                 and its rebuild, script calls
//   IraveziOAuth_session.cpp      session values, logout
//   IraveziOAuth_login.cpp        starting a login, both routes, completion
//   IraveziOAuth_statis.cpp       login statistics, the open-id lookup
//   IraveziOAuth_profile.cpp      the user profile and its routes
//   IraveziOAuth_routes.cpp       the "oauth" object and its table
//   IraveziOAuth_http.cpp         the script's HTTP calls and their delivery
//   IraveziOAuth_pages.cpp        script-opened pages, opened-URL routes
// The client's further API operations (the script API calls such as
// getListAlbum, direct and caller-built requests, the avatar upload and the
// social dialogs, with the "sendStoryImple" route) belong in files of
// their own beside these, as members of this class; they reach the calls
// in flight through apiRequests() and callbacks(), ask the script with
// jsCall() and deliver through the routes below.
//
// Thread safety: main thread only. The login counter and the current-client
// reference are process-wide and touched only on the main thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/collections.h"
#include "platform/foundation/date.h"
#include "platform/foundation/url.h"
#include "platform/ui/web_view.h"
#include "sdk/IraveziOpenApi_IOS/APIBase.h"
#include "sdk/IraveziOpenApi_IOS/IraveziSessionDelegate.h"
#include "sdk/IraveziOpenApi_IOS/OpenApi.h"
#include "sdk/PimApi/IVLoginViewKit.h"
#include "sdk/PimApi/IVWebViewKitDelegate.h"

namespace talvenor {

class IVOSDKJSBridge;
class IVUiKit;
class IraveziJSObject;
class IraveziNetworkNotifier;
class IraveziSelectorTable;
class JsUpdateManager;
class SetUserHeaderImageUiKit;

class IraveziOAuth final : public OpenApiClient,
                           public APIRequestTable,
                           public APIBaseDelegate,
                           public IVLoginViewDelegate,
                           public IVWebViewKitDelegate,
                           public platform::WebViewDelegate,
                           public std::enable_shared_from_this<IraveziOAuth> {
 public:
  // The script-package updater's business id.
  static constexpr const char* kUpdateBusinessId = "107";
  // The login that rebuilds the script environment first: every 11th.
  static constexpr int kLoginsPerEnvironment = 10;
  // Where the script package's HTTP calls and the statistics go, under the
  // API base.
  static constexpr const char* kLoginStatisPath = "user/user_login_statis";
  static constexpr const char* kOpenIdGraphPath = "oauth2.0/m_me";
  // The callbacks of the profile calls.
  static constexpr const char* kUserInfoCallback = "getUserInfoResponse:";
  static constexpr const char* kUserInfoNotShowCallback = "getUserInfoNotShowResponse:";
  // The alerts.
  static constexpr const char* kNetworkErrorTitle = "网络错误";
  static constexpr const char* kNetworkErrorMessage = "网络连接不可用。";
  static constexpr const char* kConfigErrorTitle = "配置错误";
  static constexpr const char* kConfigErrorMessage = "应用工程配置错误，scheme没有配置，请参考SDK使用文档";
  static constexpr const char* kAlertButton = "我知道啦";

  // ---- Creation and teardown ----
  // The client for `appId` (a decimal connection app id) with its script
  // environment built; the process's current client from now on.
  static std::shared_ptr<IraveziOAuth> initWithAppId(std::string appId, std::weak_ptr<IraveziSessionDelegate> delegate);
  ~IraveziOAuth() override;
  IraveziOAuth(const IraveziOAuth&) = delete;
  IraveziOAuth& operator=(const IraveziOAuth&) = delete;

  // ---- Opened URLs (class level) ----
  // Whether the SDK recognised and handled the URL (OpenApi routes it).
  static bool HandleOpenURL(const platform::URL& url);
  // Whether the SDK would handle the URL: a message of the Pim-app
  // exchange, or a URL OpenApi takes.
  static bool CanHandleOpenURL(const platform::URL& url);

  // ---- Facts about the peer applications ----
  static bool iphonePimInstalled();
  static bool iphoneZAverInstalled();
  static bool iphonePimSupportSSOLogin();
  static bool iphoneZAverSupportSSOLogin();
  static int sendRespMessageToIraveziApp(const std::shared_ptr<IraveziApiResp>& resp);
  static std::optional<std::string> getIraveziAppInstallUrl(int platform);

  // ---- Logging in ----
  // Starts a login; the flag does not choose the route. Always YES.
  bool authorize(const std::vector<std::string>& permissions, bool inSafari);
  bool authorize(const std::vector<std::string>& permissions, std::optional<std::string> localAppId, bool inSafari);
  // Keeps the permissions and sends the login statistics.
  bool authorize(const std::vector<std::string>& permissions);
  // The login itself: the delegate may replace the permissions; every 11th
  // login of the process rebuilds the script environment first.
  bool authorizeWithPermissions(const std::vector<std::string>& permissions, const platform::DictionaryRef& extraParams,
                                const std::shared_ptr<IraveziLoginDelegate>& delegate, bool inSafari);
  bool reauthorizeWithPermissions(const std::vector<std::string>& permissions);
  // Incremental authorisation ("iravezi.iauth.inAuth"). YES.
  bool incrAuthWithPermissions(const std::vector<std::string>& permissions);
  // The web sign-in page for `appId` with the reply scheme `scheme`; NO
  // when the scheme is not declared, there is no network or the page did
  // not open.
  bool authorizeWithIraveziAppAuthInappId(const std::optional<std::string>& appId,
                                          const std::vector<std::string>& permissions, const std::string& scheme,
                                          const std::optional<std::string>& redirectURI,
                                          const platform::DictionaryRef& extraParams,
                                          const std::shared_ptr<IraveziLoginDelegate>& delegate);
  static std::string authorizeInPimWithParams(const platform::DictionaryRef& params);
  static std::string authorizeInZAverWithParams(const platform::DictionaryRef& params);
  // The web login's network watch: NO (and iraveziDidNotNetWork) when the
  // Pim portal cannot be reached.
  bool StartNotifyNetWork();
  void StopNotifyNetWork();

  // ---- The session ----
  std::optional<std::string> accessToken() const override;
  std::optional<std::string> openId() const override;
  std::optional<platform::Date> expirationDate() const override;
  void setAccessToken(std::optional<std::string> accessToken) override;
  void setOpenId(std::optional<std::string> openId) override;
  void setExpirationDate(std::optional<platform::Date> date) override;
  bool setEncryToken(const std::string& token) override;
  const std::optional<std::string>& encryToken() const { return encryToken_; }
  // The values last set here, which calls hand to APIBase as token and
  // open id (the getters above read the script's).
  const std::optional<std::string>& storedAccessToken() const { return accessToken_; }
  const std::optional<std::string>& storedOpenId() const { return openId_; }
  bool isSessionValid() const;
  bool isOpenIdValid() const;
  // Clears the session; iraveziDidLogout to the session delegate, or to
  // `object` when the delegate does not take it.
  void logout(IraveziSessionDelegate* object);

  // ---- The user profile ----
  bool getUserInfo();
  bool getUserInfoNotShow();
  void getUserInfoNotUserResponse(const std::shared_ptr<APIResponse>& response);
  const std::optional<std::string>& userNick() const { return userNick_; }

  // ---- Login statistics and the open-id lookup ----
  bool userLoginStatis();
  void userLoginStatisResponse(const std::shared_ptr<APIResponse>& response);
  std::string localEncrytedToken() const;
  bool getOpenId(const std::string& serial);
  void getOpenIdResponse(const std::shared_ptr<APIResponse>& response);

  // ---- Opened URLs (the client's) ----
  std::optional<bool> handleOpenURL(const platform::URL& url) override;
  std::optional<bool> oldCanhandleOpenURL(const platform::URL& url) override;

  // ---- Helpers ----
  std::optional<std::string> convertAppId(const std::optional<std::string>& appId) const;
  static platform::DictionaryRef parseURLParams(const std::string& query);
  std::string getOwnBaseUrl() const;
  static std::vector<std::string> getBundleJsPaths();

  // ---- The script environment ----
  void initWithJsSDK();
  void jsRegister();
  // "<category>.<method>('<callback>','<callback>')"; YES for "true".
  bool jsCall(const std::string& method, const std::string& category, const std::string& callback);
  // Evaluates in this client's script environment; "" without one.
  std::string evaluate(const std::string& script) const;
  // `text` as a quoted script string literal.
  static std::string quoted(const std::string& text);
  static platform::Value JSONValue(const std::string& text);
  // The process-wide login counter.
  static int loginCounter();
  static void setLoginCounter(int value);
  // The current client (the single sign-on's login delegate); none when
  // the last one is gone.
  static std::shared_ptr<IraveziOAuth> currentClient();

  // ---- The "oauth" script routes ----
  // The script object, target this client (built once).
  std::shared_ptr<IraveziJSObject> scriptObject();
  void httpGet(const platform::DictionaryRef& params);
  void httpPost(const platform::DictionaryRef& params);
  void localHttpCallback(const std::shared_ptr<APIResponse>& response);
  std::optional<std::string> convertAppIdJs(const platform::DictionaryRef& params);
  void registPimAPIWithPimAppId(const platform::DictionaryRef& params);
  std::string authorizeInappWithParams(const platform::DictionaryRef& params);
  bool authorizeInWebviewKitWithParams(const platform::DictionaryRef& params);
  std::string jsCallHandleOpenUrlByOpenApi(const platform::DictionaryRef& params);
  std::string jsCallHandleOpenURLByOAuth(const platform::DictionaryRef& params);
  void httpJsResponseCallback(const platform::DictionaryRef& params);
  void httpJsResponseCallbackType2(const platform::DictionaryRef& params);
  void httpJsResponseCallbackType3(const platform::DictionaryRef& params);
  void httpJsResponseCallbackUserInfo(const platform::DictionaryRef& params);
  void httpJsResponseNotShowCallbackUserInfo(const platform::DictionaryRef& params);
  bool openNativeWebView(const std::optional<std::string>& url, const std::optional<std::string>& title);
  void openNativeWebViewInMainthread(const platform::DictionaryRef& page);
  void closeNativeWebView();
  // Whether the script may send the token to `url`: a path resolved
  // against the API base, or an absolute http(s) URL on a Pim host. The
  // URL to use; none when refused.
  static std::optional<std::string> resolveScriptURL(const std::string& url);

  // ---- Login delegate (the client itself) ----
  void iraveziDidLogin() override;
  void iraveziDidNotLogin(bool cancelled) override;
  void iraveziDidNotNetWork() override;
  void iraveziDidUpdate();
  void iraveziFailedUpdate();
  bool iraveziNeedPerformReAuth();

  // ---- The open-API calls in flight ----
  bool iraveziNeedPerformIncrAuth(const std::vector<std::string>& permissions) override;
  void deleteAPIRequestBySeq(const std::string& seq) override;
  void apiBaseDidSendBodyData(APIBase& api, long long bytesWritten, long long totalBytesWritten,
                              long long totalBytesExpectedToWrite) override;

  // ---- The web sign-in page ----
  void loginViewKitDidSucceedLogin(IVLoginViewKit& kit, const std::string& serial) override;
  void loginViewKitDidFailuredWithError(IVLoginViewKit& kit, const platform::ErrorRef& error,
                                        const std::string& serial) override;

  // ---- Script-opened pages ----
  std::optional<bool> webViewKitShouldStartLoadWithRequest(IVWebViewKit& kit, const platform::URLRequest& request,
                                                           platform::WebViewNavigationType type) override;
  void webViewKitDidLoadWithNetworkError(IVWebViewKit& kit, const platform::ErrorRef& error) override;

  // ---- The hidden web view (forwarded by the script bridge) ----
  bool webViewShouldStartLoadWithRequest(platform::WebView& webView, const platform::URLRequest& request,
                                         platform::WebViewNavigationType navigationType) override;
  void webViewDidFinishLoad(platform::WebView& webView) override;

  // ---- State ----
  const std::string& appId() const { return appId_; }
  std::shared_ptr<IraveziSessionDelegate> sessionDelegate() const { return sessionDelegate_.lock(); }
  // Keeps the delegate and registers it with OpenApi with this client.
  void setSessionDelegate(std::weak_ptr<IraveziSessionDelegate> delegate);
  const std::optional<std::string>& localAppId() const { return localAppId_; }
  const std::optional<std::string>& redirectURI() const { return redirectURI_; }
  void setRedirectURI(std::optional<std::string> value) { redirectURI_ = std::move(value); }
  const std::vector<std::string>& permissions() const { return permissions_; }
  void setPermissions(std::vector<std::string> value) { permissions_ = std::move(value); }
  const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
  const std::shared_ptr<JsUpdateManager>& jsUpdateManager() const { return jsUpdateManager_; }
  const std::shared_ptr<IVLoginViewKit>& loginViewKit() const { return loginViewKit_; }
  const std::shared_ptr<IVUiKit>& ivJSUiKit() const { return ivJSUiKit_; }
  const std::shared_ptr<IVUiKit>& ivUiKit() const { return ivUiKit_; }
  void setIvUiKit(std::shared_ptr<IVUiKit> kit) { ivUiKit_ = std::move(kit); }
  const std::shared_ptr<SetUserHeaderImageUiKit>& setUserHeaderImageKit() const { return setUserHeaderImageKit_; }
  void setSetUserHeaderImageKit(std::shared_ptr<SetUserHeaderImageUiKit> kit) {
    setUserHeaderImageKit_ = std::move(kit);
  }
  bool userGetUserInfo() const { return userGetUserInfo_; }
  void setUserGetUserInfo(bool value) { userGetUserInfo_ = value; }
  const IraveziNetworkNotifier& networkNotifier() const { return *networkNotifier_; }
  // Sequence number text -> the call in flight.
  std::map<std::string, std::shared_ptr<APIBase>>& apiRequests() { return apiRequests_; }
  // Sequence number text -> the script's callback name.
  std::map<std::string, std::string>& callbacks() { return callbacks_; }
  // Pending web logins: serial text -> the login's delegate.
  const std::map<std::string, std::weak_ptr<IraveziLoginDelegate>>& loginDict() const { return loginDict_; }

  // Use initWithAppId.
  explicit IraveziOAuth(std::string appId);

 private:
  // The steps of creation that need the client shared.
  void create(std::weak_ptr<IraveziSessionDelegate> delegate);
  // jsRegister and "iravezi.iauth.init(...)".
  void registerAndInit();
  // A call whose response goes to `receiver`, kept in apiRequests until
  // its response is handled.
  std::shared_ptr<APIBase> newCall(void (IraveziOAuth::*receiver)(const std::shared_ptr<APIResponse>&),
                                   const std::string& httpMethod, platform::Value userData = {});
  // Whether this client's script bridge is up.
  bool hasEnvironment() const;
  // The process's current-client reference.
  static std::weak_ptr<IraveziOAuth>& currentClientReference();
  // The profile routes' common part; `mayCallDelegate` for the shown one.
  void deliverUserInfo(const platform::DictionaryRef& params, bool mayCallDelegate);
  // The parked response for the route's "key" with its call forgotten;
  // none when nothing is parked.
  std::shared_ptr<APIResponse> takeParkedResponse(const platform::DictionaryRef& params);
  // httpGet and httpPost.
  void sendScriptRequest(const platform::DictionaryRef& params, const std::string& method,
                         const platform::DictionaryRef& body);
  static void showAlert(const std::string& title, const std::string& message);

  std::string appId_;
  std::weak_ptr<IraveziSessionDelegate> sessionDelegate_;
  std::optional<std::string> accessToken_;
  std::optional<std::string> openId_;
  std::optional<platform::Date> expirationDate_;
  std::optional<std::string> localAppId_;
  std::optional<std::string> redirectURI_;
  std::vector<std::string> permissions_;
  std::optional<std::string> encryToken_;
  std::optional<std::string> userNick_;
  bool userGetUserInfo_ = false;

  std::shared_ptr<platform::WebView> webView_;
  std::weak_ptr<IVOSDKJSBridge> bridge_;  // the process keeps it
  std::shared_ptr<JsUpdateManager> jsUpdateManager_;
  std::shared_ptr<IraveziSelectorTable> routes_;
  std::shared_ptr<IraveziJSObject> scriptObject_;
  std::unique_ptr<IraveziNetworkNotifier> networkNotifier_;

  std::map<std::string, std::shared_ptr<APIBase>> apiRequests_;
  std::map<std::string, std::string> callbacks_;
  std::map<std::string, std::weak_ptr<IraveziLoginDelegate>> loginDict_;
  std::shared_ptr<IVLoginViewKit> loginViewKit_;
  std::shared_ptr<IVUiKit> ivUiKit_;
  std::shared_ptr<IVUiKit> ivJSUiKit_;
  std::shared_ptr<SetUserHeaderImageUiKit> setUserHeaderImageKit_;
};

}  // namespace talvenor
