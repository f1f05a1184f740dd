// The screen dump: a readable text tree of what a window shows — one line
// per visible view, indented by depth, with its class, frame (in its
// superview), tag and what it shows (texts, images, states), with the
// detail lines of views that show more than a line holds — followed by
// the alerts and action sheets on screen and the media that play. Tests
// and the application runner read it; the driver finds views in the same
// walk.
//
//   Window frame={{0, 0}, {320, 568}}
//     View frame={{0, 0}, {320, 568}}
//       Button frame={{10, 10}, {100, 44}} tag=3 title="Start"
//       WebView frame={{0, 60}, {320, 400}} page="choose.html"
//         text "1. Which one?"
//         link "A.x" -> da://A
//   Alert title="Error" message="No network" buttons=["OK"]
//   Playing movie url="file:///bank/5/v.mp4"
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace talvenor::platform {

class View;
class Window;

class ScreenDump final {
 public:
  // The key window's dump; "" when there is no key window.
  static std::string dumpKeyWindow();
  static std::string dump(const View& root);
  // Whether a view shows: not hidden, not transparent, and so for every
  // ancestor.
  static bool isVisible(const View& view);
  // Text in double quotes as the dump writes it ("\"" and "\\" escaped,
  // new lines as "\n").
  static std::string quoted(const std::string& text);
  // Calls `visit` for each visible view of the tree, front-most last, with
  // its depth; a view that lists its subviews itself (dumpsSubviews() NO)
  // hides them from the walk.
  static void walk(const View& root, const std::function<void(const View& view, int depth)>& visit);
};

}  // namespace talvenor::platform
