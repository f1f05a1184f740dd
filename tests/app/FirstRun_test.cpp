// The root controller at start: the introduction pages of a first run, the
// tabs they open, and the tabs shown directly.
#include <gtest/gtest.h>

#include "app/CustomTabBarView.h"
#include "app/PagerViewController.h"
#include "app/TBar_Templet.h"
#include "app/VC_Introduction.h"
#include "catalogue/STMainViewController.h"
#include "launch_fixture.h"
#include "platform/ui/window.h"

namespace talvenor::testing {
namespace {

std::shared_ptr<VC_Introduction> introductionOf(const std::shared_ptr<TBar_Templet>& root) {
  for (const auto& child : root->childViewControllers()) {
    if (auto introduction = std::dynamic_pointer_cast<VC_Introduction>(child)) return introduction;
  }
  return nullptr;
}

std::optional<std::string> isFirst() {
  return platform::UserDefaults::standardUserDefaults()->stringForKey(kIsFirstDefaultsKey);
}

class FirstRunTest : public LaunchTest {
 protected:
  void twoIntroductionImages() {
    standin::Knob knob;
    knob.method = "GET";
    knob.pathPrefix = "/index.php/Admin/index/index";
    knob.reply = standin::CannedReply{200, "application/json",
                                      R"({"status":1,"data":[{"MA_image":"http://127.0.0.1:1/a.png","MA_Terminal":0},)"
                                      R"({"MA_image":"http://127.0.0.1:1/b.png","MA_Terminal":0}]})"};
    server_->knobs().add(knob);
  }
};

TEST_F(FirstRunTest, TwoImagesShowTheIntroductionOnce) {
  twoIntroductionImages();
  ASSERT_TRUE(app()->launch());
  auto root = delegate_->getTbarController();
  ASSERT_TRUE(root);
  auto introduction = introductionOf(root);
  ASSERT_TRUE(introduction);
  EXPECT_EQ(isFirst(), "NOT");  // at once, before any page is seen
  auto scroll = introduction->scr_instroduction();
  EXPECT_EQ(scroll->contentSize().width, 640);
  EXPECT_EQ(introduction->pctl_showpages()->numberOfPages(), 2);
  EXPECT_FALSE(root->myPageViewController());
  EXPECT_EQ(delegate_->allControllController(), nullptr);

  // Pulling past the last page builds the tabs inside the introduction.
  scroll->setContentOffset(platform::Point{320, 0});
  introduction->scrollViewDidEndDecelerating(*scroll);
  scroll->setContentOffset(platform::Point{330, 0});
  ASSERT_TRUE(introduction->isOnce());
  auto pager = root->myPageViewController();
  ASSERT_TRUE(pager);
  EXPECT_EQ(pager, introduction->myPageViewController());
  EXPECT_EQ(delegate_->allControllController(), introduction);
  EXPECT_EQ(pager->childViewControllers().size(), 3u);
  EXPECT_TRUE(delegate_->myCustomTabBar());
  EXPECT_EQ(delegate_->myCustomTabBar()->frame(),
            platform::Rect(0, introduction->view()->bounds().size.height - 42, 320, 42));

  // A second pull builds nothing more.
  scroll->setContentOffset(platform::Point{335, 0});
  EXPECT_EQ(root->myPageViewController(), pager);
  int bars = 0;
  for (const auto& view : introduction->view()->subviews()) bars += view->tag() == kTabBarTag;
  EXPECT_EQ(bars, 1);
}

TEST_F(FirstRunTest, AFailedImageFetchShowsTheTabsDirectly) {
  auto knob = standin::Knob::errorPage("/index.php/Admin/index/index", 500);
  knob.dropAfterBytes = 0;
  server_->knobs().add(knob);
  ASSERT_TRUE(app()->launch());
  auto root = delegate_->getTbarController();
  ASSERT_TRUE(root);
  EXPECT_FALSE(introductionOf(root));
  EXPECT_FALSE(isFirst().has_value());
  auto pager = root->myPageViewController();
  ASSERT_TRUE(pager);
  EXPECT_EQ(delegate_->allControllController(), root);
  EXPECT_TRUE(std::dynamic_pointer_cast<STMainViewController>(delegate_->mainViewController()));
  auto bar = root->view()->viewWithTag(kTabBarTag);
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->frame(), platform::Rect(0, root->view()->bounds().size.height - 42, 320, 42));
  EXPECT_EQ(pager->scrollView()->contentSize().width, 960);  // the pages are placed
}

TEST_F(FirstRunTest, ALaterRunShowsTheTabs) {
  platform::UserDefaults::standardUserDefaults()->setObject(platform::Value("NOT"), kIsFirstDefaultsKey);
  ASSERT_TRUE(app()->launch());
  EXPECT_EQ(requestsTo("/index.php/Admin/index/index"), 0u);
  EXPECT_TRUE(delegate_->getTbarController()->myPageViewController());
}

}  // namespace
}  // namespace talvenor::testing
