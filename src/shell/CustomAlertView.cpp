/*
 * Builds the alert in one call: a full-screen dimming view, then a panel stacked from a top
 * picture with the title, a middle picture sized to the measured message, and a bottom picture
 * holding the buttons. The panel's height depends on the message, so its frame is set last, after
 * every part is placed. Button presses reach the alert through weak captures and are passed on,
 * with the alert, to the delegate if it still exists.
 */
#include "shell/CustomAlertView.h"

#include "shell/BundlePicture.h"
#include "shell/ScreenLayout.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/string_drawing.h"

namespace talvenor {

using platform::Button;
using platform::Color;
using platform::Font;
using platform::ImageView;
using platform::Rect;

namespace {
constexpr double kPanelWidth = 288;
// The sum of the fixed parts: the 40-point top picture, 30 points of middle padding and the
// 63-point bottom picture.
constexpr double kPanelChrome = 133;  // panel height besides the message
}  // namespace

void CustomAlertView::showMessageWithTittle(const std::optional<std::string>& title,
                                            const std::optional<std::string>& message, const std::string& sureTitle,
                                            const std::optional<std::string>& cancelTitle) {
  // The vertical space the panel is centred in; the alert's own frame is always 568 high.
  const double room = isTallScreen() ? 548 : 480;
  const Font arial = Font::fontWithName("Arial", 15);

  // Replaces whatever frame the alert was created with by a full 320 by 568 screen.
  setFrame(Rect(0, 0, 320, 568));
  auto dimming = View::create(Rect(0, 0, 320, 568));
  dimming->setBackgroundColor(Color::blackColor());
  dimming->setAlpha(0.4);
  // The dimming takes no touches itself.
  dimming->setUserInteractionEnabled(false);
  addSubview(dimming);

  // Height 0 for now; the real frame is set at the end, once mh is known.
  auto panel = View::create(Rect(16, 0, kPanelWidth, 0));
  auto top = std::make_shared<ImageView>(Rect(0, 0, kPanelWidth, 40));
  top->setImage(bundlePicture("msg_shang.png"));
  panel->addSubview(top);
  auto titleLabel = platform::Label::create(Rect(0, 5, kPanelWidth, 35));
  titleLabel->setBackgroundColor(Color::clearColor());
  titleLabel->setTextColor(Color::whiteColor());
  titleLabel->setTextAlignment(platform::TextAlignment::Center);
  titleLabel->setText(title);
  panel->addSubview(titleLabel);

  // mh is the message's height when wrapped by character at 270 points, the label's width. An
  // absent or empty message gives 0 and a 133-high panel. For example, a message measuring 36
  // gives a 66-high middle picture, the bottom picture at y 106 and a 169-high panel.
  const bool hasMessage = message && !message->empty();
  const double mh = hasMessage ? platform::sizeWithFont(*message, arial, platform::Size{270, 10000},
                                                        platform::LineBreakMode::CharWrap)
                                     .height
                               : 0;
  auto middle = std::make_shared<ImageView>(Rect(0, 40, kPanelWidth, mh + 30));
  middle->setImage(bundlePicture("msg_zhong.png"));
  panel->addSubview(middle);
  // Starts 10 points into the middle picture and ends where it ends, at mh + 70.
  auto messageLabel = platform::Label::create(Rect(10, 50, 270, mh + 20));
  messageLabel->setBackgroundColor(Color::clearColor());
  messageLabel->setFont(arial);
  messageLabel->setNumberOfLines(0);
  messageLabel->setLineBreakMode(platform::LineBreakMode::CharWrap);
  messageLabel->setText(message);
  panel->addSubview(messageLabel);

  auto bottom = std::make_shared<ImageView>(Rect(0, mh + 70, kPanelWidth, 63));
  bottom->setImage(bundlePicture("msg_xia.png"));
  // Lets touches reach the buttons placed on this picture.
  bottom->setUserInteractionEnabled(true);
  panel->addSubview(bottom);

  // Weak, because the buttons' handlers are held by the alert's own subviews. A press after the
  // alert is gone does nothing.
  std::weak_ptr<CustomAlertView> weak = self<CustomAlertView>();
  const bool hasCancel = cancelTitle && !cancelTitle->empty();
  auto sure = std::make_shared<Button>(platform::ButtonType::Custom);
  // With a cancel button, the two buttons share the row, each 120 wide at x 20 and x 148. Alone,
  // the confirm button spans 252.
  if (hasCancel) {
    sure->setFrame(Rect(20, 10, 120, 40));
    sure->setBackgroundImage(bundlePicture("button_a.png"), platform::kControlStateNormal);
    sure->setBackgroundImage(bundlePicture("button_a_s.png"), platform::kControlStateHighlighted);
    sure->titleLabel()->setFont(arial);
  } else {
    sure->setFrame(Rect(18, 10, 252, 40));
    sure->setBackgroundImage(bundlePicture("wzd.png"), platform::kControlStateNormal);
    sure->setBackgroundImage(bundlePicture("wzd1_s.png"), platform::kControlStateSelected);
  }
  sure->setTitle(sureTitle, platform::kControlStateNormal);
  sure->setTitleColor(Color::blackColor(), platform::kControlStateNormal);
  sure->addTarget(
      this,
      [weak](platform::Control& sender) {
        if (auto alert = weak.lock()) alert->btn_sureClicked(static_cast<Button&>(sender));
      },
      platform::kControlEventTouchUpInside);
  bottom->addSubview(sure);

  if (hasCancel) {
    auto cancel = std::make_shared<Button>(platform::ButtonType::RoundedRect, Rect(148, 10, 120, 40));
    cancel->setTitle(*cancelTitle, platform::kControlStateNormal);
    cancel->titleLabel()->setFont(arial);
    cancel->setTitleColor(Color::blackColor(), platform::kControlStateNormal);
    cancel->setTitleColor(Color::blackColor(), platform::kControlStateHighlighted);
    cancel->setBackgroundImage(bundlePicture("button_b.png"), platform::kControlStateNormal);
    cancel->setBackgroundImage(bundlePicture("button_b_s.png"), platform::kControlStateHighlighted);
    cancel->addTarget(
        this,
        [weak](platform::Control& sender) {
          if (auto alert = weak.lock()) alert->btn_cancleClicked(static_cast<Button&>(sender));
        },
        platform::kControlEventTouchUpInside);
    bottom->addSubview(cancel);
  }

  const double panelHeight = mh + kPanelChrome;
  // Centred in room. For example, on a tall screen with mh 36, y = (548 - 169) / 2 = 189.5.
  panel->setFrame(Rect(16, (room - panelHeight) / 2, kPanelWidth, panelHeight));
  addSubview(panel);
}

void CustomAlertView::btn_sureClicked(Button& button) {
  // A press is dropped when the delegate no longer exists.
  if (auto delegate = delegate_.lock()) delegate->btn_Sure_Clicked(button, *this);
}

void CustomAlertView::btn_cancleClicked(Button& button) {
  if (auto delegate = delegate_.lock()) delegate->btn_Cancel_Clicked(button, *this);
}

}  // namespace talvenor
