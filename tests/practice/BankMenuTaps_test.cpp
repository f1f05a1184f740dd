// Row taps of the bank menu and its sub-menus, and the "more" pop-up
// menu's entries: what the question screen and MangerCache are given, the
// chapter requests the service saw, and descents of three levels online and
// offline with working pop-up entries at every level.
#include <gtest/gtest.h>

#include "bank_menu_fixture.h"
#include "practice/PaperOpener.h"
#include "platform/ui/table_view_cell.h"
#include "practice/VC_Performance.h"
#include "practice/VC_Set.h"
#include "practice/VC_WrongQuestions.h"
#include "ui/PopMenu.h"

namespace talvenor::testing {
namespace {

// The online menu of bank 41 as the question-bank service lists it.
constexpr const char* kOnlineMenu = R"({"status":1,"QuemMenu":[
  {"flag":1,"name":"章节练习","ModuleName":"Chapter","MenuManageButtonID":"101","data":[
    {"Type":1,"typeName":"第一章 会计概述","Name":"第一章 会计概述","typeID":"1001","PaperType":"","ClassTypeid":"1001"}]},
  {"flag":2,"name":"模拟试卷","ModuleName":"Examtest","MenuManageButtonID":"102","data":[
    {"Type":2,"typeName":"模拟一","Name":"模拟一","typeID":"6001","PaperType":"2","ClassTypeid":""}]},
  {"flag":-1,"name":"错题重做","ModuleName":"Wronredo","MenuManageButtonID":"104","data":[]},
  {"flag":-2,"name":"我的收藏","ModuleName":"FileManager","MenuManageButtonID":"105","data":[]},
  {"flag":-1,"name":"错题重做","ModuleName":"WronredoLater","MenuManageButtonID":"114","data":[]},
  {"flag":-3,"name":"成绩统计","ModuleName":"Statistics","MenuManageButtonID":"106","data":[]}]})";

class BankMenuTapsTest : public BankMenuTest {
 protected:
  // Taps a row and answers the question screen presented, or nullptr.
  std::shared_ptr<VC_Question> tapPaper(BankMenuScreen& menu, platform::IndexPath row) {
    // The tap presents the screen by itself. The cast gives nullptr when nothing is presented or
    // when the presented controller is not a VC_Question, so callers can assert on the result.
    menu.myTableView->simulateTapOnRow(row);
    return std::dynamic_pointer_cast<VC_Question>(root_->presentedViewController());
  }
  void closeQuestionScreen(const std::shared_ptr<VC_Question>& screen) {
    ASSERT_TRUE(screen);
    // Waits until the screen's load queue is empty, or until it has no queue, before dismissing,
    // so pending loads finish first. This wait's result is not asserted.
    runUntil([&] { return !screen->loadQueue() || screen->loadQueue()->operationCount() == 0; });
    screen->dismissViewControllerAnimated(false);
    // The dismissal must finish before the next case presents another screen. The extra 0.2 s lets
    // any work that follows the dismissal run.
    ASSERT_TRUE(runUntil([&] { return !root_->presentedViewController(); }));
    runFor(0.2);
  }

  // Chooses the pop-up entry with that title from the screen's "more" button.
  void choose(BankMenuScreen& menu, const std::string& title) {
    // Tapping "more" shows the shared PopMenu. The 0.3 s wait lets it appear before menuView() is
    // read.
    menu.btn_more->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    runFor(0.3);
    auto shown = PopMenu::sharedMenu().menuView();
    ASSERT_TRUE(shown);
    for (std::size_t i = 0; i < shown->menuItems().size(); ++i) {
      // Titles are matched exactly, and the first entry with the title is the one performed.
      if (shown->menuItems()[i]->title != title) continue;
      shown->menuItems()[i]->performAction();
      runFor(0.5);
      return;
    }
    // Reached only when no entry has the title. FAIL returns from this helper only, so the calling
    // test goes on after the failure is recorded.
    FAIL() << "no entry " << title;
  }
};

