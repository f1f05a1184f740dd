// The Pim platform's OAuth sign-in page: a web-view screen that is its own
// kit delegate. It builds the authorisation URL, watches every navigation
// for the token redirect, the cancel link and the request to continue in a
// browser, can hand the sign-in to the Pim browser or the system browser
// and read the reply URL that comes back, and reports the result to its
// login delegate with the serial the sign-in facade gave it.
//
// Replies are recognised by their parts, never by a text they merely
// contain: the token redirect is the redirect address under the scheme
// "auth"; a reply of the reply scheme ("iravezi" + app id) comes to the
// authorisation host's root or to the redirect address. Each must be the
// same endpoint as that address (Tools/share/UrlEndpoint.h: scheme, host
// in any case, port, user part and path), so a look-alike on another port
// or with an "evil@" part is not taken. The browser request is scheme
// "auth", host "browser". A browser reply's script callback ("cb") runs
// only when it is a plain dotted name and only after the reply's serial
// matched a pending sign-in.
//
// Every open sends a fresh random "state"; the in-page token redirect is
// taken only when it carries that state back, so a page cannot sign the
// user in with a token (and open id) it forged. A token redirect the page
// refuses (another state, none, or no usable expiry) is reported, once the
// page has closed, as a failure with the refused-reply error, never as a
// cancel. A browser reply is matched by its serial, which the facade makes
// random.
//
// Make pages with std::make_shared (they hand themselves out as their own
// delegate).
//
// Thread safety: main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/collections.h"
#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/foundation/url.h"
#include "sdk/PimApi/IVWebViewKit.h"
#include "sdk/PimApi/IVWebViewKitDelegate.h"
#include "sdk/PimApi/PimWebViewKit.h"

namespace talvenor {

class IraveziLoginDelegate;
class IVLoginViewKit;

// What the page reports. A failure without an error means the user
// cancelled; a refused token redirect fails with the error of
// IVLoginViewKit::kRefusedReplyErrorDomain.
class IVLoginViewDelegate {
 public:
  virtual ~IVLoginViewDelegate() = default;
  virtual void loginViewKitDidSucceedLogin(IVLoginViewKit&, const std::string& serial) { (void)serial; }
  virtual void loginViewKitDidFailuredWithError(IVLoginViewKit&, const platform::ErrorRef& error,
                                                const std::string& serial) {
    (void)error, (void)serial;
  }
};

class IVLoginViewKit : public IVWebViewKit, public IVWebViewKitDelegate {
 public:
  // The navigations one page may make before the next one is refused.
  static constexpr unsigned kMaxNavigations = 20;
  static constexpr const char* kTokenKey = "token_key";
  static constexpr const char* kErrorPageTitle = "错误";
  static constexpr const char* kNewBrowserScheme = PimWebViewKit::kNewBrowserScheme;
  static constexpr const char* kOldBrowserScheme = PimWebViewKit::kOldBrowserScheme;
  // A script callback name: dotted, at most this long.
  static constexpr std::size_t kMaxCallbackLength = 64;
  // The error of a token redirect the page refused.
  static constexpr const char* kRefusedReplyErrorDomain = "IVLoginViewKitErrorDomain";
  static constexpr long kRefusedReplyErrorCode = 1;

  // What a browser sign-in keeps until its reply comes.
  struct PendingLogin {
    std::string tokenKey;
    std::weak_ptr<IraveziLoginDelegate> newLoginDel;
  };

  IVLoginViewKit();
  // `loginDelegate` is not retained.
  IVLoginViewKit(std::optional<std::string> appId, std::optional<std::string> redirectURI,
                 std::vector<std::string> permissions, std::weak_ptr<IVLoginViewDelegate> loginDelegate);
  ~IVLoginViewKit() override;

  // ---- Signing in ----
  bool openWithAppId(std::optional<std::string> appId, std::optional<std::string> redirectURI,
                     std::vector<std::string> permissions, std::weak_ptr<IVLoginViewDelegate> loginDelegate);
  bool openLogin() { return openWithExtraParams(nullptr); }
  // The in-page sign-in; NO without an app id.
  bool openWithExtraParams(const platform::DictionaryRef& extraParams);
  bool openWithSafari() { return openWithSafariAndExtraParams(nullptr); }
  // The browser sign-in; NO without an app id or serial, with the reply
  // scheme not registered, without multitasking or when no browser opens.
  bool openWithSafariAndExtraParams(const platform::DictionaryRef& extraParams);
  // Shows the page afresh with the token, open id and expiry cleared.
  bool openLoginWithUrl(std::string url, std::string webTitle);

  // ---- Browser replies ----
  bool canHandleOpenURL(const std::optional<platform::URL>& url) const;
  bool handleOpenURL(const std::optional<platform::URL>& url);

  // ---- Helpers ----
  // The base, "?" and "key=value" pairs (values through stringByEncodeUrl)
  // joined by "&", in the dictionary's order; the base alone without one.
  static std::string generateUrlString(const std::string& baseURL, const platform::DictionaryRef& params);
  // "iravezi<app id>://<redirect address>".
  std::string getOwnBaseUrl() const;
  static bool isNewPimBrowserInstall();
  static bool isOldPimBrowserInstall();
  // Evaluates the script in the shown page, then closes the page.
  void doJsFun(const std::string& script);
  // Pairs split at "&" and "="; a value keeps only its text before a
  // further "=" and is percent-unescaped (a piece that does not unescape is
  // skipped). None for an empty text.
  static platform::DictionaryRef parseURLParams(const std::optional<std::string>& query);
  // Whether `name` may be run as a script callback: dotted names of
  // letters, digits, "_" and "$", none starting with a digit.
  static bool isCallbackName(std::string_view name);

