/*
 * Shows the wait spinner or a self-dismissing alert over a dimmed view. create() builds the panel,
 * spinner and label with empty frames. show() schedules showtext(), which sizes the panel from its
 * picture and the measured text and then sets up the chosen kind. An alert schedules its own
 * hide() and hides on a tap. Delayed calls hold the view only weakly and are cancelled when it is
 * destroyed.
 */
#include "shell/STProgressView.h"

#include <cmath>
#include <numbers>

#include "shell/BundlePicture.h"
#include "shell/Unity.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/gesture_recognizer.h"

namespace talvenor {

using platform::Color;
using platform::Rect;
using platform::RunLoop;

namespace {
constexpr const char* kPanelPicture = "dialog_back.png";
constexpr double kShowDelay = 0.01;  // seconds before the text is laid out
constexpr double kAlertTime = 1.0;   // seconds an alert stays
}  // namespace

STProgressView::STProgressView(Rect frame, int type) : View(frame), type_(type) {}

STProgressView::~STProgressView() {
  // Drops any delayed showtext or hide still registered with this view as target.
  RunLoop::cancelPreviousPerformRequests(this);
}

std::shared_ptr<STProgressView> STProgressView::create(Rect frame, int type) {
  auto view = std::make_shared<STProgressView>(frame, type);
  view->build();
  return view;
}

void STProgressView::build() {
  setBackgroundColor(Color::blackColor().withAlpha(0.6));

  myImageView_ = std::make_shared<platform::ImageView>(Rect());
  myImageView_->setImage(stretchedBundlePicture(kPanelPicture));
  myImageView_->layer().setCornerRadius(10);
  myImageView_->setClipsToBounds(true);
  addSubview(myImageView_);

  indicator_ = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::WhiteLarge);
  addSubview(indicator_);

  myLabel_ = platform::Label::create(Rect());
  myLabel_->setBackgroundColor(Color::clearColor());
  myLabel_->setNumberOfLines(0);
  myLabel_->setLineBreakMode(platform::LineBreakMode::WordWrap);
  myLabel_->setTextAlignment(platform::TextAlignment::Center);
  myLabel_->setTextColor(Color::whiteColor());
  myLabel_->setFont(platform::Font::systemFontOfSize(16));
  addSubview(myLabel_);
}

void STProgressView::show(const std::string& text) {
  std::weak_ptr<STProgressView> weak = self<STProgressView>();
  // Delayed by 0.01 s; the call does nothing if the view has been released by then.
  RunLoop::performAfterDelay(this, "showtext:", platform::Value(text), kShowDelay, [weak, text] {
    if (auto view = weak.lock()) view->showtext(text);
  });
}

void STProgressView::showtext(const std::string& text) {
  // Without a panel image the size is zero, and the layout works from zero width and height.
  const platform::Size picture = myImageView_->image() ? myImageView_->image()->size() : platform::Size{};
  const double iw = picture.width;
  const double ih = picture.height;
  const double width = bounds().size.width;
  const double height = bounds().size.height;

  // The text is 30 points narrower than the picture, and 40 narrower still for the wait kind.
  double textWidth = std::floor(iw - 30);
  if (type() == STProgressViewTypeWait) textWidth -= 40;
  double h = std::floor(Unity::getLabelHeightWithWidth(textWidth, ih - 10, 16, text));
  // The panel is never shorter than its picture. For a 260 × 100 picture, a measured 130 keeps
  // 130, while a measured 80 becomes 100.
  if (!(h > ih)) h = std::floor(ih);
  const double x0 = (width - iw) / 2;
  // For example, a 320 × 480 view with a 260-point panel 130 high gives x0 30 and y0 205.
  const double y0 = (height - h) / 2 + 30;
  myImageView_->setFrame(Rect(x0, y0, iw, h));

  if (type() == STProgressViewTypeWait) {
    // The wait kind shows only the spinner: a 40-point square at x 140, centred vertically, with
    // the panel and label hidden.
    indicator_->setFrame(Rect(140, (height - 40) / 2, 40, 40));
    indicator_->startAnimating();
    myLabel_->setHidden(true);
    myImageView_->setHidden(true);
  } else if (type() == STProgressViewTypeAlert) {
    indicator_->stopAnimating();
    // The label sits inside the panel, 5 points in on each side.
    myLabel_->setFrame(Rect(x0 + 5, y0 + 5, iw - 10, h - 10));
    std::weak_ptr<STProgressView> weak = self<STProgressView>();
    // The alert hides itself after 1 second, unless it has already been released.
    RunLoop::performAfterDelay(this, "hide", platform::Value(), kAlertTime, [weak] {
      if (auto view = weak.lock()) view->hide();
    });
    // A tap on either the whole view or the panel hides the alert.
    for (platform::View* target :
         {static_cast<platform::View*>(this), static_cast<platform::View*>(myImageView_.get())}) {
      target->setUserInteractionEnabled(true);
      target->addGestureRecognizer(
          std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
            if (auto view = weak.lock()) view->singleTap();
          }));
    }
  }
  // The text is set for both kinds, even when the label is hidden.
  myLabel_->setText(text);
  setHidden(false);
}

void STProgressView::hide() {
  indicator_->stopAnimating();
  setHidden(true);
  removeFromSuperview();
}

void STProgressView::setLayout(int orientation) {
  const platform::AffineTransform rotation = getOrientation(orientation);
  myImageView_->setTransform(rotation);
  myLabel_->setTransform(rotation);
}

// Angles are in radians. Case 2 turns half a turn, 3 a quarter turn, and 4 three quarters.
platform::AffineTransform STProgressView::getOrientation(int orientation) {
  switch (orientation) {
    case 2:
      return platform::AffineTransform::makeRotation(-std::numbers::pi);
    case 3:
      return platform::AffineTransform::makeRotation(std::numbers::pi / 2);
    case 4:
      return platform::AffineTransform::makeRotation(3 * std::numbers::pi / 2);
    default:
      return platform::AffineTransform::identity();
  }
}

}  // namespace talvenor
