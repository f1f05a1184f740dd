// The three category levels against the in-process stand-in: the requests
// they send, where a row or a group header leads ("is_cun"), collapsing
// and expanding groups, the fallback list of an empty level, the bank
// level's list, the messages of refused and failed requests, a late reply
// after the screen went away, and replies of the wrong shape.
#include <gtest/gtest.h>

#include "shell/BundlePicture.h"
#include "catalogue/VC_SecondType.h"
#include "catalogue/VC_SubSecondType.h"
#include "catalogue/VC_ThreeType.h"
#include "catalogue/VC_ThridType.h"
#include "catalogue/choice_fixture.h"
#include "platform/ui/image_view.h"
#include "platform/ui/presented_alerts.h"
#include "store/TalvenorClient.h"

namespace talvenor::testing {
namespace {

using platform::Value;
using serving::CannedReply;
using serving::Knob;

// Requests of the three levels: groups for the second level, sub-categories for deeper levels, and
// banks for the bank level.
constexpr const char* kGroupsPath = "/index.php/Admin/Type/getType";
constexpr const char* kSubCategoriesPath = "/index.php/Admin/Type/getType_three";
constexpr const char* kBanksPath = "/index.php/Admin/Type/getType_four";

class CategoryLevelsTest : public ChoiceTest {
 protected:
  // Detaches every screen the test opened, drops pending messages and settles before the base
  // teardown. This keeps screens and alerts from one test out of the next.
  void TearDown() override {
    for (auto& screen : opened_) {
      if (screen) screen->view()->removeFromSuperview();
    }
    opened_.clear();
    dropMessages();
    settle();
    ChoiceTest::TearDown();
  }

  // Shows the screen over the root view as an opener would and waits for
  // its request to end.
  template <typename Screen>
  std::shared_ptr<Screen> show(std::shared_ptr<Screen> screen) {
    // Pushes through Unity as the app does, and records the screen in opened_ so TearDown can
    // detach it.
    Unity::pushToViewControllerCurrentViewController(root_, screen, true, {});
    opened_.push_back(screen);
    EXPECT_TRUE(runUntil([&] { return !screen->isLoading(); }));
    settle();
    return screen;
  }
  // The default name is the title that the second-level layout test checks.
  std::shared_ptr<VC_SecondType> openSecond(int type, const std::string& name = "会计类考试") {
    auto screen = std::make_shared<VC_SecondType>();
    screen->setType(type);
    screen->setTypeName(name);
    return show(screen);
  }
  std::shared_ptr<VC_SubSecondType> openSub(const std::string& id, const std::string& name = "sub") {
    auto screen = std::make_shared<VC_SubSecondType>();
    screen->setTypeID(id);
    screen->setTittle(name);
    return show(screen);
  }
  std::shared_ptr<VC_ThreeType> openBanks(const std::string& id, const std::string& name = "banks") {
    auto screen = std::make_shared<VC_ThreeType>();
    screen->setTypeID(id);
    screen->setTittle(name);
    return show(screen);
  }

  // times lets one knob answer several requests. The default is a single reply.
  void answerNext(const char* path, std::string body, int times = 1) {
    Knob knob;
    knob.pathPrefix = path;
    knob.reply = CannedReply{200, "text/html; charset=utf-8", std::move(body)};
    knob.times = times;
    server_->knobs().add(std::move(knob));
  }

  // The screen the level pushed last, waited on until its own request ended.
  template <typename Screen>
  static std::shared_ptr<Screen> pushedFrom(const std::shared_ptr<platform::ViewController>& from) {
    const auto& children = from->childViewControllers();
    // Returns null when nothing has been pushed. A pushed child of another type also gives null,
    // which the callers' ASSERT_TRUE catches.
    if (children.empty()) return nullptr;
    auto next = std::dynamic_pointer_cast<Screen>(children.back());
    // The wait applies only when the pushed child is a CategoryLevelScreen, since only those
    // report isLoading.
    if (auto level = std::dynamic_pointer_cast<CategoryLevelScreen>(children.back())) {
      EXPECT_TRUE(runUntil([&] { return !level->isLoading(); }));
      settle();
    }
    return next;
  }

