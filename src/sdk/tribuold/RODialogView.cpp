/*
 * RODialogModel links a Tribu to a weakly held dialog view and drives its loading box.
 * RODialogView is the rounded dialog itself. initWithInternalView attaches the model's content, an
 * optional close button and an optional logo bar. show centres and sizes the view for the
 * status-bar orientation, puts a full-window background view and then the dialog on the
 * presentation window, bounces it in, and starts following rotation. dismiss stops following
 * rotation, fades the dialog out if animated, and then removeDialog takes both views off the
 * window and calls releaseSelf. While the loading box shows, the other parts are hidden;
 * loadingViewHide shows them again.
 */
#include "sdk/tribuold/RODialogView.h"

#include <numbers>

#include "platform/foundation/collections.h"
#include "platform/foundation/text.h"
#include "platform/graphics/font.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/image.h"
#include "platform/ui/small_controls.h"
#include "platform/ui/window.h"
#include "sdk/tribuold/ROBaseDialogViewController.h"
#include "sdk/tribuold/ROError.h"
#include "sdk/tribuold/ROGlobalStyle.h"
#include "sdk/tribuold/RORequestParams.h"
#include "sdk/tribuold/ROResponseItem.h"
#include "sdk/tribuold/Tribu.h"

namespace talvenor {

using platform::Rect;
using platform::View;

namespace {

constexpr double kBoxSide = 120;

// Only 3 and 4 are landscape; 0 and any other value lay out as portrait.
bool isLandscape(int orientation) { return orientation == 3 || orientation == 4; }

std::shared_ptr<platform::Label> label(const platform::Font& font, platform::Color colour) {
  auto made = std::make_shared<platform::Label>();
  made->setFont(font);
  made->setTextColor(colour);
  made->setBackgroundColor(platform::Color::clearColor());
  return made;
}

}  // namespace

// ---- RODialogModel ----

std::shared_ptr<RODialogModel> RODialogModel::modelWithTribu(std::shared_ptr<Tribu> tribu) {
  return std::make_shared<RODialogModel>(std::move(tribu));
}

void RODialogModel::dialogShowLoadingView() {
  const auto view = dialogView_.lock();
  // Nothing happens without a live view and non-empty tips. Once wasLoaded_ is set, the tips fade
  // in the auto-hiding box. Before that, isLoading_ decides whether the spinner shows.
  if (!view || !tips_ || tips_->empty()) return;
  if (wasLoaded_) {
    view->loadingViewShowAndAutoHideWithTips(*tips_);
  } else {
    view->loadingViewShow(isLoading_, *tips_);
  }
}

void RODialogModel::dialogHideLoadingView() {
  if (auto view = dialogView_.lock()) view->loadingViewHide();
}

// ---- RODialogView ----

std::shared_ptr<RODialogView> RODialogView::dialogViewWithModel(const std::shared_ptr<RODialogModel>& model) {
  auto view = std::make_shared<RODialogView>();
  // The model must know the view before initWithInternalView asks it for content. That call uses
  // shared_from_this, so it runs here and not in the constructor.
  view->model_ = model;
  model->setDialogView(view);
  view->initWithInternalView(model->dialogInternal(), model->closeEnable(), model->title());
  return view;
}

// The frame stays empty until sizeToFitOrientation runs in show.
RODialogView::RODialogView() : View(Rect{}) {
  setBackgroundColor(platform::Color::clearColor());
  setAutoresizesSubviews(true);
  setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleHeight);
  setContentMode(platform::ContentMode::Redraw);
  // Made now, but it gets the window's frame only in show.
  dialogBackgroundView_ = View::create(Rect{});
}

RODialogView::~RODialogView() = default;

void RODialogView::initWithInternalView(std::shared_ptr<View> view, bool closeButton,
                                        const std::optional<std::string>& title) {
  internalView_ = std::move(view);
  if (closeButton) {
    closeButton_ = platform::Button::buttonWithType(platform::ButtonType::Custom);
    closeButton_->setTitle("关闭", platform::kControlStateNormal);
    closeButton_->titleLabel()->setFont(platform::Font::systemFontOfSize(12));
    closeButton_->setTitleColor(platform::Color::whiteColor(), platform::kControlStateNormal);
    closeButton_->setBackgroundColor(ROGlobalStyle::tribuBlueColor());
    std::weak_ptr<RODialogView> weak = std::static_pointer_cast<RODialogView>(shared_from_this());
    // The close button acts on touch-down, not on release. It holds the view weakly.
    closeButton_->addTarget(
        this,
        [weak](platform::Control&) {
          if (auto self = weak.lock()) self->touchCloseButton();
        },
        platform::kControlEventTouchDown);
  }
  // Without a title there is no bar, and layoutParts gives the content the bar's 25 points.
  if (title) logoBarView_ = logoBarViewWithTitle(*title);
}

