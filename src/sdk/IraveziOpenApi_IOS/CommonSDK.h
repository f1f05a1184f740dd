// The Pim SDK's JSON reading for texts from the script package and the
// Pim services: an object or an array, or nothing.
//
// Thread safety: any thread (each call uses a parser of its own).
#pragma once

#include <optional>
#include <string_view>

#include "platform/foundation/value.h"

namespace talvenor {

class CommonSDK final {
 public:
  CommonSDK() = delete;
  // The parsed dictionary or array; absent for no text or text that does
  // not parse (callers take absent as no answer).
  static platform::Value JSONValue(std::optional<std::string_view> text);
};

}  // namespace talvenor
