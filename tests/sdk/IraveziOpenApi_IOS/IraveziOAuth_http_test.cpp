// The script's HTTP calls through the Pim sign-in client: where they may
// go, how a reply is parked, announced to the script and delivered to the
// application's delegate by the route the script picks, and the profile.
#include <gtest/gtest.h>

#include "iravezi_oauth_fixture.h"

namespace talvenor::testing {
namespace {

// Drives the client through its script. The helpers install a hook that forwards each announced
// reply to a chosen oauth route, issue a GET from the script, and check that nothing is left
// pending.
class IraveziOAuthHttpTest : public IraveziOAuthTest {
 protected:
  // Every announced reply goes to `route` for the delegate's `method`.
  void deliverRepliesThrough(const std::string& route, const std::string& method) {
    // Replaces iravezi.result.httpResponse. It records "key|cb" in iravezi.result.announced, calls
    // oauth.<route> with the key and the delegate method name, and returns 'true'.
    run("iravezi.result.httpResponse = function (key, cb) { iravezi.result.announced = key + '|' + cb;"
        " oauth." + route + "(JSON.stringify({key: key, callback: '" + method + "'})); return 'true'; };");
  }
  // The script's GET of `url` with callback "cb1".
  void scriptGet(const std::string& url) {
    // Every GET carries the token, openid, app id, a param "b c" whose space must survive
    // encoding, and callback cb1. The reply is parked and announced under cb1.
    run("oauth.httpGet(JSON.stringify({url: " + quotedForScript(url) +
        ", accesstoken: 'TOKEN', openid: 'OPENID', appid: '" + kAppId + "', params: {a: 'b c'}, callback: 'cb1'}))");
  }
  // Wraps the text in single quotes, without escaping, for embedding in the script source.
  static std::string quotedForScript(const std::string& text) { return "'" + text + "'"; }
  std::size_t requestsTo(const std::string& path) { return server_->requests().to(path).size(); }
  // True once neither in-flight API requests nor callbacks remain, meaning every reply was
  // delivered or dropped.
  bool nothingPending() { return client_->apiRequests().empty() && client_->callbacks().empty(); }
};

TEST_F(IraveziOAuthHttpTest, AReplyIsParkedAnnouncedAndDeliveredByName) {
  deliverRepliesThrough("httpJsResponseCallback", "addShareResponse:");
  cannedReply("/user/add_share", R"({"ret":0,"msg":"ok"})");
  scriptGet("user/add_share");
  // The callback is registered as soon as the GET starts, before any reply.
  EXPECT_EQ(client_->callbacks().size(), 1u);
  ASSERT_TRUE(waitForLog("addShareResponse ret 0 detail 0"));
  // The key and the callback are both cb1.
  EXPECT_EQ(run("iravezi.result.announced"), "cb1|cb1");
  EXPECT_EQ(delegate_->last->jsonResponse()->stringForKey("msg"), "ok");
  const auto sent = server_->requests().to("/user/add_share");
  ASSERT_EQ(sent.size(), 1u);
  const auto fields = sent.front().fields;
  // Returns the first value sent under the name, or "(none)" when absent, so a missing field fails
  // the comparison visibly.
  auto field = [&](const std::string& name) {
    for (const auto& [key, value] : fields) {
      if (key == name) return value;
    }
    return std::string("(none)");
  };
  EXPECT_EQ(field("access_token"), "TOKEN");
  EXPECT_EQ(field("openid"), "OPENID");
  EXPECT_EQ(field("oauth_consumer_key"), kAppId);
  EXPECT_EQ(field("a"), "b c");
  // Delivered once: the parked reply and the call are gone.
  EXPECT_TRUE(IVOSDKJSBridge::getResponseDictionary("cb1").isAbsent());
  EXPECT_TRUE(nothingPending());
}

TEST_F(IraveziOAuthHttpTest, EachDeliveryRouteHandsOverItsWay) {
  struct Case {
    const char* route;
    const char* method;
    const char* reply;
    const char* heard;  // "" when the delegate hears nothing
  };
  // The plain route reports ret 0 detail 0 even for server ret 1002. Type2 turns the server code
  // into the detail, and a non-JSON reply into ret 1. An unhandled or unknown method name gives
  // silence. Type3 ignores the method and reports cgiRequest:didResponse.
  const Case cases[] = {
      {"httpJsResponseCallback", "addShareResponse:", R"({"ret":1002,"msg":"x"})", "addShareResponse ret 0 detail 0"},
      {"httpJsResponseCallbackType2", "addShareResponse:", R"({"ret":1002,"msg":"x"})",
       "addShareResponse ret 0 detail "},
      {"httpJsResponseCallbackType2", "addShareResponse:", "not json", "addShareResponse ret 1 detail 0"},
      {"httpJsResponseCallback", "getListAlbumResponse:", R"({"ret":0})", ""},
      {"httpJsResponseCallback", "noSuchMethod", R"({"ret":0})", ""},
      {"httpJsResponseCallbackType3", "ignored", R"({"ret":1002})", "cgiRequest:didResponse ret 0 detail "},
  };
  auto request = IVAPIRequest::make(platform::URL::URLWithString(server_->origin() + "/user/add_share"), "GET");
  // Parks an API request under "onCGIRequestDidResponse:" before the loop, for the Type3 case.
  IVOSDKJSBridge::addUserDictionary(platform::Value(platform::DictionaryRef(request)), "onCGIRequestDidResponse:");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.route) + " " + c.method + " " + c.reply);
    delegate_->log.clear();
    deliverRepliesThrough(c.route, c.method);
    cannedReply("/user/add_share", c.reply);
    scriptGet("user/add_share");
    // The test waits for nothing pending rather than for a log line, because some cases expect
    // silence.
    ASSERT_TRUE(runUntil([&] { return nothingPending(); }));
    if (std::string(c.heard).empty()) {
      EXPECT_TRUE(delegate_->log.empty());
    } else {
      ASSERT_EQ(delegate_->log.size(), 1u);
      // Compared by prefix because the detail code after "detail " is not pinned.
      EXPECT_TRUE(delegate_->log.front().starts_with(c.heard)) << delegate_->log.front();
    }
    EXPECT_TRUE(IVOSDKJSBridge::getResponseDictionary("cb1").isAbsent());
  }
}

