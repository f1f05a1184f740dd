// Feedback on a question: the panel's closed frames, texts refused and
// sent as typed, no user, the fields the service receives, its replies and
// a failed request.
#include <gtest/gtest.h>

#include <string>

#include "online_question_fixture.h"
#include "platform/ui/device.h"
#include "platform/ui/driver.h"
#include "platform/ui/screen_dump.h"
#include "platform/ui/label.h"
#include "platform/ui/text_view.h"
#include "store/TalvenorClient.h"

namespace talvenor::testing {
namespace {

// Each case drives the screen as a fresh signed-in user. It opens the paper, sends text through
// the panel, then keeps only the posts made to the feedback path. Finally it reads the message box
// and closes it, so the next case starts with no alert in front.
class FeedbackTest : public OnlineQuestionTest {
 protected:
  // An online paper on its first question, "7", and a signed-in user.
  std::shared_ptr<VC_Question> openQuestion(const platform::DictionaryRef& user) {
    TalvenorClient::setUserinfo(user);
    // The user is set before the sheet is served and the paper opened. The sheet holds one section
    // with one question, id "7", which the send tests later expect as questionID.
    answerSheet(R"({"status":1,"data":{"keys":["单选题"],"list":{"单选题":["7"]}}})");
    auto screen = openPaper();
    // The replies are awaited and the screen settled before returning, so the question is on
    // screen when a test taps the feedback button.
    waitForReplies();
    settle(screen);
    return screen;
  }

  static platform::DictionaryRef user(const char* id, const char* name) {
    auto record = platform::Dictionary::make({{"user_id", platform::Value(id)}});
    // A null name leaves the user_name key out entirely rather than storing an empty string; the
    // "no user name" case relies on this and expects an empty ExamUserName.
    if (name) record->setObject(platform::Value(name), "user_name");
    return record;
  }

  // Types the text on the open panel and sends it.
  void send(const std::shared_ptr<VC_Question>& screen, const std::string& text) {
    screen->btn_feedBack->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    // The text is typed only once the panel is shown. A failed ASSERT here returns from send
    // alone, and the test then fails on the missing message.
    ASSERT_TRUE(runUntil([&] { return !screen->v_feedBack->isHidden(); }));
    screen->txt_feedContent->setText(text);
    screen->btn_feedBackSend->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  }

  std::vector<RecordedRequest> feedbackPosts() const {
    // The server keeps every request across loop cases, so callers compare counts taken before and
    // after a send rather than absolute numbers.
    std::vector<RecordedRequest> posts;
    for (const auto& request : server_.requests()) {
      if (request.path == kFeedbackPath) posts.push_back(request);
    }
    return posts;
  }

