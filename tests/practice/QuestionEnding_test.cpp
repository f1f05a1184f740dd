// Ending a set: the back confirmation by module name, leaving a finished
// paper without asking, ending an exercise, handing in an exam paper into
// results review (also by Next on its last question) and leaving that
// review without a second save, cancelling, and a per-user database that
// does not take the save.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Tools/SqlKit/sql_result_set.h"
#include "offline_paper_fixture.h"
#include "store/Question.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"

namespace talvenor::testing {
namespace {

constexpr const char* kPaperSet = R"({"keys":["甲","乙"],"list":{"甲":["10001","10002"],"乙":["10006"]}})";

class EndingTest : public OfflinePaperTest {
 protected:
  // Answers the question on screen with a letter, as a page tap would.
  static void answer(const std::shared_ptr<VC_Question>& screen, const std::string& letters) {
    screen->saveTheChoose(letters);
  }

  // The stored row of a question of paper 6001: answer, ismake, start and
  // end times.
  std::vector<std::string> storedRow(const std::string& id) {
    auto file = SqlDatabase::databaseWithPath(sandbox_.documents() + "/TalvenorDB");
    EXPECT_TRUE(file->open());
    auto rows = file->executeQuery(
        "SELECT answer_choose, ismake, starttime, endtime FROM tab_question_offline WHERE testpaper_id=6001 AND "
        "question_id=?",
        id);
    std::vector<std::string> row;
    if (rows && rows->next()) {
      for (int column = 0; column < 4; ++column) row.push_back(rows->stringForColumnIndex(column).value_or(""));
    }
    file->close();
    return row;
  }

  // Every stored row of paper 6001, every column, by question id.
  std::vector<std::vector<std::string>> paperRows() {
    auto file = SqlDatabase::databaseWithPath(sandbox_.documents() + "/TalvenorDB");
    EXPECT_TRUE(file->open());
    auto rows = file->executeQuery("SELECT * FROM tab_question_offline WHERE testpaper_id=6001 ORDER BY question_id");
    std::vector<std::vector<std::string>> table;
    while (rows && rows->next()) {
      auto& row = table.emplace_back();
      for (int column = 0; column < rows->columnCount(); ++column) {
        row.push_back(rows->columnNameForIndex(column) + "=" + rows->stringForColumnIndex(column).value_or("NULL"));
      }
    }
    file->close();
    return table;
  }

  // "question row: column=before -> column=after" for every stored value
  // that differs between two readings of paperRows(); rows added or gone
  // count too.
  static std::vector<std::string> changes(const std::vector<std::vector<std::string>>& before,
                                          const std::vector<std::vector<std::string>>& after) {
    std::vector<std::string> found;
    if (before.size() != after.size()) {
      found.push_back("row count " + std::to_string(before.size()) + " -> " + std::to_string(after.size()));
    }
    for (std::size_t row = 0; row < std::min(before.size(), after.size()); ++row) {
      for (std::size_t column = 0; column < std::max(before[row].size(), after[row].size()); ++column) {
        const std::string was = column < before[row].size() ? before[row][column] : "(none)";
        const std::string is = column < after[row].size() ? after[row][column] : "(none)";
        if (was != is) found.push_back("row " + std::to_string(row) + ": " + was + " -> " + is);
      }
    }
    return found;
  }

  // Whether the confirmation has the title "温馨提示" and the question.
  static bool shows(const CustomAlertView& alert, const std::string& question) {
    const auto texts = labelTexts(alert);
    return std::find(texts.begin(), texts.end(), "温馨提示") != texts.end() &&
           std::find(texts.begin(), texts.end(), question) != texts.end();
  }

  std::size_t records() const { return cache_->mArr_answers() ? cache_->mArr_answers()->size() : 0; }

  bool closed() {
    runFor(1);
    return root_->presentedViewController() == nullptr;
  }
};

TEST_F(EndingTest, BackAsksByModuleNameAndCancellingWritesNothing) {
  const struct {
    const char* module;
    const char* question;
  } cases[] = {
      {"Examtest", "确认要交卷吗？"},
      {"Practicetest", "确认要交卷吗？"},
      {"MenuLittle", "确认要交卷吗？"},
      {"Chapter", "确认要结束练习吗？"},
      {"MenuAdd", "确认要结束练习吗？"},
      {"Homework", "确认要结束练习吗？"},
      {"我的收藏（模拟）", "确认要结束练习吗？"},
      {"错题重做", "确认要结束练习吗？"},
      {"FileManager", "确认要退出吗？"},
      {"Wronredo", "确认要退出吗？"},
  };
  auto screen = openSet(kPaperSet);
  answer(screen, "C");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    screen->str_MenuName = c.module;
    screen->back();
    auto alert = confirmation();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), kLeaveConfirmationTag);
    EXPECT_TRUE(shows(*alert, c.question));
    ASSERT_TRUE(press(*alert, "取消"));
    runFor(0.5);
    EXPECT_FALSE(confirmation());           // faded and gone
    EXPECT_NE(storedRow("10001")[1], "1");  // nothing written
    EXPECT_EQ(records(), 1u);               // the answer stays in memory
    EXPECT_EQ(root_->presentedViewController(), screen);
  }
}

