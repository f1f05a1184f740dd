/*
 * Holds a simulated touch's location in window coordinates together with its previous location,
 * phase and timestamp, and converts a location into a view's coordinates by way of the window.
 */
#include "platform/ui/touch.h"

#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace talvenor::platform {

Touch::Touch(std::shared_ptr<View> view, std::shared_ptr<Window> window, Point locationInWindow, int tapCount,
             double timestamp)
    : view_(std::move(view)),
      window_(std::move(window)),
      location_(locationInWindow),
      previous_(locationInWindow),
      tapCount_(tapCount),
      timestamp_(timestamp) {}

Point Touch::locationInView(const View* view) const {
  // With no view given, or no window, the raw window coordinates are returned.
  if (!view || !window_) return location_;
  return view->convertPointFromView(location_, window_.get());
}

Point Touch::previousLocationInView(const View* view) const {
  if (!view || !window_) return previous_;
  return view->convertPointFromView(previous_, window_.get());
}

void Touch::moveTo(Point locationInWindow, TouchPhase phase, double timestamp) {
  // A new touch starts with its previous location equal to its current one; each move shifts the
  // current location into the previous one.
  previous_ = location_;
  location_ = locationInWindow;
  phase_ = phase;
  timestamp_ = timestamp;
}

}  // namespace talvenor::platform
