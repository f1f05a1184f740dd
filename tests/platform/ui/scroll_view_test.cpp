/*
 * Tests ScrollView's motion and geometry: animated offsets that step on the clock, paging and
 * thrown drags that decelerate, drags past an edge that clamp or bounce, clamped
 * scrollRectToVisible, zoom limits, content-size hooks and inset changes. The fixture makes a
 * 320x400 view over 960x400 content, so the x offset runs from 0 to 640, or three pages. A logging
 * delegate records each callback as a string, and tests compare whole sequences or their tails.
 * Motion after a call is driven by runUntil until the view stops animating, and its result is
 * asserted so a view that never settles fails the test.
 */
#include "platform/ui/scroll_view.h"

#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "ui_fixture.h"

namespace talvenor::platform::testing {
namespace {

// Logs every delegate call, with the offset where it helps.
class LoggingScrollDelegate final : public ScrollViewDelegate {
 public:
  Log log;
  // Handed back by viewForZoomingInScrollView; it stays null, so nothing zooms, unless a test sets
  // it.
  std::shared_ptr<View> zoomView;

  void scrollViewDidScroll(ScrollView& s) override { log.push_back("didScroll " + stringFromPoint(s.contentOffset())); }
  void scrollViewWillBeginDragging(ScrollView&) override { log.push_back("willBeginDragging"); }
  void scrollViewWillEndDragging(ScrollView&, Point, Point* target) override {
    // target is read unchecked, so the view must pass a valid pointer; the logged value is the
    // offset the view chose to settle on, such as {320, 0} for a paging throw.
    log.push_back("willEndDragging " + stringFromPoint(*target));
  }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    log.push_back(decelerate ? "didEndDragging decelerate" : "didEndDragging");
  }
  void scrollViewWillBeginDecelerating(ScrollView&) override { log.push_back("willBeginDecelerating"); }
  void scrollViewDidEndDecelerating(ScrollView&) override { log.push_back("didEndDecelerating"); }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override { log.push_back("didEndScrollingAnimation"); }
  std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return zoomView; }
  // std::to_string prints a double with six decimals, which is why expected entries read "didZoom
  // 2.000000".
  void scrollViewDidZoom(ScrollView& s) override { log.push_back("didZoom " + std::to_string(s.zoomScale())); }
};

class ScrollViewTest : public UiTest {
 protected:
  ScrollViewTest() {
    scroll_ = std::make_shared<ScrollView>(Rect(0, 0, 320, 400));
    scroll_->setContentSize(Size{960, 400});
    scroll_->setDelegate(&delegate_);
  }
  // Only scroll animation counts; isDecelerating is not checked here, so a settling deceleration
  // must also report as scroll animating for the waits below to hold.
  bool idle() const { return !scroll_->isScrollAnimating(); }

  LoggingScrollDelegate delegate_;
  std::shared_ptr<ScrollView> scroll_;
};

TEST_F(ScrollViewTest, AnimatedScrollMovesOnTheClockThenEnds) {
  double began = Clock::now();
  scroll_->setContentOffset(Point{300, 0}, true);
  // The animated call moves nothing by itself; every step comes from the clock, here three steps
  // of 100 to reach 300.
  EXPECT_TRUE(delegate_.log.empty());
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return idle(); }));
  EXPECT_NEAR(Clock::now() - began, kScrollAnimationDuration, 1e-6);
  EXPECT_EQ(delegate_.log, (Log{"didScroll {100, 0}", "didScroll {200, 0}", "didScroll {300, 0}",
                                "didEndScrollingAnimation"}));
  delegate_.log.clear();
  // A target equal to the current offset starts no animation and sends no callbacks.
  scroll_->setContentOffset(Point{300, 0}, true);  // already there
  EXPECT_TRUE(idle());
  EXPECT_TRUE(delegate_.log.empty());
}

