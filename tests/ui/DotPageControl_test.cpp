/*
 * Tests a row of page indicators: how the page count, current page and alignments decide what is
 * drawn, how the cell size comes from the diameter and the optional images, when a redraw is asked
 * for, and how taps, deferred display and a paging scroll view move the current page. Each test
 * builds a fresh 100 x 50 control. The helpers read its drawn operations back as one rectangle and
 * fill per indicator, or feed it touches directly.
 */
#include "ui/DotPageControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/touch.h"
#include "remote_image_fixtures.h"

namespace talvenor {
namespace {

using platform::Color;
using platform::DrawOperation;
using platform::Point;
using platform::Rect;

// One indicator as drawn: a dot's rectangle or an image's, and its fill.
struct Drawn {
  bool image = false;
  Rect rect;
  Color fill;
};

// Keeps image operations and filled paths with at least one element, in drawing order, and drops
// every other kind. A filled path is reported by its first element's rectangle, so the counts and
// indexes the tests check are per indicator.
std::vector<Drawn> drawnIndicators(DotPageControl& control) {
  std::vector<Drawn> out;
  for (const DrawOperation& op : control.drawnOperations()) {
    if (op.kind == DrawOperation::Kind::Image) {
      out.push_back({true, op.rect, op.fillColor});
    } else if (op.kind == DrawOperation::Kind::FillPath && !op.path.empty()) {
      out.push_back({false, op.path.front().rect, op.fillColor});
    }
  }
  return out;
}

// Only x matters to the tests. y is 10, inside the 50-point-high bounds, and the touch goes
// straight to touchesEnded with no event.
void tapAt(DotPageControl& control, double x) {
  auto touch = std::make_shared<platform::Touch>(nullptr, nullptr, Point{x, 10}, 1, 0);
  control.touchesEnded({touch}, nullptr);
}

TEST(DotPageControlTest, StartsWithTheDefaults) {
  auto control = DotPageControl::create(Rect(0, 0, 100, 50));
  EXPECT_EQ(control->numberOfPages(), 0);
  EXPECT_EQ(control->currentPage(), 0);
  EXPECT_EQ(control->indicatorMargin(), 5);
  EXPECT_EQ(control->indicatorDiameter(), 4);
  EXPECT_EQ(control->alignment(), kDotPageControlAlignmentCenter);
  EXPECT_EQ(control->verticalAlignment(), kDotPageControlVerticalAlignmentMiddle);
  // With no images the measured cell is the diameter in both directions.
  EXPECT_EQ(control->measuredIndicatorWidth(), 4);
  EXPECT_EQ(control->measuredIndicatorHeight(), 4);
  EXPECT_FALSE(control->hidesForSinglePage());
  EXPECT_FALSE(control->defersCurrentPageDisplay());
  EXPECT_EQ(control->backgroundColor(), Color::clearColor());
}

TEST(DotPageControlTest, PageCountsAndWhatIsDrawn) {
  auto control = DotPageControl::create(Rect(0, 0, 100, 50));
  EXPECT_TRUE(drawnIndicators(*control).empty());
  // With no pages both calls are ignored, so page 1 never takes.
  control->setCurrentPage(0);
  control->setCurrentPage(1);
  EXPECT_EQ(control->currentPage(), 0);
  EXPECT_EQ(control->displayedPage(), 0);

  // A negative count is clamped to zero.
  control->setNumberOfPages(-3);
  EXPECT_EQ(control->numberOfPages(), 0);

  control->setNumberOfPages(1);
  EXPECT_EQ(drawnIndicators(*control).size(), 1u);
  // With a single page, hiding removes the one dot from the drawing altogether.
  control->setHidesForSinglePage(true);
  EXPECT_TRUE(drawnIndicators(*control).empty());

  control->setNumberOfPages(5000);
  control->setCurrentPage(4999);
  EXPECT_EQ(drawnIndicators(*control).size(), 5000u);
  // Shrinking the count does not pull the current page back into range, yet only two dots are
  // drawn.
  control->setNumberOfPages(2);
  EXPECT_EQ(control->currentPage(), 4999);  // left as it was
  EXPECT_EQ(drawnIndicators(*control).size(), 2u);
}

TEST(DotPageControlTest, SizeToFitKeepsTheOriginAndAtLeast36PointsHeight) {
  auto control = DotPageControl::create(Rect(7, 9, 100, 50));
  control->setNumberOfPages(5);
  // Five dots make 5 x 4 + 4 margins x 5 = 40 points of width, and the 4-point dots are lifted to
  // the 36-point height floor.
  control->sizeToFit();
  EXPECT_EQ(control->frame(), Rect(7, 9, 40, 36));
  control->setNumberOfPages(0);
  // No pages give zero width but still the 36-point height.
  control->sizeToFit();
  EXPECT_EQ(control->frame(), Rect(7, 9, 0, 36));
  control->setIndicatorDiameter(50);
  control->setNumberOfPages(2);
  // Two 50-point dots and one margin make 2 x 50 + 5 = 105 wide, and 50 beats the 36 floor.
  control->sizeToFit();
  EXPECT_EQ(control->frame(), Rect(7, 9, 105, 50));
}

TEST(DotPageControlTest, CellSizeFromTheImagesAndTheDiameter) {
  auto wide = testing::solidImage(10, 6);
  auto tall = testing::solidImage(8, 12);
  auto small = testing::solidImage(2, 2);
  struct Case {
    const char* name;
    std::shared_ptr<platform::Image> page;
    std::shared_ptr<platform::Image> current;
    float diameter;
    float width;
    float height;
  };
  // With both images set, the cell is the larger width and the larger height of the two images,
  // and the diameter is ignored. With one image it is the larger of that image and the diameter in
  // each direction, so 2 x 2 with diameter 4 stays 4 x 4, and 8 x 12 with diameter 9 gives 9 x 12.
  // With no image it is the diameter.
  const Case cases[] = {
      {"both images decide whatever the diameter", wide, tall, 20, 10, 12},
      {"both images, small diameter", wide, tall, 4, 10, 12},
      {"a small page image keeps the diameter", small, nullptr, 4, 4, 4},
      {"a wide page image widens the cell", wide, nullptr, 4, 10, 6},
      {"a current image alone", nullptr, tall, 9, 9, 12},
      {"no image: the diameter", nullptr, nullptr, 7, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto control = DotPageControl::create(Rect(0, 0, 100, 50));
    control->setIndicatorDiameter(c.diameter);
    control->setPageIndicatorImage(c.page);
    control->setCurrentPageIndicatorImage(c.current);
    EXPECT_EQ(control->measuredIndicatorWidth(), c.width);
    EXPECT_EQ(control->measuredIndicatorHeight(), c.height);
  }
}

TEST(DotPageControlTest, TheRowSitsByItsAlignments) {
  struct Case {
    unsigned alignment;
    unsigned vertical;
    Point first;  // the first dot's origin in 100 x 50 bounds, 5 pages (40 x 4)
  };
  // Alignments 1, 2 and 3 put the 40 x 4 row at x 0, 30 ((100 - 40) / 2) and 60, and at y 0, 23
  // ((50 - 4) / 2) and 46. The values 7 and 0 here land at the origin, like 1.
  const Case cases[] = {
      {1, 1, {0, 0}},  {2, 2, {30, 23}}, {3, 3, {60, 46}},
      {7, 0, {0, 0}},  {3, 1, {60, 0}},  {1, 3, {0, 46}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "alignment " << c.alignment << ", vertical " << c.vertical);
    auto control = DotPageControl::create(Rect(0, 0, 100, 50));
    control->setNumberOfPages(5);
    control->setAlignment(c.alignment);
    control->setVerticalAlignment(c.vertical);
    auto drawn = drawnIndicators(*control);
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[0].rect, Rect(c.first.x, c.first.y, 4, 4));
    // Dots step by diameter plus margin, 4 + 5 = 9, so the fifth starts 36 after the first.
    EXPECT_EQ(drawn[4].rect, Rect(c.first.x + 36, c.first.y, 4, 4));
    // The indicator rectangle follows the horizontal alignment, but its y stays 0 whatever the
    // vertical alignment.
    EXPECT_EQ(control->rectForPageIndicator(2), Rect(c.first.x + 18, 0, 4, 4));
  }
  auto control = DotPageControl::create(Rect(0, 0, 100, 50));
  control->setNumberOfPages(5);
  // Indexes outside 0 to count - 1 give an empty rectangle.
  EXPECT_EQ(control->rectForPageIndicator(5), Rect());
  EXPECT_EQ(control->rectForPageIndicator(-1), Rect());
}

TEST(DotPageControlTest, ColoursAndImagesPerPage) {
  auto pageImage = testing::solidImage(6, 6);
  auto currentImage = testing::solidImage(8, 8);
  auto secondPage = testing::solidImage(3, 3);
  auto control = DotPageControl::create(Rect(0, 0, 100, 50));
  control->setNumberOfPages(3);
  control->setCurrentPage(1);
  control->setAlignment(kDotPageControlAlignmentLeft);
  control->setVerticalAlignment(kDotPageControlVerticalAlignmentTop);

  // Fall-back colours: white for the current dot, white at 0.3 for the rest.
  auto drawn = drawnIndicators(*control);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].fill, Color::whiteColor().withAlpha(0.3));
  EXPECT_EQ(drawn[1].fill, Color::whiteColor());
  EXPECT_EQ(drawn[2].fill, Color::whiteColor().withAlpha(0.3));

