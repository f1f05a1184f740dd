/*
 * Tests for CyclingLabel run under a virtual clock: each test creates a view, changes its text
 * with or without animation, and checks the two labels it switches between. The checks cover which
 * label is current, which is hidden, and the opacity, scale and vertical place each holds before
 * and after a transition. The fixture's VirtualClock lets runUntil move time from timer to timer,
 * so a transition's end is reached at once rather than after its duration. stateOf reduces a label
 * to the three values the effect table compares, and the printer shows them when a comparison
 * fails.
 */
#include "ui/CyclingLabel.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "support/run_until.h"

namespace talvenor {
namespace {

using platform::AffineTransform;
using platform::Label;
using platform::Rect;

// The view's height, which is also the distance the scroll effects move a label, so the table
// expects y of plus or minus 30.
constexpr double kHeight = 30;

// What a label shows of a transition: opacity, scale and vertical place.
struct LabelState {
  double alpha = 1;
  double scale = 1;
  double y = 0;
  bool operator==(const LabelState&) const = default;
};

// y is the label's top, taken as its center minus half its height: centered at 45 with height 30
// gives y 30. A zero-height label reports 0, and scale is the transform's a.
LabelState stateOf(const Label& label) {
  return LabelState{label.alpha(), label.transform().a, label.bounds().height() == 0 ? 0 : label.center().y -
                                                                                            label.bounds().height() / 2};
}

// Lets EXPECT_EQ print both sides of a failed LabelState comparison instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const LabelState& s) {
  return out << "{alpha " << s.alpha << ", scale " << s.scale << ", y " << s.y << "}";
}

class CyclingLabelTest : public ::testing::Test {
 protected:
  // Built before each test body and destroyed after it, so every test here runs on virtual time
  // and the clock's earlier mode is put back.
  talvenor::testing::VirtualClock clock_;
};

// A view created with only a frame has cross-fade, a duration of 0.3 and no text, and both labels
// fill the view at the origin.
TEST_F(CyclingLabelTest, SetUpShowsTheFirstOfTwoEmptyLabels) {
  auto view = CyclingLabel::create(Rect(10, 20, 20, kHeight));
  ASSERT_EQ(view->labels().size(), 2u);
  EXPECT_EQ(view->currentLabel(), view->labels()[0]);
  EXPECT_EQ(view->currentLabelIndex(), 0u);
  EXPECT_FALSE(view->labels()[0]->isHidden());
  EXPECT_TRUE(view->labels()[1]->isHidden());
  for (const auto& label : view->labels()) {
    EXPECT_EQ(label->frame(), Rect(0, 0, 20, kHeight));
    EXPECT_EQ(label->superview(), view);
    EXPECT_EQ(label->numberOfLines(), 0);
    EXPECT_EQ(label->backgroundColor(), platform::Color::clearColor());
  }
  EXPECT_EQ(view->transitionEffect(), kCyclingLabelTransitionEffectCrossFade);
  EXPECT_DOUBLE_EQ(view->transitionDuration(), 0.3);
  EXPECT_EQ(view->text(), std::nullopt);
}

// The effect numbers combine as the case names show: 5 is fade in (1) with zoom in (4), and 48
// sets both scrolls, where down's values are the ones that hold.
TEST_F(CyclingLabelTest, EffectsPrepareAndEndBothLabels) {
  struct Case {
    const char* name;
    std::int32_t effect;
    LabelState enteringBefore;  // after the preparing step
    LabelState leavingAfter;
    LabelState enteringAfter;
  };
  const Case cases[] = {
      {"fade in", 1, {0, 1, 0}, {1, 1, 0}, {1, 1, 0}},
      {"fade out", 2, {1, 1, 0}, {0, 1, 0}, {1, 1, 0}},
      {"zoom in", 4, {1, 0.5, 0}, {1, 1, 0}, {1, 1, 0}},
      {"zoom out", 8, {1, 1, 0}, {1, 1.5, 0}, {1, 1, 0}},
      {"scroll up", 16, {1, 1, kHeight}, {1, 1, -kHeight}, {1, 1, 0}},
      {"scroll down", 32, {1, 1, -kHeight}, {1, 1, kHeight}, {1, 1, 0}},
      {"cross-fade", 3, {0, 1, 0}, {0, 1, 0}, {1, 1, 0}},
      {"both scrolls: down wins", 48, {1, 1, -kHeight}, {1, 1, kHeight}, {1, 1, 0}},
      {"fade and zoom in", 5, {0, 0.5, 0}, {1, 1, 0}, {1, 1, 0}},
      {"fade out while scrolling up", 18, {1, 1, kHeight}, {0, 1, -kHeight}, {1, 1, 0}},
      {"zoom out and fade in", 9, {0, 1, 0}, {1, 1.5, 0}, {1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The built-in preparing block is wrapped so that the entering label's state is captured right
    // after preparation, before the transition moves it.
    auto view = CyclingLabel::create(Rect(0, 0, 20, kHeight), c.effect);
    std::optional<LabelState> before;
    auto builtIn = view->preTransitionBlock();
    ASSERT_TRUE(builtIn);
    view->setPreTransitionBlock([&](Label& entering) {
      builtIn(entering);
      before = stateOf(entering);
    });
    // Label 0 is the one shown at creation, so the first animated setText makes it the leaving
    // label.
    auto leaving = view->labels()[0];
    auto entering = view->labels()[1];
    view->setText("7");
    EXPECT_EQ(before, c.enteringBefore);
    EXPECT_EQ(stateOf(*leaving), c.leavingAfter);
    EXPECT_EQ(stateOf(*entering), c.enteringAfter);
    EXPECT_EQ(view->currentLabel(), entering);
    EXPECT_EQ(view->text(), "7");
    EXPECT_FALSE(leaving->isHidden());  // until the transition has finished
    // The leaving label stays visible while the transition runs and is hidden only when it
    // completes, which the virtual clock brings about without real waiting.
    ASSERT_TRUE(talvenor::testing::runUntil([&] { return leaving->isHidden(); }));
    EXPECT_FALSE(entering->isHidden());
  }
}

// Effect 0 installs no closures of its own: without any, the change is a plain cross-fade, and
// with the owner's closures, exactly what they set is applied.
TEST_F(CyclingLabelTest, EffectZeroUsesTheOwnersClosuresOrACrossFade) {
  // No closures: entering from alpha 0, leaving to 0, entering to 1.
  auto plain = CyclingLabel::create(Rect(0, 0, 20, kHeight), 0);
  EXPECT_FALSE(plain->preTransitionBlock());
  plain->setText("1");
  EXPECT_EQ(plain->labels()[0]->alpha(), 0);
  EXPECT_EQ(plain->labels()[1]->alpha(), 1);
  // The model alpha is already 1, so an opacity animation is the only sign that the label rose
  // from 0.
  ASSERT_NE(plain->labels()[1]->layer().animationForKey("opacity"), nullptr);  // it rose from 0

  // The owner's own transition.
  auto custom = CyclingLabel::create(Rect(0, 0, 20, kHeight), 0);
  std::optional<double> preparedAlpha;
  custom->setPreTransitionBlock([&](Label& entering) {
    entering.setAlpha(0.25);
    preparedAlpha = entering.alpha();
  });
  custom->setTransitionBlock([](Label& leaving, Label& entering) {
    leaving.setAlpha(0.5);
    entering.setTransform(AffineTransform::makeScale(2, 2));
  });
  custom->setText("1");
  EXPECT_EQ(preparedAlpha, 0.25);
  EXPECT_EQ(custom->labels()[0]->alpha(), 0.5);
  EXPECT_EQ(custom->labels()[1]->alpha(), 0.25);
  EXPECT_EQ(custom->labels()[1]->transform().a, 2);

  // Zero after a built-in effect keeps that effect's closures.
  auto scrolling = CyclingLabel::create(Rect(0, 0, 20, kHeight), kCyclingLabelTransitionEffectScrollUp);
  // The scroll-up closures installed at creation stay in place, so the leaving label still ends 30
  // above its place.
  scrolling->setTransitionEffect(0);
  scrolling->setText("1");
  EXPECT_EQ(stateOf(*scrolling->labels()[0]), (LabelState{1, 1, -kHeight}));
  EXPECT_EQ(scrolling->labels()[0]->alpha(), 1);
}

// A non-animated change moves the current index from 0 to 1. Setting the same text again still
// animates and moves it back to 0.
TEST_F(CyclingLabelTest, TheShownLabelAlternatesAndTheSameTextStillTransitions) {
  auto view = CyclingLabel::create(Rect(0, 0, 20, kHeight));
  view->setText("5", false);
  EXPECT_EQ(view->currentLabelIndex(), 1u);
  view->setText("5");
  EXPECT_EQ(view->currentLabelIndex(), 0u);
  EXPECT_EQ(view->labels()[0]->text(), "5");
  ASSERT_NE(view->labels()[0]->layer().animationForKey("opacity"), nullptr);
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return view->labels()[1]->isHidden(); }));
  EXPECT_FALSE(view->labels()[0]->isHidden());
}

