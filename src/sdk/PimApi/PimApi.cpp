/*
 * Implements the PimApi statics on top of the shared PimApiDatastore and PimOpenApiUtility's URL
 * tests. Registration reads the main bundle's version, display name and icon bytes into a
 * PimPluginMetadata record, then stores that record, the app name and the scheme in the datastore.
 * Each feature test asks whether a bare Pim scheme URL can be opened. A link share is checked
 * field by field and only its first failure is logged. Incoming URLs become messages through
 * PimApiMessageUtil.
 */
#include "sdk/PimApi/PimApi.h"

#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/format.h"
#include "platform/foundation/text.h"
#include "sdk/PimApi/PimApiDatastore.h"
#include "sdk/PimApi/PimApiLog.h"
#include "sdk/PimApi/PimApiMessage.h"
#include "sdk/PimApi/PimApiMessageAndUrlConverter.h"
#include "sdk/PimApi/PimApiSettings.h"
#include "sdk/PimApi/PimApiTaskGetPimUinOnlineStatues.h"
#include "sdk/PimApi/PimOpenApiUtility.h"
#include "sdk/PimApi/PimPluginMetadata.h"

namespace talvenor {

namespace {

using platform::Bundle;
using platform::DictionaryRef;
using platform::Value;

// Information-dictionary keys of the icon list: two lists, then two single
// names, looked up in this order.
constexpr const char* kIconListKeys[] = {"CFBundleIconFiles", "Icon files"};
constexpr const char* kIconNameKeys[] = {"CFBundleIconFile", "Icon file"};

bool canOpen(const char* scheme) { return PimOpenApiUtility::canOpenURL(platform::URL::URLWithString(scheme)); }

// The text under `key` of the localized dictionary, else of the plain one.
std::optional<std::string> infoText(const Bundle& bundle, std::string_view key) {
  // The localized dictionary is tried first. A missing dictionary is skipped, and a key whose
  // value is not text falls through to the plain dictionary.
  for (const DictionaryRef& info : {bundle.localizedInfoDictionary(), bundle.infoDictionary()}) {
    if (!info) continue;
    if (const std::string* text = info->objectForKey(key).asString()) return *text;
  }
  return std::nullopt;
}

// The icon names of one dictionary: its first non-empty list, else its
// first non-empty single name; empty when it names none.
std::vector<std::string> iconNamesOf(const DictionaryRef& info) {
  std::vector<std::string> names;
  if (!info) return names;
  // The first list key holding a non-empty list wins at once, and the second list key is not
  // consulted.
  for (const char* key : kIconListKeys) {
    platform::ArrayRef list = info->objectForKey(key).asArray();
    if (!list || list->empty()) continue;
    // Non-text entries become empty names so the list keeps its length; iconFiles skips them
    // later.
    for (const Value& name : *list) names.push_back(name.isString() ? *name.asString() : std::string());
    return names;
  }
  // The single-name keys are tried only when neither list key gives a non-empty list, and the
  // first non-empty name wins.
  for (const char* key : kIconNameKeys) {
    const std::string* name = info->objectForKey(key).asString();
    if (name && !name->empty()) return {*name};
  }
  return names;
}

std::vector<std::string> iconNames(const Bundle& bundle) {
  std::vector<std::string> names = iconNamesOf(bundle.localizedInfoDictionary());
  // The plain dictionary is read only when the localized one names no icon, so the two sources are
  // never merged.
  return names.empty() ? iconNamesOf(bundle.infoDictionary()) : names;
}

// The bytes of the bundle resource "name.type"; none when it is missing or
// empty.
std::optional<platform::Data> resourceBytes(const Bundle& bundle, std::string_view name, std::string_view type) {
  auto path = bundle.pathForResource(name, type);
  if (!path) return std::nullopt;
  auto bytes = platform::FileManager::defaultManager().contentsAtPath(*path);
  if (!bytes || bytes->empty()) return std::nullopt;
  return bytes;
}

DictionaryRef iconFiles(const Bundle& bundle) {
  auto icons = platform::Dictionary::make(true);
  for (const std::string& name : iconNames(bundle)) {
    // The cap counts icons actually stored, not names tried, so a name with no resource does not
    // use up one of the two slots.
    if (icons->count() >= PimApi::kMaxIcons) break;
    if (name.empty() || name.find('.') == std::string::npos) continue;
    const std::vector<std::string> pieces = platform::componentsSeparatedByString(name, ".");
    if (auto bytes = resourceBytes(bundle, pieces[0], pieces[1])) icons->setObject(Value(std::move(*bytes)), name);
  }
  // "icon.png" is tried only when no listed name gave any bytes.
  if (icons->empty()) {
    if (auto bytes = resourceBytes(bundle, "icon", "png")) icons->setObject(Value(std::move(*bytes)), "icon.png");
  }
  return icons;
}

// The first failing test of a link share, or none when it passes.
std::optional<const char*> linkShareFault(const PimApiMessage& message) {
  const auto& object = message.object();
  // Length and size limits are tested before the missing-title and missing-URL tests, so an
  // over-long description is reported even when the title is absent.
  if (!object) return "param error: object is nil";
  // An object that is not a PimApiURLObject passes the preview test but then fails with "url is
  // nil", because the URL is taken only from a link object.
  auto link = std::dynamic_pointer_cast<PimApiURLObject>(object);
  const auto& title = object->title();
  const auto& description = object->descriptionText();
  // Lengths count UTF-16 code units, so a title of 65 emoji outside the basic plane counts 130 and
  // fails the 128 limit.
  if (title && platform::utf16Length(*title) > PimApi::kMaxTitleLength) return "param error: title is too long";
  if (description && platform::utf16Length(*description) > PimApi::kMaxDescriptionLength) {
    return "param error: description is too long";
  }
  if (link && link->previewImageData() && link->previewImageData()->size() > PimApi::kMaxPreviewBytes) {
    return "param error: preview image data is too big";
  }
  if (!title || title->empty()) return "param error: title is nil";
  const std::string url = link && link->url() ? link->url()->absoluteString() : std::string();
  if (url.empty()) return "param error: url is nil";
  // The URL is measured by its absolute string.
  if (platform::utf16Length(url) > PimApi::kMaxURLLength) return "param error: url is too long";
  return std::nullopt;
}

}  // namespace

void PimApi::registerPimConnectAppId(std::optional<std::string> appId) {
  PimApiDatastore::instance().setAppId(std::move(appId));
}

void PimApi::registerPimConnectOpenId(std::optional<std::string> openId) {
  PimApiDatastore::instance().setOpenId(std::move(openId));
}

void PimApi::registerPluginWithId(const std::optional<std::string>& scheme) {
  const auto bundle = Bundle::mainBundle();
  auto record = std::make_shared<PimPluginMetadata>();
  // The record's API version is always 1.
  record->setApiVersion(1);
  record->setScheme(scheme);
  record->setBundleIdentifier(bundle->bundleIdentifier());
  record->setVersion(infoText(*bundle, platform::kCFBundleVersionKey));
  // displayName is kept in a local so that both the record and, once the record is built, the
  // store's app name receive it.
  auto displayName = infoText(*bundle, platform::kCFBundleDisplayNameKey);
  record->setDisplayName(displayName);
  record->setIconFiles(iconFiles(*bundle));
  PimApiDatastore& store = PimApiDatastore::instance();
  // The app name and scheme are stored whatever registerWithMetadata answers.
  store.setAppName(std::move(displayName));
  store.registerWithMetadata(record);
  store.setScheme(scheme);
}

bool PimApi::checkPimApiURLMessage(const std::shared_ptr<PimApiMessage>& message) {
  if (!message) return false;
  // Only the first fault is logged, and then the check answers false.
  if (auto fault = linkShareFault(*message)) {
    PIM_API_LOG("%s", *fault);
    return false;
  }
  return true;
}

// Answers 0 whatever message is given.
int PimApi::sendMessage(const std::shared_ptr<PimApiMessage>&) { return 0; }

std::shared_ptr<PimApiMessage> PimApi::handleOpenURL(const std::optional<platform::URL>& url,
                                                     const std::optional<std::string>&, const platform::Value&) {
  // The source application and annotation are ignored, so only the URL decides the message.
  return PimApiMessageUtil::messageWithURL(url);
}

std::shared_ptr<PimApiMessage> PimApi::handleOpenURL(const std::optional<platform::URL>& url) {
  return handleOpenURL(url, std::nullopt, Value());
}

platform::ArrayRef PimApi::getAdItemArray() { return PimApiDatastore::instance().getAdItemArray(); }

bool PimApi::isPimInstalled() { return canOpen(kPimScheme); }
bool PimApi::isPimSupportApi() { return canOpen(kApiScheme); }
bool PimApi::isPimSupportApiForWallet() { return canOpen(kWalletScheme); }
bool PimApi::isPimSupportApiForWPA() { return canOpen(kWPAScheme); }

void PimApi::getPimUinOnlineStatues(const platform::ArrayRef& pimUins,
                                    std::weak_ptr<PimApiOnlineStatusDelegate> delegate) {
  // The task is built and posted at once, and this call keeps no reference to it.
  PimApiTaskGetPimUinOnlineStatues::initWithPimUins(pimUins, std::move(delegate))->postOnMainThread();
}

std::string PimApi::getPimInstallURL() { return PimApiSettings::storePageURL(); }

bool PimApi::openPimApp() {
  // With no registered scheme the text ends right after "sourceScheme=".
  const std::string text =
      platform::format("mpim://sourceScheme=%@", PimApiDatastore::instance().scheme().value_or(std::string()));
  // Only an openURL result of 0 counts as opened.
  return PimOpenApiUtility::openURL(platform::URL::URLWithString(text)) == 0;
}

bool PimApi::appCanOpenURL(const platform::DictionaryRef& dictionary) {
  if (!dictionary) return false;
  const std::string* text = dictionary->objectForKey("url").asString();
  // A missing or non-text "url" entry answers false without testing any URL.
  return text && PimOpenApiUtility::canOpenURL(platform::URL::URLWithString(*text));
}

}  // namespace talvenor
