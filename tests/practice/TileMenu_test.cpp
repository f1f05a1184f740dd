// The tile menu and the two plain lists: tiles and their routing, adding
// the bank to the user's banks, the chapter and paper list against an
// in-process administration service, and the flat paper list on a
// navigation controller.
#include "practice/VC_QuestionsIndex.h"

#include <gtest/gtest.h>

#include "bank_menu_fixture.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/string_drawing.h"
#include "platform/ui/table_view_cell.h"
#include "practice/VC_ChapterExercices.h"
#include "practice/VC_ExamPaperInfo.h"
#include "practice/VC_Performance.h"
#include "practice/VC_WrongQuestions.h"
#include "platform/foundation/file_manager.h"
#include "store/TalvenorClient.h"

namespace talvenor::testing {
namespace {

// The service path the online paper list posts to. The in-process server answers it in the tests
// below.
inline constexpr const char* kChaptersListPath = "/index.php/Admin/Question/getQuestionChaptersList";

// MenuManageButtonID is 100 plus flag, so flag 1 gives "101" and flag -1 gives "99", the menu ids
// the routing test expects.
platform::Value menuRow(const std::string& name, int flag, const std::string& module) {
  return platform::Value(platform::Dictionary::make({{"name", platform::Value(name)},
                                                     {"flag", platform::Value(flag)},
                                                     {"ModuleName", platform::Value(module)},
                                                     {"MenuManageButtonID", platform::Value(std::to_string(100 + flag))},
                                                     {"imgURL", platform::Value("")}}));
}

class TileMenuTest : public BankMenuTest {
 protected:
  // Online tiles come from the menu set in the cache ("talvenor"). Offline tiles come from the
  // downloaded bank ("download"). The half-second run lets the push and the layout finish.
  std::shared_ptr<VC_QuestionsIndex> openTiles(bool online) {
    auto tiles = std::make_shared<VC_QuestionsIndex>();
    tiles->str_tittle = "初级会计实务";
    tiles->str_lab_title = "在线练习";
    tiles->str_fromWhere = online ? "talvenor" : "download";
    tiles->question_size = "1.5M";
    tiles->question_count = "120";
    Unity::pushToViewControllerCurrentViewController(root_, tiles, true, nullptr);
    runFor(0.5);
    return tiles;
  }
  // Each tile is a view in the scroll view. Its first subview is the button and its second is the
  // name label.
  static std::vector<std::shared_ptr<platform::View>> tilesOf(const VC_QuestionsIndex& screen) {
    return screen.scr_showTypes->subviews();
  }
  static std::shared_ptr<platform::Button> buttonOf(const platform::View& tile) {
    return std::static_pointer_cast<platform::Button>(tile.subviews().front());
  }
  std::string takeAlert() {
    if (!runUntil([] { return alerts().hasAlert(); })) return "<none>";
    auto shown = alerts().front();
    const std::string text = shown->promptMessage();
    shown->pressButtonAtIndex(0);
    runFor(0.2);
    return text;
  }
};

TEST_F(TileMenuTest, SevenRowsMakeThreeLinesOfTiles) {
  auto menu = platform::Array::make();
  const char* names[] = {"章节练习", "模拟试卷", "历年真题", "错题重做", "我的收藏", "成绩统计", "考前冲刺"};
  for (int i = 0; i < 7; ++i) menu->addObject(menuRow(names[i], i + 1, "Examtest"));
  cache_->setMArr_showMenus(menu);
  cache_->setStr_examid_online("41");
  auto screen = openTiles(true);
  EXPECT_EQ(screen->lab_tittle->text(), "在线练习");
  EXPECT_EQ(cache_->mArr_showMenu(), menu);
  const auto tiles = tilesOf(*screen);
  ASSERT_EQ(tiles.size(), 7u);
  // Tiles are laid out three to a line, 100 apart from x 10 and 80 apart from y 20. Tile 4 is the
  // second of line two: (110, 100). Tile 6 opens line three: (10, 180). The content height is 3 ×
  // 80 = 240.
  EXPECT_EQ(tiles[0]->frame(), platform::Rect(10, 20, 100, 60));
  EXPECT_EQ(tiles[4]->frame(), platform::Rect(110, 100, 100, 60));
  EXPECT_EQ(tiles[6]->frame(), platform::Rect(10, 180, 100, 60));
  EXPECT_EQ(screen->scr_showTypes->contentSize(), (platform::Size{320, 240}));
  // The 40-point button is centred in the 100-wide tile at x 30. Its tag is the tile's index,
  // which routing reads back.
  EXPECT_EQ(buttonOf(*tiles[2])->frame(), platform::Rect(30, 0, 40, 40));
  EXPECT_EQ(buttonOf(*tiles[2])->tag(), 2);
  EXPECT_EQ(std::static_pointer_cast<platform::Label>(tiles[2]->subviews()[1])->text(), "历年真题");
  EXPECT_TRUE(screen->btn_sheng->isSelected());
  EXPECT_FALSE(screen->btn_down->isSelected());
}

TEST_F(TileMenuTest, TitlesRouteToTheListsOrToTheChapterList) {
  auto menu = platform::Array::make({menuRow("错题重做（本章）", -1, "Wronredo"), menuRow("我的收藏", -2, "FileManager"),
                                     menuRow("成绩统计", -3, "Statistics"), menuRow("章节练习", 1, "Chapter")});
  cache_->setMArr_showMenus(menu);
  cache_->setStr_examid_online("41");
  // The paper list pushed by the chapter tile gets an empty status-2 reply, so it loads without
  // rows.
  server_.route("POST", kGetTempPath, TestResponse::text(R"({"status":2,"data":[]})", "application/json; charset=utf-8"));
  auto screen = openTiles(true);
  const auto tiles = tilesOf(*screen);
  ASSERT_EQ(tiles.size(), 4u);

  buttonOf(*tiles[0])->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  runFor(0.5);
  auto wrong = pushed<VC_WrongQuestions>(*screen);
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->str_tittle, "错题重做（本章）");
  EXPECT_EQ(wrong->str_flag, "-1");
  // "99" is 100 plus the tile's flag of -1.
  EXPECT_EQ(wrong->str_menuID, "99");
  EXPECT_EQ(wrong->str_ModuleName, "Wronredo");

