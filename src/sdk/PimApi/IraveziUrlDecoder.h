// A message URL of the exchange with the Pim applications split into its
// parts: scheme, host and query items as PimApiURLDecoder reads them (key
// before the first "=", value after it, not percent-decoded; a component
// without "=" skipped; a repeated key keeps its last value), and the path
// without its leading "/" (none when that leaves nothing).
//
// Thread safety: a plain value; use it from one thread at a time.
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/url.h"
#include "sdk/PimApi/PimApiURLCoding.h"

namespace talvenor {

class IraveziUrlDecoder final : public PimApiURLDecoder {
 public:
  // None for no URL.
  static std::shared_ptr<IraveziUrlDecoder> decoderWithUrl(const std::optional<platform::URL>& url);
};

}  // namespace talvenor