  control->setPageIndicatorTintColor(Color::grayColor());
  control->setCurrentPageIndicatorTintColor(Color::redColor());
  drawn = drawnIndicators(*control);
  EXPECT_EQ(drawn[0].fill, Color::grayColor());
  EXPECT_EQ(drawn[1].fill, Color::redColor());

  // Images: per page first, then the shared ones; a dot where neither is.
  control->setCurrentPageIndicatorImage(currentImage);
  // Page 2 gets an image of its own. The shared current image makes the cell 8 x 8, so each step
  // is 8 + 5 = 13.
  control->setImage(secondPage, 2);
  drawn = drawnIndicators(*control);
  ASSERT_EQ(drawn.size(), 3u);
  // Page 0 has no image of any kind, so it is still a filled dot.
  EXPECT_FALSE(drawn[0].image);
  EXPECT_EQ(drawn[0].rect, Rect(0, 0, 8, 8));  // the cell grew to the image
  EXPECT_TRUE(drawn[1].image);
  EXPECT_EQ(drawn[1].rect, Rect(13, 0, 8, 8));
  EXPECT_TRUE(drawn[2].image);
  // A per-page image is drawn at its own 3 x 3 size at the start of its cell, not stretched to the
  // cell.
  EXPECT_EQ(drawn[2].rect, Rect(26, 0, 3, 3));
  control->setPageIndicatorImage(pageImage);
  control->setCurrentImage(secondPage, 1);
  drawn = drawnIndicators(*control);
  // The shared page image now covers page 0 at its 6 x 6 size. The cell stays 8 wide, the larger
  // of the two shared images.
  EXPECT_EQ(drawn[0].rect, Rect(0, 0, 6, 6));
  // Page 1's own current image wins over the shared current one.
  EXPECT_EQ(drawn[1].rect, Rect(13, 0, 3, 3));