  // The Statistics tile pushes the results screen and records the tile's name as the current menu
  // name. The FileManager tile is not tapped.
  buttonOf(*tiles[2])->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  runFor(0.5);
  auto results = pushed<VC_Performance>(*screen);
  ASSERT_TRUE(results);
  EXPECT_EQ(results->str_ModuleName, "Statistics");
  EXPECT_EQ(cache_->str_menuName(), "成绩统计");

  // The Chapter tile pushes the paper list with the tile's name, flag, menu id and module. It is
  // online, and its level is empty.
  buttonOf(*tiles[3])->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  runFor(0.5);
  auto list = pushed<VC_ExamPaperInfo>(*screen);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->str_name, "章节练习");
  EXPECT_EQ(list->str_tittle, "章节练习");
  EXPECT_EQ(list->str_flag, "1");
  EXPECT_EQ(list->str_menuID, "101");
  EXPECT_EQ(list->ModuleName, "Chapter");
  EXPECT_EQ(list->str_isonline, "talvenor");
  EXPECT_TRUE(list->level.empty());
  EXPECT_EQ(cache_->str_menuName(), "章节练习");
}

TEST_F(TileMenuTest, OfflineTilesComeFromTheDownloadedBankAndAnEmptyMenuSaysSo) {
  auto screen = openTiles(false);
  EXPECT_EQ(screen->lab_tittle->text(), "初级会计实务");
  EXPECT_TRUE(screen->btn_down->isSelected());
  const auto tiles = tilesOf(*screen);
  // The fixture's downloaded bank gives six tiles, two lines, so the content is 2 × 80 = 160 high.
  ASSERT_EQ(tiles.size(), 6u);
  EXPECT_EQ(screen->scr_showTypes->contentSize(), (platform::Size{320, 160}));
  EXPECT_EQ(std::static_pointer_cast<platform::Label>(tiles[1]->subviews()[1])->text(), "章节练习");
  // The icons are not in the fixture bank's folder: no image.
  EXPECT_FALSE(buttonOf(*tiles[0])->imageForState(platform::kControlStateNormal));

  // A bank without a menu: the tile's tap says the download is incomplete.
  cache_->setStr_examid_offline("43");
  platform::Button stray(platform::ButtonType::Custom);
  screen->btn_selectedType(stray);
  EXPECT_EQ(takeAlert(), kMissingDownloadMessage);
}

