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
//   IraveziOAuth_scriptApi.cpp    the script API calls (getListAlbum ...)
//   IraveziOAuth_requests.cpp     direct and caller-built requests
//   IraveziOAuth_avatar.cpp       the avatar upload
//   IraveziOAuth_dialogs.cpp      the social dialogs, the story route and
//                                 the dialog page's results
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
#include "platform/foundation/timer.h"
#include "platform/foundation/url.h"
#include "platform/ui/web_view.h"
#include "sdk/IraveziOpenApi_IOS/APIBase.h"
#include "sdk/IraveziOpenApi_IOS/IVAPIRequest.h"
#include "sdk/IraveziOpenApi_IOS/IraveziSessionDelegate.h"
#include "sdk/IraveziOpenApi_IOS/IraveziSocialDialogs.h"
#include "sdk/IraveziOpenApi_IOS/OpenApi.h"
#include "sdk/PimApi/IVLoginViewKit.h"
#include "sdk/PimApi/IVWebViewKitDelegate.h"
#include "sdk/PimApi/IraveziRequest.h"
#include "sdk/PimApi/SetHeadImageViewController.h"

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
                           public IraveziRequestDelegate,
                           public IVAPIRequestOwner,
                           public setHeadImageDelegate,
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
  // NO unless the session is valid and the login's serial is not empty.
  bool getOpenId(const std::string& serial);
  void getOpenIdResponse(const std::shared_ptr<APIResponse>& response);

  // ---- Opened URLs (the client's) ----
  std::optional<bool> handleOpenURL(const platform::URL& url) override;
  std::optional<bool> oldCanhandleOpenURL(const platform::URL& url) override;

  // ---- Helpers ----
  // The text under `key` of a script's dictionary; none when missing or
  // not text.
  static std::optional<std::string> textFor(const platform::DictionaryRef& params, const char* key);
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

  // ---- Further API operations (IraveziOAuth_scriptApi.cpp, _requests.cpp,
  // _avatar.cpp, _dialogs.cpp) ----
  // The script API calls: each parks its parameters (a mutable copy) under
  // its callback name and asks the script; YES when the script takes it.
  // The reply reaches the delegate method named by the callback.
  bool getListAlbum();
  bool getListPhotoWithParams(const platform::DictionaryRef& params);
  bool addShareWithParams(const platform::DictionaryRef& params);
  bool uploadPicWithParams(const platform::DictionaryRef& params);
  bool addAlbumWithParams(const platform::DictionaryRef& params);
  bool addOneBlogWithParams(const platform::DictionaryRef& params);
  bool checkPageFansWithParams(const platform::DictionaryRef& params);
  bool addTopicWithParams(const platform::DictionaryRef& params);
  bool getVipInfo();
  bool getVipRichInfo();
  bool matchNickTips(const platform::DictionaryRef& params);
  bool getIntimateFriends(const platform::DictionaryRef& params);
  // Any call of the script package by the delegate method `key` names.
  bool sendAPIJS(const platform::DictionaryRef& params, const std::string& key);

  // Direct requests under the API base: the parameters (changed in place
  // when mutable) get "format", "oauth_consumer_key" and, while valid, the
  // token and open id; the request is kept (`request()`), started and
  // returned, and its reply goes to `delegate`.
  std::shared_ptr<IraveziRequest> openUrl(const std::string& url, const platform::DictionaryRef& params,
                                          const std::string& httpMethod, std::weak_ptr<IraveziRequestDelegate> delegate);
  // "oauth2.0/<path>" under the API base (GET unless told).
  std::shared_ptr<IraveziRequest> requestWithGraphPath(const std::string& graphPath,
                                                       std::weak_ptr<IraveziRequestDelegate> delegate);
  std::shared_ptr<IraveziRequest> requestWithGraphPath(const std::string& graphPath,
                                                       const platform::DictionaryRef& params,
                                                       std::weak_ptr<IraveziRequestDelegate> delegate);
  std::shared_ptr<IraveziRequest> requestWithGraphPath(const std::string& graphPath,
                                                       const platform::DictionaryRef& params,
                                                       const std::string& httpMethod,
                                                       std::weak_ptr<IraveziRequestDelegate> delegate);
  std::shared_ptr<IraveziRequest> requestWithMethodName(const std::string& methodName,
                                                        const platform::DictionaryRef& params,
                                                        const std::string& httpMethod,
                                                        std::weak_ptr<IraveziRequestDelegate> delegate);
  // The parameters' "method" (taken out) as the path, GET; nullptr and
  // nothing sent without one.
  std::shared_ptr<IraveziRequest> requestWithParams(const platform::DictionaryRef& params,
                                                    std::weak_ptr<IraveziRequestDelegate> delegate);
  const std::shared_ptr<IraveziRequest>& request() const { return request_; }
  // A reply to a request made with the client as its delegate: an open id
  // ("callback( ... );" unwrapped) signs the user in.
  void requestDidLoad(IraveziRequest& request, const platform::Value& result, const platform::Data& data) override;

  // Caller-built requests: sent through an APIBase kept in apiRequests
  // under its sequence number, which becomes the request's key. NO without
  // a valid session and open id, for an empty URL, a method other than GET
  // or POST (any case) and a request that is not idle.
  std::shared_ptr<IVAPIRequest> cgiRequestWithURL(const platform::URL& url, const std::string& method,
                                                  const platform::DictionaryRef& params,
                                                  std::weak_ptr<IVAPIRequestDelegate> callback);
  bool sendAPIRequest(const std::shared_ptr<IVAPIRequest>& request, std::weak_ptr<IVAPIRequestDelegate> callback);
  void onCGIRequestDidResponse(const std::shared_ptr<APIResponse>& response);
  // Cancels and forgets the call under the key (nothing for none).
  void cancelWithRequestKey(const platform::Value& requestKey) override;
  // Cancels and forgets the first call whose user data is `userData` (the
  // same collection or object, or an equal plain value); NO when none is.
  bool cancel(const platform::Value& userData);

  // The avatar upload ({"pic": image, "filename": name}): NO without a
  // valid session and open id; a picture the screen takes opens it (in its
  // own window, or handed out through `viewController`), any other is
  // answered with setUserHeadpicResponse 65536. YES.
  bool setUserHeadpic(const platform::DictionaryRef& params);
  bool setUserHeadpic(const platform::DictionaryRef& params, std::shared_ptr<platform::ViewController>* viewController);
  std::optional<std::int32_t> didFinishedSetUserLocalPic(SetHeadImageViewController& screen,
                                                         const std::shared_ptr<platform::Image>& image,
                                                         const std::string& fileName) override;
  // Closes the screen 0.1 s later.
  std::optional<bool> didCancelled(std::int32_t seq) override;
  void setUserHeadpicResponse(const std::shared_ptr<APIResponse>& response);
  void onTimerCloseTcWindow();

  // The social dialogs: NO without a valid session and open id, and after
  // a parameter alert; otherwise the page or the ZAver command's result.
  bool sendStory(const platform::DictionaryRef& story, const platform::ArrayRef& friendList);
  // The script's story route: "YES" once the story was shown, else "NO".
  std::string sendStoryImple(const platform::DictionaryRef& params);
  bool sendAppInvitationWithDescription(const std::optional<std::string>& description,
                                        const std::optional<std::string>& imageURL,
                                        const std::optional<std::string>& source);
  bool sendChallenge(const std::optional<std::string>& receiver, const std::optional<std::string>& type,
                     const std::optional<std::string>& imageURL, const std::optional<std::string>& message,
                     const std::optional<std::string>& source);
  bool sendGiftRequest(const std::optional<std::string>& receiver, const std::optional<std::string>& exclude,
                       const std::optional<std::string>& specified, long only, const std::optional<std::string>& type,
                       const std::optional<std::string>& title, const std::optional<std::string>& message,
                       const std::optional<std::string>& imageURL, const std::optional<std::string>& source);
  // A navigation of the social kit's page: a result of the reply scheme
  // closes the page and reaches the delegate; other addresses load only
  // over http or https.
  bool socialPageShouldStartLoad(IVWebViewKit& kit, const platform::URLRequest& request);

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
  // Pending web logins: serial text (128 random bits in hex, never a
  // sequence number another application could guess) -> the login's
  // delegate.
  const std::map<std::string, std::weak_ptr<IraveziLoginDelegate>>& loginDict() const { return loginDict_; }

  // Use initWithAppId.
  explicit IraveziOAuth(std::string appId);

 private:
  // The social dialogs' session values; none without a valid session and
  // open id.
  std::optional<iravezi_social::Session> dialogSession() const;
  // The dialog's page (ZAver older than its threshold) or ZAver command.
  bool openDialog(const iravezi_social::Dialog& dialog);
  bool showAvatarScreen(const platform::DictionaryRef& params, std::shared_ptr<platform::ViewController>* viewController);
  // The avatar screen on show: the one handed out, else its window's.
  std::shared_ptr<platform::ViewController> shownAvatarScreen() const;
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
  std::shared_ptr<IraveziRequest> request_;  // the last direct request
  std::shared_ptr<platform::Timer> avatarCloseTimer_;
};

}  // namespace talvenor
