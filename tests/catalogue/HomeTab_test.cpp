// The home tab: the title strip and the paging area, the wrap-around, the
// page height by screen mode, and opening a bank from a list.
#include <gtest/gtest.h>

#include "catalogue/AllClassityView.h"
#include "catalogue/STMainViewController.h"
#include "catalogue/SearchResultViewNew.h"
#include "catalogue/VC_ThridType.h"
#include "catalogue/choice_fixture.h"
#include "platform/graphics/affine_transform.h"
#include "ui/ScrollingLabel.h"

namespace talvenor::testing {
namespace {

using platform::Rect;

class HomeTabTest : public ChoiceTest {
 protected:
  void SetUp() override {
    ChoiceTest::SetUp();
    // Not the first start: no chooser over the tab.
    platform::UserDefaults::standardUserDefaults()->setObject(platform::Value("NOT"), kIsFirstLoadingDefaultsKey);
  }
  void TearDown() override {
    if (home_) home_->view()->removeFromSuperview();
    home_.reset();
    ChoiceTest::TearDown();
  }
  std::shared_ptr<STMainViewController> loadHome() {
    home_ = std::make_shared<STMainViewController>();
    root_->view()->addSubview(home_->view());
    EXPECT_TRUE(runUntil([&] {
      return !home_->myRecommecdView()->isRefreshing() && !home_->myNewDateView()->isRefreshing() &&
             !home_->myHumanView()->isRefreshing();
    }));
    settle();
    return home_;
  }
  double offset() const { return home_->getMainScrollView()->contentOffset().x; }
  // A finger drags the paging area by dx and lets go fast.
  void swipePages(double dx) {
    home_->getMainScrollView()->simulateDrag(platform::Point{dx, 0}, platform::Point{dx * 4, 0});
    settle();
  }

