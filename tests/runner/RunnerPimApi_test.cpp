// The runner's Pim API commands against the peer stand-in and the simulated
// Pim and ZAver applications: a command signs in first, then the client's
// delegate's answers print; dialogs go to ZAver or to their page, which is
// tapped like any screen, and so is the avatar screen.
#include <gtest/gtest.h>

#include <sstream>

#include "app/RunnerSession.h"
#include "net/ServiceHosts.h"
#include "peerapps/peer_apps.h"
#include "peers/peers_server.h"
#include "platform/ui/application.h"
#include "sdk/IraveziOpenApi_IOS/OpenApi.h"
#include "sdk/PimApi/IVOSDKJSBridge.h"
#include "sdk/PimApi/PeerHosts.h"
#include "standin/standin_server.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"
#include "support/scoped_environment.h"

namespace talvenor::testing {
namespace {

class RunnerPimApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Application::reset();
    std::string error;
    standin_ = standin::StandinServer::start(standin::StandinOptions{}, &error);
    ASSERT_TRUE(standin_) << error;
    peers_ = peers::PeersServer::start(peers::PeersOptions{}, &error);
    ASSERT_TRUE(peers_) << error;
    environment_.set(ServiceHosts::kServiceHostVariable, standin_->origin());
    environment_.set(PeerHosts::kPeerHostVariable, peers_->origin());
    // The package service points nowhere, so the built-in package stays.
    environment_.set(PeerHosts::kPimPackageHostVariable, "http://127.0.0.1:1");
  }
  void TearDown() override {
    if (auto bridge = IVOSDKJSBridge::shareInstance()) bridge->deinit();
    OpenApi::clearParam();
    peers_->stop();
    platform::Application::reset();
  }

  bool printed(const std::string& text) {
    return runUntil([&] { return out_.str().find(text) != std::string::npos; });
  }
  // A peer command as the runner's prompt takes it (the words after "peer").
  void peer(const std::string& argument) {
    std::ostringstream said;
    std::string error;
    ASSERT_TRUE(apps_.run(argument, said, &error)) << error;
  }
  bool zaverAsked() {
    return runUntil([&] { return apps_.zaver().pendingSignOn().has_value(); });
  }

  VirtualClock clock_;
  ScopedSandbox sandbox_;
  ScopedEnvironment environment_;
  std::unique_ptr<standin::StandinServer> standin_;
  std::unique_ptr<peers::PeersServer> peers_;
  std::ostringstream out_;
  peerapps::PeerApps apps_;
};

TEST_F(RunnerPimApiTest, CommandsSignInFirstAndPrintTheAnswers) {
  RunnerSession session(out_);
  session.launch();
  apps_.installAll();

  ASSERT_TRUE(session.execute("sdk pim albums"));
  EXPECT_TRUE(printed("pim: signing in first")) << out_.str();
  ASSERT_TRUE(runUntil([&] { return apps_.pim().pendingSignOn().has_value(); })) << out_.str();
  peer("answer pim approve");
  EXPECT_TRUE(printed("pim: signed in, open id 5F2C0D41A7E94B03B1C8E6D2F0A39B71")) << out_.str();
  EXPECT_TRUE(printed("pim: getListAlbumResponse ret 0 detail 0, albums 旅行, Daily")) << out_.str();

  // ZAver takes the dialogs.
  ASSERT_TRUE(session.execute("sdk pim invite"));
  ASSERT_TRUE(zaverAsked());
  peer("answer zaver approve");
  EXPECT_TRUE(printed("pim: responseDidReceived AppInvitation ret 0 detail 0")) << out_.str();
  ASSERT_TRUE(session.execute("sdk pim challenge brag"));
  ASSERT_TRUE(zaverAsked());
  peer("answer zaver cancel");
  EXPECT_TRUE(printed("pim: responseDidReceived AppChallenge ret 1 detail 2")) << out_.str();
  ASSERT_TRUE(session.execute("sdk pim story"));
  ASSERT_TRUE(zaverAsked());
  peer("answer zaver approve");
  EXPECT_TRUE(printed("pim: sendStoryResponse ret 0 detail 0")) << out_.str();

  // Without ZAver the dialog's page shows and is tapped.
  peer("remove zaver");
  ASSERT_TRUE(session.execute("sdk pim gift freegift"));
  EXPECT_TRUE(printed("pim: gift freegift: sent")) << out_.str();
  ASSERT_TRUE(session.execute("tap 发送")) << out_.str();
  EXPECT_TRUE(printed("pim: responseDidReceived AppGiftRequest ret 0 detail 0")) << out_.str();
  ASSERT_TRUE(session.execute("sdk pim challenge pk"));
  ASSERT_TRUE(session.execute("tap 取消")) << out_.str();
  EXPECT_TRUE(printed("pim: responseDidReceived AppChallenge ret 1 detail 2")) << out_.str();
  EXPECT_FALSE(session.anyFailed()) << out_.str();
  session.execute("sdk pim gift box");
  EXPECT_TRUE(printed("! could not: sdk pim gift box: the Pim client refused gift box\n")) << out_.str();
  EXPECT_TRUE(session.anyFailed());

  // The avatar screen, cancelled.
  ASSERT_TRUE(session.execute("sdk pim avatar"));
  EXPECT_TRUE(printed("pim: avatar screen shown with a ")) << out_.str();
  ASSERT_TRUE(session.execute("tap 取消")) << out_.str();
  EXPECT_TRUE(printed("pim: avatar screen closed")) << out_.str();
  EXPECT_EQ(out_.str().find("C3D1F0E2A4B64C5D8E9F00112233AA01"), std::string::npos) << "never the token";
}

}  // namespace
}  // namespace talvenor::testing
