/*
 * Serves the native side of the operations the Pim bridge script calls. Each operation reads the
 * share message pooled in IVOSDKJSBridge (pendingMessage) or the SDK's settings, and answers with
 * "YES"/"NO" text, an integer code or other text. scriptOperations lists, per operation, its
 * native selector, script name, type codes and work. scriptTarget registers those selectors once
 * in a shared IraveziSelectorTable, and scriptObject exports each one under its script name. The
 * js_ methods outside that table are called natively only.
 */
#include "sdk/PimApi/JSPimApi.h"

#include <cctype>
#include <functional>
#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/foundation/lenient_number.h"
#include "platform/foundation/url.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "sdk/PimApi/IVOSDKJSBridge.h"
#include "sdk/PimApi/IraveziJSObject.h"
#include "sdk/PimApi/IraveziJSValues.h"
#include "sdk/PimApi/PimApi.h"
#include "sdk/PimApi/PimApiDatastore.h"
#include "sdk/PimApi/PimApiLog.h"
#include "sdk/PimApi/PimApiMessage.h"
#include "sdk/PimApi/PimApiMessageAndUrlConverter.h"
#include "sdk/PimApi/PimApiPreviewTasks.h"
#include "sdk/PimApi/PimArchiving.h"
#include "sdk/PimApi/PimOpenApiUtility.h"
#include "sdk/PimApi/PimWebViewKit.h"
#include "sdk/PimApi/TcApiTool.h"

