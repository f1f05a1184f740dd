// Requests the client makes for a caller: direct requests with the common
// parameters, the open id read from a "callback( ... );" reply, and
// caller-built requests with their refusals, cancelling, removal and upload
// progress.
#include <gtest/gtest.h>

#include "iravezi_oauth_api_fixture.h"
#include "sdk/PimApi/IraveziRequest.h"

namespace talvenor::testing {
namespace {

using platform::Dictionary;

// A caller of the direct requests.
class RecordingRequestDelegate final : public IraveziRequestDelegate {
 public:
  // Tests the client's request paths against the test server. `RecordingRequestDelegate` counts
  // loaded and failed replies and keeps the last result, and the tests wait on those counts to
  // know a direct request ended. Direct requests (`openUrl`, `requestWithGraphPath`,
  // `requestWithMethodName`, `requestWithParams`) are checked against the server's record for
  // their path, method and common parameters. Caller-built `IVAPIRequest` objects go through
  // `sendAPIRequest` with `api_` as delegate. The client's `apiRequests()` table then shows
  // acceptance, cancelling by user data or by key, and removal; `api_` also collects upload
  // progress.
  void requestDidLoad(IraveziRequest&, const platform::Value& result, const platform::Data&) override {
    // The counts only grow, so each case compares against a sum taken before it instead of against
    // zero.
    ++loaded;
    last = result;
  }
  void requestDidFailWithError(IraveziRequest&, const platform::ErrorRef&) override { ++failed; }
  int loaded = 0;
  int failed = 0;
  platform::Value last;
};

class IraveziOAuthRequestsTest : public IraveziOAuthApiTest {
 protected:
  // Builds a caller request whose URL is the server origin followed by the path, for example
  // origin + "/photo/list_album".
  std::shared_ptr<IVAPIRequest> request(const std::string& path, const std::string& method) {
    return IVAPIRequest::make(platform::URL::URLWithString(server_->origin() + path), method);
  }
  // One delegate serves every case of a test, which is why the waits compare against earlier
  // totals.
  std::shared_ptr<RecordingRequestDelegate> caller_ = std::make_shared<RecordingRequestDelegate>();
};

TEST_F(IraveziOAuthRequestsTest, DirectRequestsCarryTheCommonParametersUnderTheApiBase) {
  signIn();
  struct Case {
    const char* name;
    std::function<std::shared_ptr<IraveziRequest>()> send;
    const char* path;
    const char* method;
  };
  // The path comes from different places: a graph path gets "/oauth2.0/" in front, and a method
  // name or the parameters' "method" key becomes the path itself. `requestWithParams` names no
  // HTTP method and goes out as GET.
  const Case cases[] = {
      {"a URL", [&] { return client_->openUrl(server_->origin() + "/share/add_share", Dictionary::make({{"a", "1"}}),
                                              "POST", caller_); },
       "/share/add_share", "POST"},
      {"a graph path", [&] { return client_->requestWithGraphPath("m_me", caller_); }, "/oauth2.0/m_me", "GET"},
      {"a graph path with parameters",
       [&] { return client_->requestWithGraphPath("m_me", Dictionary::make({{"a", "1"}}), caller_); },
       "/oauth2.0/m_me", "GET"},
      {"a method name", [&] { return client_->requestWithMethodName("photo/list_album", nullptr, "POST", caller_); },
       "/photo/list_album", "POST"},
      {"the parameters' method",
       [&] { return client_->requestWithParams(Dictionary::make({{"method", "photo/list_album"}, {"a", "1"}}), caller_); },
       "/photo/list_album", "GET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The record is cleared so that each case finds exactly one request to its path.
    server_->requests().clear();
    // A success or a failure both end the wait, so the two counts are summed.
    const int before = caller_->loaded + caller_->failed;
    const auto sent = c.send();
    ASSERT_TRUE(sent);
    // `client_->request()` holds the direct request most recently sent.
    EXPECT_EQ(client_->request(), sent);
    ASSERT_TRUE(runUntil([&] { return caller_->loaded + caller_->failed > before; }));
    const auto requests = server_->requests().to(c.path);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, c.method);
    EXPECT_EQ(requests[0].field("format"), "json");
    EXPECT_EQ(requests[0].field("oauth_consumer_key"), kAppId);
    EXPECT_EQ(requests[0].field("access_token"), kToken);
    EXPECT_EQ(requests[0].field("openid"), kOpenId);
    EXPECT_FALSE(requests[0].field("method")) << "the method is the path, not a parameter";
  }
  // The caller's own dictionary gets the common parameters.
  auto own = Dictionary::make(true);
  const int before = caller_->loaded + caller_->failed;
  client_->openUrl(server_->origin() + "/user/is_friend", own, "GET", caller_);
  EXPECT_EQ(own->stringForKey("format"), "json");
  ASSERT_TRUE(runUntil([&] { return caller_->loaded + caller_->failed > before; }));
  // No method: nothing is sent.
  server_->requests().clear();
  // Without a "method" key, no request object is returned; the 0.1 s run gives a stray send time
  // to reach the server before the count is checked.
  EXPECT_FALSE(client_->requestWithParams(Dictionary::make({{"a", "1"}}), caller_));
  runFor(0.1);
  EXPECT_EQ(server_->requests().count(), 0u);
}

// No `signIn()` here, so only the consumer key can travel.
TEST_F(IraveziOAuthRequestsTest, WithoutASessionNoTokenTravels) {
  client_->openUrl(server_->origin() + "/user/is_friend", nullptr, "GET", caller_);
  ASSERT_TRUE(runUntil([&] { return caller_->loaded + caller_->failed == 1; }));
  const auto sent = server_->requests().to("/user/is_friend").front();
  EXPECT_FALSE(sent.field("access_token"));
  EXPECT_FALSE(sent.field("openid"));
  EXPECT_EQ(sent.field("oauth_consumer_key"), kAppId);
}

TEST_F(IraveziOAuthRequestsTest, AnOpenIdReplySignsTheUserIn) {
  signIn();
  struct Case {
    const char* name;
    const char* reply;
    const char* heard;  // "" for nothing
  };
  // A wrapped reply and plain JSON with an open id both sign in. A dictionary without an open id
  // reports a failed login. An array, an empty dictionary, text that is not JSON and an empty
  // reply produce no delegate call at all.
  const Case cases[] = {
      {"wrapped", "callback( {\"client_id\":\"1\",\"openid\":\"NEWID\"} );", "did login"},
      {"plain JSON", "{\"openid\":\"NEWID\"}", "did login"},
      {"no open id", "callback( {\"client_id\":\"1\"} );", "did not login, cancelled NO"},
      {"not a dictionary", "callback( [1] );", ""},
      {"empty dictionary", "{}", ""},
      {"not JSON", "callback", ""},
      {"nothing", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api_->log.clear();
    cannedReply("/oauth2.0/m_me", c.reply);
    // The client is its own request delegate here, so the reply goes through its sign-in handling
    // and reaches `api_`'s log.
    client_->requestWithGraphPath("m_me", client_);
    ASSERT_TRUE(runUntil([&] { return !client_->request()->loading(); }));
    // The extra 0.1 s lets a delegate call made on a later turn still land in the log before it is
    // checked.
    runFor(0.1);
    // An empty `heard` text means the case expects no delegate call.
    if (*c.heard) {
      EXPECT_EQ(api_->log, Log{c.heard});
    } else {
      EXPECT_TRUE(api_->log.empty());
    }
  }
}

TEST_F(IraveziOAuthRequestsTest, CallerBuiltRequestsAreRefusedWithoutWhatTheyNeed) {
  struct Case {
    const char* name;
    bool signedIn;
    bool openId;
    std::string url;
    std::string method;
    bool loadFirst;
    bool accepted;
  };
  const std::string url = "/photo/list_album";
  // Only "GET" and a lower-case "post" are taken, and only with a URL, a session and an open id,
  // by a request that has not been loaded yet; "PUT", a missing URL, an earlier `tryLoad`, no
  // session and no open id are each refused.
  const Case cases[] = {
      {"lower-case post", true, true, url, "post", false, true},
      {"GET", true, true, url, "GET", false, true},
      {"another method", true, true, url, "PUT", false, false},
      {"an empty URL", true, true, "", "GET", false, false},
      {"a second tryLoad", true, true, url, "GET", true, false},
      {"no session", false, true, url, "GET", false, false},
      {"no open id", true, false, url, "GET", false, false},
  };
  std::shared_ptr<IVAPIRequest> lowerCasePost;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts logged out, so its session state comes only from its own flags.
    client_->logout(nullptr);
    if (c.signedIn) signIn();
    if (!c.openId) client_->setOpenId(std::nullopt);
    // An empty URL in a case builds a request with no URL at all, rather than an empty one.
    auto built = c.url.empty() ? IVAPIRequest::make(std::nullopt, c.method) : request(c.url, c.method);
    // Loading the request first uses it up, so `sendAPIRequest` must refuse it.
    if (c.loadFirst) built->tryLoad();
    // Keeps the first case's request, the lower-case "post", so its method and state can be
    // checked once replies arrive.
    if (!lowerCasePost) lowerCasePost = built;
    const std::size_t before = client_->apiRequests().size();
    EXPECT_EQ(client_->sendAPIRequest(built, api_), c.accepted);
    // The table grows by one entry only when the request is accepted.
    EXPECT_EQ(client_->apiRequests().size(), before + (c.accepted ? 1 : 0));
    if (c.accepted && !client_->apiRequests().empty()) {
      // The accepted request's key equals the table's last key, and the answer then empties the
      // table before the next case.
      EXPECT_EQ(built->requestKey().stringValue(), client_->apiRequests().rbegin()->first);
      ASSERT_TRUE(runUntil([&] { return client_->apiRequests().empty(); }));
    }
  }
  ASSERT_TRUE(waitToHear("cgiRequest:didResponse ret 0 detail 0"));
  // The lower-case "post" reached the server as "POST".
  EXPECT_EQ(server_->requests().to(url).front().method, "POST");
  EXPECT_EQ(lowerCasePost->state(), IVAPIRequest::kAnswered);
}

TEST_F(IraveziOAuthRequestsTest, CancellingByUserDataTakesOnlyTheFirstAndRemovingAnUnknownKeyChangesNothing) {
  signIn();
  // Cancelling with nothing in the table returns false.
  EXPECT_FALSE(client_->cancel(platform::Value("shared"))) << "an empty table";
  const auto shared = Dictionary::make({{"who", "caller"}});
  auto first = request("/photo/list_album", "GET");
  first->setParamUserData(platform::Value(shared));
  auto second = request("/photo/list_album", "GET");
  second->setParamUserData(platform::Value(shared));
  auto other = request("/photo/list_album", "GET");
  // Equal contents, but a separate dictionary object.
  other->setParamUserData(platform::Value(Dictionary::make({{"who", "caller"}})));
  // The loop does not turn until the end, so no reply is handled meanwhile.
  ASSERT_TRUE(client_->sendAPIRequest(first, api_));
  ASSERT_TRUE(client_->sendAPIRequest(second, api_));
  ASSERT_TRUE(client_->sendAPIRequest(other, api_));
  auto without = request("/photo/list_album", "GET");
  ASSERT_TRUE(client_->sendAPIRequest(without, api_));
  // All four sends are still in the table, because no reply is handled before the loop turns.
  ASSERT_EQ(client_->apiRequests().size(), 4u);

  // An unknown sequence key removes nothing.
  client_->deleteAPIRequestBySeq("999999");
  EXPECT_EQ(client_->apiRequests().size(), 4u);

  EXPECT_FALSE(client_->cancel(platform::Value())) << "no user data matches nothing, not a call without any";
  EXPECT_EQ(client_->apiRequests().size(), 4u);
  // The same user-data object is on `first` and on `second`, but only the earlier request,
  // `first`, is cancelled, leaving 3.
  EXPECT_TRUE(client_->cancel(platform::Value(shared)));
  EXPECT_EQ(client_->apiRequests().size(), 3u);
  EXPECT_FALSE(client_->apiRequests().count(first->requestKey().stringValue()));
  EXPECT_TRUE(client_->apiRequests().count(second->requestKey().stringValue()));
  EXPECT_TRUE(client_->apiRequests().count(other->requestKey().stringValue())) << "an equal dictionary is another object";

  // A request cancelled by its key.
  second->cancel();
  // Cancelling on the request marks it `kCancelled` and also removes it from the client's table.
  EXPECT_EQ(second->state(), IVAPIRequest::kCancelled);
  EXPECT_EQ(client_->apiRequests().size(), 2u);
  // An empty key removes nothing.
  client_->cancelWithRequestKey(platform::Value());
  EXPECT_EQ(client_->apiRequests().size(), 2u);
}

TEST_F(IraveziOAuthRequestsTest, UploadProgressReachesTheDelegateWithTheUserData) {
  signIn();
  auto upload = request("/photo/upload_pic", "POST");
  // The body is 300000 bytes of the value 7 under the field "picture", large enough for several
  // progress steps.
  upload->setObject(platform::Value(platform::Data(300000, 7)), "picture");
  upload->setParamUserData(platform::Value("my upload"));
  ASSERT_TRUE(client_->sendAPIRequest(upload, api_));
  ASSERT_TRUE(waitToHear("cgiRequest:didResponse ret 0 detail 0"));
  ASSERT_FALSE(api_->progress.empty());
  // The last step has written everything it expected, so progress reached the whole body.
  EXPECT_EQ(api_->progress.back().written, api_->progress.back().expected);
  for (const auto& step : api_->progress) EXPECT_EQ(step.userData, platform::Value("my upload"));
  EXPECT_EQ(server_->requests().to("/photo/upload_pic").front().field("picture")->size(), 300000u);
  // The user data goes back to the delegate in the progress steps, and is never sent to the
  // server.
  EXPECT_FALSE(server_->requests().to("/photo/upload_pic").front().field("userData")) << "user data stays here";
}

}  // namespace
}  // namespace talvenor::testing
