// The Pim sign-in client's creation, its session values kept in the
// script, the process-wide login counter with its rebuild, and the script
// texts it evaluates.
#include <gtest/gtest.h>

#include <fstream>

#include "iravezi_oauth_fixture.h"
#include "sdk/IraveziOpenApi_IOS/ConfigManager.h"
#include "sdk/PimApi/JsUpdateManager.h"
#include "sdk/PimApi/JsUpdateTimer.h"
#include "sdk/PimApi/JsUpdateVersionController.h"

namespace talvenor::testing {
namespace {

// Tests the client's life cycle and session state, starting from the fixture's `client_`. Creation
// makes the client current, registers its scheme and app id, shares the bridge's web view,
// registers and initialises the script objects, and starts an update timer. On system version 4,
// registration waits for the page to load. The later tests cover the oauth route table and its
// result codes, and session values stored in and read back from the script. They also cover the
// login counter that rebuilds the environment, how permissions are joined and replaced, a newer
// client surviving an older one, and a package that fails its check.
TEST_F(IraveziOAuthTest, CreationBuildsTheEnvironmentRegistersAndInitialises) {
  EXPECT_EQ(IraveziOAuth::currentClient(), client_);
  EXPECT_EQ(OpenApi::registeredScheme(), std::string("iravezi") + kAppId);
  EXPECT_EQ(ConfigManager::GetInstance()->appid(), kAppId);
  const auto bridge = IVOSDKJSBridge::shareInstance();
  ASSERT_TRUE(bridge);
  EXPECT_EQ(bridge->webView(), client_->webView());
  // The bootstrap, then the objects with the client's first, then init.
  EXPECT_EQ(run("typeof SendCmd.createClass"), "function");
  EXPECT_EQ(run("typeof oauth.httpGet + ' ' + typeof openUi.getPimInfo + ' ' + typeof IraveziDataMgr.objSize"),
            "function function function");
  EXPECT_EQ(run("iravezi.iauth.appId"), kAppId);
  ASSERT_TRUE(client_->jsUpdateManager()->updateTimer());
  EXPECT_EQ(client_->jsUpdateManager()->updateTimer()->interval(), 30u);
}

TEST_F(IraveziOAuthTest, OnVersionFourNothingIsRegisteredUntilThePageLoads) {
  // The old client is dropped first, so the new one is built after the version is set to "4.3".
  client_.reset();
  platform::Device::currentDevice().setSystemVersion("4.3");
  client_ = IraveziOAuth::initWithAppId(kAppId, delegate_);
  EXPECT_EQ(run("typeof SendCmd.createClass"), "function");
  // Before the page loads, only the bootstrap exists: `oauth` is undefined and so is the app id.
  EXPECT_EQ(run("typeof oauth"), "undefined");
  EXPECT_EQ(run("String(iravezi.iauth.appId)"), "undefined");
  // The page's finish-load registers and initialises without the test.
  client_->webViewDidFinishLoad(*client_->webView());
  EXPECT_EQ(run("typeof oauth.httpGet"), "function");
  EXPECT_EQ(run("iravezi.iauth.appId"), kAppId);
}

TEST_F(IraveziOAuthTest, TheOauthObjectIsRegisteredWithTheRoutesTable) {
  // Wraps `createClass` so it records each class name and its route JSON before calling the
  // original, making the registration order visible.
  run("var created = []; var create = SendCmd.createClass;"
      "SendCmd.createClass = function (n, j) { created.push(n + ' ' + j); create(n, j); };");
  // Registration is run again, this time with the wrapper in place.
  client_->jsRegister();
  EXPECT_EQ(run("created[0]"),
            R"(oauth [{"funcName":"httpGet","argNum":1},{"funcName":"httpPost","argNum":1},)"
            R"({"funcName":"convertAppIdJs","argNum":1},{"funcName":"registPimAPIWithPimAppId","argNum":1},)"
            R"({"funcName":"authorizeInappWithParams","argNum":1},{"funcName":"authorizeInWebviewKitWithParams","argNum":1},)"
            R"({"funcName":"jsCallHandleOpenUrlByOpenApi","argNum":1},{"funcName":"jsCallHandleOpenURLByOAuth","argNum":1},)"
            R"({"funcName":"httpJsResponseCallback","argNum":1},{"funcName":"httpJsResponseCallbackType2","argNum":1},)"
            R"({"funcName":"httpJsResponseCallbackType3","argNum":1},)"
            R"({"funcName":"httpJsResponseCallbackUserInfo","argNum":1},)"
            R"({"funcName":"httpJsResponseNotShowCallbackUserInfo","argNum":1},)"
            R"({"funcName":"sendStoryImple","argNum":1},{"funcName":"openNativeWebView","argNum":2},)"
            R"({"funcName":"closeNativeWebView","argNum":0}])");
  // `jsRegister` creates eight classes, with `oauth` first.
  EXPECT_EQ(run("created.length"), "8");
  // Result codes as the script reads them.
  struct Case {
    const char* call;
    const char* answer;
  };
  // The answers are what the script sees: an app id as text, "(null)" for a bad id or nothing
  // parked, "0" as a result code, "NO" when there is no session, and "undefined" for a route that
  // does not exist.
  const Case cases[] = {
      {R"(oauth.convertAppIdJs('{"appid":"107364825"}'))", "107364825"},
      {R"(oauth.convertAppIdJs('{"appid":"not an id"}'))", "(null)"},
      {R"(oauth.authorizeInappWithParams('{"firstCallapp":"Zaver"}'))", "0"},
      {R"(oauth.openNativeWebView('mpim://x', 't'))", "false"},
      {R"(oauth.httpJsResponseCallback('{"key":"nothing parked"}'))", "(null)"},
      {R"(oauth.sendStoryImple('{}'))", "NO"},  // no session
      {R"(oauth.unknownRoute)", "undefined"},
  };
  for (const Case& c : cases) EXPECT_EQ(run("String(" + std::string(c.call) + ")"), c.answer) << c.call;
}

TEST_F(IraveziOAuthTest, SessionValuesLiveInTheScript) {
  // The token holds quotes, a backslash and script text, so it must reach the script and come back
  // unchanged.
  const std::string token = R"(tok'en" + alert(1) + "\x)";
  client_->setAccessToken(token);
  client_->setOpenId("OPEN'ID");
  const double expiry = platform::Date::now().timeIntervalSince1970() + 3600;
  client_->setExpirationDate(platform::Date::dateWithTimeIntervalSince1970(expiry));

  EXPECT_EQ(run("iravezi.oauth.accessToken"), token) << "a quote stays data";
  EXPECT_EQ(client_->accessToken(), token);
  EXPECT_EQ(client_->openId(), "OPEN'ID");
  // The script keeps the expiry in milliseconds, so it is compared with expiry × 1000 within 1.
  EXPECT_NEAR(std::stod(run("iravezi.oauth.expirationDate")), expiry * 1000, 1);
  ASSERT_TRUE(client_->expirationDate());
  EXPECT_NEAR(client_->expirationDate()->timeIntervalSince1970(), expiry, 0.001);
  EXPECT_TRUE(client_->isSessionValid());
  EXPECT_TRUE(client_->isOpenIdValid());
  EXPECT_TRUE(scriptErrors().empty()) << ::testing::PrintToString(scriptErrors());

  // The getters read the script, not the values set here.
  run("iravezi.oauth.accessToken = 'from script'");
  EXPECT_EQ(client_->accessToken(), "from script");
  // `storedAccessToken` keeps the value set from C++, while `accessToken` follows the script.
  EXPECT_EQ(client_->storedAccessToken(), token);

  // Logout writes 0 as the expiry, clears the token and open id, and tells the delegate.
  client_->logout(nullptr);
  EXPECT_EQ(run("iravezi.oauth.expirationDate"), "0");
  EXPECT_FALSE(client_->isSessionValid());
  EXPECT_FALSE(client_->accessToken());
  EXPECT_FALSE(client_->isOpenIdValid());
  EXPECT_EQ(delegate_->log, Log{"did logout"});
}

TEST_F(IraveziOAuthTest, AnExpiryThatIsNoNumberReadsAsNone) {
  // Text, null, undefined, a number with trailing letters and an empty string all read as no date,
  // so the session is not valid.
  for (const char* value : {"'soon'", "null", "undefined", "'12abc'", "''"}) {
    run(std::string("iravezi.oauth.expirationDate = ") + value);
    EXPECT_FALSE(client_->expirationDate()) << value;
    EXPECT_FALSE(client_->isSessionValid()) << value;
  }
}

TEST_F(IraveziOAuthTest, LogoutGoesToTheGivenObjectWhenTheDelegateLacksIt) {
  // `Plain` implements nothing, so the logout notice goes to `other`.
  struct Plain final : IraveziSessionDelegate {};
  auto plain = std::make_shared<Plain>();
  client_->setSessionDelegate(plain);
  RecordingSessionDelegate other;
  client_->logout(&other);
  EXPECT_EQ(other.log, Log{"did logout"});
}

TEST_F(IraveziOAuthTest, EveryEleventhLoginRebuildsTheEnvironment) {
  run("iravezi.iauth.mark = 'first'");
  auto bridge = IVOSDKJSBridge::shareInstance();
  int rebuilds = 0;
  for (int login = 1; login <= 21; ++login) {
    // Logins alternate the second argument; only the 11th and the 21st replace the bridge.
    EXPECT_TRUE(client_->authorize({"get_info"}, login % 2 == 0));
    if (IVOSDKJSBridge::shareInstance() != bridge) {
      ++rebuilds;
      EXPECT_TRUE(login == 11 || login == 21) << login;
      bridge = IVOSDKJSBridge::shareInstance();
      // The new environment is registered and initialised too.
      EXPECT_EQ(run("typeof oauth.httpGet + ' ' + iravezi.iauth.appId"), std::string("function ") + kAppId);
      // The mark set in the first environment is gone, so the rebuilt one starts fresh.
      EXPECT_EQ(run("String(iravezi.iauth.mark)"), "undefined");
    }
  }
  EXPECT_EQ(rebuilds, 2);
  // After the rebuild on the 21st login, the counter reads 1.
  EXPECT_EQ(IraveziOAuth::loginCounter(), 1);
}

TEST_F(IraveziOAuthTest, OnVersionFourTheCounterNeverMoves) {
  platform::Device::currentDevice().setSystemVersion("4.0");
  // The counter starts at 10; it still reads 10 after three logins and the bridge is the same, so
  // on "4.0" no login counts.
  IraveziOAuth::setLoginCounter(10);
  const auto bridge = IVOSDKJSBridge::shareInstance();
  for (int login = 0; login < 3; ++login) client_->authorize({"get_info"}, false);
  EXPECT_EQ(IraveziOAuth::loginCounter(), 10);
  EXPECT_EQ(IVOSDKJSBridge::shareInstance(), bridge);
}

TEST_F(IraveziOAuthTest, PermissionsReachTheScriptJoinedWithCommas) {
  // Replaces `inAuth` so it records the joined permissions it receives.
  run("iravezi.iauth.inAuth = function (p) { iravezi.iauth.incremental = p; return 'true'; };");
  struct Case {
    std::vector<std::string> permissions;
    const char* joined;
  };
  const Case cases[] = {
      {{"get_info"}, "get_info"},
      {{"get_user_info", "add_share"}, "get_user_info,add_share"},
      {{"it's", "a \"quote\"", "back\\slash"}, "it's,a \"quote\",back\\slash"},
  };
  for (const Case& c : cases) {
    client_->authorize(c.permissions, false);
    EXPECT_EQ(run("iravezi.iauth.permissions.join(',')"), c.joined);
    EXPECT_EQ(client_->permissions(), c.permissions);
    EXPECT_TRUE(client_->incrAuthWithPermissions(c.permissions));
    EXPECT_EQ(run("iravezi.iauth.incremental"), c.joined);
  }
  EXPECT_TRUE(scriptErrors().empty()) << ::testing::PrintToString(scriptErrors());
}

TEST_F(IraveziOAuthTest, ADelegateMayReplaceThePermissions) {
  struct Replacing final : IraveziLoginDelegate {
    std::optional<std::vector<std::string>> getAuthorizedPermissions(const std::vector<std::string>&,
                                                                     const platform::DictionaryRef&) override {
      // The delegate returns ["all"], which replaces the caller's "get_info".
      return std::vector<std::string>{"all"};
    }
  };
  auto replacing = std::make_shared<Replacing>();
  EXPECT_TRUE(client_->authorizeWithPermissions({"get_info"}, nullptr, replacing, false));
  EXPECT_EQ(run("iravezi.iauth.permissions.join(',')"), "all");
}

TEST_F(IraveziOAuthTest, AnOlderClientGoingAwayLeavesTheNewerOneRegistered) {
  // A newer client is made while the older one still exists; dropping the older one keeps the
  // newer one current and its scheme registered.
  auto newer = IraveziOAuth::initWithAppId(kAppId, delegate_);
  client_.reset();
  EXPECT_EQ(IraveziOAuth::currentClient(), newer);
  EXPECT_EQ(OpenApi::registeredScheme(), std::string("iravezi") + kAppId);
  // OpenApi still passes other URLs on to the newer client, which hands
  // them to its script encoded.
  newer->webView()->stringByEvaluatingJavaScriptFromString(
      "iravezi.localresult.handleAuthorizeResult = function (u) { iravezi.localresult.lastURL = u; return 'NO'; };");
  // The script receives the whole URL percent-encoded, so the existing "%20" becomes "%2520".
  IraveziOAuth::HandleOpenURL(*platform::URL::URLWithString("https://example.test/a%20b?x=1"));
  EXPECT_EQ(newer->webView()->stringByEvaluatingJavaScriptFromString("iravezi.localresult.lastURL"),
            "https%3A%2F%2Fexample.test%2Fa%2520b%3Fx%3D1");
}

TEST_F(IraveziOAuthTest, APackageThatFailsItsCheckLeavesNoEnvironmentAndLoginsFail) {
  const auto info = client_->jsUpdateManager()->versionController().getJsInfo();
  ASSERT_TRUE(info);
  // Appends a line to the package's `init.js`, so the package fails its check when the next client
  // is created.
  std::ofstream(info->folder() + "/init.js", std::ios::app) << "\nsteal();";
  client_ = IraveziOAuth::initWithAppId(kAppId, delegate_);
  // There is no bridge at all, so the login, the getters, `getUserInfo` and URL handling below all
  // fail.
  EXPECT_FALSE(IVOSDKJSBridge::shareInstance());
  EXPECT_FALSE(client_->authorize({"get_info"}, false));
  EXPECT_EQ(delegate_->log, Log{"did not login, cancelled NO"});
  EXPECT_FALSE(client_->accessToken());
  EXPECT_FALSE(client_->isSessionValid());
  EXPECT_FALSE(client_->getUserInfo());
  EXPECT_EQ(client_->handleOpenURL(*platform::URL::URLWithString("https://example.test/")), false);
}

}  // namespace
}  // namespace talvenor::testing
