// The Pim scripts' logging target (the script object "log"): its log call
// writes nothing, so what the scripts log never reaches a file or the
// SDK's log, and answers "js debuger"; the other operations do nothing.
//
// Thread safety: main thread only.
#pragma once

#include <optional>
#include <string>

#include "sdk/PimApi/IraveziJSObject.h"

namespace talvenor {

class IVOSDKJSBridgeTools final : public IraveziScriptTarget {
 public:
  static constexpr const char* kLogAnswer = "js debuger";

  static std::string jsLog(const std::optional<std::string>& tag, const std::optional<std::string>& message);

  bool respondsToSelector(std::string_view selector) const override;
  platform::Value performSelector(std::string_view selector, const std::vector<platform::Value>& arguments) override;
  std::string className() const override { return "IVOSDKJSBridgeTools"; }
};

}  // namespace talvenor
