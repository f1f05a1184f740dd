// Pim sign-in end to end with the application's own script package on the
// peer stand-in: the package chooses the route (the web sign-in page, the
// simulated Pim application, the simulated ZAver application), the login
// completes through the client, and the profile call answers the nickname
// unescaped; cancelling on the page or in an application is reported as
// cancelled; a package that fails verification leaves nothing to sign in.
#include <gtest/gtest.h>

#include <fstream>

#include "peerapps/zaver_application.h"
#include "peers/pim_authorizer.h"
#include "pim_peer_sign_in_fixture.h"
#include "platform/foundation/string_path.h"
#include "sdk/PimApi/JsUpdateManager.h"

namespace talvenor::testing {
namespace {

using peers::PimAuthorizer;

constexpr const char* kAppToken = "C3D1F0E2A4B64C5D8E9F00112233AA01";
constexpr const char* kAppOpenId = "5F2C0D41A7E94B03B1C8E6D2F0A39B71";

class PimSignInTest : public PimPeerSignInTest {
 protected:
  void TearDown() override {
    zaver_.remove();
    PimPeerSignInTest::TearDown();
  }

  peerapps::SignOnPeer& peer(const std::string& name) {
    return name == "pim" ? static_cast<peerapps::SignOnPeer&>(pim_) : zaver_;
  }
  // Signs in through the application, which approves or cancels.
  void signInThrough(const std::string& name, int version, bool approve) {
    ASSERT_TRUE(name == "pim" ? pim_.installVersion(version) : zaver_.installVersion(version));
    const size_t pagesBefore = server_->requests().to(PimAuthorizer::kPath).size();
    ASSERT_TRUE(client_->authorize({"get_user_info"}, false));
    ASSERT_TRUE(runUntil([&] { return peer(name).pendingSignOn().has_value(); }));
    EXPECT_EQ(server_->requests().to(PimAuthorizer::kPath).size(), pagesBefore) << "no web page on this route";
    std::string error;
    ASSERT_TRUE(peer(name).answerSignOn(approve, &error)) << error;
  }
  // The profile as the application asks for it; the nickname the client
  // kept.
  std::string askedNickname() {
    EXPECT_TRUE(client_->getUserInfo());
    EXPECT_TRUE(waitForLog("getUserInfoResponse ret 0 detail 0"));
    return client_->userNick().value_or("(none)");
  }

  peerapps::ZAverApplication zaver_;
};

TEST_F(PimSignInTest, TheWebPageSignsInAndTheProfileAnswersTheUnescapedNickname) {
  server_->pimAuthorizer().setCase(PimAuthorizer::Case::kSuccess);
  ASSERT_TRUE(client_->authorize({"get_user_info"}, false));
  ASSERT_TRUE(waitForLog("did login"));
  ASSERT_EQ(server_->pimAuthorizer().tokens().size(), 1u);
  EXPECT_EQ(client_->accessToken(), server_->pimAuthorizer().tokens().front());
  EXPECT_EQ(client_->openId(), PimAuthorizer::kOpenId);
  EXPECT_TRUE(client_->isSessionValid());
  EXPECT_EQ(run("iravezi.oauth.openId"), PimAuthorizer::kOpenId) << "the package keeps the session";

  EXPECT_EQ(askedNickname(), "Pim <reader> \"Q\" 'A'");
  ASSERT_TRUE(delegate_->last && delegate_->last->jsonResponse());
  EXPECT_EQ(delegate_->last->jsonResponse()->stringForKey("nickname"), "Pim &lt;reader&gt; &quot;Q&quot; &#39;A&#39;");
  // The package started the analytics for the app and reported the call.
  EXPECT_EQ(analytics_->log.front(), std::string("start ") + kAppId);
  EXPECT_NE(std::find(analytics_->log.begin(), analytics_->log.end(), "event requireApi user/get_user_info"),
            analytics_->log.end());
  const auto asked = server_->requests().to("/user/get_user_info");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].field("access_token"), server_->pimAuthorizer().tokens().front());
  EXPECT_EQ(asked[0].field("oauth_consumer_key"), kAppId);
}

TEST_F(PimSignInTest, EachApplicationSignsInAndTheProfileAnswers) {
  struct Case {
    const char* peer;
    int version;
  };
  for (const Case& c : {Case{"pim", 3}, Case{"zaver", 5}}) {
    SCOPED_TRACE(c.peer);
    delegate_->log.clear();
    signInThrough(c.peer, c.version, true);
    ASSERT_TRUE(waitForLog("did login"));
    EXPECT_EQ(client_->accessToken(), kAppToken);
    EXPECT_EQ(client_->openId(), kAppOpenId);
    EXPECT_EQ(askedNickname(), "Pim user");
    pim_.remove();
    zaver_.remove();
  }
}

