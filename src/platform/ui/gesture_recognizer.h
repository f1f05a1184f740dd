// Gesture recognizers: tap (taps and touches required), swipe (direction),
// long press (minimum duration, allowable movement) and pan (translation,
// velocity). The window hands each simulated gesture (see GestureInput) to
// the recognizers of the touched view and its ancestors; one that
// recognizes it calls its targets' actions with its state.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/ui/responder.h"

namespace talvenor::platform {

class GestureRecognizer;
class Touch;
class View;

enum class GestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed };

// A simulated gesture, in window coordinates: a tap (tapCount taps at
// `start`), a drag from `start` to `end` over `duration` seconds in `steps`
// moves, or a hold at `start` for `duration` seconds.
struct GestureInput {
  enum class Kind { Tap, Drag, Hold };
  Kind kind = Kind::Tap;
  Point start;
  Point end;
  int tapCount = 1;
  int touches = 1;
  double duration = 0;
  int steps = 4;
};

// Optional delegate methods; defaults allow everything.
class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
  virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
  virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) {
    return false;
  }
};

class GestureRecognizer : public Responder {
 public:
  using Action = std::function<void(GestureRecognizer& recognizer)>;

  explicit GestureRecognizer(Action action = {});

  // Target/action pairs; the target is an identity for removeTarget.
  void addTarget(const void* target, Action action);
  void removeTarget(const void* target);

  GestureRecognizerState state() const { return state_; }
  std::shared_ptr<View> view() const { return view_.lock(); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool on) { cancelsTouchesInView_ = on; }
  bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
  void setDelaysTouchesBegan(bool on) { delaysTouchesBegan_ = on; }
  // Non-owning: the delegate must outlive its use or be reset.
  void setDelegate(GestureRecognizerDelegate* delegate) { delegate_ = delegate; }
  GestureRecognizerDelegate* delegate() const { return delegate_; }
  // This recognizer waits for `other` to fail before recognizing.
  void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) { mustFail_ = other; }

  // Where the gesture is (its last point), in a view's coordinates.
  Point locationInView(const View* view) const;
  int numberOfTouches() const { return touches_; }

  // Whether this recognizer would recognize the gesture (the delegate's
  // shouldBegin is asked separately, by the window).
  virtual bool matches(const GestureInput& input) const = 0;
  // Runs the recognized gesture: sets the states and calls the actions.
  virtual void perform(const GestureInput& input);
  // Marks the recognizer failed for the current gesture.
  void fail() { state_ = GestureRecognizerState::Failed; }
  const std::shared_ptr<GestureRecognizer> requiredToFail() const { return mustFail_.lock(); }

 protected:
  void setState(GestureRecognizerState state);
  void setLocation(Point windowPoint) { location_ = windowPoint; }
  void setTouches(int touches) { touches_ = touches; }

 private:
  friend class View;
  void setView(const std::shared_ptr<View>& view) { view_ = view; }

  std::vector<std::pair<const void*, Action>> actions_;
  GestureRecognizerState state_ = GestureRecognizerState::Possible;
  std::weak_ptr<View> view_;
  std::weak_ptr<GestureRecognizer> mustFail_;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  bool delaysTouchesBegan_ = false;
  GestureRecognizerDelegate* delegate_ = nullptr;
  Point location_;  // window coordinates
  int touches_ = 0;
};

class TapGestureRecognizer final : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  int numberOfTapsRequired() const { return taps_; }
  void setNumberOfTapsRequired(int n) { taps_ = n; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int n) { touchesRequired_ = n; }
  bool matches(const GestureInput& input) const override;

 private:
  int taps_ = 1;
  int touchesRequired_ = 1;
};

enum SwipeDirection : unsigned {
  kSwipeDirectionRight = 1 << 0,
  kSwipeDirectionLeft = 1 << 1,
  kSwipeDirectionUp = 1 << 2,
  kSwipeDirectionDown = 1 << 3,
};

class SwipeGestureRecognizer final : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  unsigned direction() const { return direction_; }
  void setDirection(unsigned direction) { direction_ = direction; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int n) { touchesRequired_ = n; }
  // A drag of at least 50 points, mostly along one axis, in under 0.5 s.
  bool matches(const GestureInput& input) const override;

 private:
  unsigned direction_ = kSwipeDirectionRight;
  int touchesRequired_ = 1;
};

class LongPressGestureRecognizer final : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  double minimumPressDuration() const { return minimumPressDuration_; }
  void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds; }
  double allowableMovement() const { return allowableMovement_; }
  void setAllowableMovement(double points) { allowableMovement_ = points; }
  bool matches(const GestureInput& input) const override;
  // Began when the hold has lasted long enough, Ended when it is released.
  void perform(const GestureInput& input) override;

 private:
  double minimumPressDuration_ = 0.5;
  double allowableMovement_ = 10;
};

class PanGestureRecognizer final : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  // Translation since the gesture began, in a view's coordinate scale.
  Point translationInView(const View* view) const;
  void setTranslation(Point translation, const View* view);
  Point velocityInView(const View* view) const;
  bool matches(const GestureInput& input) const override;
  // Began at the first move, Changed at each further move, then Ended.
  void perform(const GestureInput& input) override;

 private:
  Point start_;        // window coordinates
  Point translation_;  // window coordinates
  Point velocity_;
};

}  // namespace talvenor::platform
