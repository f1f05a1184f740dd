/*
 * A notice view that shows a picture and text side by side on a black background, fading in and
 * out. Its parts are made lazily by their accessors, so any setter may create them. The opacity
 * drives only the background's alpha, while the picture and text are either fully shown or hidden.
 * presentWithDuration fades in over `speed`, waits `duration`, fades out over `speed` and then
 * calls the completion, with isAnimating_ true until then.
 */
#include "sdk/PimApi/UINotifyView.h"

#include <limits>

#include "platform/ui/layer.h"
#include "platform/ui/string_drawing.h"
#include "sdk/PimApi/PerformBlockAfterDelay.h"

namespace talvenor {

namespace {

// The same font sets the label and measures the text, so the measured width matches what is drawn.
platform::Font noticeFont() { return platform::Font::boldSystemFontOfSize(UINotifyView::kFontSize); }

}  // namespace

std::shared_ptr<UINotifyView> UINotifyView::notifyViewWithImage(std::shared_ptr<platform::Image> image,
                                                               std::optional<std::string> text) {
  auto notice = std::make_shared<UINotifyView>();
  // Construction alone gives an empty view; this step adds the parts and content.
  notice->initWithImage(std::move(image), std::move(text));
  return notice;
}

UINotifyView::UINotifyView() : View(defaultFrame()) {}

void UINotifyView::initWithImage(std::shared_ptr<platform::Image> image, std::optional<std::string> text) {
  // The frame is set before any part exists, because the background view takes the bounds at
  // creation.
  setFrame(defaultFrame());
  image_ = std::move(image);
  text_ = std::move(text);
  // This is the call that first creates the background view, through the accessor.
  setRoundness(kDefaultRoundness);
  setBorderColor(platform::Color::clearColor());
  destinationOpacity_ = kDefaultDestinationOpacity;
  // The notice starts hidden: picture and text alpha 0, and the background fully clear.
  setCurrentOpacity(0);
  addSubview(backgroundView());
  addSubview(imageView());
  addSubview(textLabel());
  imageView()->setImage(image_);
  textLabel()->setText(text_);
  // Runs last, after both the picture and the text are in place.
  ajustTextAndImagePosition();
}

// ---- Parts ---------------------------------------------------------------------

const std::shared_ptr<platform::View>& UINotifyView::backgroundView() {
  if (!backgroundView_) {
    // Made once with the bounds of that moment; later frame changes do not resize it.
    backgroundView_ = std::make_shared<platform::View>(bounds());
    backgroundView_->layer().setCornerRadius(roundness_);
    backgroundView_->layer().setBorderWidth(1);
    backgroundView_->layer().setBorderColor(borderColor_);
    backgroundView_->setBackgroundColor(platform::Color::blackColor().withAlpha(0));
  }
  return backgroundView_;
}

const std::shared_ptr<platform::ImageView>& UINotifyView::imageView() {
  if (!imageView_) {
    // The image view's first size comes from the picture held at that moment, or zero without one.
    const platform::Size size = imageSize();
    imageView_ = std::make_shared<platform::ImageView>(platform::Rect(0, 0, size.width, size.height));
    imageView_->setImage(image_);
    imageView_->setBackgroundColor(platform::Color::clearColor());
    imageView_->setAlpha(0);
  }
  return imageView_;
}

const std::shared_ptr<platform::Label>& UINotifyView::textLabel() {
  if (!textLabel_) {
    textLabel_ = std::make_shared<platform::Label>();
    textLabel_->setFont(noticeFont());
    textLabel_->setTextColor(platform::Color::whiteColor());
    textLabel_->setBackgroundColor(platform::Color::clearColor());
    textLabel_->setTextAlignment(platform::TextAlignment::Center);
    textLabel_->setNumberOfLines(0);
    textLabel_->setAlpha(0);
  }
  return textLabel_;
}

platform::Size UINotifyView::imageSize() const {
  if (!image_) return {};
  // Pixels are halved, so a 200 by 100 pixel picture takes 100 by 50 points.
  return platform::Size{image_->pixelWidth() / 2.0, image_->pixelHeight() / 2.0};
}

// ---- Appearance ------------------------------------------------------------------

void UINotifyView::setCurrentOpacity(float opacity) {
  // For example, 0.8 gives a black background at 0.8 alpha with the picture and text fully opaque.
  const double shown = opacity > 0 ? 1 : 0;
  imageView()->setAlpha(shown);
  textLabel()->setAlpha(shown);
  backgroundView()->setBackgroundColor(platform::Color::blackColor().withAlpha(opacity));
  currentOpacity_ = opacity;
}

void UINotifyView::setRoundness(double roundness) {
  roundness_ = roundness;
  backgroundView()->layer().setCornerRadius(roundness);
}

void UINotifyView::setBorderColor(platform::Color color) {
  borderColor_ = color;
  backgroundView()->layer().setBorderColor(color);
}

void UINotifyView::setText(std::optional<std::string> text) {
  text_ = std::move(text);
  textLabel()->setText(text_);
  ajustTextAndImagePosition();
}

void UINotifyView::setImage(std::shared_ptr<platform::Image> image) {
  image_ = std::move(image);
  const platform::Size size = imageSize();
  imageView()->setImage(image_);
  // The origin is kept; the layout call below then recenters the picture.
  imageView()->setFrame(platform::Rect(imageView()->frame().origin, size));
  ajustTextAndImagePosition();
}

void UINotifyView::ajustTextAndImagePosition() {
  const platform::Rect background = backgroundView()->frame();
  const platform::Size text = platform::sizeWithFont(
      text_.value_or(""), noticeFont(), platform::Size{std::numeric_limits<double>::max(), background.height()});
  const platform::Size picture = imageView()->frame().size;
  // The picture and text are centered as one block. A 200 wide background, a 40 wide picture and
  // 100 wide text give x 30: the picture spans 30 to 70 and the label 70 to 170.
  const double imageX = (background.width() - picture.width - text.width) / 2;
  imageView()->setFrame(
      platform::Rect(imageX, (background.height() - picture.height) / 2, picture.width, picture.height));
  // The label takes the full background height; only the picture is centered vertically.
  textLabel()->setFrame(platform::Rect(imageX + picture.width, 0, text.width, background.height()));
}

// ---- Presenting ------------------------------------------------------------------

void UINotifyView::presentWithDuration(double duration, double speed, const std::shared_ptr<platform::View>& view,
                                       std::function<void()> completion) {
  isAnimating_ = true;
  // Nothing is added when no view is given or when the notice is already in that view.
  if (view && superview().get() != view.get()) view->addSubview(self<UINotifyView>());
  std::weak_ptr<UINotifyView> weakSelf = self<UINotifyView>();
  platform::View::animateWithDuration(
      speed, [this] { setCurrentOpacity(destinationOpacity_); },
      [weakSelf, duration, speed, completion = std::move(completion)](bool finished) mutable {
        auto strong = weakSelf.lock();
        // If the fade-in does not finish, no fade-out runs, the completion is never called and
        // isAnimating_ stays true.
        if (strong && finished) strong->fadeAfter(duration, speed, std::move(completion));
      });
}

void UINotifyView::fadeAfter(double delay, double speed, std::function<void()> completion) {
  std::weak_ptr<UINotifyView> weakSelf = self<UINotifyView>();
  performBlockAfterDelay(
      this,
      [weakSelf, speed, completion = std::move(completion)] {
        auto strong = weakSelf.lock();
        // A notice released during the wait skips the fade-out and the completion.
        if (!strong) return;
        platform::View::animateWithDuration(
            speed, [&strong] { strong->setCurrentOpacity(0); },
            [weakSelf, completion](bool) {
              auto notice = weakSelf.lock();
              if (!notice) return;
              // Runs whether or not the fade-out finished, so the completion is called on every
              // fade-out end.
              notice->isAnimating_ = false;
              if (completion) completion();
            });
      },
      delay);
}

}  // namespace talvenor
