// Measures and small views the followed-category screens share: the key
// window's width (the screen's when there is no key window), the main
// screen's height, whether the system is version 7 or later, the green
// top bar with its title and text buttons, and the table placed below
// such a bar.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/graphics/geometry.h"

namespace talvenor {

namespace platform {
class Button;
class TableView;
class View;
}  // namespace platform

double keyWindowWidth();
double mainScreenHeight();
bool isSystem7OrLater();

// A green bar across the screen's top (below the status bar from system
// 7 on), 44 points high, with the title centred in a label tagged
// `titleTag`.
std::shared_ptr<platform::View> makeChoiceTopBar(const std::string& title, int titleTag);
// A text button of the bars.
std::shared_ptr<platform::Button> makeChoiceButton(const std::string& title, platform::Rect frame);
// A plain table at (0, bar bottom, key window width, screen height - bar
// height) in the shared background colour.
std::shared_ptr<platform::TableView> makeChoiceTable(const platform::View& bar);

}  // namespace talvenor
