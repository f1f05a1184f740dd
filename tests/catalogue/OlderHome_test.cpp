// The older home page against the in-process stand-in, inside a tab bar
// controller of three navigation stacks as the runner shows it: the
// category request, the paged grid on both screen heights, the page
// control and the paging buttons, the second level a category opens, the
// tab buttons and hiding the tab bar, the update scan its view starts, and
// replies of the wrong shape; and the category reply record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/ST_Book_Class.h"
#include "catalogue/VC_SecondType.h"
#include "catalogue/VC_Talvenor.h"
#include "catalogue/choice_fixture.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"

namespace talvenor::testing {
namespace {

using platform::Rect;
using serving::CannedReply;
using serving::Knob;

// The path of the category request; answerNext matches it as a prefix.
constexpr const char* kCategoriesPath = "/index.php/Admin/Index/typeOne";

// {"status":1,"data":[n categories]}, ids 100 on, names "类N" and "考试N".
std::string categoriesReply(int n) {
  // Example: categoriesReply(2) gives ids "100" and "101", type names 类0 and 类1, show names 考试0
  // and 考试1.
  std::string data;
  for (int i = 0; i < n; ++i) {
    // The comma goes only between entries, so n of 0 gives an empty data array.
    if (i) data += ",";
    data += R"({"typeID":")" + std::to_string(100 + i) + R"(","typeName":"类)" + std::to_string(i) +
            R"(","ShowName":"考试)" + std::to_string(i) + R"("})";
  }
  return R"({"status":1,"data":[)" + data + "]}";
}

class OlderHomeTest : public ChoiceTest {
 protected:
  // Detaches the tab bar controller from the root before dropping it, then drains messages and
  // settles so nothing carries into the next case; the guard on tabs_ is needed because tests that
  // call TearDown and SetUp themselves leave tabs_ empty for the TearDown the framework runs at
  // the end.
  void TearDown() override {
    if (tabs_) {
      tabs_->view()->removeFromSuperview();
      tabs_->removeFromParentViewController();
    }
    tabs_.reset();
    home_.reset();
    dropMessages();
    settle();
    ChoiceTest::TearDown();
  }

  void answerNext(std::string body) {
    Knob knob;
    knob.pathPrefix = kCategoriesPath;
    knob.reply = CannedReply{200, "text/html; charset=utf-8", std::move(body)};
    knob.times = 1;
    server_->knobs().add(std::move(knob));
  }

  // The page as the first tab of a tab bar controller over the root view;
  // waits for its category request to end.
  void open() {
    home_ = std::make_shared<VC_Talvenor>();
    tabs_ = std::make_shared<platform::TabBarController>();
    // Home is the root of the first stack and two empty controllers fill the others, three tabs in
    // all.
    std::vector<std::shared_ptr<platform::ViewController>> stacks{platform::NavigationController::create(home_)};
    for (int i = 0; i < 2; ++i) {
      stacks.push_back(platform::NavigationController::create(std::make_shared<platform::ViewController>()));
    }
    for (auto& stack : stacks) {
      std::static_pointer_cast<platform::NavigationController>(stack)->setNavigationBarHidden(true);
    }
    tabs_->setViewControllers(stacks);
    // Child added, view inserted, then told it moved, in that containment order.
    root_->addChildViewController(tabs_);
    root_->view()->addSubview(tabs_->view());
    tabs_->didMoveToParentViewController(root_.get());
    // Appearing starts the category request; the wait ends when the page stops loading, and settle
    // lets the grid and overlay updates finish.
    ASSERT_TRUE(runUntil([&] { return !home_->isLoading(); }));
    settle();
  }

  // The loading overlay is found by tag under the root view; null while it is not shown.
  std::shared_ptr<platform::View> overlay() const { return root_->view()->viewWithTag(kOlderHomeOverlayTag); }

  // Keeps only requests whose path equals the given one exactly, in recorded order.
  std::vector<serving::RecordedRequest> sentTo(const std::string& path) const {
    std::vector<serving::RecordedRequest> sent;
    for (auto& request : server_->requests().all()) {
      if (request.path == path) sent.push_back(std::move(request));
    }
    return sent;
  }

  // One count per grid page, the number of buttons on it; empty when there are no pages.
  std::vector<std::size_t> buttonsPerPage() const {
    std::vector<std::size_t> counts;
    for (const auto& page : home_->pages()) counts.push_back(page->subviews().size());
    return counts;
  }

  std::shared_ptr<platform::Button> gridButton(std::size_t page, std::size_t index) const {
    // at() throws on a missing page or index, so a wrong layout fails the test instead of reading
    // past the end.
    return std::dynamic_pointer_cast<platform::Button>(home_->pages().at(page)->subviews().at(index));
  }

