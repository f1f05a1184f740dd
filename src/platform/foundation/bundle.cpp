#include "platform/foundation/bundle.h"

#include <mutex>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/property_list.h"

#ifndef TALVENOR_RESOURCES_DIR
#define TALVENOR_RESOURCES_DIR "resources"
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
  if (!path.empty() && path.back() != '/' && !name.empty()) path += '/';
  path += name;
  return path;
}

std::string_view withoutDot(std::string_view type) {
  if (!type.empty() && type.front() == '.') type.remove_prefix(1);
  return type;
}

}  // namespace

std::shared_ptr<Bundle> Bundle::mainBundle() {
  std::lock_guard lock(mainMutex());
  auto& slot = mainSlot();
  if (!slot) {
    slot = bundleWithPath(TALVENOR_RESOURCES_DIR);
    // A missing resources folder still gives a bundle, with nothing in it.
    if (!slot) slot = std::shared_ptr<Bundle>(new Bundle(TALVENOR_RESOURCES_DIR, Dictionary::make(false)));
  }
  return slot;
}

void Bundle::setMainBundlePath(const std::string& path) {
  auto bundle = bundleWithPath(path);
  if (!bundle) bundle = std::shared_ptr<Bundle>(new Bundle(path, Dictionary::make(false)));
  std::lock_guard lock(mainMutex());
  mainSlot() = std::move(bundle);
}

std::shared_ptr<Bundle> Bundle::bundleWithPath(const std::string& path) {
  bool isDirectory = false;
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
  std::string path = joined(joined(path_, directory), file);
  if (!FileManager::defaultManager().fileExistsAtPath(path)) return std::nullopt;
  return path;
}

std::string Bundle::localizedStringForKey(std::string_view key, std::string_view value,
                                          std::string_view table) const {
  auto path = pathForResource(table.empty() ? "Localizable" : table, "strings");
  if (path) {
    if (DictionaryRef strings = dictionaryWithContentsOfFile(*path)) {
      const Value& text = strings->objectForKey(key);
      if (text.isString()) return *text.asString();
    }
  }
  return std::string(value.empty() ? key : value);
}

std::vector<std::string> Bundle::pathsForResourcesOfType(std::string_view type, std::string_view directory) const {
  std::string folder = joined(path_, directory);
  type = withoutDot(type);
  std::string suffix = ".";
  suffix += type;
  std::vector<std::string> paths;
  for (const std::string& name : FileManager::defaultManager().contentsOfDirectoryAtPath(folder)) {
    bool matches = name.size() > suffix.size() &&
                   name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (type.empty() || matches) {
      paths.push_back(joined(folder, name));
    }
  }
  return paths;
}

}  // namespace talvenor::platform
