// OpenApi: the single sign-on exchange with the Pim and ZAver applications
// and the routing of the URLs with which they answer.
//
// A login request is a dictionary archived onto a pasteboard (a new one of
// a unique name, or the general pasteboard under the vendor prefix and a
// scheme); the other application is opened through its URL scheme with
// the pasteboard named in the URL. It answers by opening the registered
// scheme ("iravezi" + the app id) with host "zvapp" and path
// "/<segment>/<command>", the answer dictionary on the pasteboard the
// request used. OpenApi hands token values to the login object (the "old
// API object", `OpenApiClient`) and API results to the application's
// delegate (`IraveziSessionDelegate`). It also offers the SDK's script
// side small services ("openapi" and "openApi").
//
// An answer is read only while a request saved by this process waits for
// it, only from the medium that request used, and the item is removed
// once read: another application cannot plant an answer unasked. Answers
// are unarchived with an allow-list (`APIResponse` besides the platform's
// values) within the platform's limits. Every answer path answers YES, as
// callers expect, whether or not it changed anything.
//
// The class-level state is one set per process; the delegates and the old
// API object are held weakly.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"
#include "sdk/IraveziOpenApi_IOS/IraveziSessionDelegate.h"

namespace talvenor::platform {
class Pasteboard;
}  // namespace talvenor::platform

namespace talvenor {

class IraveziJSObject;
class IraveziJSRunEnv;
class IraveziScriptTarget;

// The login object as OpenApi sees it: it takes the token values of a
// sign-on answer, hears how the login ended, and gets the URLs OpenApi
// does not route itself.
class OpenApiClient : public IraveziLoginDelegate {
 public:
  virtual void setOpenId(std::optional<std::string> openId) = 0;
  virtual void setAccessToken(std::optional<std::string> accessToken) = 0;
  virtual void setExpirationDate(std::optional<platform::Date> date) = 0;
  virtual std::optional<std::string> openId() const = 0;
  virtual std::optional<std::string> accessToken() const = 0;
  virtual std::optional<platform::Date> expirationDate() const = 0;
  // setEncryToken:; false when the client does not have the method.
  virtual bool setEncryToken(const std::string& token) { return (void)token, false; }
  // handleOpenURL: and oldCanhandleOpenURL:; none when the client does not
  // have the method.
  virtual std::optional<bool> handleOpenURL(const platform::URL& url) { return (void)url, std::nullopt; }
  virtual std::optional<bool> oldCanhandleOpenURL(const platform::URL& url) { return (void)url, std::nullopt; }
};

class OpenApi final {
 public:
  OpenApi() = delete;

  // The item type of a unique pasteboard's payload.
  static constexpr const char* kPasteboardType = "zvappDataType";
  // The host of every answer URL.
  static constexpr const char* kAnswerHost = "zvapp";
  // Lifetime of a token whose answer names none: 30 days.
  static constexpr double kDefaultLifetimeSeconds = 2592000;

  // ---- Registration and routing ----
  // The registered scheme becomes "iravezi" + the app id; YES.
  static bool registerApp(const std::string& appId);
  // Keeps the delegate and the old API object (weakly), then registerApp.
  static bool registerApp(const std::string& appId, std::weak_ptr<IraveziSessionDelegate> delegate,
                          std::weak_ptr<OpenApiClient> oldApi);
  // Sets the login delegate (the login object does when it is made).
  static void setLoginDelegate(std::weak_ptr<IraveziLoginDelegate> delegate);
  // Forgets the old API object, the delegate, the login delegate and a
  // request waiting for its answer.
  static void clearParam();
  // "" until registerApp.
  static std::string registeredScheme();
  // The name or type the latest save wrote.
  static std::string lastPasteboard();

  // The application's entry for every opened URL: messages of the Pim-app
  // message layer go there, answers of the registered scheme with host
  // "zvapp" are read here, every other URL goes to the old API object (NO
  // without one). A URL is handled once: a handling of the same URL that
  // starts while it is in hand (a route that came back to it) answers NO.
  static bool handleOpenURL(const platform::URL& url);
  static bool canHandleOpenURL(const platform::URL& url);
  // Reads an answer of the registered scheme (NO for another scheme).
  static bool processMessage(const platform::URL& url);
  // The same for the script side, which hands the URL text (unescaped) and
  // the login object; no scheme test, and `handler` stands in for the old
  // API object and the login delegate. A URL that is no answer (not three
  // path parts) answers NO instead of going back to the handler, whose
  // handling is the script that called; so does a URL already in hand.
  static bool processMessageCallByOAuth(const std::string& urlText, const std::shared_ptr<OpenApiClient>& handler);
  // {"urlStr"}: "NO" for no URL or a message the Pim-app layer took, else
  // "YES" (the script goes on with it).
  static std::string handleOpenUrlJudge(const platform::DictionaryRef& params);
  // "true" when any value is the text of a URL that can be opened.
  static std::string isAppVersion(const platform::DictionaryRef& params);