  std::shared_ptr<VC_Talvenor> home_;
  std::shared_ptr<platform::TabBarController> tabs_;
};

TEST_F(OlderHomeTest, AppearingAsksTheAdministrationServiceForTheTopCategoriesUnderOverlay11) {
  open();
  const auto sent = sentTo(kCategoriesPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_NE(sent[0].header("Content-Type").find("multipart/form-data"), std::string::npos);
  EXPECT_FALSE(overlay());
  // The stand-in's three top-level categories, on one page.
  EXPECT_EQ(buttonsPerPage(), std::vector<std::size_t>{3});
  // A grid button's tag is its category's typeID.
  auto first = gridButton(0, 0);
  EXPECT_EQ(first->tag(), 2);
  EXPECT_EQ(first->titleForState(platform::kControlStateNormal), "会计类");
  EXPECT_EQ(first->titleLabel()->font().fontName(), "Arial Rounded MT Bold");
  EXPECT_EQ(first->titleColorForState(platform::kControlStateNormal), platform::Color::fromRGB255(46, 131, 123));
  EXPECT_EQ(first->titleColorForState(platform::kControlStateSelected), platform::Color::whiteColor());

  // Each appearance asks again.
  home_->viewWillAppear(false);
  EXPECT_TRUE(overlay());
  ASSERT_TRUE(runUntil([&] { return !home_->isLoading(); }));
  EXPECT_EQ(sentTo(kCategoriesPath).size(), 2u);
  EXPECT_FALSE(overlay());
}

// Three columns per page: six rows on the 568 screen give 18 a page and five rows on 480 give 15,
// so 40 categories split 18, 18, 4 or 15, 15, 10, and three pages make the content 960 wide.
TEST_F(OlderHomeTest, FortyCategoriesFillThreePagesOnBothScreenHeights) {
  struct Case {
    double height;
    std::vector<std::size_t> pages;
    Rect rowOneColumnTwo;
    Rect grid;
  } cases[] = {
      {568, {18, 18, 4}, Rect(212, 90, 84, 40), Rect(0, 68, 320, 411)},
      {480, {15, 15, 10}, Rect(212, 80, 84, 40), Rect(0, 68, 320, 323)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    // Set before open so the layout reads the new height.
    platform::Screen::mainScreen().setSize({320, c.height});
    answerNext(categoriesReply(40));
    open();
    EXPECT_EQ(home_->scr_showTypes()->frame(), c.grid);
    EXPECT_EQ(buttonsPerPage(), c.pages);
    EXPECT_EQ(home_->scr_showTypes()->contentSize().width, 960);
    EXPECT_EQ(home_->pages()[2]->frame().origin.x, 640);
    // Row 1, column 2 of the first page: the sixth category.
    auto button = gridButton(0, 5);
    EXPECT_EQ(button->frame(), c.rowOneColumnTwo);
    EXPECT_EQ(button->tag(), 105);
    EXPECT_EQ(home_->ptl_showTypes()->numberOfPages(), 3);
    // Each height then starts from a fresh page.
    TearDown();
    SetUp();
  }
}

TEST_F(OlderHomeTest, ThePageControlFollowsScrollsAndTheButtonsWhichHideAtTheEnds) {
  answerNext(categoriesReply(40));
  open();
  auto& control = *home_->ptl_showTypes();
  EXPECT_EQ(control.currentPage(), 0);
  // On page 0 only the next button shows.
  EXPECT_TRUE(home_->btn_prePage()->isHidden());
  EXPECT_FALSE(home_->btn_nextPage()->isHidden());

  home_->btn_nextPage()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  settle();
  EXPECT_EQ(control.currentPage(), 1);
  EXPECT_EQ(home_->scr_showTypes()->contentOffset().x, 320);
  EXPECT_FALSE(home_->btn_prePage()->isHidden());
  EXPECT_FALSE(home_->btn_nextPage()->isHidden());

  home_->btn_nextPage()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  settle();
  EXPECT_EQ(control.currentPage(), 2);
  EXPECT_EQ(home_->scr_showTypes()->contentOffset().x, 640);
  EXPECT_TRUE(home_->btn_nextPage()->isHidden());
  // Past the last page the control stays where it is.
  home_->nextPage();
  settle();
  EXPECT_EQ(control.currentPage(), 2);

  // A scroll sets the page from the offset.
  home_->scr_showTypes()->setContentOffset({320, 0});
  EXPECT_EQ(control.currentPage(), 1);
  home_->btn_prePage()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  settle();
  EXPECT_EQ(control.currentPage(), 0);
  EXPECT_EQ(home_->scr_showTypes()->contentOffset().x, 0);
  EXPECT_TRUE(home_->btn_prePage()->isHidden());

  // The control's own change scrolls the grid to its page.
  control.setCurrentPage(2);
  control.sendActionsForControlEvents(platform::kControlEventValueChanged);
  settle();
  EXPECT_EQ(home_->scr_showTypes()->contentOffset().x, 640);
}

TEST_F(OlderHomeTest, ACategoryOpensItsSecondLevelOnTheNavigationStackWithItsShowName) {
  answerNext(categoriesReply(40));
  open();
  // With 18 a page, page 1 starts at index 18, so its third button is index 20, id 120, show name
  // 考试20.
  gridButton(1, 2)->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  auto stack = home_->navigationController();
  ASSERT_EQ(stack->viewControllers().size(), 2u);
  auto level = std::dynamic_pointer_cast<VC_SecondType>(stack->topViewController());
  ASSERT_TRUE(level);
  // The second level gets the typeID as its type and ShowName, not typeName, as its title.
  EXPECT_EQ(level->type(), 120);
  EXPECT_EQ(level->typeName(), "考试20");
  // The second level makes its own request; the test waits for it and drops any message it left
  // before going back.
  ASSERT_TRUE(runUntil([&] { return !level->isLoading(); }));
  settle();
  dropMessages();
  // Its back button goes back down the stack.
  level->back();
  settle();
  EXPECT_EQ(stack->viewControllers().size(), 1u);
  EXPECT_EQ(stack->topViewController(), home_);
  // A tag no category has opens nothing.
  home_->selected(99999);
  EXPECT_EQ(stack->viewControllers().size(), 1u);
}

TEST_F(OlderHomeTest, TheTabBarHidesWhileThePageShowsAndTheTabButtonsSwitchTabs) {
  open();
  auto bar = tabs_->tabBar();
  // On the 568 screen the bar starts hidden below the bottom edge and the stack view fills the
  // screen.
  EXPECT_EQ(bar->frame().origin.y, 568);
  auto stackView = home_->navigationController()->view();
  EXPECT_EQ(stackView->frame().height(), 568);
  home_->hideTabBar(false);
  // Shown, the bar sits 49 above the bottom and the stack view shrinks by the same 49.
  EXPECT_EQ(bar->frame().origin.y, 519);
  EXPECT_EQ(stackView->frame().height(), 519);
  home_->hideTabBar(true);
  EXPECT_EQ(bar->frame().origin.y, 568);

  const auto& buttons = home_->tabButtons();
  EXPECT_TRUE(buttons[0]->isSelected());
  EXPECT_FALSE(buttons[1]->isSelected());
  // A tap selects that tab and moves the selection to its button alone.
  buttons[2]->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  EXPECT_EQ(tabs_->selectedIndex(), 2u);
  EXPECT_TRUE(buttons[2]->isSelected());
  EXPECT_FALSE(buttons[0]->isSelected());
  // A tag that is not a tab button's leaves the selected tab as it is.
  home_->tabButtonClicked(104);
  EXPECT_EQ(tabs_->selectedIndex(), 2u);
  buttons[0]->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  EXPECT_EQ(tabs_->selectedIndex(), 0u);
  EXPECT_TRUE(buttons[0]->isSelected());
}

TEST_F(OlderHomeTest, LoadingTheViewStartsTheUpdateScanOfTheDownloadedBanks) {
  // Two banks are stored as downloaded before the page opens.
  addUsersBanks({{"41", "2"}, {"43", "4"}});
  open();
  ASSERT_TRUE(home_->updateScan());
  ASSERT_TRUE(runUntil([&] { return home_->updateScan()->ended(); }));
  // Of the two, only bank 41's update list is fetched.
  EXPECT_EQ(fetchedFileLists(), std::vector<std::string>{"/41/update.xml._.zip"});
  // Cleared so the stored banks do not reach later tests.
  TalvenorDB::clearDataBase();
}

TEST_F(OlderHomeTest, RepliesOfTheWrongShapeGiveAnEmptyGridOrAMessage) {
  std::string deep;
  // 600 opening brackets with no closing ones.
  for (int i = 0; i < 600; ++i) deep += "[";
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::size_t> pages;
    const char* message;
  } cases[] = {
      {"not JSON", "<html>error</html>", {}, kOlderHomeRefusedMessage},
      {"status 0", R"({"status":0,"data":[]})", {}, kOlderHomeRefusedMessage},
      {"data of the wrong kind", R"({"status":1,"data":{"typeID":"2"}})", {}, ""},
      {"entries without ids or not records",
       R"({"status":1,"data":[{"typeName":"无"},1,null,"x",{"typeID":7,"typeName":"有"}]})", {1}, ""},
      {"nested 600 levels deep", R"({"status":1,"data":)" + deep, {}, kOlderHomeRefusedMessage},
  };
  // A refusal (not JSON, status 0, nesting too deep) gives no grid and the refused message; data
  // that is not an array gives no grid and no message; in an array only records with a typeID make
  // buttons, here one page of one; the overlay is gone in every case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answerNext(c.body);
    open();
    EXPECT_EQ(buttonsPerPage(), c.pages);
    EXPECT_EQ(takeMessage(), c.message);
    EXPECT_FALSE(overlay());
    TearDown();
    SetUp();
  }
}