  std::vector<serving::RecordedRequest> sentTo(const std::string& path) const {
    std::vector<serving::RecordedRequest> sent;
    for (auto& request : server_->requests().all()) {
      // Matches the path exactly, unlike knobs, which match by prefix.
      if (request.path == path) sent.push_back(std::move(request));
    }
    return sent;
  }


  // The loading overlay is found by its tag on the root view. Null means no level request is
  // showing it.
  std::shared_ptr<platform::View> overlay() const { return root_->view()->viewWithTag(kCategoryLevelOverlayTag); }

  static std::shared_ptr<platform::Button> headerButton(const VC_SecondType& screen, std::size_t section) {
    // The toggle button is the header's first subview. The group title is its last, as the layout
    // test reads it.
    return std::dynamic_pointer_cast<platform::Button>(screen.mArr_Headers()[section]->subviews().front());
  }
  static long rowsOf(const VC_SecondType& screen, long section) {
    return screen.tab_showTypes()->numberOfRowsInSection(section);
  }
  static std::string groupsReply(const std::string& rows) {
    // Wraps rows into a single group named 组 with typeID 900, so they all land in section 0.
    return R"({"status":1,"data":[{"typeName":"组","typeID":"900","type":[)" + rows + "]}]}";
  }

  std::vector<std::shared_ptr<platform::ViewController>> opened_;
};

TEST_F(CategoryLevelsTest, EachLevelPostsItsPathWithTheIdItWasOpenedWith) {
  struct Case {
    const char* name;
    std::function<void()> open;
    const char* path;
    const char* id;
  } cases[] = {
      {"second level: the type as %d", [this] { openSecond(2); }, kGroupsPath, "2"},
      {"deeper level: the row's typeID", [this] { openSub("20101"); }, kSubCategoriesPath,
       "20101"},
      {"bank level's own request", [this] { openBanks("201")->getNextType(); },
       kBanksPath, "201"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_->requests().clear();
    c.open();
    // Waits both for the request to be recorded and for the overlay to be taken down.
    EXPECT_TRUE(runUntil([&] { return !sentTo(c.path).empty() && !overlay(); }));
    settle();
    const auto sent = sentTo(c.path);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_NE(sent[0].header("Content-Type").find("multipart/form-data"), std::string::npos);
    EXPECT_EQ(sent[0].field("id").value_or("<absent>"), c.id);
  }
}

TEST_F(CategoryLevelsTest, TheSecondLevelShowsOneSectionPerGroupFromTheStandIn) {
  auto screen = openSecond(2);
  EXPECT_FALSE(overlay());
  EXPECT_EQ(screen->lab_tittle()->text(), "会计类考试");
  auto table = screen->tab_showTypes();
  // The usual reply for type 2 holds four groups. The last has no sub-categories, so its section
  // has zero rows.
  ASSERT_EQ(table->numberOfSections(), 4);
  EXPECT_EQ(rowsOf(*screen, 0), 2);
  EXPECT_EQ(rowsOf(*screen, 3), 0);
  // Group headers are 38 points tall and rows 35.
  EXPECT_EQ(table->rectForHeaderInSection(0).height(), 38);
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 35);
  auto cell = table->cellForRowAtIndexPath({0, 1});
  ASSERT_TRUE(cell);
  auto label = std::dynamic_pointer_cast<platform::Label>(cell->contentView()->subviews().back());
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "经济法基础");
  // The row label is inset 30 points and is 260 wide, filling the row's height.
  EXPECT_EQ(label->frame(), platform::Rect(30, 0, 260, 35));
  auto title = std::dynamic_pointer_cast<platform::Label>(screen->mArr_Headers()[0]->subviews().back());
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "初级会计职称");
  // Laid out below the bar, above the tab buttons.
  EXPECT_EQ(table->frame(), platform::Rect(0, 68, 320, TalvenorClient::getScreenHeight() - 48 - 49));
  // The bar starts at y 20 and is 48 tall, which is why the table starts at 68.
  EXPECT_EQ(screen->v_navbar()->frame(), platform::Rect(0, 20, 320, 48));
}

