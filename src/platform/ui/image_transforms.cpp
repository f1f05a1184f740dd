// New images made from an image's stored pixels: a rectangle cut out, the
// whole resampled to another size or fitted within one, the whole turned by
// quarter turns.

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/ui/image.h"

namespace talvenor::platform {

namespace {

// Bytes per pixel in the RGBA buffers.
constexpr std::size_t kChannels = 4;

// True when a width x height RGBA buffer has rows whose byte count fits the
// int strides the resizer takes.
bool fitsResizer(int width, int height) {
  // A width of 600,000,000 needs 2.4 billion bytes per row, which is over INT_MAX, so it is
  // refused.
  return width > 0 && height > 0 && static_cast<std::uint64_t>(width) * kChannels <= INT_MAX;
}

}  // namespace

std::shared_ptr<Image> Image::imageByCroppingToPixelRect(const Rect& rect) const {
  if (rgba_.empty()) return nullptr;
  const double values[] = {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
  for (double value : values) {
    if (!std::isfinite(value)) return nullptr;
  }
  // standardized() lets a negative width or height count. The intersection keeps the cut within
  // the stored pixels, so the row copies below stay in bounds.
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
  // The cut is made at scale 1, whatever this image's scale.
  return imageWithPixels(width, height, std::move(pixels), 1);
}

std::shared_ptr<Image> Image::imageResampledToPixelSize(int width, int height) const {
  // Both the requested size and the stored size must pass, since the resizer takes int strides for
  // each.
  if (rgba_.empty() || !fitsResizer(width, height) || !fitsResizer(width_, height_)) return nullptr;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * kChannels);
  // Alpha in the last channel, so colours are weighted by it while filtering.
  if (!stbir_resize_uint8_generic(rgba_.data(), width_, height_, 0, pixels.data(), width, height, 0,
                                  static_cast<int>(kChannels), 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT,
                                  STBIR_COLORSPACE_LINEAR, nullptr)) {
    // A failing resizer gives nullptr, not a partial image.
    return nullptr;
  }
  return imageWithPixels(width, height, std::move(pixels), scale_);
}

// Nearest-neighbour shrinking: each output pixel copies the source pixel at its position divided
// by the factor.
std::shared_ptr<Image> ImageFittedToPixels(const std::shared_ptr<Image>& image, Size bounds) {
  const int width = image ? image->pixelWidth() : 0;
  const int height = image ? image->pixelHeight() : 0;
  if (width <= 0 || height <= 0) return nullptr;
  // The factor never exceeds 1, so images only shrink: 600x400 fitted to 150x150 gives 0.25 and a
  // 150x100 result.
  const double factor = std::min({1.0, bounds.width / width, bounds.height / height});
  // An image that already fits is returned as the same object, not a copy.
  if (factor >= 1.0) return image;
  // At least one pixel each way: 1000x1 at factor 0.1 floors to 100x0, kept as 100x1.
  const int outWidth = std::max(1, static_cast<int>(std::floor(width * factor)));
  const int outHeight = std::max(1, static_cast<int>(std::floor(height * factor)));
  const std::vector<std::uint8_t>& source = image->rgba();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight) * kChannels);
  for (int y = 0; y < outHeight; ++y) {
    // The clamp keeps y / factor from landing past the last source row.
    const int sourceY = std::min(height - 1, static_cast<int>(y / factor));
    for (int x = 0; x < outWidth; ++x) {
      const int sourceX = std::min(width - 1, static_cast<int>(x / factor));
      const std::size_t from = (static_cast<std::size_t>(sourceY) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(sourceX)) * kChannels;
      std::copy_n(&source[from], kChannels, &out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(outWidth) +
                                                  static_cast<std::size_t>(x)) * kChannels]);
    }
  }
  return Image::imageWithPixels(outWidth, outHeight, std::move(out), image->scale());
}

std::shared_ptr<Image> Image::imageTurnedByQuarterTurns(int quarterTurns) const {
  if (rgba_.empty()) return nullptr;
  // Brings any count into 0..3 clockwise turns: -1 becomes 3, and 5 becomes 1.
  const int clockwise = ((quarterTurns % 4) + 4) % 4;
  const bool sideways = clockwise % 2 == 1;
  // Odd turns swap width and height. The byte count is unchanged, so the buffer keeps the source's
  // size.
  const int width = sideways ? height_ : width_;
  const int height = sideways ? width_ : height_;
  std::vector<std::uint8_t> pixels(rgba_.size());
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      // Where the stored pixel (x, y) lands in the turned image.
      int toX = x, toY = y;
      switch (clockwise) {
        case 1:
          // In a 3x2 image, (0, 0) lands at (1, 0) of the 2x3 result: the top-left corner moves to
          // the top-right.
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
