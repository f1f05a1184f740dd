// The client's script API calls: each asks the script package's method of
// its category with its callback name, parks its parameters under that
// name, and its reply reaches the delegate method of that name, or nothing
// when the delegate lacks it; end to end against the peer stand-in.
#include <gtest/gtest.h>

#include <functional>

#include "iravezi_oauth_api_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Dictionary;

// Checks the client's script API calls. `recordCallsTo` replaces a script function with one that
// writes how it was called into `iravezi.asked` and returns a fixed answer. This lets the first
// test see which function each client call asks, with which callback name, and that the call's
// parameters are parked as a copy under that name. The second test signs in and runs real calls
// against the server: it checks the delegate log entry, the common parameters and that the request
// and callback tables empty. The third checks albums with and without a session, and a reply that
// is not a dictionary.
class IraveziOAuthScriptApiTest : public IraveziOAuthApiTest {
 protected:
  // Replaces the script's function with one that notes how it was asked.
  void recordCallsTo(const std::string& function, const std::string& answer) {
    // The recorded text has the form "function(a,b)", for example
    // "iravezi.zaver.listAlbum(getListAlbumResponse:,getListAlbumResponse:)"; the answer comes
    // back to the client as text.
    run(function + " = function (a, b) { iravezi.asked = '" + function + "(' + a + ',' + b + ')'; return '" +
        answer + "'; };");
  }
};

TEST_F(IraveziOAuthScriptApiTest, EachCallAsksItsMethodWithItsCallbackAndParksItsParameters) {
  using Call = std::function<bool(IraveziOAuth&, const platform::DictionaryRef&)>;
  struct Row {
    const char* function;  // category and method
    const char* callback;
    Call call;
    // `parks` is false for calls that take no parameters: albums, VIP info, rich VIP info and user
    // info.
    bool parks;
  };
  const Row rows[] = {
      {"iravezi.zaver.listAlbum", "getListAlbumResponse:", [](auto& c, auto&) { return c.getListAlbum(); }, false},
      {"iravezi.zaver.listPhotos", "getListPhotoResponse:", [](auto& c, auto& p) { return c.getListPhotoWithParams(p); },
       true},
      {"iravezi.zaver.addShare", "addShareResponse:", [](auto& c, auto& p) { return c.addShareWithParams(p); }, true},
      {"iravezi.zaver.uploadPicture", "uploadPicResponse:", [](auto& c, auto& p) { return c.uploadPicWithParams(p); },
       true},
      {"iravezi.zaver.addAlbum", "addAlbumResponse:", [](auto& c, auto& p) { return c.addAlbumWithParams(p); }, true},
      {"iravezi.zaver.sendBlog", "addOneBlogResponse:", [](auto& c, auto& p) { return c.addOneBlogWithParams(p); },
       true},
      {"iravezi.zaver.sendMurmur", "addTopicResponse:", [](auto& c, auto& p) { return c.addTopicWithParams(p); }, true},
      {"iravezi.chirp.checkFans", "checkPageFansResponse:",
       [](auto& c, auto& p) { return c.checkPageFansWithParams(p); }, true},
      {"iravezi.chirp.nickTips", "matchNickTipsResponse:", [](auto& c, auto& p) { return c.matchNickTips(p); }, true},
      {"iravezi.chirp.atFriends", "getIntimateFriendsResponse:",
       [](auto& c, auto& p) { return c.getIntimateFriends(p); }, true},
      {"iravezi.info.getVipUserInfo", "getVipInfoResponse:", [](auto& c, auto&) { return c.getVipInfo(); }, false},
      {"iravezi.info.getVipUserRichInfo", "getVipRichInfoResponse:", [](auto& c, auto&) { return c.getVipRichInfo(); },
       false},
      {"iravezi.info.getUserInfo", "getUserInfoResponse:", [](auto& c, auto&) { return c.getUserInfo(); }, false},
      {"iravezi.pub.jscall", "addShareResponse:",
       [](auto& c, auto& p) { return c.sendAPIJS(p, "addShareResponse:"); }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.function);
    // "albumid" carries the row's function name, so a parked copy can be traced to its row.
    const auto params = Dictionary::make({{"albumid", row.function}});
    recordCallsTo(row.function, "true");
    EXPECT_TRUE(row.call(*client_, params));
    // The client passes the callback name as both arguments.
    EXPECT_EQ(run("iravezi.asked"), std::string(row.function) + "(" + row.callback + "," + row.callback + ")");
    const auto parked = IVOSDKJSBridge::getUserDictionary(row.callback).asDictionary();
    if (row.parks) {
      ASSERT_TRUE(parked);
      // The parked dictionary is a separate object whose contents still match the one that was
      // given.
      EXPECT_NE(parked, params) << "a copy is parked";
      EXPECT_EQ(parked->stringForKey("albumid"), row.function);
    }
    recordCallsTo(row.function, "false");
    // When the script answers "false", the same call returns false.
    EXPECT_FALSE(row.call(*client_, params)) << "the script did not take it";
  }
}

