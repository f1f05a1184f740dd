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
  std::shared_ptr<View> zoomView;

  void scrollViewDidScroll(ScrollView& s) override { log.push_back("didScroll " + stringFromPoint(s.contentOffset())); }
  void scrollViewWillBeginDragging(ScrollView&) override { log.push_back("willBeginDragging"); }
  void scrollViewWillEndDragging(ScrollView&, Point, Point* target) override {
    log.push_back("willEndDragging " + stringFromPoint(*target));
  }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    log.push_back(decelerate ? "didEndDragging decelerate" : "didEndDragging");
  }
  void scrollViewWillBeginDecelerating(ScrollView&) override { log.push_back("willBeginDecelerating"); }
  void scrollViewDidEndDecelerating(ScrollView&) override { log.push_back("didEndDecelerating"); }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override { log.push_back("didEndScrollingAnimation"); }
  std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return zoomView; }
  void scrollViewDidZoom(ScrollView& s) override { log.push_back("didZoom " + std::to_string(s.zoomScale())); }
};

class ScrollViewTest : public UiTest {
 protected:
  ScrollViewTest() {
    scroll_ = std::make_shared<ScrollView>(Rect(0, 0, 320, 400));
    scroll_->setContentSize(Size{960, 400});
    scroll_->setDelegate(&delegate_);
  }
  bool idle() const { return !scroll_->isScrollAnimating(); }

  LoggingScrollDelegate delegate_;
  std::shared_ptr<ScrollView> scroll_;
};

TEST_F(ScrollViewTest, AnimatedScrollMovesOnTheClockThenEnds) {
  double began = Clock::now();
  scroll_->setContentOffset(Point{300, 0}, true);
  EXPECT_TRUE(delegate_.log.empty());
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return idle(); }));
  EXPECT_NEAR(Clock::now() - began, kScrollAnimationDuration, 1e-6);
  EXPECT_EQ(delegate_.log, (Log{"didScroll {100, 0}", "didScroll {200, 0}", "didScroll {300, 0}",
                                "didEndScrollingAnimation"}));
  delegate_.log.clear();
  scroll_->setContentOffset(Point{300, 0}, true);  // already there
  EXPECT_TRUE(idle());
  EXPECT_TRUE(delegate_.log.empty());
}

TEST_F(ScrollViewTest, PagingDragSettlesOnTheNextPage) {
  scroll_->setPagingEnabled(true);
  scroll_->simulateDrag(Point{-20, 0}, Point{-500, 0}, 2);
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return idle(); }));
  EXPECT_EQ(delegate_.log,
            (Log{"willBeginDragging", "didScroll {10, 0}", "didScroll {20, 0}", "willEndDragging {320, 0}",
                 "didEndDragging decelerate", "willBeginDecelerating", "didScroll {120, 0}", "didScroll {220, 0}",
                 "didScroll {320, 0}", "didEndDecelerating"}));
  EXPECT_EQ(scroll_->contentOffset(), (Point{320, 0}));

  // A slow drag less than half a page goes back.
  delegate_.log.clear();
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
  EXPECT_NEAR(scroll_->contentOffset().x, 40 + 200 * 0.499, 1e-9);
  EXPECT_EQ(delegate_.log.front(), "willBeginDragging");
  EXPECT_EQ(delegate_.log.back(), "didEndDecelerating");

  // A drag that stops dead ends without decelerating.
  delegate_.log.clear();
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
    scroll_->simulateDrag(Point{90, 0}, Point{}, 1);
    EXPECT_EQ(scroll_->contentOffset(), c.during) << c.name;
    ASSERT_TRUE(talvenor::testing::runUntil([&] { return idle(); })) << c.name;
    EXPECT_EQ(scroll_->contentOffset(), (Point{0, 0})) << c.name;
    Log tail(delegate_.log.end() - static_cast<std::ptrdiff_t>(c.tail.size()), delegate_.log.end());
    EXPECT_EQ(tail, c.tail) << c.name;
  }
}

TEST_F(ScrollViewTest, ProgrammaticOffsetIsNotClampedButScrollRectToVisibleIs) {
  scroll_->setContentOffset(Point{-20, 0});
  EXPECT_EQ(scroll_->contentOffset(), (Point{-20, 0}));
  scroll_->scrollRectToVisible(Rect(700, 0, 100, 10), false);
  EXPECT_EQ(scroll_->contentOffset(), (Point{480, 0}));
  scroll_->scrollRectToVisible(Rect(900, 0, 200, 10), false);
  EXPECT_EQ(scroll_->contentOffset(), (Point{640, 0}));
  scroll_->setContentInset(EdgeInsets{10, 0, 0, 0});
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
  scroll_->setZoomScale(3);
  EXPECT_EQ(scroll_->zoomScale(), 2);
  EXPECT_EQ(scroll_->contentSize(), (Size{640, 800}));
  EXPECT_EQ(delegate_.zoomView->frame(), Rect(0, 0, 640, 800));
  EXPECT_EQ(delegate_.log.back(), "didZoom 2.000000");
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
  void contentSizeDidChange(Size oldSize) override { changes.emplace_back(oldSize, contentSize()); }
};

TEST_F(ScrollViewTest, ContentSizeChangesAreAnnouncedOnce) {
  auto scroll = std::make_shared<SizeWatchingScrollView>(Rect(0, 0, 320, 400));
  scroll->setContentSize(Size{320, 800});
  scroll->setContentSize(Size{320, 800});
  scroll->setContentSize(Size{320, 900});
  ASSERT_EQ(scroll->changes.size(), 2u);
  EXPECT_EQ(scroll->changes[0], (std::pair<Size, Size>{Size{}, Size{320, 800}}));
  EXPECT_EQ(scroll->changes[1], (std::pair<Size, Size>{Size{320, 800}, Size{320, 900}}));
}

TEST_F(ScrollViewTest, ContentInsetChangesAnimateInsideABlock) {
  View::animateWithDuration(0.18, [&] { scroll_->setContentInset(EdgeInsets{60, 0, 0, 0}); });
  EXPECT_EQ(scroll_->contentInset(), (EdgeInsets{60, 0, 0, 0}));
  const LayerAnimation* opening = scroll_->layer().animationForKey("contentInset");
  ASSERT_NE(opening, nullptr);
  EXPECT_DOUBLE_EQ(opening->duration, 0.18);
  scroll_->setContentInset(EdgeInsets{});
  EXPECT_EQ(scroll_->layer().animationHistory().size(), 1u);
}

}  // namespace
}  // namespace talvenor::platform::testing