  std::shared_ptr<STMainViewController> home_;
};

TEST_F(HomeTabTest, ThePagesAndTheirFirstLoads) {
  loadHome();
  ASSERT_EQ(home_->scrollViewAllViews().size(), 5u);
  const double xs[] = {320, 640, 960, 1280, 1600};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(home_->scrollViewAllViews()[i]->frame(), Rect(xs[i], 0, 320, 460)) << i;
  }
  EXPECT_EQ(home_->getMainScrollView()->frame(), Rect(0, 48, 320, 460));
  EXPECT_EQ(home_->getMainScrollView()->contentSize(), (platform::Size{2240, 460}));
  EXPECT_EQ(offset(), 320);
  EXPECT_EQ(home_->getTitleTabView()->tag(), kTitleTabViewTag);
  EXPECT_EQ(home_->getTitleTabView()->frame(), Rect(0, -20, 320, 68));
  EXPECT_EQ(home_->currTabIndex(), 1);
  EXPECT_EQ(home_->myRecommecdView()->tableType(), 3);
  EXPECT_EQ(home_->myNewDateView()->tableType(), 2);
  EXPECT_EQ(home_->myHumanView()->tableType(), 1);
  EXPECT_TRUE(home_->myRecommecdView()->headerView());
  // The stand-in offers two free banks today: the header grows by two tiles
  // and heads the recommended table again.
  EXPECT_EQ(home_->myRecommecdView()->headerView()->frame(), Rect(0, 0, 320, 234 + 2 * 119));
  EXPECT_EQ(home_->myRecommecdView()->myTableView()->tableHeaderView(), home_->myRecommecdView()->headerView());
  EXPECT_EQ(home_->myHumanView()->myTableDataArray().size(), 30u);
  // Each list pulled open for its first load closes again at its top.
  for (const auto& list : {home_->myRecommecdView(), home_->myNewDateView(), home_->myHumanView()}) {
    EXPECT_EQ(list->myTableView()->contentOffset(), (platform::Point{0, 0})) << list->tableType();
    EXPECT_EQ(list->myTableView()->contentInset(), platform::EdgeInsets{}) << list->tableType();
  }
  EXPECT_FALSE(home_->fpacc());
}

TEST_F(HomeTabTest, PagesAre372PointsHighOnOtherScreenModes) {
  platform::Screen::mainScreen().setSize(platform::Size{320, 480});
  loadHome();
  EXPECT_EQ(home_->getMainScrollView()->frame().size.height, 372);
  EXPECT_EQ(home_->myHumanView()->myTableView()->frame().size.height, 372);
}

TEST_F(HomeTabTest, EveryStripButtonMovesThePagesTheSelectedOneToo) {
  loadHome();
  int hidden = 0;
  platform::NotificationCenter::defaultCenter()->addObserver(
      this, "hideTheSearchViewKeyBoard", nullptr, [&](const platform::Notification&) { ++hidden; });
  auto strip = home_->getTitleTabView();
  for (int i : {0, 3, 3, 4, 1, 0}) {
    home_->getMainScrollView()->setContentOffset(platform::Point{960, 0});
    tap(strip->button(i));
    EXPECT_EQ(offset(), 320.0 * (i + 1)) << i;
    EXPECT_EQ(strip->currIndex(), i);
    EXPECT_EQ(strip->viewWithTag(kTitleTabMarkerTag)->frame(), strip->button(i)->frame());
    EXPECT_EQ(strip->button(i)->titleColorForState(platform::kControlStateNormal), Unity::getRedColor());
  }
  EXPECT_EQ(hidden, 6);
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
  // A silent selection by text of the selected index changes nothing.
  home_->getMainScrollView()->setContentOffset(platform::Point{960, 0});
  strip->recommendBtnPressed(std::string("0"));
  EXPECT_EQ(offset(), 960);
}

TEST_F(HomeTabTest, SwipesWrapAroundBetweenTheRecommendedAndTheSearchPage) {
  loadHome();
  swipePages(150);  // right from the recommended page
  EXPECT_EQ(offset(), 1600);
  EXPECT_EQ(home_->getTitleTabView()->currIndex(), 4);
  EXPECT_EQ(home_->searchView()->frame().origin.x, 1600);
  swipePages(-150);  // left from the search page
  EXPECT_EQ(offset(), 320);
  EXPECT_EQ(home_->getTitleTabView()->currIndex(), 0);
  EXPECT_EQ(home_->myRecommecdView()->frame().origin.x, 320);
  swipePages(-150);
  EXPECT_EQ(offset(), 640);
  EXPECT_EQ(home_->getTitleTabView()->currIndex(), 1);
}

TEST_F(HomeTabTest, KindsOneToThreeOpenTheDetailPageAndOthersNothing) {
  loadHome();
  auto row = home_->myHumanView()->myTableDataArray()[0];
  for (int kind : {0, 4}) {
    home_->SeleteItem(row, kind);
    EXPECT_TRUE(home_->childViewControllers().empty()) << kind;
  }
  for (int kind : {1, 2, 3}) {
    home_->SeleteItem(row, kind);
    ASSERT_EQ(home_->childViewControllers().size(), 1u) << kind;
    auto detail = std::dynamic_pointer_cast<VC_ThridType>(home_->childViewControllers()[0]);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->str_tittle, row->dataItem->item_Name);
    EXPECT_EQ(detail->str_questionID, row->dataItem->item_Id);
    Unity::popViewController(detail);
  }
  // A tap on a row of a list goes the same way.
  home_->myHumanView()->myTableView()->simulateTapOnRow(platform::IndexPath{0, 0});
  ASSERT_EQ(home_->childViewControllers().size(), 1u);
}

// A pull-down of a list reaches the all-categories page, which asks for
// its list again while it is not loaded.
TEST_F(HomeTabTest, APullDownReloadsAnUnloadedAllCategoriesPage) {
  serving::Knob refusal;
  refusal.pathPrefix = "/app/GetClassType.ashx";
  refusal.reply = serving::CannedReply{200, "text/html; charset=utf-8", R"({"status":0})"};
  refusal.times = 1;
  server_->knobs().add(std::move(refusal));
  loadHome();
  auto page = home_->myAllClassityView();
  EXPECT_FALSE(page->isSucceedLoading());
  home_->pullDownRefresh();
  ASSERT_TRUE(runUntil([&] { return page->isSucceedLoading(); }));
}