TEST_F(ScrollViewTest, PagingDragSettlesOnTheNextPage) {
  scroll_->setPagingEnabled(true);
  // With 2 as the last argument, the 20-point drag is logged as two moves, {10, 0} and {20, 0};
  // the -500 throw then carries on to the next page at 320.
  scroll_->simulateDrag(Point{-20, 0}, Point{-500, 0}, 2);
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return idle(); }));
  EXPECT_EQ(delegate_.log,
            (Log{"willBeginDragging", "didScroll {10, 0}", "didScroll {20, 0}", "willEndDragging {320, 0}",
                 "didEndDragging decelerate", "willBeginDecelerating", "didScroll {120, 0}", "didScroll {220, 0}",
                 "didScroll {320, 0}", "didEndDecelerating"}));
  EXPECT_EQ(scroll_->contentOffset(), (Point{320, 0}));

  // A slow drag less than half a page goes back.
  delegate_.log.clear();
  // From 320, a 100-point drag reaches 420, under half of the 320-point page, and with no speed
  // the view settles back at 320.
  scroll_->simulateDrag(Point{-100, 0}, Point{}, 1);
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return idle(); }));
  EXPECT_EQ(scroll_->contentOffset(), (Point{320, 0}));
  EXPECT_EQ(delegate_.log.back(), "didEndDecelerating");
}

TEST_F(ScrollViewTest, ThrownDragDeceleratesWithinRange) {
  scroll_->simulateDrag(Point{-40, 0}, Point{-200, 0}, 1);
  EXPECT_TRUE(scroll_->isDecelerating());
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return idle(); }));
  EXPECT_FALSE(scroll_->isDecelerating());
  // The drag moves 40, and the 200 throw adds 200 * 0.499 = 99.8, giving 139.8, well inside the
  // 640 limit.
  EXPECT_NEAR(scroll_->contentOffset().x, 40 + 200 * 0.499, 1e-9);
  EXPECT_EQ(delegate_.log.front(), "willBeginDragging");
  EXPECT_EQ(delegate_.log.back(), "didEndDecelerating");

  // A drag that stops dead ends without decelerating.
  delegate_.log.clear();
  // With zero speed, didEndDragging is sent without decelerate and the view is idle at once.
  scroll_->simulateDrag(Point{-10, 0}, Point{}, 1);
  EXPECT_EQ(delegate_.log.back(), "didEndDragging");
  EXPECT_TRUE(idle());
}

TEST_F(ScrollViewTest, DragPastAnEdgeClampsOrBouncesBack) {
  struct Case {
    const char* name;
    bool bounces;
    Point during;
    Log tail;
  } cases[] = {
      {"without bouncing", false, {0, 0}, {"willEndDragging {0, 0}", "didEndDragging"}},
      {"with bouncing", true, {-45, 0},
       {"willEndDragging {0, 0}", "didEndDragging decelerate", "willBeginDecelerating", "didScroll {-30, 0}",
        "didScroll {-15, 0}", "didScroll {0, 0}", "didEndDecelerating"}},
  };
  for (const Case& c : cases) {
    scroll_->setContentOffset(Point{0, 0});
    scroll_->setBounces(c.bounces);
    delegate_.log.clear();
    // A 90-point pull past the left edge is clamped to 0 without bouncing; with bouncing it moves
    // only half, to -45, then returns in the steps -30, -15 and 0.
    scroll_->simulateDrag(Point{90, 0}, Point{}, 1);
    EXPECT_EQ(scroll_->contentOffset(), c.during) << c.name;
    ASSERT_TRUE(talvenor::testing::runUntil([&] { return idle(); })) << c.name;
    EXPECT_EQ(scroll_->contentOffset(), (Point{0, 0})) << c.name;
    // Only the tail is compared, since the entries before it are the same in both cases.
    Log tail(delegate_.log.end() - static_cast<std::ptrdiff_t>(c.tail.size()), delegate_.log.end());
    EXPECT_EQ(tail, c.tail) << c.name;
  }
}

