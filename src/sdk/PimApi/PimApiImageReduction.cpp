#include "sdk/PimApi/PimApiImageReduction.h"

#include <algorithm>
#include <cmath>

namespace talvenor::pim_image_reduction {

namespace {

using platform::ImageOrientation;

// Quarter turns (clockwise) that stand the stored pixels upright: down a
// half turn, left a quarter turn counter-clockwise, right a quarter turn
// clockwise. Mirrored forms are turned as their plain forms and not
// flipped.
int quarterTurnsFor(ImageOrientation orientation) {
  switch (orientation) {
    case ImageOrientation::Down:
    case ImageOrientation::DownMirrored:
      return 2;
    case ImageOrientation::Left:
    case ImageOrientation::LeftMirrored:
      return -1;
    case ImageOrientation::Right:
    case ImageOrientation::RightMirrored:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

std::shared_ptr<platform::Image> reducedImage(const std::shared_ptr<platform::Image>& image, double width,
                                              double height) {
  if (!image || !(width >= 0) || !(height >= 0)) return nullptr;
  platform::Size size = image->size();
  if (image->scale() != 1) size = platform::Size{size.width * image->scale(), size.height * image->scale()};
  if (size.width <= width && size.height <= height) return image;

  const double factor =
      size.width < size.height ? (width + 0.01) / (size.width + 0.01) : (height + 0.01) / (size.height + 0.01);
  const double scaling = factor < 1 ? factor : 1;
  const int canvasWidth = static_cast<int>(std::min(std::trunc(size.width) * scaling, width));
  const int canvasHeight = static_cast<int>(std::min(std::trunc(size.height) * scaling, height));
  if (canvasWidth < 1 || canvasHeight < 1) return nullptr;

  // The upright pixels drawn at the factor, centred on the canvas.
  std::shared_ptr<platform::Image> drawn = image;
  if (const int turns = quarterTurnsFor(image->orientation())) drawn = drawn->imageTurnedByQuarterTurns(turns);
  if (!drawn) return nullptr;
  if (scaling < 1) {
    const int drawnWidth = std::max(1, static_cast<int>(std::lround(drawn->pixelWidth() * scaling)));
    const int drawnHeight = std::max(1, static_cast<int>(std::lround(drawn->pixelHeight() * scaling)));
    drawn = drawn->imageResampledToPixelSize(drawnWidth, drawnHeight);
    if (!drawn) return nullptr;
  }
  const double left = (drawn->pixelWidth() - canvasWidth) / 2;
  const double top = (drawn->pixelHeight() - canvasHeight) / 2;
  return drawn->imageByCroppingToPixelRect(platform::Rect(left, top, canvasWidth, canvasHeight));
}

}  // namespace talvenor::pim_image_reduction
