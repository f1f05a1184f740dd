/*
 * A scroll view that zooms one aspect-fit image view and acts as its own scroll delegate. A double
 * tap toggles between the whole view and maximum zoom centred on the tap. A single tap schedules
 * the scroller's chrome toggle after half a second and posts a display notification; a following
 * double tap cancels that pending toggle. The rotation helpers are meant to be used in order: read
 * the centre and scale before rotating, reset the zoom scales for the new bounds, then restore
 * them. Views must be made through create, because it builds the image view that setImage and
 * layout use.
 */
#include "shell/ZoomPhotoView.h"

#include <algorithm>
#include <limits>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/device.h"
#include "platform/ui/touch.h"

namespace talvenor {

using platform::Point;
using platform::Rect;
using platform::RunLoop;

namespace {
constexpr const char* kToggleSelector = "toggleChromeDisplay";
constexpr double kToggleDelay = 0.5;  // seconds after a single tap
constexpr double kMaximumZoom = 5.0;
}  // namespace

ZoomPhotoView::~ZoomPhotoView() {
  // Cancels any pending chrome toggle still queued for this object.
  RunLoop::cancelPreviousPerformRequests(this);
}

std::shared_ptr<ZoomPhotoView> ZoomPhotoView::create(Rect frame) {
  auto view = std::make_shared<ZoomPhotoView>(frame);
  view->setDelegate(view.get());  // its own scroll delegate, for the zoomed view
  // setMaxMinZoomScalesForCurrentBounds later replaces this maximum.
  view->setMaximumZoomScale(kMaximumZoom);
  view->setShowsHorizontalScrollIndicator(false);
  view->setShowsVerticalScrollIndicator(false);
  view->loadSubviewsWithFrame(frame);
  return view;
}

void ZoomPhotoView::loadSubviewsWithFrame(Rect frame) {
  imageView_ = std::make_shared<platform::ImageView>(frame);
  imageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
  addSubview(imageView_);
}

void ZoomPhotoView::setImage(std::shared_ptr<platform::Image> image) {
  imageView_->setImage(std::move(image));
}

bool ZoomPhotoView::isZoomed() const {
  return zoomScale() != minimumZoomScale();
}

Rect ZoomPhotoView::zoomRectForScale(double scale, Point center) const {
  // For example, a 320×480 frame at scale 5 gives a 64×96 rect centred on the point.
  const double width = frame().size.width / scale;
  const double height = frame().size.height / scale;
  return Rect(center.x - width / 2, center.y - height / 2, width, height);
}

void ZoomPhotoView::zoomToLocation(Point point) {
  if (isZoomed()) {
    // When already zoomed, the view zooms to its current bounds rectangle, and the tap location is
    // ignored.
    zoomToRect(bounds(), true);
  } else {
    zoomToRect(zoomRectForScale(maximumZoomScale(), point), true);
  }
}

void ZoomPhotoView::toggleChromeDisplay() {
  if (auto scroller = scroller_.lock()) scroller->toggleChromeDisplay();
}

void ZoomPhotoView::layoutSubviews() {
  ScrollView::layoutSubviews();
  // The image view follows the bounds only while unzoomed; while zoomed its frame belongs to the
  // zoom. Comparing first avoids redundant frame sets.
  if (!isZoomed() && imageView_->frame() != bounds()) imageView_->setFrame(bounds());
}

void ZoomPhotoView::touchesBegan(const platform::TouchSet& touches, const platform::Event* event) {
  ScrollView::touchesBegan(touches, event);
  if (touches.empty()) return;
  const platform::Touch& touch = *touches.front();
  // Only the first touch is examined, and only double taps on this view itself count.
  if (touch.view().get() != this || touch.tapCount() != 2) return;
  // Cancels the toggle scheduled by the first tap of the pair, so a double tap zooms without
  // flashing the chrome.
  RunLoop::cancelPreviousPerformRequests(this, kToggleSelector, platform::Value());
  zoomToLocation(touch.locationInView(this));
}

void ZoomPhotoView::touchesEnded(const platform::TouchSet& touches, const platform::Event* event) {
  ScrollView::touchesEnded(touches, event);
  if (touches.empty()) return;
  const platform::Touch& touch = *touches.front();
  if (touch.view().get() != this || touch.tapCount() != 1) return;
  // A weak capture lets the view be destroyed before the delay ends; the destructor also cancels
  // the request.
  std::weak_ptr<ZoomPhotoView> weak = self<ZoomPhotoView>();
  RunLoop::performAfterDelay(this, kToggleSelector, platform::Value(), kToggleDelay, [weak] {
    if (auto view = weak.lock()) view->toggleChromeDisplay();
  });
  platform::NotificationCenter::defaultCenter()->postNotificationName(kDisplayImageNotification);
}

void ZoomPhotoView::turnOffZoom() {
  // The point is unused here, because the zoomed branch of zoomToLocation ignores it.
  if (isZoomed()) zoomToLocation(Point{0, 0});
}

void ZoomPhotoView::changeTheSubviews() {
  imageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
}

void ZoomPhotoView::setMaxMinZoomScalesForCurrentBounds() {
  // For example, a screen scale of 2 gives a maximum of 0.5.
  const double maximum = 1 / platform::Screen::mainScreen().scale();
  const Rect image = imageView_->frame();
  double minimum = maximum;
  // The minimum is the smallest of the maximum and the bounds-to-image ratios. A 640-wide image in
  // 320-wide bounds gives 0.5, and zero image dimensions are skipped.
  if (image.size.width > 0) minimum = std::min(minimum, bounds().size.width / image.size.width);
  if (image.size.height > 0) minimum = std::min(minimum, bounds().size.height / image.size.height);
  setMaximumZoomScale(maximum);
  setMinimumZoomScale(minimum);
}

Point ZoomPhotoView::pointToCenterAfterRotation() const {
  const Point center{bounds().midX(), bounds().midY()};
  return convertPointToView(center, imageView_.get());
}

double ZoomPhotoView::scaleToRestoreAfterRotation() const {
  double scale = zoomScale();
  // A scale at the minimum, within float epsilon, becomes 0, meaning the view returns to the new
  // minimum rather than to an old absolute scale.
  if (scale <= minimumZoomScale() + std::numeric_limits<float>::epsilon()) scale = 0;
  return scale;
}

void ZoomPhotoView::restoreCenterPoint(Point oldCenter, double oldScale) {
  // The upper bound is taken as the larger of the two scales, because std::clamp requires the low
  // bound to be no greater than the high one.
  setZoomScale(std::clamp(oldScale, minimumZoomScale(), std::max(minimumZoomScale(), maximumZoomScale())));
  const Point center = convertPointFromView(oldCenter, imageView_.get());
  Point offset{center.x - bounds().size.width / 2, center.y - bounds().size.height / 2};
  // Kept between the origin and content size minus bounds size.
  const Point maximum{contentSize().width - bounds().size.width, contentSize().height - bounds().size.height};
  // For example, a content width of 1000, bounds of 320 and centre 950 give offset 790, which is
  // clamped to 680. When the content is narrower than the bounds, the offset is 0.
  offset.x = std::max(0.0, std::min(offset.x, maximum.x));
  offset.y = std::max(0.0, std::min(offset.y, maximum.y));
  setContentOffset(offset);
}

}  // namespace talvenor
