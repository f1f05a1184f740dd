/*
 * Implements the window. It keeps its root controller's view filling it, and gives that controller
 * appearance callbacks only while the window is visible. It reports visibility changes to the
 * shared application, drops the focus when a focused view leaves, and plays a simulated gesture as
 * touches plus recognizer actions. deliverGesture hit-tests once and collects candidate
 * recognizers from the touched view up through its ancestors. It feeds the touched view its began
 * and moved touches unless a matching recognizer delays them, lets matching recognizers act, then
 * ends the touch as cancelled or ended. rootShown_ records whether the current root's view has
 * been added, so each root is shown once.
 */
#include "platform/ui/window.h"

#include <algorithm>

#include "platform/foundation/clock.h"
#include "platform/ui/application.h"
#include "platform/ui/control.h"
#include "platform/ui/touch.h"
#include "platform/ui/view_controller.h"

namespace talvenor::platform {

Window::Window(Rect frame) : View(frame) {
  isWindow_ = true;
  // Calls View's setter directly, so none of this class's visibility handling runs before the
  // window is first shown.
  View::setHidden(true);
}

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller) {
  // Setting the same controller again does nothing, so it gets no disappear/appear pair.
  if (controller == rootViewController_) return;
  auto old = rootViewController_;
  // The old root gets disappearance callbacks only if it had appeared: the window is visible and
  // showRoot ran for it.
  bool visible = !isHidden() && rootShown_;
  if (old) {
    if (visible) old->beginAppearanceTransition(false, false);
    // A controller whose view was never loaded has nothing in the window to remove.
    if (old->isViewLoaded()) old->view()->removeFromSuperview();
    if (visible) old->endAppearanceTransition();
  }
  rootViewController_ = controller;
  // Cleared so showRoot adds the new root; while the window is hidden that waits for
  // setHidden(false).
  rootShown_ = false;
  if (!isHidden()) showRoot();
}

void Window::showRoot() {
  // This guard lets every unhide and every root change call it freely: the view is added at most
  // once per root.
  if (!rootViewController_ || rootShown_) return;
  rootShown_ = true;
  auto root = rootViewController_;
  auto view = root->view();
  view->setFrame(bounds());
  root->beginAppearanceTransition(true, false);
  addSubview(view);
  root->endAppearanceTransition();
}

void Window::setHidden(bool hidden) {
  bool was = isHidden();
  View::setHidden(hidden);
  // The base setter runs first either way; a call that changes nothing neither notifies the
  // application nor shows the root.
  if (was == hidden) return;
  auto app = Application::sharedApplication();
  if (hidden) {
    app->windowBecameHidden(this);
  } else {
    // A root set while the window was hidden appears now, after the application has heard that the
    // window is visible.
    app->windowBecameVisible(self<Window>());
    showRoot();
  }
}

void Window::makeKeyAndVisible() {
  // Key first, then shown; on a window already visible, setHidden(false) changes nothing more.
  makeKeyWindow();
  setHidden(false);
}

void Window::makeKeyWindow() { Application::sharedApplication()->makeKey(self<Window>()); }

bool Window::isKeyWindow() const { return Application::sharedApplication()->keyWindow().get() == this; }

void Window::viewWillLeaveWindow(View* view) {
  auto focusedView = std::dynamic_pointer_cast<View>(firstResponder_.lock());
  if (!focusedView || !focusedView->isDescendantOfView(view)) return;
  // The focus goes with the view: it resigns while still in the window (so
  // its delegate and the keyboard hear of it), and loses the focus even if
  // it would rather keep it.
  focusedView->resignFirstResponder();
  // Cleared only if resigning did not clear it, so the focus leaves even when the responder
  // refuses to give it up.
  if (firstResponder_.lock() == focusedView) firstResponder_.reset();
}

std::shared_ptr<Responder> Window::nextResponder() const { return Application::sharedApplication(); }

namespace {

// A tap on an enabled control is the control's: the tap recognizers of its
// ancestors leave it alone.
bool controlOwnsTap(const View& hit, const GestureRecognizer& recognizer, const GestureInput& input) {
  // Only taps are claimed; a drag over a control still reaches its ancestors' recognizers.
  if (input.kind != GestureInput::Kind::Tap) return false;
  auto control = dynamic_cast<const Control*>(&hit);
  if (!control || !control->isEnabled()) return false;
  // A recognizer attached to the control itself keeps the tap; only those of other views skip it,
  // e.g. a tap recognizer on the button's superview.
  return recognizer.view().get() != &hit;
}

}  // namespace

