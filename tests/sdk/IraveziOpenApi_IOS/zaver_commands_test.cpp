// The simulated ZAver application answers the story share (command 1) and
// the three social-dialog commands with an archived response under
// "response_data", which reaches the session delegate by the command.
#include <gtest/gtest.h>

#include "open_api_fakes.h"
#include "open_url_entry.h"
#include "peerapps/zaver_application.h"
#include "platform/foundation/collections.h"
#include "platform/ui/application.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Dictionary;

// Each test gets a fresh application whose delegate sends every opened URL to the SDK. The app id
// is registered with a fake client and delegate that share log_, and ZAver version 5 is installed.
// The application is reset before its delegate is set, and the parameters are cleared before
// registerApp.
class ZAverCommandsTest : public SandboxTest {
 protected:
  ZAverCommandsTest() {
    platform::Application::reset();
    platform::Application::sharedApplication()->setDelegate(std::make_shared<OpenURLEntry>());
    OpenApi::clearParam();
    OpenApi::registerApp("107364825", delegate_, client_);
    // EXPECT rather than ASSERT, since a constructor cannot return early. A failed install still
    // fails the test.
    EXPECT_TRUE(zaver_.installVersion(5));
  }
  ~ZAverCommandsTest() override {
    OpenApi::clearParam();
    platform::Application::reset();
  }

  // The request has reached ZAver once the simulated application holds a pending sign-on. This
  // waits for that, or gives up when runUntil does.
  bool sent() {
    return runUntil([&] { return zaver_.pendingSignOn().has_value(); });
  }

  VirtualClock clock_;
  peerapps::ZAverApplication zaver_;
  std::shared_ptr<Log> log_ = std::make_shared<Log>();
  std::shared_ptr<FakeLoginObject> client_ = std::make_shared<FakeLoginObject>(log_);
  std::shared_ptr<FakeSessionDelegate> delegate_ = std::make_shared<FakeSessionDelegate>(log_);
};

TEST_F(ZAverCommandsTest, StoryAndDialogCommandsAreAnsweredByName) {
  struct Case {
    const char* name;
    const char* command;  // "1": the story share
    std::string appId;
    bool send;
    const char* heard;
    int retCode;
    const char* typeId;
  };
  // The appid "999" differs from the registered id. Even when sent, that case is expected to come
  // back as retCode 1 with the cancelled detail code, like a story the user cancelled.
  const Case cases[] = {
      {"story sent", "1", "107364825", true, "sendStoryResponse seq 0", 0, nullptr},
      {"story cancelled", "1", "107364825", false, "sendStoryResponse seq 0", 1, nullptr},
      {"challenge sent", "AppChallenge", "107364825", true, "responseDidReceived AppChallenge seq 0", 0, "53"},
      {"invitation of another app", "AppInvitation", "999", true, "responseDidReceived AppInvitation seq 0", 1,
       nullptr},
      {"gift sent", "AppGiftRequest", "107364825", true, "responseDidReceived AppGiftRequest seq 0", 0, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is cleared for each case, so front() is the first line this case produced.
    log_->clear();
    auto params = Dictionary::make({{"appid", c.appId}, {"title", "t"}});
    // typeid is added only when the case has one. The echoed reply is then expected to carry it,
    // or an empty string.
    if (c.typeId) params->setObject(c.typeId, "typeid");
    // Command "1" goes through the story-share call, and every other command goes through
    // sendCommandToZAver. Both must report that they sent.
    ASSERT_TRUE(std::string(c.command) == "1" ? OpenApi::shareWithZAverWithData(params)
                                              : OpenApi::sendCommandToZAver(c.command, params));
    ASSERT_TRUE(sent());
    EXPECT_EQ(zaver_.pendingSignOn()->command, c.command);
    std::string error;
    // answer(false) plays the user cancelling in ZAver. The reply then travels back through
    // OpenURLEntry to the delegate.
    ASSERT_TRUE(zaver_.answer(c.send, &error)) << error;
    ASSERT_TRUE(runUntil([&] { return !log_->empty(); }));
    EXPECT_EQ(log_->front(), c.heard);
    ASSERT_TRUE(delegate_->last);
    EXPECT_EQ(delegate_->last->retCode(), c.retCode);
    const auto reply = delegate_->last->jsonResponse();
    ASSERT_TRUE(reply);
    // A success is checked by the echoed command and typeid, a failure by ZAver's cancelled detail
    // code.
    if (c.retCode == 0) {
      EXPECT_EQ(reply->stringForKey("command"), c.command);
      EXPECT_EQ(reply->stringForKey("typeid"), c.typeId ? c.typeId : "");
    } else {
      EXPECT_EQ(delegate_->last->detailRetCode(), peerapps::ZAverApplication::kCancelledCode);
    }
  }
}

// A command ZAver does not know still arrives as pending, but answering it fails with a named
// error. The second answer is expected to fail too, since the refused command is no longer
// waiting.
TEST_F(ZAverCommandsTest, CommandsItDoesNotTakeAreNotAnswered) {
  ASSERT_TRUE(OpenApi::sendCommandToZAver("AppOther", Dictionary::make({{"appid", "107364825"}})));
  ASSERT_TRUE(sent());
  std::string error;
  EXPECT_FALSE(zaver_.answer(true, &error));
  EXPECT_EQ(error, "ZAver does not take the command AppOther");
  EXPECT_FALSE(zaver_.answer(true, &error)) << "nothing waits";
}

}  // namespace
}  // namespace talvenor::testing
