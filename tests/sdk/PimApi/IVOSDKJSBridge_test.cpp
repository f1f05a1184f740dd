/*
 * Tests for the bridge that links native code to the scripts in a web view, kept as one shared
 * instance. Each test builds a bridge with makeBridge, which makes a new web view and reuses the
 * fixture's update manager, then drives the scripts through run(). The tests cover installing the
 * built-in package and checking its files, fixed calls carrying values into the scripts, share
 * requests turned into records, and the pools and dictionaries, including how deinit clears them.
 * The fixture resets the application before and after each test and deinits any bridge still
 * shared, so no bridge carries over from one test to the next.
 */
#include "sdk/PimApi/IVOSDKJSBridge.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/string_path.h"
#include "platform/ui/application.h"
#include "sdk/PimApi/IVSDKRSACryptor.h"
#include "sdk/PimApi/IraveziDataMgr.h"
#include "sdk/PimApi/IraveziJSRunEnv.h"
#include "sdk/PimApi/JsUpdateManager.h"
#include "sdk/PimApi/PimApiDatastore.h"
#include "sdk/PimApi/PimApiMessage.h"
#include "sdk/PimApi/PimBaseReq.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Value;
using platform::WebView;

// A fresh phone: nothing installed, the bridge made over a hidden web view
// with the built-in package.
class IVOSDKJSBridgeTest : public SandboxTest {
 protected:
  IVOSDKJSBridgeTest() { platform::Application::reset(); }
  ~IVOSDKJSBridgeTest() override {
    // The shared instance outlives the test's local pointer. Deinit it so the next test's
    // shareInstance starts empty.
    if (auto bridge = IVOSDKJSBridge::shareInstance()) bridge->deinit();
    platform::Application::reset();
  }

  std::shared_ptr<IVOSDKJSBridge> makeBridge() {
    // Each call replaces webView_, so run() always evaluates in the web view of the most recent
    // bridge. Call makeBridge before run(), since webView_ is null until then.
    webView_ = WebView::create();
    return IVOSDKJSBridge::initializeWithUpdateManager(manager_, webView_, std::nullopt,
                                                       std::weak_ptr<platform::WebViewDelegate>());
  }
  std::string run(const std::string& script) { return webView_->stringByEvaluatingJavaScriptFromString(script); }

  // One manager serves every makeBridge call in a test, so a second bridge sees the package the
  // first one installed. The tamper test relies on this.
  std::shared_ptr<JsUpdateManager> manager_ = std::make_shared<JsUpdateManager>();
  std::shared_ptr<WebView> webView_;
};

TEST_F(IVOSDKJSBridgeTest, TheBuiltInPackageIsInstalledAndRunsInitFirst) {
  auto bridge = makeBridge();
  ASSERT_TRUE(bridge);
  EXPECT_EQ(IVOSDKJSBridge::shareInstance(), bridge);
  // The built-in package reports version "1" once installed.
  EXPECT_EQ(manager_->versionController().latestVersion(), "1");
  // The other files add to the namespaces "init.js" makes: they ran after it.
  EXPECT_EQ(run("iravezi.version + ' ' + typeof iravezi.iauth.login + ' ' + typeof iravezi.share.shareMessageToPim"),
            "1 function function");
  EXPECT_EQ(bridge->JSRunEnv()->webview(), webView_);
}

TEST_F(IVOSDKJSBridgeTest, ATamperedPackageLeavesNoBridgeAndForgetsTheVersion) {
  ASSERT_TRUE(makeBridge());
  const auto info = manager_->versionController().getJsInfo();
  ASSERT_TRUE(info);
  // Appending to the installed init.js changes its bytes, so its listed digest no longer matches
  // on the next build.
  std::ofstream(platform::stringByAppendingPathComponent(info->folder(), "init.js"), std::ios::app) << "\nsteal();";
  EXPECT_FALSE(makeBridge());
  EXPECT_FALSE(IVOSDKJSBridge::shareInstance());
  // A failed check also clears the latest version, so a rejected package is not left marked as
  // installed.
  EXPECT_FALSE(manager_->versionController().latestVersion());
  // jsCall is static and goes through the shared instance. With no bridge it returns false.
  EXPECT_FALSE(IVOSDKJSBridge::jsCall("get", "iravezi.info", "cb"));
}

