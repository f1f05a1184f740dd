/*
 * Defines the two fixed name sets as function-local constexpr statics, so every call returns the
 * same immutable object, and implements the consistency check. The check throws the platform's
 * internal-inconsistency exception only when the instance has checks on and the condition fails.
 * The first instance has them off, so its check never throws; the second has them on.
 */
#include "codec/json/jc_instance.h"

#include "platform/foundation/error.h"

namespace talvenor {

const JCInstance& JCInstance::first() {
  static constexpr JCInstance kFirst{"JCArray",       "JCDictionary", "JCDictionaryEnumerator",
                                     "JCErrorDomain", "JCAtIndexKey", "JCLineNumberKey",
                                     false,           false};
  return kFirst;
}

const JCInstance& JCInstance::second() {
  static constexpr JCInstance kSecond{"IZJCArray",
                                      "IZJCDictionary",
                                      "IZJCDictionaryEnumerator",
                                      "IZJCErrorDomain",
                                      "IZJCAtIndexKey",
                                      "IZJCLineNumberKey",
                                      true,
                                      true};
  return kSecond;
}

void JCInstance::check(bool condition, const char* conditionText) const {
  if (consistencyChecks && !condition)
    throw platform::Exception(platform::NSInternalInconsistencyException,
                              std::string("Invalid parameter not satisfying: ") + conditionText);
}

}  // namespace talvenor
