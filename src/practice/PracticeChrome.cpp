/*
 * Builds the frame and list rows shared by the practice screens. addPracticeChrome adds a status
 * strip and a green bar holding a back button and a centred title. fillListCell rebuilds a cell's
 * content on every call, and presentQuestionScreen hides the custom tab bar before presenting. The
 * layout assumes a fixed 320-point width.
 */
#include "practice/PracticeChrome.h"

#include "shell/AppShellHost.h"
#include "shell/BundlePicture.h"
#include "platform/ui/image_view.h"
#include "shell/Unity.h"
#include "platform/ui/device.h"
#include "practice/VC_Question.h"
#include "store/TalvenorClient.h"

namespace talvenor {

using platform::Rect;

PracticeChrome addPracticeChrome(platform::View& root, const std::string& title, std::function<void()> onBack) {
  PracticeChrome chrome;
  chrome.statusStrip = platform::View::create(Rect(0, 0, 320, 20));
  chrome.statusStrip->setBackgroundColor(Unity::getGreenColor());
  // On older systems the strip is still added but hidden, so the returned struct always holds it.
  chrome.statusStrip->setHidden(platform::Device::currentDevice().systemVersionNumber() < 7.0);
  root.addSubview(chrome.statusStrip);

  chrome.navbar = platform::View::create(Rect(0, TalvenorClient::getIOS7OriginY(0), 320, kPracticeBarHeight));
  chrome.navbar->setBackgroundColor(Unity::getGreenColor());
  chrome.back = std::make_shared<platform::Button>(platform::ButtonType::Custom, Rect(0, 4, 60, 40));
  chrome.back->setTitle("返回", platform::kControlStateNormal);
  chrome.back->setTitleColor(platform::Color::whiteColor(), platform::kControlStateNormal);
  onTap(*chrome.back, std::move(onBack));
  chrome.navbar->addSubview(chrome.back);
  // The title spans x 60 to 260, clear of the 60-wide back button.
  chrome.title = platform::Label::create(Rect(60, 0, 200, kPracticeBarHeight));
  chrome.title->setText(title);
  chrome.title->setTextColor(platform::Color::whiteColor());
  chrome.title->setTextAlignment(platform::TextAlignment::Center);
  chrome.navbar->addSubview(chrome.title);
  root.addSubview(chrome.navbar);
  return chrome;
}

platform::Color practiceListGrey() { return platform::Color::fromWhite(242.0 / 255); }

// A null action is accepted; the handler checks it and does nothing.
void onTap(platform::Button& button, std::function<void()> action) {
  button.addTarget(
      &button, [action = std::move(action)](platform::Control&) { if (action) action(); },
      platform::kControlEventTouchUpInside);
}

void fillListCell(platform::TableViewCell& cell, const std::string& text, double height, double labelWidth) {
  cell.setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  auto content = cell.contentView();
  const auto old = content->subviews();
  // Every old subview is removed first, so a reused cell does not stack a second label, arrow and
  // line over the first.
  for (const auto& subview : old) subview->removeFromSuperview();
  // height is the label's own height; for example, height 60 centres the 45-high arrow at y 7.5
  // and puts the line at y 59.
  auto label = platform::Label::create(Rect(10, 0, labelWidth, height));
  label->setFont(platform::Font::fontWithName("Arial Rounded MT Bold", 15));
  label->setTextColor(platform::Color::fromRGB255(32, 103, 97));
  label->setNumberOfLines(0);
  label->setLineBreakMode(platform::LineBreakMode::CharWrap);
  label->setBackgroundColor(platform::Color::clearColor());
  label->setText(text);
  content->addSubview(label);
  auto arrow = std::make_shared<platform::ImageView>(Rect(290, (height - 45) / 2, 16, 45));
  arrow->setImage(bundlePicture("you.png"));
  content->addSubview(arrow);
  auto line = std::make_shared<platform::ImageView>(Rect(0, height - 1, 320, 1));
  line->setImage(bundlePicture("xianTiao.png"));
  content->addSubview(line);
}

void presentQuestionScreen(platform::ViewController& host, const std::shared_ptr<VC_Question>& screen) {
  if (auto appHost = AppShellHost::current()) {
    // Without a current shell or tab bar, the screen is still presented.
    if (auto tabBar = appHost->myCustomTabBar()) tabBar->setHidden(true);
  }
  host.presentViewController(screen, false);
}

}  // namespace talvenor
