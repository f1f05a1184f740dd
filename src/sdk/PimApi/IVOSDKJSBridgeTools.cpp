/*
 * Answers the scripts' log calls with kLogAnswer and ignores their arguments; respondsToSelector
 * admits four selectors, but performSelector acts only on "jsLog:with:".
 */
#include "sdk/PimApi/IVOSDKJSBridgeTools.h"

namespace talvenor {

std::string IVOSDKJSBridgeTools::jsLog(const std::optional<std::string>&, const std::optional<std::string>&) {
  return kLogAnswer;
}

bool IVOSDKJSBridgeTools::respondsToSelector(std::string_view selector) const {
  return selector == "jsLog:with:" || selector == "noArgument" || selector == "testMethod:gg:" || selector == "convert:";
}

platform::Value IVOSDKJSBridgeTools::performSelector(std::string_view selector, const std::vector<platform::Value>&) {
  // Every other selector, even one respondsToSelector admits, yields an empty Value.
  if (selector == "jsLog:with:") return platform::Value(std::string(kLogAnswer));
  return {};
}

}  // namespace talvenor
