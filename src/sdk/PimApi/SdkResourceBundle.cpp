/*
 * Finds SDK resources in a bundle nested inside the main bundle. Each lookup resolves the main
 * bundle, then the nested bundle's path, then the resource, and gives none at the first step that
 * is missing. Images are read from the resolved "png" path.
 */
#include "sdk/PimApi/SdkResourceBundle.h"

#include "platform/foundation/bundle.h"
#include "sdk/PimApi/IVSDKRSACryptor.h"

namespace talvenor {

std::optional<std::string> sdkResourcePath(std::string_view name, std::string_view type) {
  auto main = platform::Bundle::mainBundle();
  auto bundlePath = main ? main->pathForResource(IVSDKRSACryptor::kResourceBundleName, "bundle") : std::nullopt;
  auto bundle = bundlePath ? platform::Bundle::bundleWithPath(*bundlePath) : nullptr;
  return bundle ? bundle->pathForResource(name, type) : std::nullopt;
}

std::shared_ptr<platform::Image> sdkResourceImage(std::string_view name) {
  auto path = sdkResourcePath(name, "png");
  return path ? platform::Image::imageWithContentsOfFile(*path) : nullptr;
}

}  // namespace talvenor
