// The Pim sign-in client's logins: the web sign-in route with its checks,
// how the page's outcome completes or fails the login, the network watch,
// the login statistics and the open-id lookup.
#include <gtest/gtest.h>

#include <set>

#include "iravezi_oauth_fixture.h"
#include "peers/pim_authorizer.h"
#include "sdk/IraveziOpenApi_IOS/IraveziNetworkNotifier.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuthText.h"

namespace talvenor::testing {
namespace {

// The redirect the web login is opened with. Token redirects are built on it by adding a fragment.
constexpr const char* kRedirect = "auth://www.pim.local";

class IraveziOAuthLoginTest : public IraveziOAuthTest {
 protected:
  // The script's web-login route with the application's reply scheme
  // unless another is given; the script's answer.
  std::string openWebLogin(const std::string& scheme = std::string("iravezi") + kAppId) {
    // Sends permissions as one comma-joined string, which the kit splits into two, and the
    // redirect under the key redirecURI. String() turns the script's boolean answer into "true" or
    // "false".
    return run(std::string("String(oauth.authorizeInWebviewKitWithParams(JSON.stringify({permission: 'get_info,add_share',") +
               " appid: '" + kAppId + "', appScheme: '" + scheme + "', redirecURI: '" + kRedirect + "'})))");
  }
  // The serial is the first key of loginDict, or "" when no login is pending.
  std::string serial() const { return client_->loginDict().empty() ? "" : client_->loginDict().begin()->first; }
  // The page's token redirect with `pairs`, carrying the state the page sent.
  std::string tokenRedirect(const std::string& pairs) const {
    // kRedirect, then "#", the pairs, and "&state=" followed by the kit's own state, so the
    // redirect passes the state check.
    return std::string(kRedirect) + "#" + pairs + "&state=" + client_->loginViewKit()->state();
  }
  // The page's answer to a navigation, as the sign-in page sees it.
  void pageNavigates(const std::string& url) {
    auto kit = client_->loginViewKit();
    // Reported as a link click to the kit's shouldStartLoad, as the sign-in page would report it.
    kit->webViewKitShouldStartLoadWithRequest(*kit, platform::URLRequest(platform::URL::URLWithString(url)),
                                              platform::WebViewNavigationType::LinkClicked);
  }
  std::size_t alertsTitled(const std::string& title) {
    std::size_t count = 0;
    // Counts over the whole history, including alerts already dismissed.
    for (const auto& prompt : alerts().history()) count += prompt->promptTitle() == title ? 1 : 0;
    return count;
  }
};

TEST_F(IraveziOAuthLoginTest, TheWebLoginRouteChecksSchemeAndNetworkFirst) {
  // An undeclared scheme is checked first: a configuration alert, nothing to the delegate and no
  // kit.
  EXPECT_EQ(openWebLogin("iraveziundeclared"), "false");
  ASSERT_TRUE(alerts().front());
  EXPECT_EQ(alerts().front()->promptTitle(), IraveziOAuth::kConfigErrorTitle);
  EXPECT_EQ(alerts().front()->promptMessage(), IraveziOAuth::kConfigErrorMessage);
  EXPECT_EQ(alerts().front()->promptButtonTitles(), std::vector<std::string>{IraveziOAuth::kAlertButton});
  EXPECT_TRUE(delegate_->log.empty());
  EXPECT_FALSE(client_->loginViewKit());

  // Flags 0 simulate no reachability. The delegate is told once and no kit opens.
  platform::NetworkReachability::setSimulatedFlags(0);
  EXPECT_EQ(openWebLogin(), "false");
  EXPECT_EQ(delegate_->log, Log{"did not network"}) << "told once";
  EXPECT_FALSE(client_->loginViewKit());

  // nullopt drops the simulated flags. The login then opens a kit with one pending serial and
  // starts the network watch.
  platform::NetworkReachability::setSimulatedFlags(std::nullopt);
  EXPECT_EQ(openWebLogin(), "true");
  ASSERT_TRUE(client_->loginViewKit());
  EXPECT_EQ(client_->loginDict().size(), 1u);
  EXPECT_TRUE(client_->networkNotifier().isRunning());
  EXPECT_EQ(client_->loginViewKit()->permissions(), (std::vector<std::string>{"get_info", "add_share"}));
}

// Another application answering for a pending browser sign-in must name its
// serial: 128 random bits, fresh for every login, never a sequence number.
TEST_F(IraveziOAuthLoginTest, EachLoginsSerialIsFreshAndUnguessable) {
  std::set<std::string> serials;
  // Four logins, each with a fresh client. Every serial is 32 lowercase hex characters, matches
  // the kit's serial, and differs from the others; every state is also 32 characters.
  for (int login = 0; login < 4; ++login) {
    client_ = IraveziOAuth::initWithAppId(kAppId, delegate_);
    ASSERT_EQ(openWebLogin(), "true");
    const std::string made = serial();
    EXPECT_EQ(made, client_->loginViewKit()->serial());
    ASSERT_EQ(made.size(), 32u) << made;
    EXPECT_EQ(made.find_first_not_of("0123456789abcdef"), std::string::npos) << made;
    serials.insert(made);
    EXPECT_EQ(client_->loginViewKit()->state().size(), 32u) << "the page's state is as fresh";
  }
  EXPECT_EQ(serials.size(), 4u);
}

TEST_F(IraveziOAuthLoginTest, TheStandInsSignInPageLogsIn) {
  // The server's authorizer succeeds, so the whole round trip completes: the session is valid, the
  // openid is the authorizer's, and the watch is stopped.
  server_->pimAuthorizer().setCase(peers::PimAuthorizer::Case::kSuccess);
  ASSERT_EQ(openWebLogin(), "true");
  ASSERT_TRUE(waitForLog("did login"));
  EXPECT_EQ(delegate_->log, Log{"did login"});
  EXPECT_TRUE(client_->isSessionValid());
  EXPECT_EQ(client_->openId(), peers::PimAuthorizer::kOpenId);
  EXPECT_FALSE(client_->networkNotifier().isRunning());
}

TEST_F(IraveziOAuthLoginTest, ThePagesOutcomeCompletesOrFailsTheLogin) {
  struct Case {
    const char* name;
    std::function<void()> outcome;
    const char* mMeReply;  // "" when no lookup is expected
    Log heard;
    std::size_t networkAlerts;
  };
  // Builds an outcome that reports an NSURLErrorDomain failure with the given code, or no error
  // when the code is 0. -1009 is NSURLErrorNotConnectedToInternet, -1001 is NSURLErrorTimedOut,
  // and 0 is a user cancel.
  auto failure = [this](long code) {
    return [this, code] {
      auto kit = client_->loginViewKit();
      client_->loginViewKitDidFailuredWithError(*kit, code ? platform::Error::make("NSURLErrorDomain", code) : nullptr,
                                                serial());
    };
  };
  // A redirect with an openid logs in directly. Without one, a lookup at /oauth2.0/m_me must
  // return the openid inside its callback( ... ) wrapper. A lookup without an openid, an
  // unreadable reply, or a missing or wrong state fails the login without a cancel.
  const Case cases[] = {
      {"with open id", [this] { pageNavigates(tokenRedirect("access_token=T&openid=O&expires_in=60")); }, "",
       {"did login"}, 0},
      {"without open id", [this] { pageNavigates(tokenRedirect("access_token=T&expires_in=60")); },
       R"(callback( {"client_id":"107364825","openid":"LOOKED"} );)", {"did login"}, 0},
      {"lookup without open id", [this] { pageNavigates(tokenRedirect("access_token=T&expires_in=60")); },
       R"(callback( {"client_id":"107364825"} );)", {"did not login, cancelled NO"}, 0},
      {"lookup not understood", [this] { pageNavigates(tokenRedirect("access_token=T&expires_in=60")); }, "<html>",
       {"did not login, cancelled NO"}, 0},
      // A page that forges the redirect cannot know the state the client
      // sent: the login fails, and the user did not cancel it.
      {"a redirect without the state",
       [this] { pageNavigates(std::string(kRedirect) + "#access_token=T&openid=FORGED&expires_in=60"); }, "",
       {"did not login, cancelled NO"}, 0},
      {"a redirect with another state",
       [this] { pageNavigates(std::string(kRedirect) + "#access_token=T&openid=FORGED&expires_in=60&state=test"); },
       "", {"did not login, cancelled NO"}, 0},
      {"no network", failure(-1009), "", {"did not network"}, 1},
      {"another error", failure(-1001), "", {"did not login, cancelled NO"}, 0},
      {"cancelled", failure(0), "", {"did not login, cancelled YES"}, 0},
      {"unknown serial",
       [this] {
         auto kit = client_->loginViewKit();
         // Both failure and success name serial "999999", which no pending login has, so both are
         // ignored.
         client_->loginViewKitDidFailuredWithError(*kit, nullptr, "999999");
         client_->loginViewKitDidSucceedLogin(*kit, "999999");
       },
       "", {}, 0},
      {"another kit",
       [this] {
         // A kit that is not the client's, even with the right serial, is also ignored.
         IVLoginViewKit other;
         client_->loginViewKitDidSucceedLogin(other, serial());
         client_->loginViewKitDidFailuredWithError(other, nullptr, serial());
       },
       "", {}, 0},
  };
  // The stand-in's page waits with its cancel link; the cases act for it.
  server_->pimAuthorizer().setCase(peers::PimAuthorizer::Case::kCancel);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh client per case, so serial and state are new and only one login is pending.
    client_ = IraveziOAuth::initWithAppId(kAppId, delegate_);
    delegate_->log.clear();
    // Alerts are counted as a difference because the history persists across cases.
    const std::size_t alertsBefore = alertsTitled(IraveziOAuth::kNetworkErrorTitle);
    ASSERT_EQ(openWebLogin(), "true");
    const std::size_t lookups = server_->requests().to("/oauth2.0/m_me").size();
    // A reply is canned only where a lookup is expected; the lookup count below must then rise by
    // exactly one.
    if (*c.mMeReply) cannedReply("/oauth2.0/m_me", c.mMeReply);
    c.outcome();
    if (!c.heard.empty()) {
      ASSERT_TRUE(waitForLog(c.heard.front()));
    }
    // Extra time lets an unexpected second delegate call show up in the log.
    runFor(0.05);
    EXPECT_EQ(delegate_->log, c.heard);
    EXPECT_EQ(server_->requests().to("/oauth2.0/m_me").size(), lookups + (*c.mMeReply ? 1 : 0));
    EXPECT_EQ(alertsTitled(IraveziOAuth::kNetworkErrorTitle), alertsBefore + c.networkAlerts);
    // On success the token reaches the script's iravezi.oauth.accessToken. The openid comes from
    // the redirect, or from the lookup when one ran.
    if (c.heard == Log{"did login"}) {
      EXPECT_EQ(run("iravezi.oauth.accessToken"), "T");
      EXPECT_EQ(client_->openId(), std::string(c.mMeReply).empty() ? "O" : "LOOKED");
    }
    // The watch is stopped after every outcome, whether success, failure or an ignored report.
    EXPECT_FALSE(client_->networkNotifier().isRunning());
    while (alerts().front()) alerts().pressButton(IraveziOAuth::kAlertButton);
  }
}

TEST_F(IraveziOAuthLoginTest, TheNetworkWatchShowsOneAlertAtATime) {
  // Reachable: nothing to say. Unreachable for three ticks: one alert, because it is still up.
  // Once it is pressed away, the next tick raises another.
  IraveziNetworkNotifier notifier;
  ASSERT_TRUE(notifier.start(PeerHosts::hostName(server_->origin())));
  notifier.onTimer();
  EXPECT_TRUE(alerts().history().empty()) << "reachable: nothing to say";
  platform::NetworkReachability::setSimulatedFlags(0);
  for (int tick = 0; tick < 3; ++tick) notifier.onTimer();
  EXPECT_EQ(alertsTitled(IraveziOAuth::kNetworkErrorTitle), 1u);
  EXPECT_TRUE(alerts().pressButton(IraveziOAuth::kAlertButton));
  notifier.onTimer();
  EXPECT_EQ(alertsTitled(IraveziOAuth::kNetworkErrorTitle), 2u) << "the next one once the first is gone";
  EXPECT_EQ(alerts().front()->promptMessage(), IraveziOAuth::kNetworkErrorMessage);
}

TEST_F(IraveziOAuthLoginTest, TheWatchStopsWhenTheNetworkGoes) {
  // Under the virtual clock, 3 s of reachability raise no alert. After the network goes, within 5
  // s the watch has stopped with exactly one alert.
  VirtualClock clock;
  server_->pimAuthorizer().setCase(peers::PimAuthorizer::Case::kCancel);
  ASSERT_EQ(openWebLogin(), "true");
  ASSERT_TRUE(client_->networkNotifier().isRunning());
  runFor(3);
  EXPECT_EQ(alertsTitled(IraveziOAuth::kNetworkErrorTitle), 0u);
  platform::NetworkReachability::setSimulatedFlags(0);
  runFor(5);
  EXPECT_FALSE(client_->networkNotifier().isRunning());
  EXPECT_EQ(alertsTitled(IraveziOAuth::kNetworkErrorTitle), 1u);
}

// ---- Login statistics ------------------------------------------------------------------------

TEST_F(IraveziOAuthLoginTest, TheStatisticsReplyCompletesOrRestartsTheLogin) {
  struct Case {
    const char* reply;
    Log heard;
    bool restarted;
  };
  // ret 0, as a number or a string, with or without the _Callback wrapper, completes the login.
  // ret 1 restarts it. A non-JSON reply does neither.
  const Case cases[] = {
      {R"(_Callback({"ret":0,"msg":"ok"});)", {"did login"}, false},
      {R"(_Callback({"ret":"0"});)", {"did login"}, false},
      {R"({"ret":0})", {"did login"}, false},
      {R"(_Callback({"ret":1});)", {}, true},
      {"not json", {}, false},
  };
  // A restarted login opens the stand-in's page, which then waits.
  server_->pimAuthorizer().setCase(peers::PimAuthorizer::Case::kCancel);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    delegate_->log.clear();
    client_->setAccessToken("T");
    client_->setOpenId("O");
    client_->setExpirationDate(platform::Date::now().dateByAddingTimeInterval(3600));
    // Clears the script's permissions, so a restart shows up as them becoming "get_info".
    run("iravezi.iauth.permissions = []");
    const std::size_t before = server_->requests().to("/user/user_login_statis").size();
    cannedReply("/user/user_login_statis", c.reply);
    // With a valid session, authorize posts to user_login_statis rather than opening a page.
    EXPECT_TRUE(client_->authorize({"get_info"}));
    // The outcome is judged once no API request remains in flight.
    ASSERT_TRUE(runUntil([&] { return client_->apiRequests().empty(); }));
    EXPECT_EQ(delegate_->log, c.heard);
    EXPECT_EQ(run("iravezi.iauth.permissions.join(',')"), c.restarted ? "get_info" : "");
    const auto sent = server_->requests().to("/user/user_login_statis");
    ASSERT_EQ(sent.size(), before + 1);
    std::map<std::string, std::string> fields(sent.back().fields.begin(), sent.back().fields.end());
    // encrytoken must equal IraveziOAuthText::loginDigest of the token, app id and openid, in that
    // order.
    EXPECT_EQ(fields["encrytoken"], IraveziOAuthText::loginDigest("T", std::string(kAppId), "O"));
    EXPECT_EQ(fields["access_token"], "T");
    EXPECT_EQ(fields["openid"], "O");
    EXPECT_EQ(fields["oauth_consumer_key"], kAppId);
  }
}

TEST_F(IraveziOAuthLoginTest, TheLookupNeedsAValidSessionAndASerial) {
  // Without a session the lookup is refused. After that, any non-empty serial is accepted and an
  // empty one refused.
  EXPECT_FALSE(client_->getOpenId("5")) << "no session";
  client_->setAccessToken("T");
  client_->setExpirationDate(platform::Date::now().dateByAddingTimeInterval(3600));
  EXPECT_FALSE(client_->getOpenId(""));
  EXPECT_TRUE(client_->getOpenId("5"));
  EXPECT_TRUE(client_->getOpenId("9f86d081884c7d659a2feaa0c55ad015")) << "a serial is any non-empty text";
}

}  // namespace
}  // namespace talvenor::testing
