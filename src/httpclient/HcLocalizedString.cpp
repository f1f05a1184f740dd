/*
 * Looks up a user-facing text in the main bundle's "HcNetworking" table, with the English as key
 * and fallback.
 */
#include "httpclient/HcLocalizedString.h"

#include "platform/foundation/bundle.h"

namespace talvenor {

std::string HcNetworkingLocalizedString(std::string_view english) {
  return platform::Bundle::mainBundle()->localizedStringForKey(english, english, "HcNetworking");
}

}  // namespace talvenor
