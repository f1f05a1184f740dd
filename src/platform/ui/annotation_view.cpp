/*
 * Shows one image centred in an annotation view's bounds. A view with no size takes the image's
 * size around its unchanged centre, and debug dumps name the image.
 */
#include "platform/ui/annotation_view.h"

namespace talvenor::platform {

AnnotationView::AnnotationView(std::string reuseIdentifier, Rect frame)
    : View(frame), reuseIdentifier_(std::move(reuseIdentifier)) {
  setBackgroundColor(Color::clearColor());
}

void AnnotationView::setImage(std::shared_ptr<Image> image) {
  image_ = std::move(image);
  // Only a view with both dimensions zero is resized. With a 30x40 image and a centre of
  // (100,100), the bounds become 0,0,30,40 and the centre is put back, so the view grows around
  // its old centre.
  if (image_ && bounds().size.width == 0 && bounds().size.height == 0) {
    const Point centre = center();
    setBounds(Rect(Point{0, 0}, image_->size()));
    setCenter(centre);
  }
  setNeedsDisplay();
}

void AnnotationView::drawRect(const Rect&) {
  if (!image_) return;
  const Size size = image_->size();
  // The image is drawn at its own size, centred. With 50x50 bounds and a 30x40 image the rect is
  // (10,5,30,40); a larger image spills out equally on every side.
  image_->drawInRect(Rect(bounds().midX() - size.width / 2, bounds().midY() - size.height / 2, size.width, size.height));
}

void AnnotationView::describeForDump(DumpAttributes& attributes) const {
  if (image_) {
    // Uses the image's name, or its pixel size such as "64x48px" when it has none.
    attributes.emplace_back("image", !image_->name().empty() ? image_->name()
                                                             : std::to_string(image_->pixelWidth()) + "x" +
                                                                   std::to_string(image_->pixelHeight()) + "px");
  }
  View::describeForDump(attributes);
}

}  // namespace talvenor::platform