TEST_F(TileMenuTest, OfflineIconsStayInTheBankFolder) {
  cache_->setStr_examid("41");
  TalvenorClient::setUserinfo(platform::Dictionary::make({{"user_id", platform::Value("7")}}));
  const std::string folder = sandbox_.caches() + "/7/downloaded/41";
  buildBankDatabase(folder);
  // Only one icon file exists, at the top of user 7's folder for bank 41.
  ASSERT_TRUE(platform::FileManager::defaultManager().createFileAtPath(folder + "/zhenti.png", {}, nullptr));
  struct Case {
    const char* imageUrl;
    bool found;
  };
  // Both the full image path and the bare name find that file. Empty, dot, parent-dot, slash-only
  // and missing names find nothing.
  for (const Case c : {Case{"images/menu/zhenti.png", true}, Case{"zhenti.png", true}, Case{"", false},
                       Case{"images/..", false}, Case{"images/.", false}, Case{"/", false}, Case{"missing.png", false}}) {
    SCOPED_TRACE(c.imageUrl);
    const auto path = VC_QuestionsIndex::offlineIconPath(c.imageUrl);
    EXPECT_EQ(path.has_value() && platform::FileManager::defaultManager().fileExistsAtPath(*path), c.found);
    if (path) {
      // In the user's bank folder or the shared one, never outside.
      EXPECT_NE(path->find("/downloaded/41/"), std::string::npos) << *path;
      EXPECT_EQ(path->find(".."), std::string::npos) << *path;
    }
  }
}

// The first tap posts the back-to-homework notification once, sets the host's exam id and switches
// its page to 1. It also leaves one bank entry in the cache, built from the fields openTiles set.
TEST_F(TileMenuTest, AddingTheBankOnceThenItIsTheUsers) {
  cache_->setMArr_showMenus(platform::Array::make());
  cache_->setStr_examid_online("41");
  auto screen = openTiles(true);
  EXPECT_FALSE(screen->btn_download->isHidden());
  int posted = 0;
  auto token = platform::NotificationCenter::defaultCenter()->addObserver(
      kBackToHomeworkNotification, nullptr, [&](const platform::Notification&) { ++posted; });
  screen->btn_download->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(host_->examid, "41");
  EXPECT_EQ(host_->pageChanges, (std::vector<long>{1}));
  ASSERT_TRUE(cache_->mArr_Info());
  ASSERT_EQ(cache_->mArr_Info()->count(), 1u);
  auto info = cache_->mArr_Info()->objectAtIndex(0).asDictionary();
  EXPECT_EQ(info->objectForKey("exam_id").stringValue(), "41");
  EXPECT_EQ(info->objectForKey("exam_name").stringValue(), "在线练习");
  EXPECT_EQ(info->objectForKey("size").stringValue(), "1.5M");
  EXPECT_EQ(info->objectForKey("count").stringValue(), "120");

  // The banks tab stores it; adding again is refused.
  TalvenorDB::sampleDataBase("")->insertInfoToDBWith(cache_->mArr_Info());
  screen->btn_download->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  EXPECT_EQ(takeAlert(), kBankAlreadyAddedMessage);
  EXPECT_EQ(posted, 1);
}

