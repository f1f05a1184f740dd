// The results list and a paper's result page: finished papers and their
// scores in both modes, the time spent, the report per question type,
// review, and odd stored rows.
#include "practice/VC_Performance.h"

#include <gtest/gtest.h>

#include "shell/Unity.h"
#include "platform/ui/table_view_cell.h"
#include "store/TalvenorClient.h"
#include "user_rows_fixture.h"

namespace talvenor::testing {
namespace {

// The fixture builds on the user-rows fixture, which provides root_, cache_, insert and clearRows.
class PerformanceTest : public UserRowsTest {
 protected:
  // In these tests the mode is "talvenor" or "download", and it goes into str_isonline.
  std::shared_ptr<VC_Performance> openList(const std::string& mode) {
    auto list = std::make_shared<VC_Performance>();
    list->str_isonline = mode;
    list->str_ModuleName = "Statistics";
    // The cache exam id is 41, so paper Z of exam 42 from insertFinished never appears and the
    // list shows two rows.
    cache_->setStr_examid("41");
    cache_->setStr_menuName(kResultsTitle);
    Unity::pushToViewControllerCurrentViewController(root_, list, true, nullptr);
    runFor(0.5);
    return list;
  }

  // Taps the row and answers the result page it opened.
  std::shared_ptr<VC_PerDetail> openDetail(const std::shared_ptr<VC_Performance>& list, long row) {
    // Tapping a row adds the result page as a child of the list; the first VC_PerDetail found is
    // returned, or nullptr if the tap opened none.
    list->tab_showPerformance->simulateTapOnRow({0, row});
    runFor(0.5);
    for (const auto& child : list->childViewControllers()) {
      if (auto detail = std::dynamic_pointer_cast<VC_PerDetail>(child)) return detail;
    }
    return nullptr;
  }

  // The score text is read from the second subview of the cell's content view; "<no cell>" is
  // returned when the table gives no cell.
  static std::string scoreLine(const std::shared_ptr<VC_Performance>& list, long row) {
    auto cell = list->tab_showPerformance->cellForRowAtIndexPath({0, row});
    if (!cell) return "<no cell>";
    return std::static_pointer_cast<platform::Label>(cell->contentView()->subviews()[1])->text().value_or("");
  }

  // Each subview of the report's scroll view is read as one row and each of its subviews as a cell
  // label; the static cast assumes all of them are labels.
  static std::vector<std::vector<std::string>> reportRows(const VC_PerDetail& detail) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& view : detail.scr_showAchievement->subviews()) {
      std::vector<std::string> cells;
      for (const auto& label : view->subviews()) {
        cells.push_back(std::static_pointer_cast<platform::Label>(label)->text().value_or(""));
      }
      rows.push_back(cells);
    }
    return rows;
  }

  // Paper A: four single-choice questions, three right (1.5 + 1.5 + 1.5),
  // and an essay type of its own; paper B: one right question of 2.
  void insertFinished(const std::string& mode) {
    // The list counts three right single-choice rows at 1.5 each as a score of 4.50. The essay
    // row's times differ by 3725 s, and paper B's by 61 s.
    insert(mode, {{"41", "A", "Paper A", "1", "单项选择题", "1", "0", "1.5"},
                  {"41", "A", "Paper A", "2", "单项选择题", "1", "0", "1.5"},
                  {"41", "A", "Paper A", "3", "单项选择题", "1", "0", "1.5"},
                  {"41", "A", "Paper A", "4", "单项选择题", "2", "0", "1.5"},
                  {"41", "A", "Paper A", "5", "论述题", "0", "0", "10", "1700000000", "1700003725", "1"},
                  {"41", "B", "Paper B", "6", "判断题", "1", "0", "2", "1700000000", "1700000061", "1"},
                  {"42", "Z", "Paper Z", "7", "单项选择题", "1", "0", "50"}});
  }
};

