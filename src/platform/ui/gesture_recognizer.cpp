/*
 * Each recognizer first decides from a whole simulated gesture whether it is its own (matches),
 * then replays it as a run of states (perform). Every state change other than Failed or Possible
 * calls all target actions with the recognizer. The base perform goes straight to Ended. Long
 * press and pan override it to step through Began and Changed first. Locations are kept in window
 * coordinates and converted only when a view asks for them.
 */
#include "platform/ui/gesture_recognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/view.h"

namespace talvenor::platform {

GestureRecognizer::GestureRecognizer(Action action) {
  // An action given at construction is stored under a null target, so removeTarget(nullptr)
  // removes it.
  if (action) actions_.emplace_back(nullptr, std::move(action));
}

void GestureRecognizer::addTarget(const void* target, Action action) {
  actions_.emplace_back(target, std::move(action));
}

void GestureRecognizer::removeTarget(const void* target) {
  // Removes every pair with that target, so an identity added twice goes entirely.
  actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [&](auto& a) { return a.first == target; }),
                 actions_.end());
}

void GestureRecognizer::setState(GestureRecognizerState state) {
  state_ = state;
  if (state == GestureRecognizerState::Failed || state == GestureRecognizerState::Possible) return;
  // Keeps the recognizer alive while its actions run, even if an action drops the last other
  // owner.
  auto keep = shared_from_this();
  // Actions run from a copy, so an action that adds or removes targets does not disturb the loop;
  // a target removed during the call still runs this time.
  auto actions = actions_;
  for (auto& [target, action] : actions) action(*this);
}

Point GestureRecognizer::locationInView(const View* view) const {
  auto mine = view_.lock();
  // With no view given, or once the recognizer's view is gone, the window point comes back
  // unconverted.
  if (!view || !mine) return location_;
  auto root = mine.get();
  while (auto parent = root->superview()) root = parent.get();
  return view->convertPointFromView(location_, root);
}

void GestureRecognizer::perform(const GestureInput& input) {
  setTouches(input.touches);
  setLocation(input.kind == GestureInput::Kind::Drag ? input.end : input.start);
  setState(GestureRecognizerState::Ended);
  // Assigned directly, so no action runs; the next gesture starts from Possible.
  state_ = GestureRecognizerState::Possible;
}

bool TapGestureRecognizer::matches(const GestureInput& input) const {
  return input.kind == GestureInput::Kind::Tap && input.tapCount == taps_ && input.touches == touchesRequired_;
}

bool SwipeGestureRecognizer::matches(const GestureInput& input) const {
  if (input.kind != GestureInput::Kind::Drag || input.touches != touchesRequired_ || input.duration >= 0.5) {
    return false;
  }
  double dx = input.end.x - input.start.x, dy = input.end.y - input.start.y;
  unsigned moved = 0;
  // Example: dx 100, dy 30 gives Right; dx 60, dy 40 passes neither axis test, so moved stays 0
  // and nothing matches.
  if (std::fabs(dx) >= 50 && std::fabs(dy) < std::fabs(dx) / 2) moved = dx > 0 ? kSwipeDirectionRight : kSwipeDirectionLeft;
  if (std::fabs(dy) >= 50 && std::fabs(dx) < std::fabs(dy) / 2) moved = dy > 0 ? kSwipeDirectionDown : kSwipeDirectionUp;
  // The direction is a bit mask, so a recognizer set to Left | Right matches either.
  return (moved & direction_) != 0;
}

bool LongPressGestureRecognizer::matches(const GestureInput& input) const {
  if (input.kind != GestureInput::Kind::Hold) return false;
  double moved = std::hypot(input.end.x - input.start.x, input.end.y - input.start.y);
  return input.duration >= minimumPressDuration_ && moved <= allowableMovement_;
}

void LongPressGestureRecognizer::perform(const GestureInput& input) {
  setTouches(input.touches);
  setLocation(input.start);
  setState(GestureRecognizerState::Began);
  setState(GestureRecognizerState::Ended);
  setState(GestureRecognizerState::Possible);
}

bool PanGestureRecognizer::matches(const GestureInput& input) const {
  double moved = std::hypot(input.end.x - input.start.x, input.end.y - input.start.y);
  // Duration is not checked, so a quick drag that a swipe also matches qualifies here too.
  return input.kind == GestureInput::Kind::Drag && moved >= 10;
}

void PanGestureRecognizer::perform(const GestureInput& input) {
  setTouches(input.touches);
  start_ = input.start;
  int steps = std::max(1, input.steps);
  double dx = (input.end.x - input.start.x) / steps, dy = (input.end.y - input.start.y) / steps;
  double stepTime = input.duration > 0 ? input.duration / steps : 0.01;
  // Example: start (0,0), end (100,40), 4 steps over 0.2 s give steps of (25,10), 0.05 s each,
  // velocity (500,200). A zero duration uses 0.01 s a step, giving (2500,1000).
  velocity_ = Point{dx / stepTime, dy / stepTime};
  translation_ = Point{};
  for (int i = 1; i <= steps; ++i) {
    translation_.x += dx;
    translation_.y += dy;
    setLocation(Point{start_.x + dx * i, start_.y + dy * i});
    // With a single step the pan goes Began then Ended, never Changed.
    setState(i == 1 ? GestureRecognizerState::Began : GestureRecognizerState::Changed);
  }
  setState(GestureRecognizerState::Ended);
  setState(GestureRecognizerState::Possible);
}

// The view is ignored: translation and velocity are in window points.
Point PanGestureRecognizer::translationInView(const View*) const { return translation_; }
void PanGestureRecognizer::setTranslation(Point translation, const View*) { translation_ = translation; }
Point PanGestureRecognizer::velocityInView(const View*) const { return velocity_; }

}  // namespace talvenor::platform