TEST_F(IVOSDKJSBridgeTest, OnlyTheBytesTheCheckListedAreEvaluated) {
  const std::string folder = sandbox().temporary();
  const std::string path = folder + "/init.js";
  std::ofstream(path) << "var checked = 1;";
  // The digest is taken over exactly the bytes written above. The key "init_js" goes with the file
  // named init.js.
  auto digests = platform::Dictionary::make(
      {{"init_js", Value(*IVSDKRSACryptor::hashValueForFile(platform::Data({'v', 'a', 'r', ' ', 'c', 'h', 'e', 'c', 'k',
                                                                           'e', 'd', ' ', '=', ' ', '1', ';'})))}});
  EXPECT_EQ(IVOSDKJSBridge::checkedPackageScript(path, digests), "var checked = 1;");
  // Opening without app truncates the file, so the new bytes no longer hash to the listed digest.
  std::ofstream(path) << "steal();";  // changed after the check
  EXPECT_EQ(IVOSDKJSBridge::checkedPackageScript(path, digests), std::nullopt);
  // A lone 0xFF byte is not valid UTF-8. Its digest is listed, so the check passes but the text
  // decodes as empty: the result is "" rather than nullopt.
  std::ofstream(path, std::ios::binary) << "\xff";
  digests->setObject(Value(*IVSDKRSACryptor::hashValueForFile(platform::Data{0xFF})), "init_js");
  EXPECT_EQ(IVOSDKJSBridge::checkedPackageScript(path, digests), "") << "not UTF-8: evaluated as empty";
  EXPECT_EQ(IVOSDKJSBridge::checkedPackageScript(folder + "/gone.js", digests), std::nullopt);
  // A missing file and null digests both give nullopt.
  EXPECT_EQ(IVOSDKJSBridge::checkedPackageScript(path, nullptr), std::nullopt);
}

TEST_F(IVOSDKJSBridgeTest, FixedCallsReachTheScriptsWithTheirValuesIntact) {
  auto bridge = makeBridge();
  ASSERT_TRUE(bridge);
  // The quote in the app id comes back unchanged in the script, which shows the value is passed as
  // data and not pasted into code.
  EXPECT_EQ(bridge->authorizeInit("app'1", Value("handler")), "true");
  EXPECT_EQ(run("iravezi.iauth.appId"), "app'1");
  EXPECT_EQ(bridge->getPoolObject(IVOSDKJSBridge::kAuthorizeHandlerKey), Value("handler"));
  // No sign-in client is registered here, so no route can start.
  EXPECT_EQ(bridge->authorizeWithPermissions({"get_user_info", "add_share"}), "false");
  // The permissions are stored in the script even though no route started.
  EXPECT_EQ(run("iravezi.iauth.permissions.join('|')"), "get_user_info|add_share");
  EXPECT_EQ(bridge->setAccessToken("tok\"en", "open\nid", 12.5), "true");
  EXPECT_EQ(run("iravezi.oauth.accessToken + '/' + iravezi.oauth.openId + '/' + iravezi.oauth.expirationDate"),
            "tok\"en/open\nid/12.5");
  EXPECT_EQ(bridge->JSuserGetUserInfo(), "false") << "no profile reply is being delivered";
  // The newline in the open id is escaped as \n in the returned JSON.
  EXPECT_EQ(bridge->JSgetUserInfo(), "{\"openId\":\"open\\nid\"}");
  EXPECT_EQ(bridge->nativeNetworkChanged("wifi\u2028"), "wifi\u2028");
  // The query tries to close the string literal and call steal(). The stolen flag records whether
  // it ever ran.
  const std::string hostile = "x://h/?a=');steal('";
  run("var stolen = false; function steal() { stolen = true; }");
  EXPECT_EQ(bridge->authorizeHandleURL(hostile), "NO") << "not a URL of the Pim reply scheme";
  EXPECT_EQ(run("String(stolen)"), "false") << "a URL from another application stays a value";

  // yes returns 'true' only when both of its arguments are 'cb'. loud returns 'TRUE' in upper
  // case.
  run("iravezi.info = { yes: function (a, b) { return a === 'cb' && b === 'cb' ? 'true' : 'no'; },"
      " loud: function () { return 'TRUE'; } };");
  EXPECT_TRUE(IVOSDKJSBridge::jsCall("yes", "iravezi.info", "cb"));
  // Only the exact string "true" counts as success, so 'TRUE' gives false, and so does a function
  // that does not exist.
  EXPECT_FALSE(IVOSDKJSBridge::jsCall("loud", "iravezi.info", "cb"));
  EXPECT_FALSE(IVOSDKJSBridge::jsCall("missing", "iravezi.info", "cb"));
}