  EXPECT_EQ(control->imageForPage(2), secondPage);
  EXPECT_EQ(control->currentImageForPage(1), secondPage);
  control->setImage(nullptr, 2);
  EXPECT_EQ(control->imageForPage(2), nullptr);
  // Index 3 is past the three pages, so nothing is stored.
  control->setImage(secondPage, 3);  // out of range
  EXPECT_EQ(control->imageForPage(3), nullptr);
  EXPECT_EQ(control->currentImageForPage(-1), nullptr);
}

TEST(DotPageControlTest, RedrawsOnlyWhatChangesTheRow) {
  auto control = DotPageControl::create(Rect(0, 0, 100, 50));
  control->setNumberOfPages(4);
  // Drawing here settles what the setup asked for, so the checks below see only the setters that
  // follow.
  control->drawnOperations();
  control->setPageIndicatorTintColor(Color::blueColor());
  control->setCurrentPageIndicatorTintColor(Color::redColor());
  control->setAlignment(kDotPageControlAlignmentRight);
  EXPECT_FALSE(control->needsDisplay());
  control->setIndicatorMargin(5);  // the same margin
  EXPECT_FALSE(control->needsDisplay());
  // A different margin moves every dot after the first, so a redraw is requested.
  control->setIndicatorMargin(8);
  EXPECT_TRUE(control->needsDisplay());
  control->drawnOperations();
  // A new current page changes which dot gets the current fill.
  control->setCurrentPage(2);
  EXPECT_TRUE(control->needsDisplay());
  control->drawnOperations();
  // A new frame changes the space the row is placed in.
  control->setFrame(Rect(0, 0, 90, 40));
  EXPECT_TRUE(control->needsDisplay());
}

