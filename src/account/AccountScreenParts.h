// Pieces every account screen builds the same way: the green title bar
// with its title, the layout for the system version (a 20-point green
// status strip on system 7 and later, the title bar and the content area
// below it), buttons whose taps reach the screen while it lives, and the
// legacy tab strip.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/geometry.h"
#include "platform/ui/button.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

// A 320 x 48 green bar with the title centred.
std::shared_ptr<platform::View> makeTitleBar(const std::string& title);

// Adds the status strip to the view on system 7 and later, and places the
// title bar at (0, y0, 320, 48) and the content at (0, y0 + 48, 320,
// contentHeight), y0 being 20 on system 7 and later, else 0.
void layOutForSystemVersion(platform::View& view, platform::View& titleBar, platform::View& content,
                            double contentHeight);

// Makes `button` run `action` on the screen when tapped, as long as the
// screen lives (the button holds it weakly).
template <typename Screen>
void bindTap(Screen& screen, platform::Button& button, std::function<void(Screen&)> action) {
  std::weak_ptr<Screen> weak = std::static_pointer_cast<Screen>(static_cast<platform::Object&>(screen).shared_from_this());
  button.addTarget(
      &screen,
      [weak, action = std::move(action)](platform::Control&) {
        if (auto alive = weak.lock()) action(*alive);
      },
      platform::kControlEventTouchUpInside);
}

// A custom button with the title, added to `parent`, bound as above.
template <typename Screen>
std::shared_ptr<platform::Button> addTapButton(Screen& screen, platform::View& parent, platform::Rect frame,
                                               const std::string& title, std::function<void(Screen&)> action) {
  auto button = std::make_shared<platform::Button>(platform::ButtonType::Custom, frame);
  button->setTitle(title, platform::kControlStateNormal);
  bindTap(screen, *button, std::move(action));
  parent.addSubview(button);
  return button;
}

using LegacyTabButtons = std::shared_ptr<platform::Button>[3];

// The legacy tab strip: "题库", "我的" and "账户" (tags 101 to 103), 80 x 30
// each, side by side from (30, y) in `parent`; a tap calls the screen's
// btn_tabSelected with the button's tag.
template <typename Screen>
void addLegacyTabStrip(Screen& screen, platform::View& parent, double y, LegacyTabButtons& buttons) {
  const char* titles[] = {"题库", "我的", "账户"};
  for (int i = 0; i < 3; ++i) {
    const int tag = 101 + i;
    buttons[i] = addTapButton<Screen>(screen, parent, platform::Rect(30 + 90 * i, y, 80, 30), titles[i],
                                      [tag](Screen& tapped) { tapped.btn_tabSelected(tag); });
    buttons[i]->setTag(tag);
  }
}

// Tag 101, 102 or 103 selects that button, clears the other two and
// switches the screen's tab bar controller to tab 0, 1 or 2; other tags
// do nothing. Buttons that were never made are skipped.
void selectLegacyTab(LegacyTabButtons& buttons, int tag, const platform::ViewController& screen);

}  // namespace talvenor