namespace talvenor {

namespace {

const char* yesNo(bool value) {
  return value ? "YES" : "NO";
}

// Text that does not parse as a URL gives none, as does no text.
std::optional<platform::URL> urlOf(const std::optional<std::string>& text) {
  return text ? platform::URL::URLWithString(*text) : std::nullopt;
}

template <typename T>
std::shared_ptr<T> pendingObject() {
  // The object is cast to T by its dynamic type, so a message of another kind, or no pending
  // message, gives nullptr.
  auto message = JSPimApi::pendingMessage();
  return message ? std::dynamic_pointer_cast<T>(message->object()) : nullptr;
}

// A size check of the pending share: the first fault is logged.
bool passes(const char* fault) {
  // Each check returns at most one fault, the first it finds, so at most one line is logged.
  if (!fault) return true;
  PIM_API_LOG("%s", fault);
  return false;
}

// The fault of a preview larger than a share may carry; none when it fits
// or there is none.
const char* previewFault(const OptionalBytes& preview) {
  // A preview of exactly kMaxPreviewBytes still passes; only a larger one fails.
  return preview && preview->size() > JSPimApi::kMaxPreviewBytes ? "param error: preview image data is too big"
                                                                 : nullptr;
}

// The checks of an image or a file: its data present, not empty and not
// too large, then the preview.
const char* dataFault(const std::shared_ptr<PimApiExtendObject>& object, const char* missing, const char* tooBig) {
  const OptionalBytes* data = object ? &object->data() : nullptr;
  // Checks run in order. An absent object, absent data or empty data gives `missing`; data over
  // kMaxLargeDataBytes gives `tooBig`; only then is the preview checked. Data and preview that are
  // both too big report only the data.
  if (!data || !*data || (*data)->empty()) return missing;
  if ((*data)->size() > JSPimApi::kMaxLargeDataBytes) return tooBig;
  return previewFault(object->previewImageData());
}

// The large data of an image or a file kind.
void layExtendObjectData() {
  // Images and files share this because both are read as PimApiExtendObject; a pending message of
  // another kind writes nothing.
  if (auto object = pendingObject<PimApiExtendObject>()) {
    PimApiMessageAndUrlConverter::setPasteBoardPrevImageData(object->previewImageData(), object->data(),
                                                             object->imageDataArray());
  }
}

std::optional<std::string> textArgument(const std::vector<platform::Value>& arguments, std::size_t index) {
  // A missing argument or one that is not a string gives none, which the operations treat like no
  // text.
  if (index >= arguments.size()) return std::nullopt;
  const std::string* text = arguments[index].asString();
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

// One scripted operation: its selector, script name, type codes and work.
struct ScriptOperation {
  const char* selector;
  const char* scriptName;
  // resultCode and argumentCodes take the constants below and are passed as they stand to
  // transformNativeMethod.
  int resultCode;
  std::vector<int> argumentCodes;
  IraveziSelectorTable::Method method;
};

constexpr int kText = 1;
constexpr int kDictionary = 2;
constexpr int kInteger = 5;
constexpr int kNone = 9;

const std::vector<ScriptOperation>& scriptOperations() {
  using Arguments = const std::vector<platform::Value>&;
  // Built once on first call. scriptTarget and scriptObject both walk this table, so an operation
  // added here is registered and exported together. Every method receives the argument vector,
  // which operations without arguments ignore.
  static const std::vector<ScriptOperation> operations = {
      {"js_isRegistScheme",
       "isRegistScheme",
       kText,
       {},
       [](Arguments) { return platform::Value(JSPimApi::js_isRegistScheme()); }},
      {"js_checkPimApiURLMessage",
       "checkPimApiURLMessage",
       kText,
       {},
       [](Arguments) { return platform::Value(JSPimApi::js_checkPimApiURLMessage()); }},
      {"js_resendUrlObjectSyncShare",
       "resendUrlObjectSyncShare",
       kInteger,
       {},
       [](Arguments) { return platform::Value(JSPimApi::js_resendUrlObjectSyncShare()); }},
      {"js_getPimScheme",
       "getPimScheme",
       kText,
       {},
       [](Arguments) { return platform::Value(JSPimApi::js_getPimScheme()); }},
      {"js_getAPPName", "getAppName", kText, {}, [](Arguments) { return platform::Value(JSPimApi::js_getAPPName()); }},
      {"setImageObjectPasteBoardDatas",
       "setImageObjectPasteBoardDatas",
       kNone,
       {},
       [](Arguments) {
         JSPimApi::setImageObjectPasteBoardDatas();
         return platform::Value();
       }},
      {"setURLObjectPasteBoardDatas",
       "setURLObjectPasteBoardDatas",
       kNone,
       {},
       [](Arguments) {
         JSPimApi::setURLObjectPasteBoardDatas();
         return platform::Value();
       }},
      {"setExtendObjectPasteBoardDatas",
       "setExtendObjectPasteBoardDatas",
       kNone,
       {},
       [](Arguments) {
         JSPimApi::setExtendObjectPasteBoardDatas();
         return platform::Value();
       }},
      {"setCommonObjectPasteBoardDatas",
       "setCommonObjectPasteBoardDatas",
       kNone,
       {},
       [](Arguments) {
         JSPimApi::setCommonObjectPasteBoardDatas();
         return platform::Value();
       }},
      {"js_getSDKInfo", "getSDKInfo", kText, {}, [](Arguments) { return platform::Value(JSPimApi::js_getSDKInfo()); }},
      {"js_openH5PimToShare:",
       "openH5Pim",
       kInteger,
       {kText},
       [](Arguments arguments) { return platform::Value(JSPimApi::js_openH5PimToShare(textArgument(arguments, 0))); }},
      {"js_openURL:",
       "openURL",
       kInteger,
       {kText},
       [](Arguments arguments) { return platform::Value(JSPimApi::js_openURL(textArgument(arguments, 0))); }},
      {"js_isLargeDataLengthLegal:",
       "isLargeDataLengthLegal",
       kText,
       {kText},
       [](Arguments arguments) {
         return platform::Value(JSPimApi::js_isLargeDataLengthLegal(textArgument(arguments, 0)));
       }},
      {"js_appCanOpenURL:",
       "appCanOpenURL",
       kText,
       {kDictionary},
       [](Arguments arguments) {
         // A missing first argument, or one that is not a dictionary, passes nullptr to
         // js_appCanOpenURL.
         return platform::Value(JSPimApi::js_appCanOpenURL(arguments.empty() ? nullptr : arguments[0].asDictionary()));
       }},
  };
  return operations;
}

}  // namespace

std::shared_ptr<PimApiMessage> JSPimApi::pendingMessage() {
  auto bridge = IVOSDKJSBridge::shareInstance();
  // No bridge, or no pooled PimApiMessage under the share key, gives nullptr.
  return bridge ? bridge->getPoolObject(IVOSDKJSBridge::kShareMessageKey).asObjectOf<PimApiMessage>() : nullptr;
}

std::string JSPimApi::js_isRegistScheme() {
  const auto& scheme = PimApiDatastore::instance().scheme();
  // A scheme that is absent or empty answers "NO".
  return yesNo(scheme && !scheme->empty());
}

std::string JSPimApi::js_checkPimApiURLMessage() {
  return yesNo(PimApi::checkPimApiURLMessage(pendingMessage()));
}

int JSPimApi::js_resendUrlObjectSyncShare() {
  auto message = pendingMessage();
  auto link = message ? std::dynamic_pointer_cast<PimApiURLObject>(message->object()) : nullptr;
  // A download starts only for a link message that is not already tied to a task and has a preview
  // URL but no preview bytes yet. Every other case reports not started.
  if (!link || message->isAssociatedWithTask() || !link->previewImageURL() || link->previewImageData()) {
    return kPreviewDownloadNotStarted;
  }
  auto task = PimApiTaskDownloadURLObjectPreviewData::initWithURLMessage(message);
  // postOnMainThread's result decides between the two codes.
  return task->postOnMainThread() ? kPreviewDownloadStarted : kPreviewDownloadNotStarted;
}

std::string JSPimApi::js_getPimScheme() {
  return PimApiDatastore::instance().scheme().value_or("");
}

std::string JSPimApi::js_getAPPName() {
  auto bundle = platform::Bundle::mainBundle();
  // The localized Info dictionary is searched before the plain one, and the first string
  // CFBundleDisplayName wins. If neither has one, kDefaultAppName is returned.
  for (const platform::DictionaryRef& info : {bundle->localizedInfoDictionary(), bundle->infoDictionary()}) {
    const std::string* name = info ? info->objectForKey("CFBundleDisplayName").asString() : nullptr;
    if (name) return *name;
  }
  return kDefaultAppName;
}

void JSPimApi::setImageObjectPasteBoardDatas() {
  layExtendObjectData();
}

void JSPimApi::setExtendObjectPasteBoardDatas() {
  layExtendObjectData();
}

void JSPimApi::setURLObjectPasteBoardDatas() {
  if (auto link = pendingObject<PimApiURLObject>()) {
    // A link has no large data, so only its preview and image list go to the pasteboard.
    PimApiMessageAndUrlConverter::setPasteBoardPrevImageData(link->previewImageData(), std::nullopt,
                                                             link->imageDataArray());
  }
}

void JSPimApi::setCommonObjectPasteBoardDatas() {
  if (auto content = pendingObject<PimApiCommonContentObject>()) {
    // The common content object is archived whole as the data part, with no preview and no image
    // list.
    PimApiMessageAndUrlConverter::setPasteBoardPrevImageData(
        std::nullopt, pim_archiving::archive(platform::Value(content->toDictionary())), nullptr);
  }
}

std::string JSPimApi::js_getSDKInfo() {
  // SDK info that cannot be turned into JSON gives "".
  return iravezi_js_values::dicToJson(TcApiTool::SDKInfo()).value_or("");
}

int JSPimApi::js_openH5PimToShare(const std::optional<std::string>& text) {
  auto url = urlOf(text);
  auto application = platform::Application::sharedApplication();
  // Returns 0 only when a URL was given, the device supports multitasking, and the URL both can be
  // and was opened; the checks stop at the first that fails, and any failure gives 1.
  if (url && platform::Device::currentDevice().isMultitaskingSupported() && application->canOpenURL(*url) &&
      application->openURL(*url)) {
    return 0;
  }
  return 1;
}

int JSPimApi::js_openURL(const std::optional<std::string>& text) {
  auto url = urlOf(text);
  if (!url) {
    PIM_API_LOG("param error: illegal object param");
    return kIllegalURL;
  }
  // Missing or unparsable text gives kIllegalURL. Otherwise the result is 0 when
  // PimOpenApiUtility::openURL returns 0, and -1 for anything else.
  return PimOpenApiUtility::openURL(url) == 0 ? 0 : -1;
}

std::string JSPimApi::js_isLargeDataLengthLegal(const std::optional<std::string>& kind) {
  // "img" and "file" run the same checks and differ only in the logged text.
  if (kind == "img") {
    return yesNo(passes(dataFault(pendingObject<PimApiExtendObject>(), "param error: image data is nil",
                                  "param error: image data is too big")));
  }
  if (kind == "file") {
    return yesNo(passes(
        dataFault(pendingObject<PimApiExtendObject>(), "param error: data is nil", "param error: data is too big")));
  }
  if (kind == "url") {
    auto link = pendingObject<PimApiURLObject>();
    // A "url" check with no pending link passes, since only the preview size is checked.
    return yesNo(passes(link ? previewFault(link->previewImageData()) : nullptr));
  }
  // An absent kind, or any kind other than "img", "file" or "url", passes with "YES".
  return "YES";
}

std::string JSPimApi::js_appCanOpenURL(const platform::DictionaryRef& dictionary) {
  return yesNo(PimApi::appCanOpenURL(dictionary));
}

std::string JSPimApi::js_isPimInstalled() {
  return yesNo(PimApi::isPimInstalled());
}

std::string JSPimApi::js_isPimSupportApi() {
  return yesNo(PimApi::isPimSupportApi());
}

std::string JSPimApi::js_isPimSupportApiForWallet() {
  return yesNo(PimApi::isPimSupportApiForWallet());
}

std::string JSPimApi::js_isPimSupportApiGeneralPastboard() {
  return yesNo(PimApiDatastore::instance().isPimSupportApiGeneralPastboard());
}

std::string JSPimApi::js_getPimInstallURL() {
  return PimApi::getPimInstallURL();
}

std::string JSPimApi::js_isPimAppSatisfy(const std::optional<std::string>& text) {
  return yesNo(PimOpenApiUtility::canOpenURL(urlOf(text)));
}

int JSPimApi::js_handleWPAMessageShare(const std::optional<std::string>& text) {
  // If the URL cannot be opened, the install URL is opened instead; the result is 0 either way.
  if (PimOpenApiUtility::openURL(urlOf(text)) != 0) {
    PimOpenApiUtility::openURL(platform::URL::URLWithString(PimApi::getPimInstallURL()));
  }
  return 0;
}

int JSPimApi::js_sendMessageToPim(const std::shared_ptr<PimApiMessage>& message) {
  auto bridge = IVOSDKJSBridge::shareInstance();
  // The bridge's answer is converted with lenientInt; with no bridge the result is 0.
  return bridge ? platform::lenientInt(bridge->shareMessageToPim(message)) : 0;
}

// Accepts optional blanks, one optional sign, at least one digit, then only blanks. " 42 " and
// "-7" pass, while "+", "4a", "" and "1 2" fail. Any number of digits passes, since no value is
// formed.
bool JSPimApi::isPureInt(const std::string& text) {
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  };
  skipBlanks();
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t digits = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i == digits) return false;
  skipBlanks();
  return i == text.size();
}

