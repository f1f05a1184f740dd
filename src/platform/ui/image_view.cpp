/*
 * Places and draws the shown image, which is the highlighted image when highlighted and set, else
 * the plain one. imageRect computes where it goes from the content mode. drawRect, sizeThatFits
 * and the dump all go through shownImage, so they agree on which image counts.
 */
#include "platform/ui/image_view.h"

#include <algorithm>

namespace talvenor::platform {

// Both constructors turn touches off; a caller such as the picker's grid turns them back on.
ImageView::ImageView(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

ImageView::ImageView(std::shared_ptr<Image> image)
    : View(Rect(Point{}, image ? image->size() : Size{})), image_(std::move(image)) {
  setUserInteractionEnabled(false);
}

void ImageView::setImage(std::shared_ptr<Image> image) {
  image_ = std::move(image);
  // Marks the view for redrawing so the new image gets drawn.
  setNeedsDisplay();
}

std::shared_ptr<Image> ImageView::shownImage() const {
  return highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
}

Rect ImageView::imageRect() const {
  auto image = shownImage();
  Rect b = bounds();
  // No image, or an image with no area, yields an empty rect at the bounds' origin.
  if (!image) return Rect(b.origin, Size{});
  Size s = image->size();
  if (s.width <= 0 || s.height <= 0) return Rect(b.origin, Size{});
  switch (contentMode()) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
      return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      double fx = b.width() / s.width, fy = b.height() / s.height;
      // Fit takes the smaller factor and fill the larger. A 20x20 image in 100x50 bounds fits at
      // 2.5 to 50x50 at x 25, and fills at 5 to 100x100 at y -25, past the bounds.
      double f = contentMode() == ContentMode::ScaleAspectFit ? std::min(fx, fy) : std::max(fx, fy);
      Size fitted{s.width * f, s.height * f};
      return Rect(b.midX() - fitted.width / 2, b.midY() - fitted.height / 2, fitted.width, fitted.height);
    }
    default:
      break;
  }
  // The remaining modes place the image unscaled.
  double x = b.midX() - s.width / 2, y = b.midY() - s.height / 2;
  switch (contentMode()) {
    case ContentMode::Left:
    case ContentMode::TopLeft:
    case ContentMode::BottomLeft:
      x = b.minX();
      break;
    case ContentMode::Right:
    case ContentMode::TopRight:
    case ContentMode::BottomRight:
      x = b.maxX() - s.width;
      break;
    default:
      break;
  }
  switch (contentMode()) {
    case ContentMode::Top:
    case ContentMode::TopLeft:
    case ContentMode::TopRight:
      y = b.minY();
      break;
    case ContentMode::Bottom:
    case ContentMode::BottomLeft:
    case ContentMode::BottomRight:
      y = b.maxY() - s.height;
      break;
    default:
      break;
  }
  return Rect(x, y, s.width, s.height);
}

void ImageView::drawRect(const Rect&) {
  if (auto image = shownImage()) image->drawInRect(imageRect());
}

Size ImageView::sizeThatFits(Size) const {
  auto image = shownImage();
  return image ? image->size() : Size{};
}

void ImageView::describeForDump(DumpAttributes& attributes) const {
  if (auto image = shownImage()) {
    // An image made from data (a picture loaded from a URL) has no name:
    // its pixel size tells a loaded picture from an empty view.
    attributes.emplace_back("image", !image->name().empty() ? image->name()
                                                            : std::to_string(image->pixelWidth()) + "x" +
                                                                  std::to_string(image->pixelHeight()) + "px");
  }
  View::describeForDump(attributes);
}

}  // namespace talvenor::platform
