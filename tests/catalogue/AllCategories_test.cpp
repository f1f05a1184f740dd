// The all-categories page against the in-process stand-in: the followed
// header and its heights, the two-column grid with its blank cell, the
// category list asked for once loaded and again while not, a category
// opening its second level on the home tab, "[修改]" laying the chooser
// over the application and taking it away, the first-creation file
// before system 7, and replies of the wrong shape.
#include <gtest/gtest.h>

#include <cmath>

#include "catalogue/AllClassityView.h"
#include "catalogue/VC_SecondType.h"
#include "catalogue/VC_ThreeType.h"
#include "catalogue/choice_fixture.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_path.h"
#include "platform/ui/label.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"

namespace talvenor::testing {
namespace {

using platform::Rect;
using platform::Value;
using serving::CannedReply;
using serving::Knob;

// Every helper in this file that counts list requests or queues a list reply uses this exact path,
// so if the page's endpoint changes, it must change here as well.
constexpr const char* kListPath = "/app/GetClassType.ashx";

// Builds on ChoiceTest's root view, server and host, and adds a plain home controller. Its view
// sits under the root and it is registered as host_->home, where a tapped category pushes its
// second level.
class AllCategoriesTest : public ChoiceTest {
 protected:
  // The base SetUp runs first because root_, host_ and server_ come from it. home_ is placed under
  // the root view before the host is given it.
  void SetUp() override {
    ChoiceTest::SetUp();
    home_ = std::make_shared<platform::ViewController>();
    root_->view()->addSubview(home_->view());
    host_->home = home_;
  }
  // The page leaves the view tree before its pointer is dropped. Queued messages are discarded so
  // that one test's message cannot be taken by the next. The base TearDown runs last, mirroring
  // SetUp.
  void TearDown() override {
    if (page_) page_->removeFromSuperview();
    page_.reset();
    dropMessages();
    ChoiceTest::TearDown();
  }

  // Creates the page with its frame at x 1280, waits until its list request is no longer in
  // flight, then settles pending work. The page is kept in page_ for the helpers and TearDown.
  // Calling it again replaces page_ without removing the earlier page, so the looping tests remove
  // each page themselves.
  std::shared_ptr<AllClassityView> makePage() {
    page_ = AllClassityView::create(Rect(1280, 0, 320, 460));
    // This is an EXPECT rather than an ASSERT, so a page stuck requesting still settles and is
    // returned, and the later checks report what went wrong.
    EXPECT_TRUE(runUntil([&] { return !page_->isRequestingTheData(); }));
    settle();
    return page_;
  }
  // Queues a reply for the list path that is used once (times = 1). Later list requests get the
  // server's usual answer, which is why the retries in the unloaded and failed tests end up
  // loaded.
  void answerNext(std::string body) {
    Knob knob;
    knob.pathPrefix = kListPath;
    knob.reply = CannedReply{200, "text/html; charset=utf-8", std::move(body)};
    knob.times = 1;
    server_->knobs().add(std::move(knob));
  }
  // Counts by exact path equality, while knobs match by prefix, so a request to a longer path
  // starting with kListPath is answered but not counted.
  std::size_t listRequests() const {
    std::size_t count = 0;
    for (const auto& request : server_->requests().all()) count += request.path == kListPath ? 1 : 0;
    return count;
  }
  // The grid's cells, in order.
  std::vector<std::shared_ptr<platform::Button>> cells() const {
    std::vector<std::shared_ptr<platform::Button>> found;
    // Only Button subviews are kept, so any other view in the content view cannot shift the
    // indices the tests use.
    for (const auto& view : page_->contentClassView()->subviews()) {
      if (auto button = std::dynamic_pointer_cast<platform::Button>(view)) found.push_back(button);
    }
    return found;
  }
  // The header's labels, in order.
  std::vector<std::shared_ptr<platform::Label>> headerLabels() const {
    std::vector<std::shared_ptr<platform::Label>> found;
    for (const auto& view : page_->haveSelectedClassesView()->subviews()) {
      if (auto label = std::dynamic_pointer_cast<platform::Label>(view)) found.push_back(label);
    }
    return found;
  }
  static double rowHeight(const std::string& text) {
    // Matches the followed-category rows: the text measured in Arial 13 within a width of 300,
    // plus 15 points.
    return Unity::getLabelRealSizeAccording(platform::Font::fontWithName("Arial", 13), 300, text).height + 15;
  }