bool JSPimApi::isNewPimBrowserInstall() {
  return PimWebViewKit::instance()->isNewPimBrowserInstall();
}

bool JSPimApi::isOldPimBrowserInstall() {
  return PimWebViewKit::instance()->isOldPimBrowserInstall();
}

std::shared_ptr<IraveziScriptTarget> JSPimApi::scriptTarget() {
  // Built once, with C++ static initialisation making that thread-safe, and shared by every script
  // object.
  static const std::shared_ptr<IraveziScriptTarget> target = [] {
    auto table = std::make_shared<IraveziSelectorTable>("JSPimApi");
    for (const ScriptOperation& operation : scriptOperations()) table->addMethod(operation.selector, operation.method);
    return table;
  }();
  return target;
}

std::shared_ptr<IraveziJSObject> JSPimApi::scriptObject() {
  auto object = std::make_shared<IraveziJSObject>();
  // Each call makes a new script object, all bound to the one shared target under
  // kScriptObjectName.
  object->transformNativeObj(scriptTarget(), kScriptObjectName);
  for (const ScriptOperation& operation : scriptOperations()) {
    object->transformNativeMethod(operation.selector, operation.scriptName, operation.resultCode,
                                  operation.argumentCodes);
  }
  return object;
}

}  // namespace talvenor