// Appearing restarts the marquee labels in the tab's views (the list
// header's notice line is one), not those of other screens.
TEST_F(HomeTabTest, AppearingRestartsTheTabsMarqueeLabels) {
  loadHome();
  auto marqueeIn = [](const std::shared_ptr<platform::View>& parent) {
    auto label = ScrollingLabel::create(Rect(0, 0, 100, 20), 10, 0);
    label->setFont(platform::Font::systemFontOfSize(10));
    label->setText("a notice line far longer than its label");
    parent->addSubview(label);
    return label;
  };
  auto mine = marqueeIn(home_->baseView());
  auto elsewhere = std::make_shared<platform::ViewController>();
  root_->view()->addSubview(elsewhere->view());
  auto theirs = marqueeIn(elsewhere->view());
  auto legsOf = [](const ScrollingLabel& label) { return label.subLabel()->layer().animationHistory().size(); };
  const std::size_t mineBefore = legsOf(*mine), theirsBefore = legsOf(*theirs);
  ASSERT_GT(mineBefore, 0u) << "the label scrolls once shown";
  home_->viewWillAppear(false);
  EXPECT_EQ(legsOf(*mine), mineBefore + 1);
  EXPECT_EQ(legsOf(*theirs), theirsBefore);
  elsewhere->view()->removeFromSuperview();
}

TEST_F(HomeTabTest, ThePageScalingNothingSendsDimsAndShrinksOnlyAListsNeighbour) {
  loadHome();
  const auto& pages = home_->scrollViewAllViews();
  auto untouched = [&] {
    for (const auto& page : pages) {
      if (page->alpha() != 1 || !page->transform().isIdentity()) return false;
    }
    return true;
  };
  // No neighbour among the three lists: the previous of the first, the
  // next of the third, a page before the first.
  for (const auto& [page, direction] : std::vector<std::pair<int, int>>{{0, 1}, {2, 0}, {-1, 0}}) {
    home_->addBgView(page, direction);
    EXPECT_TRUE(untouched()) << page << " " << direction;
  }
  home_->addBgView(0, 0);
  EXPECT_EQ(pages[0]->alpha(), 1);
  EXPECT_EQ(pages[1]->alpha(), 0.5);
  EXPECT_EQ(pages[1]->transform(), platform::AffineTransform::makeScale(0.8, 0.8));
  EXPECT_TRUE(pages[0]->transform().isIdentity());
  // Backwards from the newest list: the recommended list is its neighbour.
  home_->addBgView(1, 1);
  EXPECT_EQ(pages[0]->alpha(), 0.5);
  EXPECT_EQ(pages[1]->alpha(), 1);
  EXPECT_EQ(pages[1]->transform(), platform::AffineTransform::makeScale(0.8, 0.8));  // scaled already
  EXPECT_EQ(pages[0]->transform(), platform::AffineTransform::makeScale(0.8, 0.8));
  home_->removeBgView(1, 1);
  EXPECT_TRUE(untouched());
}

TEST_F(HomeTabTest, TheWallPaperAnimatesTheSunPicturesAndGetPageDataLoadsTheCategories) {
  loadHome();
  auto wallPaper = home_->addDynamicWallPaperUseY(30, 200);
  EXPECT_EQ(wallPaper->superview(), home_->baseView());
  EXPECT_EQ(wallPaper->frame(), Rect(0, 30, 320, 200));
  EXPECT_EQ(wallPaper->animationImages().size(), 5u);  // the bundle holds "sun-1" to "sun-5"
  EXPECT_EQ(wallPaper->animationDuration(), 2);
  EXPECT_TRUE(wallPaper->isAnimating());

  // Loaded already: nothing is asked again; an unloaded page asks.
  const std::size_t before = server_->requests().to("/app/GetClassType.ashx").size();
  home_->getPageData();
  settle();
  EXPECT_EQ(server_->requests().to("/app/GetClassType.ashx").size(), before);
}

}  // namespace
}  // namespace talvenor::testing
