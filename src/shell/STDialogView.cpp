/*
 * Builds the dialog once, at creation, from the natural sizes of its pictures. A centred panel
 * stacks the title strip, a stretched centre strip sized to the measured content, and the bottom
 * strip, with the buttons laid over the bottom strip. Each button holds the dialog only weakly. A
 * press goes through btnPressed, which tells the delegate the button's index and then removes the
 * dialog.
 */
#include "shell/STDialogView.h"

#include <cmath>

#include "shell/BundlePicture.h"
#include "shell/PictureNames.h"
#include "shell/STProgressView.h"
#include "shell/Unity.h"

namespace talvenor {

using platform::Button;
using platform::Color;
using platform::ImageView;
using platform::Rect;

namespace {
// The right button's x is also derived from this inset (2 × 25 − 8 past its width).
constexpr double kButtonInset = 25;  // left button's x, and the step between the two buttons
}  // namespace

std::shared_ptr<STDialogView> STDialogView::create(Rect frame, const std::string& title, const std::string& content,
                                                   const std::string& leftTitle, const std::string& rightTitle) {
  auto dialog = std::make_shared<STDialogView>(frame);
  dialog->build(title, content, leftTitle, rightTitle);
  return dialog;
}

void STDialogView::build(const std::string& title, const std::string& content, const std::string& leftTitle,
                         const std::string& rightTitle) {
  const platform::Size titleSize = bundlePictureSize("dialog_title_back.png");
  const platform::Size centreSize = bundlePictureSize("dialog_center_back.png");
  const platform::Size bottomSize = bundlePictureSize("dialog_bottom_back.png");
  const double tw = titleSize.width, th = titleSize.height;
  const double bh = bottomSize.height;
  const double width = bounds().size.width, height = bounds().size.height;
  const platform::Font font = platform::Font::fontWithName(Unity::getFontName(), Unity::getFontSize() + 1);

  setBackgroundColor(Color::blackColor().withAlpha(0.6));
  // The content height comes from Unity's text measuring at the title width less 10, with a floor
  // of 60 and font size 16. It is floored to whole points.
  const double x = std::floor(Unity::getLabelHeightWithWidth(tw - 10, 60, 16, content));

  // Centres the panel in the dimmed view. For example, in a 320 × 480 view with tw 280, th 40, x
  // 60 and bh 50, the panel is 280 × 150 at (20, 165).
  myDialogView_ = View::create(Rect((width - tw) / 2, (height - th - x - bh) / 2, tw, x + th + bh));
  myDialogView_->setBackgroundColor(Color::clearColor());
  addSubview(myDialogView_);

  titleView_ = std::make_shared<ImageView>(Rect(0, 0, tw, th));
  titleView_->setImage(bundlePicture("dialog_title_back.png"));
  myDialogView_->addSubview(titleView_);
  titleLabel_ = platform::Label::create(Rect(0, 0, tw, th));
  titleLabel_->setBackgroundColor(Color::clearColor());
  titleLabel_->setTextAlignment(platform::TextAlignment::Center);
  titleLabel_->setFont(font);
  titleLabel_->setTextColor(Color::whiteColor());
  titleLabel_->setText(title);
  myDialogView_->addSubview(titleLabel_);

  // The strip is 10 points taller than the text, which leaves 5 points above and below the label;
  // the bottom strip starts right after it.
  auto centre = std::make_shared<ImageView>(Rect(0, th, centreSize.width, x + 10));
  centre->setImage(stretchedBundlePicture("dialog_center_back.png"));
  myDialogView_->addSubview(centre);

  myLabel_ = platform::Label::create(Rect(10, th + 5, centreSize.width - 20, x));
  myLabel_->setBackgroundColor(Color::clearColor());
  myLabel_->setTextAlignment(platform::TextAlignment::Center);
  myLabel_->setFont(font);
  myLabel_->setTextColor(Color::blackColor());
  myLabel_->setText(content);
  myLabel_->setNumberOfLines(0);
  myLabel_->setLineBreakMode(platform::LineBreakMode::WordWrap);
  myDialogView_->addSubview(myLabel_);

  bottomView_ = std::make_shared<ImageView>(Rect(0, th + x + 10, bottomSize.width, bh));
  bottomView_->setImage(bundlePicture("dialog_bottom_back.png"));
  myDialogView_->addSubview(bottomView_);

  // Without a left title no button is made, even when rightTitle is set.
  if (leftTitle.empty()) return;
  const double buttonTop = th + x + 10;
  if (!rightTitle.empty()) {
    const platform::Size picture = bundlePictureSize("login_button2_back.png");
    auto left = makeButton("login_button2_back.png", leftTitle, Color::whiteColor(), kDialogLeftButtonTag);
    // The left button is inset 25 points, centred in the bottom strip and then raised 5 points. It
    // is 20 points narrower than its picture, floored.
    left->setFrame(
        Rect(kButtonInset, buttonTop + (bh - picture.height) / 2 - 5, std::floor(picture.width - 20), picture.height));
    const platform::Size rightPicture = bundlePictureSize("login_button1_back.png");
    const double g = std::floor(rightPicture.width - 20);
    auto right = makeButton("login_button1_back.png", rightTitle, Color::blackColor(), kDialogRightButtonTag);
    // The right button is as wide as its picture less 20. Its x is that width plus 42; for
    // example, a 120-point picture gives a 100-point button at x 142.
    right->setFrame(
        Rect(g + 2 * kButtonInset - 8, buttonTop + (bh - rightPicture.height) / 2 - 5, g, rightPicture.height));
  } else {
    const platform::Size picture = bundlePictureSize("login_button4_back.png");
    // The single button is 60 points narrower than the bottom strip and centred in it; a 280-point
    // strip gives 220 points at x 30.
    const double buttonWidth = std::floor(bottomSize.width - 60);
    auto left = makeButton("login_button4_back.png", leftTitle, Color::blackColor(), kDialogLeftButtonTag);
    left->setFrame(Rect(std::floor((bottomSize.width - buttonWidth) / 2), buttonTop + (bh - picture.height) / 2 - 5,
                        buttonWidth, picture.height));
  }
}

std::shared_ptr<Button> STDialogView::makeButton(const std::string& picture, const std::string& title, Color titleColor,
                                                 int tag) {
  auto button = std::make_shared<Button>(platform::ButtonType::Custom);
  button->setBackgroundImage(bundlePicture(picture), platform::kControlStateNormal);
  // The pressed look uses the picture named by highlightedPictureName for the same picture.
  button->setBackgroundImage(bundlePicture(highlightedPictureName(picture)), platform::kControlStateHighlighted);
  button->setTitle(title, platform::kControlStateNormal);
  button->setTitleColor(titleColor, platform::kControlStateNormal);
  button->titleLabel()->setFont(platform::Font::fontWithName(Unity::getFontName(), Unity::getFontSize() + 1));
  button->setTag(tag);
  // The action captures a weak reference, so a button does not keep its dialog alive; a press
  // after the dialog is gone does nothing.
  std::weak_ptr<STDialogView> weak = self<STDialogView>();
  button->addTarget(
      this,
      [weak](platform::Control& sender) {
        if (auto dialog = weak.lock()) dialog->btnPressed(static_cast<Button&>(sender));
      },
      platform::kControlEventTouchUpInside);
  myDialogView_->addSubview(button);
  return button;
}

void STDialogView::btnPressed(Button& button) {
  // The strong reference keeps the dialog alive until removeFromSuperview has returned.
  auto keep = self<STDialogView>();  // the delegate may drop its last reference
  // Tags 4000 and 4001 become indexes 0 and 1. Without a delegate the dialog is still removed.
  if (delegate_) delegate_->dialogView(*this, button.tag() - kDialogLeftButtonTag);
  removeFromSuperview();
}

void STDialogView::setLayout(int orientation) {
  // Only the inner panel turns; the dimmed backdrop keeps its place.
  myDialogView_->setTransform(STProgressView::getOrientation(orientation));
}

}  // namespace talvenor
