// The driver: what a user's finger does, for tests and the application
// runner. It finds visible views of the key window (by the text or title
// they show, their tag or their accessibility label — the front-most match
// wins) and taps them at their centre (or a web page's link by its text), types into text inputs, swipes,
// drags and long-presses, all through the window's touch delivery so that
// gesture recognizers, controls and touch handlers see what they would on
// the phone. It also presses alert buttons and gives the screen dump. An
// action that answers false says why in failure().
// Before it looks at the screen it runs the window's pending layout, as the
// phone does before it draws.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/ui/gesture_recognizer.h"

namespace talvenor::platform {

class View;
class Window;

class Driver final {
 public:
  // Acts on `window`, or on the application's key window of the moment.
  explicit Driver(std::shared_ptr<Window> window = nullptr) : window_(std::move(window)) {}

  std::shared_ptr<View> findByText(const std::string& text) const;
  std::shared_ptr<View> findByTag(int tag) const;
  std::shared_ptr<View> findByAccessibilityLabel(const std::string& label) const;
  // Every visible view, in dump order.
  std::vector<std::shared_ptr<View>> visibleViews() const;

  // Taps the view's centre; false when there is no window or the view is
  // not visible in it. Whatever is front-most at that point gets the touch.
  bool tap(const std::shared_ptr<View>& view, int tapCount = 1);
  // Taps the front-most visible view showing the text (a button also by
  // the text of a caption inside it) whose centre a finger can reach (it
  // lies within every enclosing view, so not on a page or part of a list
  // scrolled out of sight), or the link with that text of a
  // visible web view's page when that is further in front.
  bool tapText(const std::string& text);
  bool tapTag(int tag);
  bool tapAccessibilityLabel(const std::string& label);
  // Focuses a text field or text view (by tapping it) and types the text one
  // character at a time; false when it does not take the focus. "\n" in a
  // text field presses return.
  bool typeText(const std::shared_ptr<View>& input, const std::string& text);
  // A quick 100-point drag from the view's centre in the direction.
  bool swipe(const std::shared_ptr<View>& view, SwipeDirection direction, double distance = 100);
  // Drags: the nearest enclosing scroll view (scroll enabled) that can move
  // along the drag's main direction plays the drag itself (failing that,
  // the nearest enabled one); elsewhere the touch moves through the window.
  bool drag(const std::shared_ptr<View>& view, Point translation, Point velocity = {});
  bool longPress(const std::shared_ptr<View>& view, double seconds = 1);
  // Presses the button with that title on the front alert or sheet.
  bool pressAlertButton(const std::string& title);
  // Ends the newest playing movie as its end (or the viewer's Done) would;
  // false when no movie plays.
  bool endMoviePlayback();

  std::string dump() const;

  // Why the last action (tap, tapText, tapTag, tapAccessibilityLabel,
  // typeText, swipe, drag, longPress, pressAlertButton, endMoviePlayback)
  // answered false, in plain words ("nothing on screen reads \"OK\"", "no
  // alert is showing"); empty after one that succeeded.
  const std::string& failure() const { return failure_; }

 private:
  std::shared_ptr<Window> window() const;
  std::shared_ptr<View> find(const std::function<bool(const View&)>& match) const;
  // The view's centre in window coordinates, if it shows in the window;
  // else false, with failure() saying why. `act` names the action ("tap").
  bool centreOf(const std::shared_ptr<View>& view, const char* act, Point* point);
  // Delivers the gesture; false, saying why, when no view takes its touch.
  bool deliver(const GestureInput& input, const View& target);
  // Records why the action failed; answers false.
  bool refuse(std::string why);
  // Records that the action succeeded; answers true.
  bool succeed();

  std::shared_ptr<Window> window_;
  std::string failure_;
};

}  // namespace talvenor::platform
