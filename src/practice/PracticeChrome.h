// What the practice lists and menus share around their content: the green
// status strip (shown from system 7 on), the 48-point title bar with its
// title and back button, the list background grey, and opening the
// question screen over the application with the tab bar hidden.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/color.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

class VC_Question;

inline constexpr double kPracticeBarHeight = 48;

// The title bar and status strip of a practice screen.
struct PracticeChrome {
  std::shared_ptr<platform::View> statusStrip;  // 320 x 20, hidden before system 7
  std::shared_ptr<platform::View> navbar;       // (0, getIOS7OriginY: 0, 320, 48)
  std::shared_ptr<platform::Label> title;
  std::shared_ptr<platform::Button> back;
};

// Adds the strip and the bar to the root view; the back button runs
// `onBack`.
PracticeChrome addPracticeChrome(platform::View& root, const std::string& title, std::function<void()> onBack);

// The background of the practice lists: grey 242 of 255.
platform::Color practiceListGrey();

// Runs `action` on the button's touch-up-inside.
void onTap(platform::Button& button, std::function<void()> action);

// Fills a plain list cell (emptied first, no selection highlight) with the
// lists' row: the text in "Arial Rounded MT Bold" 15, RGB (32, 103, 97),
// wrapping by characters at (10, 0, labelWidth, height), the arrow
// "you.png" at (290, (height - 45) / 2, 16, 45) and the line "xianTiao.png"
// along the bottom.
void fillListCell(platform::TableViewCell& cell, const std::string& text, double height, double labelWidth);

// Hides the application's tab bar and presents the question screen over
// `host` without animation.
void presentQuestionScreen(platform::ViewController& host, const std::shared_ptr<VC_Question>& screen);

}  // namespace talvenor