// The same server ret 1002 goes through both routes, and only Type2 gives a nonzero detail code.
TEST_F(IraveziOAuthHttpTest, TheServerCodeBecomesTheDetailCodeOnlyThroughTypeTwo) {
  for (const char* route : {"httpJsResponseCallback", "httpJsResponseCallbackType2"}) {
    delegate_->log.clear();
    deliverRepliesThrough(route, "addShareResponse:");
    cannedReply("/user/add_share", R"({"ret":1002,"msg":"x"})");
    scriptGet("user/add_share");
    ASSERT_TRUE(runUntil([&] { return !delegate_->log.empty(); }));
    const bool converted = std::string(route).ends_with("Type2");
    EXPECT_EQ(delegate_->last->detailRetCode() != 0, converted) << route;
  }
}

TEST_F(IraveziOAuthHttpTest, TheTokenGoesOnlyToPimHosts) {
  deliverRepliesThrough("httpJsResponseCallback", "addShareResponse:");
  struct Case {
    std::string url;
    bool sent;
  };
  const std::string origin = server_->origin();
  // Relative paths, with or without a leading slash, and the server's own origin are sent. Other
  // hosts, a protocol-relative address, another loopback address on the same port, javascript:,
  // file: and the empty string are refused.
  const Case cases[] = {
      {"user/add_share", true},
      {"/user/add_share", true},
      {origin + "/user/add_share", true},
      {"https://evil.example/user/add_share", false},
      {"//evil.example/user/add_share", false},
      {"http://127.0.0.2:" + std::to_string(server_->port()) + "/user/add_share", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    delegate_->log.clear();
    const std::size_t before = requestsTo("/user/add_share");
    // A canned reply is set only where a request is expected to reach the server.
    if (c.sent) cannedReply("/user/add_share", R"({"ret":0})");
    scriptGet(c.url);
    if (c.sent) {
      ASSERT_TRUE(waitForLog("addShareResponse ret 0 detail 0"));
      EXPECT_EQ(requestsTo("/user/add_share"), before + 1);
    } else {
      // Refused at once as a failed call, with nothing sent.
      EXPECT_EQ(delegate_->log, Log{"addShareResponse ret 1 detail 0"});
      // resolveScriptURL yields nullopt for every refused address, in line with the refusal seen
      // by the delegate.
      EXPECT_EQ(IraveziOAuth::resolveScriptURL(c.url), std::nullopt);
    }
    EXPECT_TRUE(runUntil([&] { return nothingPending(); }));
  }
  // Three, the number of cases marked sent; the refused ones reached the server not at all.
  EXPECT_EQ(server_->requests().count(), 3u);
}

// A POST sends the dictionary parked under its key post1, not the params in the call. So "ignored"
// is absent, and "T & U" arrives with its ampersand intact.
TEST_F(IraveziOAuthHttpTest, APostSendsTheParkedParameters) {
  deliverRepliesThrough("httpJsResponseCallback", "addShareResponse:");
  IVOSDKJSBridge::addUserDictionary(platform::Value(platform::Dictionary::make({{"title", "T & U"}})), "post1");
  cannedReply("/user/add_share", R"({"ret":0})");
  run("oauth.httpPost(JSON.stringify({url: 'user/add_share', accesstoken: 'TOKEN', openid: 'O', appid: '1',"
      " params: {ignored: 'yes'}, key: 'post1', callback: 'cb1'}))");
  ASSERT_TRUE(waitForLog("addShareResponse ret 0 detail 0"));
  const auto sent = server_->requests().to("/user/add_share");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent.front().method, "POST");
  bool hasTitle = false;
  for (const auto& [key, value] : sent.front().fields) {
    EXPECT_NE(key, "ignored");
    hasTitle = hasTitle || (key == "title" && value == "T & U");
  }
  EXPECT_TRUE(hasTitle);
}

