/*
 * create builds the bar in a fixed order: the background and title, then the side buttons, then
 * the separator, so the line sits above everything else. A side with a picture gets two buttons: a
 * small one showing the picture and its pressed variant, and a larger transparent tap area added
 * over it. The tap area carries the tag and forwards presses. Presses travel from the tap area's
 * handler to the bar's own press methods and on to the delegate, if it still exists.
 */
#include "shell/CustomNavigationBar.h"

#include "shell/BundlePicture.h"
#include "shell/PictureNames.h"
#include "shell/Unity.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace talvenor {

using platform::Button;
using platform::Color;
using platform::Rect;

namespace {
constexpr int kLeftPictureTag = 1001;
constexpr int kRightPictureTag = 1002;
constexpr int kLeftTitleTag = 2001;
constexpr int kRightTitleTag = 2002;
}  // namespace

std::shared_ptr<CustomNavigationBar> CustomNavigationBar::create(Rect frame, const std::string& bgImage,
                                                                 const std::string& title, const std::string& leftImage,
                                                                 const std::string& rightImage,
                                                                 const std::string& leftTitle,
                                                                 const std::string& rightTitle) {
  auto bar = std::make_shared<CustomNavigationBar>(frame);
  bar->build(bgImage, title);
  bar->updateLeftBtn(leftTitle, leftImage, rightTitle, rightImage);
  // Placed at a fixed y of 68 and 320 wide, whatever frame was passed in.
  auto line = std::make_shared<platform::ImageView>(Rect(0, 68, 320, 2));
  line->setImage(bundlePicture("dynamic_line.png"));
  line->setBackgroundColor(Color::clearColor());
  bar->addSubview(line);
  return bar;
}

void CustomNavigationBar::build(const std::string& bgImage, const std::string& title) {
  setBackgroundColor(Color::clearColor());
  // Fills the bar's bounds; the white background shows through any transparent parts of the
  // picture.
  auto background = std::make_shared<platform::ImageView>(Rect(0, 0, bounds().size.width, bounds().size.height));
  background->setBackgroundColor(Color::whiteColor());
  background->setImage(bundlePicture(bgImage));
  addSubview(background);

  // An empty title adds no label at all.
  if (title.empty()) return;
  auto titleLabel = platform::Label::create(Rect(40, 30, 240, 30));
  titleLabel->setBackgroundColor(Color::clearColor());
  titleLabel->setTextColor(Color::whiteColor());
  titleLabel->setTextAlignment(platform::TextAlignment::Center);
  titleLabel->setFont(platform::Font::fontWithName(Unity::getFontName(), 16));
  titleLabel->setText(title);
  addSubview(titleLabel);
}

void CustomNavigationBar::updateLeftBtn(const std::string& leftTitle, const std::string& leftImage,
                                        const std::string& rightTitle, const std::string& rightImage) {
  // Both sides are cleared first. A side given neither a picture nor a title ends up with no
  // button, and leftBtn or rightBtn returns null.
  if (leftBtn_) leftBtn_->removeFromSuperview();
  if (rightBtn_) rightBtn_->removeFromSuperview();
  leftBtn_ = nullptr;
  rightBtn_ = nullptr;

  if (!leftImage.empty()) {
    // The 40 by 40 tap area at (10, 28) covers the 12 by 22 picture at (25, 34) with a wider touch
    // target.
    addSubview(pictureButton(Rect(25, 34, 12, 22), leftImage));
    leftBtn_ = tapButton(Rect(10, 28, 40, 40), kLeftPictureTag, true);
  } else if (!leftTitle.empty()) {
    leftBtn_ = tapButton(Rect(10, 28, 56, 32), kLeftTitleTag, true);
    leftBtn_->setBackgroundImage(bundlePicture("title_btn_back.png"), platform::kControlStateNormal);
    leftBtn_->setBackgroundImage(bundlePicture("title_btn_back_h.png"), platform::kControlStateHighlighted);
    leftBtn_->setTitle(leftTitle, platform::kControlStateNormal);
    leftBtn_->titleLabel()->setFont(platform::Font::systemFontOfSize(16));
  }

  if (!rightImage.empty()) {
    addSubview(pictureButton(Rect(264, 32, 56, 24), rightImage));
    // x is the bounds width minus 70. On a 320-wide bar the area starts at 250 and runs 80 wide,
    // to 330, past the right edge.
    rightBtn_ = tapButton(Rect(bounds().size.width - 70, 28, 80, 40), kRightPictureTag, false);
  } else if (!rightTitle.empty()) {
    rightBtn_ = tapButton(Rect(255, 28, 56, 32), kRightTitleTag, false);
    rightBtn_->setTitle(rightTitle, platform::kControlStateNormal);
    rightBtn_->titleLabel()->setFont(platform::Font::systemFontOfSize(16));
  }
}

std::shared_ptr<Button> CustomNavigationBar::pictureButton(Rect frame, const std::string& picture) {
  auto button = std::make_shared<Button>(platform::ButtonType::Custom, frame);
  button->setImage(bundlePicture(picture), platform::kControlStateNormal);
  // For example, "back.png" also gets "back_h.png" for its pressed state.
  button->setImage(bundlePicture(highlightedPictureName(picture)), platform::kControlStateHighlighted);
  return button;
}

std::shared_ptr<Button> CustomNavigationBar::tapButton(Rect frame, int tag, bool left) {
  auto button = std::make_shared<Button>(platform::ButtonType::Custom, frame);
  button->setBackgroundColor(Color::clearColor());
  button->setTag(tag);
  // Weak, because the handler is held by a button that the bar itself owns.
  std::weak_ptr<CustomNavigationBar> weak = self<CustomNavigationBar>();
  button->addTarget(
      this,
      [weak, left](platform::Control& sender) {
        auto bar = weak.lock();
        if (!bar) return;
        // left is captured by value, so the same handler shape serves both sides.
        if (left) {
          bar->leftBtnPressed(static_cast<Button&>(sender));
        } else {
          bar->rightBtnPressed(static_cast<Button&>(sender));
        }
      },
      platform::kControlEventTouchUpInside);
  addSubview(button);
  return button;
}

void CustomNavigationBar::leftBtnPressed(Button& button) {
  // Does nothing when the delegate no longer exists.
  if (auto delegate = delegate_.lock()) delegate->leftBtnPressed(button);
}

void CustomNavigationBar::rightBtnPressed(Button& button) {
  if (auto delegate = delegate_.lock()) delegate->rightBtnPressed(button);
}

}  // namespace talvenor