TEST_F(CategoryLevelsTest, IsCunDecidesWhereARowLeadsWithTheRowsIdAndName) {
  struct Case {
    const char* isCun;  // JSON text of the value, nullptr for a missing key
    bool deeper;
  } cases[] = {{R"("1")", true}, {"1", true}, {R"("2")", true}, {R"("0")", false}, {"0", false}, {nullptr, false}};
  std::string rows;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (i) rows += ",";
    // Row i gets typeID "7i" and name "行i". is_cun is added only when the case gives one.
    rows += R"({"typeID":"7)" + std::to_string(i) + R"(","typeName":"行)" + std::to_string(i) + "\"";
    if (cases[i].isCun) rows += std::string(R"(,"is_cun":)") + cases[i].isCun;
    rows += "}";
  }
  // The same rows are checked from both levels, so both follow one rule for is_cun.
  for (bool fromDeeperLevel : {false, true}) {
    SCOPED_TRACE(fromDeeperLevel ? "from the deeper level" : "from the second level");
    std::shared_ptr<CategoryLevelScreen> level;
    if (fromDeeperLevel) {
      answerNext(kSubCategoriesPath, R"({"status":1,"data":[)" + rows + "]}");
      level = openSub("55");
    } else {
      answerNext(kGroupsPath, groupsReply(rows));
      level = openSecond(55);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].isCun ? cases[i].isCun : "missing");
      // Every row lies in section 0: the second level gets a single group, and the deeper level
      // shows one section.
      level->tab_showTypes()->simulateTapOnRow({0, static_cast<long>(i)});
      const std::string id = "7" + std::to_string(i);
      const std::string name = "行" + std::to_string(i);
      if (cases[i].deeper) {
        auto next = pushedFrom<VC_SubSecondType>(level);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->typeID(), id);
        EXPECT_EQ(next->tittle(), name);
      } else {
        auto next = pushedFrom<VC_ThreeType>(level);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->typeID(), id);
        EXPECT_EQ(next->tittle(), name);
      }
      // Clears any message the pushed screen raised, so the next tap starts clean.
      dropMessages();
    }
  }
}

TEST_F(CategoryLevelsTest, AGroupCollapsesWithThePlusPictureAndExpandsWithTheMinus) {
  auto screen = openSecond(2);
  auto button = headerButton(*screen, 0);
  ASSERT_TRUE(button);
  // The normal state shows the open picture and the selected state the closed one. Toggling the
  // button's selection swaps the current picture.
  EXPECT_EQ(button->imageForState(platform::kControlStateNormal), bundlePicture(kGroupOpenPicture));
  EXPECT_EQ(button->imageForState(platform::kControlStateSelected), bundlePicture(kGroupClosedPicture));
  EXPECT_EQ(button->currentImage(), bundlePicture(kGroupOpenPicture));

  tap(button);
  EXPECT_TRUE(screen->isClosed(0));
  // Collapsing sets only the tapped section's rows to 0, and its cells are no longer produced.
  EXPECT_EQ(rowsOf(*screen, 0), 0);
  EXPECT_EQ(rowsOf(*screen, 1), 2);  // the other groups stay open
  EXPECT_EQ(button->currentImage(), bundlePicture(kGroupClosedPicture));
  EXPECT_FALSE(screen->tab_showTypes()->cellForRowAtIndexPath({0, 0}));

  tap(button);
  EXPECT_FALSE(screen->isClosed(0));
  EXPECT_EQ(rowsOf(*screen, 0), 2);
  EXPECT_EQ(button->currentImage(), bundlePicture(kGroupOpenPicture));
  // Collapsing and expanding never push a screen.
  EXPECT_TRUE(screen->childViewControllers().empty());
}

