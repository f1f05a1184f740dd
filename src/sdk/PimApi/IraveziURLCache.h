// The shared URL cache of the Pim script bridge: the bridge page's script
// URL (PimApiSettings::scriptURL, "<script host>/jssdk.js") is answered
// from the SDK's resource bundle ("jssdk.js" in
// "DazadozUrovOza_RED_Ududiz.bundle") as "text/javascript" with the file's
// length; every other request goes to the ordinary cache.
//
// Thread safety: as URLCache, any thread.
#pragma once

#include "platform/net/url_cache.h"

namespace talvenor {

class IraveziURLCache final : public platform::URLCache {
 public:
  static constexpr const char* kScriptMIMEType = "text/javascript";

  IraveziURLCache();

  platform::CachedURLResponseRef cachedResponseForRequest(const platform::URLRequest& request) override;
};

}  // namespace talvenor