TEST_F(EndingTest, AFinishedPaperLeavesWithoutAskingOrSaving) {
  auto screen = openSet(kPaperSet);
  answer(screen, "C");
  screen->str_MenuName = "Statistics";
  screen->back();
  EXPECT_FALSE(confirmation());
  EXPECT_EQ(records(), 0u);  // the list is dropped, unsaved
  EXPECT_TRUE(closed());
  EXPECT_NE(storedRow("10001")[1], "1");
}

TEST_F(EndingTest, EndingAnExerciseSavesAndCloses) {
  auto screen = openSet(kPaperSet);
  answer(screen, "C");
  screen->btn_stopexuce->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  auto alert = confirmation();
  ASSERT_TRUE(alert);
  EXPECT_TRUE(shows(*alert, "确认要结束练习吗!"));
  ASSERT_TRUE(press(*alert, "确定"));
  EXPECT_TRUE(closed());
  EXPECT_EQ(records(), 0u);
  const auto row = storedRow("10001");
  EXPECT_EQ(row[0], "C");
  EXPECT_EQ(row[1], "1");
  EXPECT_EQ(row[2], cache_->str_startTime().value_or("?"));  // set when the screen loaded
  EXPECT_FALSE(row[3].empty());
  EXPECT_NE(storedRow("10002")[1], "1");  // untouched: only the times
  EXPECT_EQ(storedRow("10002")[3], row[3]);
}

TEST_F(EndingTest, AHintStillShowingWhenTheScreenClosesGoesInItsTime) {
  auto screen = openSet(kPaperSet);
  screen->btn_tag->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  ASSERT_TRUE(alerts().front());
  EXPECT_EQ(alerts().front()->promptTitle(), "标记成功！");

  // The user ends the exercise at once; the closed screen is released, as
  // nothing holds a dismissed screen.
  screen->btn_stopexuce->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  ASSERT_TRUE(confirmation());
  ASSERT_TRUE(press(*confirmation(), "确定"));
  ASSERT_TRUE(closed());
  const std::weak_ptr<VC_Question> released = screen;
  screen.reset();
  ASSERT_TRUE(released.expired());

  runFor(kQuestionHintSeconds);
  EXPECT_FALSE(alerts().front()) << alerts().front()->promptTitle();
}

TEST_F(EndingTest, HandingInAnExamPaperEntersReviewOnTheFirstQuestion) {
  struct Case {
    const char* name;
    bool byNext;  // Next on the last question instead of the hand-in button
  };
  for (const Case c : {Case{"hand-in button", false}, Case{"next on the last question", true}}) {
    SCOPED_TRACE(c.name);
    auto screen = openSet(kPaperSet, "YES");
    answer(screen, "B");  // 10001, wrong
    if (c.byNext) {
      screen->curQtype = 1;
      screen->curQNO = 0;
      tap(screen, screen->btn_nextQuestion);
      EXPECT_FALSE(confirmation());
      EXPECT_EQ(takeMessage(), kLastQuestionMessage);
    } else {
      screen->btn_subMit->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
      auto alert = confirmation();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->tag(), kHandInConfirmationTag);
      EXPECT_TRUE(shows(*alert, "确认要提交答卷吗!"));
      ASSERT_TRUE(press(*alert, "确定"));
    }
    settle(screen);
    runFor(0.5);
    EXPECT_FALSE(confirmation());
    EXPECT_EQ(root_->presentedViewController(), screen);  // still open, under review
    EXPECT_TRUE(screen->analysis);
    EXPECT_EQ(screen->str_fromWhere, "成绩统计");
    EXPECT_EQ(screen->str_menuType, "成绩统计");
    EXPECT_EQ(screen->currentQuestionId(), "10001");
    EXPECT_EQ(screen->curQtype, 0);
    EXPECT_EQ(screen->curQNO, 0);
    EXPECT_EQ(storedRow("10001")[0], "B");
    // The page shows the analysis, and the earlier choice from the database.
    const std::string page = screen->web_questionView->pageText();
    EXPECT_NE(page.find("销售商品"), std::string::npos);
    EXPECT_NE(page.find("B"), std::string::npos);
    // The reveal does nothing more under review; leaving still asks.
    screen->str_MenuName = "Examtest";
    screen->back();
    ASSERT_TRUE(confirmation());
    ASSERT_TRUE(press(*confirmation(), "确定"));
    EXPECT_TRUE(closed());
  }
}