TEST_F(TileMenuTest, TabButtonsSwitchTheTabContainer) {
  cache_->setMArr_showMenus(platform::Array::make());
  auto screen = openTiles(true);
  // More, sheng and down switch the host to pages 2, 0 and 1. Each selects only itself.
  for (const auto& [button, tab] : {std::pair{screen->btn_more, 2L}, std::pair{screen->btn_sheng, 0L},
                                    std::pair{screen->btn_down, 1L}}) {
    button->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    EXPECT_EQ(host_->pageChanges.back(), tab);
    EXPECT_EQ(screen->btn_sheng->isSelected(), tab == 0);
    EXPECT_EQ(screen->btn_down->isSelected(), tab == 1);
    EXPECT_EQ(screen->btn_more->isSelected(), tab == 2);
  }
  // A button whose tag matches no tab changes nothing, so the host still has only the three page
  // changes.
  platform::Button other(platform::ButtonType::Custom);
  other.setTag(104);
  screen->btn_tabSelected(other);
  EXPECT_EQ(host_->pageChanges.size(), 3u);
}

class ExamPaperInfoTest : public TileMenuTest {
 protected:
  std::shared_ptr<VC_ExamPaperInfo> openList(const std::string& level) {
    cache_->setStr_examid("41");
    cache_->setStr_examid_online("41");
    auto list = std::make_shared<VC_ExamPaperInfo>();
    list->str_isonline = "talvenor";
    list->str_tittle = "章节练习";
    list->str_flag = "1";
    list->ModuleName = "Chapter";
    list->level = level;
    list->class_id = "1001";
    Unity::pushToViewControllerCurrentViewController(root_, list, true, nullptr);
    // Waits until no view tagged 11 remains under the root view, then a little longer so the reply
    // is applied before the checks.
    EXPECT_TRUE(runUntil([&] { return !root_->view()->viewWithTag(11); }));
    runFor(0.3);
    return list;
  }
};

