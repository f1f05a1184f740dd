// The request engine's default User-Agent text, built from the application
// bundle's information and the device: "name version (model; system
// version; locale)". The name is the display name or, without one, the
// bundle name; the version text is the short version, "short rv:build"
// when the build number differs, or whichever of the two exists.
//
// Thread safety: userAgentString is a pure function. defaultUserAgentString
// reads the main bundle and the device settings, which tests and the
// runner change only while no request is being prepared.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/collections.h"

namespace talvenor {

// What the text is made of besides the bundle's information.
struct WireUserAgentDevice {
  std::string model;          // "iPhone"
  std::string systemName;     // "iPhone OS"
  std::string systemVersion;  // "7.0"
  std::string localeIdentifier;  // "en_US"
};

// The text for a bundle information dictionary and device; nullopt when
// the dictionary holds neither a display name nor a bundle name.
std::optional<std::string> userAgentString(const platform::Dictionary& bundleInfo, const WireUserAgentDevice& device);

// The text for the main bundle, the current device and the current locale,
// computed afresh on every call.
std::optional<std::string> defaultUserAgentString();

}  // namespace talvenor
