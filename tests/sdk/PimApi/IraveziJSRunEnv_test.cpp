/*
 * These tests cover the bridge that connects script in a web view to native objects. The fixture
 * creates a view, wraps it in an environment with a recording second delegate, runs the bootstrap
 * script that defines SendCmd, and builds a selector table whose methods record their arguments
 * and return the settable `result`. Tests register script objects and call them from script. They
 * check how arguments and results convert by type code, the per-turn call and byte bounds, and the
 * refusal of calls from pages or views the bridge did not load. They also cover handing ordinary
 * loads to the second delegate, and the blank page on system version 4. The bootstrap must run
 * again after each new page or view.
 */
#include "sdk/PimApi/IraveziJSRunEnv.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/format.h"
#include "platform/net/url_cache.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "sdk/PimApi/IraveziURLCache.h"
#include "support/pim_script_bootstrap.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Value;
using platform::WebView;

// Records what the second delegate is told.
class SecondDelegate final : public platform::WebViewDelegate {
 public:
  // Records each URL asked about, or an empty string when the request has none. It returns
  // `answer` so that a test can make it refuse.
  bool webViewShouldStartLoadWithRequest(WebView&, const platform::URLRequest& request,
                                         platform::WebViewNavigationType) override {
    asked.push_back(request.url() ? request.url()->absoluteString() : "");
    return answer;
  }
  // Counts finished loads, so a test can see that load events are passed on.
  void webViewDidFinishLoad(WebView&) override { ++finished; }
  std::vector<std::string> asked;
  bool answer = true;
  int finished = 0;
};

class IraveziJSRunEnvTest : public SandboxTest {
 protected:
  IraveziJSRunEnvTest() {
    // Application state is reset here and again in the destructor, so shared state such as the
    // installed URL cache does not carry between tests.
    platform::Application::reset();
    webView_ = WebView::create();
    second_ = std::make_shared<SecondDelegate>();
    env_ = IraveziJSRunEnv::initWithWebView(webView_, second_);
    // The bootstrap gives the fresh page SendCmd. Tests read SendCmd.created and call SendCmd.call
    // through it.
    webView_->stringByEvaluatingJavaScriptFromString(kBootstrap);
    target_ = std::make_shared<IraveziSelectorTable>("Target");
    // Each method answers its arguments' descriptions ("<absent>" when unset).
    for (const char* selector : {"one:", "two:", "three:", "four:", "five:", "six:", "seven:", "eight:", "other:",
                                 "pair:with:"}) {
      // Each method records its selector, then a description of each argument. It returns `result`
      // as read at call time, through `this`, so a test can change what calls answer.
      target_->addMethod(selector, [this, selector](const std::vector<Value>& arguments) {
        std::string seen = selector;
        for (const Value& argument : arguments) seen += " " + (argument.isAbsent() ? "<absent>" : describe(argument));
        received.push_back(seen);
        return result;
      });
    }
  }
  ~IraveziJSRunEnvTest() override { platform::Application::reset(); }

  // Strings are quoted and objects are named by class; everything else uses the platform
  // description. The expected strings in the call cases follow these rules.
  static std::string describe(const Value& value) {
    if (value.isString()) return "'" + *value.asString() + "'";
    if (auto object = value.asObject()) return "object " + object->className();
    return value.description();
  }

  // Each script function is its selector with the trailing colon dropped, so "one:" becomes "one".
  // It has result type 1 and one argument of the listed type code. "pair" takes two arguments of
  // code 1, and code 42 is one no case converts.
  std::shared_ptr<IraveziJSObject> objectNamed(const std::string& name) {
    auto object = std::make_shared<IraveziJSObject>();
    object->transformNativeObj(target_, name);
    const std::pair<const char*, int> codes[] = {{"one:", 1},  {"two:", 2},   {"three:", 3}, {"four:", 4},
                                                 {"five:", 5}, {"six:", 6},   {"seven:", 7}, {"eight:", 8},
                                                 {"other:", 42}};
    for (const auto& [selector, code] : codes) {
      std::string function(selector);
      function.pop_back();
      // The third parameter is the result's type code and the list gives the argument type codes.
      // The script's argNum is the list's length.
      object->transformNativeMethod(selector, function, 1, {code});
    }
    object->transformNativeMethod("pair:with:", "pair", 1, {1, 1});
    return object;
  }

  // Evaluates the script in the fixture's view and returns the script's value as text.
  std::string run(const std::string& script) { return webView_->stringByEvaluatingJavaScriptFromString(script); }