  // Waits for the message box and closes it; its message.
  std::string awaitMessage() {
    if (!runUntil([] { return alerts().hasAlert(); })) return "<none>";
    const std::string text = alerts().front()->promptMessage();
    alerts().front()->pressButtonAtIndex(0);
    return text;
  }
};

// Under virtual time: the panel's fades run at once.
class FeedbackPanelTest : public QuestionScreenTest {};

// The closed frame depends on both screen height and system version. On a 568-high screen it rests
// at y 100 under "6.1" and y 120 under "7.0". On a 480-high screen it rests at y 50 and y 70, with
// height 260 instead of 300.
TEST_F(FeedbackPanelTest, TheClosedPanelRestsByScreenAndSystem) {
  const struct {
    const char* name;
    double screenHeight;
    const char* system;
    platform::Rect closed;
  } cases[] = {
      {"4-inch, 6", 568, "6.1", platform::Rect(12, 100, 280, 300)},
      {"4-inch, 7", 568, "7.0", platform::Rect(12, 120, 280, 300)},
      {"3.5-inch, 6", 480, "6.1", platform::Rect(12, 50, 280, 260)},
      {"3.5-inch, 7", 480, "7.0", platform::Rect(12, 70, 280, 260)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Size and version are set before present(), so the screen lays out its panel with them.
    platform::Screen::mainScreen().setSize(platform::Size{320, c.screenHeight});
    platform::Device::currentDevice().setSystemVersion(c.system);
    auto screen = present();
    screen->btn_feedBack->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    runFor(0.5);
    EXPECT_FALSE(screen->v_feedBack->isHidden());
    EXPECT_EQ(screen->v_feedBack->alpha(), 1);
    EXPECT_FALSE(screen->v_bgView->isHidden());
    // Text typed before closing checks that closing does not clear it.
    screen->txt_feedContent->setText("kept");
    screen->btn_feedBackClose->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    runFor(0.5);
    EXPECT_EQ(screen->v_feedBack->frame(), c.closed);
    EXPECT_TRUE(screen->v_feedBack->isHidden());
    EXPECT_TRUE(screen->v_bgView->isHidden());
    EXPECT_EQ(screen->txt_feedContent->text(), "kept");  // for the next opening
    dismiss(screen);
  }
}

TEST_F(FeedbackPanelTest, ThePanelShowsInFrontOfThePresentedScreen) {
  auto screen = present();
  // Precondition: the root view has no window while the screen is presented. The later checks
  // therefore prove that the panel sits in the screen's own window.
  ASSERT_FALSE(root_->view()->window()) << "the root view stays in the window while the screen is presented";
  screen->btn_feedBack->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  runFor(0.5);
  EXPECT_EQ(screen->v_feedBack->window(), screen->view()->window());
  EXPECT_TRUE(platform::ScreenDump::isVisible(*screen->v_feedBack));
  EXPECT_TRUE(platform::ScreenDump::isVisible(*screen->v_bgView));
  // In front of the screen: its buttons take the user's taps.
  ASSERT_TRUE(platform::Driver().tap(screen->btn_feedBackClose));
  runFor(0.5);
  EXPECT_TRUE(screen->v_feedBack->isHidden());
  // A second opening finds it where it is.
  screen->btn_feedBack->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  runFor(0.5);
  EXPECT_TRUE(platform::ScreenDump::isVisible(*screen->v_feedBack));
  dismiss(screen);
}

// Only blank or whitespace-only text is refused. Text with a letter is sent untrimmed, so " a  "
// reaches FeedbackContent exactly as typed.
TEST_F(FeedbackTest, WhatIsSentAndWhatIsRefused) {
  server_.route("POST", kFeedbackPath, TestResponse::text(R"({"status":1})", "application/json"));
  const struct {
    const char* name;
    platform::DictionaryRef user;
    const char* text;
    const char* message;
    bool sent;
    const char* userName;  // as received
  } cases[] = {
      {"three spaces", user("5", "小明"), "   ", kEmptyFeedbackMessage, false, ""},
      {"empty", user("5", "小明"), "", kEmptyFeedbackMessage, false, ""},
      {"no user id", user("", "小明"), "题目有误", kFeedbackNeedsUserMessage, false, ""},
      {"a letter and spaces", user("5", "小明"), " a  ", "反馈成功！", true, "小明"},
      {"no user name", user("5", nullptr), "答案错了", "反馈成功！", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = openQuestion(c.user);
    const auto before = feedbackPosts().size();
    send(screen, c.text);
    EXPECT_EQ(awaitMessage(), c.message);
    if (!c.sent) {
      EXPECT_EQ(feedbackPosts().size(), before);
      // An empty text leaves the panel open (a close fades it at once);
      // without a user it closes.
      if (std::string(c.message) == kEmptyFeedbackMessage) {
        EXPECT_EQ(screen->v_feedBack->alpha(), 1);
      } else {
        EXPECT_TRUE(runUntil([&] { return screen->v_feedBack->isHidden(); }));
      }
    } else {
      ASSERT_EQ(feedbackPosts().size(), before + 1);
      const std::string body = feedbackPosts().back().body;
      EXPECT_EQ(formField(body, "questionID"), "7");
      EXPECT_EQ(formField(body, "ExamUserID"), "5");
      EXPECT_EQ(formField(body, "ExamUserName"), c.userName);
      // PaperID "P1" and QuestinPlanID "41" come from the fixture, not from the case; the field
      // names are matched as spelled.
      EXPECT_EQ(formField(body, "PaperID"), "P1");
      EXPECT_EQ(formField(body, "FeedbackContent"), c.text);
      EXPECT_EQ(formField(body, "QuestinPlanID"), "41");
      EXPECT_TRUE(runUntil([&] { return screen->v_feedBack->isHidden(); }));
    }
    // After every outcome, sent or refused, overlay 13 is gone and the sending flag is cleared.
    EXPECT_FALSE(overlayShown(13));
    EXPECT_FALSE(screen->sendFeedBack_post);
    close(screen);
  }
}

// A status of 1, whether a number or a string, counts as success. A status of 0, no status, or a
// non-JSON body each give "反馈失败". A connection dropped before headers gives the timed-out message
// instead.
TEST_F(FeedbackTest, RepliesAndFailures) {
  TestResponse dropped;
  dropped.drop = TestResponse::Drop::BeforeHeaders;
  const struct {
    const char* name;
    TestResponse reply;
    const char* message;
  } cases[] = {
      {"status 1", TestResponse::text(R"({"status":1})", "application/json"), "反馈成功！"},
      {"status \"1\"", TestResponse::text(R"({"status":"1","msg":null})", "application/json"), "反馈成功！"},
      {"status 0", TestResponse::text(R"({"status":0})", "application/json"), "反馈失败"},
      {"no status", TestResponse::text(R"({"msg":"nullable"})", "application/json"), "反馈失败"},
      {"not JSON", TestResponse::text("<html>oops</html>", "text/html"), "反馈失败"},
      {"connection dropped", dropped, kRequestTimedOutMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The route is replaced before the screen opens, so each case's send meets only its own reply.
    server_.route("POST", kFeedbackPath, c.reply);
    auto screen = openQuestion(user("5", "小明"));
    send(screen, "题目有误");
    EXPECT_EQ(awaitMessage(), c.message);
    EXPECT_FALSE(overlayShown(13));
    EXPECT_FALSE(screen->sendFeedBack_post);
    close(screen);
  }
}

}  // namespace
}  // namespace talvenor::testing