// Both modes must show the same rows, scores, row heights and result-page header for the same
// stored rows.
TEST_F(PerformanceTest, ListAndResultPageShowTheSameScoreSumInBothModes) {
  struct Case {
    const char* mode;
    std::vector<std::string> rows;
    std::vector<std::string> scores;
  };
  // The start time is formatted by the client itself, so the score line and the result page are
  // compared against the same text.
  const std::string started = TalvenorClient::string_TimestampTransformToTime("1700000000");
  // Paper A scores 3 × 1.5 = 4.50, and paper B scores its one right question of 2, giving 2.00.
  for (const Case& c : {Case{"talvenor", {"[历年真题] Paper A", "[历年真题] Paper B"}, {"4.50", "2.00"}},
                        Case{"download", {"[历年真题] Paper A", "[历年真题] Paper B"}, {"4.50", "2.00"}}}) {
    SCOPED_TRACE(c.mode);
    insertFinished(c.mode);
    auto list = openList(c.mode);
    ASSERT_EQ(list->tab_showPerformance->numberOfRowsInSection(0), 2);
    for (long row = 0; row < 2; ++row) {
      EXPECT_EQ(list->rowText(row), c.rows[static_cast<std::size_t>(row)]);
      // The score line is "分数: ", the score, "分", four spaces and the start time.
      EXPECT_EQ(scoreLine(list, row), "分数: " + c.scores[static_cast<std::size_t>(row)] + "分    " + started);
      // Each row is 40 points taller than GetTheHeight reports for it.
      EXPECT_DOUBLE_EQ(list->tab_showPerformance->rectForRowAtIndexPath({0, row}).size.height,
                       list->GetTheHeight({0, row}) + 40);
    }
    auto detail = openDetail(list, 0);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->str_score, "4.50");
    EXPECT_EQ(detail->lab_minute->text(), "4.50分");
    // 1700003725 − 1700000000 = 3725 s, which is 1 h, 2 min (120 s) and 5 s.
    EXPECT_EQ(detail->lab_timecount->text(), "1小时2分钟5秒");
    EXPECT_EQ(detail->lab_time->text(), started);
    EXPECT_EQ(detail->lab_titt->text(), "Paper A");
    // The menu label shows the list row's bracketed prefix without its brackets.
    EXPECT_EQ(detail->lab_menu->text(), "历年真题");
    // The report and its background stay hidden until the report button is tapped.
    EXPECT_TRUE(detail->v_achievement->isHidden());
    EXPECT_TRUE(detail->v_bgView->isHidden());
    // Going back and clearing the rows lets the second mode start with no stored rows.
    list->back();
    runFor(0.5);
    clearRows();
  }
}

// Opening the report twice must give the same two rows, not repeat them.
TEST_F(PerformanceTest, TheReportCountsEachTypeAndShowsItsRowsOnceWhenReopened) {
  for (const std::string mode : {"talvenor", "download"}) {
    SCOPED_TRACE(mode);
    insertFinished(mode);
    auto list = openList(mode);
    auto detail = openDetail(list, 0);
    ASSERT_TRUE(detail);
    // Online a type's question count is its stored count ("1" for the
    // essay, none of it right); offline the rows of the type are counted.
    const std::vector<std::vector<std::string>> expected = {{"单项选择题", "4", "3", "1", "75%"},
                                                            {"论述题", "1", "0", "1", "0%"}};
    // In each visit, the columns are type, count, right, wrong and rate: single choice has 4
    // questions, 3 right, 1 wrong, and 3/4 = 75%.
    for (int visit = 0; visit < 2; ++visit) {
      detail->btn_report->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
      EXPECT_FALSE(detail->v_achievement->isHidden());
      // While the report is open the background shows at alpha 0.3.
      EXPECT_DOUBLE_EQ(detail->v_bgView->alpha(), 0.3);
      EXPECT_EQ(reportRows(*detail), expected);
      // Two rows of 30 points in a 270-wide view give a 270 × 60 content size, with the second row
      // at y = 30.
      EXPECT_EQ(detail->scr_showAchievement->contentSize(), (platform::Size{270, 60}));
      EXPECT_EQ(detail->scr_showAchievement->subviews()[1]->frame(), platform::Rect(0, 30, 270, 30));
      // Closing hides the report and its background once the half-second animation has passed.
      detail->btn_close->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
      runFor(0.5);
      EXPECT_TRUE(detail->v_achievement->isHidden());
      EXPECT_TRUE(detail->v_bgView->isHidden());
    }
    list->back();
    runFor(0.5);
    clearRows();
  }
}

// Only offline rows of the paper are counted here, with compose rows and sub-question rows set
// apart by PID and example_type.
TEST_F(PerformanceTest, TheReportCountsTheSubQuestionsOfACompose) {
  // Paper C: a compose question (20) of three sub-questions, one right,
  // one wrong, one left unanswered, beside a plain question left
  // unanswered; paper D: only a compose question's own row.
  insert("download", {{"41", "C", "Paper C", "20", "不定项选择题", "0", "0", "6"},
                      {"41", "C", "Paper C", "21", "单项选择题", "1", "0", "2"},
                      {"41", "C", "Paper C", "22", "单项选择题", "0", "0", "2"},
                      {"41", "C", "Paper C", "23", "多项选择题", "2", "0", "2"},
                      {"41", "C", "Paper C", "24", "单项选择题", "0", "0", "2"},
                      {"41", "D", "Paper D", "30", "不定项选择题", "0", "0", "6"}});
  // PID and example_type are set directly on the offline table in the documents database: every
  // row becomes single with PID 0, 20 and 30 become compose, and 21 to 23 become children of 20.
  auto file = SqlDatabase::databaseWithPath(sandbox_.documents() + "/TalvenorDB");
  ASSERT_TRUE(file->open());
  ASSERT_TRUE(file->executeUpdate("UPDATE tab_question_offline SET PID='0', example_type='single'"));
  ASSERT_TRUE(file->executeUpdate(
      "UPDATE tab_question_offline SET example_type='compose' WHERE question_id='20' OR question_id='30'"));
  // With status 1 right, 2 wrong and 0 unanswered, single choice in paper C is 21 right, 22
  // unanswered and 24 unanswered: a count of 3, 1 right, 1 wrong (only the plain 24), and 1/3 =
  // 33%.
  ASSERT_TRUE(file->executeUpdate(
      "UPDATE tab_question_offline SET PID='20' WHERE question_id IN ('21','22','23')"));
  file->close();
  struct Case {
    const char* paper;
    std::vector<std::vector<std::string>> rows;
  };
  // The compose question's own row is no question; its unanswered
  // sub-question is not wrong, the plain unanswered question is.
  for (const Case& c : {Case{"C", {{"单项选择题", "3", "1", "1", "33%"}, {"多项选择题", "1", "0", "1", "0%"}}},
                        Case{"D", {}}}) {
    SCOPED_TRACE(c.paper);
    // The result page is built without the list, given only its mode, a paper id and exam 41.
    auto detail = std::make_shared<VC_PerDetail>();
    detail->str_isonline = "download";
    detail->dict = platform::Dictionary::make({{"testpaper_id", platform::Value(c.paper)}});
    cache_->setStr_examid("41");
    // Reading view() loads the page, so btn_LookSporet can fill the report without a tap.
    detail->view();
    // Paper D holds only the compose row, so its report has no rows at all.
    detail->btn_LookSporet();
    EXPECT_EQ(reportRows(*detail), c.rows);
  }
}