  std::shared_ptr<WebView> webView_;
  std::shared_ptr<SecondDelegate> second_;
  std::shared_ptr<IraveziJSRunEnv> env_;
  std::shared_ptr<IraveziSelectorTable> target_;
  std::vector<std::string> received;
  // Every method answers "ok" unless a test sets another result.
  Value result = Value("ok");
};

// The third parameter does not affect the method list: "e" has result code 9 but two argument
// codes, so its argNum is 2. SendCmd.created holds one entry per registration, made of the name
// and the method list as JSON.
TEST_F(IraveziJSRunEnvTest, RegistrationCreatesTheScriptObjectFromTheMethodList) {
  auto log = std::make_shared<IraveziJSObject>();
  log->transformNativeObj(target_, "sdk.log");
  log->transformNativeMethod("one:", "d", 1, {1});
  log->transformNativeMethod("pair:with:", "e", 9, {1, 1});
  log->transformNativeMethod("other:", "i", 4, {4});
  ASSERT_TRUE(env_->registNativeObj(log));
  EXPECT_EQ(run("SendCmd.created.join('|')"),
            "sdk.log [{\"funcName\":\"d\",\"argNum\":1},{\"funcName\":\"e\",\"argNum\":2},"
            "{\"funcName\":\"i\",\"argNum\":1}]");
  EXPECT_EQ(run("typeof sdk.log.e"), "function");

  // Again under the same name: replaced, and the script object made again.
  auto again = std::make_shared<IraveziJSObject>();
  again->transformNativeObj(target_, "sdk.log");
  again->transformNativeMethod("one:", "x", 1, {1});
  ASSERT_TRUE(env_->registNativeObj(again));
  // The pool now holds the new object. SendCmd.created has two entries, so the script object was
  // made again.
  EXPECT_EQ(env_->nativeObjPool().at("sdk.log"), again);
  EXPECT_EQ(run("SendCmd.created.length + ' ' + typeof sdk.log.x"), "2 function");
  EXPECT_EQ(run("String(sdk.log.d('a'))"), "null") << "the old function names nothing any more";

  // Registration refuses a null object and an object given no native target or name.
  EXPECT_FALSE(env_->registNativeObj(nullptr));
  EXPECT_FALSE(env_->registNativeObj(std::make_shared<IraveziJSObject>()));
  // Removing the same name a second time still returns true.
  EXPECT_TRUE(env_->removeRegistObjForKey("sdk.log"));
  EXPECT_TRUE(env_->removeRegistObjForKey("sdk.log"));
  // Once removed, the object's functions give null.
  EXPECT_EQ(run("String(sdk.log.x('a'))"), "null");
}

// Arguments travel as strings and are converted by type code. Code 1 keeps the string. Code 2
// parses a JSON dictionary and leaves bad JSON unset. Code 3 gives an array. Code 4 is true only
// for exactly "true". Code 5 gives an integer, and codes 6 and 7 give floating values. Code 8
// resolves a registered object's name to its native target. Code 42 is unset. Two-argument calls
// fill missing arguments as unset and drop extra ones.
TEST_F(IraveziJSRunEnvTest, CallsAreServedWithTheirArgumentsReadByTypeCode) {
  auto other = std::make_shared<IraveziSelectorTable>("Other");
  auto otherObject = std::make_shared<IraveziJSObject>();
  otherObject->transformNativeObj(other, "known");
  ASSERT_TRUE(env_->registNativeObj(otherObject));
  ASSERT_TRUE(env_->registNativeObj(objectNamed("t")));
  struct Case {
    const char* call;
    const char* received;
  } cases[] = {
      {"t.one('a b&c=d')", "one: 'a b&c=d'"},
      {"t.two('{\"k\":[1]}')", "two: {\n    k = (\n        1\n    );\n}"},
      {"t.two('not json')", "two: <absent>"},
      {"t.three('[a,b]')", "three: (\n    a,\n    b\n)"},
      {"t.four('true')", "four: 1"},
      {"t.four('TRUE')", "four: 0"},
      {"t.four(1)", "four: 0"},
      {"t.five('-12')", "five: -12"},
      {"t.six('1.5')", "six: 1.5"},
      {"t.seven('2.25')", "seven: 2.25"},
      {"t.eight('known')", "eight: object Other"},
      {"t.eight('unknown')", "eight: <absent>"},
      {"t.other('x')", "other: <absent>"},
      {"t.pair('only')", "pair:with: 'only' <absent>"},
      {"t.pair('a', 'b', 'ignored')", "pair:with: 'a' 'b'"},
  };
  for (const Case& c : cases) {
    received.clear();
    EXPECT_EQ(run(c.call), "ok") << c.call;
    // Each call must run its method exactly once.
    ASSERT_EQ(received.size(), 1u) << c.call;
    EXPECT_EQ(received[0], c.received) << c.call;
  }
  received.clear();
  // An empty argument list leaves the single argument unset.
  EXPECT_EQ(run("SendCmd.call('t', 'one', [])"), "ok");
  EXPECT_EQ(received.back(), "one: <absent>") << "no value: unset";
  // A value that does not unescape as UTF-8 arrives as "(null)".
  webView_->stringByEvaluatingJavaScriptFromString(
      "var f = document.createElement('iframe'); f.src = 'iravezijsbridge://t/one?p0=%FF'; document.body.appendChild(f);");
  // The iframe sends the bridge URL directly, and %FF is not valid UTF-8.
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.back(), "one: '(null)'");
  // The console logs each call's URL after "[API]". The first call logged is t.one('a b&c=d'),
  // whose space, ampersand and equals sign are percent-encoded in p0.
  EXPECT_NE(webView_->scriptConsole().front().find("[API]iravezijsbridge://t/one?p0=a%20b%26c%3Dd&"), std::string::npos);
}

