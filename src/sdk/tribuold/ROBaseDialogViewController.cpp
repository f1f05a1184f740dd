/*
 * A rounded, clipped dialog box with a dark translucent shade and a close button, shown in the
 * presentation window over a full-frame background view. initWithNibName builds the views; show()
 * attaches them, keeps the controller alive through holdSelf, bounces the box in and starts
 * observing orientation and keyboard notifications. close() fades the box out and, once the fade
 * ends, removes both views and releases the hold. Orientation is handled as the status bar's raw
 * integer value, and the free functions turn that value into a rotation.
 */
#include "sdk/tribuold/ROBaseDialogViewController.h"

#include <cmath>
#include <numbers>

#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/image.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/window.h"

namespace talvenor {

using platform::AffineTransform;
using platform::Rect;
using platform::View;

namespace {

// The entrance has three steps, so it lasts 0.6 s in total.
constexpr double kBounceStep = 0.2;   // seconds per step of the entrance
constexpr double kFadeOut = 0.3;      // seconds of the exit
constexpr double kCloseButtonSide = 35;

// Raw orientation values 3 and 4 count as landscape here. These are the same two values that
// roTransformForOrientation turns by a quarter and three quarters.
bool isLandscape(int orientation) { return orientation == 3 || orientation == 4; }

}  // namespace

// Uses the key window, else the first window, else returns null.
std::shared_ptr<platform::Window> roPresentationWindow() {
  auto application = platform::Application::sharedApplication();
  if (auto key = application->keyWindow()) return key;
  const auto windows = application->windows();
  return windows.empty() ? nullptr : windows.front();
}

int roStatusBarOrientation() {
  return static_cast<int>(platform::Application::sharedApplication()->statusBarOrientation());
}

// Value 2 is a half turn, 3 a quarter turn and 4 three quarters; every other value gets no
// rotation.
AffineTransform roTransformForOrientation(int orientation) {
  switch (orientation) {
    case 2: return AffineTransform::makeRotation(-std::numbers::pi);
    case 3: return AffineTransform::makeRotation(std::numbers::pi / 2);
    case 4: return AffineTransform::makeRotation(std::numbers::pi * 3 / 2);
    default: return AffineTransform::identity();
  }
}

ROBaseDialogViewController::~ROBaseDialogViewController() = default;

// Calls shared_from_this(), so the controller must already be owned by a shared_ptr.
void ROBaseDialogViewController::initWithNibName() {
  showingKeyboard_ = false;
  orientation_ = 0;
  backgroundView_ = View::create(platform::Application::sharedApplication()->applicationFrame());

  // The box starts with an empty frame. sizeToFitOrientation at the end of this method gives it
  // its real size and moves the close button to its corner.
  auto box = View::create(Rect{});
  box->setBackgroundColor(platform::Color::clearColor());
  box->layer().setCornerRadius(10);
  box->setClipsToBounds(true);
  setView(box);

  // The shade follows the box's size through its autoresizing mask.
  auto shade = View::create(Rect{0, 0, box->frame().size.width, box->frame().size.height});
  shade->setBackgroundColor(platform::Color::blackColor());
  shade->setAlpha(0.4);
  shade->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleHeight);
  box->addSubview(shade);

  cancelButton_ = platform::Button::buttonWithType(platform::ButtonType::Custom);
  cancelButton_->setFrame(Rect{box->frame().size.width - kCloseButtonSide, 0, kCloseButtonSide, kCloseButtonSide});
  cancelButton_->setImage(platform::Image::imageNamed("close.png"), platform::kControlStateNormal);
  cancelButton_->setImage(platform::Image::imageNamed("close_selected.png"), platform::kControlStateHighlighted);
  // The box owns the button, so the action holds the controller weakly.
  std::weak_ptr<ROBaseDialogViewController> weak =
      std::static_pointer_cast<ROBaseDialogViewController>(shared_from_this());
  cancelButton_->addTarget(
      this,
      [weak](platform::Control&) {
        if (auto self = weak.lock()) self->cancel();
      },
      platform::kControlEventTouchUpInside);
  box->addSubview(cancelButton_);

  sizeToFitOrientation(true);
}

void ROBaseDialogViewController::show() {
  const auto window = roPresentationWindow();
  // With no window, nothing is shown and the controller takes no hold on itself.
  if (!window) return;
  // The controller holds itself from here until the fade-out in viewAnimationHide completes.
  holdSelf(std::static_pointer_cast<ROBaseDialogViewController>(shared_from_this()));
  window->addSubview(view());
  sizeToFitOrientation(true);
  // The background is inserted below the box, so it is drawn behind the dialog.
  window->insertSubviewBelowSubview(backgroundView_, view().get());
  viewAnimationShow();
  addObservers();
}

void ROBaseDialogViewController::close() {
  // A second call neither starts another fade nor releases the hold a second time.
  if (closing_) return;
  closing_ = true;
  viewAnimationHide();
  removeObservers();
}

void ROBaseDialogViewController::viewAnimationShow() {
  const auto box = view();
  box->setAlpha(0);
  box->setTransform(transformForOrientation().scale(0.001, 0.001));
  // The strong capture in the completion keeps the controller alive until the next bounce step
  // starts.
  auto self = std::static_pointer_cast<ROBaseDialogViewController>(shared_from_this());
  View::animateWithDuration(
      kBounceStep,
      [this, box] {
        box->setAlpha(1);
        box->setTransform(transformForOrientation().scale(1.1, 1.1));
      },
      [self](bool) { self->bounce1AnimationStopped(); });
}

