// The application's open-URL entry hands the Tribu client its single
// sign-on replies and every other URL to the Pim client.
#include <gtest/gtest.h>

#include "launch_fixture.h"
#include "peerapps/tribu_application.h"
#include "sdk/social/TribClient.h"
#include "sdk/social/TribLoginService.h"
#include "sdk/social/TribuAppKeys.h"

namespace talvenor::testing {
namespace {

class RecordingLoginDelegate final : public TribLoginDelegate {
 public:
  void tribLoginSuccess() override { ++successes; }
  int successes = 0;
};

class TribuOpenURLTest : public LaunchTest {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    TribLoginService::sharedTribLoginService().reset();
    const auto keys = TribuAppKeys::current();
    TribClient::initWithAppId(keys.appId, keys.apiKey, keys.secretKey);
    platform::Device::currentDevice().setMultitaskingSupported(true);
    ASSERT_TRUE(app()->launch());
  }
  void TearDown() override {
    TribLoginService::sharedTribLoginService().reset();
    LaunchTest::TearDown();
  }

  // Logs in through the Tribu application, which then holds the request;
  // answers it and tells whether the answer went out.
  bool signOnAnswering(bool approve) {
    EXPECT_TRUE(tribu_.install());
    TribClient::loginWithDelegate(login_);
    if (!runUntil([&] { return tribu_.hasPendingAuthorization(); })) return false;
    std::string error;
    const bool answered = tribu_.answer(approve, &error);
    EXPECT_TRUE(answered) << error;
    return answered;
  }

  peerapps::TribuApplication tribu_;
  std::shared_ptr<RecordingLoginDelegate> login_ = std::make_shared<RecordingLoginDelegate>();
};

TEST_F(TribuOpenURLTest, ASingleSignOnCompletesThroughTheApplicationsOpenURLEntry) {
  ASSERT_TRUE(signOnAnswering(true));
  EXPECT_EQ(login_->successes, 1);
  EXPECT_TRUE(TribClient::isAuthorizeValid());
  EXPECT_EQ(TribClient::uid(), "700001");
}

TEST_F(TribuOpenURLTest, OnlyReplySchemeUrlsReachTheTribuClient) {
  // A reply nobody waits for is refused; a Pim URL goes to the Pim client.
  EXPECT_FALSE(app()->openURLFromApplication(
      *platform::URL::URLWithString("RM614372com.talvenor.exam://success#access_token=planted-9"), "com.other"));
  EXPECT_FALSE(TribClient::isLogin());
  EXPECT_FALSE(app()->openURLFromApplication(*platform::URL::URLWithString("pim123://oauth?code=1"), "com.other"));
  EXPECT_TRUE(TribLoginService::sharedTribLoginService().isReplyURL(
      *platform::URL::URLWithString("Rm614372com.talvenor.exam://cancel")));
  EXPECT_FALSE(TribLoginService::sharedTribLoginService().isReplyURL(
      *platform::URL::URLWithString("rm614372com.talvenor.exam2://cancel")));
}

TEST_F(TribuOpenURLTest, TheTribuApplicationsCancelLeavesTheClientLoggedOut) {
  ASSERT_TRUE(signOnAnswering(false));
  EXPECT_EQ(login_->successes, 0);
  EXPECT_FALSE(TribClient::isLogin());
  EXPECT_FALSE(TribLoginService::sharedTribLoginService().isAwaitingSSOReply());
  std::string error;
  EXPECT_FALSE(tribu_.answer(true, &error));
}

}  // namespace
}  // namespace talvenor::testing