// Without animation the entering label is placed at its end state and the other label is hidden at
// once, with no animation recorded.
TEST_F(CyclingLabelTest, NotAnimatedTheEndStateIsThereAtOnce) {
  auto view = CyclingLabel::create(Rect(0, 0, 20, kHeight), kCyclingLabelTransitionEffectScrollUp);
  view->setText("3", false);
  EXPECT_TRUE(view->labels()[0]->isHidden());
  EXPECT_EQ(stateOf(*view->labels()[1]), (LabelState{1, 1, 0}));
  EXPECT_EQ(view->labels()[1]->layer().animationForKey("position"), nullptr);
  EXPECT_TRUE(view->labels()[1]->layer().animationHistory().empty());
}

// With its animations removed mid-way, the leaving label is not hidden even after a virtual
// second. The next change reuses it as the entering label.
TEST_F(CyclingLabelTest, AnInterruptedTransitionLeavesTheLeavingLabelVisible) {
  auto view = CyclingLabel::create(Rect(0, 0, 20, kHeight));
  auto leaving = view->labels()[0];
  view->setText("9");
  leaving->layer().removeAllAnimations();
  talvenor::testing::runFor(1);
  EXPECT_FALSE(leaving->isHidden());
  EXPECT_FALSE(view->labels()[1]->isHidden());
  // The next change takes it over again.
  view->setText("8");
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return view->labels()[1]->isHidden(); }));
  EXPECT_EQ(view->currentLabel(), leaving);
}

