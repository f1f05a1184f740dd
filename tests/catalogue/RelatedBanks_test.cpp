// The detail page's related banks against the in-process stand-in: the
// companion strip (at most five cells, arrows, page dots), the recommended
// list behind the third tab, opening a related bank, the cover fitting, and
// leaving while the companions are on their way.
#include <gtest/gtest.h>

#include "catalogue/BankCell.h"
#include "catalogue/DetailCooperateBookView.h"
#include "catalogue/STTableViewHeaderView_BookView.h"
#include "catalogue/VC_ThridType.h"
#include "catalogue/choice_fixture.h"
#include "platform/ui/image.h"
#include "store/MangerCache.h"
#include "ui/DotPageControl.h"

namespace talvenor::testing {
namespace {

using platform::Rect;
using serving::CannedReply;
using serving::Knob;

// Opens a bank's detail page, VC_ThridType, against the fixture's server and checks its two
// related-bank requests: companions, which fill a paged strip, and recommendations, which fill the
// list behind a third tab. Replies are queued once per path through answer(), and open() waits
// until the recommendation request has gone out and the overlay tagged 1 is gone; as the leaving
// test shows, that request follows the companion reply. TearDown removes the page and clears
// MangerCache so one test's cached data is not seen by the next. The cover fitting and the older
// addBooks layout are checked on their own.
constexpr const char* kCompanionPath = "/app/UserOrderOtherBuy.ashx";
constexpr const char* kRecommendationPath = "/app/ConfigEbook.ashx";

// Builds a bank-list reply with run_number 1 and count entries; entry i has id 50 + i, a name
// ending in i, no picture, 10 * i downloads and a size of 2097152 bytes, shown as 2.00M.
// banksReply(0) gives an empty BookInfo array.
std::string banksReply(int count) {
  std::string entries;
  for (int i = 0; i < count; ++i) {
    if (i) entries += ",";
    entries += R"({"id":")" + std::to_string(50 + i) + R"(","name":"相关题库)" + std::to_string(i) +
               R"(","pic":"","downNum":")" + std::to_string(10 * i) + R"(","size":"2097152"})";
  }
  return R"({"query":{"run_number":1},"BookInfo":[)" + entries + "]}";
}

class RelatedBanksTest : public ChoiceTest {
 protected:
  void TearDown() override {
    if (page_) page_->view()->removeFromSuperview();
    page_.reset();
    MangerCache::clearMangerCache();
    ChoiceTest::TearDown();
  }
  // Queues a 200 reply for the next request under the path; times = 1 limits it to one request.
  void answer(const char* path, std::string body) {
    Knob knob;
    knob.pathPrefix = path;
    knob.reply = CannedReply{200, "text/html; charset=utf-8", std::move(body)};
    knob.times = 1;
    server_->knobs().add(std::move(knob));
  }
  // Opens bank 41 and waits until both related requests have ended.
  void open() {
    page_ = std::make_shared<VC_ThridType>();
    page_->str_questionID = "41";
    root_->view()->addSubview(page_->view());
    // Adding the view starts the requests; the wait ends when the recommendation request has been
    // sent and the overlay has come off.
    ASSERT_TRUE(runUntil([&] { return requestsTo(kRecommendationPath) == 1 && !relatedOverlay(); }));
    settle();
  }
  std::size_t requestsTo(const char* path) const { return server_->requests().to(path).size(); }
  // The overlay shown during the related requests is the root view's subview tagged 1.
  std::shared_ptr<platform::View> relatedOverlay() const { return root_->view()->viewWithTag(1); }
  // Looks a view up by tag inside the page's scroll view.
  std::shared_ptr<platform::View> inPage(int tag) const { return page_->scr_Exe()->viewWithTag(tag); }
  double webHeight() const { return page_->web_content()->frame().height(); }

  std::shared_ptr<VC_ThridType> page_;
};

