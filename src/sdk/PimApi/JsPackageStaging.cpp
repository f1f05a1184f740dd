/*
 * Keeps one owner-only staging folder per package. create makes it beside the installed package
 * and records it as live. unpack extracts a zip within size and entry limits and refuses anything
 * outside the package layout. dropUnlistedFiles prunes the scripts folder to its verify list, and
 * install swaps it into place through replaceFolder. A process-wide set of live paths, guarded by
 * one mutex, lets recoverInterruptedInstall tell abandoned staging folders from those of running
 * instances.
 */
#include "sdk/PimApi/JsPackageStaging.h"

#include <functional>
#include <mutex>
#include <set>

#include "codec/json/rd_json_categories.h"
#include "codec/zip/zip_utility.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/string_path.h"
#include "sdk/PimApi/IVSDKUpdateVerify.h"
#include "sdk/PimApi/JsPackageFetch.h"
#include "sdk/PimApi/JsUpdateVersionController.h"

namespace talvenor {

namespace {

// The POSIX permission bits for read, write and search by the owner only.
constexpr long kOwnerOnlyFolder = 0700;
constexpr const char* kStagingPrefix = ".staging-";
constexpr const char* kAsidePurpose = "previous";

// The staging folders of live instances, which recovery leaves alone.
std::mutex& liveMutex() {
  static std::mutex mutex;
  return mutex;
}
std::set<std::string>& livePaths() {
  // The set is allocated and never deleted, so it outlives static destruction and stays usable by
  // instances destroyed at exit.
  static auto* paths = new std::set<std::string>();
  return *paths;
}

platform::FileManager& files() { return platform::FileManager::defaultManager(); }

std::string join(const std::string& folder, const std::string& name) {
  return platform::stringByAppendingPathComponent(folder, name);
}

// The type of the item itself; a link is not followed.
std::string itemType(const std::string& path) {
  const platform::DictionaryRef attributes = files().attributesOfItemAtPath(path);
  const std::string* type = attributes ? attributes->objectForKey(platform::NSFileType).asString() : nullptr;
  // An empty type means no item exists at the path, and callers use this as an existence test.
  return type ? *type : std::string();
}

std::string sparePrefix(const char* purpose) { return std::string(".") + purpose + "-"; }

// A fresh name beside `path`.
std::string sparePathBeside(const std::string& path, const char* purpose) {
  // For a destination ".../js" this gives ".../.previous-<unique id>" in the same folder, so
  // moving between the two stays a rename.
  return join(platform::stringByDeletingLastPathComponent(path), sparePrefix(purpose) + platform::globallyUniqueString());
}

}  // namespace

std::unique_ptr<JsPackageStaging> JsPackageStaging::create(const std::string& parent) {
  if (!files().createDirectoryAtPath(parent, true)) return nullptr;
  const std::string path = join(parent, kStagingPrefix + platform::globallyUniqueString());
  const auto ownerOnly =
      platform::Dictionary::make({{std::string(platform::NSFilePosixPermissions), platform::Value(kOwnerOnlyFolder)}});
  if (!files().createDirectoryAtPath(path, false, ownerOnly)) return nullptr;
  std::lock_guard lock(liveMutex());
  // Being in this set marks the folder as live, so recovery leaves it alone.
  livePaths().insert(path);
  return std::unique_ptr<JsPackageStaging>(new JsPackageStaging(path));
}

JsPackageStaging::~JsPackageStaging() {
  // The folder is removed before it leaves the live set, so recovery never finds it both existing
  // and unregistered.
  files().removeItemAtPath(path_);
  std::lock_guard lock(liveMutex());
  livePaths().erase(path_);
}

void JsPackageStaging::recoverInterruptedInstall(const std::string& installedFolder) {
  const std::string parent = platform::stringByDeletingLastPathComponent(installedFolder);
  const std::string asidePrefix = sparePrefix(kAsidePurpose);
  std::vector<std::string> asides;
  for (const std::string& name : files().contentsOfDirectoryAtPath(parent)) {
    const std::string path = join(parent, name);
    if (name.starts_with(kStagingPrefix)) {
      std::lock_guard lock(liveMutex());
      if (!livePaths().count(path)) files().removeItemAtPath(path);
    } else if (name.starts_with(asidePrefix)) {
      asides.push_back(path);
    }
  }
  // With installedFolder missing, the first aside folder moves back and every later one is
  // removed, because the place is then taken. With installedFolder present, all asides are
  // removed. An aside whose move back fails is removed too.
  for (const std::string& aside : asides) {
    // Only a folder can stand in for the package; anything else goes.
    const bool restore = itemType(installedFolder).empty() && itemType(aside) == platform::NSFileTypeDirectory;
    if (!restore || !files().moveItemAtPath(aside, installedFolder)) files().removeItemAtPath(aside);
  }
}

std::string JsPackageStaging::scriptsFolder() const { return join(path_, kScriptsFolderName); }

std::string JsPackageStaging::configPath() const { return join(path_, kConfigFileName); }

bool JsPackageStaging::unpack(const std::string& zipPath) {
  const std::uint64_t cap = JsPackageFetch::maxBytes();
  ZipExtractionLimits limits;
  // The default cap of 16 MiB gives an unpacked limit of 128 MiB. A cap so large that multiplying
  // by 8 would overflow gives UINT64_MAX instead.
  limits.maxTotalBytes = cap > UINT64_MAX / kUnpackedSizeFactor ? UINT64_MAX : cap * kUnpackedSizeFactor;
  limits.maxEntries = kMaxEntries;
  return ZipUtility::unzipFileAtPath(zipPath, path_, limits, true, "", nullptr, nullptr) && holdsOnlyPackageEntries();
}

bool JsPackageStaging::holdsOnlyPackageEntries() const {
  // Each entry is judged by its own type, so a link is refused even where its target would pass.
  // "js/a.js" passes as a plain file, while "js/sub/a.js" has three components and fails, as does
  // any other top-level name.
  for (const std::string& relative : files().subpathsAtPath(path_)) {
    const std::vector<std::string> components = platform::pathComponents(relative);
    const std::string type = itemType(join(path_, relative));
    bool allowed = false;
    if (components.size() == 1) {
      allowed = (components[0] == kConfigFileName && type == platform::NSFileTypeRegular) ||
                (components[0] == kScriptsFolderName && type == platform::NSFileTypeDirectory);
    } else if (components.size() == 2) {
      allowed = components[0] == kScriptsFolderName && JsUpdateVersionController::isPlainFileKey(components[1]) &&
                type == platform::NSFileTypeRegular;
    }
    if (!allowed) return false;
  }
  return true;
}

bool JsPackageStaging::dropUnlistedFiles() {
  const std::string scripts = scriptsFolder();
  const auto bytes = files().contentsAtPath(join(scripts, IVSDKUpdateVerify::kVerifyFileName));
  // A missing or unparsable verify list counts as failure, so nothing is pruned without a list.
  if (!bytes) return false;
  const platform::DictionaryRef listed =
      JSONValue(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())).asDictionary();
  if (!listed) return false;
  std::set<std::string> keep = {IVSDKUpdateVerify::kVerifyFileName, IVSDKUpdateVerify::kSignatureFileName};
  listed->forEach([&keep](const std::string& key, const platform::Value&) {
    // Keys go through formatFileNameInJson before being compared with the folder's entry names.
    keep.insert(JsUpdateVersionController::formatFileNameInJson(key));
  });
  bool dropped = true;
  for (const std::string& name : files().contentsOfDirectoryAtPath(scripts)) {
    // The removal is written before "&& dropped" so an earlier failure does not skip the remaining
    // removals. The result is false when any removal failed.
    if (!keep.count(name)) dropped = files().removeItemAtPath(join(scripts, name)) && dropped;
  }
  return dropped;
}

