/*
 * Implements the target/action table and the touch tracking that turns touches into control
 * events. touchesBegan starts tracking only on an enabled control. The moved, ended and cancelled
 * handlers act only while tracking is set, so a touch that began while disabled sends nothing
 * later. The highlight follows the finger through moves, and every path that ends tracking clears
 * it before the final event is sent.
 */
#include "platform/ui/control.h"

#include <algorithm>

#include "platform/ui/touch.h"

namespace talvenor::platform {

void Control::addTarget(const void* target, Action action, unsigned events) {
  if (action) targets_.push_back({target, std::move(action), events});
}

// Only the given event bits are cleared from each matching pair; for example, removing TouchDown
// from a pair registered for TouchDown and TouchUpInside keeps it for TouchUpInside, and only
// pairs left with no events are erased.
void Control::removeTarget(const void* target, unsigned events) {
  for (auto& t : targets_) {
    if (!target || t.target == target) t.events &= ~events;
  }
  targets_.erase(std::remove_if(targets_.begin(), targets_.end(), [](auto& t) { return t.events == 0; }),
                 targets_.end());
}

void Control::sendActionsForControlEvents(unsigned events) {
  // The control is held alive and the list is copied, so an action that releases the control or
  // adds or removes targets does not break the loop.
  auto keep = shared_from_this();
  auto targets = targets_;
  for (auto& t : targets) {
    if (t.events & events) t.action(*this);
  }
}

unsigned Control::allControlEvents() const {
  unsigned all = 0;
  for (auto& t : targets_) all |= t.events;
  return all;
}

unsigned Control::state() const {
  unsigned s = kControlStateNormal;
  // Bits combine: highlighted and selected gives 1 | 4 = 5, and an idle enabled control gives 0.
  if (highlighted_) s |= kControlStateHighlighted;
  if (!enabled_) s |= kControlStateDisabled;
  if (selected_) s |= kControlStateSelected;
  return s;
}

void Control::touchesBegan(const TouchSet& touches, const Event*) {
  if (!enabled_ || touches.empty()) return;
  tracking_ = true;
  setHighlighted(true);
  unsigned events = kControlEventTouchDown;
  // A second tap of a multi-tap adds TouchDownRepeat to the same send as TouchDown.
  if (touches.front()->tapCount() > 1) events |= kControlEventTouchDownRepeat;
  sendActionsForControlEvents(events);
}

void Control::touchesMoved(const TouchSet& touches, const Event*) {
  if (!tracking_ || touches.empty()) return;
  // The 70-point margin around the bounds decides both the highlight and whether the drag counts
  // as inside.
  bool inside = bounds().insetBy(-70, -70).containsPoint(touches.front()->locationInView(this));
  setHighlighted(inside);
  sendActionsForControlEvents(inside ? kControlEventTouchDragInside : kControlEventTouchDragOutside);
}

void Control::touchesEnded(const TouchSet& touches, const Event*) {
  if (!tracking_ || touches.empty()) return;
  tracking_ = false;
  setHighlighted(false);
  // The platform counts a release up to 70 points outside as inside.
  bool inside = bounds().insetBy(-70, -70).containsPoint(touches.front()->locationInView(this));
  if (inside) {
    // Held alive across didTapInside and the actions, either of which may drop the last other
    // owner.
    auto keep = shared_from_this();
    didTapInside(*touches.front());
    sendActionsForControlEvents(kControlEventTouchUpInside);
  } else {
    sendActionsForControlEvents(kControlEventTouchUpOutside);
  }
}

void Control::touchesCancelled(const TouchSet&, const Event*) {
  if (!tracking_) return;
  tracking_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(kControlEventTouchCancel);
}

void Control::describeForDump(DumpAttributes& attributes) const {
  View::describeForDump(attributes);
  if (!enabled_) attributes.emplace_back("enabled", "NO");
  if (selected_) attributes.emplace_back("selected", "YES");
  if (highlighted_) attributes.emplace_back("highlighted", "YES");
}

}  // namespace talvenor::platform
