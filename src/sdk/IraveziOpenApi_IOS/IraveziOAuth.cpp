#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"

#include "sdk/IraveziOpenApi_IOS/OpenApi.h"
#include "sdk/PimApi/IraveziApiInterface.h"

namespace talvenor {

bool IraveziOAuth::HandleOpenURL(const platform::URL& url) { return OpenApi::handleOpenURL(url); }

bool IraveziOAuth::CanHandleOpenURL(const platform::URL& url) {
  return IraveziApiInterface::canOpenURL(url, nullptr) || OpenApi::canHandleOpenURL(url);
}

}  // namespace talvenor
