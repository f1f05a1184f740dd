/*
 * Registers PimApiAdItem with the archive registry and maps its four fields to keyed archive
 * entries through the pim_archiving helpers, which turn absent values into archive values and
 * back.
 */
#include "sdk/PimApi/PimApiAdItem.h"

#include <mutex>

#include "platform/foundation/archived_url.h"
#include "sdk/PimApi/PimArchiving.h"

namespace talvenor {

namespace {
constexpr const char* kVersionKey = "version";
constexpr const char* kTitleKey = "title";
constexpr const char* kDescKey = "desc";
constexpr const char* kImageDataKey = "imgdata";
constexpr const char* kTargetKey = "target";
}  // namespace

void PimApiAdItem::registerArchiveClass() {
  // call_once makes the registration run a single time, even when several threads call it.
  static std::once_flag once;
  std::call_once(once, [] { platform::ArchiveClassRegistry::shared().registerArchivable<PimApiAdItem>(kClassName); });
}

void PimApiAdItem::encodeWithCoder(platform::KeyedArchiver& coder) const {
  // The version is always written as 1, the only version that initWithCoder reads back.
  coder.encodeInteger(1, kVersionKey);
  coder.encodeObject(pim_archiving::optionalValue(title_), kTitleKey);
  coder.encodeObject(pim_archiving::optionalValue(description_), kDescKey);
  pim_archiving::encodeData(coder, imageData_, kImageDataKey);
  coder.encodeObject(platform::ArchivedURL::value(target_), kTargetKey);
}

bool PimApiAdItem::initWithCoder(platform::KeyedUnarchiver& coder) {
  // A record of any other version still counts as read (true), but all four fields are left as
  // they were.
  if (coder.decodeIntegerForKey(kVersionKey) != 1) return true;
  title_ = pim_archiving::decodeText(coder, kTitleKey);
  description_ = pim_archiving::decodeText(coder, kDescKey);
  imageData_ = pim_archiving::decodeData(coder, kImageDataKey);
  target_ = pim_archiving::decodeURL(coder, kTargetKey);
  return true;
}

}  // namespace talvenor
