/*
 * Tests the layer tree: how sublayers are held and moved, the default and set value of each
 * property, transform changes that animate as the current transaction says, pausing and resuming
 * layer time, and the notifications of a status bar rotation. LayerState takes in all of a layer's
 * reported values, so a single comparison catches a setter that also disturbs some other property.
 * Transaction settings are global: tests pair begin with commit and check afterwards that the
 * defaults are back. runFor and runUntil advance the clock that drives animations and deferred
 * notifications.
 */
#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/ui/application.h"
#include "platform/ui/image.h"
#include "platform/ui/window.h"
#include "platform/ui/layer.h"
#include "platform/ui/transaction.h"
#include "platform/ui/view.h"
#include "ui_fixture.h"

namespace talvenor::platform::testing {
namespace {

using LayerTreeTest = UiTest;

TEST_F(LayerTreeTest, SublayersAreHeldInOrderAndMoveBetweenSuperlayers) {
  auto view = View::create(Rect(0, 0, 100, 100));
  auto first = Layer::create();
  auto second = Layer::create();
  first->setFrame(Rect(20, 10, 20, 40));
  first->setContents(Image::imageNamed("blueArrow"));
  first->setContentsGravity(kGravityResizeAspect);
  // Sublayers keep the order they were added in; the superlayer is held as a plain pointer to the
  // view's layer.
  view->layer().addSublayer(first);
  view->layer().addSublayer(second);
  ASSERT_EQ(view->layer().sublayers().size(), 2u);
  EXPECT_EQ(view->layer().sublayers()[0], first);
  EXPECT_EQ(first->superlayer(), &view->layer());
  EXPECT_EQ(first->frame(), Rect(20, 10, 20, 40));
  ASSERT_NE(first->contents(), nullptr);
  EXPECT_EQ(first->contents()->size(), (Size{20, 40}));

  // Added again elsewhere: moved, not copied.
  second->addSublayer(first);
  EXPECT_EQ(view->layer().sublayers().size(), 1u);
  EXPECT_EQ(first->superlayer(), second.get());
  first->removeFromSuperlayer();
  EXPECT_EQ(first->superlayer(), nullptr);
  EXPECT_TRUE(second->sublayers().empty());

  // A superlayer going away lets go of its sublayers.
  view->layer().addSublayer(first);
  // Destroying the view clears the superlayer pointer of its sublayers; first stays alive because
  // the test still holds it.
  view.reset();
  EXPECT_EQ(first->superlayer(), nullptr);
}

// Everything a layer reports, to compare whole layers.
struct LayerState {
  // Fields are filled by position in stateOf and in defaults, so their order must stay in step
  // with both.
  double cornerRadius, opacity, borderWidth, shadowOpacity, shadowRadius, rasterizationScale, speed, timeOffset,
      beginTime;
  bool masksToBounds, hidden, shouldRasterize;
  Color borderColor;
  std::optional<Color> backgroundColor, shadowColor;
  Size shadowOffset;
  Rect frame;
  std::shared_ptr<Image> contents;
  std::string contentsGravity;
  Transform3D transform;
  std::shared_ptr<Layer> mask;
  // Only the sizes of these collections are compared, not what they hold.
  std::size_t sublayers, animations, history;
  // The defaulted comparison compares each field, so one LayerState comparison covers every
  // property at once.
  bool operator==(const LayerState&) const = default;
};

LayerState stateOf(const Layer& layer) {
  return LayerState{layer.cornerRadius(),      layer.opacity(),       layer.borderWidth(),
                    layer.shadowOpacity(),     layer.shadowRadius(),  layer.rasterizationScale(),
                    layer.speed(),             layer.timeOffset(),    layer.beginTime(),
                    layer.masksToBounds(),     layer.isHidden(),      layer.shouldRasterize(),
                    layer.borderColor(),       layer.backgroundColor(), layer.shadowColor(),
                    layer.shadowOffset(),      layer.frame(),         layer.contents(),
                    layer.contentsGravity(),   layer.transform(),     layer.mask(),
                    layer.sublayers().size(),  layer.animationKeys().size(), layer.animationHistory().size()};
}

TEST_F(LayerTreeTest, EachPropertyKeepsItsValueAndLeavesTheOthersAtTheirDefaults) {
  // Apart from the obvious ones, a fresh layer has a shadow radius of 3, a shadow offset of 0, -3,
  // black borders, and no background or shadow colour.
  const LayerState defaults{0, 1, 0, 0, 3, 1, 1, 0, 0, false, false, false, Color::blackColor(), std::nullopt,
                            std::nullopt, Size{0, -3}, Rect{}, nullptr, kGravityResize, Transform3D{}, nullptr,
                            0, 0, 0};
  // A view's own layer starts out exactly like a layer made on its own.
  EXPECT_EQ(stateOf(View::create()->layer()), defaults);
  EXPECT_EQ(stateOf(*Layer::create()), defaults);

  const auto picture = Image::imageNamed("blueArrow");
  const auto mask = Layer::create();
  const auto sublayer = Layer::create();
  // A rotation of 1 radian about the z axis, so that it differs from the identity.
  const Transform3D turned = Transform3D::makeRotation(1, 0, 0, 1);
  struct Case {
    const char* name;
    std::function<void(Layer&)> change;
    std::function<void(LayerState&)> expect;
  };
  // Each case changes one property on a fresh layer and makes the same change to a copy of the
  // defaults; lambdas capture by reference the objects made above, which outlive the loop.
  const std::vector<Case> cases = {
      {"corner radius", [](Layer& l) { l.setCornerRadius(5); }, [](LayerState& s) { s.cornerRadius = 5; }},
      {"opacity", [](Layer& l) { l.setOpacity(0.5); }, [](LayerState& s) { s.opacity = 0.5; }},
      {"border width", [](Layer& l) { l.setBorderWidth(2); }, [](LayerState& s) { s.borderWidth = 2; }},
      {"border colour", [](Layer& l) { l.setBorderColor(Color::redColor()); },
       [](LayerState& s) { s.borderColor = Color::redColor(); }},
      {"background", [](Layer& l) { l.setBackgroundColor(Color::whiteColor()); },
       [](LayerState& s) { s.backgroundColor = Color::whiteColor(); }},
      {"masks to bounds", [](Layer& l) { l.setMasksToBounds(true); }, [](LayerState& s) { s.masksToBounds = true; }},
      {"shadow colour", [](Layer& l) { l.setShadowColor(Color::blackColor()); },
       [](LayerState& s) { s.shadowColor = Color::blackColor(); }},
      {"shadow opacity", [](Layer& l) { l.setShadowOpacity(0.7); }, [](LayerState& s) { s.shadowOpacity = 0.7; }},
      {"shadow offset", [](Layer& l) { l.setShadowOffset(Size{2, 2}); },
       [](LayerState& s) { s.shadowOffset = Size{2, 2}; }},
      {"shadow radius", [](Layer& l) { l.setShadowRadius(8); }, [](LayerState& s) { s.shadowRadius = 8; }},
      {"frame", [](Layer& l) { l.setFrame(Rect(1, 2, 3, 4)); }, [](LayerState& s) { s.frame = Rect(1, 2, 3, 4); }},
      {"contents", [&](Layer& l) { l.setContents(picture); }, [&](LayerState& s) { s.contents = picture; }},
      {"gravity", [](Layer& l) { l.setContentsGravity(kGravityResizeAspectFill); },
       [](LayerState& s) { s.contentsGravity = kGravityResizeAspectFill; }},
      {"hidden", [](Layer& l) { l.setHidden(true); }, [](LayerState& s) { s.hidden = true; }},
      {"transform", [&](Layer& l) { l.setTransform(turned); }, [&](LayerState& s) { s.transform = turned; }},
      {"mask", [&](Layer& l) { l.setMask(mask); }, [&](LayerState& s) { s.mask = mask; }},
      {"rasterize", [](Layer& l) { l.setShouldRasterize(true); }, [](LayerState& s) { s.shouldRasterize = true; }},
      {"rasterization scale", [](Layer& l) { l.setRasterizationScale(2); },
       [](LayerState& s) { s.rasterizationScale = 2; }},
      {"speed", [](Layer& l) { l.setSpeed(2); }, [](LayerState& s) { s.speed = 2; }},
      {"time offset", [](Layer& l) { l.setTimeOffset(3); }, [](LayerState& s) { s.timeOffset = 3; }},
      {"begin time", [](Layer& l) { l.setBeginTime(4); }, [](LayerState& s) { s.beginTime = 4; }},
      {"sublayer", [&](Layer& l) { l.addSublayer(sublayer); }, [](LayerState& s) { s.sublayers = 1; }},
      {"animation",
       [](Layer& l) {
         LayerAnimation fade;
         fade.keyPath = "opacity";
         // One added animation shows up once in the animation keys and once in the history.
         l.addAnimation(fade, "");
       },
       [](LayerState& s) {
         s.animations = 1;
         s.history = 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A view's layer: the transform does not animate, so nothing else moves.
    auto view = View::create();
    c.change(view->layer());
    LayerState expected = defaults;
    c.expect(expected);
    EXPECT_EQ(stateOf(view->layer()), expected);
  }
  sublayer->removeFromSuperlayer();
}

TEST_F(LayerTreeTest, TransformChangesAnimateAsTheTransactionSays) {
  const Transform3D halfTurn = Transform3D::makeRotation(std::numbers::pi, 0, 0, 1);
  // Rotating by pi about z puts cos pi = -1 on the first two diagonal entries and leaves z alone.
  EXPECT_EQ(halfTurn.m[0][0], -1);
  EXPECT_EQ(halfTurn.m[1][1], -1);
  EXPECT_EQ(halfTurn.m[0][1], 0);
  EXPECT_EQ(halfTurn.m[2][2], 1);
  // An axis of length zero gives the identity, whatever the angle.
  EXPECT_TRUE(Transform3D::makeRotation(1, 0, 0, 0).isIdentity());

  struct Case {
    const char* name;
    bool inTransaction;
    double duration;
    bool disableActions;
    std::optional<double> animated;  // the animation's duration, none when at once
  };
  // Outside a transaction the default duration is used; a zero duration or disabled actions apply
  // the change at once with no animation.
  const Case cases[] = {
      {"outside a transaction: the default", false, 0, false, kDefaultTransactionDuration},
      {"with a duration", true, 0.18, false, 0.18},
      {"a zero duration applies at once", true, 0, false, std::nullopt},
      {"actions disabled", true, 0.18, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layer = Layer::create();
    if (c.inTransaction) {
      Transaction::begin();
      Transaction::setAnimationDuration(c.duration);
      Transaction::setDisableActions(c.disableActions);
    }
    layer->setTransform(halfTurn);
    if (c.inTransaction) Transaction::commit();
    // The stored value is the new one at once, whether or not an animation runs.
    EXPECT_EQ(layer->transform(), halfTurn);
    const LayerAnimation* turn = layer->animationForKey("transform");
    EXPECT_EQ(turn != nullptr, c.animated.has_value());
    if (turn) {
      EXPECT_DOUBLE_EQ(turn->duration, *c.animated);
    }
  }
  // Committing the transaction brings the global settings back to their defaults.
  EXPECT_DOUBLE_EQ(Transaction::animationDuration(), kDefaultTransactionDuration);
  EXPECT_FALSE(Transaction::disableActions());

  // A view's own layer never animates by itself; nor does an unchanged value.
  auto view = View::create(Rect(0, 0, 10, 10));
  // A view's own layer does not animate changes by itself; only explicit view animations move it.
  view->layer().setTransform(halfTurn);
  EXPECT_EQ(view->layer().animationForKey("transform"), nullptr);
  auto layer = Layer::create();
  // Setting the value the layer already has adds nothing to the history.
  layer->setTransform(Transform3D::identity());
  EXPECT_TRUE(layer->animationHistory().empty());
}

TEST_F(LayerTreeTest, InnerTransactionsSeeTheOuterSettings) {
  Transaction::begin();
  Transaction::setAnimationDuration(0.5);
  Transaction::begin();
  Transaction::setDisableActions(true);
  // The inner transaction inherits the outer duration until it sets its own.
  EXPECT_DOUBLE_EQ(Transaction::animationDuration(), 0.5);
  EXPECT_TRUE(Transaction::disableActions());
  Transaction::commit();
  // The inner setting lasts only until the inner commit.
  EXPECT_FALSE(Transaction::disableActions());
  Transaction::commit();
  Transaction::commit();  // nothing open: no effect
  EXPECT_DOUBLE_EQ(Transaction::animationDuration(), kDefaultTransactionDuration);
}

TEST_F(LayerTreeTest, StoppedLayerTimeFreezesAnimationsUntilItRunsAgain) {
  auto view = View::create(Rect(0, 0, 10, 10));
  std::optional<bool> finished;
  View::animateWithDuration(4, [&] { view->setCenter(Point{50, 50}); }, [&](bool f) { finished = f; });
  Layer& layer = view->layer();
  // One second of a four second animation is a quarter of the way.
  talvenor::testing::runFor(1);
  EXPECT_NEAR(*layer.animationProgress("position"), 0.25, 1e-9);

  double pausedAt = layer.localTime();
  // At speed 0 the local time stays equal to the time offset, so setting the offset to the current
  // local time freezes the animation where it stands.
  layer.setSpeed(0);
  layer.setTimeOffset(pausedAt);
  talvenor::testing::runFor(60);
  EXPECT_FALSE(finished.has_value());
  EXPECT_NEAR(*layer.animationProgress("position"), 0.25, 1e-9);
  EXPECT_DOUBLE_EQ(layer.localTime(), pausedAt);

  layer.setSpeed(1);
  layer.setTimeOffset(0);
  // Clearing the begin time first makes localTime read the unshifted time; the gap since the pause
  // then becomes the begin time, so local time resumes at pausedAt.
  layer.setBeginTime(0);
  layer.setBeginTime(layer.localTime() - pausedAt);
  EXPECT_NEAR(layer.localTime(), pausedAt, 1e-6);
  // Three of the four seconds remain: 2.9 seconds is not enough, a further 0.2 is.
  talvenor::testing::runFor(2.9);
  EXPECT_FALSE(finished.has_value());
  talvenor::testing::runFor(0.2);
  ASSERT_TRUE(finished.has_value());
  EXPECT_TRUE(*finished);
  // A finished animation is removed, so its progress reads as none.
  EXPECT_EQ(layer.animationProgress("position"), std::nullopt);
}

TEST_F(LayerTreeTest, ARotationAnnouncesItselfAndTheEndOfTheWindowsTurn) {
  auto root = std::make_shared<ViewController>();
  auto window = showInWindow(root);
  std::vector<std::string> seen;
  std::shared_ptr<Object> stoppedFor;
  auto center = NotificationCenter::defaultCenter();
  auto will = center->addObserver(kApplicationWillChangeStatusBarOrientationNotification, nullptr,
                                  [&](const Notification& n) {
                                    // The user info carries the coming orientation as an int, 4
                                    // for LandscapeLeft here.
                                    seen.push_back("will " + std::to_string(n.userInfo->objectForKey(
                                        kApplicationStatusBarOrientationUserInfoKey).intValue()));
                                  });
  auto stopped = center->addObserver(kViewAnimationDidStopNotification, nullptr, [&](const Notification& n) {
    seen.push_back("stopped");
    stoppedFor = n.userInfo->objectForKey("delegate").asObject();
  });
  auto app = Application::sharedApplication();
  app->setStatusBarOrientation(InterfaceOrientation::LandscapeLeft);
  EXPECT_EQ(app->statusBarOrientation(), InterfaceOrientation::LandscapeLeft);
  // The will notification arrives before setStatusBarOrientation returns; the stop comes later,
  // from the run loop.
  EXPECT_EQ(seen, std::vector<std::string>{"will 4"});
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return seen.size() == 2; }));
  // The stop notification names the window as the delegate of the turn.
  EXPECT_EQ(stoppedFor, window);
  // Setting the orientation the bar already has posts nothing more, even after a second.
  app->setStatusBarOrientation(InterfaceOrientation::LandscapeLeft);
  talvenor::testing::runFor(1);
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace talvenor::platform::testing