TEST_F(ExamPaperInfoTest, RepliesAndTheBodiesTheServiceSaw) {
  struct Case {
    const char* name;
    std::string level;
    std::string reply;
    std::string status;
    long rows;
    const char* message;  // "" for none
  };
  // A status sent as a number or as a string is kept as the same text ("2"). Status 1 lists
  // sub-chapters and status 2 lists papers. An empty list alerts that the chapter is empty. Any
  // other status, or a reply that is not JSON, loads no rows and alerts a load failure. The
  // non-JSON reply leaves Status as "".
  const std::vector<Case> cases = {
      {"sub-chapters", "1", R"({"status":1,"data":[{"Name":"第一节","ClassTypeid":"1002","typeName":null}]})", "1", 1, ""},
      {"papers", "", R"({"status":"2","data":[{"typeName":"nullable 练习","typeID":"5001","PaperType":"3"}]})", "2", 1, ""},
      {"no rows", "0", R"({"status":2,"data":[]})", "2", 0, kEmptyChapterMessage},
      {"other status", "", R"({"status":0,"data":[{"Name":"x"}]})", "0", 0, kListLoadFailedMessage},
      {"not JSON", "", "<html>", "", 0, kListLoadFailedMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    chapterReply(c.reply);
    auto list = openList(c.level);
    EXPECT_EQ(list->Status, c.status);
    EXPECT_EQ(list->tab_showlist->numberOfRowsInSection(0), c.rows);
    if (*c.message) {
      EXPECT_EQ(takeAlert(), c.message);
    }
    // After each reply is handled, whether it succeeded or failed, the poster is cleared.
    EXPECT_FALSE(list->poster);
    const auto sent = requestsTo(kGetTempPath);
    ASSERT_FALSE(sent.empty());
    const std::string& body = sent.back().body;
    EXPECT_EQ(formField(body, "questionID"), "41");
    EXPECT_EQ(formField(body, "flag"), "1");
    // ClassTypeid is sent, carrying class_id, only for level "1". Other levels leave the field
    // out.
    EXPECT_EQ(formField(body, "ClassTypeid"), c.level == "1" ? "1001" : "<absent>");
    // Popping the list lets the next case push a fresh one against its own reply.
    list->back();
    runFor(0.5);
  }
}

TEST_F(ExamPaperInfoTest, RowsWrapByCharactersAndOpenDeeperLevelsOrPapers) {
  // A null typeName shows as empty row text, while the literal word "nullable" in a name is kept.
  chapterReply(R"({"status":2,"data":[{"typeName":"nullable 练习","typeID":"5001","PaperType":"3"},{"typeName":null,"typeID":"5002","PaperType":"1"}]})");
  auto list = openList("1");
  ASSERT_EQ(list->tab_showlist->numberOfRowsInSection(0), 2);
  EXPECT_EQ(list->rowText(0), "nullable 练习");
  EXPECT_EQ(list->rowText(1), "");
  // Empty text measures 20, which is just the row padding. A row is its text's character-wrapped
  // height at width 270 in Arial 15, plus 20.
  EXPECT_DOUBLE_EQ(list->getTheHeightWith(1), 20);
  const double text = platform::sizeWithFont("nullable 练习", platform::Font::fontWithName("Arial", 15),
                                             platform::Size{270, 100000}, platform::LineBreakMode::CharWrap)
                          .height;
  EXPECT_DOUBLE_EQ(list->tab_showlist->rectForRowAtIndexPath({0, 0}).size.height, text + 20);
  auto cell = list->tab_showlist->cellForRowAtIndexPath({0, 0});
  const auto& parts = cell->contentView()->subviews();
  ASSERT_EQ(parts.size(), 3u);
  // The 45-high arrow at x 290 is centred in the row: (h-45)/2. The one-point separator sits on
  // the row's last line, at y h-1 across the full width.
  EXPECT_EQ(parts[1]->frame(), platform::Rect(290, (text + 20 - 45) / 2, 16, 45));
  EXPECT_EQ(parts[2]->frame(), platform::Rect(0, text + 19, 320, 1));

  // A paper row presents the question screen with the row's typeID and PaperType, in the "NO" send
  // state, and stores the paper's name in the cache.
  list->tab_showlist->simulateTapOnRow({0, 0});
  auto screen = std::dynamic_pointer_cast<VC_Question>(root_->presentedViewController());
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->str_questionID, "5001");
  EXPECT_EQ(screen->str_questionsType, "3");
  EXPECT_EQ(screen->str_issend, "NO");
  EXPECT_EQ(cache_->str_testPaperName(), "nullable 练习");
  runUntil([&] { return !root_->view()->viewWithTag(11); });
  screen->dismissViewControllerAnimated(false);
  ASSERT_TRUE(runUntil([&] { return !root_->presentedViewController(); }));

  // A status-1 reply lists a sub-chapter. Tapping it pushes a deeper list that carries its
  // ClassTypeid as class_id, keeps level "1" and sets isJUmp.
  chapterReply(R"({"status":1,"data":[{"Name":"第一节","ClassTypeid":"1002"}]})");
  auto chapters = openList("1");
  chapters->tab_showlist->simulateTapOnRow({0, 0});
  ASSERT_TRUE(runUntil([&] { return static_cast<bool>(pushed<VC_ExamPaperInfo>(*chapters)); }));
  auto deeper = pushed<VC_ExamPaperInfo>(*chapters);
  EXPECT_EQ(deeper->class_id, "1002");
  EXPECT_EQ(deeper->level, "1");
  EXPECT_EQ(deeper->str_tittle, "章节练习");
  EXPECT_TRUE(deeper->isJUmp);
}

class ChapterExercicesTest : public TileMenuTest {
 protected:
  // The online flag is "2" and the offline one is "F102". The list sits on a navigation controller
  // presented from the root. Only online lists wait for the load and for the poster to clear.
  std::shared_ptr<VC_ChapterExercices> openList(bool online, const std::string& module = "Examtest") {
    cache_->setStr_examid("41");
    cache_->setStr_examid_offline("41");
    cache_->setStr_menuName("模拟试卷");
    list_ = std::make_shared<VC_ChapterExercices>();
    list_->str_isonline = online ? "talvenor" : "download";
    list_->str_tittle = "模拟试卷";
    list_->str_flag = online ? "2" : "F102";
    list_->str_ModuleName = module;
    navigation_ = platform::NavigationController::create(std::make_shared<platform::ViewController>());
    root_->presentViewController(navigation_, false);
    navigation_->pushViewController(list_, false);
    if (online) {
      EXPECT_TRUE(runUntil([&] { return !root_->view()->viewWithTag(11) && !list_->poster; }));
    }
    runFor(0.5);
    return list_;
  }
  std::shared_ptr<VC_ChapterExercices> list_;
  std::shared_ptr<platform::NavigationController> navigation_;
};

