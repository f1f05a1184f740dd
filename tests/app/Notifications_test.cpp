// Remote notifications and becoming active: the launch from a
// notification, the pending-reply poll's timing, and the reply detail.
#include <gtest/gtest.h>

#include "shell/ReplyValue.h"
#include "launch_fixture.h"
#include "platform/foundation/error.h"
#include "store/TalvenorClient.h"

namespace talvenor::testing {
namespace {

using platform::Dictionary;
using platform::Value;

constexpr const char* kDetailPath = "/Virude/ajax/GetUserFeedbackDetail.ashx";

class NotificationsTest : public LaunchTest {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    TalvenorClient::setUserinfo(Dictionary::make({{"user_id", Value("42")}}));
    platform::UserDefaults::standardUserDefaults()->setObject(Value("NOT"), kIsFirstDefaultsKey);
  }

  static platform::DictionaryRef replyPayload(const std::string& id) {
    return Dictionary::make({{"aps", Dictionary::make({{"PushType", Value(1)}, {"Id", Value(id)}})}});
  }

  void reactivate() {
    app()->resignActive();
    app()->becomeActive();
  }

  VirtualClock clock_;
};

TEST_F(NotificationsTest, ALaunchFromANotificationFetchesItsDetailOnceOnBecomingActive) {
  Counter poll("handleThePassOverNotifys");
  Counter redDot("addRedPointHint");
  Counter received("receiveTheRemoteNotification");
  // The store names this version, so the settings tab adds no version dot.
  standin::Knob sameVersion;
  sameVersion.pathPrefix = "/lookup";
  sameVersion.reply = standin::CannedReply{200, "application/json", R"({"resultCount":1,"results":[{"version":"1.0.0"}]})"};
  server_->knobs().add(sameVersion);
  app()->setApplicationIconBadgeNumber(3);
  ASSERT_TRUE(app()->launch(
      Dictionary::make({{platform::kApplicationLaunchOptionsRemoteNotificationKey, Value(replyPayload("7"))}})));
  EXPECT_EQ(app()->applicationIconBadgeNumber(), 0);
  EXPECT_FALSE(delegate_->isNofityComing());  // launching made it active: the fetch has started
  ASSERT_TRUE(runUntil([&] { return received.count == 1; }));
  // The shell's own, then the settings tab's for its feedback entry.
  EXPECT_EQ(redDot.count, 2);
  EXPECT_EQ(requestsTo(kDetailPath), 1u);
  EXPECT_EQ(server_->requests().to(kDetailPath).front().fields.at(0), (std::pair<std::string, std::string>{"id", "7"}));
  // The body is the form builder's, field for field.
  EXPECT_EQ(server_->requests().to(kDetailPath).front().body, "id=7");
  EXPECT_EQ(replyField(delegate_->pushUserInfoNew(), "id").stringValue(), "7");

  // No poll was scheduled, and a later activation with the badge at 0 and
  // notifications on posts nothing and fetches nothing.
  clock_.advance(10);
  reactivate();
  clock_.advance(10);
  runFor(0);
  EXPECT_EQ(poll.count, 0);
  EXPECT_EQ(requestsTo(kDetailPath), 1u);
}

TEST_F(NotificationsTest, ANormalLaunchPollsAfterFiveSeconds) {
  Counter poll("handleThePassOverNotifys");
  ASSERT_TRUE(app()->launch());
  clock_.advance(4.9);
  runFor(0);
  EXPECT_EQ(poll.count, 0);
  clock_.advance(0.1);
  ASSERT_TRUE(runUntil([&] { return poll.count == 1; }));
}

TEST_F(NotificationsTest, WithNotificationsOffActivationsPollLaterThenAtOnce) {
  Counter poll("handleThePassOverNotifys");
  app()->setRemoteNotificationError(platform::Error::make("test", 1, "no notifications"));
  app()->setApplicationIconBadgeNumber(1);  // no poll at launch
  ASSERT_TRUE(app()->launch());
  ASSERT_TRUE(runUntil([&] { return app()->enabledRemoteNotificationTypes() == 0; }));
  app()->setApplicationIconBadgeNumber(0);
  reactivate();
  clock_.advance(1.9);
  runFor(0);
  const int before = poll.count;
  clock_.advance(0.1);
  ASSERT_TRUE(runUntil([&] { return poll.count == before + 1; }));
  reactivate();
  EXPECT_EQ(poll.count, before + 2);  // at once from now on
}

TEST_F(NotificationsTest, ANotificationWhileRunningFetchesOnlyReplies) {
  Counter received("receiveTheRemoteNotification");
  ASSERT_TRUE(app()->launch());
  app()->setApplicationIconBadgeNumber(2);
  app()->receiveRemoteNotification(
      Dictionary::make({{"aps", Dictionary::make({{"PushType", Value("2")}, {"Id", Value("7")}})}}));
  EXPECT_EQ(app()->applicationIconBadgeNumber(), 0);
  runFor(0);
  EXPECT_EQ(requestsTo(kDetailPath), 0u);
  app()->receiveRemoteNotification(replyPayload("999"));  // the service has no such reply
  ASSERT_TRUE(runUntil([&] { return requestsTo(kDetailPath) == 1; }));
  // The fetch has ended and its answer has been handled.
  ASSERT_TRUE(runUntilBackgroundWorkEnds());
  ASSERT_TRUE(settleMainQueue());
  EXPECT_EQ(received.count, 0);
  app()->receiveRemoteNotification(replyPayload("8"));
  ASSERT_TRUE(runUntil([&] { return received.count == 1; }));
  EXPECT_EQ(delegate_->pushUserInfo()->objectForKey("aps").asDictionary()->objectForKey("Id").stringValue(), "8");
}

}  // namespace
}  // namespace talvenor::testing