TEST_F(IraveziOAuthScriptApiTest, RepliesReachTheDelegateByNameOrNowhere) {
  signIn();
  struct Case {
    const char* name;
    std::function<bool()> call;
    const char* path;
    const char* heard;  // "" for nothing
  };
  // Each call's reply is heard under its callback name without the trailing colon, with result and
  // detail 0; `sendAPIJS` with "addTopicResponse:" reaches the topic path.
  const Case cases[] = {
      {"albums", [&] { return client_->getListAlbum(); }, "/photo/list_album", "getListAlbumResponse ret 0 detail 0"},
      {"photos of an album", [&] { return client_->getListPhotoWithParams(Dictionary::make({{"albumid", "A1"}})); },
       "/photo/list_photo", "getListPhotoResponse ret 0 detail 0"},
      {"a blog", [&] { return client_->addOneBlogWithParams(Dictionary::make({{"title", "t"}, {"content", "c"}})); },
       "/blog/add_one_blog", "addOneBlogResponse ret 0 detail 0"},
      {"a topic through sendAPIJS",
       [&] { return client_->sendAPIJS(Dictionary::make({{"con", "hi"}}), "addTopicResponse:"); }, "/topic/add_topic",
       "addTopicResponse ret 0 detail 0"},
      {"VIP info", [&] { return client_->getVipInfo(); }, "/user/get_vip_info", "getVipInfoResponse ret 0 detail 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api_->log.clear();
    ASSERT_TRUE(c.call());
    ASSERT_TRUE(waitToHear(c.heard));
    ASSERT_EQ(server_->requests().to(c.path).size(), 1u);
    const auto sent = server_->requests().to(c.path).front();
    EXPECT_EQ(sent.field("access_token"), kToken);
    EXPECT_EQ(sent.field("openid"), kOpenId);
    EXPECT_EQ(sent.field("oauth_consumer_key"), kAppId);
    // After each reply, both the request table and the callback table empty again.
    EXPECT_TRUE(runUntil([&] { return client_->apiRequests().empty() && client_->callbacks().empty(); }));
  }
  EXPECT_EQ(server_->requests().to("/photo/list_photo").front().field("albumid"), "A1");
  EXPECT_EQ(server_->requests().to("/topic/add_topic").front().field("con"), "hi");
  // `api_->last` holds the VIP info reply, the last case, and its "vip_level" is 3.
  EXPECT_EQ(api_->last->jsonResponse()->objectForKey("vip_level").intValue(), 3);

  // The delegate lacks getVipRichInfoResponse: the reply goes nowhere.
  api_->log.clear();
  // The call is still taken and sent; only the delegate answer is missing.
  ASSERT_TRUE(client_->getVipRichInfo());
  ASSERT_TRUE(runUntil([&] { return server_->requests().to("/user/get_vip_rich_info").size() == 1 &&
                                    client_->apiRequests().empty(); }));
  EXPECT_TRUE(api_->log.empty());
  // A key naming no call of the package is not asked.
  EXPECT_FALSE(client_->sendAPIJS(Dictionary::make(), "noSuchResponse:"));
}

TEST_F(IraveziOAuthScriptApiTest, AlbumsEndToEndAndNothingWithoutASession) {
  // Without a session the call returns false and nothing reaches the server.
  EXPECT_FALSE(client_->getListAlbum()) << "no session";
  EXPECT_TRUE(server_->requests().to("/photo/list_album").empty());
  signIn();
  ASSERT_TRUE(client_->getListAlbum());
  ASSERT_TRUE(waitToHear("getListAlbumResponse ret 0 detail 0"));
  // The server's album list has two entries, and the first entry's "name" must match exactly.
  const auto albums = api_->last->jsonResponse()->objectForKey("album").asArray();
  ASSERT_TRUE(albums);
  ASSERT_EQ(albums->count(), 2u);
  EXPECT_EQ(albums->objectAtIndex(0).asDictionary()->stringForKey("name"), "旅行");
  EXPECT_EQ(server_->requests().to("/photo/list_album").front().method, "GET");

  // A reply that is no dictionary is a failure answer.
  cannedReply("/photo/list_album", "[1,2]");
  api_->log.clear();
  ASSERT_TRUE(client_->getListAlbum());
  ASSERT_TRUE(runUntil([&] { return !api_->log.empty(); }));
  // `rfind` with position 0 tests for a prefix: the log entry must start with
  // "getListAlbumResponse ret 1".
  EXPECT_EQ(api_->log.front().rfind("getListAlbumResponse ret 1", 0), 0u) << api_->log.front();
}

}  // namespace
}  // namespace talvenor::testing
