// The runner's commands for the older Tribu client against the peer
// stand-in.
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
#include "sdk/tribuold/ROWebDialogViewController.h"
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
    std::string error;
    standin_ = standin::StandinServer::start(standin::StandinOptions{}, &error);
    ASSERT_TRUE(standin_) << error;
    peers_ = peers::PeersServer::start(peers::PeersOptions{}, &error);
    ASSERT_TRUE(peers_) << error;
    environment_.set(ServiceHosts::kServiceHostVariable, standin_->origin());
    environment_.set(PeerHosts::kPeerHostVariable, peers_->origin());
  }
  void TearDown() override {
    peers_->stop();
    platform::Application::reset();
    platform::UserDefaults::resetStandardUserDefaults();
  }

  bool printed(const std::string& text) {
    return runUntil([&] { return out_.str().find(text) != std::string::npos; });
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
  session.execute("sdk tribu-rest call users.getLoggedInUser");
  EXPECT_TRUE(session.anyFailed());
  EXPECT_NE(out_.str().find("tribu-rest: not logged in"), std::string::npos) << out_.str();

  const char* secret = "e41a9c07d2b85f36a1c9e04d7b2f8a65";
  TribuSessionStore::save(TribuSession{"195342|6.5c2e9f0a7b1d4e83a6f0c2d9b7e1a4f3.2592000.1765000000-700001",
                                       platform::Date::now().dateByAddingTimeInterval(3600),
                                       "6.5c2e9f0a7b1d4e83a6f0c2d9b7e1a4f3.2592000.1765000000-700001", secret});
  ASSERT_TRUE(session.execute("sdk tribu-rest call users.getLoggedInUser"));
  EXPECT_TRUE(printed("tribu-rest: reply {\"uid\":700001}")) << out_.str();
  ASSERT_TRUE(session.execute("sdk tribu-rest call photos.nothing"));
  EXPECT_TRUE(printed("tribu-rest: request failed: 3")) << out_.str();
  EXPECT_EQ(out_.str().find(secret), std::string::npos);

  session.execute("sdk tribu-rest call");
  EXPECT_NE(out_.str().find("usage: sdk tribu-rest"), std::string::npos);
}

TEST_F(RunnerTribuRestTest, LoginSignsInOverHttpsAndPrintsTheUserId) {
  environment_.set(platform::Trust::kTrustAnchorsVariable, peers::defaultPeerTrustAnchorsPath());
  RunnerSession session(out_);
  session.launch();
  ASSERT_TRUE(session.execute("sdk tribu-rest login lin.tian@tribu.test wrong"));
  EXPECT_TRUE(printed("tribu-rest: login failed: 0 用户名或密码错误")) << out_.str();
  ASSERT_TRUE(session.execute("sdk tribu-rest login lin.tian@tribu.test garden-7412"));
  EXPECT_TRUE(printed("tribu-rest: logged in")) << out_.str();
  EXPECT_TRUE(printed("tribu-rest: user id 700001")) << out_.str();
  EXPECT_FALSE(session.anyFailed());
  const std::string transcript = out_.str();
  for (const char* secret : {"e41a9c07d2b85f36a1c9e04d7b2f8a65", "6.5c2e9f0a7b1d4e83a6f0c2d9b7e1a4f3"}) {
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
  ASSERT_TRUE(runUntil([&] { return dialog->webView()->pageText().find("mara.vell") != std::string::npos; }));
  ASSERT_TRUE(session.execute("tap 授权 mara.vell@tribu.test"));
  EXPECT_FALSE(session.anyFailed()) << out_.str();
  EXPECT_TRUE(printed("tribu-rest: logged in")) << out_.str();
  EXPECT_TRUE(printed("tribu-rest: user id 700002")) << out_.str();
}

TEST_F(RunnerTribuRestTest, ThePublishDialogIsTappedLikeAnyScreen) {
  TribuSessionStore::save(TribuSession{"195342|6.5c2e9f0a7b1d4e83a6f0c2d9b7e1a4f3.2592000.1765000000-700001",
                                       platform::Date::now().dateByAddingTimeInterval(3600),
                                       "6.5c2e9f0a7b1d4e83a6f0c2d9b7e1a4f3.2592000.1765000000-700001",
                                       "e41a9c07d2b85f36a1c9e04d7b2f8a65"});
  RunnerSession session(out_);
  session.launch();
  ASSERT_TRUE(session.execute("sdk tribu-rest publish-photo"));
  EXPECT_TRUE(printed("tribu-rest: the publish dialog is shown")) << out_.str();
  EXPECT_NE(out_.str().find("上传照片至部落"), std::string::npos) << out_.str();
  ASSERT_TRUE(session.execute("tap 取消"));
  EXPECT_FALSE(session.anyFailed()) << out_.str();
}

}  // namespace
}  // namespace talvenor::testing
