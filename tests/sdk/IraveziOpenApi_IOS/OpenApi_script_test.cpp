// OpenApi's script objects "openApi" and "openapi" registered with the
// scripts' run environment and called from script in its hidden page.
#include <gtest/gtest.h>

#include "platform/foundation/keyed_archive.h"
#include "platform/ui/application.h"
#include "platform/ui/installed_applications.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/web_view.h"
#include "sdk/IraveziOpenApi_IOS/OpenApi.h"
#include "sdk/IraveziOpenApi_IOS/PimAppSettings.h"
#include "sdk/PimApi/IraveziJSRunEnv.h"
#include "support/pim_script_bootstrap.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Application;

class OpenApiScriptTest : public SandboxTest {
 protected:
  // The bootstrap runs in the constructor, so every test has it loaded before it calls
  // registerScriptObjects.
  OpenApiScriptTest() {
    Application::reset();
    OpenApi::clearParam();
    OpenApi::registerApp("107364825");
    webView_ = platform::WebView::create();
    env_ = IraveziJSRunEnv::initWithWebView(webView_, {});
    run(kBootstrap);
  }
  // Only the shared singletons are reset here. The web view and run environment go with the
  // fixture's members.
  ~OpenApiScriptTest() override {
    OpenApi::clearParam();
    Application::reset();
  }

  // Evaluating script always yields a string, which is why the table below wraps each call in
  // String().
  std::string run(const std::string& script) { return webView_->stringByEvaluatingJavaScriptFromString(script); }
  // The URLs opened so far, in order, as absolute strings.
  static std::vector<std::string> opened() {
    std::vector<std::string> urls;
    for (const auto& url : Application::sharedApplication()->openedURLs()) urls.push_back(url.absoluteString());
    return urls;
  }

  std::shared_ptr<platform::WebView> webView_;
  // Bound to webView_. Tests pass it to registerScriptObjects.
  std::shared_ptr<IraveziJSRunEnv> env_;
};

// SendCmd.created records each registered object with its functions as JSON. "openApi" has two
// one-argument functions, and "openapi" has eight, three of which take no argument.
TEST_F(OpenApiScriptTest, BothObjectsAreCreatedWithTheirFunctions) {
  ASSERT_TRUE(OpenApi::registerScriptObjects(*env_));
  EXPECT_EQ(run("SendCmd.created.join('|')"),
            "openApi [{\"funcName\":\"isAppVersion\",\"argNum\":1},{\"funcName\":\"handleOpenUrlJudge\",\"argNum\":1}]"
            "|openapi [{\"funcName\":\"saveDictionary\",\"argNum\":1},{\"funcName\":\"isSupportPastboard\","
            "\"argNum\":1},{\"funcName\":\"getAppName\",\"argNum\":1},{\"funcName\":"
            "\"saveDictionaryByGeneralPastboardWithSchema\",\"argNum\":1},{\"funcName\":\"openURL\",\"argNum\":1},"
            "{\"funcName\":\"getSystemOSVersion\",\"argNum\":0},{\"funcName\":\"getBundleIdentifier\",\"argNum\":0},"
            "{\"funcName\":\"getJSVersion\",\"argNum\":0}]");
  // Script names are case-sensitive: each object has only its own functions.
  EXPECT_EQ(run("typeof openApi.saveDictionary + ' ' + typeof openapi.isAppVersion"), "undefined undefined");
}

