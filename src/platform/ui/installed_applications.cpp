/*
 * Answers which installed application opens a URL scheme from three sources merged on each query.
 * The first is a fixed list of system applications held in memory, the second this application's
 * own entry rebuilt from its bundle, the third the peers read from a property-list file in the
 * device folder. install and uninstall rewrite that file, while URL handlers stay only in this
 * object's map. Schemes are lowered both when stored and when read back.
 */
#include "platform/ui/installed_applications.h"

#include <algorithm>

#include "platform/foundation/bundle.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/text.h"
#include "platform/ui/device_folder.h"

namespace talvenor::platform {

namespace {

// Record keys of each peer in the registry file.
constexpr std::string_view kRegistryFileName = "installed-applications.plist";
constexpr std::string_view kBundleIdentifierKey = "bundleIdentifier";
constexpr std::string_view kSchemesKey = "schemes";

std::string registryPath() {
  const std::string folder = deviceFolder();
  // Without a device folder there is no path, and peers are neither read nor written.
  return folder.empty() ? std::string() : stringByAppendingPathComponent(folder, kRegistryFileName);
}

std::vector<std::string> lowercased(std::vector<std::string> schemes) {
  for (auto& scheme : schemes) scheme = lowercaseString(scheme);
  return schemes;
}

}  // namespace

InstalledApplications::InstalledApplications()
    : systemApplications_{{"com.apple.mobilesafari", {"http", "https"}},
                          {"com.apple.mobilemail", {"mailto"}},
                          {"com.apple.mobilephone", {"tel"}},
                          {"com.apple.MobileSMS", {"sms"}},
                          {"com.apple.AppStore", {"itms", "itms-apps", "itms-appss"}}} {}

void InstalledApplications::install(const std::string& bundleIdentifier, std::vector<std::string> urlSchemes,
                                    URLHandler handler) {
  // Removing first makes install a replacement: no duplicate record and no old handler. A system
  // application with that identifier also leaves the in-memory list and becomes a stored peer.
  uninstall(bundleIdentifier);
  std::vector<Entry> peers = storedPeers();
  peers.push_back({bundleIdentifier, lowercased(std::move(urlSchemes))});
  storePeers(peers);
  // An empty handler leaves none, since uninstall has already erased the old one.
  if (handler) handlers_[bundleIdentifier] = std::move(handler);
}

void InstalledApplications::uninstall(const std::string& bundleIdentifier) {
  handlers_.erase(bundleIdentifier);
  // The system entry is erased only from this object, so another registry still lists it.
  std::erase_if(systemApplications_, [&](const Entry& e) { return e.bundleIdentifier == bundleIdentifier; });
  std::vector<Entry> peers = storedPeers();
  // The file is rewritten only when a record was actually removed.
  if (std::erase_if(peers, [&](const Entry& e) { return e.bundleIdentifier == bundleIdentifier; }) > 0) {
    storePeers(peers);
  }
}

bool InstalledApplications::isInstalled(const std::string& bundleIdentifier) const {
  const std::vector<Entry> all = entries();
  return std::any_of(all.begin(), all.end(), [&](const Entry& e) { return e.bundleIdentifier == bundleIdentifier; });
}

std::string InstalledApplications::applicationForURL(const URL& url) const {
  if (!url.scheme()) return {};
  const std::string scheme = lowercaseString(*url.scheme());
  // The first match wins, in the order system, own, peers, so a peer cannot take a scheme a system
  // application already opens.
  for (const Entry& e : entries()) {
    if (std::find(e.schemes.begin(), e.schemes.end(), scheme) != e.schemes.end()) return e.bundleIdentifier;
  }
  return {};
}

InstalledApplications::URLHandler InstalledApplications::handlerForApplication(
    const std::string& bundleIdentifier) const {
  auto found = handlers_.find(bundleIdentifier);
  return found == handlers_.end() ? URLHandler() : found->second;
}

std::vector<InstalledApplications::Entry> InstalledApplications::entries() const {
  // Rebuilt, and the file reread, on every call, so each query sees the stored peers as they are
  // now.
  std::vector<Entry> all = systemApplications_;
  // The own entry is rebuilt from the bundle here each time, so uninstall never removes it.
  all.push_back(ownApplication());
  for (Entry& peer : storedPeers()) all.push_back(std::move(peer));
  return all;
}

// This application, with the URL schemes its bundle declares
// (CFBundleURLTypes), which the system opens into it.
InstalledApplications::Entry InstalledApplications::ownApplication() {
  const auto bundle = Bundle::mainBundle();
  // Without a bundle identifier the own entry's identifier is empty.
  Entry own{bundle->bundleIdentifier().value_or(""), {}};
  const auto types = bundle->objectForInfoDictionaryKey("CFBundleURLTypes").asArray();
  if (!types) return own;
  for (const Value& type : *types) {
    const auto fields = type.asDictionary();
    // A type that is not a dictionary, or lacks a scheme array, is skipped; non-text schemes are
    // dropped.
    const auto schemes = fields ? fields->objectForKey("CFBundleURLSchemes").asArray() : nullptr;
    if (!schemes) continue;
    for (const Value& scheme : *schemes) {
      if (const auto* text = scheme.asString()) own.schemes.push_back(lowercaseString(*text));
    }
  }
  return own;
}

// A registry file that is missing, damaged or of another shape holds no
// peers; entries of the wrong kinds are skipped.
std::vector<InstalledApplications::Entry> InstalledApplications::storedPeers() const {
  std::vector<Entry> peers;
  const std::string path = registryPath();
  if (path.empty()) return peers;
  ArrayRef stored = arrayWithContentsOfFile(path);
  if (!stored) return peers;
  for (const Value& item : *stored) {
    DictionaryRef record = item.asDictionary();
    if (!record) continue;
    const std::string* identifier = record->objectForKey(kBundleIdentifierKey).asString();
    ArrayRef schemes = record->objectForKey(kSchemesKey).asArray();
    // A record missing either field is skipped, but an empty scheme array still yields a peer.
    if (!identifier || !schemes) continue;
    Entry entry{*identifier, {}};
    for (const Value& scheme : *schemes) {
      if (const std::string* text = scheme.asString()) entry.schemes.push_back(lowercaseString(*text));
    }
    peers.push_back(std::move(entry));
  }
  return peers;
}

void InstalledApplications::storePeers(const std::vector<Entry>& peers) const {
  const std::string path = registryPath();
  if (path.empty()) return;
  ArrayRef records = Array::make();
  for (const Entry& peer : peers) {
    ArrayRef schemes = Array::make();
    for (const std::string& scheme : peer.schemes) schemes->addObject(Value(scheme));
    records->addObject(Value(Dictionary::make({{std::string(kBundleIdentifierKey), Value(peer.bundleIdentifier)},
                                               {std::string(kSchemesKey), Value(schemes)}})));
  }
  auto bytes = PropertyListSerialization::dataWithPropertyList(Value(records), PropertyListFormat::XML);
  // If serialisation fails, the file is left as it was.
  if (bytes) FileManager::defaultManager().writeDataOwnerOnly(*bytes, path);
}

}  // namespace talvenor::platform
