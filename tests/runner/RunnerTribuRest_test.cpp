// The runner's commands for the older Tribu client and its payments against
// the peer stand-in.
#include <gtest/gtest.h>

#include <sstream>

#include "app/RunnerSession.h"
#include "net/ServiceHosts.h"
#include "peers/peers_server.h"
#include "platform/foundation/date.h"
#include "platform/foundation/user_defaults.h"
#include "platform/security/trust.h"
#include "platform/ui/application.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/tribuold/ROCheckDialogViewController.h"
#include "sdk/tribuold/ROPayDialogViewController.h"
#include "sdk/tribuold/ROWebDialogViewController.h"
#include "sdk/tribuold/TribuPay.h"
#include "sdk/tribuold/TribuSessionStore.h"
#include "standin/standin_server.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"
#include "support/scoped_environment.h"

namespace talvenor::testing {
namespace {

class RunnerTribuRestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Application::reset();
    platform::UserDefaults::resetStandardUserDefaults();
    // Pay status is reset in SetUp and TearDown, so a payment outcome from one test cannot show in
    // another.
    TribuPay::resetPayStatus();
    std::string error;
    standin_ = standin::StandinServer::start(standin::StandinOptions{}, &error);
    ASSERT_TRUE(standin_) << error;
    peers_ = peers::PeersServer::start(peers::PeersOptions{}, &error);
    ASSERT_TRUE(peers_) << error;
    environment_.set(ServiceHosts::kServiceHostVariable, standin_->origin());
    environment_.set(PeerHosts::kPeerHostVariable, peers_->origin());
    // The pay pages and the password grant go over https.
    environment_.set(platform::Trust::kTrustAnchorsVariable, peers::defaultPeerTrustAnchorsPath());
  }
  void TearDown() override {
    // The list of shown dialog controllers is emptied, so no dialog from this test is still listed
    // when the next test starts.
    ROBaseDialogViewController::shownControllers().clear();
    peers_->stop();
    TribuPay::resetPayStatus();
    platform::Application::reset();
    platform::UserDefaults::resetStandardUserDefaults();
  }

  // Replies arrive asynchronously, so this runs the main loop until the text appears in the
  // transcript. It returns false if runUntil gives up.
  bool printed(const std::string& text) {
    return runUntil([&] { return out_.str().find(text) != std::string::npos; });
  }
  // False for a null page; otherwise waits until the pay page's web view text contains the text.
  static bool pageShows(const std::shared_ptr<ROPayDialogViewController>& page, const std::string& text) {
    return runUntil([&] { return page && page->webView()->pageText().find(text) != std::string::npos; });
  }

  ScopedSandbox sandbox_;
  ScopedEnvironment environment_;
  std::unique_ptr<standin::StandinServer> standin_;
  std::unique_ptr<peers::PeersServer> peers_;
  std::ostringstream out_;
};

TEST_F(RunnerTribuRestTest, CallsNeedASessionAndPrintTheReply) {
  RunnerSession session(out_);
  session.launch();
  // A call without a stored session is a failed step naming the missing login.
  session.execute("sdk tribu-rest call users.getLoggedInUser");
  EXPECT_TRUE(session.anyFailed());
  EXPECT_NE(out_.str().find("! could not: sdk tribu-rest call users.getLoggedInUser: not logged in to Tribu"),
            std::string::npos)
      << out_.str();

  const char* secret = "e4e2a1962e8221158d749f2e24fa2c63";
  // A stored session that stays valid for another hour lets the calls go through; its secret must
  // never be printed.
  TribuSessionStore::save(TribuSession{"195342|6.5c2e9f0a7b1d4e83a6f0c2d9b7e1a4f3.2592000.1765000000-700001",
                                       platform::Date::now().dateByAddingTimeInterval(3600),
                                       "6.5c2e9f0a7b1d4e83a6f0c2d9b7e1a4f3.2592000.1765000000-700001", secret});
  ASSERT_TRUE(session.execute("sdk tribu-rest call users.getLoggedInUser"));
  EXPECT_TRUE(printed("tribu-rest: reply {\"uid\":700001}")) << out_.str();
  ASSERT_TRUE(session.execute("sdk tribu-rest call photos.nothing"));
  // An unknown method is printed as a failed request with the reply's code.
  EXPECT_TRUE(printed("tribu-rest: request failed: 3")) << out_.str();
  EXPECT_EQ(out_.str().find(secret), std::string::npos);

  // A call with no method name prints the usage.
  session.execute("sdk tribu-rest call");
  EXPECT_NE(out_.str().find("usage: sdk tribu-rest"), std::string::npos);
}