TEST_F(CategoryLevelsTest, AGroupWithoutSubCategoriesHasNoPictureAndOpensItsOwnBankLevel) {
  auto screen = openSecond(2);
  auto header = screen->mArr_Headers()[3];
  auto button = headerButton(*screen, 3);
  EXPECT_FALSE(button->imageForState(platform::kControlStateNormal));
  EXPECT_FALSE(button->imageForState(platform::kControlStateSelected));
  bool hasLine = false;
  for (const auto& view : header->subviews()) {
    auto line = std::dynamic_pointer_cast<platform::ImageView>(view);
    // Looks for the 1-point line at y 37, the bottom of the 38-point header.
    hasLine = hasLine || (line && line->frame() == platform::Rect(0, 37, 320, 1));
  }
  EXPECT_TRUE(hasLine);

  // A header with no rows pushes the bank level, with the group's id and name, instead of
  // collapsing.
  tap(button);
  auto banks = pushedFrom<VC_ThreeType>(screen);
  ASSERT_TRUE(banks);
  EXPECT_EQ(banks->typeID(), "204");
  EXPECT_EQ(banks->tittle(), "注册会计师");
  EXPECT_FALSE(screen->isClosed(3));
}

TEST_F(CategoryLevelsTest, EveryOneOf250GroupsCollapsesAndExpands) {
  std::string groups;
  for (int i = 0; i < 250; ++i) {
    if (i) groups += ",";
    // 250 groups with typeIDs 5000 to 5249, each with two rows whose is_cun is "0".
    groups += R"({"typeName":"组)" + std::to_string(i) + R"(","typeID":")" + std::to_string(5000 + i) +
              R"(","type":[{"typeID":"1","typeName":"a","is_cun":"0"},{"typeID":"2","typeName":"b","is_cun":"0"}]})";
  }
  answerNext(kGroupsPath, R"({"status":1,"data":[)" + groups + "]}");
  auto screen = openSecond(3);
  ASSERT_EQ(screen->tab_showTypes()->numberOfSections(), 250);
  // Collapses every group before checking any of them, so each section keeps its own closed state.
  for (std::size_t i = 0; i < 250; ++i) tap(headerButton(*screen, i));
  for (long i = 0; i < 250; ++i) {
    ASSERT_TRUE(screen->isClosed(static_cast<std::size_t>(i))) << i;
    ASSERT_EQ(rowsOf(*screen, i), 0) << i;
  }
  for (std::size_t i = 0; i < 250; ++i) tap(headerButton(*screen, i));
  for (long i = 0; i < 250; ++i) ASSERT_EQ(rowsOf(*screen, i), 2) << i;
}

TEST_F(CategoryLevelsTest, AnEmptyLevelShowsTheNoticeAndTheNewestBanksWhichOpenTheirDetailPage) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<CategoryLevelScreen>()> open;
  } cases[] = {
      // 计算机类 has no sub-categories in the stand-in.
      {"second level", [this] { return openSecond(4); }},
      {"deeper level",
       [this] {
         answerNext(kSubCategoriesPath, R"({"status":1,"data":[]})");
         return openSub("20101");
       }},
      {"bank level's own request",
       [this] {
         // The bank screen is shown first. Then the empty banks reply is queued, so only the
         // explicit getNextType receives it.
         auto screen = openBanks("20102");
         answerNext(kBanksPath, R"({"status":1,"data":[]})");
         screen->getNextType();
         EXPECT_TRUE(runUntil([&] { return !screen->isLoading(); }));
         settle();
         return screen;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = c.open();
    auto list = screen->fallbackList();
    ASSERT_TRUE(list);
    // The fallback list is added to the screen's own view, below the bar at y 68.
    EXPECT_EQ(list->superview(), screen->view());
    EXPECT_EQ(list->frame(), platform::Rect(0, 68, 320, 460));
    EXPECT_EQ(list->tableType(), 2);
    EXPECT_TRUE(list->classId().empty());
    auto header = list->myTableView()->tableHeaderView();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame(), platform::Rect(0, 0, 320, 40));
    ASSERT_EQ(header->subviews().size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<platform::Label>(header->subviews()[0])->text(), "本分类下暂无内容！");
    EXPECT_EQ(std::dynamic_pointer_cast<platform::Label>(header->subviews()[1])->text(), "我们为您推荐以下内容：");
    // The newest-bank rows arrive after the header is set, so they are waited on.
    ASSERT_TRUE(runUntil([&] { return !list->myTableDataArray().empty(); }));
    settle();
    const auto first = list->myTableDataArray().front();
    // Tapping the first fallback row opens the detail page with that row's id and name.
    list->myTableView()->simulateTapOnRow({0, 0});
    auto detail = pushedFrom<VC_ThridType>(screen);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->str_questionID, first->dataItem->item_Id);
    EXPECT_EQ(detail->str_tittle, first->dataItem->item_Name);
    // Pops the detail page so it is not the last child in the next case.
    Unity::popViewController(detail);
    settle();
    dropMessages();
  }
}