TEST(DotPageControlTest, TapsStepOnePageEitherSideOfTheMiddle) {
  auto control = DotPageControl::create(Rect(0, 0, 100, 50));
  control->setNumberOfPages(5);  // the row runs from 30 to 70, its middle at 50
  std::vector<int> sent;
  // The handler reads currentPage, so the recorded values show the page has already moved when the
  // value-changed event is sent.
  control->addTarget(nullptr, [&](platform::Control&) { sent.push_back(control->currentPage()); },
                     platform::kControlEventValueChanged);
  tapAt(*control, 20);  // left of page 0: nothing
  EXPECT_EQ(control->currentPage(), 0);
  EXPECT_TRUE(sent.empty());
  tapAt(*control, 50);  // at the middle counts as right
  // 90 lies right of the middle, so the page steps from 1 to 2. Each tap moves one page, however
  // far from the middle it lands.
  tapAt(*control, 90);
  EXPECT_EQ(control->currentPage(), 2);
  EXPECT_EQ(sent, (std::vector<int>{1, 2}));
  tapAt(*control, 49);
  EXPECT_EQ(control->currentPage(), 1);
  // Setting the page in code sends no event, as the unchanged record below shows.
  control->setCurrentPage(4);
  tapAt(*control, 90);  // right of the last page: nothing
  EXPECT_EQ(control->currentPage(), 4);
  EXPECT_EQ(sent, (std::vector<int>{1, 2, 1}));
  // Without deferring, the displayed page follows the current page.
  EXPECT_EQ(control->displayedPage(), 4);
}

TEST(DotPageControlTest, DeferredTapsRedrawOnlyWhenAsked) {
  auto control = DotPageControl::create(Rect(0, 0, 100, 50));
  control->setNumberOfPages(3);
  control->setDefersCurrentPageDisplay(true);
  std::vector<int> sent;
  control->addTarget(nullptr, [&](platform::Control&) { sent.push_back(control->currentPage()); },
                     platform::kControlEventValueChanged);
  // The tap changes the page and sends the event, but the drawing keeps the old current page until
  // updateCurrentPageDisplay is called.
  tapAt(*control, 90);
  EXPECT_EQ(sent, std::vector<int>{1});
  EXPECT_EQ(control->currentPage(), 1);
  EXPECT_EQ(control->displayedPage(), 0);
  auto drawn = drawnIndicators(*control);
  EXPECT_EQ(drawn[0].fill, Color::whiteColor());  // the old page still drawn as current
  control->updateCurrentPageDisplay();
  drawn = drawnIndicators(*control);
  // Once updated, the current fill moves to page 1 and page 0 falls back to the dimmed colour.
  EXPECT_EQ(drawn[1].fill, Color::whiteColor());
  EXPECT_EQ(drawn[0].fill, Color::whiteColor().withAlpha(0.3));
  // Set in code, the page shows at once.
  control->setCurrentPage(2);
  EXPECT_EQ(control->displayedPage(), 2);
}

TEST(DotPageControlTest, FollowsAPagingScrollView) {
  auto control = DotPageControl::create(Rect(0, 0, 100, 50));
  control->setNumberOfPages(5);
  auto scrollView = std::make_shared<platform::ScrollView>(Rect(0, 0, 320, 100));
  scrollView->setContentSize(platform::Size{1600, 100});
  // An offset of 700 over the 320-point page width is about 2.19, which lands on page 2.
  scrollView->setContentOffset(Point{700, 0});
  control->updatePageNumberForScrollView(*scrollView);
  EXPECT_EQ(control->currentPage(), 2);
  scrollView->setContentOffset(Point{-50, 0});
  // -50 / 320 lies below zero, outside the pages, so the current page is kept.
  control->updatePageNumberForScrollView(*scrollView);
  EXPECT_EQ(control->currentPage(), 2);  // page -1 is ignored
  auto empty = std::make_shared<platform::ScrollView>(Rect());
  // A zero-sized scroll view gives no page and leaves the current one alone.
  control->updatePageNumberForScrollView(*empty);
  EXPECT_EQ(control->currentPage(), 2);
}

}  // namespace
}  // namespace talvenor
