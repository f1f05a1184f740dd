// The three screens of the followed-category choice: following, refusing,
// removing, the panel and the bar, the grid, and how the screens close.
#include <gtest/gtest.h>

#include "catalogue/choice_fixture.h"
#include "codec/json/rd_json_categories.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"

namespace talvenor::testing {
namespace {

using platform::Rect;
using platform::Value;

// Sub-category records as a reply gives them: ids and counts as numbers
// or texts, a row with children first.
platform::ArrayRef subCategoryRecords() {
  // Row 0 gives its id and count as numbers and is_cun as the text "1", so it has children; row 1
  // gives them as texts with is_cun as the number 0.
  return platform::Array::make(
      {Value(platform::Dictionary::make(
           {{"typeName", Value("初级会计职称")}, {"TikuNum", Value(2)}, {"typeID", Value(12)}, {"is_cun", Value("1")}})),
       Value(platform::Dictionary::make({{"typeName", Value("注册会计师")},
                                         {"TikuNum", Value("3")},
                                         {"typeID", Value("204")},
                                         {"is_cun", Value(0)}}))});
}

// Builds a sub level from the records and puts its view over the host; callers remove that view at
// the end, because the host outlives the test.
std::shared_ptr<SubClassViewController> subLevelOver(const std::shared_ptr<platform::View>& host) {
  auto subLevel = std::make_shared<SubClassViewController>();
  subLevel->setTitleName("会计类");
  subLevel->evaluateDataArr(subCategoryRecords());
  host->addSubview(subLevel->view());
  return subLevel;
}

class FollowedChoiceTest : public ChoiceTest {};

TEST_F(FollowedChoiceTest, SelectionCasesOnASubLevel) {
  struct Case {
    const char* name;
    std::vector<std::string> followedBefore;  // ids written to the file first
    long row;
    const char* refusal;  // "" when the row is followed
    std::vector<std::string> followedAfter;
  };
  // Ten ids, 9001 to 9010, fill the list to its limit.
  std::vector<std::string> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(std::to_string(9001 + i));
  // The second case taps the row with children, whose id is the number 12, while the file holds
  // the text "12": it is refused as already followed, and the tap does not drill in either.
  const Case cases[] = {
      {"the first add", {}, 1, "", {"204"}},
      {"a number id already followed as text, on a row with children", {"12"}, 0, "您已经添加该分类！请重新选择！", {"12"}},
      {"an eleventh", ten, 1, "最多添加10个分类！", ten},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = platform::Array::make();
    for (const auto& id : c.followedBefore) {
      list->addObject(Value(platform::Dictionary::make({{"title", Value("分类")}, {"id", Value(id)}, {"num", Value("1")}})));
    }
    // The list is written before the sub level is built, so the panel and the bar are drawn from
    // the file.
    Unity::saveAttentionClassesInfo(list);
    // Clearing the record of requests lets the zero count below show that the tap asked for no
    // deeper level.
    server_->requests().clear();
    auto subLevel = subLevelOver(root_->view());
    // The frame is taken before the tap, while no bar is shown, so it is the table's full height.
    const Rect tableFrame = subLevel->mainscrollViewFrame();

    subLevel->myTableView()->simulateTapOnRow(platform::IndexPath{0, c.row});
    settle();

    EXPECT_EQ(takeRefusal(), c.refusal);
    EXPECT_EQ(followedIds(), c.followedAfter);
    EXPECT_EQ(panelRows(*subLevel).size(), c.followedAfter.size());
    // Nothing was drilled into.
    EXPECT_EQ(server_->requests().count(), 0u);
    EXPECT_FALSE(subLevel->myTableView()->indexPathForSelectedRow());
    const bool barShown = !c.followedAfter.empty();
    EXPECT_EQ(subLevel->completeView()->isHidden(), !barShown);
    // A shown bar takes 30 points off the table's height; with nothing followed, the table keeps
    // the height taken above.
    EXPECT_EQ(subLevel->myTableView()->frame().size.height, tableFrame.size.height - (barShown ? 30 : 0));
    subLevel->view()->removeFromSuperview();
  }
}

TEST_F(FollowedChoiceTest, RemovingTheLastRecordCollapsesThePanelHidesTheBarAndShowsTheHints) {
  // One record is followed before the chooser opens, so it opens with one panel row, the bar shown
  // and the hints hidden.
  followMany(1);
  auto chooser = openChooser();
  const Rect scrollFrame = chooser->mainscrollViewFrame();
  ASSERT_EQ(panelRows(*chooser).size(), 1u);
  EXPECT_FALSE(chooser->completeView()->isHidden());
  // With the bar shown, the scroll area is 30 points shorter than its stored frame.
  EXPECT_EQ(chooser->mainScrollView()->frame().size.height, scrollFrame.size.height - 30);
  EXPECT_TRUE(chooser->view()->viewWithTag(kNothingFollowedHintTag)->isHidden());
  EXPECT_TRUE(chooser->view()->viewWithTag(kNothingFollowedPictureTag)->isHidden());
  // The header starts 20 points plus the height of the one row below its stored origin.
  EXPECT_EQ(chooser->headerView()->frame().origin.y, chooser->headerViewFrame().origin.y + 20 +
                                                         panelRows(*chooser)[0]->frame().size.height);

  // The row's minus button.
  tap(panelRows(*chooser)[0]->subviews().back());
  settle();

  EXPECT_TRUE(followedIds().empty());
  EXPECT_EQ(chooser->haveSelectedClassesView()->frame().size.height, 0);
  EXPECT_TRUE(panelRows(*chooser).empty());
  EXPECT_TRUE(chooser->completeView()->isHidden());
  // With the last record gone, every frame returns to the value stored when nothing was followed.
  EXPECT_EQ(chooser->mainScrollView()->frame(), scrollFrame);
  EXPECT_EQ(chooser->headerView()->frame(), chooser->headerViewFrame());
  EXPECT_EQ(chooser->contentClassView()->frame(), chooser->contentClassViewFrame());
  EXPECT_FALSE(chooser->view()->viewWithTag(kNothingFollowedHintTag)->isHidden());
  EXPECT_FALSE(chooser->view()->viewWithTag(kNothingFollowedPictureTag)->isHidden());
}

TEST_F(FollowedChoiceTest, OneAddRedrawsEveryPanelAndGoToHomeClosesEverySubLevelButNotTheChooser) {
  auto chooser = openChooser();
  // Each drill opens a sub level as an overlay over the screen before it, so four screens and then
  // the search overlay are shown at once.
  auto first = drillFromChooser(0);  // 会计类
  ASSERT_TRUE(first);
  auto second = drillFromSubLevel(first, 0);  // 初级会计职称
  ASSERT_TRUE(second);
  auto third = drillFromSubLevel(second, 0);  // 初级会计实务
  ASSERT_TRUE(third);
  EXPECT_EQ(third->titleName(), "初级会计实务");
  auto title = std::dynamic_pointer_cast<platform::Label>(third->view()->viewWithTag(kSubLevelTitleLabelTag));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "初级会计实务");
  chooser->searchBtnClicked();
  settle();
  auto searches = overlaysOver<FirstSearchViewController>(chooser->view());
  ASSERT_EQ(searches.size(), 1u);
  auto search = searches[0];

