// The top of the catalogue's screens built in code, as their interface
// files lay it out: the green strip under the status bar (system 7 on) and
// the green title bar under it. (The bar of tab buttons at the bottom is
// ScreenTabButtons.)
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace talvenor {

inline constexpr double kScreenTitleBarHeight = 48;
inline constexpr double kScreenTabBarHeight = 49;

// Adds the 20-point green strip at the top of `root` on system 7 and later.
void addStatusStrip(platform::View& root);

// Adds the green title bar at (0, getIOS7OriginY 0, 320, 48) to `root`,
// its title centred in white; the caller adds its buttons.
std::shared_ptr<platform::View> addTitleBar(platform::View& root, const std::string& title,
                                            std::shared_ptr<platform::Label>* titleLabel = nullptr);

}  // namespace talvenor
