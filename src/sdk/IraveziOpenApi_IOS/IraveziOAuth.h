// IraveziOAuth: the Pim SDK's entry points for URLs handed to the
// application. Answers of the Pim and ZAver applications and messages of
// the Pim-app message exchange go to OpenApi, which passes every other URL
// on to the login object it has registered.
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
  // Whether the SDK would handle the URL: a message of the Pim-app
  // exchange, or a URL OpenApi takes.
  static bool CanHandleOpenURL(const platform::URL& url);
};

}  // namespace talvenor
