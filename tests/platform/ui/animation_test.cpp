/*
 * Checks view animations against a clock that, within a microsecond, advances by exactly the
 * animation's length while the loop is run. animateWithDuration sets the model value at once,
 * records a keyed animation on the layer, and later calls its completion with true when it runs
 * out, or false when it is interrupted or removed. Tests drive time with runUntil and runFor, and
 * also cover the begin/commit form with its did-stop handler and layer transitions.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/foundation/clock.h"
#include "platform/ui/layer.h"
#include "platform/ui/view.h"
#include "ui_fixture.h"

namespace talvenor::platform::testing {
namespace {

using AnimationTest = UiTest;

// Completion comes 0.3 seconds of Clock time after the call, and the layer's opacity animation has
// been removed by then.
TEST_F(AnimationTest, CompletesAfterItsDurationOnTheClock) {
  auto view = View::create(Rect(0, 0, 10, 10));
  std::optional<bool> finished;
  double began = Clock::now();
  double endedAt = 0;
  // setAlpha inside the block is what records the "opacity" animation on the view's layer.
  View::animateWithDuration(0.3, [&] { view->setAlpha(0); }, [&](bool f) {
    finished = f;
    endedAt = Clock::now();
  });
  EXPECT_EQ(view->alpha(), 0);  // the model value changes at once
  ASSERT_NE(view->layer().animationForKey("opacity"), nullptr);
  EXPECT_EQ(view->layer().animationForKey("opacity")->duration, 0.3);
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return finished.has_value(); }));
  EXPECT_TRUE(*finished);
  EXPECT_NEAR(endedAt - began, 0.3, 1e-6);
  EXPECT_EQ(view->layer().animationForKey("opacity"), nullptr);
}

// A second animation of the same property, started 0.1 s into the first, ends the first with
// false; the second still finishes with true.
TEST_F(AnimationTest, AnotherAnimationOfThePropertyInterruptsIt) {
  auto view = View::create(Rect(0, 0, 10, 10));
  std::optional<bool> first, second;
  View::animateWithDuration(0.3, [&] { view->setCenter(Point{100, 100}); }, [&](bool f) { first = f; });
  talvenor::testing::runFor(0.1);
  EXPECT_FALSE(first.has_value());
  View::animateWithDuration(0.3, [&] { view->setCenter(Point{0, 0}); }, [&](bool f) { second = f; });
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return first.has_value(); }));
  EXPECT_FALSE(*first);
  // The first completion arrives before the second's, which has not reported yet.
  EXPECT_FALSE(second.has_value());
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return second.has_value(); }));
  EXPECT_TRUE(*second);
}

// The longer form takes duration, delay and options: the delay of 0.5 becomes beginTime, and the
// ease-out option becomes the timing function.
TEST_F(AnimationTest, RemovingTheLayersAnimationsFinishesWithNo) {
  auto view = View::create(Rect(0, 0, 10, 10));
  std::optional<bool> finished;
  View::animateWithDuration(1, 0.5, kAnimationOptionCurveEaseOut, [&] { view->setTransform(AffineTransform::makeScale(2, 2)); },
                            [&](bool f) { finished = f; });
  EXPECT_EQ(view->layer().animationForKey("transform")->beginTime, 0.5);
  EXPECT_EQ(view->layer().animationForKey("transform")->timingFunction, kTimingEaseOut);
  // Removing the pending animation ends it early, so completion reports false.
  view->layer().removeAllAnimations();
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return finished.has_value(); }));
  EXPECT_FALSE(*finished);
}

// Even with nothing animated and a zero duration, completion is not called during
// animateWithDuration but waits for a run-loop turn.
TEST_F(AnimationTest, NothingToAnimateCompletesOnTheNextTurn) {
  std::optional<bool> finished;
  View::animateWithDuration(0, [] {}, [&](bool f) { finished = f; });
  EXPECT_FALSE(finished.has_value());
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return finished.has_value(); }));
  EXPECT_TRUE(*finished);
}

// Changes made between beginAnimations and commitAnimations are animated with the set duration;
// the did-stop handler gets the id, the finished flag and the context pointer passed to
// beginAnimations.
TEST_F(AnimationTest, BeginAndCommitFormCallsTheDidStopHandler) {
  auto window = View::create(Rect(0, 0, 320, 568));
  int context = 0;
  std::vector<std::string> stops;
  View::beginAnimations("moveOutOfFrame", &context);
  View::setAnimationDuration(0.3);
  View::setAnimationDidStop([&](const std::string& id, bool finished, void* c) {
    EXPECT_EQ(c, &context);
    stops.push_back(id + (finished ? " finished" : " stopped"));
  });
  // The frame change shows up as a "position" animation on the layer, as checked below.
  window->setFrame(Rect(-320, 0, 320, 568));
  View::commitAnimations();
  EXPECT_EQ(window->frame().origin.x, -320);
  ASSERT_NE(window->layer().animationForKey("position"), nullptr);
  EXPECT_EQ(window->layer().animationForKey("position")->duration, 0.3);
  double began = Clock::now();
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return !stops.empty(); }));
  EXPECT_NEAR(Clock::now() - began, 0.3, 1e-6);
  EXPECT_EQ(stops, (std::vector<std::string>{"moveOutOfFrame finished"}));
}

// addAnimation with an empty key stores the transition under "transition"; transitionFromView
// swaps a for b in the container and records a fade for the cross-dissolve option.
TEST_F(AnimationTest, TransitionsAreRecordedOnTheLayerWithTheirDuration) {
  auto container = View::create(Rect(0, 0, 100, 100));
  LayerAnimation push;
  push.type = kTransitionPush;
  push.subtype = kTransitionFromRight;
  push.duration = 0.4;
  push.timingFunction = kTimingEaseInEaseOut;
  container->layer().addAnimation(push, "");
  ASSERT_NE(container->layer().animationForKey("transition"), nullptr);
  EXPECT_EQ(container->layer().animationForKey("transition")->subtype, kTransitionFromRight);
  double began = Clock::now();
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return container->layer().animationKeys().empty(); }));
  EXPECT_NEAR(Clock::now() - began, 0.4, 1e-6);

  auto a = View::create(), b = View::create();
  container->addSubview(a);
  std::optional<bool> finished;
  View::transitionFromView(a, b, 0.2, kAnimationOptionTransitionCrossDissolve, [&](bool f) { finished = f; });
  EXPECT_EQ(container->subviews(), (std::vector<std::shared_ptr<View>>{b}));
  EXPECT_EQ(container->layer().animationForKey("transition")->type, kTransitionFade);
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return finished.has_value(); }));
  // History keeps ended animations in order: the push at index 0 and the 0.2 s fade at index 1.
  ASSERT_EQ(container->layer().animationHistory().size(), 2u);
  EXPECT_EQ(container->layer().animationHistory()[1].second.duration, 0.2);
}

}  // namespace
}  // namespace talvenor::platform::testing