  // ---- Pasteboards ----
  // The archive under "zvappDataType" on `pasteboard`, or on a new unique
  // one when none; its name (none when nothing could be written).
  static std::optional<std::string> saveDictionary(const platform::DictionaryRef& dictionary,
                                                   const std::shared_ptr<platform::Pasteboard>& pasteboard);
  // The archive on the general pasteboard under the vendor prefix + the
  // registered scheme (or `appSchema`); the type.
  static std::optional<std::string> saveDictionaryByGeneralPastboard(const platform::DictionaryRef& dictionary);
  static std::optional<std::string> saveDictionaryByGeneralPastboardWithSchema(
      const platform::DictionaryRef& dictionary, const std::string& appSchema);
  // The dictionary on the named pasteboard (never created); nullptr when
  // there is none or it is refused.
  static platform::DictionaryRef getDictionaryFromPasteBoard(const std::string& name);
  // The dictionary under the type on the general pasteboard, which is
  // cleared after reading.
  static platform::DictionaryRef getDictionaryFromGeneralPasteBoard(const std::string& type);

  // ---- Sending ----
  // A login request to Pim (form A): NO unless Pim is version 2 or newer,
  // the command is 0 and the registered scheme is declared.
  static bool openPimWithCommand(int command, const std::optional<std::string>& pasteboardName,
                                 const platform::DictionaryRef& data);
  // A command to ZAver (form B): NO unless ZAver is version 3 or newer and
  // the registered scheme is declared.
  static bool openZAverWithCommand(unsigned command, const std::optional<std::string>& pasteboardName,
                                   const platform::DictionaryRef& data);
  static bool openZAverWithCommandStr(const std::string& command, const std::optional<std::string>& pasteboardName,
                                      const platform::DictionaryRef& data);
  static bool sendCommandToZAver(const std::string& command, const platform::DictionaryRef& params);
  // Command 1 (story share) to ZAver.
  static bool shareWithZAverWithData(const platform::DictionaryRef& data);
  // Script-built login requests (forms C and D): "true" when opened.
  static std::string sendCommandToPimWith(const platform::DictionaryRef& params);
  static std::string sendCommandToZAverWith(const platform::DictionaryRef& params);
  // Always NO; sends nothing.
  static bool authorizeWithPermission(const std::vector<std::string>& permissions,
                                      std::weak_ptr<IraveziLoginDelegate> delegate, int firstCall);
  // A login request with response type "token", to Pim then ZAver when
  // `firstCall` is 1, else ZAver first; the delegate hears the result.
  static bool niceAuthorizeWithPermission(const std::vector<std::string>& permissions,
                                          std::weak_ptr<IraveziLoginDelegate> delegate, int firstCall,
                                          const std::string& appId);
  // Opens ZAver (form E); NO unless it is installed.
  static bool openZAver();

  // ---- Probes and facts ----
  static int pimVersion();
  static int zaverVersion();
  static bool isZAverInstalled();
  static bool isSupportGeneralPastboard();
  static bool isZAverSupportGeneralPastboard();
  static bool canParseURL(const platform::URL& url);
  static bool canParseApplicationUrlStr(const std::string& text);
  static std::string getSupportingMaxApiVersion() { return "10.0"; }
  static std::string getApiVersion() { return "1.1"; }
  static std::string getZAverInstallUrl() { return ""; }
  // The major system version.
  static int js_getSystemOSVersion();
  // Whether the URL's scheme is one of the Pim and ZAver schemes probed.
  static bool isPeerScheme(const platform::URL& url);

  // ---- Script operations ("openapi") ----
  // {"permission", "appid", "ResponseType", "bundleId", "jsVersion"}: the
  // request with the SDK information, on a unique pasteboard; its name.
  static std::optional<std::string> JS_saveDictionary(const platform::DictionaryRef& params);
  // The same on the general pasteboard under the script's "appScheme".
  static std::optional<std::string> JS_saveDictionaryByGeneralPastboardWithSchema(
      const platform::DictionaryRef& params);
  static bool JS_isSupportPastboard(const platform::DictionaryRef& params);
  static std::string JS_getAppName(const platform::DictionaryRef& params);
  // {"url"}: "true" when opened. Only the Pim and ZAver schemes and https
  // URLs are opened.
  static std::string JS_openURL(const platform::DictionaryRef& params);
  static std::string JS_getBundleIdentifier();
  static std::optional<std::string> JS_getJSVersion();

  // ---- Registration with the scripts' run environment ----
  // The class as a script target (one per process, kept for the process's
  // life, since script objects hold their targets weakly).
  static std::shared_ptr<IraveziScriptTarget> scriptTarget();
  // The script object "openApi" or "openapi" with its functions.
  static std::shared_ptr<IraveziJSObject> scriptObject(const std::string& name);
  // Registers the script objects "openApi" (isAppVersion,
  // handleOpenUrlJudge) and "openapi" (the operations above) on `env`;
  // NO when either could not be registered.
  static bool registerScriptObjects(IraveziJSRunEnv& env);

  // ---- Query parsing ----
  // The pairs after the first `separator` split on "&" and "="; pieces
  // that are not exactly two parts or have an empty key are skipped; keys
  // and values unescaped as UTF-8 (pieces whose escapes are broken are
  // skipped); a later key replaces an earlier one.
  static platform::DictionaryRef dictionaryByParseUrlFromSeparator(const std::optional<std::string>& text,
                                                                   const std::string& separator);
};

}  // namespace talvenor
