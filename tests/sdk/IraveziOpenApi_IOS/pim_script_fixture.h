// The application's own Pim script package running in the real script
// bridge (the built-in, signed package over a hidden web view), with the
// shared native objects registered and two recording stand-ins: an "oauth"
// object in place of the sign-in client (its functions as the client
// registers them) and "sdk_reportUtils" in place of the usage reports. The
// simulated Pim and ZAver applications sit beside it, not installed.
//
// Thread safety: main thread only.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "peerapps/pim_application.h"
#include "peerapps/zaver_application.h"
#include "platform/foundation/date.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/web_view.h"
#include "sdk/IraveziOpenApi_IOS/IraveziScriptObjects.h"
#include "sdk/IraveziOpenApi_IOS/OpenApi.h"
#include "sdk/PimApi/IVOSDKJSBridge.h"
#include "sdk/PimApi/IraveziJSObject.h"
#include "sdk/PimApi/IraveziJSRunEnv.h"
#include "sdk/PimApi/IraveziJSValues.h"
#include "sdk/PimApi/JsUpdateManager.h"
#include "support/pim_script_bootstrap.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {

// A native object that records each call as "<function> <argument>" (a
// dictionary as its JSON, texts joined by "|") and answers what the test
// set for the function (nothing by default).
class RecordingScriptObject final {
 public:
  struct Function {
    const char* name;
    const char* selector;
    int result;
    std::vector<int> arguments;
  };
  using Answer = std::function<platform::Value(const std::vector<platform::Value>&)>;

  RecordingScriptObject(const std::string& name, const std::vector<Function>& functions)
      : target_(std::make_shared<IraveziSelectorTable>(name)), object_(std::make_shared<IraveziJSObject>()) {
    object_->transformNativeObj(target_, name);
    for (const Function& function : functions) {
      const std::string functionName = function.name;
      target_->addMethod(function.selector, [this, functionName](const std::vector<platform::Value>& arguments) {
        calls.push_back(functionName + " " + describe(arguments));
        const auto answer = answers.find(functionName);
        return answer == answers.end() ? platform::Value() : answer->second(arguments);
      });
      EXPECT_TRUE(object_->transformNativeMethod(function.selector, function.name, function.result,
                                                 function.arguments))
          << function.name;
    }
  }

  const std::shared_ptr<IraveziJSObject>& object() const { return object_; }
  void answer(const std::string& function, platform::Value value) {
    answers[function] = [value](const std::vector<platform::Value>&) { return value; };
  }
  // The calls of one function, each as its argument text.
  std::vector<std::string> callsTo(const std::string& function) const {
    std::vector<std::string> found;
    for (const std::string& call : calls) {
      if (call.rfind(function + " ", 0) == 0) found.push_back(call.substr(function.size() + 1));
    }
    return found;
  }
  // The names of the functions called, in order.
  std::vector<std::string> functionsCalled() const {
    std::vector<std::string> names;
    for (const std::string& call : calls) names.push_back(call.substr(0, call.find(' ')));
    return names;
  }

  std::vector<std::string> calls;
  std::map<std::string, Answer> answers;

 private:
  static std::string describe(const std::vector<platform::Value>& arguments) {
    std::string text;
    for (const platform::Value& argument : arguments) {
      if (!text.empty()) text += "|";
      if (auto dictionary = argument.asDictionary()) {
        text += iravezi_js_values::dicToJson(dictionary).value_or("?");
      } else if (const std::string* string = argument.asString()) {
        text += *string;
      } else {
        text += "-";
      }
    }
    return text;
  }

  std::shared_ptr<IraveziSelectorTable> target_;
  std::shared_ptr<IraveziJSObject> object_;
};

