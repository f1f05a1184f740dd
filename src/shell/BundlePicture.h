// Bundle pictures as the shared views read them: the picture of a name (or
// nothing when the bundle lacks it) and its natural size in points.
//
// Thread safety: main thread only (the platform's named-image cache).
#pragma once

#include <memory>
#include <string_view>

#include "platform/graphics/geometry.h"
#include "platform/ui/image.h"

namespace talvenor {

std::shared_ptr<platform::Image> bundlePicture(std::string_view name);
// The picture's size; zero when the bundle lacks it.
platform::Size bundlePictureSize(std::string_view name);
// The picture stretched from its middle: caps of half its width and half
// its height, in whole points.
std::shared_ptr<platform::Image> stretchedBundlePicture(std::string_view name);

}  // namespace talvenor
