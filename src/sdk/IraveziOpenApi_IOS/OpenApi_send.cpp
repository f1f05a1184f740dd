// OpenApi's pasteboards, requests to the Pim and ZAver applications, the
// installed-application probes and the script side's operations.
#include <algorithm>
#include <cctype>
#include <span>

#include "platform/foundation/bundle.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/percent_escape.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/pasteboard.h"
#include "sdk/IraveziOpenApi_IOS/OpenApi.h"
#include "sdk/IraveziOpenApi_IOS/OpenApi_state.h"
#include "sdk/IraveziOpenApi_IOS/PimAppSettings.h"
#include "sdk/PimApi/JsUpdateVersionController.h"
#include "sdk/PimApi/TcApiTool.h"

namespace talvenor {

namespace {

using open_api::state;
using Entries = std::vector<std::pair<const char*, std::optional<std::string>>>;

// The probe table: each version's URL, newest first.
struct Probe {
  int version;
  const char* url;
};
// Order matters: versionOf returns the first URL the system can open, so the newest installed
// version wins.
constexpr Probe kPimProbes[] = {
    {3, "mpimopensdkapiV2://pimapp"}, {2, "mpimOpensdkSSoLogin://pimapp"}, {1, "mpim://pimapp"}};
constexpr Probe kZAverProbes[] = {{5, "mzaveropensdkapiV2://zvapp"},
                                  {4, "mzaveropensdkapi19://zvapp"},
                                  {3, "mzaveropensdkapi://zvapp"},
                                  {2, "mzaveropensdk://zvapp"},
                                  {1, "mzaver://zvapp"}};

// Text that does not parse as a URL counts as not openable.
bool canOpen(const std::string& text) {
  const auto url = platform::URL::URLWithString(text);
  return url && platform::Application::sharedApplication()->canOpenURL(*url);
}

// For example, a Pim that answers only "mpimOpensdkSSoLogin" yields 2, and a device where nothing
// answers yields 0.
int versionOf(std::span<const Probe> probes) {
  for (const Probe& probe : probes) {
    if (canOpen(probe.url)) return probe.version;
  }
  return 0;
}

// Escaped as UTF-8, made a URL and opened.
bool openEscaped(const std::string& text) {
  const auto url = platform::URL::URLWithString(platform::addingPercentEscapes(text));
  return url && platform::Application::sharedApplication()->openURL(*url);
}

std::string generalFlag(bool general) { return general ? "1" : "0"; }

// A null dictionary, a missing key and a value that is not text all give none.
std::optional<std::string> textFor(const platform::DictionaryRef& params, std::string_view key) {
  const std::string* text = params ? params->objectForKey(key).asString() : nullptr;
  return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
}

std::optional<std::string> displayName() {
  const platform::Value value =
      platform::Bundle::mainBundle()->objectForInfoDictionaryKey(platform::kCFBundleDisplayNameKey);
  const std::string* name = value.asString();
  return name != nullptr ? std::optional<std::string>(*name) : std::nullopt;
}

std::string lowercase(std::string text) {
  // Each byte goes through unsigned char because std::tolower is undefined for negative char
  // values; in the default C locale only ASCII letters change.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool presentAndNotEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

// The request dictionary: the entries in order up to the first missing
// value.
platform::DictionaryRef requestDictionary(const Entries& entries) {
  const auto request = platform::Dictionary::make();
  for (const auto& [key, value] : entries) {
    // For the login entries, a missing scope leaves the dictionary empty even when the app id is
    // present, and a missing display name keeps only scope, app_id and client_id.
    if (!value) break;
    request->setObject(*value, key);
  }
  return request;
}

Entries loginEntries(const std::optional<std::string>& scope, const std::optional<std::string>& appId,
                     const std::optional<std::string>& responseType) {
  // app_id and client_id carry the same id, and app_name is the bundle's display name, read again
  // on each call.
  return {{"scope", scope},           {"app_id", appId},
          {"client_id", appId},       {"app_name", displayName()},
          {"response_type", responseType}};
}

// The request of the script's save operations: with the script package's
// entries and the SDK information.
platform::DictionaryRef scriptRequest(const platform::DictionaryRef& params) {
  // The script's keys differ from the request's: "permission" becomes scope, "appid" fills both
  // ids, and "ResponseType" becomes response_type.
  Entries entries = loginEntries(textFor(params, "permission"), textFor(params, "appid"),
                                 textFor(params, "ResponseType"));
  entries.emplace_back("jsVersion", textFor(params, "jsVersion"));
  entries.emplace_back("bundleId", textFor(params, "bundleId"));
  const auto request = requestDictionary(entries);
  // The SDK information is merged last, after the login entries and the two script entries.
  request->addEntriesFromDictionary(*TcApiTool::SDKInfo());
  return request;
}

std::string joined(const std::vector<std::string>& permissions) {
  std::string scope;
  // A comma goes before each permission once the scope is non-empty, so {"a","b"} gives "a,b".
  for (const std::string& permission : permissions) scope += (scope.empty() ? "" : ",") + permission;
  return scope;
}

// Saves on the general pasteboard under `scheme` or on a new unique one.
std::optional<std::string> saveRequest(const platform::DictionaryRef& data, bool general,
                                       const std::string& scheme) {
  // Both branches record the save through rememberSave, which sets the last pasteboard that the
  // open forms below put into the URL path.
  return general ? OpenApi::saveDictionaryByGeneralPastboardWithSchema(data, scheme)
                 : OpenApi::saveDictionary(data, nullptr);
}

// Form A or C: "<scheme>://<host>/<app scheme>/<pasteboard>?generalpastboard=<flag>".
bool openPimForm(const std::string& scheme, const std::string& host, const std::string& appScheme, bool general) {
  return openEscaped(scheme + "://" + host + "/" + appScheme + "/" + state().lastPasteboard +
                     "?generalpastboard=" + generalFlag(general));
}

// Form B or D: the same with the command as one more segment.
bool openZAverForm(const std::string& scheme, const std::string& host, const std::string& appScheme, bool general,
                   const std::string& command) {
  return openEscaped(scheme + "://" + host + "/" + appScheme + "/" + state().lastPasteboard + "/" + command +
                     "?generalpastboard=" + generalFlag(general));
}

// The script's login request to Pim (form C) or ZAver (form D).
std::string sendScriptRequest(const platform::DictionaryRef& params, bool toZAver) {
  const auto appId = textFor(params, "appid");
  // Both the app id and the bundle's display name must be non-empty, or nothing is saved or
  // opened.
  if (!presentAndNotEmpty(appId) || !presentAndNotEmpty(displayName())) return "false";
  const auto request =
      requestDictionary(loginEntries(textFor(params, "permission"), appId, textFor(params, "ResponseType")));
  // A missing appScheme, or a missing scheme or host below, becomes empty text instead of stopping
  // the request.
  const std::string appScheme = textFor(params, "appScheme").value_or("");
  // The general pasteboard is used only when the peer answers its V2 scheme; otherwise the request
  // goes to a new uniquely named pasteboard.
  const bool general = toZAver ? OpenApi::isZAverSupportGeneralPastboard() : OpenApi::isSupportGeneralPastboard();
  if (!saveRequest(request, general, appScheme)) return "false";
  const bool opened =
      toZAver ? openZAverForm(textFor(params, "ZAverApiScheme").value_or(""), textFor(params, "ZAverHost").value_or(""),
                              appScheme, general, "0")
              : openPimForm(textFor(params, "PimApiScheme").value_or(""), textFor(params, "PimHost").value_or(""),
                            appScheme, general);
  return opened ? "true" : "false";
}

}  // namespace

// ---- Pasteboards ----

std::optional<std::string> OpenApi::saveDictionary(const platform::DictionaryRef& dictionary,
                                                   const std::shared_ptr<platform::Pasteboard>& pasteboard) {
  const auto archive = open_api::archiveDictionary(dictionary);
  // Without a given pasteboard, a new uniquely named one is created on every call.
  const auto board = pasteboard ? pasteboard : platform::Pasteboard::pasteboardWithUniqueName();
  // Returns none when archiving fails, when no pasteboard is available or when the write fails,
  // and nothing is remembered in that case.
  if (!archive || !board || !board->setData(*archive, kPasteboardType)) return std::nullopt;
  open_api::rememberSave(board->name(), false);
  return board->name();
}

std::optional<std::string> OpenApi::saveDictionaryByGeneralPastboard(const platform::DictionaryRef& dictionary) {
  // Uses the scheme recorded in the state, so the item type is the prefix followed by that scheme.
  return saveDictionaryByGeneralPastboardWithSchema(dictionary, state().registeredScheme);
}

std::optional<std::string> OpenApi::saveDictionaryByGeneralPastboardWithSchema(
    const platform::DictionaryRef& dictionary, const std::string& appSchema) {
  const auto archive = open_api::archiveDictionary(dictionary);
  // The prefix is read from the environment on each call; with the default prefix and schema "app"
  // the type is "com.iravezi.app".
  const std::string type = PimAppSettings::current().pasteboardPrefix + appSchema;
  if (!archive || !platform::Pasteboard::generalPasteboard()->setData(*archive, type)) return std::nullopt;
  // The item type itself, not a pasteboard name, becomes the last pasteboard and is returned as
  // the name to send.
  open_api::rememberSave(type, true);
  return type;
}

platform::DictionaryRef OpenApi::getDictionaryFromPasteBoard(const std::string& name) {
  const auto board = platform::Pasteboard::pasteboardWithName(name, false);
  const auto data = board ? board->dataForPasteboardType(kPasteboardType) : std::nullopt;
  // A missing pasteboard or missing data gives nullptr.
  return data ? open_api::unarchiveDictionary(*data) : nullptr;
}

platform::DictionaryRef OpenApi::getDictionaryFromGeneralPasteBoard(const std::string& type) {
  const auto board = platform::Pasteboard::generalPasteboard();
  const auto data = board->dataForPasteboardType(type);
  // The item is cleared right after it is read, so a request on the general pasteboard can be read
  // only once and a second read finds nothing.
  board->setData(std::nullopt, type);
  return data ? open_api::unarchiveDictionary(*data) : nullptr;
}

// ---- Sending ----

bool OpenApi::openPimWithCommand(int command, const std::optional<std::string>&, const platform::DictionaryRef& data) {
  // Requires Pim version 2 or newer, command 0 and the registered scheme declared in the
  // Info.plist. The pasteboard-name parameter is not used; the name comes from the save.
  if (pimVersion() < 2 || command != 0 || !TcApiTool::isRegistSchemeInfoPlistFile(state().registeredScheme)) {
    return false;
  }
  const bool general = isSupportGeneralPastboard();
  // The save must come before the open, because it sets state().lastPasteboard, which openPimForm
  // puts into the URL.
  if (!saveRequest(data, general, state().registeredScheme)) return false;
  return openPimForm("mpimOpensdkSSoLogin", "SSoLogin", state().registeredScheme, general);
}

bool OpenApi::openZAverWithCommand(unsigned command, const std::optional<std::string>& pasteboardName,
                                   const platform::DictionaryRef& data) {
  // The command number becomes its decimal text, so 1 becomes "1" as the last path segment.
  return openZAverWithCommandStr(std::to_string(command), pasteboardName, data);
}

bool OpenApi::openZAverWithCommandStr(const std::string& command, const std::optional<std::string>&,
                                      const platform::DictionaryRef& data) {
  // Requires ZAver version 3 or newer and the registered scheme in the Info.plist; as with Pim,
  // the name parameter is ignored.
  if (zaverVersion() < 3 || !TcApiTool::isRegistSchemeInfoPlistFile(state().registeredScheme)) return false;
  const bool general = isZAverSupportGeneralPastboard();
  if (!saveRequest(data, general, state().registeredScheme)) return false;
  return openZAverForm("mzaveropensdkapi", kAnswerHost, state().registeredScheme, general, command);
}

bool OpenApi::sendCommandToZAver(const std::string& command, const platform::DictionaryRef& params) {
  return openZAverWithCommandStr(command, std::nullopt, params);
}

bool OpenApi::shareWithZAverWithData(const platform::DictionaryRef& data) {
  return openZAverWithCommand(1, std::nullopt, data);
}

std::string OpenApi::sendCommandToPimWith(const platform::DictionaryRef& params) {
  return sendScriptRequest(params, false);
}

std::string OpenApi::sendCommandToZAverWith(const platform::DictionaryRef& params) {
  return sendScriptRequest(params, true);
}

bool OpenApi::authorizeWithPermission(const std::vector<std::string>&, std::weak_ptr<IraveziLoginDelegate>, int) {
  return false;
}

bool OpenApi::niceAuthorizeWithPermission(const std::vector<std::string>& permissions,
                                          std::weak_ptr<IraveziLoginDelegate> delegate, int firstCall,
                                          const std::string& appId) {
  if (appId.empty() || !presentAndNotEmpty(displayName())) return false;
  // The login request always asks for response type "token", with the permissions joined by commas
  // as its scope.
  const auto request = requestDictionary(loginEntries(joined(permissions), appId, "token"));
  // The request is first saved on a new unique pasteboard, and the open chosen below then saves it
  // again in its own way.
  if (!saveDictionary(request, nullptr)) return false;
  // A firstCall of 1 tries Pim first and falls back to ZAver; any other value reverses the order.
  // The second peer is tried only when the first fails.
  const bool opened = firstCall == 1
                          ? openPimWithCommand(0, std::nullopt, request) || openZAverWithCommand(0, std::nullopt, request)
                          : openZAverWithCommand(0, std::nullopt, request) || openPimWithCommand(0, std::nullopt, request);
  // The login delegate is kept only when one of the peers was opened.
  if (opened) setLoginDelegate(std::move(delegate));
  return opened;
}

bool OpenApi::openZAver() {
  if (!isZAverInstalled()) return false;
  const auto url = platform::URL::URLWithString("mzaveropensdk://" + std::string(kAnswerHost) + "/" +
                                                state().registeredScheme + "/");
  return url && platform::Application::sharedApplication()->openURL(*url);
}

// ---- Probes and facts ----

int OpenApi::pimVersion() { return versionOf(kPimProbes); }

int OpenApi::zaverVersion() { return versionOf(kZAverProbes); }

// Only two of the five ZAver schemes are probed here, while zaverVersion checks all five.
bool OpenApi::isZAverInstalled() { return canOpen("mzaveropensdk://zvapp") || canOpen("mzaveropensdkapi://zvapp"); }

// Probes the bare scheme with no host; the pasteboard choice follows from whether Pim answers its
// V2 scheme.
bool OpenApi::isSupportGeneralPastboard() { return canOpen("mpimopensdkapiV2://"); }

bool OpenApi::isZAverSupportGeneralPastboard() { return canOpen("mzaveropensdkapiV2://"); }

bool OpenApi::canParseURL(const platform::URL& url) {
  return platform::Application::sharedApplication()->canOpenURL(url);
}

bool OpenApi::canParseApplicationUrlStr(const std::string& text) { return canOpen(text); }

int OpenApi::js_getSystemOSVersion() {
  return platform::Value(platform::Device::currentDevice().systemVersion()).intValue();
}

bool OpenApi::isPeerScheme(const platform::URL& url) {
  if (!url.scheme()) return false;
  for (std::span<const Probe> probes : {std::span<const Probe>(kPimProbes), std::span<const Probe>(kZAverProbes)}) {
    for (const Probe& probe : probes) {
      const auto probed = platform::URL::URLWithString(probe.url);
      if (probed && lowercase(*probed->scheme()) == lowercase(*url.scheme())) return true;
    }
  }
  return false;
}

// ---- Script operations ----

std::optional<std::string> OpenApi::JS_saveDictionary(const platform::DictionaryRef& params) {
  return saveDictionary(scriptRequest(params), nullptr);
}

std::optional<std::string> OpenApi::JS_saveDictionaryByGeneralPastboardWithSchema(
    const platform::DictionaryRef& params) {
  // The item type uses the script's appScheme (empty when missing), not the registered scheme.
  return saveDictionaryByGeneralPastboardWithSchema(scriptRequest(params),
                                                    textFor(params, "appScheme").value_or(""));
}

bool OpenApi::JS_isSupportPastboard(const platform::DictionaryRef& params) {
  const auto text = textFor(params, "url");
  // A missing url gives false without probing.
  return text && canOpen(*text);
}

// A missing display name gives empty text.
std::string OpenApi::JS_getAppName(const platform::DictionaryRef&) { return displayName().value_or(""); }

std::string OpenApi::JS_openURL(const platform::DictionaryRef& params) {
  const auto text = textFor(params, "url");
  if (!text) return "false";
  // The text is escaped before it is parsed, and the scheme checks below run on the escaped URL.
  const auto url = platform::URL::URLWithString(platform::addingPercentEscapes(*text));
  // A script may open only the peer applications and web pages over https.
  if (!url || !(isPeerScheme(*url) || lowercase(url->scheme().value_or("")) == "https")) return "false";
  return platform::Application::sharedApplication()->openURL(*url) ? "true" : "false";
}

std::string OpenApi::JS_getBundleIdentifier() {
  // Empty text when the bundle has no identifier.
  return platform::Bundle::mainBundle()->bundleIdentifier().value_or("");
}

std::optional<std::string> OpenApi::JS_getJSVersion() { return JsUpdateVersionController::getVersion(); }

}  // namespace talvenor
