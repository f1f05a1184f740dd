// Login through the Tribu application or the web dialog, and the single
// sign-on reply.
#include "sdk/social/TribLoginService.h"

#include <gtest/gtest.h>

#include "peerapps/tribu_application.h"
#include "platform/foundation/clock.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "sdk/PimApi/PeerHosts.h"
#include "support/run_until.h"
#include "support/scoped_environment.h"
#include "tribu_fixture.h"

namespace talvenor {
namespace {

using testing::TribuTest;

// Records the login messages in order.
class RecordingLoginDelegate final : public TribLoginDelegate {
 public:
  // Each override appends one fixed word, so a test can compare the whole sequence of messages the
  // login service sent, in order, against a vector of these words.
  void tribLoginSuccess() override { calls.push_back("success"); }
  void tribLogoutSuccess() override { calls.push_back("logout"); }
  void tribLoginCancelded() override { calls.push_back("cancelled"); }
  void tribLoginDidFailWithError(const platform::ErrorRef&) override { calls.push_back("failed"); }
  // The delegate never clears this itself; the reply table clears it before each case so words
  // from one case do not carry into the next.
  std::vector<std::string> calls;
};

constexpr const char* kAppId = "614372";  // declared in the bundle with its reply scheme
constexpr const char* kApiKey = "5befaea681ad7144d28d9ac73042f13e";
// Tribu answers into this scheme. The reply tests build their URLs from it, and the SSO URL
// carries it as url_scheme.
constexpr const char* kReplyScheme = "rm614372com.talvenor.exam";

class TribLoginServiceTest : public TribuTest {
 protected:
  // Multitasking is switched on because single sign-on is refused without it, so every test starts
  // able to launch Tribu unless it turns multitasking off.
  void SetUp() override {
    TribuTest::SetUp();
    TribClient::initWithAppId(kAppId, kApiKey, "secret");
    platform::Device::currentDevice().setMultitaskingSupported(true);
    delegate_ = std::make_shared<RecordingLoginDelegate>();
  }
  void TearDown() override {
    // Uninstalls the peer application so that an installed Tribu and its schemes do not carry into
    // the next test.
    tribu_.remove();
    TribuTest::TearDown();
  }

  static TribLoginService& service() { return TribLoginService::sharedTribLoginService(); }

  // Starts a single sign-on so that its reply is awaited.
  void startSingleSignOn() {
    // Installs Tribu with its default schemes so canLaunchTribuSSO holds and login goes to Tribu
    // rather than to the web dialog; the last assertion shows the service is now waiting.
    ASSERT_TRUE(tribu_.install());
    TribClient::loginWithDelegate(delegate_);
    ASSERT_TRUE(service().isAwaitingSSOReply());
  }

  static bool reply(const std::string& text) {
    const auto url = platform::URL::URLWithString(text);
    // A string that does not parse as a URL is reported here with its text, and reply then returns
    // false without reaching the client.
    EXPECT_TRUE(url) << text;
    return url && TribClient::handleOpenURL(*url);
  }

  peerapps::TribuApplication tribu_;
  std::shared_ptr<RecordingLoginDelegate> delegate_;
};

TEST_F(TribLoginServiceTest, SingleSignOnNeedsMultitaskingBothTribuSchemesAndOurOwn) {
  struct Case {
    const char* name;
    bool multitasking;
    std::vector<std::string> tribuSchemes;  // empty: not installed
    const char* appId;
    bool expected;
  };
  const Case cases[] = {
      {"everything there", true, {"tribuapi", "tribuios"}, kAppId, true},
      {"no multitasking", false, {"tribuapi", "tribuios"}, kAppId, false},
      {"only tribuios", true, {"tribuios"}, kAppId, false},
      {"only tribuapi", true, {"tribuapi"}, kAppId, false},
      {"not installed", true, {}, kAppId, false},
      {"own scheme undeclared", true, {"tribuapi", "tribuios"}, "999999", false},
  };
  // Each case uninstalls first, so a case with no schemes really has Tribu absent instead of
  // keeping the previous case's install.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tribu_.remove();
    if (!c.tribuSchemes.empty()) {
      ASSERT_TRUE(tribu_.install(c.tribuSchemes));
    }
    platform::Device::currentDevice().setMultitaskingSupported(c.multitasking);
    // The last case keeps both schemes and multitasking but swaps in an app id that is not
    // declared in the bundle, and that alone makes the check fail.
    service().setAppId(c.appId);
    EXPECT_EQ(service().canLaunchTribuSSO(), c.expected);
  }
}

TEST_F(TribLoginServiceTest, SingleSignOnUrlCarriesScopeThenTheClientBlock) {
  const auto url = service().getSSOUrl();
  ASSERT_TRUE(url);
  // The query order is fixed: scope first, then the SDK and API versions, the API key as
  // client_id, the app id, the token type and the reply scheme. An unset scope is still sent,
  // empty.
  EXPECT_EQ(url->absoluteString(),
            "tribuios://authorize?scope=&sdk_version=5.0.0&api_version=2.0&client_id=" + std::string(kApiKey) +
                "&app_id=614372&token_type=bearer&url_scheme=" + kReplyScheme);
  TribClient::setScope("read_user_blog publish_share");
  TribClient::setTokenType("mac");
  // The space in the scope is escaped as %20, and scope stays the first query key, which rfind at
  // offset 0 checks.
  EXPECT_EQ(service().getSSOUrl()->query().value_or("").rfind("scope=read_user_blog%20publish_share&sdk_version=", 0),
            0u);
  EXPECT_NE(service().getSSOUrl()->absoluteString().find("&token_type=mac&"), std::string::npos);

  platform::Device::currentDevice().setMultitaskingSupported(false);
  // Without multitasking no SSO URL is produced at all.
  EXPECT_EQ(service().getSSOUrl(), std::nullopt);
}

TEST_F(TribLoginServiceTest, LoginOpensTheTribuApplicationWhichAnswersIntoTheClient) {
  startSingleSignOn();
  // The launch reaches the peer application asynchronously, so the test waits for it before
  // reading what it received.
  ASSERT_TRUE(testing::runUntil([&] { return tribu_.hasPendingAuthorization(); }));
  EXPECT_EQ(tribu_.receivedURLs().front(), *service().getSSOUrl());
  // No web dialog is created when login goes through Tribu.
  EXPECT_EQ(service().authorizeView(), nullptr);

  // Passing true makes the peer approve; its answer is then handed to the client as if the system
  // had opened the reply scheme.
  const auto answer = tribu_.replyFor(tribu_.receivedURLs().front(), true);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(TribClient::handleOpenURL(*answer));
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"success"});
  EXPECT_EQ(TribClient::uid(), "700001");
  EXPECT_TRUE(TribClient::isAuthorizeValid());
  // A handled reply ends the wait, so a second reply would no longer be accepted.
  EXPECT_FALSE(service().isAwaitingSSOReply());
}