  // ---- Data ----
  void setAuthorData(std::optional<std::string> appId, std::optional<std::string> redirectURI,
                     std::vector<std::string> permissions);
  void clearData();
  void cleanUp();

  bool isUseSafari() const { return isUseSafari_; }
  void setIsUseSafari(bool value) { isUseSafari_ = value; }
  bool isBrowserError() const { return isBrowserError_; }
  void setIsBrowserError(bool value) { isBrowserError_ = value; }
  bool isUserCancel() const { return isUserCancel_; }
  void setIsUserCancel(bool value) { isUserCancel_ = value; }
  // A token redirect was refused since the page opened; its close reports
  // the refused-reply error.
  bool isReplyRefused() const { return isReplyRefused_; }
  std::uint32_t loginCount() const { return loginCount_; }
  void setLoginCount(std::uint32_t value) { loginCount_ = value; }
  const std::optional<std::string>& accessToken() const { return accessToken_; }
  const std::optional<std::string>& openId() const { return openId_; }
  const std::optional<platform::Date>& expirationDate() const { return expirationDate_; }
  const std::optional<std::string>& appId() const { return appId_; }
  void setAppId(std::optional<std::string> value) { appId_ = std::move(value); }
  const std::optional<std::string>& redirectURI() const { return redirectURI_; }
  void setRedirectURI(std::optional<std::string> value) { redirectURI_ = std::move(value); }
  const std::vector<std::string>& permissions() const { return permissions_; }
  void setPermissions(std::vector<std::string> value) { permissions_ = std::move(value); }
  std::shared_ptr<IVLoginViewDelegate> loginDelegate() const { return loginDelegate_.lock(); }
  void setLoginDelegate(std::weak_ptr<IVLoginViewDelegate> value) { loginDelegate_ = std::move(value); }
  const platform::DictionaryRef& extraParams() const { return extraParams_; }
  void setExtraParams(platform::DictionaryRef value) { extraParams_ = std::move(value); }
  const std::optional<std::string>& errorUrl() const { return errorUrl_; }
  void setErrorUrl(std::optional<std::string> value) { errorUrl_ = std::move(value); }
  std::shared_ptr<IraveziLoginDelegate> newloginDelegate() const { return newloginDelegate_.lock(); }
  void setNewloginDelegate(std::weak_ptr<IraveziLoginDelegate> value) { newloginDelegate_ = std::move(value); }
  const std::optional<std::map<std::string, PendingLogin>>& loginDict() const { return loginDict_; }
  const std::string& serial() const { return serial_; }
  // The "state" of the latest open ("" before the first).
  const std::string& state() const { return state_; }
  void setSerial(std::string value) { serial_ = std::move(value); }

  // ---- IVWebViewKitDelegate ----
  void webViewKitDidFinishedWithError(IVWebViewKit&, const platform::ErrorRef& error) override;
  void webViewKitDidLoadWithContentError(IVWebViewKit&, const platform::ErrorRef&) override {}
  void webViewKitDidLoadWithNetworkError(IVWebViewKit&, const platform::ErrorRef& error) override;
  std::optional<bool> webViewKitShouldAutorotateToInterfaceOrientation(IVWebViewKit&,
                                                                       platform::InterfaceOrientation) override {
    return true;
  }
  std::optional<bool> webViewKitShouldStartLoadWithRequest(IVWebViewKit&, const platform::URLRequest& request,
                                                           platform::WebViewNavigationType type) override;

 private:
  std::weak_ptr<IVWebViewKitDelegate> selfAsDelegate();
  // The redirect address with the default for none and its scheme cut off.
  void settleRedirectURI();
  // The parameters both flows share, the flow's own ones in `own`.
  platform::DictionaryRef authorizeParams(const std::string& redirect, const platform::DictionaryRef& own,
                                          const platform::DictionaryRef& extraParams) const;
  // Closes the shown page, which then reports through its close.
  void closePage();
  bool isTokenRedirect(const platform::URL& url) const;
  bool isReplySchemeReply(const platform::URL& url) const;
  bool isOwnBaseReply(const platform::URL& url) const;
  void takeInPageToken(const std::string& url);
  void reportFailure(const platform::ErrorRef& error, const std::string& serial);
  void reportSuccess(const std::string& serial);
  void runCallback(const std::string& name, const platform::DictionaryRef& pairs);

  bool isUseSafari_ = false;
  bool isBrowserError_ = false;
  bool isUserCancel_ = false;
  bool isReplyRefused_ = false;
  std::uint32_t loginCount_ = 0;
  std::optional<std::string> accessToken_;
  std::optional<std::string> openId_;
  std::optional<platform::Date> expirationDate_;
  std::optional<std::string> appId_;
  std::optional<std::string> redirectURI_;
  std::vector<std::string> permissions_;
  std::weak_ptr<IVLoginViewDelegate> loginDelegate_;
  platform::DictionaryRef extraParams_;
  std::optional<std::string> errorUrl_;
  std::weak_ptr<IraveziLoginDelegate> newloginDelegate_;
  std::optional<std::map<std::string, PendingLogin>> loginDict_;
  std::string serial_;
  std::string state_;
};

}  // namespace talvenor
