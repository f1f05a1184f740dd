/*
 * Gives the user key stored in the user defaults, or none when it is missing or empty.
 */
#include "catalogue/UserKey.h"

#include "platform/foundation/user_defaults.h"

namespace talvenor {

ReqProtocol::Text storedUserKey() {
  auto key = platform::UserDefaults::standardUserDefaults()->stringForKey(kUserKeyDefault);
  if (!key || key->empty()) return std::nullopt;
  return key;
}

}  // namespace talvenor