std::shared_ptr<View> RODialogView::backgroundView() {
  // Built on first use and reused afterwards. setParts and layoutParts call this too, so it may
  // exist before show.
  if (!backgroundView_) {
    backgroundView_ = View::create(Rect{});
    backgroundView_->setBackgroundColor(ROGlobalStyle::borderBlackColor());
    backgroundView_->setAlpha(0.8);
    backgroundView_->layer().setCornerRadius(10);
  }
  return backgroundView_;
}

std::shared_ptr<View> RODialogView::logoBarViewWithTitle(const std::string& title) {
  auto bar = View::create(Rect{});
  bar->setBackgroundColor(ROGlobalStyle::tribuBlueColor());
  bar->setAutoresizesSubviews(true);
  bar->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin | platform::kAutoresizingFlexibleRightMargin |
                           platform::kAutoresizingFlexibleTopMargin | platform::kAutoresizingFlexibleBottomMargin);
  auto logo = std::make_shared<platform::ImageView>(platform::Image::imageNamed("tribu-logo-top-bar.png"));
  logo->setContentMode(platform::ContentMode::ScaleAspectFit);
  logo->setTag(kLogoImageTag);
  bar->addSubview(logo);
  auto text = label(platform::Font::systemFontOfSize(14), platform::Color::whiteColor());
  text->setBackgroundColor(ROGlobalStyle::tribuBlueColor());
  text->setText(title);
  text->setTag(kLogoLabelTag);
  bar->addSubview(text);
  return bar;
}

void RODialogView::show(bool animated) {
  sizeToFitOrientation(false);
  // The order of adding sets the stacking: background at the bottom, then bar, close button and
  // content.
  addSubview(backgroundView());
  if (logoBarView_) addSubview(logoBarView_);
  if (closeButton_) addSubview(closeButton_);
  if (internalView_) addSubview(internalView_);
  // dialogViewWillAppear runs before the window check; without a window, show stops after it, with
  // nothing added to a window and no dialogViewDidAppear.
  if (model_) model_->dialogViewWillAppear();
  const auto window = roPresentationWindow();
  if (!window) return;
  auto self = std::static_pointer_cast<RODialogView>(shared_from_this());
  dialogBackgroundView_->setFrame(window->frame());
  // The background view goes on the window first, so it lies under the dialog and covers the whole
  // window.
  window->addSubview(dialogBackgroundView_);
  window->addSubview(self);
  // The parts are laid out at full size before the scale animation starts.
  layoutIfNeeded();
  if (animated) {
    // orientation_ was set by sizeToFitOrientation(false) above. Each step scales the rotated
    // transform: 0.001 to 1.1 over 0.2 s, then 0.9 over 0.15 s, then plain rotation over 0.15 s,
    // 0.5 s in all.
    const auto turned = roTransformForOrientation(orientation_);
    setTransform(turned.scale(0.001, 0.001));
    View::animateWithDuration(0.2, [this, turned] { setTransform(turned.scale(1.1, 1.1)); }, [self, turned](bool) {
      View::animateWithDuration(0.15, [self, turned] { self->setTransform(turned.scale(0.9, 0.9)); },
                                [self, turned](bool) {
                                  View::animateWithDuration(0.15, [self, turned] { self->setTransform(turned); });
                                });
    });
  }
  // Called as soon as the bounce starts, not when it ends.
  if (model_) model_->dialogViewDidAppear();
  // The observer holds the view weakly, so rotation events alone do not keep it alive.
  std::weak_ptr<RODialogView> weak = self;
  orientationObserver_ = platform::NotificationCenter::defaultCenter()->addObserver(
      platform::kDeviceOrientationDidChangeNotification, nullptr, [weak](const platform::Notification&) {
        if (auto view = weak.lock()) view->deviceOrientationDidChange();
      });
}

void RODialogView::dismiss(bool animated) {
  if (model_) model_->dialogViewWillDisappear();
  // Rotation stops being followed before the fade begins.
  orientationObserver_.reset();
  if (!animated) {
    removeDialog();
    return;
  }
  auto self = std::static_pointer_cast<RODialogView>(shared_from_this());
  // The completion block holds the view strongly until the 0.3 s fade ends and removeDialog has
  // run.
  View::animateWithDuration(0.3, [this] { setAlpha(0); }, [self](bool) { self->removeDialog(); });
}