// Online row {1, 0} is 模拟一 in the second positive-flag section of kOnlineMenu. Its questionsType
// "2" comes from its PaperType, and its paper name is the row's Name. Offline rows {0, 0} and {2,
// 0} are bank 41's 历年真题 and 模拟试卷 sections, and each gives questionsType "1".
TEST_F(BankMenuTapsTest, PaperRowsOpenTheQuestionScreenWithTheMenusValues) {
  struct Case {
    const char* name;
    bool online;
    platform::IndexPath row;
    std::string questionId, questionsType, module, issend, paperName;
  };
  // One menu reply is routed for all cases. Only the online case fetches it.
  menuReply(kOnlineMenu);
  for (const Case& c : {Case{"online paper", true, {1, 0}, "6001", "2", "Examtest", "YES", "模拟一"},
                        Case{"offline paper", false, {2, 0}, "6001", "1", "Examtest", "YES", "初级会计实务 模拟试卷（一）"},
                        Case{"offline real exam", false, {0, 0}, "6002", "1", "Examtest", "YES", "2013年初级会计实务真题"}}) {
    SCOPED_TRACE(c.name);
    // Showing the tab bar first lets the later check prove that opening a paper hides it.
    host_->tabBar->setHidden(false);
    // Seeds another paper ID, so the check on str_testPaperID shows that the tap overwrote it.
    cache_->setStr_testPaperID("earlier");
    auto menu = openMenu("41", c.online);
    auto screen = tapPaper(*menu, c.row);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->str_questionID, c.questionId);
    EXPECT_EQ(screen->str_questionsType, c.questionsType);
    // Both menuType and fromWhere equal the bank title "初级会计实务", which the title label also shows.
    EXPECT_EQ(screen->str_menuType, "初级会计实务");
    EXPECT_EQ(screen->str_fromWhere, "初级会计实务");
    EXPECT_EQ(screen->str_MenuName, c.module);
    EXPECT_EQ(screen->str_issend, c.issend);
    EXPECT_EQ(screen->str_isonline, c.online ? "talvenor" : "download");
    EXPECT_EQ(cache_->str_menuName(), "初级会计实务");
    // The cache's paper ID is the tapped row's typeID, 6001 or 6002.
    EXPECT_EQ(cache_->str_testPaperID(), c.questionId);
    EXPECT_EQ(cache_->str_testPaperName(), c.paperName);
    EXPECT_TRUE(host_->tabBar->isHidden());
    closeQuestionScreen(screen);
    // Backing out and waiting lets the next case open a fresh menu.
    menu->backBtnClicked();
    runFor(0.5);
  }
}

// sendStateForModule gives "NO" only for the four exact names listed. Matching is case-sensitive,
// so "chapter" gives "YES", as do "MenuAdd2" and the empty name.
TEST_F(BankMenuTapsTest, TheHandInStateFollowsTheModuleName) {
  for (const char* module : {"Chapter", "MenuLittle", "Homework", "MenuAdd"}) {
    EXPECT_EQ(sendStateForModule(module), "NO") << module;
  }
  for (const char* module : {"Examtest", "Practicetest", "MenuAdd2", "chapter", ""}) {
    EXPECT_EQ(sendStateForModule(module), "YES") << module;
  }
}

