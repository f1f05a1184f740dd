/*
 * Wraps the platform keyed archiver for the Pim classes. archive and unarchive register the
 * classes before each call, and unarchive decodes with one allow-list. A nested record is decoded
 * with a narrower list, and the field helpers turn a decoded value of the wrong kind into nullopt.
 */
#include "sdk/PimApi/PimArchiving.h"

#include "platform/foundation/archived_url.h"
#include "sdk/PimApi/PimApiAdItem.h"
#include "sdk/PimApi/PimApiMessage.h"
#include "sdk/PimApi/PimApiObjectCoderImpl.h"
#include "sdk/PimApi/PimDataArray.h"
#include "sdk/PimApi/PimPluginMetadata.h"

namespace talvenor::pim_archiving {

void registerClasses() {
  platform::ArchivedURL::registerArchiveClass();
  PimApiObjectCoderImpl::registerArchiveClass();
  PimApiMessage::registerArchiveClass();
  PimApiAdItem::registerArchiveClass();
  PimPluginMetadata::registerArchiveClass();
  PimDataArray::registerArchiveClass();
}

platform::UnarchiveOptions unarchiveOptions() {
  platform::UnarchiveOptions options;
  options.allowedClasses = {platform::ArchivedURL::kClassName, PimApiObjectCoderImpl::kClassName,
                            PimApiMessage::kClassName,         PimApiAdItem::kClassName,
                            PimPluginMetadata::kClassName,     PimDataArray::kClassName};
  return options;
}

std::optional<platform::Data> archive(const platform::Value& root) {
  // Registering here means no caller has to set the classes up before archiving.
  registerClasses();
  return platform::KeyedArchiver::archivedDataWithRootObject(root);
}

platform::Value unarchive(std::span<const std::uint8_t> bytes) {
  registerClasses();
  // Registration comes first so the allow-listed Pim classes can be rebuilt from the archive.
  return platform::KeyedUnarchiver::unarchiveObjectWithData(bytes, unarchiveOptions());
}

platform::Value unarchiveNestedObject(platform::KeyedUnarchiver& coder, std::string_view key) {
  std::optional<std::span<const std::uint8_t>> bytes = coder.decodeDataViewForKey(key);
  if (!bytes) return {};
  platform::UnarchiveOptions options = unarchiveOptions();
  // Keeps the platform limits from unarchiveOptions and replaces only the class list.
  options.allowedClasses = {platform::ArchivedURL::kClassName, PimApiObjectCoderImpl::kClassName};
  return platform::KeyedUnarchiver::unarchiveObjectWithData(*bytes, options);
}

std::optional<std::string> decodeText(platform::KeyedUnarchiver& coder, std::string_view key) {
  const platform::Value value = coder.decodeObjectForKey(key);
  // Any non-text value, including an absent one, reads as nullopt.
  if (const std::string* text = value.asString()) return *text;
  return std::nullopt;
}

std::optional<platform::Data> decodeData(platform::KeyedUnarchiver& coder, std::string_view key) {
  return coder.decodeObjectForKey(key).takeData();
}

std::optional<platform::URL> decodeURL(platform::KeyedUnarchiver& coder, std::string_view key) {
  return platform::ArchivedURL::url(coder.decodeObjectForKey(key));
}

platform::Value optionalValue(const std::optional<std::string>& text) {
  return text ? platform::Value(*text) : platform::Value();
}

void encodeData(platform::KeyedArchiver& coder, const std::optional<platform::Data>& bytes, std::string_view key) {
  if (bytes) {
    coder.encodeDataView(*bytes, key);
  } else {
    // A missing block is encoded as an absent value, the same form optionalValue uses for missing
    // text.
    coder.encodeObject(platform::Value(), key);
  }
}

}  // namespace talvenor::pim_archiving
