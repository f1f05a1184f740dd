/*
 * Makes APIResponse archivable. The class registers itself once per process with the platform
 * archive registry. archivedData writes the response as the archive's root object, and unarchive
 * reads one back, allowing only this class name. encodeWithCoder and initWithCoder write and read
 * the same six keys, and userData_ appears in neither.
 */
#include "sdk/PimApi/APIResponse.h"

#include <mutex>

#include "sdk/PimApi/PimArchiving.h"

namespace talvenor {

namespace {

// The archive keys, in the order they are written and read.
constexpr const char* kDetailRetCodeKey = "detailRetCode";
constexpr const char* kRetCodeKey = "retCode";
constexpr const char* kSeqKey = "seq";
constexpr const char* kErrorMsgKey = "errorMsg";
constexpr const char* kJsonResponseKey = "jsonResponse";
constexpr const char* kMessageKey = "message";

}  // namespace

void APIResponse::registerArchiveClass() {
  // call_once registers the class exactly once, even when several threads make responses or
  // unarchive at the same time.
  static std::once_flag once;
  std::call_once(once, [] { platform::ArchiveClassRegistry::shared().registerArchivable<APIResponse>(kClassName); });
}

APIResponse::APIResponse() { registerArchiveClass(); }

std::optional<platform::Data> APIResponse::archivedData() const {
  // The response passes itself as the root through shared_from_this, so it must already be owned
  // by a shared pointer; the const cast only lets a const response be wrapped as a Value.
  return platform::KeyedArchiver::archivedDataWithRootObject(
      platform::Value(std::const_pointer_cast<platform::Object>(shared_from_this())));
}

std::shared_ptr<APIResponse> APIResponse::unarchive(const platform::Data& data) {
  // Registering before decoding lets the class name resolve even when no response has been made
  // yet in this process.
  registerArchiveClass();
  platform::UnarchiveOptions options;
  options.allowedClasses = {kClassName};
  return platform::KeyedUnarchiver::unarchiveObjectWithData(data, options).asObjectOf<APIResponse>();
}

void APIResponse::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeInteger(detailRetCode_, kDetailRetCodeKey);
  coder.encodeInteger(retCode_, kRetCodeKey);
  coder.encodeInteger(seq_, kSeqKey);
  coder.encodeObject(pim_archiving::optionalValue(errorMsg_), kErrorMsgKey);
  coder.encodeObject(platform::Value(jsonResponse_), kJsonResponseKey);
  coder.encodeObject(pim_archiving::optionalValue(message_), kMessageKey);
}

bool APIResponse::initWithCoder(platform::KeyedUnarchiver& coder) {
  detailRetCode_ = static_cast<std::int32_t>(coder.decodeIntegerForKey(kDetailRetCodeKey));
  retCode_ = static_cast<std::int32_t>(coder.decodeIntegerForKey(kRetCodeKey));
  seq_ = static_cast<std::int32_t>(coder.decodeIntegerForKey(kSeqKey));
  errorMsg_ = pim_archiving::decodeText(coder, kErrorMsgKey);
  jsonResponse_ = coder.decodeObjectForKey(kJsonResponseKey).asDictionary();
  message_ = pim_archiving::decodeText(coder, kMessageKey);
  // Always reports success: keys that are missing or of another type leave whatever the decoders
  // return, rather than failing the decode.
  return true;
}

}  // namespace talvenor
