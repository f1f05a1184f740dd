/*
 * Keeps one shared main bundle, made on first use under a mutex and replaced whole by
 * setMainBundlePath; callers holding the previous shared_ptr keep a working bundle. Each bundle
 * reads its Info.plist once when made. Every resource lookup walks resourceFolders(): the bundle's
 * folder first, then the generated-resources folder, which only the main bundle made for
 * TALVENOR_RESOURCES_DIR gets.
 */
#include "platform/foundation/bundle.h"

#include <mutex>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/property_list.h"

#ifndef TALVENOR_RESOURCES_DIR
#define TALVENOR_RESOURCES_DIR "resources"
#endif
#ifndef TALVENOR_GENERATED_RESOURCES_DIR
#define TALVENOR_GENERATED_RESOURCES_DIR ""
#endif

namespace talvenor::platform {
namespace {

std::mutex& mainMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<Bundle>& mainSlot() {
  static std::shared_ptr<Bundle> bundle;
  return bundle;
}

std::string joined(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // A slash is added only between two non-empty parts that lack one, so joined("a", "") is "a" and
  // joined("", "b") is "b".
  if (!path.empty() && path.back() != '/' && !name.empty()) path += '/';
  path += name;
  return path;
}

std::string_view withoutDot(std::string_view type) {
  // Only one leading dot is dropped: ".png" and "png" both give "png".
  if (!type.empty() && type.front() == '.') type.remove_prefix(1);
  return type;
}

}  // namespace

std::shared_ptr<Bundle> Bundle::mainBundle() {
  std::lock_guard lock(mainMutex());
  auto& slot = mainSlot();
  if (!slot) slot = makeMain(TALVENOR_RESOURCES_DIR);
  return slot;
}

// A missing folder still gives a bundle, with nothing in it. The
// application's own resources folder comes with the resources the build
// made for it.
std::shared_ptr<Bundle> Bundle::makeMain(const std::string& path) {
  auto folder = bundleWithPath(path);
  DictionaryRef info = folder ? folder->info_ : Dictionary::make(false);
  // An exact string comparison: another spelling of the same folder gets no generated folder.
  const bool isApplications = path == TALVENOR_RESOURCES_DIR;
  return std::shared_ptr<Bundle>(new Bundle(path, info, isApplications ? TALVENOR_GENERATED_RESOURCES_DIR : ""));
}

void Bundle::setMainBundlePath(const std::string& path) {
  // Built before locking so the disk reads happen outside the mutex.
  auto bundle = makeMain(path);
  std::lock_guard lock(mainMutex());
  mainSlot() = std::move(bundle);
}

std::shared_ptr<Bundle> Bundle::bundleWithPath(const std::string& path) {
  bool isDirectory = false;
  // A plain file or a missing path gives nullptr; an unreadable Info.plist still gives a bundle,
  // with an empty dictionary.
  if (!FileManager::defaultManager().fileExistsAtPath(path, &isDirectory) || !isDirectory) return nullptr;
  DictionaryRef info = dictionaryWithContentsOfFile(joined(path, "Info.plist"));
  return std::shared_ptr<Bundle>(new Bundle(path, info ? info : Dictionary::make(false)));
}

std::optional<std::string> Bundle::bundleIdentifier() const {
  const Value& identifier = info_->objectForKey(kCFBundleIdentifierKey);
  if (!identifier.isString()) return std::nullopt;
  return *identifier.asString();
}

std::optional<std::string> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                   std::string_view directory) const {
  if (name.empty()) return std::nullopt;
  std::string file(name);
  type = withoutDot(type);
  if (!type.empty()) {
    file.push_back('.');
    file += type;
  }
  for (const std::string& folder : resourceFolders()) {
    std::string path = joined(joined(folder, directory), file);
    // Called without a directory flag, so a folder of that name also counts; the first folder that
    // has it wins.
    if (FileManager::defaultManager().fileExistsAtPath(path)) return path;
  }
  return std::nullopt;
}

std::vector<std::string> Bundle::resourceFolders() const {
  if (generatedPath_.empty()) return {path_};
  return {path_, generatedPath_};
}

std::string Bundle::localizedStringForKey(std::string_view key, std::string_view value,
                                          std::string_view table) const {
  // The table is read and parsed again on each call.
  auto path = pathForResource(table.empty() ? "Localizable" : table, "strings");
  if (path) {
    if (DictionaryRef strings = dictionaryWithContentsOfFile(*path)) {
      const Value& text = strings->objectForKey(key);
      // A non-string entry counts as missing.
      if (text.isString()) return *text.asString();
    }
  }
  return std::string(value.empty() ? key : value);
}

std::vector<std::string> Bundle::pathsForResourcesOfType(std::string_view type, std::string_view directory) const {
  type = withoutDot(type);
  std::string suffix = ".";
  suffix += type;
  std::vector<std::string> paths;
  for (const std::string& root : resourceFolders()) {
    const std::string folder = joined(root, directory);
    for (const std::string& name : FileManager::defaultManager().contentsOfDirectoryAtPath(folder)) {
      // The name must be longer than the suffix, so a file called just ".png" is not matched.
      bool matches = name.size() > suffix.size() &&
                     name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
      if (type.empty() || matches) {
        paths.push_back(joined(folder, name));
      }
    }
  }
  return paths;
}

}  // namespace talvenor::platform