// The stored count on the blank-filling row is "0", so no rate can be derived from it.
TEST_F(PerformanceTest, ATypeWithoutQuestionsRatesZero) {
  insert("talvenor", {{"41", "A", "Paper A", "1", "填空题", "0", "0", "1", "1", "2", "0"}});
  auto list = openList("talvenor");
  auto detail = openDetail(list, 0);
  ASSERT_TRUE(detail);
  detail->btn_LookSporet();
  // With a count of 0, right 0 and wrong 0, the rate shows 0%.
  EXPECT_EQ(reportRows(*detail), (std::vector<std::vector<std::string>>{{"填空题", "0", "0", "0", "0%"}}));
}

// Review opens the question screen in analysis mode for the paper of the tapped row, here row 1,
// paper B.
TEST_F(PerformanceTest, ReviewReopensThePaperOnTheQuestionScreen) {
  insertFinished("download");
  auto tabBar = platform::View::create();
  // A tab bar view is attached to the host so the test can see review hide it.
  host_->tabBar = tabBar;
  auto list = openList("download");
  auto detail = openDetail(list, 1);
  ASSERT_TRUE(detail);
  // A different paper id is stored first, so the check that it becomes "B" shows that review sets
  // it.
  cache_->setStr_testPaperID("another paper");
  detail->btn_review->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  // The question screen must be presented over the root controller, not pushed inside the list.
  auto screen = std::dynamic_pointer_cast<VC_Question>(root_->presentedViewController());
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->str_fromWhere, kResultsTitle);
  EXPECT_EQ(screen->str_menuType, kResultsTitle);
  EXPECT_EQ(screen->str_issend, "question");
  EXPECT_EQ(screen->str_isonline, "download");
  EXPECT_TRUE(screen->analysis);
  EXPECT_EQ(screen->str_MenuName, "Statistics");
  EXPECT_EQ(screen->str_questionID, "B");
  // The stored answers shown are those of the reviewed paper.
  EXPECT_EQ(cache_->str_testPaperID(), "B");
  EXPECT_TRUE(tabBar->isHidden());
  // The wait ends when the screen has no load queue or its queue is empty.
  runUntil([&] { return !screen->loadQueue() || screen->loadQueue()->operationCount() == 0; });
  runFor(0.5);
  // An alert shown by the question screen is closed with its first button before dismissing.
  if (alerts().front()) alerts().front()->pressButtonAtIndex(0);
  dismiss(screen);
}

// A missing title, a non-numeric score, empty or non-numeric times and a count of "x" must still
// give one list row and a result page.
TEST_F(PerformanceTest, OddRowsLeaveEmptyTitlesAndZeroTimes) {
  insert("talvenor", {{"41", "A", std::nullopt, "1", "单项选择题", "1", "0", "abc", "", "later", "x"}});
  auto list = openList("talvenor");
  ASSERT_EQ(list->tab_showPerformance->numberOfRowsInSection(0), 1);
  auto detail = openDetail(list, 0);
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->lab_titt->text(), "");
  // The times "" and "later" give 0 h 0 min 0 s, and the score "abc" shows as 0.00.
  EXPECT_EQ(detail->lab_timecount->text(), "0小时0分钟0秒");
  EXPECT_EQ(detail->lab_minute->text(), "0.00分");
  detail->btn_LookSporet();
  // The count cell shows "x" as stored, next to 1 right and −1 wrong, with a rate of 0%.
  EXPECT_EQ(reportRows(*detail), (std::vector<std::vector<std::string>>{{"单项选择题", "x", "1", "-1", "0%"}}));
  list->back();
  runFor(0.5);

  // A user id with no stored rows gives an empty list rather than someone else's rows.
  TalvenorClient::setUserinfo(platform::Dictionary::make({{"user_id", platform::Value("no/such")}}));
  auto empty = openList("talvenor");
  EXPECT_EQ(empty->tab_showPerformance->numberOfRowsInSection(0), 0);
}

}  // namespace
}  // namespace talvenor::testing