TEST_F(TribLoginServiceTest, RepliesGiveTheirResultTokenAndMessages) {
  struct Case {
    const char* name;
    std::string url;
    bool awaiting;
    bool result;
    std::optional<TribAccessToken> saved;
  };
  const std::string scheme = kReplyScheme;
  TribAccessToken bearer;
  bearer.tokenType = "bearer";
  bearer.accessToken = "tok-55";
  bearer.refreshToken = "r";
  bearer.expiresIn = 3600;
  bearer.accessScope = "read_user_blog publish_share";
  TribAccessToken mac;
  mac.tokenType = "mac";
  mac.accessToken = "a.b.77.c";
  mac.macKey = "k";
  mac.macAlgorithm = "hmac-sha-1";
  TribAccessToken escaped = bearer;
  escaped.accessToken = "tok 55";
  escaped.refreshToken.reset();
  escaped.expiresIn = 0;
  escaped.accessScope.reset();
  const Case cases[] = {
      {"cancel", scheme + "://cancel?access_token=x", true, false, std::nullopt},
      {"success after #",
       scheme + "://success#access_token=tok-55&refresh_token=r&expires_in=3600&scope=read_user_blog+publish_share",
       true, true, bearer},
      {"success after ?",
       scheme + "://success?access_token=tok-55&refresh_token=r&expires_in=3600&scope=read_user_blog+publish_share",
       true, true, bearer},
      {"mac", scheme + "://success#access_token=a.b.77.c&mac_key=k&mac_algorithm=hmac-sha-1", true, true, mac},
      {"escapes and no lifetime", scheme + "://success#access_token=tok%2055", true, true, escaped},
      {"no token", scheme + "://success#refresh_token=r", true, false, std::nullopt},
      {"broken escape in the token", scheme + "://success#access_token=%E4", true, false, std::nullopt},
      {"empty keys, no =", scheme + "://success#=x&&flag", true, false, std::nullopt},
      {"unrelated", "rm1other://success#access_token=tok-55", true, false, std::nullopt},
      {"no login waiting", scheme + "://success#access_token=tok-55", false, false, std::nullopt},
  };
  testing::VirtualClock clock;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no token, no recorded calls, no Tribu and a reset service, then
    // re-initialises the client, so every case begins from the same setup.
    TribClient::setAccessToken(std::nullopt);
    delegate_->calls.clear();
    tribu_.remove();
    service().reset();
    TribClient::initWithAppId(kAppId, kApiKey, "secret");
    if (c.awaiting) {
      // Cases with awaiting false use the web-dialog path, which leaves nothing waiting, so even a
      // well-formed success reply must be refused there.
      startSingleSignOn();
    } else {
      TribClient::loginWithDelegate(delegate_);  // the web dialog: nothing awaits a reply
      ASSERT_FALSE(service().isAwaitingSSOReply());
    }
    // Fields after "#" and after "?" are both read. "+" in the scope and "%20" in the token become
    // spaces. A reply with no access_token, a broken escape, only empty keys, or another scheme is
    // refused and saves nothing.
    EXPECT_EQ(reply(c.url), c.result);
    auto saved = TribClient::accessToken();
    if (saved) {
      // The saved token is stamped with the clock at the moment of the reply. The time is checked
      // here and then zeroed, so the comparison with the case's token covers only the other
      // fields.
      EXPECT_EQ(saved->requestTime, platform::Clock::now());
      saved->requestTime = 0;
    }
    EXPECT_EQ(saved, c.saved);
    // Only a successful reply tells the delegate; refused and cancel replies stay silent, so
    // "cancelled" is never recorded in this table.
    EXPECT_EQ(delegate_->calls, c.result ? std::vector<std::string>{"success"} : std::vector<std::string>{});
  }
}

