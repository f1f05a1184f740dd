// How the SDK's request reads replies and reports to its delegate: the
// open platform's reply conventions, the order of the callbacks, cancel,
// and replies and requests that go wrong.
#include <gtest/gtest.h>

#include <algorithm>

#include "peers_fixture.h"
#include "platform/foundation/error.h"
#include "platform/net/network_errors.h"
#include "sdk/PimApi/JsPackageFetch.h"
#include "support/scoped_environment.h"

namespace talvenor::testing {
namespace {

using platform::Data;
using platform::Dictionary;
using platform::Value;

class IraveziRequestReplyTest : public PeersTest {
 protected:
  // The next reply to the path is `body`.
  void cannedReply(std::string body, const std::string& path = "/user/get_user_info") {
    // The knob answers once (times = 1) for any path starting with `path`, so a loop that adds one
    // knob per case gives each case's request its own body.
    peers::Knob knob;
    knob.pathPrefix = path;
    // Status 200 with a utf-8 text type, so every error these tests see has to come from how the
    // body is read, not from HTTP.
    knob.reply = peers::CannedReply{200, "text/html; charset=utf-8", std::move(body)};
    knob.times = 1;
    server_->knobs().add(knob);
  }
};

TEST_F(IraveziRequestReplyTest, ReplyConventions) {
  struct Case {
    const char* name;
    std::string body;
    const char* result;  // the parsed result's JSON-like description, nullptr: none
    long errorCode;      // 0: no error
  };
  // The expected outcomes follow these rules. The bodies false, or a dictionary with error,
  // error_msg or error_reason, fail with code 10000. An error_code string fails with its number,
  // e.g. "100030" gives 100030. Any other JSON is the result. Non-JSON, empty or undecodable
  // bodies still load, with no result and no error.
  const Case cases[] = {
      {"true", "true", "result", 0},
      {"false", "false", nullptr, 10000},
      {"error", R"({"error":"denied","ret":1})", nullptr, 10000},
      {"error_msg", R"({"error_msg":"no"})", nullptr, 10000},
      {"error_reason", R"({"error_reason":"why"})", nullptr, 10000},
      {"error_code", R"({"error_code":"100030","msg":"x"})", nullptr, 100030},
      {"an array is a result", R"([1,"two"])", "array", 0},
      {"a plain dictionary is a result", R"({"ret":0,"nickname":"Pim"})", "nickname", 0},
      {"GB 18030 text decodes", "{\"nickname\":\"\xC4\xE3\xBA\xC3\"}", "nickname", 0},
      {"text that is not JSON gives neither", "<html>oops</html>", nullptr, 0},
      {"an empty reply gives neither", "", nullptr, 0},
      {"bytes of no known encoding give neither", "\xFF\xFE\x80", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh recorder per case, so calls.back() and raw describe only this case's request.
    delegate_ = std::make_shared<RecordingRequestDelegate>();
    cannedReply(c.body);
    auto request = makeRequest(Dictionary::make(), "GET", "/user/get_user_info");
    ASSERT_TRUE(runToEnd(*request));
    // The raw bytes reach the delegate unchanged in every case, failures included.
    EXPECT_EQ(std::string(delegate_->raw.begin(), delegate_->raw.end()), c.body);
    if (c.errorCode != 0) {
      // Error cases must end in "fail", in iraveziErrDomain, carrying the code from the table.
      EXPECT_EQ(delegate_->calls.back(), "fail");
      ASSERT_TRUE(delegate_->error);
      EXPECT_EQ(delegate_->error->domain(), "iraveziErrDomain");
      EXPECT_EQ(delegate_->error->code(), c.errorCode);
      continue;
    }
    // Without an error code the last callback must be "load", even for empty or non-JSON bodies,
    // which load with an absent result.
    ASSERT_EQ(delegate_->calls.back(), "load");
    EXPECT_EQ(delegate_->loadedData, delegate_->raw);
    if (c.result == nullptr) {
      EXPECT_TRUE(delegate_->result.isAbsent());
    } else if (std::string(c.result) == "array") {
      ASSERT_TRUE(delegate_->result.isArray());
      EXPECT_EQ(delegate_->result.asArray()->count(), 2u);
    } else {
      // Otherwise c.result names a key the parsed dictionary must hold, e.g. "result" for the body
      // true and "nickname" for the dictionary bodies.
      ASSERT_TRUE(delegate_->result.isDictionary());
      EXPECT_TRUE(delegate_->result.asDictionary()->containsKey(c.result));
    }
  }
}

// Checks the exact shapes behind the table's rules: true becomes {"result":"true"}, and an error's
// userInfo carries the reply's error_msg, or a fixed text when the reply is just false.
TEST_F(IraveziRequestReplyTest, TrueIsTheResultDictionaryAndErrorsCarryTheReply) {
  cannedReply("true");
  auto request = makeRequest(Dictionary::make(), "GET", "/user/get_user_info");
  ASSERT_TRUE(runToEnd(*request));
  EXPECT_EQ(delegate_->result, Value(Dictionary::make({{"result", "true"}})));

  // Reassigning delegate_ before makeRequest makes the next request report to a fresh recorder.
  delegate_ = std::make_shared<RecordingRequestDelegate>();
  cannedReply(R"({"error_code":"100030","error_msg":"token expired"})");
  request = makeRequest(Dictionary::make(), "GET", "/user/get_user_info");
  ASSERT_TRUE(runToEnd(*request));
  ASSERT_TRUE(delegate_->error);
  EXPECT_EQ(delegate_->error->userInfo()->stringForKey("error_msg"), "token expired");

  delegate_ = std::make_shared<RecordingRequestDelegate>();
  cannedReply("false");
  request = makeRequest(Dictionary::make(), "GET", "/user/get_user_info");
  ASSERT_TRUE(runToEnd(*request));
  ASSERT_TRUE(delegate_->error);
  // The body false carries no message, so the error's text is the request's own fixed one.
  EXPECT_EQ(delegate_->error->userInfo()->stringForKey("error_msg"), "This operation can not be completed");
}

// The body is declared utf-8, but per the test's name its bytes are GB 18030 text. The request
// must still read the nickname as the expected string.
TEST_F(IraveziRequestReplyTest, GbReplyTextDecodes) {
  cannedReply("{\"nickname\":\"\xC4\xE3\xBA\xC3\"}");
  auto request = makeRequest(Dictionary::make(), "GET", "/user/get_user_info");
  ASSERT_TRUE(runToEnd(*request));
  ASSERT_TRUE(delegate_->result.isDictionary());
  EXPECT_EQ(delegate_->result.asDictionary()->stringForKey("nickname"), "你好");
}

TEST_F(IraveziRequestReplyTest, CallbacksComeInOrderAndTheRequestLoadsUntilHandled) {
  auto request = makeRequest(Dictionary::make(), "GET", "/user/get_user_info");
  // connect reports "loading" at once, before the loop has run, and loading() stays true until the
  // request ends.
  request->connect();
  EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"loading"}));
  EXPECT_TRUE(request->loading());
  ASSERT_TRUE(runUntil([&] { return delegate_->ended(); }));
  // The full order is "loading" on connect, "response" on the head, "raw" with the body, then
  // "load" with the parsed result.
  EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"loading", "response", "raw", "load"}));
  // The recorder notes the buffer size at "response"; it is zero because no data has arrived yet.
  EXPECT_EQ(delegate_->bufferAtResponse, 0u);
  EXPECT_FALSE(request->loading());
  // Once ended, the request no longer loads and responseText() gives nothing back.
  EXPECT_FALSE(request->responseText());
}

