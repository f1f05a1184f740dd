/*
 * Tests how the window delivers touches and gestures to views and gesture recognizers. TouchView
 * logs each touch phase it receives, with tap count and location. The fixture creates its own 320
 * by 568 key window with a TouchView at (100, 100), size 100 by 100. Tests drive input through
 * tapAt and deliverGesture, then check which recognizer fired, what the view logged, and the
 * location, translation and state each recognizer reports.
 */
#include "platform/ui/gesture_recognizer.h"

#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/touch.h"
#include "platform/ui/window.h"
#include "ui_fixture.h"

namespace talvenor::platform::testing {
namespace {

// Records the touches that reach it.
class TouchView final : public View {
 public:
  using View::View;
  Log log;
  void touchesBegan(const TouchSet& touches, const Event*) override {
    // Locations are converted into the view's own coordinates, so a window point of (110, 120)
    // arrives as (10, 20).
    Point p = touches.front()->locationInView(this);
    log.push_back("began " + std::to_string(touches.front()->tapCount()) + " at " + stringFromPoint(p));
  }
  void touchesMoved(const TouchSet&, const Event*) override { log.push_back("moved"); }
  void touchesEnded(const TouchSet&, const Event*) override { log.push_back("ended"); }
  void touchesCancelled(const TouchSet&, const Event*) override { log.push_back("cancelled"); }
};

class GestureTest : public UiTest {
 protected:
  GestureTest() {
    window_ = Window::create(Rect(0, 0, 320, 568));
    window_->makeKeyAndVisible();
    view_ = std::make_shared<TouchView>(Rect(100, 100, 100, 100));
    window_->addSubview(view_);
  }
  std::shared_ptr<TouchView> view_;
};

TEST_F(GestureTest, TouchesReachTheViewWithTapCountAndLocation) {
  window_->tapAt(Point{110, 120}, 2);
  EXPECT_EQ(view_->log, (Log{"began 2 at {10, 20}", "ended"}));
  // tapAt returns the view that was hit. A point outside the TouchView hits the window itself.
  EXPECT_EQ(window_->tapAt(Point{5, 5}), window_);
}

TEST_F(GestureTest, TapRecognizerNeedsItsTapCountAndCancelsTouches) {
  int taps = 0;
  auto doubleTap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer& r) {
    EXPECT_EQ(r.state(), GestureRecognizerState::Ended);
    // The tap at window point (150, 150) is (50, 50) inside the view.
    EXPECT_EQ(r.locationInView(view_.get()), (Point{50, 50}));
    ++taps;
  });
  doubleTap->setNumberOfTapsRequired(2);
  view_->addGestureRecognizer(doubleTap);
  window_->tapAt(Point{150, 150}, 1);
  EXPECT_EQ(taps, 0);
  // A single tap does not satisfy a two-tap recognizer, so the view gets its normal "ended".
  EXPECT_EQ(view_->log.back(), "ended");
  window_->tapAt(Point{150, 150}, 2);
  EXPECT_EQ(taps, 1);
  // Once the double tap is recognised, the view's touches are cancelled rather than ended.
  EXPECT_EQ(view_->log.back(), "cancelled");
  doubleTap->setCancelsTouchesInView(false);
  window_->tapAt(Point{150, 150}, 2);
  EXPECT_EQ(taps, 2);
  EXPECT_EQ(view_->log.back(), "ended");
}

TEST_F(GestureTest, SwipeLongPressAndPan) {
  Log log;
  auto right = std::make_shared<SwipeGestureRecognizer>([&](GestureRecognizer&) { log.push_back("swipe right"); });
  auto hold = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& r) {
    log.push_back(r.state() == GestureRecognizerState::Began ? "hold began" : "hold ended");
  });
  view_->addGestureRecognizer(right);
  view_->addGestureRecognizer(hold);

  struct Case {
    const char* name;
    GestureInput input;
    Log expected;
  } cases[] = {
      {"swipe right", {GestureInput::Kind::Drag, {110, 150}, {190, 150}, 1, 1, 0.1, 4}, {"swipe right"}},
      {"swipe left is another direction", {GestureInput::Kind::Drag, {190, 150}, {110, 150}, 1, 1, 0.1, 4}, {}},
      {"too slow for a swipe", {GestureInput::Kind::Drag, {110, 150}, {190, 150}, 1, 1, 0.8, 4}, {}},
      {"long press", {GestureInput::Kind::Hold, {150, 150}, {150, 150}, 1, 1, 0.6, 1}, {"hold began", "hold ended"}},
      {"too short a press", {GestureInput::Kind::Hold, {150, 150}, {150, 150}, 1, 1, 0.2, 1}, {}},
  };
  for (const Case& c : cases) {
    log.clear();
    window_->deliverGesture(c.input);
    EXPECT_EQ(log, c.expected) << c.name;
  }

  view_->removeGestureRecognizer(right.get());
  std::vector<Point> translations;
  auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
    translations.push_back(static_cast<PanGestureRecognizer&>(r).translationInView(view_.get()));
  });
  view_->addGestureRecognizer(pan);
  window_->deliverGesture({GestureInput::Kind::Drag, {110, 150}, {150, 170}, 1, 1, 0.4, 2});
  // A drag from (110, 150) to (150, 170) totals (40, 20). The pan reports halfway at (20, 10),
  // then the full (40, 20), and the full translation again on its final call.
  EXPECT_EQ(translations, (std::vector<Point>{{20, 10}, {40, 20}, {40, 20}}));
}

TEST_F(GestureTest, AControlKeepsItsTapFromItsAncestorsRecognizers) {
  int viewTaps = 0, buttonTaps = 0;
  view_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++viewTaps; }));
  auto button = std::make_shared<Button>(ButtonType::Custom, Rect(0, 0, 40, 40));
  button->addTarget(this, [&](Control&) { ++buttonTaps; }, kControlEventTouchUpInside);
  view_->addSubview(button);
  window_->tapAt(Point{110, 110});
  EXPECT_EQ(buttonTaps, 1);
  // The tap at (110, 110) hits the button inside the view, and the button keeps the tap from the
  // view's tap recognizer.
  EXPECT_EQ(viewTaps, 0);
  window_->tapAt(Point{180, 180});
  // A tap outside the 40 by 40 button reaches the view's recognizer.
  EXPECT_EQ(viewTaps, 1);
}

TEST_F(GestureTest, RecognizerWaitsForAnotherToFail) {
  int single = 0, twice = 0;
  auto singleTap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++single; });
  auto doubleTap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++twice; });
  doubleTap->setNumberOfTapsRequired(2);
  // The single-tap recognizer waits until the double-tap recognizer has failed.
  singleTap->requireGestureRecognizerToFail(doubleTap);
  view_->addGestureRecognizer(singleTap);
  view_->addGestureRecognizer(doubleTap);
  window_->tapAt(Point{150, 150}, 1);
  window_->tapAt(Point{150, 150}, 2);
  // The one-tap delivery fails the double tap, so the single tap fires. The two-tap delivery fires
  // the double tap and not the single tap, giving one of each.
  EXPECT_EQ(single, 1);
  EXPECT_EQ(twice, 1);
}

}  // namespace
}  // namespace talvenor::platform::testing
