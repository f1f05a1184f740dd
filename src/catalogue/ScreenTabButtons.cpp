/*
 * Builds and drives the bottom tab bar of pushed screens. addScreenTabButtons lays out three equal
 * buttons tagged 101 to 103, and each reports its tag to onTap. markScreenTab selects only the
 * matching button. selectScreenTab checks the tag, marks the button and asks the current shell
 * host to switch tabs.
 */
#include "catalogue/ScreenTabButtons.h"

#include "shell/AppShellHost.h"
#include "shell/Unity.h"
#include "store/TalvenorClient.h"

namespace talvenor {

using platform::Rect;

ScreenTabButtons addScreenTabButtons(platform::View& root, std::function<void(int tag)> onTap) {
  const double y = TalvenorClient::getScreenHeight() - 49 + TalvenorClient::getIOS7OriginY(0);
  auto bar = std::make_shared<platform::View>(Rect(0, y, 320, 49));
  bar->setBackgroundColor(Unity::getWhiteColor());
  const char* titles[] = {"全部题库", "我的题库", "我的账户"};
  ScreenTabButtons buttons;
  for (int i = 0; i < 3; ++i) {
    auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
    // Each button is 320 / 3 ≈ 106.67 points wide, so the third one starts at x ≈ 213.33.
    button->setFrame(Rect(320.0 / 3 * i, 0, 320.0 / 3, 49));
    button->setTitle(titles[i], platform::kControlStateNormal);
    const int tag = kFirstScreenTabTag + i;
    button->setTag(tag);
    button->addTarget(button.get(), [onTap, tag](platform::Control&) { if (onTap) onTap(tag); },
                      platform::kControlEventTouchUpInside);
    bar->addSubview(button);
    buttons[i] = button;
  }
  root.addSubview(bar);
  return buttons;
}

void markScreenTab(const ScreenTabButtons& buttons, int tag) {
  for (int i = 0; i < 3; ++i) {
    if (buttons[i]) buttons[i]->setSelected(kFirstScreenTabTag + i == tag);
  }
}

void selectScreenTab(const ScreenTabButtons& buttons, int tag) {
  if (tag < kFirstScreenTabTag || tag > kFirstScreenTabTag + 2) return;
  markScreenTab(buttons, tag);
  if (auto host = AppShellHost::current()) {
    // The bottom tab bar is selected before the page changes, and both calls take the zero-based
    // index; for example, tag 102 gives 1.
    host->seleteTabIndex(tag - kFirstScreenTabTag);
    host->changePageUseIndex(tag - kFirstScreenTabTag);
  }
}

}  // namespace talvenor
