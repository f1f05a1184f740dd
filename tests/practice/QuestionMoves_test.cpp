// Moving between the questions of a set: previous and next over sections,
// sub-sections (arrays and single ids) and an empty section, with titles
// and messages; the guard against quick taps; the multiple-choice answer
// collected on Next; an online move that waits for its question; the
// reveal; and rolling the stem pane.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "offline_paper_fixture.h"
#include "online_question_fixture.h"
#include "platform/ui/button.h"
#include "platform/ui/device.h"
#include "platform/ui/label.h"
#include "store/Question.h"
#include "store/TalvenorClient.h"

namespace talvenor::testing {
namespace {

class MovesTest : public OfflinePaperTest {};

// Sections: a plain list; an empty section; sub-sections holding an array
// and a single id; a last section.
constexpr const char* kShapedSet = R"({"keys":["甲","乙","丙","丁"],"list":{"甲":["10001","10002"],"乙":[],)"
                                   R"("丙":{"s1":["10004","10005"],"s2":"10006"},"丁":["10007"]}})";

TEST_F(MovesTest, NextAndPreviousWalkSectionsSubSectionsAndSkipAnEmptySection) {
  auto screen = openSet(kShapedSet);
  screen->lab_tittle->setText("甲");
  struct Step {
    const char* move;
    long section, index;
    const char* id;
    const char* title;
    const char* message;
  };
  const Step steps[] = {
      {"next", 0, 1, "10002", "甲", ""},
      {"next", 2, 0, "10004", "多项选择题", ""},  // the empty section is passed over
      {"next", 2, 1, "10005", "多项选择题", ""},
      {"next", 2, 2, "10006", "多项选择题", ""},  // the single id of the second sub-section
      {"next", 3, 0, "10007", "判断题", ""},
      {"next", 3, 0, "10007", "判断题", kLastQuestionMessage},
      {"next", 3, 0, "10007", "判断题", kLastQuestionMessage},  // saves at every tap, stays
      {"previous", 2, 2, "10006", "判断题", ""},                // the title is the new question's type
      {"previous", 2, 1, "10005", "判断题", ""},
      {"previous", 2, 0, "10004", "判断题", ""},
      {"previous", 0, 1, "10002", "单项选择题", ""},
      {"previous", 0, 0, "10001", "单项选择题", ""},
      {"previous", 0, 0, "10001", "单项选择题", kFirstQuestionMessage},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.move) + " to " + step.id);
    tap(screen, std::string(step.move) == "next" ? screen->btn_nextQuestion : screen->btn_PreQuestion);
    EXPECT_EQ(screen->curQtype, step.section);
    EXPECT_EQ(screen->curQNO, step.index);
    EXPECT_EQ(screen->currentQuestionId(), step.id);
    EXPECT_EQ(screen->lab_tittle->text(), step.title);
    EXPECT_EQ(takeMessage(), step.message);
    EXPECT_EQ(root_->view()->viewWithTag(kSetLoadingTag), nullptr);  // the Next overlay is gone
  }
  // The visit is still open: the practice set did not enter review.
  EXPECT_FALSE(screen->analysis);
  EXPECT_EQ(root_->presentedViewController(), screen);
}

TEST_F(MovesTest, AMoveWithoutALoadedSetSaysSo) {
  auto screen = present("download", "NO");
  for (const auto& button : {screen->btn_nextQuestion, screen->btn_PreQuestion}) {
    tap(screen, button);
    EXPECT_EQ(takeMessage(), kNoSetLoadedMessage);
    EXPECT_EQ(root_->view()->viewWithTag(kSetLoadingTag), nullptr);
  }
}

TEST_F(MovesTest, TapsWithinTheGuardMoveOnce) {
  auto screen = openSet(kShapedSet);
  runFor(kMoveGuardSeconds);
  screen->btn_nextQuestion->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  screen->btn_nextQuestion->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  runFor(kMoveGuardSeconds / 2);
  screen->btn_nextQuestion->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  settle(screen);
  EXPECT_EQ(screen->currentQuestionId(), "10002");
  EXPECT_FALSE(screen->handleQuestionReadFailed);
  runFor(kMoveGuardSeconds);  // the guard opens again
  EXPECT_TRUE(screen->handleQuestionReadFailed);
  screen->btn_nextQuestion->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  settle(screen);
  EXPECT_EQ(screen->currentQuestionId(), "10004");
}

