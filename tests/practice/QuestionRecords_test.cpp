// Answer records: answering, marking, unmarking and favouriting in every
// order, with and without a stored row, in both data modes; the hint and
// its timer; the controls read back from records and from the database;
// and the earlier answer put back into the page.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "question_fixture.h"
#include "store/Question.h"

namespace talvenor::testing {
namespace {

// One step the user takes on the question on screen.
enum class Step { AnswerA, AnswerB, Mark, Favourite };

// One sequence of steps and the record fields expected after it. chosen is nullopt when the steps
// should leave no answer recorded.
struct RecordCase {
  const char* name;
  const char* storedStatus;  // nullptr: the question has no stored row
  std::vector<Step> steps;
  const char* status;
  const char* isright;
  const char* iscollect;
  std::optional<std::string> chosen;
};

class QuestionRecordsTest : public QuestionScreenTest {
 protected:
  // Presents the screen in the mode, on question "7" whose right answer is
  // "A", with a stored row when the case has one.
  std::shared_ptr<VC_Question> openQuestion(const std::string& mode, const char* storedStatus) {
    // The seeded row holds answer "B" with the flags that the seeded cases read back as wrong
    // ("2") and favourited ("1").
    if (storedStatus) storeRow(mode, "7", storedStatus, "B", "2", "1");
    auto screen = present(mode);
    // The right answer is "A", so AnswerA is recorded as right ("1") and AnswerB as wrong ("2").
    auto question = onlineQuestion("7", "single");
    question->setObject(platform::Value("7"), "QuestionID");
    question->setObject(platform::Value("A"), "StandardAnswer");
    question->setObject(platform::Value("0"), "PID");
    question->setObject(platform::Value("single"), "QuestionBaseTypeCode");
    screen->dict_curQuestion = question;
    return screen;
  }

