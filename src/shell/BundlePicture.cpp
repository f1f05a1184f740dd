/*
 * Loads named bundle pictures and derives their size and a stretchable copy, all through the
 * platform's named-image lookup.
 */
#include "shell/BundlePicture.h"

#include <string>

namespace talvenor {

std::shared_ptr<platform::Image> bundlePicture(std::string_view name) {
  return platform::Image::imageNamed(std::string(name));
}

platform::Size bundlePictureSize(std::string_view name) {
  auto picture = bundlePicture(name);
  return picture ? picture->size() : platform::Size{};
}

std::shared_ptr<platform::Image> stretchedBundlePicture(std::string_view name) {
  auto picture = bundlePicture(name);
  if (!picture) return nullptr;
  // Caps truncate to whole points: a 31×21 picture gives caps of 15 and 10.
  return picture->stretchableImageWithLeftCapWidth(static_cast<int>(picture->size().width / 2),
                                                   static_cast<int>(picture->size().height / 2));
}

}  // namespace talvenor