  std::shared_ptr<platform::ViewController> home_;
  std::shared_ptr<AllClassityView> page_;
};

TEST_F(AllCategoriesTest, CreationAsksForTheListAndBuildsTheGridWithABlankCellForAnOddCount) {
  makePage();
  // With the server's usual list there is exactly one list request after creation, and no retry.
  ASSERT_EQ(listRequests(), 1u);
  const auto sent = server_->requests().all();
  for (const auto& request : sent) {
    if (request.path != kListPath) continue;
    EXPECT_EQ(request.method, "POST");
    // The category type travels in the query string even though the method is POST.
    EXPECT_EQ(request.target, std::string(kListPath) + "?type=typeOne");
  }
  EXPECT_TRUE(page_->isSucceedLoading());
  // Once the reply is handled, no loading overlay remains on the root view.
  EXPECT_FALSE(root_->view()->viewWithTag(kAllCategoriesOverlayTag));
  EXPECT_EQ(page_->myScrollView()->frame(), Rect(0, 0, 320, 462));

  // Three categories: two rows, the last ending with a blank grey cell.
  const auto grid = cells();
  // Three categories fill two rows of two, so there are four cells. Each row is 30 high, so
  // classListYValue is 2 × 30 = 60.
  ASSERT_EQ(grid.size(), 4u);
  // Cell tags count up from 1000 in category order.
  EXPECT_EQ(grid[0]->tag(), 1000);
  EXPECT_EQ(grid[0]->titleForState(platform::kControlStateNormal), "会计类考试（5）");
  // The columns sit at x 3 and x 160, each 157 wide: 3 + 157 = 160, so they touch and end at 317
  // inside the 320 width.
  EXPECT_EQ(grid[0]->frame(), Rect(3, 0, 157, 30));
  EXPECT_EQ(grid[1]->frame(), Rect(160, 0, 157, 30));
  EXPECT_EQ(grid[2]->frame(), Rect(3, 30, 157, 30));
  EXPECT_EQ(grid[3]->frame(), Rect(160, 30, 157, 30));
  // The padding cell has no title, takes no touches and wears the back colour, so it cannot open
  // anything.
  EXPECT_FALSE(grid[3]->titleForState(platform::kControlStateNormal));
  EXPECT_FALSE(grid[3]->isUserInteractionEnabled());
  EXPECT_EQ(grid[3]->backgroundColor(), Unity::getBackColor());
  EXPECT_EQ(page_->classListYValue(), 60);

  // Nothing followed: the header is the title, the hint and "全部分类".
  EXPECT_EQ(page_->haveSelectedClassesView()->frame(), Rect(0, 0, 320, 35 + 25 + 35));
  const auto labels = headerLabels();
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0]->text(), "您已关注的分类");
  EXPECT_EQ(labels[1]->text(), "您没有关注任何分类，请点击修改进行选择！");
  EXPECT_EQ(labels[2]->text(), "全部分类");
  // The grid starts right under the 95-point header and is 60 high.
  EXPECT_EQ(page_->contentClassViewFrame(), Rect(0, 95, 320, 60));
  // Content height = grid 60 + header 95 + 10 below = 165.
  EXPECT_EQ(page_->myScrollView()->contentSize(), (platform::Size{320, 60 + 95 + 10}));
}

