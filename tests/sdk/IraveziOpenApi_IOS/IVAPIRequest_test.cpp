// The generic request: its dictionary, states, response chaining and the
// declared request classes; and the query builder of the open API.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/foundation/collections.h"
#include "sdk/IraveziOpenApi_IOS/APIBase.h"
#include "sdk/IraveziOpenApi_IOS/IVAPIRequest.h"
#include "sdk/IraveziOpenApi_IOS/URLTools.h"
#include "sdk/PimApi/APIResponse.h"
#include "support/http_server/gate.h"
#include "support/run_until.h"

namespace talvenor::testing {
namespace {

using platform::Dictionary;
using platform::Value;

// Delegate that counts answers and keeps the latest response. The count is atomic because in the
// race test apiBaseDidResponse calls it from a thread of its own while the test thread reads it.
struct CountingCallback final : IVAPIRequestDelegate {
  void cgiRequestDidResponse(IVAPIRequest&, const std::shared_ptr<APIResponse>& response) override {
    ++answers;
    last = response;
  }
  std::atomic<int> answers{0};
  std::shared_ptr<APIResponse> last;
};

// Records each key passed to cancelWithRequestKey, so a test can check how often the owner was
// told of a cancel and with which key.
struct CancellingOwner final : IVAPIRequestOwner {
  void cancelWithRequestKey(const Value& key) override { keys.push_back(key); }
  std::vector<Value> keys;
};

// Wraps a reply dictionary in a fresh APIResponse, as apiBaseDidResponse receives it. A null reply
// gives a response with no JSON of its own, as used with responseProcess below.
std::shared_ptr<APIResponse> responseWith(platform::DictionaryRef reply) {
  auto response = std::make_shared<APIResponse>();
  response->setJsonResponse(std::move(reply));
  return response;
}

// The answer methods take an APIBase only as the sender, so one made from empty arguments and
// "GET" is enough.
std::shared_ptr<APIBase> someCall() { return APIBase::make({}, {}, "GET"); }

// The request is itself a dictionary of its parameters. setParamUserData stores under "userData",
// and passing an absent Value removes that key again, which is why empty() holds once "k" is also
// removed. allKeys lists keys in the order they were set.
TEST(IVAPIRequestTest, ItsDictionaryIsItsParameters) {
  auto request = IVAPIRequest::make(platform::URL::URLWithString("http://h/user/get_user_info"), "GET");
  request->setObject("v", "k");
  request->setParamUserData(Value(5));
  EXPECT_EQ(request->count(), 2u);
  EXPECT_EQ(request->params()->objectForKey("k"), Value("v"));
  EXPECT_EQ(request->params()->objectForKey("userData"), Value(5));
  EXPECT_EQ(request->allKeys(), (std::vector<std::string>{"k", "userData"}));
  request->setParamUserData({});
  request->removeObjectForKey("k");
  EXPECT_TRUE(request->empty());
  EXPECT_EQ(request->className(), "IVAPIRequest");
  EXPECT_EQ(request->method(), "GET");
}

// Each case runs its steps on a fresh request that has a counting callback, a recording owner and
// the key "1001". The result is read back through state, callback answers, owner cancels, the last
// tryLoad result and whether the key is still "1001".
TEST(IVAPIRequestTest, StateTable) {
  struct Case {
    const char* name;
    std::vector<const char*> steps;  // "load", "cancel", "answer", "reset"
    IVAPIRequest::State state;
    int answers;
    size_t ownerCancels;
    bool lastLoadSucceeded;
    bool keyKept;  // a cancel that wins forgets the links; nothing else does
  };
  // Taken together, the rows show that a second tryLoad returns false and leaves the request
  // loading. A cancel while idle still moves to cancelled, tells the owner and makes a later load
  // fail. An answer while idle is stored without calling the callback, and a second answer does
  // not call it again.
  const Case cases[] = {
      {"load then answer", {"load", "answer"}, IVAPIRequest::kAnswered, 1, 0, true, true},
      {"tryLoad twice", {"load", "load"}, IVAPIRequest::kLoading, 0, 0, false, true},
      {"cancel while idle", {"cancel", "load"}, IVAPIRequest::kCancelled, 0, 1, false, false},
      {"cancel while loading", {"load", "cancel", "answer"}, IVAPIRequest::kCancelled, 0, 1, true, false},
      {"cancel after the answer does nothing", {"load", "answer", "cancel"}, IVAPIRequest::kAnswered, 1, 0, true, true},
      {"a second cancel does nothing", {"load", "cancel", "cancel"}, IVAPIRequest::kCancelled, 0, 1, true, false},
      {"an answer while idle is stored only", {"answer"}, IVAPIRequest::kIdle, 0, 0, true, true},
      {"a second answer tells no one", {"load", "answer", "answer"}, IVAPIRequest::kAnswered, 1, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = IVAPIRequest::make(std::nullopt, "GET");
    auto callback = std::make_shared<CountingCallback>();
    auto owner = std::make_shared<CancellingOwner>();
    request->setCallback(callback);
    request->setIraveziOAuth(owner);
    request->setRequestKey(Value("1001"));
    // Starts true so that a case with no load step expects true; it holds only the result of the
    // last tryLoad.
    bool loaded = true;
    // One APIBase serves every answer step of a case.
    auto call = someCall();
    // Each step is copied into a std::string so that == compares text, not pointers.
    for (const std::string step : c.steps) {
      if (step == "load") loaded = request->tryLoad();
      if (step == "cancel") request->cancel();
      if (step == "answer") request->apiBaseDidResponse(*call, responseWith(Dictionary::make({{"ret", 0}})));
    }
    EXPECT_EQ(request->state(), c.state);
    EXPECT_EQ(callback->answers, c.answers);
    EXPECT_EQ(owner->keys.size(), c.ownerCancels);
    EXPECT_EQ(loaded, c.lastLoadSucceeded);
    // Comparing against "1001" shows whether the key survived; per the Case comment, only a cancel
    // that wins clears it.
    EXPECT_EQ(request->requestKey() == Value("1001"), c.keyKept);
  }
}

// Without a key, cancel still moves the request on and forgets its links, but cancelWithRequestKey
// is never called, so the owner records nothing.
TEST(IVAPIRequestTest, CancelForgetsTheLinksAndTellsTheOwnerOnlyWithAKey) {
  auto request = IVAPIRequest::make(std::nullopt, "GET");
  auto owner = std::make_shared<CancellingOwner>();
  request->setIraveziOAuth(owner);
  request->tryLoad();
  request->cancel();  // no key: the owner is not told
  EXPECT_TRUE(owner->keys.empty());
  EXPECT_TRUE(request->requestKey().isAbsent());
}

TEST(IVAPIRequestTest, ACancelRacingAnAnswerLetsExactlyOneWin) {
  // The answer runs on a thread of its own, the cancel on the test's. The
  // answering thread is held between its state change and its reading of
  // the callback when the cancel is to land there, so the window is hit
  // every time rather than by chance.
  struct Case {
    const char* name;
    bool cancelInTheAnswersWindow;  // else the cancel comes before the answer
    IVAPIRequest::State state;
    int answers;
    size_t ownerCancels;
    bool keyKept;
  };
  // In the first row the cancel is made before the thread starts, so the answer meets a cancelled
  // request and is dropped. In the second row the hook parks the thread after the state is already
  // answered, so the late cancel finds nothing to cancel.
  const Case cases[] = {
      {"a cancel before the answer wins", false, IVAPIRequest::kCancelled, 0, 1, false},
      {"a cancel after the answer's state change loses and changes nothing", true, IVAPIRequest::kAnswered, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = IVAPIRequest::make(std::nullopt, "GET");
    auto callback = std::make_shared<CountingCallback>();
    auto owner = std::make_shared<CancellingOwner>();
    request->setCallback(callback);
    request->setIraveziOAuth(owner);
    request->setRequestKey(Value("1001"));
    ASSERT_TRUE(request->tryLoad());
    // The hook waits on this gate. The test polls hasWaiters to see that the thread is parked and
    // then opens the gate; it outlives the thread because join comes before the iteration ends.
    test::Gate window;  // holds the answering thread in the window until the cancel is made
    if (c.cancelInTheAnswersWindow) {
      // The hook runs on the answering thread, between the request's state change and its reading
      // of the callback, which is exactly where the cancel must land.
      request->setBetweenAnswerAndCallbackForTesting([&] { window.wait(); });
    } else {
      request->cancel();
    }
    auto call = someCall();
    std::thread answering([&] { request->apiBaseDidResponse(*call, responseWith(Dictionary::make({{"ret", 0}}))); });
    if (c.cancelInTheAnswersWindow) {
      // The cancel is made only once the thread is parked, but the gate is always opened so that
      // join cannot hang. The assertion comes after join because returning early would destroy a
      // joinable std::thread and terminate the program.
      const bool reached = runUntil([&] { return window.hasWaiters(); });
      if (reached) request->cancel();
      window.open();
      answering.join();
      ASSERT_TRUE(reached) << "the answer never reached its window";
    } else {
      answering.join();
    }
    EXPECT_EQ(request->state(), c.state);
    EXPECT_EQ(callback->answers.load(), c.answers);
    EXPECT_EQ(owner->keys.size(), c.ownerCancels);
    EXPECT_EQ(request->requestKey() == Value("1001"), c.keyKept);
  }
}

// A second answer carries the previous reply under "jsonResponse". That earlier reply holds no
// "jsonResponse" of its own, so only one level is nested.
TEST(IVAPIRequestTest, ASecondAnswerCarriesTheFirstUnderJsonResponse) {
  auto request = IVAPIRequest::make(std::nullopt, "GET");
  auto call = someCall();
  request->apiBaseDidResponse(*call, responseWith(Dictionary::make({{"page", 1}})));
  request->apiBaseDidResponse(*call, responseWith(Dictionary::make({{"page", 2}})));
  const auto reply = request->response()->jsonResponse();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->objectForKey("page"), Value(2));
  const auto earlier = reply->objectForKey("jsonResponse").asDictionary();
  ASSERT_TRUE(earlier);
  EXPECT_EQ(earlier->objectForKey("page"), Value(1));
  EXPECT_FALSE(earlier->containsKey("jsonResponse"));

  // responseProcess is called directly here; with no reply of its own, the result holds just one
  // key, "jsonResponse", whose value is the page 2 reply.
  request->responseProcess(responseWith(nullptr));  // no reply of its own: the earlier one alone
  const auto third = request->response()->jsonResponse();
  ASSERT_TRUE(third);
  EXPECT_EQ(third->count(), 1u);
  EXPECT_EQ(third->objectForKey("jsonResponse").asDictionary()->objectForKey("page"), Value(2));
}

// registerClass returns nullopt on success and an error message otherwise. The class registry is
// static, so classes declared here stay known to the later tests.
TEST(IVAPIRequestClassTest, ADeclaredClassGetsItsPathMethodAndParameters) {
  ASSERT_EQ(IVAPIRequest::registerClass({"PimCgi_Base", "IVAPIRequest", {}, std::nullopt}), std::nullopt);
  EXPECT_EQ(IVAPIRequest::APIPath("PimCgi_Base"), std::nullopt);  // "IVAPIRequest" has no "_"

  IVAPIRequestDeclaration declaration{"PimCgi_get_user_info_GET",
                                      "PimCgi_Base",
                                      {{"param_format"}, {"param_openid"}, {"title", false, true}},
                                      "http://api.pim.test"};
  ASSERT_EQ(IVAPIRequest::registerClass(declaration), std::nullopt);
  // The path is the text between "PimCgi_" and the trailing method. The URL is the declared base,
  // then "/", then that path.
  EXPECT_EQ(IVAPIRequest::APIPath("PimCgi_get_user_info_GET"), "get_user_info");
  EXPECT_EQ(IVAPIRequest::APIMethod("PimCgi_get_user_info_GET"), "GET");

  auto request = IVAPIRequest::makeOfClass("PimCgi_get_user_info_GET");
  ASSERT_TRUE(request->apiURL());
  EXPECT_EQ(request->apiURL()->absoluteString(), "http://api.pim.test/get_user_info");
  EXPECT_EQ(request->method(), "GET");
  // A property named "param_format" is stored under the parameter key "format", with the prefix
  // dropped.
  EXPECT_TRUE(request->setDeclaredParameter("param_format", Value("json")));
  EXPECT_EQ(request->objectForKey("format"), Value("json"));
  EXPECT_EQ(request->declaredParameter("param_format"), Value("json"));
  // Setting an absent Value removes the key and still returns true.
  EXPECT_TRUE(request->setDeclaredParameter("param_format", {}));
  EXPECT_FALSE(request->containsKey("format"));
  // An undeclared name returns false, and so does "title", which is declared but lacks the
  // "param_" prefix; neither adds a key, as empty() then confirms.
  EXPECT_FALSE(request->setDeclaredParameter("param_other", Value("x")));
  EXPECT_FALSE(request->setDeclaredParameter("title", Value("x")));
  EXPECT_TRUE(request->empty());

  // A class declared with no base URL has no apiURL.
  EXPECT_FALSE(IVAPIRequest::makeOfClass("PimCgi_Base")->apiURL());
}

// Each refused declaration is left without a path. The rows break, in turn, the two property flag
// rules, the POST or GET ending, the "PimCgi_" prefix and the need for a non-empty path.
TEST(IVAPIRequestClassTest, DeclarationsThatBreakTheRulesAreRefused) {
  struct Case {
    IVAPIRequestDeclaration declaration;
    const char* message;
  };
  const Case cases[] = {
      {{"PimCgi_x_POST", "PimCgi_Base", {{"param_count", false, false}}, std::nullopt},
       "Property[param_count] in class[PimCgi_x_POST] should be declared as Object"},
      {{"PimCgi_x_POST", "PimCgi_Base", {{"param_title", true, true}}, std::nullopt},
       "Property[param_title] in class[PimCgi_x_POST] should be declared with @dynamic"},
      {{"PimCgi_x_PUT", "PimCgi_Base", {}, std::nullopt},
       "Class name[PimCgi_x_PUT] isn't compatible with format: PimCgi_(cgi path)_(POST|GET)"},
      {{"Other_x_GET", "PimCgi_Base", {}, std::nullopt},
       "Class name[Other_x_GET] isn't compatible with format: PimCgi_(cgi path)_(POST|GET)"},
      {{"PimCgi__GET", "PimCgi_Base", {}, std::nullopt},
       "Class name[PimCgi__GET] isn't compatible with format: PimCgi_(cgi path)_(POST|GET)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IVAPIRequest::registerClass(c.declaration), c.message);
    EXPECT_EQ(IVAPIRequest::APIPath(c.declaration.className), std::nullopt);
  }
}

// With no base there is no URL, and with no parameters, or a null dictionary, the base comes back
// unchanged. Parameters follow in dictionary order, the first after "?" and the rest after "&".
// Values are percent-encoded byte by byte from UTF-8 with the reserved set escaped, while keys are
// left as they are. Numbers appear as their decimal text, and a Data value gives an empty value
// but keeps its key.
TEST(URLToolsTest, QueryBuilding) {
  struct Case {
    const char* name;
    std::optional<std::string> base;
    platform::DictionaryRef params;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"no base", std::nullopt, Dictionary::make({{"a", "1"}}), std::nullopt},
      {"no parameters", "http://h/p", Dictionary::make(), "http://h/p"},
      {"none at all", "http://h/p", nullptr, "http://h/p"},
      {"order kept, ? then &", "http://h/p", Dictionary::make({{"b", "2"}, {"a", "1"}}), "http://h/p?b=2&a=1"},
      {"the right quote is escaped, the apostrophe and @ are kept", "h",
       Dictionary::make({{"q", "it\u2019s 'x'@y"}}), "h?q=it%E2%80%99s%20'x'@y"},
      {"the reserved set", "h", Dictionary::make({{"q", "!*();:&=+$,/?%#[]"}}),
       "h?q=%21%2A%28%29%3B%3A%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
      {"keys stay as they are", "h", Dictionary::make({{"k[1] x", "v"}}), "h?k[1] x=v"},
      {"numbers as their text", "h", Dictionary::make({{"n", 42}}), "h?n=42"},
      {"a value with no text adds nothing", "h", Dictionary::make({{"d", platform::Data{1}}, {"a", "1"}}),
       "h?d=&a=1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(URLTools::GetURLWithParam(c.base, c.params), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace talvenor::testing
