// The bar of three tab buttons along the bottom of the catalogue's pushed
// screens (the bank detail page and the category levels): tags 101, 102
// and 103 stand for the tab container's tabs 0 (home), 1 (the user's
// banks) and 2 (settings). A tapped button is marked alone selected and
// the tab container switches to its tab, as the bottom tab bar would.
//
// Thread safety: main thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "platform/ui/button.h"
#include "platform/ui/view.h"

namespace talvenor {

inline constexpr int kFirstScreenTabTag = 101;
using ScreenTabButtons = std::array<std::shared_ptr<platform::Button>, 3>;

// Adds the 49-point bar at the bottom of `root` (below the status strip's
// offset from system 7 on); each button calls `onTap` with its tag.
ScreenTabButtons addScreenTabButtons(platform::View& root, std::function<void(int tag)> onTap);

// Marks the button of `tag` alone selected.
void markScreenTab(const ScreenTabButtons& buttons, int tag);

// For tags 101 to 103: marks that button and switches the tab container
// (bottom tab bar first, then the pages) to its tab. Other tags do nothing.
void selectScreenTab(const ScreenTabButtons& buttons, int tag);

}  // namespace talvenor
