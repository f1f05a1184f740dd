// The Pim SDK's resource bundle (IVSDKRSACryptor::kResourceBundleName,
// type "bundle") inside the main bundle: the built-in script package, the certificate, the
// bridge script and the pictures of the SDK's screens.
//
// Thread safety: any thread may look up paths; sdkResourceImage reads a
// file each call and may run on any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/image.h"

namespace talvenor {

// The pictures of the avatar screen and its notices.
inline constexpr const char* kPimIconImage = "pimicon";
inline constexpr const char* kSuccessImage = "success";
inline constexpr const char* kErrorImage = "error";

// The path of a resource of the bundle; none when the bundle or the
// resource is missing.
std::optional<std::string> sdkResourcePath(std::string_view name, std::string_view type);
// A "png" picture of the bundle, nullptr when missing.
std::shared_ptr<platform::Image> sdkResourceImage(std::string_view name);

}  // namespace talvenor