// The online chapter row 第一章 is fetched from kGetTempPath. A sub-menu is pushed for every reply
// that arrives, even unparsable ones; only the dropped connection pushes nothing.
TEST_F(BankMenuTapsTest, AnOnlineChapterIsFetchedAndItsSubMenuPushedWhateverTheReply) {
  menuReply(kOnlineMenu);
  struct Case {
    const char* name;
    TestResponse reply;
    bool pushed;
    std::string status;
    std::vector<std::string> rows;
    const char* message;
  };
  // Dropping before headers stands for a connection lost before any reply.
  TestResponse dropped;
  dropped.drop = TestResponse::Drop::BeforeHeaders;
  // The expected status is the reply's status as a string, from a number (2) or a string ("1"),
  // and "" when the body is not JSON. Status 0 lists no rows although its data has one. In the
  // papers case typeName is null and the row shows Name "练习一".
  const std::vector<Case> cases = {
      {"papers", TestResponse::text(R"({"status":2,"data":[{"typeName":null,"Name":"练习一","typeID":"5001","PaperType":"1"}]})"),
       true, "2", {"练习一"}, ""},
      {"sub-chapters", TestResponse::text(R"({"status":"1","data":[{"typeName":"第一节","Name":"第一节","ClassTypeid":"1002"}]})"),
       true, "1", {"第一节"}, ""},
      {"no rows", TestResponse::text(R"({"status":2,"data":[]})"), true, "2", {}, kEmptyChapterMessage},
      {"status 0", TestResponse::text(R"({"status":0,"data":[{"Name":"x"}]})"), true, "0", {}, ""},
      {"not JSON", TestResponse::text("oops"), true, "", {}, ""},
      {"transport failure", dropped, false, "", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    chapterReply("");
    server_.route("POST", kGetTempPath, c.reply);
    auto menu = openMenu("41", true);
    menu->myTableView->simulateTapOnRow({0, 0});
    // The loading view is expected at once on the tap. It must go away in every case, the
    // transport failure included, or the wait's assertion stops the test.
    EXPECT_TRUE(root_->view()->viewWithTag(kChapterLoadingTag));
    ASSERT_TRUE(runUntil([&] { return !root_->view()->viewWithTag(kChapterLoadingTag); }));
    runFor(0.5);
    auto sub = pushed<SubSecondTheQuestionBankControllerViewController>(*menu);
    EXPECT_EQ(static_cast<bool>(sub), c.pushed);
    const auto sent = requestsTo(kGetTempPath);
    ASSERT_FALSE(sent.empty());
    // The body carries the bank id, the row's ClassTypeid and its section's flag, in that order.
    EXPECT_EQ(sent.back().body, "questionID=41&ClassTypeid=1001&flag=1");
    if (sub) {
      EXPECT_EQ(sub->str_tittle, "第一章 会计概述");
      EXPECT_EQ(sub->str_name, "第一章 会计概述");
      EXPECT_EQ(sub->ModuleName, "Chapter");
      EXPECT_EQ(sub->str_flag, "1");
      EXPECT_EQ(sub->str_menuID, "101");
      EXPECT_EQ(sub->str_isonline, "talvenor");
      // The sub-menu is given the parent's otherArr, so its pop-up entries search the same rows.
      EXPECT_EQ(sub->otherArr, menu->otherArr);
      EXPECT_EQ(sub->Status, c.status);
      std::vector<std::string> rows;
      // Collects each row's label text, from the first content subview, with "" for an unset
      // label.
      for (long r = 0; r < sub->myTableView->numberOfRowsInSection(0); ++r) {
        rows.push_back(std::static_pointer_cast<platform::Label>(
                           sub->myTableView->cellForRowAtIndexPath({0, r})->contentView()->subviews().front())
                           ->text()
                           .value_or(""));
      }
      EXPECT_EQ(rows, c.rows);
      // Only the empty-papers case expects an alert. It is dismissed with its first button so that
      // the next case starts with none showing.
      if (*c.message) {
        ASSERT_TRUE(runUntil([] { return alerts().hasAlert(); }));
        EXPECT_EQ(alerts().front()->promptMessage(), c.message);
        alerts().front()->pressButtonAtIndex(0);
      } else {
        EXPECT_FALSE(alerts().hasAlert());
      }
      sub->backBtnClicked();
      runFor(0.5);
    }
    menu->backBtnClicked();
    runFor(0.5);
  }
}

// kOnlineMenu has two rows named 错题重做, 104 "Wronredo" and later 114 "WronredoLater". The pop-up
// still shows four fixed entries, and choosing 错题重做 opens the later row.
TEST_F(BankMenuTapsTest, PopUpEntriesFindTheirRowsTheLastOfTwoWins) {
  menuReply(kOnlineMenu);
  auto menu = openMenu("41", true);
  // The menu: white, Arial 14, four green entries in order.
  menu->btn_more->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  runFor(0.3);
  auto shown = PopMenu::sharedMenu().menuView();
  ASSERT_TRUE(shown);
  std::vector<std::string> entries;
  for (const auto& item : shown->menuItems()) {
    entries.push_back(item->title);
    // Every entry is green and has no image.
    EXPECT_EQ(item->normalColor, Unity::getGreenColor());
    EXPECT_FALSE(item->image);
  }
  EXPECT_EQ(entries, (std::vector<std::string>{"错题重做", "我的收藏", "成绩统计", "卷面设置"}));
  EXPECT_EQ(PopMenu::tintColor(), platform::Color::whiteColor());
  EXPECT_EQ(PopMenu::titleFont(), platform::Font::fontWithName("Arial", 14));
  // Closes the pop-up opened for inspection, so choose() opens it afresh.
  PopMenu::dismissMenu();

  choose(*menu, "错题重做");
  auto wrong = pushed<VC_WrongQuestions>(*menu);
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->str_tittle, "错题重做");
  EXPECT_EQ(wrong->str_ModuleName, "WronredoLater");
  EXPECT_EQ(wrong->str_flag, "-1");
  EXPECT_EQ(wrong->str_menuID, "114");
  EXPECT_EQ(wrong->str_isonline, "talvenor");
  // Choosing the entry stores its title as the cache's menu name. 成绩统计 does the same below.
  EXPECT_EQ(cache_->str_menuName(), "错题重做");

  choose(*menu, "我的收藏");
  // 我的收藏 also pushes a VC_WrongQuestions. It is told apart by its title and its menu id 105.
  auto favourites = pushed<VC_WrongQuestions>(*menu);
  ASSERT_TRUE(favourites);
  EXPECT_EQ(favourites->str_tittle, "我的收藏");
  EXPECT_EQ(favourites->str_menuID, "105");

  choose(*menu, "成绩统计");
  auto results = pushed<VC_Performance>(*menu);
  ASSERT_TRUE(results);
  EXPECT_EQ(results->str_ModuleName, "Statistics");
  EXPECT_EQ(results->str_isonline, "talvenor");
  EXPECT_EQ(cache_->str_menuName(), "成绩统计");

  // The tab bar is shown again, so the settings check proves that 卷面设置 hides it.
  host_->tabBar->setHidden(false);
  choose(*menu, "卷面设置");
  auto settings = pushed<VC_Set>(*menu);
  ASSERT_TRUE(settings);
  EXPECT_TRUE(settings->isNeedAddSwipeGtr);
  EXPECT_TRUE(host_->tabBar->isHidden());
}

