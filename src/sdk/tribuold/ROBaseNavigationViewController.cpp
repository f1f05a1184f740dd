/*
 * Builds and runs a full page on the presentation window. init makes the page view and its
 * navigation bar, whose back item calls close. show holds the page, adds its view to the window,
 * reads the status-bar orientation, starts following rotation, and slides the view from
 * calcFrameBefore to the application frame. close runs at most once: it stops observing and slides
 * back to calcFrameBefore, and only when that slide ends does the view leave the window and
 * releaseSelf run. change puts another page straight at its final frame on the window with a flip,
 * then calls selfChangeOption.
 */
#include "sdk/tribuold/ROBaseNavigationViewController.h"

#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/window.h"
#include "sdk/tribuold/ROBaseDialogViewController.h"

namespace talvenor {

using platform::Rect;
using platform::View;

namespace {

constexpr double kSlide = 0.4;     // seconds of the entrance, exit and turn
constexpr double kFlip = 1.0;      // seconds of a hand-over
constexpr double kBarHeight = 44;

Rect applicationFrame() { return platform::Application::sharedApplication()->applicationFrame(); }

}  // namespace

ROBaseNavigationViewController::~ROBaseNavigationViewController() = default;

void ROBaseNavigationViewController::init() {
  // orientation_ is still 0 here, so calcFrameBefore takes its default and returns the application
  // frame; the bar takes that width.
  auto page = View::create(calcFrameBefore());
  page->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleHeight);
  setView(page);
  navigationBar_ = std::make_shared<platform::NavigationBar>(Rect{0, 0, page->frame().size.width, kBarHeight});
  navigationBar_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth |
                                      platform::kAutoresizingFlexibleBottomMargin);
  page->addSubview(navigationBar_);
  item_ = std::make_unique<platform::NavigationItem>(kTitle);
  // The back item holds the page weakly, so the bar does not keep it alive; shared_from_this needs
  // the page to be owned by a shared_ptr already, which create and initWithResult both ensure
  // before calling init.
  std::weak_ptr<ROBaseNavigationViewController> weak =
      std::static_pointer_cast<ROBaseNavigationViewController>(shared_from_this());
  item_->setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(
      kBackTitle, platform::BarButtonItemStyle::Plain, [weak](platform::BarButtonItem&) {
        if (auto self = weak.lock()) self->close();
      }));
  // The bar gets a raw pointer to the item; item_ keeps it alive for as long as the page lives.
  navigationBar_->pushNavigationItem(item_.get(), false);
}

void ROBaseNavigationViewController::show() {
  const auto window = roPresentationWindow();
  // With no window nothing happens: no self-hold, no observers, no animation.
  if (!window) return;
  holdSelf(std::static_pointer_cast<ROBaseNavigationViewController>(shared_from_this()));
  window->addSubview(view());
  // The orientation is read before viewAnimationShow because both the transform and the start
  // rectangle depend on it.
  orientation_ = roStatusBarOrientation();
  addObservers();
  viewAnimationShow();
}

void ROBaseNavigationViewController::close() {
  // closing_ is never cleared, so once a close has started, later calls do nothing.
  if (closing_) return;
  closing_ = true;
  // Read again so the exit slides toward the edge that matches the current status bar.
  orientation_ = roStatusBarOrientation();
  removeObservers();
  viewAnimationHide();
}

void ROBaseNavigationViewController::viewAnimationShow() {
  view()->setTransform(transformForOrientation());
  // For example, with orientation 1 the view starts one screen height below and slides up to the
  // application frame over 0.4 s.
  view()->setFrame(calcFrameBefore());
  View::animateWithDuration(kSlide, [this] { view()->setFrame(calcFrameAfter()); });
}

void ROBaseNavigationViewController::viewAnimationHide() {
  // The completion block holds the page strongly, so it outlives the slide; removal comes before
  // releaseSelf.
  auto self = std::static_pointer_cast<ROBaseNavigationViewController>(shared_from_this());
  View::animateWithDuration(
      kSlide, 0, platform::kAnimationOptionCurveLinear, [this] { view()->setFrame(calcFrameBefore()); },
      [self](bool) {
        self->removeSuperviewFrowWindow();
        self->releaseSelf(self.get());
      });
}

void ROBaseNavigationViewController::removeSuperviewFrowWindow() { view()->removeFromSuperview(); }

void ROBaseNavigationViewController::addObservers() {
  std::weak_ptr<ROBaseNavigationViewController> weak =
      std::static_pointer_cast<ROBaseNavigationViewController>(shared_from_this());
  // The observer holds the page weakly. removeObservers resets this token.
  orientationObserver_ = platform::NotificationCenter::defaultCenter()->addObserver(
      platform::kDeviceOrientationDidChangeNotification, nullptr, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->deviceOrientationDidChange();
      });
}

void ROBaseNavigationViewController::removeObservers() { orientationObserver_.reset(); }

platform::AffineTransform ROBaseNavigationViewController::transformForOrientation() const {
  return roTransformForOrientation(orientation_);
}

Rect ROBaseNavigationViewController::calcFrameBefore() const {
  const Rect frame = applicationFrame();
  const double width = frame.size.width;
  const double height = frame.size.height;
  switch (orientation_) {
    // Example: with a 320×460 application frame, orientation 3 gives {-320, 0, 320, 460}, a full
    // screen to the left, and orientation 4 gives {320, 0, 320, 460} to the right.
    case 3: return Rect{-width, 0, width, height};
    case 4: return Rect{width, 0, width, height};
    case 1: return Rect{0, height, width, height};
    case 2: return Rect{0, -height, width, height};
    // This covers 0 and any other value: the start equals the end frame, so the slide does not
    // move.
    default: return frame;
  }
}

Rect ROBaseNavigationViewController::calcFrameAfter() const { return applicationFrame(); }

void ROBaseNavigationViewController::deviceOrientationDidChange() {
  const int orientation = roStatusBarOrientation();
  // Notifications that leave the status bar where it was cause no animation.
  if (orientation == orientation_) return;
  orientation_ = orientation;
  // The transform and the frame change together, in one 0.4 s linear animation.
  View::animateWithDuration(kSlide, 0, platform::kAnimationOptionCurveLinear, [this] {
    view()->setTransform(transformForOrientation());
    view()->setFrame(calcFrameAfter());
  }, {});
}

void ROBaseNavigationViewController::change(const std::shared_ptr<ROBaseNavigationViewController>& other) {
  const auto window = roPresentationWindow();
  // A null page or no window does nothing, and this page stays as it is.
  if (!other || !window) return;
  orientation_ = roStatusBarOrientation();
  // The new page takes this page's orientation and starts at its final frame without sliding, so
  // only the flip is seen.
  other->setOrientation(orientation_);
  other->view()->setTransform(other->transformForOrientation());
  other->view()->setFrame(other->calcFrameAfter());
  // The new page holds itself before it joins the window; this page keeps its own hold until it
  // closes.
  other->holdSelf(other);
  View::transitionWithView(
      window, kFlip, platform::kAnimationOptionCurveEaseInOut | platform::kAnimationOptionTransitionFlipFromLeft,
      [&] { window->addSubview(other->view()); }, {});
  other->addObservers();
  // This runs last, after the new page is on the window and observing. The base hook does nothing,
  // so this page stays shown unless a subclass closes it.
  selfChangeOption(*other);
}

}  // namespace talvenor
