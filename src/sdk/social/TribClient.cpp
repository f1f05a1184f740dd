#include "sdk/social/TribClient.h"

namespace talvenor {

bool TribClient::handleOpenURL(const platform::URL& url) {
  (void)url;
  return false;
}

}  // namespace talvenor