// Properties set on the view after a non-animated change reach both labels. The set duration also
// reaches the next transition's animation.
TEST_F(CyclingLabelTest, PassedThroughPropertiesReachBothLabels) {
  // As the catalogue's countdown sets up one digit.
  auto digit = CyclingLabel::create(Rect(0, 0, 20, kHeight));
  digit->setText("0", false);
  digit->setTransitionDuration(0.5);
  digit->setFont(platform::Font::boldSystemFontOfSize(20));
  digit->setTextAlignment(platform::TextAlignment::Center);
  digit->setTextColor(platform::Color::whiteColor());
  digit->setShadowColor(platform::Color::blackColor());
  digit->setShadowOffset(platform::Size{1, 2});
  digit->setLineBreakMode(platform::LineBreakMode::Clip);
  digit->setNumberOfLines(1);
  digit->setAdjustsFontSizeToFitWidth(true);
  digit->setMinimumFontSize(9);
  digit->setBaselineAdjustment(platform::BaselineAdjustment::AlignCenters);
  digit->setTransitionEffect(kCyclingLabelTransitionEffectScrollUp);
  digit->setText("1");
  const auto& entering = *digit->currentLabel();
  EXPECT_EQ(entering.text(), "1");
  for (const auto& label : digit->labels()) {
    EXPECT_EQ(label->font(), platform::Font::boldSystemFontOfSize(20));
    EXPECT_EQ(label->textAlignment(), platform::TextAlignment::Center);
    EXPECT_EQ(label->textColor(), platform::Color::whiteColor());
    EXPECT_EQ(label->shadowColor(), platform::Color::blackColor());
    EXPECT_EQ(label->shadowOffset(), (platform::Size{1, 2}));
    EXPECT_EQ(label->lineBreakMode(), platform::LineBreakMode::Clip);
    EXPECT_EQ(label->numberOfLines(), 1);
    EXPECT_TRUE(label->adjustsFontSizeToFitWidth());
    EXPECT_EQ(label->minimumFontSize(), 9);
    EXPECT_EQ(label->baselineAdjustment(), platform::BaselineAdjustment::AlignCenters);
  }
  EXPECT_EQ(digit->font(), platform::Font::boldSystemFontOfSize(20));
  EXPECT_EQ(digit->minimumFontSize(), 9);
  // The scroll-up roll is recorded under "position", and its duration is the 0.5 set above, not
  // the default 0.3.
  const platform::LayerAnimation* roll = entering.layer().animationForKey("position");
  ASSERT_NE(roll, nullptr);
  EXPECT_DOUBLE_EQ(roll->duration, 0.5);
}

// On a zero-sized view, a 10000-character text, an empty text and then no text each switch labels.
// The final non-animated change leaves label 0 hidden.
TEST_F(CyclingLabelTest, EmptyAndLongTextsTransitionLikeAnyOther) {
  auto view = CyclingLabel::create(Rect(0, 0, 0, 0), kCyclingLabelTransitionEffectScrollDown);
  view->setText(std::string(10000, 'x'));
  view->setText(std::string());
  view->setText(std::nullopt, false);
  EXPECT_EQ(view->text(), std::nullopt);
  EXPECT_TRUE(talvenor::testing::runUntil([&] { return view->labels()[0]->isHidden(); }));
}

}  // namespace
}  // namespace talvenor