// The menu has no negative-flag rows, so each of the three row-backed entries shows
// kBankDataErrorMessage and pushes neither screen. 卷面设置 is not tried.
TEST_F(BankMenuTapsTest, AnEntryWithoutItsRowSaysTheBankIsBroken) {
  menuReply(R"({"status":1,"QuemMenu":[{"flag":1,"name":"章节练习","data":[]}]})");
  auto menu = openMenu("41", true);
  for (const char* title : {"错题重做", "我的收藏", "成绩统计"}) {
    SCOPED_TRACE(title);
    choose(*menu, title);
    EXPECT_TRUE(messageShown(kBankDataErrorMessage));
    EXPECT_FALSE(pushed<VC_WrongQuestions>(*menu));
    EXPECT_FALSE(pushed<VC_Performance>(*menu));
    // Waits before the next entry so its message check does not see the previous entry's message.
    runFor(1.2);
  }
}

// Offline, 成绩统计 fills the emptied showMenu list again from the downloaded bank. The count is 6:
// bank 41's three sections plus its three other rows.
TEST_F(BankMenuTapsTest, TheOfflineResultsEntryRereadsTheMenuOfTheDownloadedBank) {
  auto menu = openMenu("41", false);
  // Emptying the list and clearing str_isonline make the later checks depend on the entry
  // rereading the bank.
  cache_->setMArr_showMenu(platform::Array::make());
  cache_->setStr_isonline("");
  choose(*menu, "成绩统计");
  // (Making the reader clears str_isonline again, as the store does.)
  ASSERT_TRUE(cache_->mArr_showMenu());
  EXPECT_EQ(cache_->mArr_showMenu()->count(), 6u);
  auto results = pushed<VC_Performance>(*menu);
  ASSERT_TRUE(results);
  EXPECT_EQ(results->str_isonline, "download");
  EXPECT_EQ(results->str_ModuleName, "Statistics");
}