TEST_F(ChapterExercicesTest, OnlineAndOfflineRowsAndTheQuestionScreenPushed) {
  server_.route("POST", kChaptersListPath,
                TestResponse::text(R"({"status":1,"data":[{"typeName":"模拟一 nullable","typeID":"6001","PaperType":"2","testpaper_type":null}]})",
                                   "application/json; charset=utf-8"));
  // The online row comes from the service and the offline row from the fixture bank. In these two
  // rows the pushed screen is in the "YES" state for MenuLittle online and "NO" for Homework
  // offline. Only online carries the PaperType as its question type.
  for (const auto& [online, module, issend] :
       {std::tuple{true, "MenuLittle", "YES"}, std::tuple{false, "Homework", "NO"}}) {
    SCOPED_TRACE(online);
    auto list = openList(online, module);
    ASSERT_EQ(list->tab_shoowChapterList->numberOfRowsInSection(0), 1);
    EXPECT_EQ(list->rowText(0), online ? "模拟一 nullable" : "初级会计实务 模拟试卷（一）");
    list->tab_shoowChapterList->simulateTapOnRow({0, 0});
    runFor(0.6);
    auto screen = std::dynamic_pointer_cast<VC_Question>(navigation_->topViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->str_questionID, "6001");
    EXPECT_EQ(screen->str_questionsType, online ? "2" : "");
    EXPECT_EQ(screen->str_issend, issend);
    EXPECT_EQ(screen->str_menuType, "模拟试卷");
    EXPECT_EQ(screen->str_MenuName, module);
    EXPECT_TRUE(host_->tabBar->isHidden());
    // Only the online pass posts to the service, so one request is expected. Its type field is the
    // list's flag "2".
    if (online) {
      const auto sent = requestsTo(kChaptersListPath);
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(formField(sent[0].body, "questionID"), "41");
      EXPECT_EQ(formField(sent[0].body, "type"), "2");
    }
    // The question screen's loads are allowed to drain, and any alert they raise is dismissed,
    // before the presented stack is closed for the next pass.
    runUntil([&] { return !screen->loadQueue() || screen->loadQueue()->operationCount() == 0; });
    runFor(0.3);
    if (alerts().front()) alerts().front()->pressButtonAtIndex(0);
    root_->dismissViewControllerAnimated(false);
    runFor(0.6);
  }
}

// An empty list alerts that there are no sub-categories while the list stays on top. That alert's
// button pops it. A reply with status 0 and no data alerts a page-load failure instead.
TEST_F(ChapterExercicesTest, AMenuWithoutPapersSaysSoAndItsButtonPopsTheScreen) {
  server_.route("POST", kChaptersListPath, TestResponse::text(R"({"status":1,"data":[]})", "application/json"));
  auto list = openList(true);
  ASSERT_TRUE(runUntil([] { return alerts().hasAlert(); }));
  EXPECT_EQ(alerts().front()->promptMessage(), kNoSubCategoriesMessage);
  EXPECT_EQ(navigation_->topViewController(), list);
  alerts().front()->pressButtonAtIndex(0);
  runFor(0.6);
  EXPECT_NE(navigation_->topViewController(), list);
  root_->dismissViewControllerAnimated(false);
  runFor(0.6);

  server_.route("POST", kChaptersListPath, TestResponse::text(R"({"status":0})", "application/json"));
  openList(true);
  EXPECT_EQ(takeAlert(), kQuestionPageLoadFailedMessage);
}

}  // namespace
}  // namespace talvenor::testing