TEST_F(RunnerTribuRestTest, LoginSignsInOverHttpsAndPrintsTheUserId) {
  RunnerSession session(out_);
  session.launch();
  // A wrong password is printed as a login failure with its code and message, not counted as a
  // failed step; anyFailed stays false.
  ASSERT_TRUE(session.execute("sdk tribu-rest login lin.tian@tribu.test wrong"));
  EXPECT_TRUE(printed("tribu-rest: login failed: 0 用户名或密码错误")) << out_.str();
  ASSERT_TRUE(session.execute("sdk tribu-rest login lin.tian@tribu.test garden-7412"));
  EXPECT_TRUE(printed("tribu-rest: logged in")) << out_.str();
  EXPECT_TRUE(printed("tribu-rest: user id 700001")) << out_.str();
  EXPECT_FALSE(session.anyFailed());
  const std::string transcript = out_.str();
  // Neither the secret nor the session key's middle part may appear anywhere in the transcript.
  for (const char* secret : {"e4e2a1962e8221158d749f2e24fa2c63", "6.5c2e9f0a7b1d4e83a6f0c2d9b7e1a4f3"}) {
    EXPECT_EQ(transcript.find(secret), std::string::npos) << secret;
  }
}

TEST_F(RunnerTribuRestTest, TheAuthorisationPageIsTappedLikeAnyScreen) {
  RunnerSession session(out_);
  session.launch();
  ASSERT_TRUE(session.execute("sdk tribu-rest authorize"));
  EXPECT_TRUE(printed("tribu-rest: the authorisation page is shown")) << out_.str();
  const auto dialog = ROWebDialogViewController::lastShown();
  ASSERT_TRUE(dialog);
  // The authorisation page loads asynchronously, so the test waits for its text before tapping.
  ASSERT_TRUE(runUntil([&] { return dialog->webView()->pageText().find("mara.vell") != std::string::npos; }));
  // The tap finds text in the web page the same way it finds it on a native screen.
  ASSERT_TRUE(session.execute("tap 授权 mara.vell@tribu.test"));
  EXPECT_FALSE(session.anyFailed()) << out_.str();
  EXPECT_TRUE(printed("tribu-rest: logged in")) << out_.str();
  EXPECT_TRUE(printed("tribu-rest: user id 700002")) << out_.str();
}

TEST_F(RunnerTribuRestTest, ThePublishDialogIsTappedLikeAnyScreen) {
  TribuSessionStore::save(TribuSession{"195342|6.5c2e9f0a7b1d4e83a6f0c2d9b7e1a4f3.2592000.1765000000-700001",
                                       platform::Date::now().dateByAddingTimeInterval(3600),
                                       "6.5c2e9f0a7b1d4e83a6f0c2d9b7e1a4f3.2592000.1765000000-700001",
                                       "e4e2a1962e8221158d749f2e24fa2c63"});
  RunnerSession session(out_);
  session.launch();
  // The publish dialog needs the session stored before launch.
  ASSERT_TRUE(session.execute("sdk tribu-rest publish-photo"));
  EXPECT_TRUE(printed("tribu-rest: the publish dialog is shown")) << out_.str();
  EXPECT_NE(out_.str().find("上传照片至部落"), std::string::npos) << out_.str();
  ASSERT_TRUE(session.execute("tap 取消"));
  EXPECT_FALSE(session.anyFailed()) << out_.str();
}

