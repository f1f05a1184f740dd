/*
 * Archives a message as a version, its type and a nested archive of its object wrapped in
 * PimApiObjectCoderImpl, and reads that form back. registerArchiveClass registers the class name
 * with the shared registry once per process, however often it is called.
 */
#include "sdk/PimApi/PimApiMessage.h"

#include <mutex>

#include "sdk/PimApi/PimApiObjectCoderImpl.h"
#include "sdk/PimApi/PimArchiving.h"

namespace talvenor {

namespace {
constexpr const char* kApiVersionKey = "ApiVersion";
constexpr const char* kTypeKey = "type";
constexpr const char* kObjectKey = "object";
}  // namespace

void PimApiMessage::registerArchiveClass() {
  static std::once_flag once;
  std::call_once(once,
                 [] { platform::ArchiveClassRegistry::shared().registerArchivable<PimApiMessage>(kClassName); });
}

std::shared_ptr<PimApiMessage> PimApiMessage::messageWithObject(std::shared_ptr<PimApiObject> object,
                                                                std::uint32_t type) {
  return std::make_shared<PimApiMessage>(std::move(object), type);
}

void PimApiMessage::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeInteger(1, kApiVersionKey);
  coder.encodeInteger(type_, kTypeKey);
  auto wrapper = std::make_shared<PimApiObjectCoderImpl>(object_);
  pim_archiving::registerClasses();  // the coder's record and the URLs it holds
  // When the nested archive fails, the coder is given an error.
  if (!coder.encodeArchiveOfRootObject(platform::Value(wrapper), kObjectKey)) {
    coder.failWithError(platform::Error::make("NSCocoaErrorDomain", 4866, "The message object cannot be archived."));
  }
}

bool PimApiMessage::initWithCoder(platform::KeyedUnarchiver& coder) {
  // A version of 0 or less keeps the defaults: type 0 and no object.
  if (coder.decodeIntegerForKey(kApiVersionKey) <= 0) return true;
  type_ = static_cast<std::uint32_t>(coder.decodeIntegerForKey(kTypeKey));
  // Anything other than a PimApiObjectCoderImpl under "object" leaves the object unset; decoding
  // still reports success.
  if (auto wrapper = pim_archiving::unarchiveNestedObject(coder, kObjectKey).asObjectOf<PimApiObjectCoderImpl>()) {
    object_ = wrapper->obj();
  }
  return true;
}

}  // namespace talvenor
