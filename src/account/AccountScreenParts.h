// Pieces every account screen builds the same way: the green title bar
// with its title, the layout for the system version (a 20-point green
// status strip on system 7 and later, the title bar and the content area
// below it), and buttons whose taps reach the screen while it lives.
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

}  // namespace talvenor
