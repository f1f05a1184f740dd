// The script package's sign-in side in the real script bridge: starting
// the analytics once per page, the choice between the Pim application, the
// ZAver application and the web sign-in page, the sign-on request left for
// the application, incremental authorisation and the session values, with
// a recording stand-in for the sign-in client.
#include <gtest/gtest.h>

#include "peerapps/sign_on_answerer.h"
#include "pim_script_fixture.h"
#include "support/run_until.h"

namespace talvenor::testing {
namespace {

using peerapps::SignOnAnswerer;

// The client functions the package calls to start a sign-in: the web sign-in page, or the hand-off
// to an installed application.
constexpr const char* kWebPageCall = "authorizeInWebviewKitWithParams";
constexpr const char* kInAppCall = "authorizeInappWithParams";

class PimScriptSignInTest : public PimScriptTest {
 protected:
  // The web page call answers true by default, so a login that falls back to the page counts as
  // started; a test that needs the page to refuse answers false itself.
  PimScriptSignInTest() { client_.answer(kWebPageCall, platform::Value(true)); }
};

// A second init must not start the analytics again: the report holds the app id once, and init
// makes no client call at all.
TEST_F(PimScriptSignInTest, InitKeepsTheAppIdAndStartsTheAnalyticsOncePerPage) {
  EXPECT_EQ(init(), "true");
  EXPECT_EQ(run("iravezi.iauth.appId"), kAppId);
  EXPECT_EQ(init(), "true") << "the client initialises again after each load of the page";
  EXPECT_EQ(reports_.callsTo("startPim4Connect"), std::vector<std::string>{kAppId});
  EXPECT_TRUE(client_.calls.empty());
}

// Pim is preferred to ZAver, and both need a newer version from system 7. For example, Pim 2 signs
// in on 6.1 but falls to the web page on 7.0, and ZAver 3 is enough on 6.1 while ZAver 4 is too
// old on 7.0.
TEST_F(PimScriptSignInTest, TheRouteIsPimThenZAverWhenAskedThenTheWebPage) {
  struct Case {
    const char* name;
    int pimVersion;    // 0: not installed
    int zaverVersion;  // 0: not installed
    bool routeAsksForZAver;
    const char* systemVersion;
    const char* expected;  // "pim", "zaver" or "web"
    // Only Pim 3 or ZAver 5 on system 7.0 put the request on the general pasteboard; every route
    // chosen on 6.1 does not.
    bool general;          // the request on the general pasteboard
  };
  const Case cases[] = {
      {"nothing installed", 0, 0, true, "7.0", "web", false},
      {"Pim with the newest interface", 3, 0, true, "7.0", "pim", true},
      {"Pim too old from system 7", 2, 0, true, "7.0", "web", false},
      {"Pim old interface before system 7", 2, 0, true, "6.1", "pim", false},
      {"Pim first when both can", 3, 5, true, "7.0", "pim", true},
      {"ZAver when Pim cannot", 0, 5, true, "7.0", "zaver", true},
      {"ZAver not asked for", 0, 5, false, "7.0", "web", false},
      {"ZAver too old from system 7", 0, 4, true, "7.0", "web", false},
      {"ZAver older interface before system 7", 2, 3, true, "6.1", "pim", false},
      {"ZAver version 3 before system 7", 0, 3, true, "6.1", "zaver", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with neither application installed, so an earlier case's install cannot
    // change this case's route.
    pim_.remove();
    zaver_.remove();
    if (c.pimVersion > 0) {
      ASSERT_TRUE(pim_.installVersion(c.pimVersion));
    }
    if (c.zaverVersion > 0) {
      ASSERT_TRUE(zaver_.installVersion(c.zaverVersion));
    }
    platform::Device::currentDevice().setSystemVersion(c.systemVersion);
    // ZAver is a candidate only when the package's route data asks for it; with the flag false,
    // even an installed ZAver 5 leaves the web page.
    run(std::string("iravezi.route.data.zaver = ") + (c.routeAsksForZAver ? "true" : "false"));
    client_.calls.clear();
    init();

    EXPECT_EQ(login("get_info,add_share"), "true");
    const std::string expected = c.expected;
    if (expected == "web") {
      EXPECT_EQ(client_.functionsCalled(), std::vector<std::string>{kWebPageCall});
      EXPECT_EQ(client_.callsTo(kWebPageCall),
                std::vector<std::string>{
                    R"({"permission":"get_info,add_share","appid":"107364825","appScheme":"iravezi107364825"})"});
      continue;
    }
    const std::string firstCall = expected == "pim" ? R"({"firstCallapp":"Pim"})" : R"({"firstCallapp":"Zaver"})";
    EXPECT_EQ(client_.callsTo(kInAppCall), std::vector<std::string>{firstCall});
    EXPECT_TRUE(client_.callsTo(kWebPageCall).empty());
    // pim_ is cast to the shared base so both branches of the conditional have one reference type.
    peerapps::SignOnPeer& peer = expected == "pim" ? static_cast<peerapps::SignOnPeer&>(pim_) : zaver_;
    // The request reaches the application later than the login call returns, so the test waits for
    // it.
    ASSERT_TRUE(runUntil([&] { return peer.pendingSignOn().has_value(); }));
    const SignOnAnswerer::Request request = *peer.pendingSignOn();
    EXPECT_EQ(request.appScheme, "iravezi107364825");
    EXPECT_EQ(request.general, c.general);
    EXPECT_EQ(request.command, "0");
    const platform::DictionaryRef payload = SignOnAnswerer::payloadOf(request);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->stringForKey("scope"), "get_info,add_share");
    EXPECT_EQ(payload->stringForKey("app_id"), kAppId);
    EXPECT_EQ(payload->stringForKey("client_id"), kAppId);
    EXPECT_EQ(payload->stringForKey("response_type"), "token");
    std::string error;
    // Each case declines its request before the next case removes the applications.
    ASSERT_TRUE(peer.answerSignOn(false, &error)) << error;
  }
}

TEST_F(PimScriptSignInTest, TheApplicationRouteIsLeftToTheClientWhenItSentTheRequest) {
  ASSERT_TRUE(pim_.installVersion(3));
  // An answer of "1" from the in-app call means the client sent the request itself, so the package
  // must not send one to Pim.
  client_.answer(kInAppCall, platform::Value("1"));
  init();
  EXPECT_EQ(login("get_info"), "true");
  EXPECT_EQ(client_.functionsCalled(), std::vector<std::string>{kInAppCall});
  // The short wait gives a second request time to arrive if the package were to send one.
  runFor(0.05);
  EXPECT_FALSE(pim_.pendingSignOn()) << "the package sends no second request";
}

TEST_F(PimScriptSignInTest, AnUndeclaredReplySchemeSignsInOnTheWebPage) {
  ASSERT_TRUE(pim_.installVersion(3));
  // Pim 3 is installed, but the reply scheme built from this app id is not declared, so only the
  // web page can take the reply.
  init("5550001");  // the application declares no "iravezi5550001"
  EXPECT_EQ(login("get_info"), "true");
  EXPECT_EQ(client_.functionsCalled(), std::vector<std::string>{kWebPageCall});
}

TEST_F(PimScriptSignInTest, TheLoginAnswersWhetherARouteStarted) {
  // When the page call answers false, login answers false, yet the permissions are still kept from
  // the scope; an empty scope leaves none.
  client_.answer(kWebPageCall, platform::Value(false));
  init();
  EXPECT_EQ(login("get_info"), "false");
  EXPECT_EQ(run("iravezi.iauth.permissions.join('|')"), "get_info");
  EXPECT_EQ(login(""), "false");
  EXPECT_EQ(run("iravezi.iauth.permissions.length"), "0");

  // Before init there is no app id to sign in for.
  run("delete iravezi.iauth.appId");
  // Without an app id, login answers false before any client call is made.
  client_.calls.clear();
  EXPECT_EQ(login("get_info"), "false");
  EXPECT_TRUE(client_.calls.empty());
}

TEST_F(PimScriptSignInTest, WithoutTheNativeObjectsTheCallsAnswerAndThrowNothing) {
  // These are the native objects the package calls; with all of them gone, every call must still
  // return an answer.
  for (const char* name : {"oauth", "openApi", "openapi", "openUi", "sdk_reportUtils"}) {
    run(std::string("delete window.") + name);
  }
  EXPECT_EQ(init(), "true");
  EXPECT_EQ(login("get_info"), "false");
  EXPECT_EQ(run("iravezi.info.getUserInfo('getUserInfoResponse:','getUserInfoResponse:')"), "false");
}

// With no session, inAuth sends the plain login request; with a session, it adds isAdd "1" and the
// session's token, JSON-escaped.
TEST_F(PimScriptSignInTest, IncrementalAuthorisationAddsToTheSessionsToken) {
  init();
  // Without a session it is a plain login.
  EXPECT_EQ(run("iravezi.iauth.inAuth('get_album')"), "true");
  EXPECT_EQ(client_.callsTo(kWebPageCall),
            std::vector<std::string>{R"({"permission":"get_album","appid":"107364825","appScheme":"iravezi107364825"})"});

  client_.calls.clear();
  signedIn("tok\"en'1", "0PEN");
  EXPECT_EQ(run("iravezi.iauth.inAuth('get_album,add_topic')"), "true");
  EXPECT_EQ(client_.callsTo(kWebPageCall),
            std::vector<std::string>{R"({"permission":"get_album,add_topic","appid":"107364825",)"
                                     R"("appScheme":"iravezi107364825","isAdd":"1","accessToken":"tok\"en'1"})"});
}

TEST_F(PimScriptSignInTest, LoginCompletionKeepsTheSessionValuesAsData) {
  // The token holds quotes, a backslash, a closing parenthesis and U+2028; it reads back
  // unchanged, so it is kept as a value and never run as script.
  const std::string token = "x'); steal('\"\\\u2028";
  EXPECT_EQ(loginComplete(token, "open\nid", 1234567.5), "true");
  EXPECT_EQ(run("iravezi.oauth.accessToken"), token);
  EXPECT_EQ(run("iravezi.oauth.openId"), "open\nid");
  EXPECT_EQ(run("typeof iravezi.oauth.expirationDate + ' ' + iravezi.oauth.expirationDate"), "number 1234567.5");
  // An expiration of 1234567.5 lies far in the past, so the session is invalid.
  EXPECT_EQ(run("iravezi.session.isValid()"), "false") << "expired long ago";
  signedIn();
  EXPECT_EQ(run("iravezi.session.isValid()"), "true");
  // As the client writes the values back when the user logs out.
  run("iravezi.oauth.accessToken = ''; iravezi.oauth.openId = ''; iravezi.oauth.expirationDate = 0;");
  // Writing back the empty values, as the client does on logout, makes a valid session invalid
  // again.
  EXPECT_EQ(run("iravezi.session.isValid()"), "false");
}

}  // namespace
}  // namespace talvenor::testing