TEST_F(AllCategoriesTest, TwoFollowedCategoriesGiveTwoRowsOfTheirMeasuredHeightPlus15) {
  // Eighty of one letter wraps at the 300-point label width, which the EXPECT_GT below relies on.
  const std::string longTitle(80, 'w');
  auto followed = platform::Array::make();
  followed->addObject(Value(platform::Dictionary::make(
      {{"title", Value("初级会计职称")}, {"id", Value("201")}, {"num", Value("2")}})));
  followed->addObject(Value(platform::Dictionary::make(
      {{"title", Value(longTitle)}, {"id", Value("301")}, {"num", Value("1")}})));
  // The followed list is saved before the page is created, because the header is built from it at
  // creation.
  Unity::saveAttentionClassesInfo(followed);
  makePage();
  const double first = rowHeight("初级会计职称（2）");
  const double second = rowHeight(longTitle + "（1）");
  EXPECT_GT(second, first);  // the long title wraps
  const auto labels = headerLabels();
  // With followed categories, the header has title, one row per category and "全部分类"; the hint
  // label is gone.
  ASSERT_EQ(labels.size(), 4u);
  // Rows start under the 35-point title row at x 10 and stack directly, each as tall as its
  // measured text plus 15.
  EXPECT_EQ(labels[1]->frame(), Rect(10, 35, 300, first));
  EXPECT_EQ(labels[2]->frame(), Rect(10, 35 + first, 300, second));
  EXPECT_EQ(labels[1]->attributedText().string(), "初级会计职称（2）");
  EXPECT_EQ(labels[3]->text(), "全部分类");
  // Header = 35 + first + second + 35, and the grid's top edge follows whatever the header height
  // is.
  const double header = 35 + first + second + 35;
  EXPECT_EQ(page_->haveSelectedClassesView()->frame().height(), header);
  EXPECT_EQ(page_->contentClassView()->frame().origin.y, header);
}

TEST_F(AllCategoriesTest, AnUnloadedListIsAskedForAgainOnPullDownALoadedOneNever) {
  // Status 0 with empty data leaves the page not loaded and with no cells.
  answerNext(R"({"status":0,"data":[]})");
  makePage();
  EXPECT_FALSE(page_->isSucceedLoading());
  EXPECT_TRUE(cells().empty());
  // A pull-down asks again only while the list is not loaded. The extra call during the request
  // adds nothing, so two requests are sent in all.
  page_->refreshTheView();
  EXPECT_TRUE(page_->isRequestingTheData());
  page_->refreshTheView();  // a second pull-down while asking sends nothing more
  ASSERT_TRUE(runUntil([&] { return !page_->isRequestingTheData(); }));
  settle();
  EXPECT_EQ(listRequests(), 2u);
  EXPECT_TRUE(page_->isSucceedLoading());
  EXPECT_EQ(cells().size(), 4u);
  // Once loaded, a pull-down sends nothing and the three categories stay.
  page_->refreshTheView();
  settle();
  EXPECT_EQ(listRequests(), 2u);
  EXPECT_EQ(page_->dataArr()->count(), 3u);
}

TEST_F(AllCategoriesTest, AFailedListShowsTheMessageAndIsAskedForAgain) {
  Knob drop;
  drop.pathPrefix = kListPath;
  // The 400-byte body is cut after 10 bytes, so the request fails. The knob is used once, so the
  // retry gets the usual list.
  drop.reply = CannedReply{200, "text/html", std::string(400, 'x')};
  drop.dropAfterBytes = 10;
  drop.times = 1;
  server_->knobs().add(std::move(drop));
  makePage();
  // A failed request shows the timeout message and leaves no overlay behind.
  EXPECT_EQ(takeMessage(), "网络请求超时，请检查网络....");
  EXPECT_FALSE(root_->view()->viewWithTag(kAllCategoriesOverlayTag));
  EXPECT_FALSE(page_->isSucceedLoading());
  page_->refreshTheView();
  ASSERT_TRUE(runUntil([&] { return page_->isSucceedLoading(); }));
}

TEST_F(AllCategoriesTest, ACategoryOpensItsSecondLevelOnTheHomeTab) {
  makePage();
  // Under the usual list, the second cell's category has type 3 and the name checked below.
  tap(cells()[1]);
  ASSERT_EQ(home_->childViewControllers().size(), 1u);
  auto level = std::dynamic_pointer_cast<VC_SecondType>(home_->childViewControllers()[0]);
  ASSERT_TRUE(level);
  EXPECT_EQ(level->type(), 3);
  EXPECT_EQ(level->typeName(), "外语类考试");
  // The second level loads its own data; its sections are checked only after that load ends.
  ASSERT_TRUE(runUntil([&] { return !level->isLoading(); }));
  settle();
  EXPECT_EQ(level->tab_showTypes()->numberOfSections(), 2);
  // The home tab gets no appearance calls of its own here, as in the
  // application: the levels pushed on it still appear, so the bank level
  // of 大学英语六级 builds its list.
  tap(level->mArr_Headers()[1]->subviews().front());
  ASSERT_EQ(level->childViewControllers().size(), 1u);
  auto banks = std::dynamic_pointer_cast<VC_ThreeType>(level->childViewControllers()[0]);
  ASSERT_TRUE(banks);
  EXPECT_TRUE(banks->bookList());
  // Pops the bank level so that only the second level stays on the home tab for the check below.
  Unity::popViewController(banks);
  // The blank cell and unknown tags open nothing.
  page_->classBtnClicked(1003);
  page_->classBtnClicked(999);
  EXPECT_EQ(home_->childViewControllers().size(), 1u);
}