TEST_F(PimSignInTest, TheLoginStatisticsCountASignedInSessionElseANewLoginStarts) {
  signInThrough("pim", 3, true);
  ASSERT_TRUE(waitForLog("did login"));
  delegate_->log.clear();
  // The peer counts the client's digest: the login is reported again.
  ASSERT_TRUE(client_->authorize({"get_user_info"}));
  ASSERT_TRUE(waitForLog("did login"));
  const auto counted = server_->requests().to("/user/user_login_statis");
  ASSERT_EQ(counted.size(), 1u);
  EXPECT_EQ(counted[0].field("access_token"), kAppToken);

  // A session the peer does not know: a new login goes to the application.
  client_->setAccessToken(std::string("0000"));
  EXPECT_FALSE(pim_.pendingSignOn());
  const size_t before = pim_.receivedURLs().size();
  ASSERT_TRUE(client_->authorize({"get_user_info"}));
  ASSERT_TRUE(runUntil([&] { return pim_.receivedURLs().size() > before; }));
  EXPECT_TRUE(pim_.pendingSignOn());
}

TEST_F(PimSignInTest, CancellingOnThePageOrInAnApplicationIsReportedAsCancelled) {
  server_->pimAuthorizer().setCase(PimAuthorizer::Case::kCancel);
  ASSERT_TRUE(client_->authorize({"get_user_info"}, false));
  ASSERT_TRUE(runUntil([&] { return signInPage() != nullptr; }));
  ASSERT_TRUE(signInPage()->tapLinkWithText("取消"));
  ASSERT_TRUE(waitForLog("did not login, cancelled YES"));
  EXPECT_FALSE(client_->isSessionValid());

  for (const char* name : {"pim", "zaver"}) {
    SCOPED_TRACE(name);
    delegate_->log.clear();
    signInThrough(name, std::string(name) == "pim" ? 3 : 5, false);
    ASSERT_TRUE(waitForLog("did not login, cancelled YES"));
    EXPECT_FALSE(logHas("did login"));
    pim_.remove();
    zaver_.remove();
  }
}

// The updater installs the stand-in's newer package on a first start; the
// clients made afterwards run it and must still sign in.
TEST_F(PimSignInTest, AClientOnTheStandInsNewerPackageSignsIn) {
  environment_.set(PeerHosts::kPimPackageHostVariable, server_->origin());
  client_->jsUpdateManager()->update("107");
  ASSERT_EQ(client_->jsUpdateManager()->versionController().latestVersion(), "2");
  client_.reset();
  delegate_->log.clear();
  client_ = IraveziOAuth::initWithAppId(kAppId, delegate_);
  ASSERT_TRUE(client_);
  EXPECT_EQ(run("iravezi.notice()"), "version 2");

  server_->pimAuthorizer().setCase(PimAuthorizer::Case::kSuccess);
  ASSERT_TRUE(client_->authorize({"get_user_info"}, false));
  ASSERT_TRUE(waitForLog("did login"));
  EXPECT_EQ(client_->openId(), PimAuthorizer::kOpenId);
  EXPECT_EQ(askedNickname(), "Pim <reader> \"Q\" 'A'");
}

TEST_F(PimSignInTest, APackageThatFailsVerificationLeavesNothingToSignIn) {
  const auto info = client_->jsUpdateManager()->versionController().getJsInfo();
  ASSERT_TRUE(info);
  std::ofstream(platform::stringByAppendingPathComponent(info->folder(), "route.js"), std::ios::app)
      << "\niravezi.route.start = function () { return steal(); };";
  client_.reset();
  delegate_->log.clear();
  client_ = IraveziOAuth::initWithAppId(kAppId, delegate_);
  ASSERT_TRUE(client_);
  EXPECT_FALSE(IVOSDKJSBridge::shareInstance()) << "no script environment";
  EXPECT_FALSE(client_->authorize({"get_user_info"}, false));
  EXPECT_EQ(delegate_->log, Log{"did not login, cancelled NO"});
  EXPECT_FALSE(client_->getUserInfo());
  EXPECT_FALSE(client_->accessToken());
}

}  // namespace
}  // namespace talvenor::testing
