// A touch and the event that carries it. Touches here are simulated: the
// driver (or a test) makes them with a location in window coordinates, a
// tap count and a phase, and the window delivers them to the view under the
// finger, its gesture recognizers and the responder chain.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/graphics/geometry.h"
#include "platform/ui/responder.h"

namespace talvenor::platform {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch final : public Object {
 public:
  Touch(std::shared_ptr<View> view, std::shared_ptr<Window> window, Point locationInWindow, int tapCount,
        double timestamp);

  std::shared_ptr<View> view() const { return view_; }
  std::shared_ptr<Window> window() const { return window_; }
  int tapCount() const { return tapCount_; }
  TouchPhase phase() const { return phase_; }
  double timestamp() const { return timestamp_; }
  // The location in a view's coordinates; in the window's when view is
  // nullptr.
  Point locationInView(const View* view) const;
  Point previousLocationInView(const View* view) const;

  // Moves the touch (the previous location keeps the old one).
  void moveTo(Point locationInWindow, TouchPhase phase, double timestamp);
  void setPhase(TouchPhase phase) { phase_ = phase; }

  std::string className() const override { return "Touch"; }

 private:
  std::shared_ptr<View> view_;
  std::shared_ptr<Window> window_;
  Point location_;  // window coordinates
  Point previous_;
  int tapCount_;
  TouchPhase phase_ = TouchPhase::Began;
  double timestamp_;
};

class Event final {
 public:
  Event(TouchSet touches, double timestamp) : touches_(std::move(touches)), timestamp_(timestamp) {}
  const TouchSet& allTouches() const { return touches_; }
  double timestamp() const { return timestamp_; }

 private:
  TouchSet touches_;
  double timestamp_;
};

}  // namespace talvenor::platform