// A second response head (as a connection may send after a multipart
// replace or a retry) starts the reply afresh.
TEST_F(IraveziRequestReplyTest, EveryResponseHeadStartsTheBufferAfresh) {
  // The connection callbacks are called by hand here, so the connection only serves as their
  // argument and the request's own connect is never used.
  auto request = makeRequest(Dictionary::make(), "GET", "/user/get_user_info");
  const platform::Data partial{'x', 'y'};
  auto connection = platform::URLConnection::create(platform::URLRequest(platform::URL::URLWithString(url("/"))),
                                                    nullptr, false);
  ASSERT_TRUE(connection);
  request->connectionDidReceiveResponse(*connection, nullptr);
  // Two bytes are buffered after the first head.
  request->connectionDidReceiveData(*connection, partial);
  EXPECT_EQ(request->responseText()->size(), 2u);
  // A second head empties the buffer back to zero bytes and is reported to the delegate again.
  request->connectionDidReceiveResponse(*connection, nullptr);
  EXPECT_EQ(request->responseText()->size(), 0u);
  // Only the two "response" calls are recorded; "loading" comes from connect, which was not
  // called.
  EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"response", "response"}));
}

TEST_F(IraveziRequestReplyTest, AfterCancelNothingIsHeard) {
  peers::Knob slow;
  slow.pathPrefix = "/user/get_user_info";
  // With stallAfterBytes = 0 the server holds the reply before sending any byte, so the cancel
  // below lands while the request is still loading.
  slow.stallAfterBytes = 0;
  server_->knobs().add(slow);
  auto request = makeRequest(Dictionary::make(), "GET", "/user/get_user_info");
  request->connect();
  // Wait until the server really holds this request, so cancel acts on a live connection.
  ASSERT_TRUE(runUntil([&] { return server_->knobs().stalledCount() == 1; }));
  request->cancel();
  EXPECT_TRUE(request->loading());  // the connection object is kept
  // cancel drops the request's link to its delegate, so nothing delivered later can reach the
  // recorder.
  EXPECT_TRUE(request->delegate().expired());
  server_->knobs().clear();
  // A later request on the same loop ends after anything the first could
  // still have delivered.
  auto cancelled = delegate_;
  delegate_ = std::make_shared<RecordingRequestDelegate>();
  ASSERT_TRUE(runToEnd(*makeRequest(Dictionary::make(), "GET", "/user/check_page_fans")));
  // Only the "loading" from connect was ever recorded for the cancelled request.
  EXPECT_EQ(cancelled->calls, (std::vector<std::string>{"loading"}));
}

