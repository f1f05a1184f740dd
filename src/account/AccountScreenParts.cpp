/*
 * Builds the shared pieces of the account screens: a green title bar, the placement of bar and
 * content for the system version, and the selection state of the three legacy tab buttons, kept in
 * step with the screen's tab bar controller.
 */
#include "account/AccountScreenParts.h"

#include "shell/Unity.h"
#include "platform/ui/label.h"
#include "platform/ui/tab_bar_controller.h"
#include "store/TalvenorClient.h"

namespace talvenor {

std::shared_ptr<platform::View> makeTitleBar(const std::string& title) {
  auto bar = std::make_shared<platform::View>(platform::Rect(0, 0, 320, 48));
  bar->setBackgroundColor(Unity::getGreenColor());
  auto label = std::make_shared<platform::Label>(platform::Rect(80, 0, 160, 48));
  label->setText(title);
  label->setTextAlignment(platform::TextAlignment::Center);
  bar->addSubview(label);
  return bar;
}

void layOutForSystemVersion(platform::View& view, platform::View& titleBar, platform::View& content,
                            double contentHeight) {
  // Only when currentVersion() answers 2 is the green strip added; the vertical offsets below come
  // from getIOS7OriginY either way.
  if (Unity::currentVersion() == 2) {
    auto strip = std::make_shared<platform::View>(platform::Rect(0, 0, 320, 20));
    strip->setBackgroundColor(Unity::getGreenColor());
    view.addSubview(strip);
  }
  titleBar.setFrame(platform::Rect(0, TalvenorClient::getIOS7OriginY(0), 320, 48));
  content.setFrame(platform::Rect(0, TalvenorClient::getIOS7OriginY(48), 320, contentHeight));
}

void selectLegacyTab(LegacyTabButtons& buttons, int tag, const platform::ViewController& screen) {
  // Tags outside 101 to 103 leave both the buttons and the tab bar untouched. Tag 102, for
  // example, selects only buttons[1] and switches the tab bar to index 1.
  if (tag < 101 || tag > 103) return;
  for (int i = 0; i < 3; ++i) {
    if (buttons[i]) buttons[i]->setSelected(101 + i == tag);
  }
  if (auto tabs = screen.tabBarController()) tabs->setSelectedIndex(static_cast<std::size_t>(tag - 101));
}

}  // namespace talvenor
