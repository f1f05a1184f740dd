/*
 * Plays Pim's side of the exchange with the application through shared pasteboards and URLs. It
 * reads the plug-in registry, the pending message and the large data the application writes, and
 * it publishes ad items. It builds message URLs from the scheme the application registered and
 * opens them as coming from Pim's bundle. The constructor gives SignOnPeer its schemes and
 * installs a URL reader that records shares into a vector this object shares. Each reading method
 * opens a fresh pasteboard object, so it sees the latest contents.
 */
#include "peerapps/pim_application.h"

#include "platform/ui/application.h"
#include "sdk/PimApi/PimApiAdItem.h"
#include "sdk/PimApi/PimApiMessage.h"
#include "sdk/PimApi/PimOpenApiUtility.h"
#include "sdk/PimApi/PimPasteboard.h"
#include "sdk/PimApi/PimPluginMetadata.h"

namespace talvenor::peerapps {

namespace {

template <typename T>
std::vector<std::shared_ptr<T>> objectsOf(const platform::ArrayRef& values) {
  std::vector<std::shared_ptr<T>> objects;
  if (!values) return objects;
  for (const platform::Value& value : *values) {
    if (auto object = value.asObjectOf<T>()) objects.push_back(std::move(object));
  }
  return objects;
}

}  // namespace

const std::vector<std::string>& PimApplication::allSchemes() {
  // Built on first call and kept for the rest of the process.
  static const std::vector<std::string> schemes = {"mpim",
                                                   "mpimapi",
                                                   "mpimapiwallet",
                                                   "mpimwpa",
                                                   "mpimopensdkapiV2",
                                                   "mpimOpensdkSSoLogin",
                                                   "iraveziapi.pim.reqContent"};
  return schemes;
}

PimApplication::PimApplication()
    : SignOnPeer(kBundleIdentifier, allSchemes(), {{"mpim"}, {"mpimOpensdkSSoLogin"}, {"mpimopensdkapiV2"}}) {
  // The lambda copies the shared_ptr, so the handler can still record into the vector after this
  // object is gone.
  setURLReader([shares = shares_](const platform::URL& url) {
    if (url.scheme() != kShareScheme || url.host() != kShareHost) return;
    const auto generalScheme = platform::URL::URLWithString("mpimopensdkapiV2://");
    const bool general = generalScheme && platform::Application::sharedApplication()->canOpenURL(*generalScheme);
    PimObjectPasteboard board(kLargeDataPasteboard);
    shares->push_back({url, (general ? board.objectFromGeneralPastboard() : board.object()).asDictionary(), general});
  });
}

std::vector<std::shared_ptr<PimPluginMetadata>> PimApplication::registeredPlugins() const {
  return objectsOf<PimPluginMetadata>(PimArrayPasteboard(kPluginRegistryPasteboard).objectArray());
}

std::shared_ptr<PimPluginMetadata> PimApplication::pluginForBundleIdentifier(
    const std::string& bundleIdentifier) const {
  for (auto& plugin : registeredPlugins()) {
    // Returns the first matching record in registry order; the registry is read afresh on each
    // call.
    if (plugin->bundleIdentifier() == bundleIdentifier) return plugin;
  }
  return nullptr;
}

std::shared_ptr<PimApiMessage> PimApplication::pendingMessage() const {
  return PimObjectPasteboard(kMessagePasteboard).object().asObjectOf<PimApiMessage>();
}

platform::DictionaryRef PimApplication::largeData(bool general) const {
  PimObjectPasteboard board(kLargeDataPasteboard);
  return (general ? board.objectFromGeneralPastboard() : board.object()).asDictionary();
}

void PimApplication::publishAdItems(const std::vector<std::shared_ptr<PimApiAdItem>>& items) {
  PimArrayPasteboard board(kAdItemsPasteboard);
  // Cleared first, so the pasteboard ends up holding exactly `items`.
  board.clear();
  for (const auto& item : items) board.addObject(platform::Value(item));
}

std::vector<std::shared_ptr<PimApiAdItem>> PimApplication::adItems() const {
  return objectsOf<PimApiAdItem>(PimArrayPasteboard(kAdItemsPasteboard).objectArray());
}

bool PimApplication::openURLInApplication(const platform::URL& url) const {
  return platform::Application::sharedApplication()->openURLFromApplication(url, kBundleIdentifier);
}

std::optional<std::string> PimApplication::registeredScheme(const std::string& bundleIdentifier) const {
  auto plugin = pluginForBundleIdentifier(bundleIdentifier);
  return plugin ? plugin->scheme() : std::nullopt;
}

std::optional<platform::URL> PimApplication::sendMessageURL(const std::string& bundleIdentifier,
                                                            const MessageURL& message) const {
  auto scheme = registeredScheme(bundleIdentifier);
  if (!scheme) return std::nullopt;
  std::string text = *scheme + "://" + message.host + message.path;
  char joiner = '?';
  auto append = [&](const std::string& key, const std::string& value) {
    text.append(1, joiner).append(key).append("=").append(value);
    joiner = '&';
  };
  for (const auto& [key, value] : message.plain) append(key, value);
  for (const auto& [key, value] : message.texts) {
    append(key, *PimOpenApiUtility::base64EncodedStringWithUTF8String(value));
  }
  auto url = platform::URL::URLWithString(text);
  if (!url) return std::nullopt;
  // Laid before the URL opens, so the application finds the data while handling the URL.
  if (message.largeData) PimObjectPasteboard(kLargeDataPasteboard).setObject(platform::Value(message.largeData));
  openURLInApplication(*url);
  // The URL is returned whatever the application delegate answered.
  return url;
}

}  // namespace talvenor::peerapps
