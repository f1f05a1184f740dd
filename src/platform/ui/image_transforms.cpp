// New images made from an image's stored pixels: a rectangle cut out, the
// whole resampled to another size, the whole turned by quarter turns.

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "platform/ui/image.h"

namespace talvenor::platform {

namespace {

constexpr std::size_t kChannels = 4;

// True when a width x height RGBA buffer has rows whose byte count fits the
// int strides the resizer takes.
bool fitsResizer(int width, int height) {
  return width > 0 && height > 0 && static_cast<std::uint64_t>(width) * kChannels <= INT_MAX;
}

}  // namespace

std::shared_ptr<Image> Image::imageByCroppingToPixelRect(const Rect& rect) const {
  if (rgba_.empty()) return nullptr;
  const double values[] = {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
  for (double value : values) {
    if (!std::isfinite(value)) return nullptr;
  }
  const Rect cut = rect.standardized().integral().intersection(Rect(0, 0, width_, height_));
  if (cut.isEmpty()) return nullptr;
  const int left = static_cast<int>(cut.minX());
  const int top = static_cast<int>(cut.minY());
  const int width = static_cast<int>(cut.width());
  const int height = static_cast<int>(cut.height());
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * kChannels);
  const std::size_t sourceRow = static_cast<std::size_t>(width_) * kChannels;
  const std::size_t row = static_cast<std::size_t>(width) * kChannels;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* from = rgba_.data() + (static_cast<std::size_t>(top) + y) * sourceRow + left * kChannels;
    std::memcpy(pixels.data() + y * row, from, row);
  }
  return imageWithPixels(width, height, std::move(pixels), 1);
}

std::shared_ptr<Image> Image::imageResampledToPixelSize(int width, int height) const {
  if (rgba_.empty() || !fitsResizer(width, height) || !fitsResizer(width_, height_)) return nullptr;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * kChannels);
  // Alpha in the last channel, so colours are weighted by it while filtering.
  if (!stbir_resize_uint8_generic(rgba_.data(), width_, height_, 0, pixels.data(), width, height, 0,
                                  static_cast<int>(kChannels), 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT,
                                  STBIR_COLORSPACE_LINEAR, nullptr)) {
    return nullptr;
  }
  return imageWithPixels(width, height, std::move(pixels), scale_);
}

std::shared_ptr<Image> Image::imageTurnedByQuarterTurns(int quarterTurns) const {
  if (rgba_.empty()) return nullptr;
  const int clockwise = ((quarterTurns % 4) + 4) % 4;
  const bool sideways = clockwise % 2 == 1;
  const int width = sideways ? height_ : width_;
  const int height = sideways ? width_ : height_;
  std::vector<std::uint8_t> pixels(rgba_.size());
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      // Where the stored pixel (x, y) lands in the turned image.
      int toX = x, toY = y;
      switch (clockwise) {
        case 1:
          toX = height_ - 1 - y;
          toY = x;
          break;
        case 2:
          toX = width_ - 1 - x;
          toY = height_ - 1 - y;
          break;
        case 3:
          toX = y;
          toY = width_ - 1 - x;
          break;
        default:
          break;
      }
      const std::size_t from = (static_cast<std::size_t>(y) * width_ + x) * kChannels;
      const std::size_t to = (static_cast<std::size_t>(toY) * width + toX) * kChannels;
      std::memcpy(pixels.data() + to, rgba_.data() + from, kChannels);
    }
  }
  return imageWithPixels(width, height, std::move(pixels), scale_);
}

}  // namespace talvenor::platform