TEST_F(ScrollViewTest, ProgrammaticOffsetIsNotClampedButScrollRectToVisibleIs) {
  scroll_->setContentOffset(Point{-20, 0});
  EXPECT_EQ(scroll_->contentOffset(), (Point{-20, 0}));
  // Showing 700..800 needs its right edge at the view's right edge: 800 - 320 = 480.
  scroll_->scrollRectToVisible(Rect(700, 0, 100, 10), false);
  EXPECT_EQ(scroll_->contentOffset(), (Point{480, 0}));
  // The rect would need 1100 - 320 = 780, which is clamped to the largest offset, 960 - 320 = 640.
  scroll_->scrollRectToVisible(Rect(900, 0, 200, 10), false);
  EXPECT_EQ(scroll_->contentOffset(), (Point{640, 0}));
  scroll_->setContentInset(EdgeInsets{10, 0, 0, 0});
  // A top inset of 10 lets the offset go 10 above the content, so the minimum y is -10.
  EXPECT_EQ(scroll_->minimumContentOffset(), (Point{0, -10}));
}

TEST_F(ScrollViewTest, DisabledScrollingIgnoresDrags) {
  scroll_->setScrollEnabled(false);
  scroll_->simulateDrag(Point{-100, 0}, Point{-500, 0});
  EXPECT_TRUE(delegate_.log.empty());
  EXPECT_EQ(scroll_->contentOffset(), (Point{0, 0}));
}

TEST_F(ScrollViewTest, ZoomScaleIsClampedAndScalesTheZoomedView) {
  delegate_.zoomView = std::make_shared<View>(Rect(0, 0, 320, 400));
  scroll_->addSubview(delegate_.zoomView);
  scroll_->setMinimumZoomScale(0.5);
  scroll_->setMaximumZoomScale(2);
  // A scale of 3 is clamped to the maximum of 2, and the content size and the zoomed view's frame
  // both double from 320x400.
  scroll_->setZoomScale(3);
  EXPECT_EQ(scroll_->zoomScale(), 2);
  EXPECT_EQ(scroll_->contentSize(), (Size{640, 800}));
  EXPECT_EQ(delegate_.zoomView->frame(), Rect(0, 0, 640, 800));
  EXPECT_EQ(delegate_.log.back(), "didZoom 2.000000");
  // A rect the size of the view's bounds fits at scale 320/320 = 1.
  scroll_->zoomToRect(Rect(0, 0, 320, 400), false);
  EXPECT_EQ(scroll_->zoomScale(), 1);
}

}  // namespace
}  // namespace talvenor::platform::testing

namespace talvenor::platform::testing {
namespace {

// A scroll view that hears its own content size changes.
class SizeWatchingScrollView final : public ScrollView {
 public:
  using ScrollView::ScrollView;
  std::vector<std::pair<Size, Size>> changes;  // old, new