  // A single add on the deepest level changes the panel of all five screens, so every screen of
  // the choice redraws from the same list.
  third->myTableView()->simulateTapOnRow(platform::IndexPath{0, 0});  // 初级会计实务历年真题
  settle();
  EXPECT_EQ(followedIds(), std::vector<std::string>{"2010101"});
  for (const FollowedChoiceScreen* screen : std::initializer_list<const FollowedChoiceScreen*>{
           chooser.get(), first.get(), second.get(), third.get(), search.get()}) {
    ASSERT_EQ(panelRows(*screen).size(), 1u) << screen->className();
    EXPECT_FALSE(screen->completeView()->isHidden()) << screen->className();
  }

  // The weak pointers let the test see whether anything but the test itself still holds each sub
  // level.
  std::weak_ptr<SubClassViewController> weakFirst = first, weakSecond = second, weakThird = third;
  first.reset();
  second.reset();
  auto deepest = std::move(third);
  // Going home from the deepest level closes every sub level at once, while the chooser and the
  // search overlay stay.
  deepest->homeBtnClicked();
  deepest.reset();
  settle();
  // Expiry shows that no screen kept a sub level alive after it was closed.
  EXPECT_TRUE(weakFirst.expired());
  EXPECT_TRUE(weakSecond.expired());
  EXPECT_TRUE(weakThird.expired());
  EXPECT_TRUE(overlaysOver<SubClassViewController>(chooser->view()).empty());
  EXPECT_EQ(overlaysOver<FirstSearchViewController>(chooser->view()).size(), 1u);
  EXPECT_TRUE(search->isShownAsOverlay());
}

TEST_F(FollowedChoiceTest, FinishingEndsEveryScreenOfTheChoice) {
  auto chooser = openChooser();
  auto first = drillFromChooser(0);
  ASSERT_TRUE(first);
  auto second = drillFromSubLevel(first, 0);
  ASSERT_TRUE(second);
  chooser->searchBtnClicked();
  settle();
  std::weak_ptr<SubClassViewController> weakFirst = first, weakSecond = second;
  // The search overlay is held only weakly here, so its expiry below shows that finishing closed
  // it too.
  std::weak_ptr<FirstSearchViewController> weakSearch = overlaysOver<FirstSearchViewController>(chooser->view())[0];
  first.reset();
  int finished = 0;
  platform::NotificationCenter::defaultCenter()->addObserver(
      this, kAttentionClassesCompleteNotification, nullptr, [&](const platform::Notification&) { ++finished; });

  // Nothing is followed: the bar is hidden, its button still finishes.
  tap(second->completeView()->subviews()[0]);
  // The last local reference is dropped only after the tap, so the expiry checks test the screens'
  // own release.
  second.reset();
  platform::NotificationCenter::defaultCenter()->removeObserver(this);

  // One finish posts the complete notification once, closes every sub level and the search
  // overlay, and leaves the status bar light.
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(weakFirst.expired());
  EXPECT_TRUE(weakSecond.expired());
  EXPECT_TRUE(weakSearch.expired());
  EXPECT_EQ(platform::Application::sharedApplication()->statusBarStyle(), platform::StatusBarStyle::LightContent);
}

TEST_F(FollowedChoiceTest, BackAndARightSwipeCloseOneSubLevel) {
  auto chooser = openChooser();
  auto first = drillFromChooser(0);
  ASSERT_TRUE(first);
  auto second = drillFromSubLevel(first, 0);
  ASSERT_TRUE(second);
  std::weak_ptr<SubClassViewController> weakSecond = second;
  // Back closes only the screen it is pressed on; the level below stays shown as an overlay.
  second->backBtnClicked();
  second.reset();
  settle();
  EXPECT_TRUE(weakSecond.expired());
  EXPECT_TRUE(overlaysOver<SubClassViewController>(first->view()).empty());
  EXPECT_TRUE(first->isShownAsOverlay());

  std::weak_ptr<SubClassViewController> weakFirst = first;
  // A 200-point drag to the right, from x 60 to 260 in 0.2 seconds, closes the remaining sub level
  // as back would.
  platform::GestureInput swipe;
  swipe.kind = platform::GestureInput::Kind::Drag;
  swipe.start = {60, 300};
  swipe.end = {260, 300};
  swipe.duration = 0.2;
  window_->deliverGesture(swipe);
  first.reset();
  settle();
  EXPECT_TRUE(weakFirst.expired());
  EXPECT_TRUE(overlaysOver<SubClassViewController>(chooser->view()).empty());
}

TEST_F(FollowedChoiceTest, AnOddGridEndsWithAnUntouchableWhiteSlot) {
  auto chooser = openChooser();
  // Three categories fill two rows of two columns, so a fourth, blank slot closes the grid.
  ASSERT_EQ(chooser->dataArr()->count(), 3u);
  const double width = chooser->view()->frame().size.width;
  const auto& slots = chooser->contentClassView()->subviews();
  ASSERT_EQ(slots.size(), 4u);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const double column = static_cast<double>(i % 2), row = static_cast<double>(i / 2);
    // Each slot is width/2 - 3 wide and 30 high: at a width of 320 the slots are 157 wide at x 3
    // and 160, on rows at y 0 and 30.
    EXPECT_EQ(slots[i]->frame(), Rect(3 + column * (width / 2 - 3), 30 * row, width / 2 - 3, 30)) << i;
    EXPECT_EQ(slots[i]->backgroundColor(), platform::Color::whiteColor()) << i;
  }
  auto first = std::dynamic_pointer_cast<platform::Button>(slots[0]);
  EXPECT_EQ(first->titleForState(platform::kControlStateNormal), "会计类考试（5）");
  EXPECT_EQ(first->tag(), kCategoryButtonFirstTag);
  EXPECT_TRUE(slots[2]->isUserInteractionEnabled());
  // The blank slot is white like the others but takes no touches and has no title.
  EXPECT_FALSE(slots[3]->isUserInteractionEnabled());
  EXPECT_EQ(std::dynamic_pointer_cast<platform::Button>(slots[3])->titleForState(platform::kControlStateNormal),
            std::nullopt);
  // The grid is 60 high, two rows of 30, and the scroll content ends right below it.
  EXPECT_EQ(chooser->contentClassViewFrame(), Rect(0, kCategoryGridTop, width, 60));
  EXPECT_EQ(chooser->mainScrollView()->contentSize().height, kCategoryGridTop + 60);
}