void RODialogView::removeDialog() {
  // keep holds a reference for the rest of this method, so leaving the window and releaseSelf
  // cannot end the object while it is still running.
  auto keep = shared_from_this();
  dialogBackgroundView_->removeFromSuperview();
  removeFromSuperview();
  releaseSelf(this);
}

void RODialogView::waitForTribuAuthorize() {
  // waiting_ makes didTribuAuthorizeSuccess act only once per wait, and do nothing if no wait was
  // started.
  waiting_ = true;
  holdSelf(std::static_pointer_cast<RODialogView>(shared_from_this()));
}

void RODialogView::didTribuAuthorizeSuccess(bool success) {
  if (!waiting_) return;
  waiting_ = false;
  // keep holds the view across releaseSelf so that show(true) still has a live object.
  auto keep = std::static_pointer_cast<RODialogView>(shared_from_this());
  releaseSelf(this);
  // On failure the view is released and never shown.
  if (success) show(true);
}

void RODialogView::setParts(bool hidden) {
  if (closeButton_) closeButton_->setHidden(hidden);
  if (logoBarView_) logoBarView_->setHidden(hidden);
  if (internalView_) internalView_->setHidden(hidden);
  backgroundView()->setHidden(hidden);
}

void RODialogView::startLoadingBox() {
  // Any earlier box is removed first. That also unhides the parts, which the next line hides
  // again.
  loadingViewHide();
  setParts(true);
  loadingView_ = View::create(Rect{0, 0, kBoxSide, kBoxSide});
  loadingView_->setBackgroundColor(platform::Color::blackColor());
  loadingView_->setAlpha(0.8);
  loadingView_->layer().setCornerRadius(10);
  // Flexible margins keep the 120 × 120 box where it sits as the dialog resizes; layoutParts also
  // recentres it.
  loadingView_->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin |
                                    platform::kAutoresizingFlexibleRightMargin |
                                    platform::kAutoresizingFlexibleTopMargin |
                                    platform::kAutoresizingFlexibleBottomMargin);
}

void RODialogView::loadingViewShow(bool spinner, const std::string& tips) {
  startLoadingBox();
  std::shared_ptr<platform::Label> text;
  if (!tips.empty()) {
    text = label(platform::Font::boldSystemFontOfSize(18), platform::Color::whiteColor());
    text->setFrame(Rect{0, 0, 80, 20});
    text->setTextAlignment(platform::TextAlignment::Center);
    text->setText(tips);
    loadingView_->addSubview(text);
  }
  std::shared_ptr<platform::ActivityIndicatorView> wheel;
  if (spinner) {
    wheel = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::WhiteLarge);
    wheel->startAnimating();
    loadingView_->addSubview(wheel);
  }
  // With both parts, the wheel centre is (60, 36) and the text sits 10 points below the wheel's
  // lower half. With one part, it is centred at (60, 60). With neither, the empty box still shows.
  if (text && wheel) {
    wheel->setCenter(platform::Point{kBoxSide / 2, 0.6 * kBoxSide / 2});
    text->setCenter(platform::Point{kBoxSide / 2, kBoxSide / 2 + wheel->frame().size.width / 2 + 10});
  } else if (text) {
    text->setCenter(platform::Point{kBoxSide / 2, kBoxSide / 2});
  } else if (wheel) {
    wheel->setCenter(platform::Point{kBoxSide / 2, kBoxSide / 2});
  }
  loadingView_->setCenter(platform::Point{bounds().size.width / 2, bounds().size.height / 2});
  addSubview(loadingView_);
}

void RODialogView::loadingViewShowAndAutoHideWithTips(const std::string& tips) {
  startLoadingBox();
  auto text = label(platform::Font::boldSystemFontOfSize(18), platform::Color::whiteColor());
  // The text fills the whole box and may wrap to any number of lines.
  text->setFrame(Rect{0, 0, kBoxSide, kBoxSide});
  text->setNumberOfLines(0);
  text->setTextAlignment(platform::TextAlignment::Center);
  text->setText(tips);
  loadingView_->addSubview(text);
  loadingView_->setCenter(platform::Point{bounds().size.width / 2, bounds().size.height / 2});
  addSubview(loadingView_);
  std::weak_ptr<RODialogView> weak = std::static_pointer_cast<RODialogView>(shared_from_this());
  // The fade works on this box even if loadingView_ is replaced in the meantime; the view itself
  // is held only weakly.
  const auto box = loadingView_;
  View::animateWithDuration(0.8, [box] { box->setAlpha(0.1); }, [weak](bool) {
    // After the fade to 0.1 over 0.8 s, only the model is told; the box stays until
    // loadingViewHide runs.
    if (auto self = weak.lock()) self->loadingViewAutoHide();
  });
}

