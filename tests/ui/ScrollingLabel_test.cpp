/*
 * Tests a marquee-style label through a UI fixture that shows a view controller in a window. The
 * fixture builds labels with a 10-point font and a text measured at 110 points, then adds them to
 * the controller's view. The tests read the main sub-label's "position" animation and its history
 * of started animations, and advance time with runFor and runUntil. They check frames and leg
 * times by marquee type, and the effect of hold, tap, pause and setters. They also check how
 * controller, navigation and application notifications stop and restart labels.
 */
#include "ui/ScrollingLabel.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/driver.h"
#include "platform/ui/layer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "platform/ui/ui_fixture.h"
#include "support/run_until.h"

namespace talvenor {
namespace {

using platform::Rect;
using platform::ViewController;

// Twenty Latin characters at 10 points: 110 points wide.
const std::string kLongText = "abcdefghijklmnopqrst";
// The sub-label's expected width. Every home, away and copy frame below is this wide, whatever the
// label's own width.
constexpr double kTextWidth = 110;
constexpr double kHeight = 20;

class ScrollingLabelTest : public platform::testing::UiTest {
 protected:
  // The controller is shown before any test body runs, so a label added through showLabel is on
  // screen and starts its first leg at once.
  ScrollingLabelTest() {
    controller_ = std::make_shared<ViewController>();
    showInWindow(controller_);
  }

  // A label of the given width with the long text, not yet on screen.
  static std::shared_ptr<ScrollingLabel> makeLabel(double width, unsigned type = kScrollingLabelLeftRight,
                                                   float fade = 0, float buffer = 0) {
    // The 10 is the scroll length, which gives the 10-second legs the timing tests count on when
    // no rate is set.
    auto label = ScrollingLabel::create(Rect(0, 0, width, kHeight), 10, fade);
    label->setFont(platform::Font::systemFontOfSize(10));
    label->setMarqueeType(type);
    label->setContinuousMarqueeExtraBuffer(buffer);
    // The text is set last, after the font, type and buffer it is measured and laid out with.
    label->setText(kLongText);
    return label;
  }
  // Returns its argument so the derived fixture can build and show a label in one expression.
  std::shared_ptr<ScrollingLabel> showLabel(std::shared_ptr<ScrollingLabel> label) {
    controller_->view()->addSubview(label);
    return label;
  }
  // The running leg of the main sub-label, or nullptr.
  static const platform::LayerAnimation* leg(const ScrollingLabel& label) {
    // Null whenever no leg is running: after labelize, shutdown, removeAllAnimations, or before
    // the label is on screen.
    return label.subLabel()->layer().animationForKey("position");
  }
  static std::size_t legsStarted(const ScrollingLabel& label) {
    // The history keeps finished legs, so this count is cumulative over the label's life and only
    // grows.
    return label.subLabel()->layer().animationHistory().size();
  }