TEST_F(AllCategoriesTest, ModifyLaysTheChooserOverTheApplicationAndTheHeaderFollowsTheChoice) {
  makePage();
  // The modify button is the header's second subview, at x 260 with width 60, filling the right
  // end of the 35-point title row.
  auto modify = std::dynamic_pointer_cast<platform::Button>(page_->haveSelectedClassesView()->subviews()[1]);
  ASSERT_TRUE(modify);
  EXPECT_EQ(modify->titleForState(platform::kControlStateNormal), "[修改]");
  EXPECT_EQ(modify->frame(), Rect(260, 0, 60, 35));
  tap(modify);
  auto chooser = page_->fpacc();
  ASSERT_TRUE(chooser);
  // The chooser is added to the root view rather than to the page, at y 0, so it covers the whole
  // application.
  EXPECT_EQ(chooser->view()->superview(), root_->view());
  EXPECT_EQ(chooser->view()->frame().origin.y, 0);
  ASSERT_TRUE(runUntil([&] { return !loadingOverlay(chooser->view()); }));
  settle();

  // Following a category from the chooser's sub-level rebuilds the header.
  chooser_ = chooser;
  auto sub = drillFromChooser(0);
  ASSERT_TRUE(sub);
  sub->myTableView()->simulateTapOnRow(platform::IndexPath{0, 3});  // 注册会计师 (no sub-categories)
  settle();
  // Messages raised by following are discarded so they cannot leak into teardown or later tests.
  dropMessages();
  clearMessage();
  ASSERT_EQ(followedIds(), std::vector<std::string>{"204"});
  const auto labels = headerLabels();
  ASSERT_EQ(labels.size(), 3u);
  // The header is rebuilt at once with the newly followed category, whose count shows as 0.
  EXPECT_EQ(labels[1]->attributedText().string(), "注册会计师（0）");

  // The completion notification starts a fade. The chooser stays on the root view until pending
  // work has settled, then it is detached at alpha 0.
  platform::NotificationCenter::defaultCenter()->postNotificationName(kAttentionClassesCompleteNotification);
  EXPECT_EQ(chooser->view()->superview(), root_->view());  // fading
  settle();
  EXPECT_FALSE(chooser->view()->superview());
  EXPECT_EQ(chooser->view()->alpha(), 0);
  EXPECT_FALSE(page_->fpacc());
  chooser_.reset();
  // After chooser_ is reset, a use count of 1 shows that only this local pointer still holds the
  // chooser.
  EXPECT_EQ(chooser.use_count(), 1);  // released
}