// Every script call passes its request as one JSON string argument.
TEST_F(OpenApiScriptTest, ScriptCallsReachTheOperations) {
  Application::sharedApplication()->installedApplications().install("com.iravezi.mpim", {"mpimOpensdkSSoLogin"});
  ASSERT_TRUE(OpenApi::registerScriptObjects(*env_));
  const std::string request =
      R"({"permission":"get_user_info","appid":"107364825","ResponseType":"token","bundleId":"com.talvenor.exam",)"
      R"("jsVersion":"3","appScheme":"iravezi107364825"})";

  // A request saved from script lands on the pasteboard the script is told.
  const std::string name = run("openapi.saveDictionary('" + request + "')");
  // An empty result would mean the script got no pasteboard name back.
  ASSERT_FALSE(name.empty());
  auto payload = OpenApi::getDictionaryFromPasteBoard(name);
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->stringForKey("app_id"), "107364825");
  EXPECT_EQ(payload->stringForKey("scope"), "get_user_info");
  // A save from script also updates the name OpenApi reports as the last pasteboard.
  EXPECT_EQ(OpenApi::lastPasteboard(), name);

  const std::string type = run("openapi.saveDictionaryByGeneralPastboardWithSchema('" + request + "')");
  // The type is the settings' prefix followed by the request's "appScheme".
  EXPECT_EQ(type, PimAppSettings::current().pasteboardPrefix + "iravezi107364825");
  const auto general = platform::Pasteboard::generalPasteboard()->dataForPasteboardType(type);
  ASSERT_TRUE(general);
  auto generalPayload = platform::KeyedUnarchiver::unarchiveObjectWithData(*general, {}).asDictionary();
  ASSERT_TRUE(generalPayload);
  EXPECT_EQ(generalPayload->stringForKey("client_id"), "107364825");

  // Opening: the installed peer is opened, anything else refused.
  EXPECT_EQ(run(R"(openapi.openURL('{"url":"mpimOpensdkSSoLogin://SSoLogin/a b"}'))"), "true");
  // http is refused here as on the native side.
  EXPECT_EQ(run(R"(openapi.openURL('{"url":"http://example.com/"}'))"), "false");
  // Only the Pim URL was opened, with its space escaped as %20.
  EXPECT_EQ(opened(), std::vector<std::string>{"mpimOpensdkSSoLogin://SSoLogin/a%20b"});

  struct Case {
    const char* call;
    std::string answer;
  };
  // The expected app name and OS version come from the native calls, so the cases match whatever
  // the platform reports.
  const Case cases[] = {
      {R"(openapi.isSupportPastboard('{"url":"mpimOpensdkSSoLogin://x"}'))", "true"},
      {R"(openapi.isSupportPastboard('{"url":"mzaver://x"}'))", "false"},
      {"openapi.getAppName('{}')", OpenApi::JS_getAppName(nullptr)},
      {"openapi.getSystemOSVersion()", std::to_string(OpenApi::js_getSystemOSVersion())},
      {"openapi.getBundleIdentifier()", "com.talvenor.exam"},
      {R"(openApi.isAppVersion('{"a":"mzaver://x","b":"mpimOpensdkSSoLogin://y"}'))", "true"},
      {R"(openApi.isAppVersion('{"a":"mzaver://x"}'))", "false"},
      {R"(openApi.handleOpenUrlJudge('{"urlStr":"https://example.com/x"}'))", "YES"},
      {R"(openApi.handleOpenUrlJudge('{"urlStr":"::"}'))", "NO"},
  };
  // String() turns booleans and numbers into the text that run returns.
  for (const Case& c : cases) EXPECT_EQ(run("String(" + std::string(c.call) + ")"), c.answer) << c.call;
}

// Checks that the "openapi" object's registered target is OpenApi::scriptTarget() and that a call
// through it still answers.
TEST_F(OpenApiScriptTest, TheTargetOutlivesTheScriptObjects) {
  ASSERT_TRUE(OpenApi::registerScriptObjects(*env_));
  // The objects hold the class weakly; it stays for the process.
  const auto object = env_->nativeObjPool().at("openapi");
  // The pool entry for "openapi" holds exactly the process-wide script target.
  EXPECT_EQ(object->registerObj(), OpenApi::scriptTarget());
  EXPECT_EQ(run("openapi.getBundleIdentifier()"), "com.talvenor.exam");
}

}  // namespace
}  // namespace talvenor::testing
