// The script package's native objects registered in their fixed order and
// called from script in the run environment's hidden page.
#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "platform/ui/web_view.h"
#include "sdk/IraveziOpenApi_IOS/IraveziScriptObjects.h"
#include "sdk/IraveziOpenApi_IOS/OpenApi.h"
#include "sdk/PimApi/IraveziJSRunEnv.h"
#include "support/pim_script_bootstrap.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

class IraveziScriptObjectsTest : public SandboxTest {
 protected:
  // Each test starts from a reset application and cleared OpenApi parameters, with a new web view
  // and run environment. kBootstrap is evaluated before the test body, and the tests then read
  // SendCmd.created, whose entries start with an object's name followed by a space.
  IraveziScriptObjectsTest() {
    platform::Application::reset();
    OpenApi::clearParam();
    webView_ = platform::WebView::create();
    env_ = IraveziJSRunEnv::initWithWebView(webView_, {});
    run(kBootstrap);
  }
  // Clearing again on the way out means the next fixture, of this suite or another, does not
  // inherit parameters this test registered.
  ~IraveziScriptObjectsTest() override {
    OpenApi::clearParam();
    platform::Application::reset();
  }

  std::string run(const std::string& script) { return webView_->stringByEvaluatingJavaScriptFromString(script); }
  // Keeps only the text before the first space of each recorded entry, so an entry such as "openUi
  // [...]" reads as "openUi". The names are joined with commas in the order they were created.
  std::string createdNames() { return run("SendCmd.created.map(function (c) { return c.split(' ')[0]; }).join(',')"); }
  // Returns the first recorded entry whose name before the space equals name exactly. The name is
  // spliced into the script between single quotes without escaping, so it must contain no quote.
  std::string createdEntry(const std::string& name) {
    return run("SendCmd.created.filter(function (c) { return c.split(' ')[0] === '" + name + "'; })[0]");
  }

  std::shared_ptr<platform::WebView> webView_;
  std::shared_ptr<IraveziJSRunEnv> env_;
};

// A stand-in for the sign-in client's own object.
struct ClientObject {
  // The "Client" table holds one method. The wrapper exposes the table to script under the name
  // "oauth", with closeNativeWebView given code 9 and no argument codes.
  std::shared_ptr<IraveziSelectorTable> target = std::make_shared<IraveziSelectorTable>("Client");
  std::shared_ptr<IraveziJSObject> object = std::make_shared<IraveziJSObject>();
  ClientObject() {
    target->addMethod("closeNativeWebView", [](const std::vector<platform::Value>&) { return platform::Value(); });
    object->transformNativeObj(target, "oauth");
    object->transformNativeMethod("closeNativeWebView", "closeNativeWebView", 9, {});
  }
};

TEST_F(IraveziScriptObjectsTest, ObjectsAreCreatedInThePackagesOrder) {
  // Seven shared names. Registering with a client adds one more, which is where the pool size of 8
  // checked below comes from.
  const char* shared = "openUi,openApi,log,nativeApi,openapi,sdk_reportUtils,IraveziDataMgr";
  // nullptr means no client object, so only the shared objects are created.
  ASSERT_TRUE(IraveziScriptObjects::jsRegister(*env_, nullptr));
  EXPECT_EQ(createdNames(), shared);

  // With a client its object comes first; a reload registers all again.
  const ClientObject client;
  // Emptying the record makes the next check see only the second registration. That shows a reload
  // creates every shared object again, not just the client's.
  run("SendCmd.created = []");
  ASSERT_TRUE(IraveziScriptObjects::jsRegister(*env_, client.object));
  EXPECT_EQ(createdNames(), std::string("oauth,") + shared);
  // 8 is seven shared objects plus the client. The pool holds one entry per object after the
  // second registration, not 7 + 7 + 1 = 15.
  EXPECT_EQ(env_->nativeObjPool().size(), 8u);
}