// The third parameter of transformNativeMethod is the result type code. A string result with
// quotes, newline, U+2028 and backslash arrives unchanged. Code 2 sends a dictionary as JSON text,
// and code 3 sends an array that String() joins with commas. Codes 6 and 7 give six decimals. Code
// 9 sends "(null)" whatever the method returned.
TEST_F(IraveziJSRunEnvTest, ResultsReachTheScriptByTheirTypeCodeAndUnchanged) {
  auto object = std::make_shared<IraveziJSObject>();
  object->transformNativeObj(target_, "r");
  const std::pair<const char*, int> codes[] = {{"one:", 1}, {"two:", 2}, {"three:", 3}, {"four:", 4},
                                               {"five:", 5}, {"six:", 6}, {"seven:", 7}, {"other:", 9}};
  for (const auto& [selector, code] : codes) {
    std::string function(selector);
    function.pop_back();
    object->transformNativeMethod(selector, function, code, {1});
  }
  ASSERT_TRUE(env_->registNativeObj(object));
  struct Case {
    const char* call;
    Value result;
    const char* seen;
  } cases[] = {
      {"r.one('')", Value("it's a \"line\"\nbreak\u2028and \\ more"), "it's a \"line\"\nbreak\u2028and \\ more"},
      {"r.two('')", Value(platform::Dictionary::make({{"a", "b"}})), "{\"a\":\"b\"}"},
      {"r.three('')", Value(platform::Array::make({"x", "y"})), "x,y"},
      {"r.four('')", Value(true), "true"},
      {"r.five('')", Value(platform::Number(7)), "7"},
      {"r.six('')", Value(platform::Number(0.5f)), "0.500000"},
      {"r.seven('')", Value(platform::Number(0.25)), "0.250000"},
      {"r.other('')", Value("ignored"), "(null)"},
  };
  for (const Case& c : cases) {
    // `result` is read at call time, so each case sets it just before the call.
    result = c.result;
    EXPECT_EQ(run(std::string("String(") + c.call + ")"), c.seen) << c.call;
  }
  // Unknown objects, functions and selectors the target lacks set nothing.
  object->transformNativeMethod("missing:", "missing", 1, {1});
  for (const char* call : {"SendCmd.call('nobody', 'one', ['a'])", "SendCmd.call('r', 'nothing', ['a'])",
                           "SendCmd.call('r', 'missing', ['a'])"}) {
    // An unknown object name, a function not registered on the object, and a selector the target
    // lacks all give null to the script.
    EXPECT_EQ(run(std::string("String(") + call + ")"), "null") << call;
  }
}

TEST_F(IraveziJSRunEnvTest, OneTurnOfThePageMakesABoundedNumberOfCalls) {
  // One evaluation is one turn. Out of 100 calls, exactly kMaximumCallsPerTurn answer "ok", and
  // the target records the same number.
  ASSERT_TRUE(env_->registNativeObj(objectNamed("t")));
  // A script calling a route in a loop: the calls past the turn's bound
  // are refused and run nothing.
  EXPECT_EQ(run("var served = 0; for (var i = 0; i < 100; ++i) if (t.one('x') === 'ok') ++served; served"),
            std::to_string(IraveziJSRunEnv::kMaximumCallsPerTurn));
  EXPECT_EQ(received.size(), IraveziJSRunEnv::kMaximumCallsPerTurn);
  // The next turn may call again.
  EXPECT_EQ(run("t.one('again')"), "ok");
  // Calls carrying large values are bounded by their bytes too. Their
  // page has a time budget ample enough for those calls to be served
  // however slow the machine is, so that only the bytes bound stops them.
  auto view = WebView::create();
  // kHangSeconds gives this view a time budget long enough that only the bytes bound can stop the
  // calls.
  platform::ScriptLimits ample;
  ample.seconds = kHangSeconds;
  view->setScriptLimits(ample);
  auto env = IraveziJSRunEnv::initWithWebView(view, second_);
  view->stringByEvaluatingJavaScriptFromString(kBootstrap);
  ASSERT_TRUE(env->registNativeObj(objectNamed("t")));
  received.clear();
  // Joining 400001 empty slots with 'b' gives 400000 bytes per argument. Two calls are served and
  // the third is not. If the refusal throws, served becomes the exception and the result differs
  // from "2".
  EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString(
                "var big = new Array(400001).join('b'); var served = 0;"
                "try { for (var i = 0; i < 4; ++i) if (t.one(big) === 'ok') ++served; } catch (e) { served = e; }"
                "served"),
            "2");
  EXPECT_EQ(received.size(), 2u);
}