constexpr const char* kLinToken = "195342|6.5c2e9f0a7b1d4e83a6f0c2d9b7e1a4f3.2592000.1765000000-700001";
constexpr const char* kLinSessionKey = "6.5c2e9f0a7b1d4e83a6f0c2d9b7e1a4f3.2592000.1765000000-700001";
constexpr const char* kLinSecret = "e4e2a1962e8221158d749f2e24fa2c63";

TEST_F(RunnerTribuRestTest, AnOrderIsPaidListedAndRepairedByTapping) {
  TribuSessionStore::save(
      TribuSession{kLinToken, platform::Date::now().dateByAddingTimeInterval(3600), kLinSessionKey, kLinSecret});
  // The user id is stored together with the session before launch.
  TribuSessionStore::setUserId("700001");
  RunnerSession session(out_);
  session.launch();
  ASSERT_TRUE(session.execute("sdk tribu-pay submit 10"));
  EXPECT_TRUE(printed(", the pay page is shown")) << out_.str();
  // The pay page loads asynchronously, so the test waits for its confirm button before tapping it.
  ASSERT_TRUE(pageShows(ROPayDialogViewController::lastShown(), "确认支付"));
  ASSERT_TRUE(session.execute("tap 确认支付"));
  EXPECT_TRUE(printed(", status 支付成功, code 100")) << out_.str();

  ASSERT_TRUE(session.execute("sdk tribu-pay orders"));
  EXPECT_TRUE(printed("tribu-pay: 1 orders")) << out_.str();
  ASSERT_TRUE(ROCheckDialogViewController::lastShown());
  // The orders listing shows the check dialog; tapping its repair button opens a pay page, whose
  // own repair button is tapped next.
  ASSERT_TRUE(session.execute("tap 修复订单"));
  ASSERT_TRUE(pageShows(ROPayDialogViewController::lastShown(), "修复订单"));
  ASSERT_TRUE(session.execute("tap 修复订单"));
  EXPECT_TRUE(printed("tribu-pay: repaired ")) << out_.str();
  EXPECT_TRUE(printed(", status 已修复, code 102")) << out_.str();
  EXPECT_FALSE(session.anyFailed()) << out_.str();
  // None of these secret values may appear in the transcript.
  for (const char* secret : {kLinSecret, "6.5c2e9f0a7b1d4e83a6f0c2d9b7e1a4f3", "c4d4cc66f827d4bf59c3dcab0ef060e5"}) {
    EXPECT_EQ(out_.str().find(secret), std::string::npos) << secret;
  }
}

TEST_F(RunnerTribuRestTest, WithoutASessionTheLoginPageComesFirst) {
  RunnerSession session(out_);
  session.launch();
  // Without a stored session the login page comes first; after authorising, the pay page follows,
  // and cancelling prints a payment failure with code 201.
  ASSERT_TRUE(session.execute("sdk tribu-pay submit 5"));
  EXPECT_TRUE(printed(", the login page is shown")) << out_.str();
  const auto login = ROWebDialogViewController::lastShown();
  ASSERT_TRUE(login);
  ASSERT_TRUE(runUntil([&] { return login->webView()->pageText().find("mara.vell") != std::string::npos; }));
  ASSERT_TRUE(session.execute("tap 授权 mara.vell@tribu.test"));
  ASSERT_TRUE(pageShows(ROPayDialogViewController::lastShown(), "取消支付"));
  ASSERT_TRUE(session.execute("tap 取消支付"));
  EXPECT_TRUE(printed("tribu-pay: payment failed: 201 用户取消支付")) << out_.str();

  // An amount that is not a whole number fails the step and prints the usage.
  session.execute("sdk tribu-pay submit ten");
  EXPECT_TRUE(session.anyFailed());
  EXPECT_NE(out_.str().find("usage: sdk tribu-pay submit AMOUNT | orders"), std::string::npos);
}

}  // namespace
}  // namespace talvenor::testing
