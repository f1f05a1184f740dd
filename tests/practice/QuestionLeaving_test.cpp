// Leaving a question and a paper: the choices on the page are kept on
// every way off the question (previous, the card, hand-in, ending the
// exercise, back); a revisit of a paper's wrong questions keeps the
// paper's hand-in (times and score); and the bad input of a hand-in with
// nothing answered and of papers without a question to answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tools/SqlKit/sql_result_set.h"
#include "offline_paper_fixture.h"
#include "platform/ui/driver.h"
#include "store/Question.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"

namespace talvenor::testing {
namespace {

// 10004 is multiple choice (right answer "BCD"); 10001 single choice.
constexpr const char* kMultiFirstSet = R"({"keys":["丙","甲"],"list":{"丙":["10004","10005"],"甲":["10001"]}})";

class LeavingTest : public OfflinePaperTest {
 protected:
  // Opens the set on its first question, multiple choice, and chooses
  // letters on the page the way a finger does, without moving on.
  std::shared_ptr<VC_Question> openWithChoices(const std::string& issend, const std::string& letters) {
    auto screen = openSet(kMultiFirstSet, issend);
    show(screen, Talvenor_VorqDB::sampleDataBase("41")->getTestQuestionsofflineFromTestPaperod("", "10004"));
    std::string script;
    for (char letter : letters) script += std::string("questionPage.toggle('") + letter + "');";
    screen->web_questionView->stringByEvaluatingJavaScriptFromString(script);
    return screen;
  }

  // One column of a question's row of paper 6001.
  std::string stored(const std::string& id, const std::string& column) {
    auto file = SqlDatabase::databaseWithPath(sandbox_.documents() + "/TalvenorDB");
    EXPECT_TRUE(file->open());
    auto rows = file->executeQuery("SELECT " + column + " FROM tab_question_offline WHERE testpaper_id=6001 AND "
                                   "question_id=?",
                                   id);
    std::string value = rows && rows->next() ? rows->stringForColumnIndex(0).value_or("") : "<no row>";
    if (rows) rows->close();
    file->close();
    return value;
  }

  // Puts every row of paper 6001 back to unanswered.
  void forgetAnswers() {
    auto file = SqlDatabase::databaseWithPath(sandbox_.documents() + "/TalvenorDB");
    ASSERT_TRUE(file->open());
    ASSERT_TRUE(file->executeUpdate(
        "UPDATE tab_question_offline SET answer_choose='', ismake='0', isright='0' WHERE testpaper_id=6001"));
    file->close();
  }

  // Taps the front-most confirmation's button through the driver.
  bool confirmBy(const std::string& title) {
    auto alert = confirmation();
    if (!alert) return false;
    auto button = findButton(*alert, title);
    return button && platform::Driver().tap(button);
  }