// Offline levels are given a level, a class id and a flag built from "F" and the menu id ("F101"
// from menu id 101); no request is involved.
TEST_F(BankMenuTapsTest, ThreeLevelsOfflineByLevelClassAndFlagWithEntriesAtEachLevel) {
  auto menu = openMenu("41", false);
  // 章节练习 → 第一章 (sub-chapters) → 第一节 (papers) → a paper.
  menu->myTableView->simulateTapOnRow({1, 0});
  runFor(0.6);
  auto first = pushed<SubSecondTheQuestionBankControllerViewController>(*menu);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->level, "1");
  EXPECT_EQ(first->class_id, "1001");
  EXPECT_EQ(first->str_flag, "F101");
  EXPECT_EQ(first->str_menuID, "101");
  EXPECT_EQ(first->ModuleName, "Chapter");
  EXPECT_TRUE(first->isJUmp);
  EXPECT_EQ(first->Status, "1");
  ASSERT_EQ(first->myTableView->numberOfRowsInSection(0), 2);
  auto cell = first->myTableView->cellForRowAtIndexPath({0, 0});
  // The second subview is the arrow that marks a row with sub-chapters. The paper row one level
  // down has the label only.
  EXPECT_EQ(cell->contentView()->subviews().size(), 2u);  // the arrow
  auto label = std::static_pointer_cast<platform::Label>(cell->contentView()->subviews().front());
  EXPECT_EQ(label->text(), "第一节 会计的概念与目标");
  // Every row's line at the same place, the last one too.
  const double h = label->frame().size.height;
  ASSERT_EQ(label->layer().sublayers().size(), 1u);
  // The line sits 7.5 below the label's height, 280 wide and 2.5 tall. The last row's line is
  // checked at the same offset, unlike the top menu, where the last row's line is a point higher.
  EXPECT_EQ(label->layer().sublayers()[0]->frame(), platform::Rect(0, h + 7.5, 280, 2.5));
  auto lastLabel = std::static_pointer_cast<platform::Label>(
      first->myTableView->cellForRowAtIndexPath({0, 1})->contentView()->subviews().front());
  EXPECT_EQ(lastLabel->layer().sublayers()[0]->frame(),
            platform::Rect(0, lastLabel->frame().size.height + 7.5, 280, 2.5));

  first->myTableView->simulateTapOnRow({0, 0});
  runFor(0.6);
  auto second = pushed<SubSecondTheQuestionBankControllerViewController>(*first);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->class_id, "1002");
  EXPECT_EQ(second->Status, "2");
  // A level two deep still has the top menu's otherArr.
  EXPECT_EQ(second->otherArr, menu->otherArr);
  ASSERT_EQ(second->myTableView->numberOfRowsInSection(0), 1);
  EXPECT_EQ(second->myTableView->cellForRowAtIndexPath({0, 0})->contentView()->subviews().size(), 1u);  // no arrow

  // At both levels the favourites entry opens FileManager with "download".
  for (auto* level : {static_cast<BankMenuScreen*>(first.get()), static_cast<BankMenuScreen*>(second.get())}) {
    choose(*level, "我的收藏");
    auto favourites = pushed<VC_WrongQuestions>(*level);
    ASSERT_TRUE(favourites);
    EXPECT_EQ(favourites->str_ModuleName, "FileManager");
    EXPECT_EQ(favourites->str_isonline, "download");
  }

  auto screen = tapPaper(*second, {0, 0});
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->str_questionID, "5001");
  EXPECT_EQ(screen->str_questionsType, "1");
  EXPECT_EQ(screen->str_MenuName, "Chapter");
  // "Chapter" gives "NO", as in sendStateForModule.
  EXPECT_EQ(screen->str_issend, "NO");
  // Deeper levels keep the first level's title.
  EXPECT_EQ(screen->str_menuType, "第一章 会计概述");
  closeQuestionScreen(screen);
  // Coming back does not fill the list again.
  const auto rows = second->myDataArr;
  second->viewWillAppear(false);
  EXPECT_EQ(second->myDataArr, rows);
  // str_examid is still the bank id after the whole descent.
  EXPECT_EQ(cache_->str_examid(), "41");
}