TEST_F(FollowedChoiceTest, ALongNameWrapsAndItsRowGrowsByTheMeasuredHeightPlusFifteen) {
  // Sixty characters at 13 points cannot fit on one line of 250 points, so the label wraps.
  const std::string longName(60, 'w');
  auto list = platform::Array::make(
      {Value(platform::Dictionary::make({{"title", Value("会计")}, {"id", Value("1")}, {"num", Value("4")}})),
       Value(platform::Dictionary::make({{"title", Value(longName)}, {"id", Value("2")}, {"num", Value("12")}}))});
  Unity::saveAttentionClassesInfo(list);
  auto subLevel = subLevelOver(root_->view());
  const auto rows = panelRows(*subLevel);
  ASSERT_EQ(rows.size(), 2u);
  const platform::Font font = platform::Font::fontWithName("Arial", 13);
  const double shortHeight = Unity::getLabelRealSizeAccording(font, 250, "会计（4）").height;
  const double longHeight = Unity::getLabelRealSizeAccording(font, 250, longName + "（12）").height;
  EXPECT_GT(longHeight, shortHeight);  // it wraps
  EXPECT_EQ(rows[0]->frame(), Rect(10, 20, 300, shortHeight + 15));
  // Rows are stacked from y 20, each one its label's measured height plus 15, so the second row
  // starts where the first ends.
  EXPECT_EQ(rows[1]->frame(), Rect(10, 20 + shortHeight + 15, 300, longHeight + 15));
  auto label = std::dynamic_pointer_cast<platform::Label>(rows[1]->subviews()[1]);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), longName + "（12）");
  // The label sits 5 points into its row and is 5 points taller than measured; its line limit of
  // 100 lets it wrap freely.
  EXPECT_EQ(label->frame(), Rect(5, 5, 250, longHeight + 5));
  EXPECT_EQ(label->numberOfLines(), 100);
  // The panel is 20 points of top margin plus both rows, each with its extra 15 points.
  const double total = 20 + shortHeight + longHeight + 30;
  EXPECT_EQ(subLevel->haveSelectedClassesView()->frame().size.height, total);
  // The title bar moves down by the panel; the header grows by it.
  EXPECT_EQ(subLevel->titleView()->frame().origin.y, subLevel->headerViewFrame().origin.y + total);
  EXPECT_EQ(subLevel->headerView()->frame().size.height, total + subLevel->headerViewFrame().size.height);
  EXPECT_EQ(subLevel->myTableView()->tableHeaderView(), subLevel->headerView());
  subLevel->view()->removeFromSuperview();
}

