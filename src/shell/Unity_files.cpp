// Unity's two small files (device token, followed categories), file and
// folder sizes, and the network check.
#include "shell/Unity.h"
#include "net/PKReachability.h"
#include "net/ServiceHosts.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/text.h"
#include "platform/foundation/url.h"
#include "platform/foundation/user_defaults.h"
#include "store/TalvenorClient.h"

namespace talvenor {

using platform::FileManager;

namespace {

// Stored in the Caches directory, while the followed categories below go to Documents.
constexpr const char* kDeviceTokenFile = "deviceToken.plist";
constexpr const char* kAttentionClassesFile = "AttentionClasses.txt";
constexpr const char* kProbeHostDefault = "UnityProbeHost";

std::string deviceTokenPath() {
  return platform::stringByAppendingPathComponent(
      platform::searchPathForDirectory(platform::SearchPathDirectory::Caches), kDeviceTokenFile);
}

std::string attentionClassesPath() {
  return platform::stringByAppendingPathComponent(
      platform::searchPathForDirectory(platform::SearchPathDirectory::Documents), kAttentionClassesFile);
}

// The host the network check probes: a setting, else the services' host.
std::string probeHost() {
  // The setting wins whenever it is present, even if it is not a usable host name.
  if (auto host = platform::UserDefaults::standardUserDefaults()->stringForKey(kProbeHostDefault)) return *host;
  auto admin = platform::URL::URLWithString(ServiceHosts::current().adminHost());
  // Falls back to the loopback address when the admin host string does not parse as a URL or has
  // no host part.
  return admin && admin->host() ? *admin->host() : std::string("127.0.0.1");
}

// Whether a path below a folder lies in (or is) an unpack staging folder:
// an extraction's leftovers, not cached data.
bool isInUnpackStaging(const std::string& subpath) {
  // Any staging component anywhere in the path excludes the entry, so "a/stage/b.bin" is skipped
  // when "stage" is a staging name.
  for (const std::string& component : platform::componentsSeparatedByString(subpath, "/")) {
    if (TalvenorClient::isUnpackStagingName(component)) return true;
  }
  return false;
}

}  // namespace

void Unity::saveDeviceTokenToCachePath(const std::string& token) {
  // The record is a one-key dictionary, and getToken reads it back under the same "token" key.
  platform::writePropertyListFile(platform::Value(platform::Dictionary::make({{"token", token}})), deviceTokenPath(),
                                  true);
}

std::optional<std::string> Unity::getToken() {
  auto record = platform::dictionaryWithContentsOfFile(deviceTokenPath());
  // A missing or unreadable file gives no token, and so does a "token" value that is not a string.
  if (!record) return std::nullopt;
  const std::string* token = record->objectForKey("token").asString();
  return token ? std::optional<std::string>(*token) : std::nullopt;
}

void Unity::saveAttentionClassesInfo(const platform::ArrayRef& classes) {
  // A null array writes nothing, so the previous file stays in place.
  if (!classes) return;
  platform::writePropertyListFile(platform::Value(classes), attentionClassesPath(), true);
}

platform::ArrayRef Unity::getAttentionClassesInfo() {
  return platform::arrayWithContentsOfFile(attentionClassesPath(), platform::PropertyListMutability::MutableContainers);
}

std::uint64_t Unity::fileSizeAtPath(const std::string& path) {
  auto attributes = FileManager::defaultManager().attributesOfItemAtPath(path);
  // Paths whose attributes cannot be read count as 0 bytes, which is also the folder total's
  // behaviour for them.
  if (!attributes) return 0;
  return static_cast<std::uint64_t>(attributes->objectForKey(platform::NSFileSize).longLongValue());
}

float Unity::folderSizeAtPath(const std::string& path) {
  const FileManager& files = FileManager::defaultManager();
  if (!files.fileExistsAtPath(path)) return 0;
  std::uint64_t bytes = 0;
  // Every entry below the folder is visited recursively, but entries inside unpack staging folders
  // are skipped.
  for (const std::string& subpath : files.subpathsAtPath(path)) {
    if (isInUnpackStaging(subpath)) continue;
    bytes += fileSizeAtPath(platform::stringByAppendingPathComponent(path, subpath));
  }
  // The result is in mebibytes, for example 3145728 bytes gives 3.0.
  return static_cast<float>(static_cast<double>(bytes) / 1048576.0);
}

bool Unity::checkTheNetWork() {
  auto reachability = PKReachability::reachabilityWithHostName(probeHost());
  // False when no reachability object can be made for the host, as well as when the status is
  // NotReachable.
  return reachability && reachability->currentReachabilityStatus() != NotReachable;
}

}  // namespace talvenor