  // Answers go straight through saveTheChoose, while mark and favourite are simulated taps on
  // their buttons, so they also raise the hint.
  static void take(VC_Question& screen, Step step) {
    switch (step) {
      case Step::AnswerA: screen.saveTheChoose("A"); break;
      case Step::AnswerB: screen.saveTheChoose("B"); break;
      case Step::Mark: screen.btn_tag->sendActionsForControlEvents(platform::kControlEventTouchUpInside); break;
      case Step::Favourite:
        screen.btn_collect->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
        break;
    }
  }
};

TEST_F(QuestionRecordsTest, RecordTransitionsInBothModes) {
  using S = Step;
  // The status codes in this table: "1" answered, "2" untouched, "3" marked, "4" answered and
  // marked. Worked row: Mark alone gives "3" with no answer. Answering B then moves it to "4",
  // with isright "2" and chosen "B". Unmarking an answered record returns it to "1".
  const RecordCase cases[] = {
      // Without a stored row, nothing counts as untouched.
      {"answer right", nullptr, {S::AnswerA}, "1", "1", "0", "A"},
      {"answer wrong then right", nullptr, {S::AnswerB, S::AnswerA}, "1", "1", "0", "A"},
      {"mark", nullptr, {S::Mark}, "3", "0", "0", std::nullopt},
      {"mark then answer keeps the mark", nullptr, {S::Mark, S::AnswerB}, "4", "2", "0", "B"},
      {"answer then mark", nullptr, {S::AnswerA, S::Mark}, "4", "1", "0", "A"},
      {"mark, unmark, mark", nullptr, {S::Mark, S::Mark, S::Mark}, "3", "0", "0", std::nullopt},
      {"answer, mark, unmark", nullptr, {S::AnswerA, S::Mark, S::Mark}, "1", "1", "0", "A"},
      {"favourite on and off", nullptr, {S::Favourite, S::Favourite}, "2", "0", "0", std::nullopt},
      {"favourite then answer", nullptr, {S::Favourite, S::AnswerA}, "1", "1", "1", "A"},
      {"answer then favourite", nullptr, {S::AnswerB, S::Favourite}, "1", "2", "1", "B"},
      // A stored row seeds the record: its answer, right flag and favourite.
      {"stored untouched, answer", "2", {S::AnswerA}, "1", "1", "1", "A"},
      {"stored answered, mark", "1", {S::Mark}, "4", "2", "1", "B"},
      {"stored marked, answer", "3", {S::AnswerA}, "4", "1", "1", "A"},
      {"stored untouched, mark then answer", "2", {S::Mark, S::AnswerA}, "4", "1", "1", "A"},
      {"stored answered, mark then answer", "1", {S::Mark, S::AnswerB}, "4", "2", "1", "B"},
      {"stored answered and marked, unmark", "4", {S::Mark}, "1", "2", "1", "B"},
      {"stored row, favourite off", "1", {S::Favourite, S::Favourite}, "1", "2", "1", "B"},
  };
  // Each case runs in both data modes and starts from an empty cache and a deleted database file.
  // That way no record or row from an earlier case leaks into the next one.
  for (const char* mode : {"talvenor", "download"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(mode) + ": " + c.name);
      MangerCache::clearMangerCache();
      TalvenorDB::clearDataBase();
      std::remove((sandbox_.documents() + "/TalvenorDB").c_str());
      cache_ = MangerCache::sampleMangerCacheWith(std::nullopt);
      cache_->setStr_examid_online("41");
      cache_->setStr_examid_offline("41");
      cache_->setStr_testPaperID("P1");
      auto screen = openQuestion(mode, c.storedStatus);
      // The controls start from the database, as when a question shows.
      screen->TheQuestionisCollected("7");
      for (Step step : c.steps) take(*screen, step);
      // However many steps a case takes, they all update one record for question "7" and never add
      // a second.
      ASSERT_EQ(cache_->mArr_answers()->size(), 1u);
      auto record = screen->recordFor("7");
      ASSERT_TRUE(record);
      EXPECT_EQ(record->str_status(), c.status);
      EXPECT_EQ(record->str_isright(), c.isright);
      EXPECT_EQ(record->str_iscollect(), c.iscollect);
      EXPECT_EQ(record->str_choooseAnswer(), c.chosen);
      // The score field reads "2" in every case, whether or not there is a stored row.
      EXPECT_EQ(record->str_fenshu(), "2");
      // The hint and its timer are cancelled before the screen is dismissed, so no hint from this
      // case is left showing into the next.
      screen->CacleTheAlert();
      dismiss(screen);
    }
  }
}

// The stored row already answers "B". Marking on screen and saving with the exam must keep "B" and
// the favourite, and store status "4".
TEST_F(QuestionRecordsTest, SavingAMarkKeepsTheStoredAnswer) {
  storeRow("talvenor", "7", "1", "B", "2", "1");
  auto screen = openQuestion("talvenor", nullptr);
  take(*screen, Step::Mark);
  // The save reads the exam id and end time from the cache, so they are set before it runs.
  cache_->setStr_examid("41");
  cache_->setStr_endTime("200");
  TalvenorDB::sampleDataBase("")->updateTab_question_onlineWithExam(cache_);
  auto db = TalvenorDB::sampleDataBase("");
  EXPECT_EQ(db->getAnswerWithQuestionid("7", "talvenor", "41", "P1"), "B");
  EXPECT_EQ(db->getTheQuestion_offlineMark("7", "talvenor", "41", "P1"), "4");
  EXPECT_TRUE(db->getTheQuestionCollected("7", "P1", "41", "talvenor"));
}

TEST_F(QuestionRecordsTest, TheHintShowsForOneAndAHalfSeconds) {
  auto screen = openQuestion("talvenor", nullptr);
  take(*screen, Step::Mark);
  ASSERT_TRUE(alerts().front());
  EXPECT_EQ(alerts().front()->promptTitle(), "标记成功！");
  EXPECT_TRUE(screen->btn_tag->isSelected());
  // At 1.4 s the hint is still up. After 0.2 s more (1.6 s in all) it has gone and the timer field
  // is cleared.
  clock_.advance(1.4);
  runFor(0);
  EXPECT_TRUE(alerts().front());
  clock_.advance(0.2);
  ASSERT_TRUE(runUntil([] { return !alerts().front(); }));
  EXPECT_FALSE(screen->timer);

  // A second tap replaces the hint still showing; one hint at a time.
  take(*screen, Step::Favourite);
  // The question is still marked, so this tap unmarks it. Favourite is on, so the collection label
  // offers to remove the favourite.
  take(*screen, Step::Mark);
  EXPECT_EQ(alerts().prompts().size(), 1u);
  EXPECT_EQ(alerts().front()->promptTitle(), "取消标记成功！");
  EXPECT_EQ(screen->collectionLabel->text(), "取消收藏");
  clock_.advance(1.5);
  ASSERT_TRUE(runUntil([] { return !alerts().front(); }));
}

TEST_F(QuestionRecordsTest, ControlsComeFromTheDatabaseAndThenTheRecord) {
  // The stored row is marked ("3") and favourited ("1"), so both controls start selected, each
  // with its "cancel" title.
  storeRow("talvenor", "7", "3", "", "0", "1");
  auto screen = openQuestion("talvenor", nullptr);
  screen->TheQuestionisCollected("7");
  EXPECT_TRUE(screen->btn_collect->isSelected());
  EXPECT_EQ(screen->collectionLabel->text(), "取消收藏");
  EXPECT_TRUE(screen->btn_tag->isSelected());
  EXPECT_EQ(screen->btn_tag->titleForState(platform::kControlStateNormal), "取消标记");

  take(*screen, Step::Mark);  // unmark
  take(*screen, Step::Favourite);  // off
  // After unmarking and removing the favourite, backMarkAndCollect rebuilds the controls from the
  // record rather than from the database row.
  screen->backMarkAndCollect();
  EXPECT_FALSE(screen->btn_tag->isSelected());
  EXPECT_FALSE(screen->btn_collect->isSelected());
  EXPECT_EQ(screen->collectionLabel->text(), "收藏");
  screen->CacleTheAlert();
}

TEST_F(QuestionRecordsTest, TheEarlierAnswerReturnsToItsPage) {
  auto screen = openQuestion("talvenor", nullptr);
  // "乙" and "甲" are the texts of options B and A in the fixture question. The tick shows which one
  // the page marks as chosen.
  show(screen, screen->dict_curQuestion);
  screen->saveTheChoose("B");
  show(screen, screen->dict_curQuestion);
  EXPECT_NE(screen->web_questionView->pageText().find("乙 ✓"), std::string::npos) << screen->web_questionView->pageText();

  // Once a save has emptied the records, the stored answer shows instead.
  storeRow("talvenor", "7", "1", "A", "1", "0");
  // With no records left in the cache, showing the question again falls back to the stored row's
  // answer "A".
  cache_->setMArr_answers(nullptr);
  show(screen, screen->dict_curQuestion);
  EXPECT_NE(screen->web_questionView->pageText().find("甲 ✓"), std::string::npos) << screen->web_questionView->pageText();
}

TEST_F(QuestionRecordsTest, AnAnswerWithQuotesReachesThePageAsData) {
  auto screen = openQuestion("talvenor", nullptr);
  // The answer holds a quote followed by a script call. The page must take it as text, so no alert
  // is ever recorded.
  screen->saveTheChoose("A');alert('x");
  show(screen, screen->dict_curQuestion);
  EXPECT_TRUE(alerts().history().empty());
}

TEST_F(QuestionRecordsTest, ChoosingOnThePageRecordsTheChoice) {
  auto screen = openQuestion("talvenor", nullptr);
  show(screen, screen->dict_curQuestion);
  // The tap travels from the page back to the screen asynchronously, hence the wait for the
  // record. B is wrong, so isright is "2".
  ASSERT_TRUE(screen->web_questionView->tapLinkWithText("B.乙"));
  ASSERT_TRUE(runUntil([&] { return screen->recordFor("7") != nullptr; }));
  EXPECT_EQ(screen->recordFor("7")->str_choooseAnswer(), "B");
  EXPECT_EQ(screen->recordFor("7")->str_isright(), "2");
}

}  // namespace
}  // namespace talvenor::testing
