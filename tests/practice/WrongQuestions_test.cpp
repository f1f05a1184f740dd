// The wrong-question and favourites lists: rows and counts from the
// per-user database in both modes, row heights, opening the question
// screen, deleting a row, and odd stored rows.
#include "practice/VC_WrongQuestions.h"

#include <gtest/gtest.h>

#include "shell/Unity.h"
#include "platform/ui/image_view.h"
#include "platform/ui/string_drawing.h"
#include "platform/ui/table_view_cell.h"
#include "store/TalvenorClient.h"
#include "user_rows_fixture.h"

namespace talvenor::testing {
namespace {

// Fixture for the wrong-question and favourites list: it pushes the list the way the menu does,
// reads back each row's text, and fills the per-user tables with a fixed set of papers.
class WrongQuestionsTest : public UserRowsTest {
 protected:
  // Pushes the list as the bank menu's pop-up entry does.
  std::shared_ptr<VC_WrongQuestions> open(const std::string& mode, const std::string& title) {
    auto list = std::make_shared<VC_WrongQuestions>();
    list->str_isonline = mode;
    list->str_tittle = title;
    // The wrong-questions title selects the "Wronredo" module and any other title selects
    // "FileManager"; the selection test later expects "FileManager" to reach the question screen.
    list->str_ModuleName = title == kWrongQuestionsTitle ? "Wronredo" : "FileManager";
    cache_->setStr_menuName(title);
    Unity::pushToViewControllerCurrentViewController(root_, list, true, nullptr);
    // Running the loop lets the push and the list's appearance finish, and the rows are read when
    // the list appears.
    runFor(0.5);
    return list;
  }

  static std::vector<std::string> texts(const std::shared_ptr<VC_WrongQuestions>& list) {
    std::vector<std::string> found;
    // The row count comes from the list's own data source on every pass, so the texts always match
    // what the table would show.
    for (long row = 0; row < list->tableViewNumberOfRowsInSection(*list->tab_showWrongQUestions, 0); ++row) {
      found.push_back(list->rowText(row));
    }
    return found;
  }

  // Bank 41 with papers A (two wrong, one favourite), B (one favourite),
  // C (nothing marked); bank 42 with its own paper A.
  void insertPapers(const std::string& mode) {
    // Fields are bank, paper id, paper name, question id, question type, isright and iscollect.
    // Only isright "2" counts as wrong: paper A has questions 1 and 2, so its count is 2.
    // Favourites come from iscollect "1": one each for papers A and B.
    insert(mode, {{"41", "A", "Paper A", "1", "单项选择题", "2", "1"},
                  {"41", "A", "Paper A", "2", "单项选择题", "2", "0"},
                  {"41", "A", "Paper A", "3", "单项选择题", "1", "0"},
                  {"41", "B", "Paper B", "4", "多项选择题", "1", "1"},
                  {"41", "C", "Paper C", "5", "单项选择题", "1", "0"},
                  {"42", "A", "Paper A", "6", "单项选择题", "2", "1"}});
  }
};

TEST_F(WrongQuestionsTest, RowsAndCountsComeFromTheTableOfTheMode) {
  struct Case {
    const char* mode;
    const char* title;
    std::vector<std::string> rows;
  };
  // Each mode expects the same rows, because both tables get identical papers. The bank 42 paper A
  // row never adds to the bank 41 counts.
  const std::vector<Case> cases = {
      {"talvenor", kWrongQuestionsTitle, {"[历年真题]Paper A（2）"}},
      {"talvenor", kFavouritesTitle, {"[历年真题]Paper A（1）", "[历年真题]Paper B（1）"}},
      {"download", kWrongQuestionsTitle, {"[历年真题]Paper A（2）"}},
      {"download", kFavouritesTitle, {"[历年真题]Paper A（1）", "[历年真题]Paper B（1）"}},
  };
  insertPapers("talvenor");
  // Filling both tables makes sure each mode reads only its own table; if both tables were read,
  // every count would double.
  insertPapers("download");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.title);
    auto list = open(c.mode, c.title);
    EXPECT_EQ(list->lab_tittle->text(), c.title);
    EXPECT_EQ(texts(list), c.rows);
    EXPECT_EQ(list->tab_showWrongQUestions->numberOfRowsInSection(0), static_cast<long>(c.rows.size()));
    // Rows are as high as their text in bold Helvetica 17 within 260, plus 30.
    const auto font = platform::Font::fontWithName("Helvetica-Bold", 17);
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
      // Expected height for a row: the wrapped text height within a width of 260 plus 30. A single
      // 20-point line, for example, gives 50.
      const double text = platform::sizeWithFont(c.rows[row], font, platform::Size{260, 10000},
                                                 platform::LineBreakMode::WordWrap)
                              .height;
      EXPECT_DOUBLE_EQ(list->tab_showWrongQUestions->rectForRowAtIndexPath({0, static_cast<long>(row)}).size.height,
                       text + 30);
    }
    auto cell = list->tab_showWrongQUestions->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    const auto& parts = cell->contentView()->subviews();
    // The cell holds four subviews: the time label at index 1, the delete icon at index 2, and a
    // view at index 3 whose top is the bottom of the time label.
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(std::static_pointer_cast<platform::Label>(parts[1])->text(),
              TalvenorClient::string_TimestampTransformToTime("1700000000"));
    EXPECT_EQ(parts[2]->frame(), platform::Rect(280, 22, 20, 20));
    // The icon's tag is 0 for row 0, which suggests it carries the row index that the delete tap
    // uses.
    EXPECT_EQ(parts[2]->tag(), 0);
    EXPECT_EQ(parts[3]->frame().origin.y, parts[1]->frame().maxY());
    // Going back and settling clears the stack, so the next case pushes onto the root again.
    list->back();
    runFor(0.5);
  }
}