TEST_F(IraveziRequestReplyTest, RequestsThatGoWrongEndInAnErrorToTheDelegate) {
  struct Case {
    const char* name;
    std::string address;
    bool dropConnection;
  };
  // Four addresses that cannot be requested and one reply the server cuts off; each must end in a
  // "fail" with NSURLErrorDomain.
  const Case cases[] = {
      {"malformed URL", "http://exa mple.com/ bad", false},
      {"unsupported scheme", "ftp://127.0.0.1/file", false},
      {"empty URL", "", false},
      {"key that no URL may hold", url("/user/get_user_info?名=1"), false},
      {"connection dropped mid-reply", url("/user/get_user_info"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delegate_ = std::make_shared<RecordingRequestDelegate>();
    if (c.dropConnection) {
      peers::Knob drop;
      drop.pathPrefix = "/user/get_user_info";
      // A 4096-byte body dropped after 100 bytes, so the connection ends mid-reply.
      drop.reply = peers::CannedReply{200, "text/html", std::string(4096, 'x')};
      drop.dropAfterBytes = 100;
      drop.times = 1;
      server_->knobs().add(drop);
    }
    // getRequestWithParams takes the full address, unlike makeRequest, so bad addresses can be
    // passed straight in.
    auto request = IraveziRequest::getRequestWithParams(Dictionary::make({{"a", "1"}}), "GET", delegate_, c.address);
    ASSERT_TRUE(runToEnd(*request));
    EXPECT_EQ(delegate_->calls.front(), "loading");
    EXPECT_EQ(delegate_->calls.back(), "fail");
    ASSERT_TRUE(delegate_->error);
    EXPECT_EQ(delegate_->error->domain(), platform::NSURLErrorDomain);
    // After a failure loading() is false, just as after a load.
    EXPECT_FALSE(request->loading());
  }
}

TEST_F(IraveziRequestReplyTest, AHugeReplyArrivesWhole) {
  // 4 << 20 is 4194304 bytes of 'a', plus the four characters [" and "], so 4194308 bytes in all;
  // no bound is set in the environment here.
  std::string huge = "[\"" + std::string(4 << 20, 'a') + "\"]";
  cannedReply(huge);
  auto request = makeRequest(Dictionary::make(), "GET", "/user/get_user_info");
  ASSERT_TRUE(runToEnd(*request));
  EXPECT_EQ(delegate_->raw.size(), huge.size());
  ASSERT_TRUE(delegate_->result.isArray());
}

// A reply is collected up to the package download's bound; past it the
// load stops with a clear error, whether the length was announced or not.
TEST_F(IraveziRequestReplyTest, RepliesPastTheBoundFailClearly) {
  constexpr std::size_t kCap = 1024;
  ScopedEnvironment environment;
  // The bound comes from the variable JsPackageFetch reads, set here to 1024 through
  // ScopedEnvironment.
  environment.set(JsPackageFetch::kMaxBytesVariable, std::to_string(kCap));
  // Brackets and quotes take 4 bytes and the a's kCap - 4 = 1020, so atCap is exactly 1024 bytes.
  const std::string atCap = "[\"" + std::string(kCap - 4, 'a') + "\"]";
  struct Case {
    const char* name;
    std::string body;
    bool chunked;  // sent without a length
    bool loads;
  };
  const Case cases[] = {
      {"a reply of exactly the bound", atCap, false, true},
      {"one byte over, its length announced", atCap + " ", false, false},
      {"far over, its length announced", std::string(64 * kCap, 'x'), false, false},
      {"far over, sent in chunks without a length", std::string(64 * kCap, 'x'), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delegate_ = std::make_shared<RecordingRequestDelegate>();
    peers::Knob knob;
    knob.pathPrefix = "/user/get_user_info";
    knob.reply = peers::CannedReply{200, "text/html; charset=utf-8", c.body};
    knob.gzipBody = c.chunked;
    knob.times = 1;
    server_->knobs().add(knob);
    auto request = makeRequest(Dictionary::make(), "GET", "/user/get_user_info");
    ASSERT_TRUE(runToEnd(*request));
    // Whether it loads or fails, the request must have ended.
    EXPECT_FALSE(request->loading());
    if (c.loads) {
      EXPECT_EQ(delegate_->calls.back(), "load");
      EXPECT_EQ(delegate_->raw.size(), c.body.size());
      continue;
    }
    EXPECT_EQ(delegate_->calls.back(), "fail");
    ASSERT_TRUE(delegate_->error);
    EXPECT_EQ(delegate_->error->domain(), platform::NSURLErrorDomain);
    EXPECT_EQ(delegate_->error->code(), platform::NSURLErrorDataLengthExceedsMaximum);
    // An over-bound reply hands no bytes on, and "fail" comes exactly once, even though bytes keep
    // arriving after the bound is passed.
    EXPECT_TRUE(delegate_->raw.empty()) << "nothing of it is handed on";
    EXPECT_EQ(std::count(delegate_->calls.begin(), delegate_->calls.end(), "fail"), 1);
  }
}

TEST_F(IraveziRequestReplyTest, AGoneDelegateHearsNothingAndTheRequestStillEnds) {
  auto request = makeRequest(Dictionary::make(), "GET", "/user/get_user_info");
  request->connect();
  // delegate() is a weak link, as expired() shows, so dropping the only strong reference leaves
  // the request with no one to call; it must still run to its end.
  delegate_.reset();
  ASSERT_TRUE(runUntil([&] { return !request->loading(); }));
}

TEST_F(IraveziRequestReplyTest, RepliesAreNeverCached) {
  auto request = makeRequest(Dictionary::make(), "GET", "/user/get_user_info");
  const platform::URLRequest built = request->makeURLRequest();
  // The built request reloads ignoring the local cache and times out after 60 seconds.
  EXPECT_EQ(built.cachePolicy(), platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
  EXPECT_EQ(built.timeoutInterval(), 60);
  auto connection = platform::URLConnection::create(built, nullptr, false);
  ASSERT_TRUE(connection);
  // The request also refuses to store a response, returning null when asked to cache one.
  EXPECT_EQ(request->connectionWillCacheResponse(*connection, nullptr), nullptr);
  ASSERT_TRUE(runToEnd(*request));
  delegate_ = std::make_shared<RecordingRequestDelegate>();
  auto again = makeRequest(Dictionary::make(), "GET", "/user/get_user_info");
  ASSERT_TRUE(runToEnd(*again));
  // Both identical GETs must reach the server, so two are recorded there and none is served from a
  // cache.
  EXPECT_EQ(server_->requests().to("/user/get_user_info").size(), 2u);
}

}  // namespace
}  // namespace talvenor::testing