// A handed-in paper keeps the times, score and answers of its hand-in: a
// review that lasts, moves on from the last question and is left
// (confirmed) writes nothing, so the time spent on the paper does not grow.
TEST_F(EndingTest, TheReviewOfAHandedInPaperChangesNothingStored) {
  struct Case {
    const char* name;
    bool nextOnTheLastQuestion;  // before leaving
  };
  for (const Case c : {Case{"leaving", false}, Case{"next on the last question, then leaving", true}}) {
    SCOPED_TRACE(c.name);
    auto screen = openSet(kPaperSet, "YES");
    answer(screen, "C");  // 10001, right
    screen->btn_subMit->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    ASSERT_TRUE(confirmation());
    ASSERT_TRUE(press(*confirmation(), "确定"));
    settle(screen);
    runFor(0.5);
    ASSERT_TRUE(screen->analysis);
    const auto handedIn = paperRows();
    ASSERT_FALSE(handedIn.empty());
    const auto row = storedRow("10001");
    ASSERT_EQ(row[0], "C");
    ASSERT_FALSE(row[3].empty());
    const float score = TalvenorDB::sampleDataBase("")->getWrongOrCollectCountWithExamid("41", "6001", 3);
    EXPECT_EQ(score, 1.5f);

    clock_.advance(25 * 60);  // the user reviews for 25 minutes
    if (c.nextOnTheLastQuestion) {
      screen->curQtype = 1;
      screen->curQNO = 0;
      tap(screen, screen->btn_nextQuestion);
      EXPECT_EQ(takeMessage(), kLastQuestionMessage);
      EXPECT_TRUE(screen->analysis);
      EXPECT_EQ(screen->currentQuestionId(), "10001");  // the review starts over
      EXPECT_EQ(changes(handedIn, paperRows()), std::vector<std::string>{});
    }
    screen->str_MenuName = "Examtest";
    screen->back();
    ASSERT_TRUE(confirmation());
    ASSERT_TRUE(press(*confirmation(), "确定"));
    EXPECT_TRUE(closed());
    EXPECT_EQ(changes(handedIn, paperRows()), std::vector<std::string>{});
    EXPECT_EQ(storedRow("10001"), row);
    EXPECT_EQ(TalvenorDB::sampleDataBase("")->getWrongOrCollectCountWithExamid("41", "6001", 3), score);
  }
}

TEST_F(EndingTest, ASaveTheDatabaseDoesNotTakeKeepsAnswersAndScreen) {
  auto screen = openSet(kPaperSet, "YES");
  answer(screen, "C");
  // A user whose database cannot be opened.
  TalvenorClient::setUserinfo(platform::Dictionary::make({{"user_id", platform::Value("no/such")}}));
  struct Case {
    const char* name;
    std::shared_ptr<platform::Button> button;
    const char* confirm;
  };
  for (const Case& c : {Case{"hand in", screen->btn_subMit, "确定"}, Case{"back", screen->btn_back, "确定"}}) {
    SCOPED_TRACE(c.name);
    c.button->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    ASSERT_TRUE(confirmation());
    ASSERT_TRUE(press(*confirmation(), c.confirm));
    EXPECT_EQ(takeMessage(), kSaveFailedMessage);
    runFor(0.5);
    EXPECT_FALSE(confirmation());
    EXPECT_EQ(records(), 1u);
    EXPECT_FALSE(screen->analysis);
    EXPECT_EQ(root_->presentedViewController(), screen);
  }
  // Next on the last question says the same and stays.
  screen->curQtype = 1;
  tap(screen, screen->btn_nextQuestion);
  EXPECT_EQ(takeMessage(), kSaveFailedMessage);
  EXPECT_EQ(records(), 1u);
  // With the user's database back, the answers kept are saved.
  TalvenorClient::setUserinfo(platform::Dictionary::make({{"user_id", platform::Value("")}}));
  screen->btn_stopexuce->setHidden(false);
  screen->btn_stopexuce->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  auto alert = confirmation();
  ASSERT_TRUE(alert);
  ASSERT_TRUE(press(*alert, "确定"));
  EXPECT_EQ(storedRow("10001")[0], "C");
}

TEST_F(EndingTest, TheAnswerCardKeepsTheAnswersItsSaveDidNotStore) {
  auto screen = openSet(kPaperSet, "YES");
  answer(screen, "C");
  auto toggleCard = [&] {
    screen->btn_answerCard->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    runFor(0.5);
  };
  // A user whose database cannot be opened: the card opens, the answer stays.
  TalvenorClient::setUserinfo(platform::Dictionary::make({{"user_id", platform::Value("no/such")}}));
  TalvenorDB::clearDataBase();
  toggleCard();
  EXPECT_TRUE(screen->btn_answerCard->isSelected());
  EXPECT_EQ(records(), 1u);
  toggleCard();
  // With the user's database back, the next opening stores it.
  TalvenorClient::setUserinfo(platform::Dictionary::make({{"user_id", platform::Value("")}}));
  TalvenorDB::clearDataBase();
  toggleCard();
  EXPECT_EQ(records(), 0u);
  EXPECT_EQ(storedRow("10001")[0], "C");
}

}  // namespace
}  // namespace talvenor::testing