TEST_F(IraveziJSRunEnvTest, CallsFromAPageTheBridgeDidNotLoadAreRefused) {
  ASSERT_TRUE(env_->registNativeObj(objectNamed("t")));
  // A call on the page the bridge itself set up is served.
  ASSERT_EQ(run("t.one('mine')"), "ok");
  const std::string page = sandbox().temporary() + "/other.html";
  std::ofstream(page) << "<body>other</body>";
  // Loading another file into the same view makes it a page the bridge did not load.
  webView_->loadRequest(platform::URLRequest(platform::URL::fileURLWithPath(page)));
  ASSERT_TRUE(runUntil([&] { return !webView_->isLoading(); }));
  EXPECT_EQ(second_->finished, 1) << "load events reach the second delegate";
  // The bootstrap runs again so that SendCmd exists on the new page. Its call still gives null and
  // runs nothing.
  webView_->stringByEvaluatingJavaScriptFromString(kBootstrap);
  received.clear();
  EXPECT_EQ(run("String(SendCmd.call('t', 'one', ['theirs']))"), "null");
  EXPECT_TRUE(received.empty()) << "nothing ran";

  // Another view with the same environment as delegate is refused too.
  auto stranger = WebView::create();
  // This view has the environment as its delegate but was never given to it, so its calls are
  // refused as well.
  stranger->setDelegate(env_);
  stranger->stringByEvaluatingJavaScriptFromString(kBootstrap);
  EXPECT_EQ(stranger->stringByEvaluatingJavaScriptFromString("String(SendCmd.call('t', 'one', ['x']))"), "null");
  EXPECT_TRUE(received.empty());
}

TEST_F(IraveziJSRunEnvTest, OrdinaryLoadsAreTheSecondDelegatesAndTheCacheIsInstalled) {
  platform::URLRequest request(platform::URL::URLWithString("http://page.test/"));
  // Ordinary URLs go to the second delegate, and its answer is returned unchanged: true first,
  // then false. Both questions are recorded.
  EXPECT_TRUE(env_->webViewShouldStartLoadWithRequest(*webView_, request, platform::WebViewNavigationType::Other));
  second_->answer = false;
  EXPECT_FALSE(env_->webViewShouldStartLoadWithRequest(*webView_, request, platform::WebViewNavigationType::Other));
  EXPECT_EQ(second_->asked, (std::vector<std::string>{"http://page.test/", "http://page.test/"}));
  // Creating the environment installs this URL cache as the shared one.
  EXPECT_TRUE(std::dynamic_pointer_cast<IraveziURLCache>(platform::URLCache::sharedURLCache()));

  // With an empty weak delegate, there is nobody to ask, so ordinary loads are allowed.
  auto alone = IraveziJSRunEnv::initWithWebView(WebView::create(), std::weak_ptr<platform::WebViewDelegate>());
  EXPECT_TRUE(alone->webViewShouldStartLoadWithRequest(*alone->webview(), request, platform::WebViewNavigationType::Other));
}

TEST_F(IraveziJSRunEnvTest, SystemVersionFourGetsTheBlankPage) {
  // With system version "4.3", creating the environment starts a load at once, and that load ends
  // at about:blank.
  platform::Device::currentDevice().setSystemVersion("4.3");
  auto view = WebView::create();
  auto env = IraveziJSRunEnv::initWithWebView(view, second_);
  ASSERT_TRUE(view->isLoading());
  ASSERT_TRUE(runUntil([&] { return !view->isLoading(); }));
  EXPECT_EQ(view->pageURL()->absoluteString(), "about:blank");
  // Restores the device defaults so later tests see the usual version.
  platform::Device::currentDevice().resetToDefaults();
}

}  // namespace
}  // namespace talvenor::testing