 protected:
  // The hook runs after the new size is stored, so contentSize() already gives the new value.
  void contentSizeDidChange(Size oldSize) override { changes.emplace_back(oldSize, contentSize()); }
};

TEST_F(ScrollViewTest, ContentSizeChangesAreAnnouncedOnce) {
  auto scroll = std::make_shared<SizeWatchingScrollView>(Rect(0, 0, 320, 400));
  scroll->setContentSize(Size{320, 800});
  // A size equal to the current one is not announced; the first announced old size is Size{},
  // since the constructor set no content size.
  scroll->setContentSize(Size{320, 800});
  scroll->setContentSize(Size{320, 900});
  ASSERT_EQ(scroll->changes.size(), 2u);
  EXPECT_EQ(scroll->changes[0], (std::pair<Size, Size>{Size{}, Size{320, 800}}));
  EXPECT_EQ(scroll->changes[1], (std::pair<Size, Size>{Size{320, 800}, Size{320, 900}}));
}

TEST_F(ScrollViewTest, ContentInsetChangesAnimateInsideABlock) {
  // Inside the block the inset takes its new value at once, and a layer animation keyed
  // "contentInset" takes the block's duration.
  View::animateWithDuration(0.18, [&] { scroll_->setContentInset(EdgeInsets{60, 0, 0, 0}); });
  EXPECT_EQ(scroll_->contentInset(), (EdgeInsets{60, 0, 0, 0}));
  const LayerAnimation* opening = scroll_->layer().animationForKey("contentInset");
  ASSERT_NE(opening, nullptr);
  EXPECT_DOUBLE_EQ(opening->duration, 0.18);
  // Outside a block the change is immediate, so the history still holds one animation.
  scroll_->setContentInset(EdgeInsets{});
  EXPECT_EQ(scroll_->layer().animationHistory().size(), 1u);
}


// A changed inset brings an offset at rest back into the new range (the
// way a list held open for a refresh closes again), leaves a moving one to
// its motion, and a drag released past the top bounces back to an inset the
// delegate opened on release.
TEST_F(ScrollViewTest, InsetChangesBringARestingOffsetBackIntoRange) {
  auto list = std::make_shared<ScrollView>(Rect(0, 0, 320, 400));
  // Content of 1000 under a 400-high view gives a y range from 0 to 600 with no inset.
  list->setContentSize(Size{320, 1000});
  struct Case {
    const char* name;
    Point offset;
    EdgeInsets insets;
    Point after;
  } cases[] = {
      {"opened over a pulled offset", {0, -61}, {60, 0, 0, 0}, {0, -60}},
      {"closed over the open top", {0, -60}, {}, {0, 0}},
      {"closed over the open bottom", {0, 660}, {}, {0, 600}},
      {"within range", {0, 300}, {60, 0, 0, 0}, {0, 300}},
  };
  for (const Case& c : cases) {
    list->setContentOffset(c.offset);
    list->setContentInset(c.insets);
    EXPECT_EQ(list->contentOffset(), c.after) << c.name;
  }

  list->setContentInset(EdgeInsets{60, 0, 0, 0});
  list->setContentOffset(Point{0, -60});
  // The scroll toward 300 is still under way when the inset closes, so the -60 offset is not
  // pulled back and the motion goes on to 300.
  list->setContentOffset(Point{0, 300}, true);
  list->setContentInset(EdgeInsets{});
  EXPECT_EQ(list->contentOffset(), (Point{0, -60})) << "an animated scroll keeps moving";
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return !list->isScrollAnimating(); }));
  EXPECT_EQ(list->contentOffset(), (Point{0, 300}));

  struct OpensOnRelease final : ScrollViewDelegate {
    bool decelerate = false;
    int ended = 0;
    void scrollViewDidEndDragging(ScrollView& s, bool willDecelerate) override {
      decelerate = willDecelerate;
      // Releasing past -60 opens a 60-point top inset, so the bounce back stops at -60 instead of
      // 0.
      if (s.contentOffset().y < -60) s.setContentInset(EdgeInsets{60, 0, 0, 0});
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { ++ended; }
  } opener;
  list->setContentInset(EdgeInsets{});
  list->setContentOffset(Point{0, 0});
  list->setDelegate(&opener);
  // A bounced 200-point pull moves half, to -100, beyond the opener's -60 threshold.
  list->simulateDrag(Point{0, 200}, Point{}, 1);
  EXPECT_EQ(list->contentOffset(), (Point{0, -100}));
  EXPECT_TRUE(opener.decelerate);
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return !list->isScrollAnimating(); }));
  EXPECT_EQ(list->contentOffset(), (Point{0, -60}));
  EXPECT_EQ(opener.ended, 1);

  // The inset closing while the list bounces back: it comes on to the top.
  list->setContentInset(EdgeInsets{});
  list->simulateDrag(Point{0, 200}, Point{}, 1);
  // Closing the inset while the list bounces back leaves the offset at -100; the motion itself
  // carries it on to 0.
  list->setContentInset(EdgeInsets{});
  EXPECT_EQ(list->contentOffset(), (Point{0, -100})) << "a bouncing list is left to its motion";
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return !list->isScrollAnimating(); }));
  EXPECT_EQ(list->contentOffset(), (Point{0, 0}));
  EXPECT_EQ(opener.ended, 2);
  // The local delegate is removed before scope end, because opener, declared after list, is
  // destroyed first.
  list->setDelegate(nullptr);
}

}  // namespace
}  // namespace talvenor::platform::testing
