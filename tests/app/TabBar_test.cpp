// The tab bar over the pager: taps switch pages, the third posts
// "calculateTheCacheSize", seleteTabIndex moves only the highlight, and the
// red dot is added once.
#include <gtest/gtest.h>

#include "app/CustomTabBarView.h"
#include "app/PagerViewController.h"
#include "app/TBar_Templet.h"
#include "launch_fixture.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"

namespace talvenor::testing {
namespace {

class TabBarTest : public LaunchTest {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    platform::UserDefaults::standardUserDefaults()->setObject(platform::Value("NOT"), kIsFirstDefaultsKey);
    ASSERT_TRUE(app()->launch());
    bar_ = delegate_->customTabBar();
    // Every test reads the bar and the pager through these two pointers, which are taken from the
    // delegate after launch.
    pager_ = delegate_->getTbarController()->myPageViewController();
    ASSERT_TRUE(bar_ && pager_);
  }

  std::string highlightTitle() const {
    // A missing label or missing text gives "", so the comparison fails without a null
    // dereference.
    auto label =
        std::dynamic_pointer_cast<platform::Label>(bar_->hightLightImageView()->viewWithTag(kHighlightLabelTag));
    return label ? label->text().value_or("") : "";
  }
  // The page shows as the horizontal offset; the cases below expect 320 per page.
  double pagerOffset() const { return pager_->scrollView()->contentOffset().x; }

  std::shared_ptr<CustomTabBarView> bar_;
  std::shared_ptr<PagerViewController> pager_;
};

TEST_F(TabBarTest, TappingAnItemSwitchesThePageAndOnlyTheThirdPosts) {
  struct Case {
    int tag;
    double offset;
    const char* title;
    int posts;
  };
  // Item tags start at 1001, so tag - 1001 is the page index. For example, 1003 gives index 2,
  // offset 640 and one cache-size post, and it is the only tab that posts.
  const Case cases[] = {
      {1002, 320, "我的题库", 0},
      {1003, 640, "我的账户", 1},
      {1001, 0, "全部题库", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    // The counter is made inside the loop, so each case counts only the posts caused by its own
    // tap.
    Counter cacheSize("calculateTheCacheSize");
    bar_->tempBtnPressed(c.tag);
    EXPECT_EQ(pagerOffset(), c.offset);
    EXPECT_EQ(pager_->currentIndex(), c.tag - 1001);
    EXPECT_EQ(highlightTitle(), c.title);
    EXPECT_EQ(bar_->hightLightImageView()->frame().origin.x, bar_->itemarray()[c.tag - 1001]->frame().origin.x);
    EXPECT_EQ(cacheSize.count, c.posts);
  }
}

TEST_F(TabBarTest, SeleteTabIndexMovesOnlyTheHighlight) {
  // Index 2 gives the third title, but the offset stays 0 because the pager does not move.
  bar_->seleteTabIndex(2);
  EXPECT_EQ(highlightTitle(), "我的账户");
  EXPECT_EQ(pagerOffset(), 0);
}

TEST_F(TabBarTest, TheBanksColumnSelectsTheSecondItem) {
  bar_->changeTheFirstSelectedBtnToMyeBookColumn();
  EXPECT_EQ(highlightTitle(), "我的题库");
  EXPECT_EQ(pagerOffset(), 320);
}

TEST_F(TabBarTest, TheRedDotIsAddedOnceAndRemovedQuietly) {
  auto third = bar_->itemarray()[2];
  auto center = platform::NotificationCenter::defaultCenter();
  // This counts only direct subviews of the third item tagged kRedDotTag, so two add posts must
  // still give 1.
  auto dots = [&] {
    int n = 0;
    for (const auto& view : third->subviews()) n += view->tag() == kRedDotTag;
    return n;
  };
  center->postNotificationName("removeRedPintHint");
  EXPECT_EQ(dots(), 0);
  center->postNotificationName("addRedPointHint");
  center->postNotificationName("addRedPointHint");
  EXPECT_EQ(dots(), 1);
  auto dot = third->viewWithTag(kRedDotTag);
  const auto size = third->frame().size;
  // The 6-by-6 dot's left edge sits 15 points in from the item's right edge, and its top sits 30
  // points above the item's mid-height.
  EXPECT_EQ(dot->frame(), platform::Rect(size.width - 15, size.height / 2 - 30, 6, 6));
  center->postNotificationName("removeRedPintHint");
  EXPECT_EQ(dots(), 0);
}

TEST_F(TabBarTest, TheBarIsLaidOutFromItsPicture) {
  EXPECT_EQ(bar_->tag(), kTabBarTag);
  ASSERT_EQ(bar_->itemarray().size(), 3u);
  const auto picture = platform::Image::imageNamed("tabbar_Item_h.png")->size();
  for (int i = 0; i < 3; ++i) {
    // Items are half the picture's width, start at x 15 with 15 between them, and sit 6 points up.
    // With a 200-wide picture, item 1 would be at x 15 + 1 * (100 + 15) = 130.
    EXPECT_EQ(bar_->itemarray()[i]->frame(),
              platform::Rect(15 + i * (picture.width / 2 + 15), -6, picture.width / 2, picture.height));
    EXPECT_EQ(bar_->itemarray()[i]->tag(), 1001 + i);
  }
}

}  // namespace
}  // namespace talvenor::testing