// The sign-in client's script functions, as it registers them.
inline const std::vector<RecordingScriptObject::Function>& clientFunctions() {
  static const std::vector<RecordingScriptObject::Function> functions = {
      {"httpGet", "httpGet:", 9, {2}},
      {"httpPost", "httpPost:", 9, {2}},
      {"convertAppIdJs", "convertAppIdJs:", 1, {2}},
      {"registPimAPIWithPimAppId", "registPimAPIWithPimAppId:", 9, {2}},
      {"authorizeInappWithParams", "authorizeInappWithParams:", 1, {2}},
      {"authorizeInWebviewKitWithParams", "authorizeInWebviewKitWithParams:", 4, {2}},
      {"jsCallHandleOpenUrlByOpenApi", "jsCallHandleOpenUrlByOpenApi:", 1, {2}},
      {"jsCallHandleOpenURLByOAuth", "jsCallHandleOpenURLByOAuth:", 1, {2}},
      {"httpJsResponseCallback", "httpJsResponseCallback:", 9, {2}},
      {"httpJsResponseCallbackType2", "httpJsResponseCallbackType2:", 9, {2}},
      {"httpJsResponseCallbackType3", "httpJsResponseCallbackType3:", 9, {2}},
      {"httpJsResponseCallbackUserInfo", "httpJsResponseCallbackUserInfo:", 9, {2}},
      {"httpJsResponseNotShowCallbackUserInfo", "httpJsResponseNotShowCallbackUserInfo:", 9, {2}},
      {"sendStoryImple", "sendStoryImple:", 1, {2}},
      {"openNativeWebView", "openNativeWebView:title:", 4, {1, 1}},
      {"closeNativeWebView", "closeNativeWebView", 9, {}},
  };
  return functions;
}

// The usage reports' script functions the sign-in side uses.
inline const std::vector<RecordingScriptObject::Function>& reportFunctions() {
  static const std::vector<RecordingScriptObject::Function> functions = {
      {"startPim4Connect", "js_mxStart:", 9, {1}},
      {"trackCustomEvent", "js_mxReportApi:arrayStr:", 9, {1, 1}},
      {"reportPim", "js_mxSetAccount:", 9, {1}},
  };
  return functions;
}

class PimScriptTest : public SandboxTest {
 protected:
  static constexpr const char* kAppId = "107364825";

  PimScriptTest() {
    platform::Application::reset();
    OpenApi::clearParam();
    webView_ = platform::WebView::create();
    bridge_ = IVOSDKJSBridge::initializeWithUpdateManager(std::make_shared<JsUpdateManager>(), webView_, std::nullopt,
                                                          std::weak_ptr<platform::WebViewDelegate>());
    if (!bridge_) {
      ADD_FAILURE() << "the built-in package did not load";
      return;
    }
    run(kBootstrap);
    EXPECT_TRUE(IraveziScriptObjects::jsRegister(*bridge_->JSRunEnv(), client_.object()));
    EXPECT_TRUE(bridge_->JSRunEnv()->registNativeObj(reports_.object()));
  }
  ~PimScriptTest() override {
    if (bridge_) bridge_->deinit();
    pim_.remove();
    zaver_.remove();
    platform::Device::currentDevice().setSystemVersion(systemVersion_);
    OpenApi::clearParam();
    platform::Application::reset();
  }

  std::string run(const std::string& script) { return webView_->stringByEvaluatingJavaScriptFromString(script); }
  // `text` as a string literal in script text, as the client writes values.
  static std::string literal(const std::string& text) {
    return "'" + iravezi_js_values::quotedLiteral(text) + "'";
  }
  std::string init(const std::string& appId = kAppId) { return run("iravezi.iauth.init(" + literal(appId) + ");"); }
  std::string login(const std::string& permissions) {
    return run("iravezi.iauth.login(" + literal(permissions) + ")");
  }
  // As the client completes a login.
  std::string loginComplete(const std::string& token, const std::string& openId, double expiryMs) {
    return run("iravezi.result.loginComplete(" + literal(token) + "," + literal(openId) + "," +
               std::to_string(expiryMs) + ")");
  }
  // A session that lasts an hour from now.
  void signedIn(const std::string& token = "T0K", const std::string& openId = "0PEN") {
    ASSERT_EQ(loginComplete(token, openId, (platform::Date::now().timeIntervalSince1970() + 3600) * 1000), "true");
  }

  RecordingScriptObject client_{"oauth", clientFunctions()};
  RecordingScriptObject reports_{"sdk_reportUtils", reportFunctions()};
  peerapps::PimApplication pim_;
  peerapps::ZAverApplication zaver_;
  std::shared_ptr<platform::WebView> webView_;
  std::shared_ptr<IVOSDKJSBridge> bridge_;

 private:
  std::string systemVersion_ = platform::Device::currentDevice().systemVersion();
};

}  // namespace talvenor::testing