void ROBaseDialogViewController::bounce1AnimationStopped() {
  auto self = std::static_pointer_cast<ROBaseDialogViewController>(shared_from_this());
  View::animateWithDuration(
      kBounceStep, [this] { view()->setTransform(transformForOrientation().scale(0.9, 0.9)); },
      [self](bool) { self->bounce2AnimationStopped(); });
}

void ROBaseDialogViewController::bounce2AnimationStopped() {
  View::animateWithDuration(kBounceStep, [this] { view()->setTransform(transformForOrientation()); });
}

void ROBaseDialogViewController::viewAnimationHide() {
  auto self = std::static_pointer_cast<ROBaseDialogViewController>(shared_from_this());
  // A linear fade over 0.3 s with no delay. Only after it ends are the views removed and the
  // self-hold released.
  View::animateWithDuration(
      kFadeOut, 0, platform::kAnimationOptionCurveLinear, [this] { view()->setAlpha(0); },
      [self](bool) {
        self->removeSuperviewFrowWindow();
        self->releaseSelf(self.get());
      });
}

void ROBaseDialogViewController::removeSuperviewFrowWindow() {
  view()->removeFromSuperview();
  backgroundView_->removeFromSuperview();
}

AffineTransform ROBaseDialogViewController::transformForOrientation() const {
  return roTransformForOrientation(roStatusBarOrientation());
}

bool ROBaseDialogViewController::IsDeviceIPad() {
  return platform::Device::currentDevice().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

void ROBaseDialogViewController::sizeToFitOrientation(bool transform) {
  const auto box = view();
  if (transform) box->setTransform(AffineTransform::identity());
  const Rect frame = platform::Application::sharedApplication()->applicationFrame();
  // For a frame of 320 x 460 on a phone, the box is 300 x 440 and the button's x is 265. On a 768
  // x 1004 tablet, the box is 440 x 582, and the width and height are swapped in landscape.
  const double scale = IsDeviceIPad() ? 0.6 : 1.0;
  orientation_ = roStatusBarOrientation();
  const double width = std::floor(frame.size.width * scale) - 20;
  const double height = std::floor(frame.size.height * scale) - 20;
  if (isLandscape(orientation_)) {
    box->setFrame(Rect{10, 10, height, width});
    cancelButton_->setFrame(Rect{height - kCloseButtonSide, 0, kCloseButtonSide, kCloseButtonSide});
  } else {
    box->setFrame(Rect{10, 10, width, height});
    cancelButton_->setFrame(Rect{width - kCloseButtonSide, 0, kCloseButtonSide, kCloseButtonSide});
  }
  // The box is centred from the unscaled half sizes, so a scaled box stays centred in the frame.
  box->setCenter(platform::Point{frame.origin.x + std::ceil(frame.size.width / 2),
                                 frame.origin.y + std::ceil(frame.size.height / 2)});
  if (transform) box->setTransform(transformForOrientation());
}

// Insets the box by 10 points on the sides, 30 at the top and 10 at the bottom, swapping the sides
// in landscape. A 300 x 440 portrait box gives (10,30,280,400).
Rect ROBaseDialogViewController::fitOrientationFrame() const {
  const Rect frame = const_cast<ROBaseDialogViewController*>(this)->view()->frame();
  const bool landscape = isLandscape(roStatusBarOrientation());
  const double a = landscape ? frame.size.height : frame.size.width;
  const double b = landscape ? frame.size.width : frame.size.height;
  return Rect{10, 30, a - 20, b - 40};
}

bool ROBaseDialogViewController::shouldRotateToOrientation(int orientation) const {
  // Returns false when the orientation is the one already laid out, and refuses values outside 1
  // to 4.
  if (orientation == orientation_) return false;
  return orientation >= 1 && orientation <= 4;
}

void ROBaseDialogViewController::deviceOrientationDidChange() {
  const int orientation = roStatusBarOrientation();
  // Rotation is skipped while the keyboard is showing.
  if (showingKeyboard_ || !shouldRotateToOrientation(orientation)) return;
  updateSubviewOrientation();
  View::animateWithDuration(platform::kStatusBarRotationDuration, [this] { sizeToFitOrientation(true); });
}

void ROBaseDialogViewController::addObservers() {
  const auto center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<ROBaseDialogViewController> weak =
      std::static_pointer_cast<ROBaseDialogViewController>(shared_from_this());
  // The three tokens are kept so that removeObservers can drop them. A second call to addObservers
  // replaces the earlier tokens.
  orientationObserver_ = center->addObserver(platform::kDeviceOrientationDidChangeNotification, nullptr,
                                             [weak](const platform::Notification&) {
                                               if (auto self = weak.lock()) self->deviceOrientationDidChange();
                                             });
  keyboardShowObserver_ = center->addObserver(platform::kKeyboardWillShowNotification, nullptr,
                                              [weak](const platform::Notification&) {
                                                if (auto self = weak.lock()) self->keyboardWillShow();
                                              });
  keyboardHideObserver_ = center->addObserver(platform::kKeyboardWillHideNotification, nullptr,
                                              [weak](const platform::Notification&) {
                                                if (auto self = weak.lock()) self->keyboardWillHide();
                                              });
}

void ROBaseDialogViewController::removeObservers() {
  orientationObserver_.reset();
  keyboardShowObserver_.reset();
  keyboardHideObserver_.reset();
}

}  // namespace talvenor