// In bank 42's fourth section, 专题练习, the single chapter has neither sub-chapters nor papers.
// Status is "2", there are no rows and no message is shown, unlike the online empty reply, which
// shows kEmptyChapterMessage.
TEST_F(BankMenuTapsTest, AnEmptyOfflineChapterListsNothingAndSaysNothing) {
  auto menu = openMenu("42", false);
  // 专题练习 → 第一专题 无内容: neither sub-chapters nor papers.
  menu->myTableView->simulateTapOnRow({3, 0});
  runFor(0.6);
  auto sub = pushed<SubSecondTheQuestionBankControllerViewController>(*menu);
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->Status, "2");
  EXPECT_EQ(sub->myTableView->numberOfRowsInSection(0), 0);
  EXPECT_FALSE(messageShowing());
}

// Each level posts its row's ClassTypeid with the top menu's flag 1. The replies chain 1001 → 1002
// → 1009, and the reply for 1009 lists papers with status 2.
TEST_F(BankMenuTapsTest, ThreeLevelsOnlineEachFetchedWithItsChapterAndTheMenusFlag) {
  menuReply(kOnlineMenu);
  // The route answers by the ClassTypeid in the body. Any other body, here the one for 1009, gets
  // the paper list.
  server_.route("POST", kGetTempPath, [](const RecordedRequest& request) {
    if (request.body.find("ClassTypeid=1001") != std::string::npos) {
      return TestResponse::text(R"({"status":1,"data":[{"Type":1,"typeName":"第一节","Name":"第一节","ClassTypeid":"1002"}]})",
                                "application/json; charset=utf-8");
    }
    if (request.body.find("ClassTypeid=1002") != std::string::npos) {
      return TestResponse::text(R"({"status":1,"data":[{"Type":1,"typeName":"一、要点","Name":"一、要点","ClassTypeid":"1009"}]})",
                                "application/json; charset=utf-8");
    }
    return TestResponse::text(R"({"status":2,"data":[{"typeName":"练习","Name":"练习","typeID":"5001","PaperType":"3"}]})",
                              "application/json; charset=utf-8");
  });
  auto menu = openMenu("41", true);
  std::shared_ptr<BankMenuScreen> level = menu;
  std::vector<std::shared_ptr<SubSecondTheQuestionBankControllerViewController>> levels;
  for (int depth = 0; depth < 3; ++depth) {
    SCOPED_TRACE(depth);
    level->myTableView->simulateTapOnRow({0, 0});
    // Each level's fetch is asynchronous, so the push is waited for before the level is read.
    ASSERT_TRUE(runUntil([&] { return static_cast<bool>(pushed<SubSecondTheQuestionBankControllerViewController>(*level)); }));
    runFor(0.5);
    auto next = pushed<SubSecondTheQuestionBankControllerViewController>(*level);
    EXPECT_EQ(next->otherArr, menu->otherArr);
    // Online the flag stays "1" at every depth, unlike the offline "F"-prefixed flags.
    EXPECT_EQ(next->str_flag, "1");
    EXPECT_EQ(next->myTableView->numberOfRowsInSection(0), 1);
    // At every level the pop-up's 错题重做 reaches WronredoLater, the later of the two rows with that
    // name.
    choose(*next, "错题重做");
    auto wrong = pushed<VC_WrongQuestions>(*next);
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->str_ModuleName, "WronredoLater");
    levels.push_back(next);
    level = next;
  }
  const auto sent = requestsTo(kGetTempPath);
  // Exactly one request per level is expected, so no level is fetched twice.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].body, "questionID=41&ClassTypeid=1001&flag=1");
  EXPECT_EQ(sent[1].body, "questionID=41&ClassTypeid=1002&flag=1");
  EXPECT_EQ(sent[2].body, "questionID=41&ClassTypeid=1009&flag=1");
  EXPECT_EQ(levels.back()->Status, "2");
  auto screen = tapPaper(*levels.back(), {0, 0});
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->str_questionID, "5001");
  // The questionsType is the paper's PaperType "3".
  EXPECT_EQ(screen->str_questionsType, "3");
  EXPECT_EQ(screen->str_isonline, "talvenor");
  EXPECT_EQ(cache_->str_testPaperName(), "练习");
  closeQuestionScreen(screen);
}

}  // namespace
}  // namespace talvenor::testing