TEST_F(WrongQuestionsTest, OnlineCountsPrintWithoutDecimalsAndLongTitlesWrap) {
  // The space between the two 60-character runs gives word wrapping a break point.
  const std::string longName = std::string(60, 'x') + " " + std::string(60, 'y');
  insert("talvenor", {{"41", "A", longName, "1", "单项选择题", "2", "0"},
                      {"41", "A", longName, "2", "单项选择题", "2", "0"},
                      {"41", "A", longName, "3", "单项选择题", "2", "0"}});
  auto list = open("talvenor", kWrongQuestionsTitle);
  ASSERT_EQ(texts(list).size(), 1u);
  EXPECT_TRUE(texts(list)[0].ends_with("（3）")) << texts(list)[0];
  // Taller than 30 plus two lines of 17 points, so the long title wraps over more than two lines.
  EXPECT_GT(list->tab_showWrongQUestions->rectForRowAtIndexPath({0, 0}).size.height, 30 + 17 * 2);
}

TEST_F(WrongQuestionsTest, APaperStaysListedOnlyWhileAQuestionIsStillWrong) {
  insertPapers("talvenor");
  auto list = open("talvenor", kWrongQuestionsTitle);
  ASSERT_EQ(texts(list).size(), 1u);
  // A later visit answers both right again; the list is read at appearance.
  auto file = SqlDatabase::databaseWithPath(sandbox_.documents() + "/TalvenorDB");
  ASSERT_TRUE(file->open());
  ASSERT_TRUE(file->executeUpdate("UPDATE tab_question_online SET isright='1' WHERE question_id='1'"));
  // Calling viewWillAppear reloads the rows. Paper A drops to a count of 1 and then vanishes once
  // no question in it is still wrong.
  list->viewWillAppear(false);
  EXPECT_EQ(texts(list), (std::vector<std::string>{"[历年真题]Paper A（1）"}));
  ASSERT_TRUE(file->executeUpdate("UPDATE tab_question_online SET isright='1' WHERE question_id='2'"));
  file->close();
  list->viewWillAppear(false);
  EXPECT_TRUE(texts(list).empty());
}

TEST_F(WrongQuestionsTest, SelectingARowOpensItsQuestionsOnTheQuestionScreen) {
  insertPapers("download");
  auto tabBar = platform::View::create();
  host_->tabBar = tabBar;
  auto list = open("download", kFavouritesTitle);
  // The menu name is changed first, so the test can check that tapping the row sets it back to the
  // list's title.
  cache_->setStr_menuName("something else");
  // Row 1 of the favourites list is paper B, whose id the screen and the cache must receive.
  list->tab_showWrongQUestions->simulateTapOnRow({0, 1});
  auto screen = std::dynamic_pointer_cast<VC_Question>(root_->presentedViewController());
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->str_issend, "NO");
  EXPECT_EQ(screen->str_fromWhere, kFavouritesTitle);
  EXPECT_EQ(screen->str_menuType, kFavouritesTitle);
  EXPECT_EQ(screen->str_isonline, "download");
  EXPECT_EQ(screen->str_questionID, "B");
  EXPECT_EQ(screen->str_MenuName, "FileManager");
  EXPECT_EQ(cache_->str_menuName(), kFavouritesTitle);
  EXPECT_EQ(cache_->str_testPaperID(), "B");
  EXPECT_TRUE(tabBar->isHidden());
  // Waits until the screen's load queue is gone or empty, then closes any message box it raised
  // before dismissing the screen.
  runUntil([&] { return !screen->loadQueue() || screen->loadQueue()->operationCount() == 0; });
  runFor(0.5);
  if (alerts().front()) alerts().front()->pressButtonAtIndex(0);
  dismiss(screen);
}