TEST_F(CategoryLevelsTest, OnlyListKindsOneToThreeOpenTheDetailPage) {
  auto screen = openBanks("201");
  auto item = std::make_shared<STBookTableItem>();
  item->dataItem = std::make_shared<ST_Book_List_Item>();
  item->dataItem->item_Id = "41";
  item->dataItem->item_Name = "初级会计实务";
  for (int kind : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE(kind);
    const std::size_t before = screen->childViewControllers().size();
    screen->SeleteItem(item, kind);
    // Only kinds 1, 2 and 3 push a detail page. Kinds 0, 4 and 5 push nothing.
    const bool opens = kind >= 1 && kind <= 3;
    ASSERT_EQ(screen->childViewControllers().size(), before + (opens ? 1 : 0));
    if (opens) {
      auto detail = std::dynamic_pointer_cast<VC_ThridType>(screen->childViewControllers().back());
      ASSERT_TRUE(detail);
      EXPECT_EQ(detail->str_questionID, "41");
      EXPECT_EQ(detail->str_tittle, "初级会计实务");
    }
  }
}

TEST_F(CategoryLevelsTest, TheBankLevelBuildsANewCategoryListAtEachAppearance) {
  struct Case {
    const char* name;
    const char* version;
    platform::Size screen;  // points, at scale 2
    double y;
    double height;
  } cases[] = {{"system 7, 640 x 1136", "7.0", {320, 568}, 68, 460},
               {"system 6, 640 x 960", "6.1", {320, 480}, 48, 372}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Device::currentDevice().setSystemVersion(c.version);
    platform::Screen::mainScreen().setSize(c.screen);
    auto screen = openBanks("201", "初级会计职称");
    // Once shown, the bank level has no table of its own and shows a category list instead.
    EXPECT_FALSE(screen->tab_showTypes());
    auto list = screen->bookList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->frame(), platform::Rect(0, c.y, 320, c.height));
    EXPECT_EQ(list->classId(), "201");
    EXPECT_EQ(list->tableType(), 1);
    ASSERT_TRUE(runUntil([&] { return list->myTableDataArray().size() == 2; }));
    EXPECT_FALSE(screen->fallbackList());

    // Each appearance builds a new list. The old one stays in the view below it.
    screen->viewWillAppear(false);
    EXPECT_NE(screen->bookList(), list);
    EXPECT_EQ(list->superview(), screen->view());  // kept under the new one
    settle();
    // Restores the system version and screen size for the next case.
    resetDevice();
  }
}

TEST_F(CategoryLevelsTest, ACategoryWithoutBanksFallsBackInsideTheBankList) {
  auto screen = openBanks("20102");
  auto list = screen->bookList();
  ASSERT_TRUE(runUntil([&] { return !list->myTableDataArray().empty(); }));
  // Category 20102 has no banks, so the bank list itself falls back to tableType 2 with its
  // header.
  EXPECT_EQ(list->tableType(), 2);
  ASSERT_TRUE(list->myTableView()->tableHeaderView());
}

