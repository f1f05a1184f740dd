// IraveziOAuth: the Pim SDK's open-API entry point for URLs handed to the
// application. Until the SDK's sign-on exchange exists it recognises no
// URL.
//
// Thread safety: main thread only.
#pragma once

#include "platform/foundation/url.h"

namespace talvenor {

class IraveziOAuth final {
 public:
  IraveziOAuth() = delete;
  // Whether the SDK recognised and handled the URL.
  static bool HandleOpenURL(const platform::URL& url);
};

}  // namespace talvenor