TEST_F(RelatedBanksTest, SevenCompanionsGiveFiveCellsPagesAndDots) {
  answer(kCompanionPath, banksReply(7));
  answer(kRecommendationPath, banksReply(0));
  open();
  ASSERT_EQ(page_->cooperateBooksArr().size(), 7u);
  auto strip = page_->companionStrip();
  ASSERT_TRUE(strip);
  // The strip sits 278 down (247 + 1 + 30) and is 143 high; seven companions still give only five
  // cells, tagged 879 to 883, one 320-wide page each.
  EXPECT_EQ(strip->frame(), Rect(0, 247 + 1 + 30, 320, 143));
  EXPECT_EQ(strip->contentSize(), (platform::Size{5 * 320, 143}));
  for (int i = 0; i < 5; ++i) {
    auto cell = strip->viewWithTag(879 + i);
    ASSERT_TRUE(cell) << i;
    EXPECT_EQ(cell->frame().origin.x, 320.0 * i) << i;
    EXPECT_EQ(cell->frame().height(), 123) << i;
  }
  EXPECT_FALSE(strip->viewWithTag(879 + 5));
  auto dots = std::dynamic_pointer_cast<DotPageControl>(inPage(kCompanionPagesTag));
  ASSERT_TRUE(dots);
  // One dot per page; at the first page only the right arrow shows.
  EXPECT_EQ(dots->numberOfPages(), 5);
  EXPECT_FALSE(inPage(kRightArrowTag)->isHidden());
  EXPECT_TRUE(inPage(kLeftArrowTag)->isHidden());
  // Everything below moves down by the strip: the tab bar at 278 + 143 = 421, the recommended list
  // 40 below that and the web content 44 below it.
  EXPECT_EQ(page_->downView()->frame().origin.y, 278 + 143);
  EXPECT_EQ(page_->correlationBooksView()->frame().origin.y, 278 + 143 + 40);
  // The contents lie below the tab bar, not over the strip and the tabs.
  EXPECT_EQ(page_->web_content()->frame().origin.y, 278 + 143 + 44);
  // The scroll content grows with the web content by a fixed 464.
  EXPECT_EQ(page_->scr_Exe()->contentSize().height, webHeight() + 464);

  // The arrows walk the pages and hide at the ends.
  for (int step = 0; step < 4; ++step) {
    // Each tap scrolls one page with animation; the next tap waits until it ends, so four taps
    // reach offset 4 * 320 = 1280 and page 4.
    std::static_pointer_cast<platform::Control>(inPage(kRightArrowTag))
        ->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    ASSERT_TRUE(runUntil([&] { return !strip->isScrollAnimating(); }));
  }
  EXPECT_EQ(strip->contentOffset().x, 4 * 320);
  EXPECT_EQ(dots->currentPage(), 4);
  // At the last page the right arrow hides and the left one shows.
  EXPECT_TRUE(inPage(kRightArrowTag)->isHidden());
  EXPECT_FALSE(inPage(kLeftArrowTag)->isHidden());
  for (int step = 0; step < 4; ++step) {
    std::static_pointer_cast<platform::Control>(inPage(kLeftArrowTag))
        ->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    ASSERT_TRUE(runUntil([&] { return !strip->isScrollAnimating(); }));
  }
  EXPECT_EQ(dots->currentPage(), 0);
  EXPECT_TRUE(inPage(kLeftArrowTag)->isHidden());
  EXPECT_FALSE(inPage(kRightArrowTag)->isHidden());

  // The contents' tabs count the strip in.
  page_->btn_directory();
  // Switching to the directory tab recomputes the height with the strip counted, giving the same
  // 464 extra.
  EXPECT_EQ(page_->scr_Exe()->contentSize().height, webHeight() + 464);
}

TEST_F(RelatedBanksTest, OneCompanionHasNoArrowsAndNoDots) {
  answer(kCompanionPath, banksReply(1));
  answer(kRecommendationPath, banksReply(0));
  open();
  ASSERT_TRUE(page_->companionStrip());
  // A single companion still gets its cell but no arrows or page dots.
  EXPECT_TRUE(page_->companionStrip()->viewWithTag(879));
  EXPECT_FALSE(inPage(kRightArrowTag));
  EXPECT_FALSE(inPage(kLeftArrowTag));
  EXPECT_FALSE(inPage(kCompanionPagesTag));
}

