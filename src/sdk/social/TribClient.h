// TribClient: the Tribu login service's entry point for URLs handed to the
// application. Until the single sign-on exists it recognises no URL.
//
// Thread safety: main thread only.
#pragma once

#include "platform/foundation/url.h"

namespace talvenor {

class TribClient final {
 public:
  TribClient() = delete;
  // Whether the login service recognised and handled the URL.
  static bool handleOpenURL(const platform::URL& url);
};

}  // namespace talvenor