TEST_F(OlderHomeTest, AFailedRequestShowsTheTimeOutMessage) {
  Knob knob;
  knob.pathPrefix = kCategoriesPath;
  // The connection drops before any byte of the reply is sent, which the page reports with the
  // failed message.
  knob.dropAfterBytes = 0;
  server_->knobs().add(std::move(knob));
  open();
  EXPECT_EQ(takeMessage(), kOlderHomeFailedMessage);
  EXPECT_FALSE(overlay());
  EXPECT_TRUE(home_->pages().empty());
}

TEST(BookClassTest, ATreeOfThreeLevelsParses) {
  ST_Book_Class record;
  // A numeric id 72.9 reads as "72" and "711x" as "711", null entries are skipped at every level,
  // and a top entry with no id is kept with id "0".
  record.parseModelData(R"({"query":{"run_number":1},"book_class":[
      {"id":7,"name":"会计","son":"2","short_name":"会",
       "item":[{"id":"71","name":"初级","son":1,"short_name":"初",
                "item":[{"id":"711x","name":"实务","short_name":"实"}, null]},
               null,
               {"id":72.9,"name":"中级"}]},
      null,
      {"name":"没有编号"}]})");
  EXPECT_EQ(record.run_number, 1);
  // The null between the two top entries is skipped, leaving two.
  ASSERT_EQ(record.book_classArray.size(), 2u);
  const auto& top = *record.book_classArray[0];
  EXPECT_EQ(top.item_id, "7");
  EXPECT_EQ(top.item_Name, "会计");
  EXPECT_EQ(top.item_Son, "2");
  EXPECT_EQ(top.item_shortName, "会");
  ASSERT_EQ(top.itemArray.size(), 2u);
  EXPECT_EQ(top.itemArray[0]->item_id, "71");
  EXPECT_EQ(top.itemArray[0]->item_Son, "1");
  EXPECT_EQ(top.itemArray[1]->item_id, "72");
  // A missing short_name reads as empty.
  EXPECT_EQ(top.itemArray[1]->item_shortName, "");
  ASSERT_EQ(top.itemArray[0]->itemArray.size(), 1u);
  const auto& leaf = *top.itemArray[0]->itemArray[0];
  EXPECT_EQ(leaf.item_id, "711");
  EXPECT_EQ(leaf.item_Name, "实务");
  // The leaf has no "item", so it has no children.
  EXPECT_TRUE(leaf.itemArray.empty());
  EXPECT_EQ(record.book_classArray[1]->item_id, "0");
}

TEST(BookClassTest, BadRepliesChangeNothing) {
  // Each level opens an array and a record, 600 levels deep and never closed.
  std::string deep = R"({"book_class":)";
  for (int i = 0; i < 600; ++i) deep += R"([{"id":1,"item":)";
  struct Case {
    const char* name;
    std::string text;
    int runNumber;
    std::size_t items;
  } cases[] = {
      {"not JSON", "<html>", 5, 1},
      {"book_class not an array", R"({"query":{"run_number":2},"book_class":{"id":1}})", 2, 1},
      {"a tree 600 levels deep", deep, 5, 1},
  };
  // Text that fails to parse, and a tree too deep, leave the preset values; a book_class that is
  // not an array still sets run_number to 2 but keeps the old item.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ST_Book_Class record;
    // Preset values show whether a failed parse touched the record.
    record.run_number = 5;
    record.book_classArray.push_back(std::make_shared<ST_Book_Class_Item>());
    record.parseModelData(c.text);
    EXPECT_EQ(record.run_number, c.runNumber);
    EXPECT_EQ(record.book_classArray.size(), c.items);
  }
}

}  // namespace
}  // namespace talvenor::testing