TEST_F(RelatedBanksTest, NoRecommendedBankKeepsTheThirdTabHidden) {
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"empty list", banksReply(0)},
      {"run_number 0", R"({"query":{"run_number":0},"BookInfo":[{"id":"1"}]})"},
      {"not JSON", "<html>"},
      {"BookInfo of the wrong kind", R"({"query":{"run_number":1},"BookInfo":{"id":"1"}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared each round so open()'s count of one recommendation request holds again.
    server_->requests().clear();
    answer(kCompanionPath, banksReply(0));
    answer(kRecommendationPath, c.body);
    open();
    // Without companions there is no strip, and without usable recommendations the third tab hides
    // and the other two widen to 130 at x 20 and 170.
    EXPECT_FALSE(page_->companionStrip());
    EXPECT_TRUE(page_->myCorrelationBtn()->isHidden());
    EXPECT_EQ(page_->btn_directoryButton()->frame(), Rect(20, 5, 130, 40));
    EXPECT_EQ(page_->btn_contentButton()->frame(), Rect(170, 5, 130, 40));
    EXPECT_TRUE(page_->correlationBooksView()->subviews().empty());
    // The page comes off before open() makes the next one.
    page_->view()->removeFromSuperview();
  }
}

TEST_F(RelatedBanksTest, RecommendedBanksFillTheThirdTabAndOpenTheirPages) {
  answer(kCompanionPath, banksReply(0));
  answer(kRecommendationPath, banksReply(3));
  open();
  // Three recommendations show the third tab and narrow the other two to 83 wide.
  EXPECT_FALSE(page_->myCorrelationBtn()->isHidden());
  EXPECT_EQ(page_->btn_directoryButton()->frame(), Rect(11, 5, 83, 40));
  EXPECT_EQ(page_->btn_contentButton()->frame(), Rect(119, 5, 83, 40));
  auto list = page_->correlationBooksView();
  ASSERT_EQ(list->subviews().size(), 3u);
  // The list starts 247 + 40 = 287 down and holds one 119-high row per bank, so the second row is
  // at y 119.
  EXPECT_EQ(list->frame(), Rect(0, 247 + 40, 320, 3 * 119));
  auto second = std::dynamic_pointer_cast<STTableViewHeaderView_BookView>(list->subviews()[1]);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->frame(), Rect(0, 119, 320, 119));
  EXPECT_EQ(second->bookSizeLabel()->text(), "大小：2.00M");
  EXPECT_EQ(second->bookDownCntLabel()->text(), "下载：10次");
  EXPECT_TRUE(second->freeGetBookImageView()->isHidden());
  // Row i's button is tagged 879 + i, 880 for the second.
  EXPECT_EQ(second->freeGetBookBtn()->tag(), 880);

  page_->myCorrelationBtn()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  // The third tab hides the web content and shows the list; the content height becomes 420 + 271 =
  // 691.
  EXPECT_TRUE(page_->web_content()->isHidden());
  EXPECT_FALSE(list->isHidden());
  EXPECT_EQ(page_->scr_Exe()->contentSize().height, 420 + 271);

  // Opening a bank adds a new page as a child with the bank's id and name: entry 1 has id 51.
  second->freeGetBookBtn()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  ASSERT_EQ(page_->childViewControllers().size(), 1u);
  auto opened = std::dynamic_pointer_cast<VC_ThridType>(page_->childViewControllers()[0]);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->str_questionID, "51");
  EXPECT_EQ(opened->str_tittle, "相关题库1");
}

TEST_F(RelatedBanksTest, LeavingDuringTheCompanionRequestStartsNothingMore) {
  page_ = std::make_shared<VC_ThridType>();
  page_->str_questionID = "41";
  root_->view()->addSubview(page_->view());
  // The overlay shows from the companion request's start until its reply
  // is taken on a later turn of the loop: leave in between.
  ASSERT_TRUE(runUntil([&] { return relatedOverlay() != nullptr; }));
  page_->back();
  ASSERT_TRUE(runUntil([&] { return !relatedOverlay(); }));
  settle();
  // One companion request went out, the recommendation request never did, and no strip was built.
  EXPECT_EQ(requestsTo(kCompanionPath), 1u);
  EXPECT_EQ(requestsTo(kRecommendationPath), 0u);
  EXPECT_FALSE(page_->companionStrip());
}

