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

class IraveziOAuthScriptApiTest : public IraveziOAuthApiTest {
 protected:
  // Replaces the script's function with one that notes how it was asked.
  void recordCallsTo(const std::string& function, const std::string& answer) {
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
    const auto params = Dictionary::make({{"albumid", row.function}});
    recordCallsTo(row.function, "true");
    EXPECT_TRUE(row.call(*client_, params));
    EXPECT_EQ(run("iravezi.asked"), std::string(row.function) + "(" + row.callback + "," + row.callback + ")");
    const auto parked = IVOSDKJSBridge::getUserDictionary(row.callback).asDictionary();
    if (row.parks) {
      ASSERT_TRUE(parked);
      EXPECT_NE(parked, params) << "a copy is parked";
      EXPECT_EQ(parked->stringForKey("albumid"), row.function);
    }
    recordCallsTo(row.function, "false");
    EXPECT_FALSE(row.call(*client_, params)) << "the script did not take it";
  }
}

}  // namespace
}  // namespace talvenor::testing
