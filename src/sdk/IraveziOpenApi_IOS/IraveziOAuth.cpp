#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"

namespace talvenor {

bool IraveziOAuth::HandleOpenURL(const platform::URL& url) {
  (void)url;
  return false;
}

}  // namespace talvenor