void RODialogView::loadingViewAutoHide() {
  if (model_) model_->dialogLoadingViewWasHidden(*this);
}

void RODialogView::loadingViewHide() {
  // With no box, this only unhides the parts.
  if (loadingView_) loadingView_->removeFromSuperview();
  loadingView_.reset();
  setParts(false);
}

bool RODialogView::shouldRotateToOrientation(int orientation) const {
  // The same orientation, or any value outside 1 to 4, causes no rotation.
  if (orientation == orientation_) return false;
  return orientation >= 1 && orientation <= 4;
}

void RODialogView::deviceOrientationDidChange() {
  const int orientation = roStatusBarOrientation();
  if (!shouldRotateToOrientation(orientation)) return;
  // Uses the status bar's rotation time, so the dialog turns in step with it.
  View::animateWithDuration(platform::kStatusBarRotationDuration, [this] {
    sizeToFitOrientation(true);
    if (internalView_) internalView_->setNeedsLayout();
    setNeedsLayout();
    layoutIfNeeded();
  });
}

void RODialogView::sizeToFitOrientation(bool transform) {
  // The rotation is cleared before the frame is set, so the size applies to the unturned view; it
  // is put back afterwards.
  if (transform) setTransform(platform::AffineTransform::identity());
  orientation_ = roStatusBarOrientation();
  // The size is in the unturned view's own coordinates: 300 × 440 in portrait, 460 × 280 in
  // landscape. The origin is replaced by the centring below.
  setFrame(isLandscape(orientation_) ? Rect{10, 10, 460, 280} : Rect{10, 10, 300, 440});
  const Rect frame = platform::Application::sharedApplication()->applicationFrame();
  // Example: an application frame of {0, 20, 320, 460} puts the centre at (160, 250).
  setCenter(platform::Point{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
  if (transform) setTransform(roTransformForOrientation(orientation_));
  setNeedsLayout();
}

void RODialogView::layoutSubviews() {
  // Layout follows the stored orientation_, the one last set by sizeToFitOrientation, not the live
  // status bar.
  if (isLandscape(orientation_)) {
    setHorizontalFrame();
  } else {
    setVerticalFrame();
  }
}

void RODialogView::setVerticalFrame() { layoutParts(false); }

void RODialogView::setHorizontalFrame() { layoutParts(true); }

void RODialogView::layoutParts(bool landscape) {
  const double width = bounds().size.width;
  const double height = bounds().size.height;
  if (loadingView_) loadingView_->setCenter(platform::Point{width / 2, height / 2});
  backgroundView()->setFrame(bounds());
  double barHeight = 0;
  if (logoBarView_) {
    // The bar is 10 points narrower in portrait; its label fills the rest
    // beside the logo, less 10 more points in landscape.
    const double barWidth = landscape ? width - 20 : width - 30;
    logoBarView_->setFrame(Rect{10, 10, barWidth, 25});
    barHeight = 25;
    logoBarView_->viewWithTag(kLogoImageTag)->setFrame(Rect{0, 0, 43, 24});
    // Worked: in portrait, width 300 gives a 270-wide bar with its label at x = 53, 227 wide. In
    // landscape, width 460 gives a 440-wide bar with a 387-wide label.
    logoBarView_->viewWithTag(kLogoLabelTag)->setFrame(Rect{43 + 10, 0, barWidth - 43 - (landscape ? 10 : 0), 25});
  }
  if (closeButton_) {
    closeButton_->setFrame(Rect{width - 40, 10, 30, 25});
    // Both in portrait (260–290 against a bar ending at 280) and in landscape (420–450 against
    // 450), the button overlaps the bar, so it is raised above it.
    bringSubviewToFront(closeButton_.get());
  }
  // Example: in portrait with a bar, the content is {10, 35, 280, 395}; without a bar, it is {10,
  // 10, 280, 420}.
  if (internalView_) internalView_->setFrame(Rect{10, barHeight + 10, width - 20, height - 20 - barHeight});
}

}  // namespace talvenor