std::shared_ptr<View> Window::deliverGesture(const GestureInput& input) {
  // Holds the window alive while the views' and recognizers' callbacks run.
  auto keep = self<Window>();
  auto app = Application::sharedApplication();
  if (app->isIgnoringInteractionEvents()) return nullptr;
  auto hit = hitTest(input.start, nullptr);
  if (!hit) return nullptr;

  auto touch = std::make_shared<Touch>(hit, keep, input.start, input.tapCount, Clock::now());
  TouchSet touches{touch};
  Event event(touches, Clock::now());

  // The recognizers that may see the gesture: the touched view's, then its
  // ancestors'.
  std::vector<std::shared_ptr<GestureRecognizer>> candidates;
  for (auto v = hit; v; v = v->superview()) {
    for (auto& r : v->gestureRecognizers()) {
      if (!r->isEnabled() || controlOwnsTap(*hit, *r, input)) continue;
      if (r->delegate() && !r->delegate()->gestureRecognizerShouldReceiveTouch(*r, *touch)) continue;
      candidates.push_back(r);
    }
  }

  // If any candidate that delays touches would match, touchesBegan is held back until the end and
  // no touchesMoved is sent.
  bool delayed = std::any_of(candidates.begin(), candidates.end(), [&](auto& r) {
    return r->delaysTouchesBegan() && r->matches(input);
  });
  if (!delayed) hit->touchesBegan(touches, &event);
  if (input.kind == GestureInput::Kind::Drag) {
    // At least one step. A drag from (0,0) to (10,20) in 2 steps moves to (5,10), then (10,20).
    int steps = std::max(1, input.steps);
    for (int i = 1; i <= steps; ++i) {
      Point p{input.start.x + (input.end.x - input.start.x) * i / steps,
              input.start.y + (input.end.y - input.start.y) * i / steps};
      touch->moveTo(p, TouchPhase::Moved, Clock::now());
      if (!delayed) hit->touchesMoved(touches, &event);
    }
  }

  std::vector<std::shared_ptr<GestureRecognizer>> winners;
  for (auto& r : candidates) {
    if (!r->matches(input)) continue;
    // One that must wait for another's failure loses to it.
    auto required = r->requiredToFail();
    // The required recognizer blocks only when it is enabled and would match this input itself; it
    // need not be a candidate.
    if (required && required->isEnabled() && required->matches(input)) continue;
    if (r->delegate() && !r->delegate()->gestureRecognizerShouldBegin(*r)) continue;
    // The first match, the one nearest the touched view, always wins. Each later one joins only
    // if, for every winner so far, either side's delegate allows simultaneous recognition; without
    // delegates only the first acts.
    bool together = winners.empty() || std::all_of(winners.begin(), winners.end(), [&](auto& w) {
      return (w->delegate() && w->delegate()->gestureRecognizerShouldRecognizeSimultaneously(*w, *r)) ||
             (r->delegate() && r->delegate()->gestureRecognizerShouldRecognizeSimultaneously(*r, *w));
    });
    if (together) winners.push_back(r);
  }
  // Read before any recognizer performs, so the touch ends the same way whatever their actions do.
  bool cancels = std::any_of(winners.begin(), winners.end(), [](auto& r) { return r->cancelsTouchesInView(); });
  for (auto& r : winners) r->perform(input);

  if (cancels) {
    touch->setPhase(TouchPhase::Cancelled);
    if (!delayed) hit->touchesCancelled(touches, &event);
  } else {
    // A drag ends at its end point, a tap where it began, at the start time plus the gesture's
    // duration.
    touch->moveTo(input.kind == GestureInput::Kind::Drag ? input.end : input.start, TouchPhase::Ended,
                  Clock::now() + input.duration);
    // A delayed touch reaches the view as began then ended with no moves; when cancelled, the view
    // hears nothing at all.
    if (delayed) hit->touchesBegan(touches, &event);
    hit->touchesEnded(touches, &event);
  }
  return hit;
}

std::shared_ptr<View> Window::tapAt(Point point, int tapCount) {
  GestureInput input;
  input.kind = GestureInput::Kind::Tap;
  input.start = input.end = point;
  input.tapCount = tapCount;
  return deliverGesture(input);
}

}  // namespace talvenor::platform