TEST_F(WrongQuestionsTest, DeletingClearsThatPaperOfThatBankAndWritesPendingAnswersInTheListsMode) {
  for (const std::string mode : {"talvenor", "download"}) {
    SCOPED_TRACE(mode);
    const std::string other = mode == "talvenor" ? "download" : "talvenor";
    insertPapers(mode);
    // The other mode's table gets the same papers, so the test can check that deleting leaves it
    // untouched.
    insertPapers(other);
    auto list = open(mode, kWrongQuestionsTitle);
    // An answer still pending for question 5 of paper C.
    auto record = std::make_shared<Question>();
    record->setStr_qid("5");
    record->setStr_choooseAnswer("B");
    record->setStr_isright("2");
    record->setStr_iscollect("0");
    record->setStr_status("1");
    record->setStr_fenshu("2");
    // A pending answer for paper C lies in the cache; deleting must write it to the table and then
    // drop it from the cache.
    cache_->setMArr_answers(std::make_shared<QuestionList>(QuestionList{record}));
    cache_->setStr_testPaperID("C");

    auto cell = list->tab_showWrongQUestions->cellForRowAtIndexPath({0, 0});
    auto icon = cell->contentView()->subviews()[2];
    ASSERT_EQ(icon->gestureRecognizers().size(), 1u);
    // Firing the icon's only gesture recognizer deletes row 0, paper A, the only paper in the
    // wrong-questions list.
    list->tapTheImage(*icon->gestureRecognizers()[0]);

    EXPECT_TRUE(texts(list).empty());
    EXPECT_EQ(list->tab_showWrongQUestions->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(cache_->mArr_answers());
    // Every wrong mark of paper A in bank 41 is cleared, favourites kept.
    EXPECT_EQ(column(mode, "41", "1", "isright"), "0");
    EXPECT_EQ(column(mode, "41", "2", "isright"), "0");
    EXPECT_EQ(column(mode, "41", "1", "iscollect"), "1");
    // The same paper id in bank 42 and the other mode's table are untouched.
    EXPECT_EQ(column(mode, "42", "6", "isright"), "2");
    EXPECT_EQ(column(other, "41", "1", "isright"), "2");
    // The pending answer reached this mode's table only.
    EXPECT_EQ(column(mode, "41", "5", "answer_choose"), "B");
    // Question 5 in the other mode's table keeps an empty answer_choose.
    EXPECT_EQ(column(other, "41", "5", "answer_choose"), "");
    list->back();
    runFor(0.5);
    // Clearing the rows lets the second mode start from empty tables.
    clearRows();
  }
}

TEST_F(WrongQuestionsTest, OddRowsAndAnUnopenableDatabaseGiveEmptyListsAndZeroCounts) {
  // The paper name is null and the trailing fields hold unusual values. The list still counts the
  // row and prints the name as "<null>".
  insert("talvenor", {{"41", "A", std::nullopt, "1", "单项选择题", "2", "1", "x", "", ""}});
  auto list = open("talvenor", kWrongQuestionsTitle);
  ASSERT_EQ(texts(list).size(), 1u);
  EXPECT_EQ(texts(list)[0], "[历年真题]<null>（1）");
  auto cell = list->tab_showWrongQUestions->cellForRowAtIndexPath({0, 0});
  ASSERT_TRUE(cell);

  // A title that is neither list: kind 0, nothing listed online.
  auto neither = open("talvenor", "其他");
  EXPECT_EQ(neither->listKind(), 0);
  EXPECT_TRUE(texts(neither).empty());

  // A user id containing a slash points the list at a database it cannot open, so reloading gives
  // no rows and a count of zero.
  TalvenorClient::setUserinfo(platform::Dictionary::make({{"user_id", platform::Value("no/such")}}));
  list->viewWillAppear(false);
  EXPECT_TRUE(texts(list).empty());
  EXPECT_EQ(list->tab_showWrongQUestions->numberOfRowsInSection(0), 0);
}

}  // namespace
}  // namespace talvenor::testing