TEST_F(CategoryLevelsTest, TheBankLevelsOwnTableSizesRowsByNameAndOpensTheBank) {
  auto screen = std::make_shared<VC_ThreeType>();
  screen->setTypeID("201");
  screen->setTittle("初级会计职称");
  screen->view();  // loaded, never shown: the table stays
  opened_.push_back(screen);
  ASSERT_TRUE(screen->tab_showTypes());
  const std::string longName(60, 'x');
  // QuestionID is given once as a number and once as text. The second entry has no name, and
  // QuestionCount appears both as text and as a number.
  answerNext(kBanksPath, R"({"status":1,"data":[{"QuestionID":41,"QuestionName":")" + longName +
                             R"(","QuestionCount":"26"},{"QuestionID":"42","QuestionCount":7}]})");
  screen->getNextType();
  ASSERT_TRUE(runUntil([&] { return !screen->isLoading(); }));
  ASSERT_EQ(screen->mArr_types().size(), 2u);
  auto table = screen->tab_showTypes();
  ASSERT_EQ(table->numberOfRowsInSection(0), 2);
  const double tall = table->rectForRowAtIndexPath({0, 0}).height();
  // A 60-character name needs extra height. A row without a name is exactly kBankRowExtraHeight
  // tall.
  EXPECT_GT(tall, kBankRowExtraHeight + 15);  // two lines or more
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).height(), kBankRowExtraHeight);
  auto cell = table->cellForRowAtIndexPath({0, 0});
  ASSERT_TRUE(cell);
  auto count = std::dynamic_pointer_cast<platform::Label>(cell->contentView()->subviews()[1]);
  EXPECT_EQ(count->text(), "共26题");
  // The count label sits 26 points above the row's bottom, at x 10 and 270 wide.
  EXPECT_EQ(count->frame(), platform::Rect(10, tall - 26, 270, 21));

  screen->view()->setFrame(root_->view()->bounds());
  // The screen is put under the root so that it can push the detail page.
  root_->addChildViewController(screen);
  table->simulateTapOnRow({0, 0});
  auto detail = std::dynamic_pointer_cast<VC_ThridType>(screen->childViewControllers().back());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->str_questionID, "41");
  // The detail page takes the row's question id but the screen's own title, not the row's name.
  EXPECT_EQ(detail->str_tittle, "初级会计职称");
  screen->removeFromParentViewController();
}

TEST_F(CategoryLevelsTest, RefusedAndFailedRequestsShowTheirMessageAndLeaveTheLevelEmpty) {
  struct Case {
    const char* name;
    std::optional<std::string> body;  // nullopt: the connection drops
    const char* message;
  } cases[] = {
      {"status 0", R"({"status":0,"data":[]})", kCategoryLevelRefusedMessage},
      {"status as text 2", R"({"status":"2","data":[{"typeID":"1"}]})", kCategoryLevelRefusedMessage},
      {"not JSON", "<html>busy</html>", kCategoryLevelRefusedMessage},
      {"connection dropped", std::nullopt, kCategoryLevelFailedMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.body) {
      answerNext(kSubCategoriesPath, *c.body);
    } else {
      Knob drop;
      drop.pathPrefix = kSubCategoriesPath;
      drop.reply = CannedReply{200, "text/html", std::string(400, 'x')};
      // A 400-byte reply cut off after 10 bytes.
      drop.dropAfterBytes = 10;
      drop.times = 1;
      server_->knobs().add(std::move(drop));
    }
    auto screen = openSub("20101");
    EXPECT_FALSE(overlay());
    EXPECT_EQ(takeMessage(), c.message);
    EXPECT_TRUE(screen->mArr_types().empty());
    // A failed request leaves the level empty without adding the fallback list, unlike an empty
    // data array.
    EXPECT_FALSE(screen->fallbackList());
  }
}

TEST_F(CategoryLevelsTest, ALateReplyAfterTheScreenWentAwayReachesNobody) {
  Knob stall;
  stall.pathPrefix = kGroupsPath;
  // Stalls before any byte is sent, so the request stays in flight with the overlay up.
  stall.stallAfterBytes = 0;
  stall.times = 1;
  server_->knobs().add(std::move(stall));
  auto screen = std::make_shared<VC_SecondType>();
  screen->setType(2);
  Unity::pushToViewControllerCurrentViewController(root_, screen, true, {});
  ASSERT_TRUE(runUntil([&] { return server_->knobs().stalledCount() == 1; }));
  EXPECT_TRUE(overlay());
  std::weak_ptr<VC_SecondType> gone = screen;
  Unity::popViewController(screen);
  // Drops the last strong reference. The expired weak pointer shows the pending request does not
  // keep the screen alive.
  screen.reset();
  settle();
  EXPECT_TRUE(gone.expired());
  // Popping the screen also removes its overlay.
  EXPECT_FALSE(overlay());
  server_->knobs().releaseStalls();
  settle();
  // Releasing the stall delivers the reply, and no message is shown.
  EXPECT_EQ(takeMessage(), "");
}

