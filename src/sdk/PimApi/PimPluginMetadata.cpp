/*
 * Holds the plug-in record's fields and moves them through keyed archiving: the text fields go
 * through the pim_archiving helpers and the icons go as a dictionary. Decoding reads the version
 * first and reads the other fields only after it passes. Only icon entries whose values are bytes
 * are kept. description renders the same fields as readable text.
 */
#include "sdk/PimApi/PimPluginMetadata.h"

#include <mutex>

#include "sdk/PimApi/PimArchiving.h"

namespace talvenor {

namespace {
constexpr const char* kApiVersionKey = "ApiVersion";
constexpr const char* kSchemeKey = "scheme";
constexpr const char* kDisplayNameKey = "displayName";
constexpr const char* kBundleIdentifierKey = "bundleIdentifier";
constexpr const char* kVersionKey = "version";
constexpr const char* kIconFilesKey = "iconFiles";

// Missing text prints as "(null)" in description.
std::string textOrNull(const OptionalText& text) { return text ? *text : "(null)"; }
}  // namespace

void PimPluginMetadata::registerArchiveClass() {
  static std::once_flag once;
  std::call_once(once,
                 [] { platform::ArchiveClassRegistry::shared().registerArchivable<PimPluginMetadata>(kClassName); });
}

std::string PimPluginMetadata::description() const {
  std::string text = "ApiVersion: " + std::to_string(ApiVersion_) + "\n";
  text += "scheme: " + textOrNull(scheme_) + "\n";
  text += "displayName: " + textOrNull(displayName_) + "\n";
  text += "bundleIdentifier: " + textOrNull(bundleIdentifier_) + "\n";
  text += "version: " + textOrNull(version_) + "\n";
  text += "iconFiles:\n{\n";
  if (iconFiles_) {
    iconFiles_->forEach([&](const std::string& name, const platform::Value& bytes) {
      const platform::Data* data = bytes.asData();
      // An icon value that is not bytes reports a size of 0.
      text += "iconname: " + name + "\niconsize: " + std::to_string(data ? data->size() : 0) + "\n";
    });
  }
  return text + "}";
}

void PimPluginMetadata::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeInteger(ApiVersion_, kApiVersionKey);
  coder.encodeObject(pim_archiving::optionalValue(scheme_), kSchemeKey);
  coder.encodeObject(pim_archiving::optionalValue(displayName_), kDisplayNameKey);
  coder.encodeObject(pim_archiving::optionalValue(bundleIdentifier_), kBundleIdentifierKey);
  coder.encodeObject(pim_archiving::optionalValue(version_), kVersionKey);
  // A null icon dictionary is written as an absent value, not as an empty dictionary.
  coder.encodeObject(iconFiles_ ? platform::Value(iconFiles_) : platform::Value(), kIconFilesKey);
}

bool PimPluginMetadata::initWithCoder(platform::KeyedUnarchiver& coder) {
  ApiVersion_ = static_cast<std::int32_t>(coder.decodeIntegerForKey(kApiVersionKey));
  // A version of 0 or below, including a missing key, ends decoding with the other fields left at
  // their defaults; the call still succeeds.
  if (ApiVersion_ <= 0) return true;
  scheme_ = pim_archiving::decodeText(coder, kSchemeKey);
  displayName_ = pim_archiving::decodeText(coder, kDisplayNameKey);
  bundleIdentifier_ = pim_archiving::decodeText(coder, kBundleIdentifierKey);
  version_ = pim_archiving::decodeText(coder, kVersionKey);
  // Only icons that are bytes are kept.
  if (platform::DictionaryRef icons = coder.decodeObjectForKey(kIconFilesKey).asDictionary()) {
    // A fresh dictionary replaces any existing one, so values from the archive that are not bytes
    // never reach iconFiles_.
    iconFiles_ = platform::Dictionary::make();
    icons->forEach([&](const std::string& name, const platform::Value& bytes) {
      if (bytes.isData()) iconFiles_->setObject(bytes, name);
    });
  }
  return true;
}

}  // namespace talvenor