TEST_F(IraveziOAuthHttpTest, OddRouteArgumentsChangeNothing) {
  const char* calls[] = {
      "oauth.httpJsResponseCallback('not json')",
      "oauth.httpJsResponseCallbackType2('[1,2]')",
      R"(oauth.httpJsResponseCallbackType3('{"key":5}'))",
      R"(oauth.httpJsResponseCallbackUserInfo('{"callback":"getUserInfoResponse:"}'))",
      R"(oauth.httpJsResponseNotShowCallbackUserInfo('{"key":"none parked"}'))",
      R"(oauth.authorizeInWebviewKitWithParams('{"permission":7}'))",
      "oauth.closeNativeWebView()",
      "nosuchobject.call('x')",
  };
  // Each malformed call is wrapped in try, so one that throws does not stop the rest. After 0.1 s
  // the delegate has heard nothing and nothing is pending.
  for (const char* call : calls) run("try { " + std::string(call) + "; } catch (e) {}");
  runFor(0.1);
  EXPECT_TRUE(delegate_->log.empty());
  EXPECT_TRUE(nothingPending());
}

// ---- The profile ---------------------------------------------------------------------------

// The script package's own profile call, with a session that lasts an hour.
class IraveziOAuthProfileTest : public IraveziOAuthHttpTest {
 protected:
  // Token, openid and an expiry one hour ahead give a session that stays valid for the case.
  void startSession() {
    client_->setAccessToken("TOKEN");
    client_->setOpenId("OPENID");
    client_->setExpirationDate(platform::Date::now().dateByAddingTimeInterval(3600));
  }
};

TEST_F(IraveziOAuthProfileTest, TheApplicationHearsTheProfileWithTheNicknameUnescaped) {
  startSession();
  // The JSON decodes to entities plus a literal backslash-n. The client turns &lt; &gt; &quot;
  // &#39; &#92; into < > " ' \, and backslash-n into a newline.
  cannedReply("/user/get_user_info", R"({"ret":0,"nickname":"A&lt;b&gt; \\n&quot;&#39;&#92;"})");
  EXPECT_TRUE(client_->getUserInfo());
  ASSERT_TRUE(waitForLog("getUserInfoResponse ret 0 detail 0"));
  EXPECT_EQ(client_->userNick(), "A<b> \n\"'\\");
  EXPECT_TRUE(runUntil([&] { return nothingPending(); }));
}

TEST_F(IraveziOAuthProfileTest, AProfileTheApplicationDidNotAskForOnlySetsTheNickname) {
  struct Case {
    bool notShow;
    const char* reply;
    std::optional<std::string> nick;
    Log heard;
  };
  // getUserInfoNotShow sets the nickname as received, without unescaping ("N&amp;" stays), and the
  // delegate hears nothing. A non-string nickname sets none but is still reported as success. An
  // unparsable reply is reported as ret 1 only through getUserInfo.
  const Case cases[] = {
      {true, R"({"ret":0,"nickname":"N&amp;"})", "N&amp;", {}},
      {true, R"({"ret":0,"nickname":"M"})", "M", {}},
      {false, R"({"ret":0,"nickname":7})", std::nullopt, {"getUserInfoResponse ret 0 detail 0"}},
      {false, "oops", std::nullopt, {"getUserInfoResponse ret 1 detail 0"}},
      {true, "oops", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // A fresh client for each case, so no nickname carries over from the previous one.
    client_ = IraveziOAuth::initWithAppId(kAppId, delegate_);
    delegate_->log.clear();
    startSession();
    cannedReply("/user/get_user_info", c.reply);
    EXPECT_TRUE(c.notShow ? client_->getUserInfoNotShow() : client_->getUserInfo());
    ASSERT_TRUE(runUntil([&] { return nothingPending(); }));
    // Extra time lets any late delegate call arrive before the log is compared.
    runFor(0.05);
    EXPECT_EQ(client_->userNick(), c.nick);
    EXPECT_EQ(delegate_->log, c.heard);
  }
}

TEST_F(IraveziOAuthProfileTest, WithoutASessionThePackageAsksNothing) {
  EXPECT_FALSE(client_->getUserInfo());
  EXPECT_FALSE(client_->getUserInfoNotShow());
  // Neither call reached the server.
  EXPECT_TRUE(server_->requests().to("/user/get_user_info").empty());
}

TEST_F(IraveziOAuthProfileTest, WithoutTheScriptsProfileCallTheAnswerIsNo) {
  // With the script's iravezi.info deleted, both calls return false.
  run("delete iravezi.info");
  EXPECT_FALSE(client_->getUserInfo());
  EXPECT_FALSE(client_->getUserInfoNotShow());
}

}  // namespace
}  // namespace talvenor::testing