TEST_F(IVOSDKJSBridgeTest, ASendRequestIsSharedAsATypeFiveMessageWithItsRecord) {
  auto bridge = makeBridge();
  ASSERT_TRUE(bridge);
  // The app name fills app_name in the record. It is cleared at the end so other tests do not see
  // it.
  PimApiDatastore::instance().setAppName("Exam");
  // The stub returns the record as JSON, so every field the bridge built can be compared as text.
  run("iravezi.share.shareMessageToPim = function (record) { return JSON.stringify(record); };");
  auto text = PimApiTextObject::objectWithText("shared");
  auto request = SendMessageToPimReq::reqWithContent(text);
  EXPECT_EQ(bridge->shareToPim(request),
            "{\"object_title\":\"\",\"object_description\":\"\",\"app_name\":\"Exam\",\"message_type\":\"5\","
            "\"object_type\":\"PimApiTextObject\",\"text_data\":\"shared\",\"object_imageUrl\":\"\","
            "\"object_targetUrl\":\"\",\"flash_url\":\"\",\"isUrlObject\":\"NO\",\"platform\":\"ios\","
            "\"order_no\":\"\",\"uin\":\"\",\"shareType\":0,\"cflag\":\"0\"}");
  // A successful share parks both the request and a send-type message that wraps the same object.
  EXPECT_EQ(bridge->getPoolObject(IVOSDKJSBridge::kShareRequestKey).asObject(), request);
  auto parked = bridge->getPoolObject(IVOSDKJSBridge::kShareMessageKey).asObjectOf<PimApiMessage>();
  ASSERT_TRUE(parked);
  EXPECT_EQ(parked->type(), PimApiMessage::kTypeSendToPim);
  EXPECT_EQ(parked->object(), text);
  // A show request and a null request are not sent, and both report "-1".
  EXPECT_EQ(bridge->shareToPim(ShowMessageFromPimReq::reqWithContent(text)), "-1");
  EXPECT_EQ(bridge->shareToPim(nullptr), "-1");
  PimApiDatastore::instance().setAppName(std::nullopt);
}

// JSON allows U+2028 and U+2029 in strings, a script does not: a share
// whose text holds either still reaches the scripts, and a share the
// scripts cannot run is reported as not made.
TEST_F(IVOSDKJSBridgeTest, SharesWithLineSeparatorsReachTheScriptsAndFailuresAreReported) {
  auto bridge = makeBridge();
  ASSERT_TRUE(bridge);
  run("iravezi.share.shareMessageToPim = function (record) { return 'got ' + record.text_data; };");
  struct Case {
    const char* label;
    std::string text;
  } cases[] = {
      {"a line separator", "line\u2028break"},
      {"a paragraph separator", "para\u2029graph"},
      {"both, at the ends", "\u2028mid\u2029"},
      {"plain text", "plain 'quoted' \"text\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto message = PimApiMessage::messageWithObject(PimApiTextObject::objectWithText(c.text));
    // Each case goes through both entry points. Both must reach the stub with the text unchanged.
    EXPECT_EQ(bridge->shareMessageToPim(message), "got " + c.text);
    EXPECT_EQ(bridge->shareToPim(SendMessageToPimReq::reqWithContent(PimApiTextObject::objectWithText(c.text))),
              "got " + c.text);
  }

  const auto message = PimApiMessage::messageWithObject(PimApiTextObject::objectWithText("shared"));
  // A script that throws and a missing function both give kShareFailed. A script's own "0" comes
  // back as is, so it stays distinct from a failure.
  run("iravezi.share.shareMessageToPim = function () { throw new Error('broken'); };");
  EXPECT_EQ(bridge->shareMessageToPim(message), IVOSDKJSBridge::kShareFailed);
  run("delete iravezi.share.shareMessageToPim;");
  EXPECT_EQ(bridge->shareMessageToPim(message), IVOSDKJSBridge::kShareFailed);
  run("iravezi.share.shareMessageToPim = function () { return '0'; };");
  EXPECT_EQ(bridge->shareMessageToPim(message), "0");
}

TEST_F(IVOSDKJSBridgeTest, PoolsDictionariesAndDeinit) {
  auto bridge = makeBridge();
  ASSERT_TRUE(bridge);
  // These dictionaries are static, keyed by string, and filled without going through a bridge
  // instance.
  IVOSDKJSBridge::addUserDictionary(Value("params"), "onGetUserInfo");
  IVOSDKJSBridge::addResponseDictionary(Value("response"), "7");
  EXPECT_EQ(IVOSDKJSBridge::getUserDictionary("onGetUserInfo"), Value("params"));
  EXPECT_EQ(IVOSDKJSBridge::getResponseDictionary("7"), Value("response"));
  // "b=2=3" gives "2", so only the text between the first and second '=' is kept. "c" has no '='
  // and is left out.
  auto query = bridge->dictionaryWithQuery("a=1&b=2=3&c");
  EXPECT_EQ(query->stringForKey("b"), "2");
  EXPECT_FALSE(query->containsKey("c"));

  // A new bridge starts both dictionaries afresh.
  ASSERT_TRUE(makeBridge());
  // Building a second bridge emptied the user dictionary.
  EXPECT_TRUE(IVOSDKJSBridge::getUserDictionary("onGetUserInfo").isAbsent());
  IVOSDKJSBridge::shareInstance()->deinit();
  EXPECT_FALSE(IVOSDKJSBridge::shareInstance());
  // After deinit there is no shared instance, so jsCall fails before any script can run.
  EXPECT_FALSE(IVOSDKJSBridge::jsCall("yes", "iravezi.info", "cb"));
}

}  // namespace
}  // namespace talvenor::testing