TEST_F(FollowedChoiceTest, SubLevelRowsShowTheCountAndAnArrowOnRowsWithChildren) {
  auto subLevel = subLevelOver(root_->view());
  auto table = subLevel->myTableView();
  table->layoutIfNeeded();
  auto withChildren = table->cellForRowAtIndexPath(platform::IndexPath{0, 0});
  auto without = table->cellForRowAtIndexPath(platform::IndexPath{0, 1});
  ASSERT_TRUE(withChildren && without);
  EXPECT_EQ(withChildren->textLabel()->text(), "初级会计职称（2）");
  EXPECT_EQ(without->textLabel()->text(), "注册会计师（3）");
  EXPECT_EQ(withChildren->textLabel()->numberOfLines(), 10);
  // The arrow is 7 by 10 points, 21 points from the table's right edge and centred in a 44-point
  // row at y (44 - 10) / 2 = 17.
  const Rect arrowFrame(table->frame().size.width - 21, (44 - 10) / 2.0, 7, 10);
  auto arrows = [&](const platform::TableViewCell& cell) {
    int count = 0;
    for (const auto& view : cell.contentView()->subviews()) {
      auto image = std::dynamic_pointer_cast<platform::ImageView>(view);
      if (image && image->frame() == arrowFrame && image->image()) ++count;
    }
    return count;
  };
  // Only the row whose is_cun marks children gets an arrow.
  EXPECT_EQ(arrows(*withChildren), 1);
  EXPECT_EQ(arrows(*without), 0);
  subLevel->view()->removeFromSuperview();
}

}  // namespace
}  // namespace talvenor::testing