TEST_F(TribLoginServiceTest, ACancelReplyEndsTheWaitSoALaterSuccessIsRefused) {
  startSingleSignOn();
  // A cancel reply returns false but still ends the wait, so the success reply that follows is
  // refused and nothing is logged in.
  EXPECT_FALSE(reply(std::string(kReplyScheme) + "://cancel"));
  EXPECT_FALSE(reply(std::string(kReplyScheme) + "://success#access_token=planted-1"));
  EXPECT_FALSE(TribClient::isLogin());
  EXPECT_TRUE(delegate_->calls.empty());
}

TEST_F(TribLoginServiceTest, ValidTokenSucceedsAtOnceOtherwiseTheWebDialogShows) {
  testing::ScopedEnvironment environment;
  environment.set(PeerHosts::kTribuOAuthHostVariable, "https://oauth.tribu.test:8443");
  TribAccessToken token;
  token.tokenType = "mac";
  token.accessToken = "a.b.1.c";
  TribClient::setAccessToken(token);
  // With a token already saved, login succeeds at once, with no Tribu launch and no dialog.
  TribClient::loginWithDelegate(delegate_);
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"success"});
  EXPECT_EQ(service().authorizeView(), nullptr);

  // Logout reports through the same delegate and clears the saved login.
  TribClient::logoutWithDelegate(delegate_);
  EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"success", "logout"}));
  EXPECT_FALSE(TribClient::isLogin());

  // With SSO turned off, the web dialog is used even though Tribu is installed on the next line.
  TribClient::enableSSO(false);
  ASSERT_TRUE(tribu_.install());
  const auto window = platform::Window::create(platform::Screen::mainScreen().bounds());
  // The dialog is attached to the key window, so a window must be visible before login.
  window->makeKeyAndVisible();
  TribClient::loginWithDelegate(delegate_);
  const auto dialog = service().authorizeView();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isDescendantOfView(window.get())) << "the dialog is not on screen";
  // The redirect URI is built from the OAuth host variable set above. state is read back from the
  // dialog because the dialog makes it itself.
  EXPECT_EQ(dialog->authParams(), (TribQuery{{"client_id", kApiKey},
                                             {"redirect_uri", "http://oauth.tribu.test:8443/oauth/login_success.html"},
                                             {"token_type", "bearer"},
                                             {"scope", ""},
                                             {"state", dialog->state()}}));
  EXPECT_EQ(dialog->delegate(), delegate_);
  EXPECT_TRUE(tribu_.receivedURLs().empty());
  dialog->hide();
  // The dialog may leave the view tree only after hide returns, so the test waits for that.
  ASSERT_TRUE(testing::runUntil([&] { return !dialog->superview(); }));
}

TEST_F(TribLoginServiceTest, CancelLoginLeavesTheReplyToNobody) {
  startSingleSignOn();
  // cancelLogin drops the delegate but not the waiting state: the next success reply is still
  // accepted and logs in, with no message to anyone. The expected uid "3" is read from the token
  // "t-3".
  TribClient::cancelLogin();
  EXPECT_TRUE(reply(std::string(kReplyScheme) + "://success#access_token=t-3"));
  EXPECT_TRUE(delegate_->calls.empty());
  EXPECT_EQ(TribClient::uid(), "3");
}

TEST_F(TribLoginServiceTest, TheTribuApplicationCancelsForIdsItDoesNotKnow) {
  TribClient::initWithAppId(kAppId, "wrong-key", "secret");
  // When the peer does not know the key, its reply is a bare cancel even though it was asked to
  // approve.
  const auto authorize = service().getSSOUrl();
  ASSERT_TRUE(authorize);
  EXPECT_EQ(tribu_.replyFor(*authorize, true)->absoluteString(), std::string(kReplyScheme) + "://cancel");
  TribClient::initWithAppId(kAppId, kApiKey, "secret");
  // Declining gives a bare cancel even with a known key.
  EXPECT_EQ(tribu_.replyFor(*service().getSSOUrl(), false)->absoluteString(),
            std::string(kReplyScheme) + "://cancel");
  TribClient::setTokenType("mac");
  // The mac token type makes the approval carry a mac_key.
  EXPECT_NE(tribu_.replyFor(*service().getSSOUrl(), true)->absoluteString().find("mac_key="), std::string::npos);
}

}  // namespace
}  // namespace talvenor