TEST_F(CategoryLevelsTest, RepliesOfTheWrongShapeGiveAnEmptyLevelOrTheFallbackNeverACrash) {
  const std::string hugeName(5000, 'n');
  std::string thousands;
  for (int i = 0; i < 3000; ++i) {
    // 3000 rows with typeIDs 0 to 2999, all leading to the bank level.
    thousands += (i ? "," : "") + std::string(R"({"typeID":")") + std::to_string(i) + R"(","typeName":"c","is_cun":"0"})";
  }
  struct Case {
    const char* name;
    std::string groups;     // reply of the second level
    bool fallback;          // the level comes back empty
    std::size_t sections;
  } cases[] = {
      {"data not an array", R"({"status":1,"data":{"typeID":"1"}})", true, 0},
      {"records not dictionaries", R"({"status":1,"data":[1,"two",[3],null]})", true, 0},
      {"status as text 1", R"({"status":"1","data":[{"typeName":"g","typeID":"1","type":[]}]})", false, 1},
      {"group without type", R"({"status":1,"data":[{"typeName":"g","typeID":"1"}]})", false, 1},
      {"type of the wrong kind", R"({"status":1,"data":[{"typeName":"g","typeID":"1","type":"x"}]})", false, 1},
      {"rows of the wrong kind", R"({"status":1,"data":[{"typeName":7,"typeID":null,"type":[1,{"typeName":null}]}]})",
       false, 1},
      {"a name of thousands of characters",
       R"({"status":1,"data":[{"typeName":")" + hugeName + R"(","typeID":"1","type":[{"typeName":")" + hugeName +
           R"("}]}]})",
       false, 1},
      {"thousands of rows", groupsReply(thousands), false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answerNext(kGroupsPath, c.groups);
    auto screen = openSecond(9);
    EXPECT_EQ(bool(screen->fallbackList()), c.fallback);
    EXPECT_EQ(static_cast<std::size_t>(screen->tab_showTypes()->numberOfSections()), c.sections);
    EXPECT_EQ(takeMessage(), "");
    // Collapses and re-expands the first section to exercise the header with these replies.
    if (c.sections) {
      tap(headerButton(*screen, 0));
      tap(headerButton(*screen, 0));
    }
  }
  // A group without sub-categories of any kind opens its bank level.
  answerNext(kGroupsPath, R"({"status":1,"data":[{"typeName":"g","typeID":"31"}]})");
  auto screen = openSecond(9);
  tap(headerButton(*screen, 0));
  auto banks = pushedFrom<VC_ThreeType>(screen);
  ASSERT_TRUE(banks);
  EXPECT_EQ(banks->typeID(), "31");
}

TEST_F(CategoryLevelsTest, TabButtonsSwitchTheTabContainer) {
  auto screen = openSub("20101");
  EXPECT_TRUE(screen->tabButtons()[0]->isSelected());
  // Calling btn_tabSelected with 104 directly changes no page on the host.
  screen->btn_tabSelected(104);
  EXPECT_TRUE(host_->pageChanges.empty());
  tap(screen->btn_more());
  // Tapping btn_more selects tab 2 and page 2 on the host, and moves the selection from the first
  // tab button.
  EXPECT_EQ(host_->tabSelections, std::vector<long>{2});
  EXPECT_EQ(host_->pageChanges, std::vector<long>{2});
  EXPECT_TRUE(screen->btn_more()->isSelected());
  EXPECT_FALSE(screen->tabButtons()[0]->isSelected());
}

}  // namespace
}  // namespace talvenor::testing