// Fits an image into a square of the given side at the given origin, scaled to its longer edge and
// centred along the shorter: 50 by 100 in 105 becomes 52.5 wide at x 10 + (105 - 52.5) / 2 =
// 36.25. Smaller images grow, a fractional side is cut to 105, and a null image leaves the frame
// as it was.
TEST(BankCoverFittingTest, CoversFitTheSquareCentred) {
  struct Case {
    const char* name;
    platform::Size image;
    double side;
    Rect fitted;
  } cases[] = {
      {"twice as high as wide", {50, 100}, 105, Rect(10 + 26.25, 20, 52.5, 105)},
      {"twice as wide as high", {200, 100}, 105, Rect(10, 20 + 26.25, 105, 52.5)},
      {"square", {30, 30}, 105, Rect(10, 20, 105, 105)},
      {"side truncated", {100, 100}, 105.9, Rect(10, 20, 105, 105)},
  };
  for (const Case& c : cases) {
    platform::ImageView view(Rect(10, 20, 1, 1));
    // A zero-filled buffer of four bytes per pixel; the fitting reads only the image's size here.
    auto image = platform::Image::imageWithPixels(static_cast<int>(c.image.width), static_cast<int>(c.image.height),
                                                  std::vector<std::uint8_t>(static_cast<std::size_t>(c.image.width * c.image.height * 4)));
    fitImageViewInSquare(view, image.get(), platform::Point{10, 20}, c.side);
    EXPECT_EQ(view.frame(), c.fitted) << c.name;
  }
  platform::ImageView untouched(Rect(1, 2, 3, 4));
  fitImageViewInSquare(untouched, nullptr, platform::Point{10, 20}, 105);
  EXPECT_EQ(untouched.frame(), Rect(1, 2, 3, 4));
}

TEST_F(RelatedBanksTest, TheOlderStripShowsMoreThanTwoCompanionsAsItemsAndFewerAsAList) {
  struct Case {
    int companions;
    bool scrolls;
    Rect firstItem;
    Rect lastItem;
    Rect container;
  } cases[] = {
      {3, true, Rect(0, 0, 107, 143), Rect(214, 0, 107, 143), Rect(0, 247, 320, 143)},
      {2, false, Rect(0, 0, 320, 119), Rect(0, 119, 320, 119), Rect(0, 247, 320, 238)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.companions);
    answer(kCompanionPath, banksReply(c.companions));
    answer(kRecommendationPath, banksReply(0));
    open();
    // addBooks lays the companions out the older way on the page's scroll view: three as 107-wide
    // items in a scroll view of content 3 * 107 = 321, two as 119-high rows in a plain view 2 *
    // 119 = 238 high.
    auto built = page_->addBooks();
    ASSERT_TRUE(built);
    EXPECT_EQ(built->superview(), page_->scr_Exe());
    EXPECT_EQ(built->frame(), c.container);
    auto strip = std::dynamic_pointer_cast<platform::ScrollView>(built);
    EXPECT_EQ(strip != nullptr, c.scrolls);
    if (strip) {
      EXPECT_EQ(strip->contentSize(), (platform::Size{321, 143}));
    }
    ASSERT_EQ(built->subviews().size(), static_cast<std::size_t>(c.companions));
    EXPECT_EQ(built->subviews().front()->frame(), c.firstItem);
    EXPECT_EQ(built->subviews().back()->frame(), c.lastItem);
    if (strip) {
      // The second item shows the name, downloads and size of entry 1.
      auto item = std::dynamic_pointer_cast<DetailCooperateBookView>(built->subviews()[1]);
      ASSERT_TRUE(item);
      EXPECT_EQ(item->bookNameLabel()->text(), "相关题库1");
      EXPECT_EQ(item->bookDownCntLabel()->text(), "下载：10次");
      EXPECT_EQ(item->bookSizeLabel()->text(), "大小：2.00M");
    }
    // The last item's button opens its bank.
    auto button = std::dynamic_pointer_cast<platform::Button>(built->viewWithTag(879 + c.companions - 1));
    ASSERT_TRUE(button);
    button->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    ASSERT_EQ(page_->childViewControllers().size(), 1u);
    auto opened = std::dynamic_pointer_cast<VC_ThridType>(page_->childViewControllers()[0]);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->str_questionID, std::to_string(50 + c.companions - 1));
    opened->view()->removeFromSuperview();
    opened->removeFromParentViewController();
    // Tearing down and setting up again by hand gives each case a fresh page and server; gtest
    // still runs TearDown once more after the body.
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace talvenor::testing
