// The home tab on the first start: the chooser over the whole
// application, once, until the choice is finished.
#include <gtest/gtest.h>

#include "catalogue/STMainViewController.h"
#include "catalogue/choice_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Rect;

class FirstStartTest : public ChoiceTest {
 protected:
  // A home tab whose view has loaded, as the tab container makes it.
  std::shared_ptr<STMainViewController> loadHome() {
    auto home = std::make_shared<STMainViewController>();
    home->view();
    return home;
  }
};

TEST_F(FirstStartTest, TheChooserShowsOverTheRootViewOnceAndFadesOutWhenTheChoiceIsFinished) {
  auto home = loadHome();
  auto chooser = home->fpacc();
  ASSERT_TRUE(chooser);
  EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->stringForKey(kIsFirstLoadingDefaultsKey), "NOT");
  EXPECT_EQ(chooser->view()->superview(), root_->view());
  EXPECT_EQ(chooser->view()->frame(), Rect(0, 0, 320, 568));
  ASSERT_TRUE(runUntil([&] { return chooser->dataArr()->count() == 3; }));
  settle();

  tap(chooser->view()->viewWithTag(kCategoryButtonFirstTag));  // 会计类
  ASSERT_TRUE(runUntil([&] { return !overlaysOver<SubClassViewController>(chooser->view()).empty(); }));
  settle();
  auto sub = overlaysOver<SubClassViewController>(chooser->view())[0];
  sub->myTableView()->simulateTapOnRow(platform::IndexPath{0, 3});  // 注册会计师
  settle();
  EXPECT_EQ(followedIds(), std::vector<std::string>{"204"});
  std::weak_ptr<FirstPageSeletedAttentionClassViewController> weakChooser = chooser;
  std::weak_ptr<SubClassViewController> weakSub = sub;
  auto chooserView = chooser->view();
  auto finish = chooser->completeView()->subviews()[0];
  chooser.reset();
  sub.reset();

  tap(finish);
  EXPECT_TRUE(weakSub.expired());
  // Fading: still there, then gone.
  EXPECT_EQ(chooserView->superview(), root_->view());
  EXPECT_EQ(chooserView->alpha(), 0);
  settle();
  EXPECT_FALSE(chooserView->superview());
  EXPECT_FALSE(home->fpacc());
  EXPECT_TRUE(weakChooser.expired());

  // A later finish (from the all-categories view's chooser) leaves the home tab alone.
  platform::NotificationCenter::defaultCenter()->postNotificationName(kAttentionClassesCompleteNotification);
  settle();

  // The next start in the same sandbox shows the home tab at once.
  auto again = loadHome();
  EXPECT_FALSE(again->fpacc());
  EXPECT_TRUE(overlaysOver<FirstPageSeletedAttentionClassViewController>(root_->view()).empty());
  EXPECT_EQ(followedIds(), std::vector<std::string>{"204"});
}

TEST_F(FirstStartTest, OnShortScreensTheChooserTakesTheScreenHeight) {
  struct Case {
    const char* version;
    double height;
  };
  for (const Case& c : {Case{"7.0", 480}, Case{"6.1", 460}}) {
    SCOPED_TRACE(c.version);
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(kIsFirstLoadingDefaultsKey);
    platform::Screen::mainScreen().setSize(platform::Size{320, 480});
    platform::Device::currentDevice().setSystemVersion(c.version);
    auto home = loadHome();
    ASSERT_TRUE(home->fpacc());
    const Rect frame = home->fpacc()->view()->frame();
    EXPECT_EQ(frame.origin, (platform::Point{0, 0}));
    EXPECT_EQ(frame.size.width, 320);
    EXPECT_EQ(frame.size.height, c.height);
    ASSERT_TRUE(runUntil([&] { return home->fpacc()->dataArr()->count() == 3; }));
    home->fpacc()->closeBtnClicked();
    settle();
    EXPECT_FALSE(home->fpacc());
  }
}

}  // namespace
}  // namespace talvenor::testing