  std::shared_ptr<ViewController> controller_;
};

// Worked numbers for a 100-point label and a 110-point text: left-and-back moves from x 0 to 100 -
// 110 = -10. A fade of 5 insets both ends, so home is 5 and away is 100 - 5 - 110 = -15.
// Right-and-back swaps those two frames. Continuous without fade moves one text width, to -110,
// with its copy starting at 110.
TEST_F(ScrollingLabelTest, HomeAndAwayFramesByType) {
  struct Case {
    const char* name;
    unsigned type;
    float fade;
    float buffer;
    Rect home;
    Rect away;
    platform::TextAlignment alignment;
    std::optional<Rect> copy;
  };
  const Case cases[] = {
      {"left and back", 0, 0, 0, Rect(0, 0, 110, 20), Rect(-10, 0, 110, 20), platform::TextAlignment::Left, {}},
      {"left and back, faded", 0, 5, 50, Rect(5, 0, 110, 20), Rect(-15, 0, 110, 20), platform::TextAlignment::Left, {}},
      {"right and back, faded", 1, 5, 0, Rect(-15, 0, 110, 20), Rect(5, 0, 110, 20), platform::TextAlignment::Right,
       {}},
      {"continuous", 2, 0, 0, Rect(0, 0, 110, 20), Rect(-110, 0, 110, 20), platform::TextAlignment::Left,
       Rect(110, 0, 110, 20)},
      {"continuous, faded with a gap", 2, 5, 50, Rect(5, 0, 110, 20), Rect(-165, 0, 110, 20),
       platform::TextAlignment::Left, Rect(170, 0, 110, 20)},
      {"continuous reverse, faded with a gap", 3, 5, 50, Rect(-15, 0, 110, 20), Rect(155, 0, 110, 20),
       platform::TextAlignment::Left, Rect(-180, 0, 110, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The label is never shown here, so no leg has moved the sub-label and its frame must still
    // equal home.
    auto label = makeLabel(100, c.type, c.fade, c.buffer);
    EXPECT_EQ(label->subLabelSize(), (platform::Size{kTextWidth, kHeight}));
    EXPECT_EQ(label->homeLabelFrame(), c.home);
    EXPECT_EQ(label->awayLabelFrame(), c.away);
    EXPECT_EQ(label->subLabel()->frame(), c.home);
    EXPECT_EQ(label->subLabel()->textAlignment(), c.alignment);
    EXPECT_EQ(label->subLabel()->lineBreakMode(), platform::LineBreakMode::Clip);
    auto labels = label->allSubLabels();
    // Only the two continuous types carry a second sub-label, the copy that follows the text
    // round.
    ASSERT_EQ(labels.size(), c.copy ? 2u : 1u);
    if (c.copy) {
      EXPECT_EQ(labels[1]->tag(), kScrollingLabelSubLabelTag + 1);
      EXPECT_EQ(labels[1]->frame(), *c.copy);
      EXPECT_EQ(labels[1]->text(), kLongText);
    }
  }
}

TEST_F(ScrollingLabelTest, LegTimeFromTheRateOrTheScrollLength) {
  struct Case {
    const char* name;
    unsigned type;
    std::optional<float> rate;  // else a scroll length of 10 s
    double stored;              // the layout's leg time
    double leg;                 // what one animation takes
  };
  const Case cases[] = {
      {"length, back and forth", 0, std::nullopt, 10, 10},
      {"length, continuous takes twice as long", 2, std::nullopt, 10, 20},
      {"length, continuous reverse", 3, std::nullopt, 10, 10},
      {"rate over the distance", 0, 5.0f, 2, 2},
      {"rate over the away position, continuous", 2, 10.0f, 11, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto label = makeLabel(100, c.type);
    if (c.rate) label->setRate(*c.rate);
    showLabel(label);
    EXPECT_DOUBLE_EQ(label->animationDuration(), c.stored);
    ASSERT_NE(leg(*label), nullptr);
    EXPECT_DOUBLE_EQ(leg(*label)->duration, c.leg);
    // Each case's label is removed so the next case is the only label in the controller's view.
    label->removeFromSuperview();
  }
}

// A 110-point text with a fade of 5 needs 115 points to stay still, and 114 already scrolls.
// Continuous needs a fade on each side, so 120 stays still and 119 scrolls.
TEST_F(ScrollingLabelTest, TextThatFitsStaysStillWithTheMaskStillOn) {
  struct Case {
    const char* name;
    unsigned type;
    double width;
    bool scrolls;
  };
  const Case cases[] = {
      {"exactly the text and one fade", 0, kTextWidth + 5, false},
      {"a point less", 0, kTextWidth + 4, true},
      {"continuous: exactly the text and two fades", 2, kTextWidth + 10, false},
      {"continuous: a point less", 2, kTextWidth + 9, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto label = makeLabel(c.width, c.type, 5);
    // The mask is applied explicitly so the test can check that it stays on even when the text
    // fits and nothing scrolls.
    label->applyGradientMaskForFadeLength(5, false);
    showLabel(label);
    EXPECT_EQ(label->labelShouldScroll(), c.scrolls);
    EXPECT_EQ(leg(*label) != nullptr, c.scrolls);
    auto mask = std::dynamic_pointer_cast<platform::GradientLayer>(label->layer().mask());
    ASSERT_NE(mask, nullptr);
    ASSERT_EQ(mask->locations().size(), 4u);
    // The second stop sits one fade length into the width, for example 5 / 115 in the first case.
    EXPECT_DOUBLE_EQ(mask->locations()[1], 5 / c.width);
    EXPECT_EQ(mask->colors().front(), platform::Color::clearColor());
    EXPECT_EQ(mask->colors()[1], platform::Color::blackColor());
    if (!c.scrolls) {
      // A still label's sub-label is inset by the fade on both sides. For a width of 115 that
      // gives Rect(5, 0, 105, 20).
      EXPECT_EQ(label->subLabel()->frame(), Rect(5, 0, c.width - 10, kHeight));
      EXPECT_EQ(label->allSubLabels().size(), 1u);
    }
    label->removeFromSuperview();
  }
}

// Built without makeLabel, so there is no font and no type. Emptying the text after showing leaves
// the sub-label filling the 50-point frame with no leg and a zero duration.
TEST_F(ScrollingLabelTest, NoTextNoLayoutAndNoScrolling) {
  auto label = ScrollingLabel::create(Rect(0, 0, 50, kHeight));
  showLabel(label);
  label->setText(std::string());
  EXPECT_FALSE(label->labelShouldScroll());
  EXPECT_EQ(label->subLabel()->frame(), Rect(0, 0, 50, kHeight));
  EXPECT_EQ(leg(*label), nullptr);
  EXPECT_DOUBLE_EQ(label->animationDuration(), 0);
}

TEST_F(ScrollingLabelTest, BackAndForthLegsWaitTheirDelays) {
  auto label = makeLabel(100);
  label->setAnimationDelay(1);
  showLabel(label);
  ASSERT_NE(leg(*label), nullptr);
  EXPECT_TRUE(label->awayFromHome());
  // The delay becomes the leg's beginTime. Meanwhile the sub-label's frame already reads as the
  // away frame, the leg's destination.
  EXPECT_DOUBLE_EQ(leg(*label)->beginTime, 1);
  EXPECT_EQ(label->subLabel()->frame(), label->awayLabelFrame());
  // 11.01 seconds is the delay of 1, plus the 10-second leg, plus a margin.
  talvenor::testing::runFor(11.01);  // delay and leg: now on the way home
  EXPECT_EQ(legsStarted(*label), 2u);
  EXPECT_EQ(label->subLabel()->frame(), label->homeLabelFrame());
  // The way home waits the same delay before it begins.
  EXPECT_DOUBLE_EQ(leg(*label)->beginTime, 1);
  talvenor::testing::runFor(11);
  EXPECT_EQ(legsStarted(*label), 3u);  // away again
  EXPECT_TRUE(label->awayFromHome());
}

// A continuous pass with a fade of 5 and a buffer of 50. As soon as the label is shown, the frames
// already hold the pass's end state: the copy at home and the main sub-label away.
TEST_F(ScrollingLabelTest, AContinuousPassEndsWithTheCopyAtHomeAndStartsAgain) {
  auto label = makeLabel(100, kScrollingLabelContinuous, 5, 50);
  showLabel(label);
  auto labels = label->allSubLabels();
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[1]->frame(), label->homeLabelFrame());  // where the pass ends
  EXPECT_EQ(labels[0]->frame(), label->awayLabelFrame());
  // A continuous leg takes twice the scroll length, so 20.01 seconds covers exactly one pass.
  talvenor::testing::runFor(20.01);
  EXPECT_EQ(legsStarted(*label), 2u);
  EXPECT_TRUE(label->awayFromHome());
  EXPECT_EQ(labels[1]->frame(), label->homeLabelFrame());
}

// Holding does not cut the running cycle short. The leg home still starts, but no new cycle
// follows until the hold is released while the label is at home.
TEST_F(ScrollingLabelTest, HoldingLetsTheCycleFinishAndReleasingAtHomeStartsOne) {
  auto label = makeLabel(100);
  showLabel(label);
  label->setHoldScrolling(true);
  talvenor::testing::runFor(10.01);
  EXPECT_EQ(legsStarted(*label), 2u);  // the way home still runs
  talvenor::testing::runFor(30);
  EXPECT_EQ(legsStarted(*label), 2u);
  EXPECT_FALSE(label->awayFromHome());
  label->setHoldScrolling(false);
  // The release alone starts the next leg, with no time having to pass.
  EXPECT_EQ(legsStarted(*label), 3u);
  EXPECT_TRUE(label->awayFromHome());
}

// With tap to scroll on, showing the label starts nothing. Each tap runs one cycle, which is two
// legs, away and home, within the 60 seconds. Turning tap to scroll off removes the recognizer and
// user interaction.
TEST_F(ScrollingLabelTest, TapToScrollRunsOneCyclePerTap) {
  auto label = makeLabel(100);
  label->setTapToScroll(true);
  showLabel(label);
  EXPECT_TRUE(label->isUserInteractionEnabled());
  EXPECT_EQ(legsStarted(*label), 0u);
  ASSERT_TRUE(platform::Driver(window_).tap(label));
  EXPECT_EQ(legsStarted(*label), 1u);
  talvenor::testing::runFor(60);
  EXPECT_EQ(legsStarted(*label), 2u);
  EXPECT_FALSE(label->awayFromHome());
  ASSERT_TRUE(platform::Driver(window_).tap(label));
  EXPECT_EQ(legsStarted(*label), 3u);
  label->setTapToScroll(false);
  EXPECT_TRUE(label->gestureRecognizers().empty());
  EXPECT_FALSE(label->isUserInteractionEnabled());

  // Continuous: one pass per tap.
  auto band = makeLabel(100, kScrollingLabelContinuous);
  band->setTapToScroll(true);
  showLabel(band);
  // The tap handler is called directly here, not through the Driver. A continuous pass is one leg,
  // and nothing follows it.
  band->labelWasTapped();
  EXPECT_EQ(legsStarted(*band), 1u);
  talvenor::testing::runFor(60);
  EXPECT_EQ(legsStarted(*band), 1u);
}

// Animations removed from outside do not chain the next leg, so only the first leg is ever
// counted.
TEST_F(ScrollingLabelTest, AnInterruptedLegStartsNothing) {
  auto label = makeLabel(100);
  showLabel(label);
  label->subLabel()->layer().removeAllAnimations();
  talvenor::testing::runFor(60);
  EXPECT_EQ(legsStarted(*label), 1u);
}

// Five seconds into a 10-second leg gives a progress of 0.5. The pause holds that value for 100
// seconds, and unpausing resumes from it. The remaining 5 seconds then pass before the leg home
// starts, between 4.9 and 5.1 seconds later.
TEST_F(ScrollingLabelTest, PausingFreezesTheLegWhereItIs) {
  auto label = makeLabel(100);
  showLabel(label);
  talvenor::testing::runFor(5);
  ASSERT_NE(leg(*label), nullptr);
  double progress = *label->subLabel()->layer().animationProgress("position");
  EXPECT_NEAR(progress, 0.5, 1e-6);
  label->pauseLabel();
  EXPECT_TRUE(label->isPaused());
  talvenor::testing::runFor(100);
  EXPECT_NEAR(*label->subLabel()->layer().animationProgress("position"), progress, 1e-6);
  EXPECT_EQ(legsStarted(*label), 1u);
  label->unpauseLabel();
  EXPECT_FALSE(label->isPaused());
  EXPECT_NEAR(*label->subLabel()->layer().animationProgress("position"), progress, 1e-6);
  talvenor::testing::runFor(4.9);
  EXPECT_EQ(legsStarted(*label), 1u);
  talvenor::testing::runFor(0.2);
  EXPECT_EQ(legsStarted(*label), 2u);  // the rest of the leg, then home
}

TEST_F(ScrollingLabelTest, SettersKeepTheirRules) {
  auto label = makeLabel(100);
  // Rate and scroll length exclude each other: setting one zeroes the other.
  label->setRate(30);
  EXPECT_EQ(label->rate(), 30);
  EXPECT_EQ(label->lengthOfScroll(), 0);
  label->setLengthOfScroll(4);
  EXPECT_EQ(label->rate(), 0);
  EXPECT_EQ(label->lengthOfScroll(), 4);

  // Accepted curves are 0 and 1, 2 or 3 shifted left by 16. The values 4 << 16 and 7 are ignored,
  // so the last accepted value, 3 << 16, stays.
  for (unsigned curve : {1u << 16, 2u << 16, 3u << 16, 0u}) {
    label->setAnimationCurve(curve);
    EXPECT_EQ(label->animationCurve(), curve);
  }
  label->setAnimationCurve(3u << 16);
  label->setAnimationCurve(4u << 16);
  label->setAnimationCurve(7);
  EXPECT_EQ(label->animationCurve(), 3u << 16);

  // A negative buffer is kept as its magnitude: -12 becomes 12.
  label->setContinuousMarqueeExtraBuffer(-12);
  EXPECT_EQ(label->continuousMarqueeExtraBuffer(), 12);

  label->setNumberOfLines(3);
  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumFontSize(8);
  // The base Label accessors show that the label pins these values to 1, false and 0, whatever the
  // setters were given.
  EXPECT_EQ(label->Label::numberOfLines(), 1);
  EXPECT_FALSE(label->Label::adjustsFontSizeToFitWidth());
  EXPECT_EQ(label->Label::minimumFontSize(), 0);

  // The fade given to the frame initialisers is cut to half the width.
  EXPECT_EQ(ScrollingLabel::create(Rect(0, 0, 40, 20), 7, 30)->fadeLength(), 20);
  EXPECT_EQ(ScrollingLabel::createWithRate(Rect(0, 0, 40, 20), 10, 30)->fadeLength(), 20);
}

// A continuous label has two sub-labels, and each forwarded property must reach both of them.
TEST_F(ScrollingLabelTest, PropertiesReachEverySubLabel) {
  auto label = makeLabel(100, kScrollingLabelContinuous);
  label->setTextColor(platform::Color::redColor());
  label->setBackgroundColor(platform::Color::blueColor());
  label->setShadowColor(platform::Color::blackColor());
  label->setEnabled(false);
  for (const auto& sub : label->allSubLabels()) {
    EXPECT_EQ(sub->textColor(), platform::Color::redColor());
    EXPECT_EQ(sub->backgroundColor(), platform::Color::blueColor());
    EXPECT_EQ(sub->shadowColor(), platform::Color::blackColor());
    EXPECT_FALSE(sub->isEnabled());
  }
  EXPECT_EQ(label->textColor(), platform::Color::redColor());
  EXPECT_EQ(label->text(), kLongText);
  // The background colour goes to the sub-labels, while the outer label's own layer stays clear.
  // The outer label draws nothing itself, and its fitting width is its sub-label's.
  EXPECT_EQ(label->layer().backgroundColor(), platform::Color::clearColor());  // the outer label's own
  EXPECT_TRUE(label->drawnOperations().empty());
  EXPECT_EQ(label->sizeThatFits(platform::Size{}).width, label->subLabel()->sizeThatFits(platform::Size{}).width);
}

TEST_F(ScrollingLabelTest, MinimizingTheFrameToTheText) {
  auto label = makeLabel(300, kScrollingLabelLeftRight, 5);
  // With Size{} as the maximum, the frame shrinks to the text plus a fade on each side: 110 + 2 ×
  // 5 = 120. With a maximum of 80 by 10, the frame becomes exactly that size.
  label->minimizeLabelFrameWithMaximumSize(platform::Size{}, false);
  EXPECT_EQ(label->frame(), Rect(0, 0, kTextWidth + 10, kHeight));
  label->minimizeLabelFrameWithMaximumSize(platform::Size{80, 10}, true);
  EXPECT_EQ(label->frame(), Rect(0, 0, 80, 10));
}

// Two controllers on screen, each with a scrolling label of its own.
class ScrollingLabelControllersTest : public ScrollingLabelTest {
 protected:
  // other_ is a child controller whose view lies inside controller_'s view. mine_ sits directly in
  // controller_'s view and theirs_ in other_'s, and both are on screen.
  ScrollingLabelControllersTest() {
    other_ = std::make_shared<ViewController>();
    controller_->addChildViewController(other_);
    controller_->view()->addSubview(other_->view());
    mine_ = showLabel(makeLabel(100));
    theirs_ = makeLabel(100);
    other_->view()->addSubview(theirs_);
  }
  std::shared_ptr<ViewController> other_;
  std::shared_ptr<ScrollingLabel> mine_;
  std::shared_ptr<ScrollingLabel> theirs_;
};

TEST_F(ScrollingLabelControllersTest, ControllerNoticesReachOnlyItsLabels) {
  // The nearest controller wins: theirs_ resolves to other_ even though its view is nested inside
  // controller_'s view.
  EXPECT_EQ(firstAvailableViewController(*mine_), controller_);
  EXPECT_EQ(firstAvailableViewController(*theirs_), other_);
  ScrollingLabel::controllerLabelsShouldLabelize(controller_);
  EXPECT_TRUE(mine_->labelize());
  EXPECT_FALSE(theirs_->labelize());
  EXPECT_EQ(leg(*mine_), nullptr);
  // A labelized label drops its leg and its sub-label takes the whole 100-point frame.
  EXPECT_EQ(mine_->subLabel()->frame(), Rect(0, 0, 100, kHeight));
  ScrollingLabel::controllerLabelsShouldAnimate(controller_);
  EXPECT_FALSE(mine_->labelize());
  EXPECT_NE(leg(*mine_), nullptr);

  std::size_t before = legsStarted(*theirs_);
  ScrollingLabel::restartLabelsOfController(other_);
  EXPECT_EQ(legsStarted(*theirs_), before + 1);
  // A null controller, and a notification with no controller key or with a string under that key,
  // must reach neither label.
  ScrollingLabel::controllerViewWillAppear(nullptr);
  platform::NotificationCenter::defaultCenter()->postNotificationName(kScrollingLabelShouldLabelizeNotification);
  platform::NotificationCenter::defaultCenter()->postNotificationName(
      kScrollingLabelShouldLabelizeNotification, platform::Value(),
      platform::Dictionary::make({{kScrollingLabelControllerKey, platform::Value("someone")}}));
  EXPECT_FALSE(mine_->labelize());
  EXPECT_FALSE(theirs_->labelize());
}

TEST_F(ScrollingLabelControllersTest, TheApplicationGoingAwayShutsLabelsDown) {
  // Going to the background removes the leg and returns the sub-label home. Coming back to the
  // foreground starts a new leg away.
  platform::Application::sharedApplication()->launch();
  platform::Application::sharedApplication()->enterBackground();
  EXPECT_EQ(leg(*mine_), nullptr);
  EXPECT_FALSE(mine_->awayFromHome());
  EXPECT_EQ(mine_->subLabel()->frame(), mine_->homeLabelFrame());
  platform::Application::sharedApplication()->enterForeground();
  EXPECT_NE(leg(*mine_), nullptr);
  EXPECT_TRUE(mine_->awayFromHome());
}

TEST_F(ScrollingLabelControllersTest, ARotationShutsDownAndRestartsOnceTheWindowHasTurned) {
  platform::Application::sharedApplication()->setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
  // Changing the status bar orientation shuts the label down at once. The label restarts only
  // after its orientation flag clears once the turn completes.
  EXPECT_TRUE(mine_->orientationWillChange());
  EXPECT_EQ(leg(*mine_), nullptr);
  EXPECT_FALSE(mine_->awayFromHome());
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return !mine_->orientationWillChange(); }));
  EXPECT_NE(leg(*mine_), nullptr);
  EXPECT_TRUE(mine_->awayFromHome());
}

// The navigation controller's did-show notification carries the last and next visible controllers.
// After a push, the label of the controller left behind stops, and the label of the one shown
// starts.
TEST_F(ScrollingLabelTest, TheNavigationControllerShutsDownTheLeftAndRestartsTheShown) {
  auto first = std::make_shared<ViewController>();
  auto second = std::make_shared<ViewController>();
  auto nav = platform::NavigationController::create(first);
  window_->setRootViewController(nav);
  auto left = makeLabel(100);
  first->view()->addSubview(left);
  auto shown = makeLabel(100);
  second->view()->addSubview(shown);
  ASSERT_NE(leg(*left), nullptr);
  // The second controller's view is not yet in the window, so its label has no leg.
  EXPECT_EQ(leg(*shown), nullptr);  // not on screen yet
  std::optional<platform::Notification> seen;
  auto token = platform::NotificationCenter::defaultCenter()->addObserver(
      platform::kNavigationControllerDidShowViewControllerNotification, nullptr,
      [&](const platform::Notification& n) { seen = n; });
  nav->pushViewController(second, false);
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return seen.has_value(); }));
  EXPECT_EQ(seen->userInfo->objectForKey(platform::kNavigationControllerLastVisibleViewControllerKey).asObject(), first);
  EXPECT_EQ(seen->userInfo->objectForKey(platform::kNavigationControllerNextVisibleViewControllerKey).asObject(),
            second);
  EXPECT_EQ(leg(*left), nullptr);
  EXPECT_NE(leg(*shown), nullptr);
}