TEST_F(MovesTest, NextRecordsTheLettersAMultipleChoicePageHolds) {
  // 10004 and 10005 are multiple choice.
  auto screen = openSet(R"({"keys":["丙"],"list":{"丙":["10004","10005","10001"]}})");
  screen->dict_curQuestion = Talvenor_VorqDB::sampleDataBase("41")->getTestQuestionsofflineFromTestPaperod("", "10004");
  screen->chooseQuestion();
  settle(screen);
  struct Case {
    const char* name;
    const char* script;    // run on the page before Next
    const char* recorded;  // none: no record for the question
  };
  const Case cases[] = {
      {"two letters", "questionPage.toggle('A'); questionPage.toggle('C');", "AC"},
      {"nothing chosen", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = screen->currentQuestionId();
    screen->web_questionView->stringByEvaluatingJavaScriptFromString(c.script);
    tap(screen, screen->btn_nextQuestion);
    auto record = screen->recordFor(id);
    if (c.recorded) {
      ASSERT_TRUE(record);
      EXPECT_EQ(record->str_choooseAnswer(), c.recorded);
    } else {
      EXPECT_FALSE(record);
    }
  }
}

TEST_F(MovesTest, TheRevealShowsTheAnswerOutsideReview) {
  // The analysis of 10001 names what only it says.
  constexpr const char* kAnalysisWords = "销售商品";
  auto screen = openSet(kShapedSet);
  EXPECT_EQ(screen->web_questionView->pageText().find(kAnalysisWords), std::string::npos);
  tap(screen, screen->btn_answer);
  EXPECT_NE(screen->web_questionView->pageText().find(kAnalysisWords), std::string::npos);
}

TEST_F(MovesTest, TheStemPaneRollsUpToAStripAndDownOverThePage) {
  // A 4-inch screen with system 7.
  platform::Screen::mainScreen().setSize(platform::Size{320, 568});
  platform::Device::currentDevice().setSystemVersion("7.0");
  auto screen = openSet(kShapedSet);
  const double height = TalvenorClient::getScreenHeight();  // 555
  tap(screen, screen->btn_readQuestion);
  EXPECT_TRUE(screen->btn_readQuestion->isSelected());
  EXPECT_EQ(screen->web_questionView->frame(), platform::Rect(0, 148, 320, height - 185));
  EXPECT_EQ(screen->v_foreQuestion->frame().origin.y + screen->v_foreQuestion->frame().size.height, 153);
  const platform::Rect page = screen->web_questionView->frame();
  tap(screen, screen->btn_readQuestion);
  EXPECT_FALSE(screen->btn_readQuestion->isSelected());
  EXPECT_EQ(screen->v_foreQuestion->frame(), platform::Rect(0, 102, 320, height - 147));
  EXPECT_EQ(screen->web_questionView->frame(), page);
}

// ---- Online ----

class OnlineMovesTest : public OnlineQuestionTest {};

TEST_F(OnlineMovesTest, APositionChangesOnlyWhenItsQuestionArrives) {
  answerSheet(R"({"status":1,"data":{"keys":["单选题","多选题"],"list":{"单选题":["1","2"],"多选题":["3"]}}})");
  int refusals = 1;
  server_.route("POST", kQuestionPath, [&refusals](const RecordedRequest& request) {
    const std::string id = formField(request.body, "id");
    if (id == "2" && refusals-- > 0) return TestResponse::text(R"({"status":0,"data":""})", "application/json");
    return TestResponse::text(questionReply(id), "application/json");
  });
  auto screen = openPaper();
  waitForReplies();
  settle(screen);
  ASSERT_EQ(screen->currentQuestionId(), "1");

  const auto next = [&] {
    runFor(kMoveGuardSeconds);
    screen->btn_nextQuestion->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    waitForReplies();
    settle(screen);
  };
  next();  // question 2 is refused: the page and the position stay on 1
  EXPECT_EQ(screen->curQNO, 0);
  EXPECT_EQ(screen->currentQuestionId(), "1");
  ASSERT_TRUE(alerts().front());
  alerts().front()->pressButtonAtIndex(0);
  next();  // the next move still lands on 2, not past it
  EXPECT_EQ(screen->curQNO, 1);
  EXPECT_EQ(screen->currentQuestionId(), "2");
  next();  // a new section: its name becomes the title with its question
  EXPECT_EQ(screen->curQtype, 1);
  EXPECT_EQ(screen->curQNO, 0);
  EXPECT_EQ(screen->lab_tittle->text(), "多选题");
  EXPECT_EQ(askedQuestions(), (std::vector<std::string>{"1", "2", "2", "3"}));
  close(screen);
}

}  // namespace
}  // namespace talvenor::testing