TEST_F(AllCategoriesTest, BeforeSystem7TheFirstCreationIsRememberedInAFile) {
  // System 6.1 and a 320×480 screen select the older layout checked below.
  platform::Device::currentDevice().setSystemVersion("6.1");
  platform::Screen::mainScreen().setSize(platform::Size{320, 480});
  const std::string path = platform::stringByAppendingPathComponent(
      platform::searchPathForDirectory(platform::SearchPathDirectory::Documents), kFirstInClassViewFile);
  auto& files = platform::FileManager::defaultManager();
  // The file must be absent beforehand; otherwise the first case would not see a first creation.
  ASSERT_FALSE(files.fileExistsAtPath(path));
  struct Case {
    const char* name;
    bool first;
    double chooserY;
  } cases[] = {{"first creation", true, 0}, {"later creation", false, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makePage();
    EXPECT_EQ(page_->isFirstInThisClass(), c.first);
    EXPECT_EQ(page_->myScrollView()->frame().height(), 372);
    const auto contents = files.contentsAtPath(path);
    ASSERT_TRUE(contents);
    // After either creation the file holds "1".
    EXPECT_EQ(std::string(contents->begin(), contents->end()), "1");
    page_->modifyAttentionClasses();
    // The chooser is laid at y 0 on the first creation and at 20 afterwards. Its height is 480 −
    // 20 = 460 either way.
    EXPECT_EQ(page_->fpacc()->view()->frame().origin.y, c.chooserY);
    EXPECT_EQ(page_->fpacc()->view()->frame().height(), 480 - 20);
    // The completion handler is called directly so the chooser is taken away before this case's
    // page is removed.
    page_->haveSelectedAttentionClassesComplete();
    settle();
    page_->removeFromSuperview();
  }
}

TEST_F(AllCategoriesTest, RepliesOfTheWrongShapeLeaveAnEmptyOrSmallerGridNeverACrash) {
  const std::string hugeName(5000, 'n');
  std::string thousands;
  // Builds 3001 records with typeIDs 0 to 3000, joined by commas. With the padding cell they make
  // 3002 cells in 1501 rows.
  for (int i = 0; i < 3001; ++i) {
    thousands += (i ? "," : "") + std::string(R"({"typeID":")") + std::to_string(i) +
                 R"(","ShowName":"c","TikuNum":1})";
  }
  struct Case {
    const char* name;
    std::string body;
    bool loaded;
    std::size_t cells;
  } cases[] = {
      {"not JSON", "<html>busy</html>", false, 0},
      {"status as text 2", R"({"status":"2","data":[]})", false, 0},
      {"data not an array", R"({"status":1,"data":{"typeID":"2"}})", true, 0},
      {"records not dictionaries", R"({"status":1,"data":[1,"x",null,{"typeID":5,"ShowName":null}]})", true, 2},
      {"a name of thousands of characters",
       R"({"status":1,"data":[{"typeID":"2","ShowName":")" + hugeName + R"(","TikuNum":"9"}]})", true, 2},
      {"thousands of categories", R"({"status":1,"data":[)" + thousands + "]}", true, 3002},
  };
  // Text status "2" leaves the page not loaded. Non-array data loads with no cells. Of the mixed
  // records, only the dictionary counts, so there is one category and two cells. The huge name
  // gives one category and two cells.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answerNext(c.body);
    makePage();
    EXPECT_EQ(page_->isSucceedLoading(), c.loaded);
    EXPECT_EQ(cells().size(), c.cells);
    // None of these shapes shows a message.
    EXPECT_EQ(takeMessage(), "");
    // Opening the first category of each non-empty grid checks that odd records still open without
    // failing.
    if (c.cells) page_->classBtnClicked(kAllCategoriesFirstButtonTag);
    // Copies the child list before walking it, because removeFromParentViewController changes that
    // list.
    for (auto& child : std::vector(home_->childViewControllers())) child->removeFromParentViewController();
    page_->removeFromSuperview();
  }
}

TEST_F(AllCategoriesTest, CreationChecksEveryDownloadedBankForUpdates) {
  // Of the three banks added, only 41 and 44 have their update file lists fetched below; 43 is
  // left out.
  addUsersBanks({{"41", "2"}, {"43", "3"}, {"44", "2"}});
  makePage();
  ASSERT_TRUE(page_->updateScan());
  // The scan runs on after creation, so the check waits for it to end before comparing fetched
  // paths.
  ASSERT_TRUE(runUntil([&] { return page_->updateScan()->ended(); }));
  // The downloaded banks, not the one still downloading.
  EXPECT_EQ(fetchedFileLists(), (std::vector<std::string>{"/41/update.xml._.zip", "/44/update.xml._.zip"}));
  // Clears the database so these banks do not reach later tests.
  TalvenorDB::clearDataBase();
}

TEST_F(AllCategoriesTest, TheThreeColumnLayoutHasNothingToShow) {
  makePage();
  const std::size_t before = page_->myScrollView()->subviews().size();
  // Neither call adds views to the scroll view, fills mArr_showPages or pushes onto the home tab.
  page_->loadListContent();
  page_->selected(2);
  EXPECT_EQ(page_->myScrollView()->subviews().size(), before);
  EXPECT_TRUE(page_->mArr_showPages()->empty());
  EXPECT_TRUE(home_->childViewControllers().empty());
}

}  // namespace
}  // namespace talvenor::testing