// Comparison is on exact text. Function order, JSON key order and each name's spelling,
// trackCustomBeginKVEventt included, must all match the table's.
TEST_F(IraveziScriptObjectsTest, TablesGiveEachFunctionItsArgumentCount) {
  ASSERT_TRUE(IraveziScriptObjects::jsRegister(*env_, nullptr));
  struct Case {
    const char* object;
    const char* entry;
  };
  const Case cases[] = {
      {"openUi",
       R"(openUi [{"funcName":"getPimInfo","argNum":1},{"funcName":"getZAverInfo","argNum":1}])"},
      {"log",
       R"(log [{"funcName":"d","argNum":2},{"funcName":"e","argNum":2},{"funcName":"v","argNum":2},)"
       R"({"funcName":"w","argNum":2},{"funcName":"i","argNum":2}])"},
      {"sdk_reportUtils",
       R"(sdk_reportUtils [{"funcName":"startPim4Connect","argNum":1},{"funcName":"mxSetEnable","argNum":1},)"
       R"({"funcName":"trackCustomEvent","argNum":2},{"funcName":"reportPim","argNum":1},)"
       R"({"funcName":"reportData","argNum":0},{"funcName":"reportDataWithTime","argNum":0},)"
       R"({"funcName":"trackCustomKVEvent","argNum":2},{"funcName":"trackCustomBeginKVEventt","argNum":2},)"
       R"({"funcName":"trackCustomEndKVEvent","argNum":2}])"},
      {"IraveziDataMgr",
       R"(IraveziDataMgr [{"funcName":"removeKeyFromDataMgr","argNum":1},{"funcName":"removeObjectFromDataMgr",)"
       R"("argNum":1},{"funcName":"removeAllObject","argNum":0},{"funcName":"objSize","argNum":1},)"
       R"({"funcName":"addObjectInPastboard","argNum":1}])"},
  };
  // Streaming the object name tags any failure with the entry that differed.
  for (const Case& c : cases) EXPECT_EQ(createdEntry(c.object), c.entry) << c.object;
}

TEST_F(IraveziScriptObjectsTest, ScriptCallsReachTheSharedTargets) {
  ASSERT_TRUE(IraveziScriptObjects::jsRegister(*env_, nullptr));
  struct Case {
    const char* call;
    const char* answer;
  };
  const Case cases[] = {
      {"log.d('tag', 'text')", "js debuger"},
      {R"(openUi.getPimInfo('{"appSchema":"notRegistered"}'))", "NO"},
      {"openUi.getZAverInfo('{}')", "(null)"},
      {"sdk_reportUtils.reportData()", "true"},
      {"IraveziDataMgr.objSize('PimApiMessage_0')", "0"},
      {"IraveziDataMgr.removeAllObject()", "true"},
      {"String(openapi.getBundleIdentifier())", "com.talvenor.exam"},
      {R"(String(openApi.isAppVersion('{}')))", "false"},
  };
  // Wrapping each call in String() turns every answer into text before comparison, so a boolean
  // reads as "true" and a number as "0".
  for (const Case& c : cases) EXPECT_EQ(run("String(" + std::string(c.call) + ")"), c.answer) << c.call;
}

// A failed client registration leaves the shared objects working. jsRegister returns false, yet
// the pool still holds exactly the shared names and log still answers.
TEST_F(IraveziScriptObjectsTest, ARefusedClientObjectLeavesTheSharedOnesInPlace) {
  ClientObject client;
  auto nameless = std::make_shared<IraveziJSObject>();
  // An empty script name is refused, and this wrapper is what jsRegister is given below.
  EXPECT_FALSE(nameless->transformNativeObj(client.target, ""));
  // A selector of two arguments given one code is refused at registration.
  EXPECT_FALSE(client.object->transformNativeMethod("openNativeWebView:title:", "openNativeWebView", 4, {1}));
  // The refused method is not added, so the list still holds only closeNativeWebView from the
  // constructor.
  EXPECT_EQ(client.object->methodList().size(), 1u);

  EXPECT_FALSE(IraveziScriptObjects::jsRegister(*env_, nameless));
  EXPECT_EQ(IraveziScriptObjects::sharedObjectNames().size(), env_->nativeObjPool().size());
  EXPECT_EQ(run("log.i('t', 'x')"), "js debuger");
  // The refused client's name never reaches script.
  EXPECT_EQ(run("typeof oauth"), "undefined");
}

}  // namespace
}  // namespace talvenor::testing