  float score() { return TalvenorDB::sampleDataBase("")->getWrongOrCollectCountWithExamid("41", "6001", 3); }
};

TEST_F(LeavingTest, EveryWayOffAQuestionKeepsTheChoicesOnThePage) {
  struct Case {
    const char* name;
    const char* issend;                                        // which bar buttons show
    std::shared_ptr<platform::Button> VC_Question::*control;  // tapped to leave
    const char* confirm;                                       // the confirmation's button, if one comes
    bool written;                                              // stored, or kept in memory
  };
  const Case cases[] = {
      {"previous", "NO", &VC_Question::btn_PreQuestion, nullptr, false},
      {"the answer card", "NO", &VC_Question::btn_answerCard, nullptr, true},
      {"end the exercise", "NO", &VC_Question::btn_stopexuce, "确定", true},
      {"back", "NO", &VC_Question::btn_back, "确定", true},
      {"hand in", "YES", &VC_Question::btn_subMit, "确定", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = openWithChoices(c.issend, "BD");
    runFor(kMoveGuardSeconds);
    ASSERT_TRUE(platform::Driver().tap(screen.get()->*c.control));
    settle(screen);
    if (c.confirm) {
      ASSERT_TRUE(confirmBy(c.confirm));
    }
    runFor(1);
    takeMessage();
    if (c.written) {
      EXPECT_EQ(stored("10004", "answer_choose"), "BD");
      EXPECT_EQ(stored("10004", "isright"), "2");
    } else {
      auto record = screen->recordFor("10004");
      EXPECT_TRUE(record && record->str_choooseAnswer() == "BD");
    }
    if (root_->presentedViewController()) dismiss(screen);
    cache_->setMArr_answers(nullptr);
    forgetAnswers();
  }
}

TEST_F(LeavingTest, ARevisitOfTheWrongQuestionsKeepsThePapersHandIn) {
  // The paper handed in: 10001 right (1.5), 10002 wrong.
  auto paper = openSet(R"({"keys":["甲"],"list":{"甲":["10001","10002"]}})", "YES");
  cache_->setStr_startTime("1700000000");
  paper->saveTheChoose("C");
  paper->selectQuestionWithType("1.甲", 1);
  settle(paper);
  paper->saveTheChoose("B");
  ASSERT_TRUE(platform::Driver().tap(paper->btn_subMit));
  ASSERT_TRUE(confirmBy("确定"));
  settle(paper);
  runFor(1);
  ASSERT_TRUE(paper->analysis);
  dismiss(paper);
  const std::string started = stored("10001", "starttime"), ended = stored("10001", "endtime");
  ASSERT_EQ(started, "1700000000");
  ASSERT_FALSE(ended.empty());
  ASSERT_FLOAT_EQ(score(), 1.5f);

  // Later, the wrong question is done again, right, and the visit left.
  runFor(120);
  auto revisit = openScreen("download", "6001", "Wronredo", "NO");
  waitForLoad(revisit);
  settle(revisit);
  cache_->setStr_startTime("1800000000");
  ASSERT_EQ(revisit->currentQuestionId(), "10002");
  revisit->saveTheChoose("A");
  ASSERT_TRUE(platform::Driver().tap(revisit->btn_answerCard));  // the card stores the answers too
  runFor(0.5);
  ASSERT_TRUE(platform::Driver().tap(revisit->btn_back));
  ASSERT_TRUE(confirmBy("确定"));
  runFor(1);

  for (const char* id : {"10001", "10002", "10003"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(stored(id, "starttime"), started);
    EXPECT_EQ(stored(id, "endtime"), ended);
  }
  EXPECT_FLOAT_EQ(score(), 1.5f);
  EXPECT_EQ(TalvenorDB::sampleDataBase("")->SelectTheQuestionRightCount("41", "6001", "download"), 1);
  // The revisit's own answer is kept, and the question has left the wrong ones.
  EXPECT_EQ(stored("10002", "answer_choose"), "A");
  EXPECT_EQ(stored("10002", "isright"), TalvenorDB::kRightOnRevisit);
  EXPECT_EQ(TalvenorDB::sampleDataBase("")->getWrongOrCollectCountWithExamid("41", "6001", 1), 0);
}

TEST_F(LeavingTest, AHandInWithNothingAnsweredSaysSoAndWritesNothing) {
  struct Case {
    const char* name;
    bool byNext;  // Next on the last question instead of the hand-in button
  };
  for (const Case c : {Case{"hand-in button", false}, Case{"next on the last question", true}}) {
    SCOPED_TRACE(c.name);
    auto screen = openSet(R"({"keys":["甲"],"list":{"甲":["10001"]}})", "YES");
    screen->btn_tag->sendActionsForControlEvents(platform::kControlEventTouchUpInside);  // a mark is no answer
    runFor(kQuestionHintSeconds + kMoveGuardSeconds);
    ASSERT_TRUE(platform::Driver().tap(c.byNext ? screen->btn_nextQuestion : screen->btn_subMit));
    settle(screen);
    EXPECT_FALSE(confirmation());
    EXPECT_EQ(takeMessage(), kNothingAnsweredMessage);
    EXPECT_FALSE(screen->analysis);
    EXPECT_NE(stored("10001", "ismake"), "1");
    EXPECT_TRUE(TalvenorDB::sampleDataBase("")->getTestPapersWithExamid("41", "成绩统计")->empty());
    dismiss(screen);
    cache_->setMArr_answers(nullptr);
  }
}

TEST_F(LeavingTest, APaperWithoutAQuestionToAnswerSaysSo) {
  // Paper 7001 holds only a compose question without sub-questions; paper
  // 7002 holds nothing.
  auto bank = SqlDatabase::databaseWithPath(sandbox_.caches() + "/downloaded/41/vorq_update.db");
  ASSERT_TRUE(bank->open());
  ASSERT_TRUE(bank->executeUpdate("INSERT INTO tb_E_ExamPaperNode VALUES ('70011', '7001', '一、综合题', '1')"));
  ASSERT_TRUE(bank->executeUpdate("INSERT INTO tb_E_ExamPaperNodeQuestion VALUES ('7001', '70011', '17001', '1')"));
  ASSERT_TRUE(bank->executeUpdate("INSERT INTO tb_E_Question (QuestionID, QuestionCode, PID, QuestionTypeID, "
                                  "QuestionBaseTypeCode, QuestionScore, QuestionContent) VALUES ('17001', '1', '0', "
                                  "'4', 'compose', '6', '<p>资料</p>')"));
  ASSERT_TRUE(bank->executeUpdate("INSERT INTO tb_E_ExamPaperNode VALUES ('70021', '7002', '一、单项选择题', '1')"));
  bank->close();
  for (const char* paperId : {"7001", "7002"}) {
    SCOPED_TRACE(paperId);
    cache_->setStr_testPaperID(paperId);
    const auto shownBefore = alerts().history().size();
    auto screen = openScreen("download", paperId, "Examtest", "YES");
    waitForLoad(screen);
    ASSERT_EQ(alerts().history().size(), shownBefore + 1);
    EXPECT_EQ(takeMessage(), kNoQuestionsMessage);
    ASSERT_TRUE(platform::Driver().tap(screen->btn_subMit));
    EXPECT_EQ(takeMessage(), kNothingAnsweredMessage);
    EXPECT_FALSE(confirmation());
    EXPECT_TRUE(TalvenorDB::sampleDataBase("")->getTestPapersWithExamid("41", "成绩统计")->empty());
    // Its report has no type to count.
    EXPECT_TRUE(TalvenorDB::sampleDataBase("")->getTestReportWithExamid("41", paperId)->empty());
    dismiss(screen);
  }
}

}  // namespace
}  // namespace talvenor::testing
