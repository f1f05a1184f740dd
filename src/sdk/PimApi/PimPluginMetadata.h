// The record that describes the application to the Pim application on the
// plug-in registry pasteboard: API version (1 when made), the URL scheme
// Pim calls back with, display name, bundle identifier, version and the
// icons (file name to bytes). It archives under the plain class name
// "PimPluginMetadata" and reads its fields back only from a record whose
// "ApiVersion" is above 0.
//
// Thread safety: a plain object; use it from one thread at a time.
#pragma once

#include <cstdint>

#include "platform/foundation/keyed_archive.h"
#include "sdk/PimApi/PimApiObject.h"

namespace talvenor {

class PimPluginMetadata final : public platform::Object, public platform::Archivable {
 public:
  static constexpr const char* kClassName = "PimPluginMetadata";
  static void registerArchiveClass();

  std::int32_t ApiVersion() const { return ApiVersion_; }
  void setApiVersion(std::int32_t version) { ApiVersion_ = version; }
  const OptionalText& scheme() const { return scheme_; }
  void setScheme(OptionalText scheme) { scheme_ = std::move(scheme); }
  const OptionalText& displayName() const { return displayName_; }
  void setDisplayName(OptionalText name) { displayName_ = std::move(name); }
  const OptionalText& bundleIdentifier() const { return bundleIdentifier_; }
  void setBundleIdentifier(OptionalText identifier) { bundleIdentifier_ = std::move(identifier); }
  const OptionalText& version() const { return version_; }
  void setVersion(OptionalText version) { version_ = std::move(version); }
  // Icon file name to the icon's bytes.
  const platform::DictionaryRef& iconFiles() const { return iconFiles_; }
  void setIconFiles(platform::DictionaryRef icons) { iconFiles_ = std::move(icons); }

  std::string className() const override { return kClassName; }
  // "ApiVersion: 1\nscheme: ...\n...iconFiles:\n{\n" then per icon
  // "iconname: NAME\niconsize: BYTES\n", and "}".
  std::string description() const override;
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;

 private:
  std::int32_t ApiVersion_ = 1;
  OptionalText scheme_;
  OptionalText displayName_;
  OptionalText bundleIdentifier_;
  OptionalText version_;
  platform::DictionaryRef iconFiles_;
};

}  // namespace talvenor
