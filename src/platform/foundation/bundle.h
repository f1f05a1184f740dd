// A bundle: a folder of read-only resources with an information dictionary
// ("Info.plist"). The main bundle is the application's resources/ folder,
// found through the TALVENOR_RESOURCES_DIR compile definition or, at run
// time, through setMainBundlePath (the runner and tests may point it
// elsewhere). The resources the build makes (signed packages, their
// certificate) sit in a second folder, TALVENOR_GENERATED_RESOURCES_DIR in
// the build tree, which the default main bundle also serves: a resource
// missing from resources/ is looked up there.
//
// Thread safety: a Bundle is immutable once made (its information
// dictionary is read when the bundle is made); mainBundle and
// setMainBundlePath may be called from any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/collections.h"
#include "platform/foundation/value.h"

namespace talvenor::platform {

// Information-dictionary keys the application reads.
inline constexpr std::string_view kCFBundleIdentifierKey = "CFBundleIdentifier";
inline constexpr std::string_view kCFBundleNameKey = "CFBundleName";
inline constexpr std::string_view kCFBundleVersionKey = "CFBundleVersion";
inline constexpr std::string_view kCFBundleExecutableKey = "CFBundleExecutable";
inline constexpr std::string_view kCFBundleDisplayNameKey = "CFBundleDisplayName";
inline constexpr std::string_view kCFBundleShortVersionStringKey = "CFBundleShortVersionString";

class Bundle final {
 public:
  static std::shared_ptr<Bundle> mainBundle();
  // Makes the folder at `path` the main bundle from now on.
  static void setMainBundlePath(const std::string& path);

  // The bundle in the folder at `path`; nullptr when it is not a folder.
  static std::shared_ptr<Bundle> bundleWithPath(const std::string& path);

  // The bundle's folder; resources sit directly in it.
  const std::string& bundlePath() const { return path_; }
  const std::string& resourcePath() const { return path_; }

  // The contents of Info.plist; an empty dictionary when there is none.
  const DictionaryRef& infoDictionary() const { return info_; }
  Value objectForInfoDictionaryKey(std::string_view key) const { return info_->objectForKey(key); }
  // The information dictionary of the current language. The application
  // has one localization, so this is the information dictionary.
  const DictionaryRef& localizedInfoDictionary() const { return info_; }
  // "CFBundleIdentifier", or nullopt when the bundle has none.
  std::optional<std::string> bundleIdentifier() const;

  // The path of resource "name.type" (or "name" when type is empty) in the
  // bundle, or in `directory` below it (the bundle's folder first, then the
  // folder of generated resources); nullopt when there is no such file or
  // folder.
  std::optional<std::string> pathForResource(std::string_view name, std::string_view type,
                                             std::string_view directory = {}) const;
  // The text for `key` in the string table "<table>.strings" ("Localizable"
  // when `table` is empty), a table kept as a property-list dictionary.
  // When the table or the key is missing: `value` when not empty, else
  // `key` itself.
  std::string localizedStringForKey(std::string_view key, std::string_view value, std::string_view table) const;

  // The paths of every resource with the extension `type` (every resource
  // when `type` is empty), sorted; those of the bundle's folder before
  // generated ones.
  std::vector<std::string> pathsForResourcesOfType(std::string_view type, std::string_view directory = {}) const;

 private:
  Bundle(std::string path, DictionaryRef info, std::string generatedPath = {})
      : path_(std::move(path)), info_(std::move(info)), generatedPath_(std::move(generatedPath)) {}
  static std::shared_ptr<Bundle> makeMain(const std::string& path);
  // The folders resources are looked up in, in order.
  std::vector<std::string> resourceFolders() const;

  std::string path_;
  DictionaryRef info_;
  std::string generatedPath_;  // empty: none
};

}  // namespace talvenor::platform
