// A window: the root of a view tree on the screen. It shows its root view
// controller's view, keeps the first responder, and delivers simulated
// touches and gestures to the view under the finger, the gesture
// recognizers of that view and its ancestors, and the responder chain.
//
// A window starts hidden; makeKeyAndVisible shows it, makes it the
// application's key window and gives the root controller its appearance
// callbacks.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view.h"

namespace talvenor::platform {

class Control;
class ViewController;

class Window : public View {
 public:
  explicit Window(Rect frame = {});
  static std::shared_ptr<Window> create(Rect frame) { return std::make_shared<Window>(frame); }

  std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
  // Shows the controller's view filling the window; with the window
  // visible, the old root disappears and the new one appears.
  void setRootViewController(const std::shared_ptr<ViewController>& controller);

  void makeKeyAndVisible();
  void makeKeyWindow();
  bool isKeyWindow() const;
  void setHidden(bool hidden) override;
  double windowLevel() const { return windowLevel_; }
  void setWindowLevel(double level) { windowLevel_ = level; }

  // The responder that has the keyboard focus, or nullptr.
  std::shared_ptr<Responder> firstResponder() const { return firstResponder_.lock(); }
  // Records the focus; called by responders as they become or resign it.
  void setFirstResponder(const std::shared_ptr<Responder>& responder) { firstResponder_ = responder; }

  // Simulated input, in window coordinates. deliverGesture hit-tests the
  // start point, sends touchesBegan (and touchesMoved for a drag) to the
  // touched view, offers the gesture to the recognizers of the view and its
  // ancestors (the first one that takes it wins), then ends the touches:
  // touchesCancelled when a recognizer took the gesture and cancels touches
  // in its view, touchesEnded otherwise. Answers the touched view.
  std::shared_ptr<View> deliverGesture(const GestureInput& input);
  std::shared_ptr<View> tapAt(Point point, int tapCount = 1);

  std::shared_ptr<Responder> nextResponder() const override;

 private:
  friend class View;
  // A view of this window is about to leave it: the focus leaves with it.
  void viewWillLeaveWindow(View* view);
  void showRoot();

  std::shared_ptr<ViewController> rootViewController_;
  std::weak_ptr<Responder> firstResponder_;
  double windowLevel_ = 0;
  bool rootShown_ = false;
};

}  // namespace talvenor::platform
