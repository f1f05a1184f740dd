// One synchronous GET of the script package service, with a cap on the
// bytes it takes: the body grows no further than `maxBytes`, so a reply
// that never ends stops there instead of filling memory. The calling
// thread's run loop is run in a private mode until the load ends.
//
// The cap is TALVENOR_PIM_PACKAGE_MAX_BYTES (a whole number of bytes above
// 0, as byteCountSetting reads it), 16 MiB when unset or
// empty. Any other value stops the launch (LaunchSettings); read here all
// the same, it leaves the default.
//
// Thread safety: may be called on any thread that may run its run loop;
// each call is independent.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/foundation/value.h"
#include "platform/net/url_request.h"

namespace talvenor {

struct JsPackageFetch {
  static constexpr const char* kMaxBytesVariable = "TALVENOR_PIM_PACKAGE_MAX_BYTES";
  static constexpr std::uint64_t kDefaultMaxBytes = std::uint64_t{16} << 20;

  // The cap in force.
  static std::uint64_t maxBytes();

  // The body of a successful (2xx) reply of at most `maxBytes` bytes;
  // nullopt for a failed load, another status, or a body over the cap.
  static std::optional<platform::Data> get(const platform::URLRequest& request, std::uint64_t maxBytes);
};

}  // namespace talvenor