// restartLabel needs a controller on screen. A label in a bare view, or in a controller that was
// never shown, starts no leg.
TEST_F(ScrollingLabelTest, WithoutAControllerOnScreenNothingScrolls) {
  auto loose = makeLabel(100);
  auto parent = platform::View::create(Rect(0, 0, 320, 100));
  parent->addSubview(loose);
  EXPECT_EQ(firstAvailableViewController(*loose), nullptr);
  loose->restartLabel();
  EXPECT_EQ(legsStarted(*loose), 0u);

  auto offScreen = std::make_shared<ViewController>();
  auto hidden = makeLabel(100);
  offScreen->view()->addSubview(hidden);
  hidden->restartLabel();
  EXPECT_EQ(legsStarted(*hidden), 0u);
}

// Zero or negative widths, a negative rate and an oversize fade must not start legs back to back.
// At most three legs in 30 seconds shows that no zero-time loop runs.
TEST_F(ScrollingLabelTest, BadSizesAndRatesNeverSpin) {
  struct Case {
    const char* name;
    double width;
    float rate;
    float fade;
  };
  const Case cases[] = {
      {"zero width", 0, 0, 0},
      {"negative width", -40, 0, 0},
      {"negative rate", 100, -10, 0},
      {"a fade wider than the label", 60, 0, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto label = makeLabel(c.width, kScrollingLabelContinuous);
    if (c.rate != 0) label->setRate(c.rate);
    label->setFadeLength(c.fade);
    showLabel(label);
    talvenor::testing::runFor(30);
    EXPECT_LE(legsStarted(*label), 3u);
    label->removeFromSuperview();
  }
  // Legs of no time are never started: nothing is left queued to run again.
  talvenor::testing::runFor(60);
  auto endless = makeLabel(100);
  endless->setLengthOfScroll(0);
  showLabel(endless);
  // A zero scroll length gives a leg of no time, so none may be queued and the run loop must be
  // idle.
  ASSERT_TRUE(platform::RunLoop::main()->isQuiet(platform::kDefaultRunLoopMode, 0));
  talvenor::testing::runFor(1);
  EXPECT_EQ(legsStarted(*endless), 0u);
  // A very long text with a positive scroll length then starts exactly one leg.
  endless->setText(std::string(20000, 'w'));
  endless->setLengthOfScroll(3);
  EXPECT_EQ(legsStarted(*endless), 1u);
}

}  // namespace
}  // namespace talvenor
