// Pictures for the avatar tests: plain or noisy pixels (a noisy picture's
// PNG is far larger than its pixels suggest), and pictures that have their
// dimensions but hold no pixels, for the size limit without 32 MB each.
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/image.h"

namespace talvenor::testing {

inline std::shared_ptr<platform::Image> avatarPicture(int width, int height, bool noisy = false) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 0x80);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; noisy && i < rgba.size(); ++i) {
    state = state * 1103515245 + 12345;
    rgba[i] = static_cast<std::uint8_t>(state >> 16);
  }
  return platform::Image::imageWithPixels(width, height, std::move(rgba));
}

inline std::shared_ptr<platform::Image> sizedOnly(int width, int height, double scale = 1) {
  return std::make_shared<platform::Image>(width, height, std::vector<std::uint8_t>{}, scale);
}

}  // namespace talvenor::testing