bool JsPackageStaging::install(const std::string& installedFolder, const std::string& installedConfig) {
  // The configuration is replaced only after the scripts folder moved. If that replacement fails,
  // the folder moves back and the earlier package returns.
  return replaceFolder(scriptsFolder(), installedFolder,
                       [&] { return files().replaceItemAtPath(installedConfig, configPath()); });
}

bool JsPackageStaging::replaceFolder(const std::string& folder, const std::string& destination) {
  return replaceFolder(folder, destination, [] { return true; });
}

bool JsPackageStaging::replaceFolder(const std::string& folder, const std::string& destination,
                                     const std::function<bool()>& thenAlso) {
  // The current destination moves aside, then folder moves in, then thenAlso runs. On a failure
  // the new folder goes back where it came from and the aside copy returns; only after success is
  // the aside removed. A missing destination skips the aside step.
  const std::string previous = sparePathBeside(destination, "previous");
  const bool hadPrevious = !itemType(destination).empty();
  if (hadPrevious && !files().moveItemAtPath(destination, previous)) return false;
  bool moved = files().moveItemAtPath(folder, destination);
  if (moved && !thenAlso()) {
    files().moveItemAtPath(destination, folder);
    moved = false;
  }
  if (!moved) {
    if (hadPrevious) files().moveItemAtPath(previous, destination);
    return false;
  }
  if (hadPrevious) files().removeItemAtPath(previous);
  return true;
}

}  // namespace talvenor
