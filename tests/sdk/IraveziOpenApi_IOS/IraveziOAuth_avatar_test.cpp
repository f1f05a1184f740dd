// The avatar upload through the client: which pictures open the screen,
// the nickname fetched first, the square posted as the peer stand-in
// received it, the answer to the screen and the delegate, and the close
// 0.1 s after a cancel.
#include <gtest/gtest.h>

#include "avatar_pictures.h"
#include "iravezi_oauth_api_fixture.h"
#include "platform/ui/image.h"
#include "sdk/IraveziOpenApi_IOS/IraveziAvatarUpload.h"
#include "sdk/PimApi/SetUserHeaderImageUiKit.h"

namespace talvenor::testing {
namespace {

using platform::Dictionary;

platform::DictionaryRef headpic(const std::shared_ptr<platform::Image>& image, const std::string& name) {
  return Dictionary::make({{"pic", platform::Value(std::static_pointer_cast<platform::Object>(image))},
                           {"filename", name}});
}

class IraveziOAuthAvatarTest : public IraveziOAuthApiTest {
 protected:
  const std::shared_ptr<SetUserHeaderImageUiKit>& kit() { return client_->setUserHeaderImageKit(); }
  // The screen in the kit's window.
  SetHeadImageViewController& screen() {
    return *std::dynamic_pointer_cast<SetHeadImageViewController>(kit()->window()->rootViewController());
  }
};

TEST_F(IraveziOAuthAvatarTest, TheScreenTakesPicturesUpTo3264By2448) {
  EXPECT_FALSE(client_->setUserHeadpic(headpic(avatarPicture(4, 4), "a"))) << "no session";
  signIn();
  ASSERT_TRUE(client_->setUserHeadpic(headpic(sizedOnly(3264, 2449), "big")));
  EXPECT_EQ(api_->log, Log{"setUserHeadpicResponse ret 1 detail 65536"});
  EXPECT_EQ(api_->last->errorMsg(), "设置头像图片过大, 需要小于(3264 * 2448)");
  EXPECT_FALSE(kit()) << "no screen";

  ASSERT_TRUE(client_->setUserHeadpic(headpic(sizedOnly(3264, 2448), "limit")));
  ASSERT_TRUE(kit());
  EXPECT_TRUE(kit()->window()) << "the screen shows in its own window";
  // The client had no nickname: it asked for it first, for itself only.
  ASSERT_TRUE(runUntil([&] { return server_->requests().to("/user/get_user_info").size() == 1; }));
  ASSERT_TRUE(runUntil([&] { return client_->userNick() == std::optional<std::string>("Pim user"); }));
  EXPECT_FALSE(heard("getUserInfoResponse ret 0 detail 0"));
  kit()->doClose();

  // A picture of zero size fits; the screen takes it without harm.
  ASSERT_TRUE(client_->setUserHeadpic(headpic(sizedOnly(0, 0), "empty")));
  runFor(0.1);
  kit()->doClose();

  // Handed out instead of shown.
  std::shared_ptr<platform::ViewController> screen;
  ASSERT_TRUE(client_->setUserHeadpic(headpic(avatarPicture(8, 8), "x"), &screen));
  EXPECT_TRUE(screen);
  EXPECT_EQ(server_->requests().to("/user/get_user_info").size(), 1u) << "the nickname is known now";
}

TEST_F(IraveziOAuthAvatarTest, TheChosenSquareIsPostedAsPNGOrJPEG) {
  signIn();
  ASSERT_TRUE(client_->setUserHeadpic(headpic(avatarPicture(8, 8), "")));
  // Held from the start: the screen closes itself a little over a second
  // after an upload succeeds (its notice, then the close), which a busy
  // machine can reach before the next case begins.
  const auto kept = std::dynamic_pointer_cast<SetHeadImageViewController>(kit()->window()->rootViewController());
  ASSERT_TRUE(kept);
  SetHeadImageViewController& shown = *kept;
  struct Case {
    const char* name;
    std::shared_ptr<platform::Image> image;
    std::string fileName;
    std::string sentName;
    bool png;
  };
  const Case cases[] = {
      {"a small square as PNG", avatarPicture(16, 16), "me.png", "me.png", true},
      {"no name", avatarPicture(16, 16), "", "pimPic", true},
      {"a large square as JPEG 0.5", avatarPicture(300, 300, true), "big.png", "big.png", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api_->log.clear();
    server_->requests().clear();
    const auto seq = client_->didFinishedSetUserLocalPic(shown, c.image, c.fileName);
    ASSERT_TRUE(seq);
    EXPECT_GT(*seq, 0);
    EXPECT_TRUE(client_->apiRequests().count(std::to_string(*seq)));
    ASSERT_TRUE(waitToHear("setUserHeadpicResponse ret 0 detail 0"));
    const auto posted = server_->requests().to("/user/set_user_face");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].method, "POST");
    EXPECT_NE(posted[0].header("Content-Type").find("multipart/form-data"), std::string::npos);
    EXPECT_NE(posted[0].body.find("name=\"picture\"; filename=\"" + c.sentName + "\""), std::string::npos);
    EXPECT_EQ(posted[0].field("access_token"), kToken);
    EXPECT_EQ(posted[0].field("openid"), kOpenId);
    EXPECT_EQ(posted[0].field("oauth_consumer_key"), kAppId);
    const platform::Data expected = c.png ? *platform::ImagePNGRepresentation(*c.image)
                                          : *platform::ImageJPEGRepresentation(*c.image, 0.5);
    EXPECT_EQ(posted[0].field("picture"), std::string(expected.begin(), expected.end()));
    EXPECT_FALSE(client_->apiRequests().count(std::to_string(*seq)));
  }
  EXPECT_EQ(client_->didFinishedSetUserLocalPic(shown, nullptr, "x"), -1);
  EXPECT_EQ(client_->didFinishedSetUserLocalPic(shown, sizedOnly(0, 0), "x"), -1) << "no PNG form";
}

TEST_F(IraveziOAuthAvatarTest, ARefusedUploadIsConvertedForTheDelegate) {
  signIn();
  ASSERT_TRUE(client_->setUserHeadpic(headpic(avatarPicture(8, 8), "")));
  cannedReply("/user/set_user_face", R"({"ret":100014,"msg":"token"})");
  client_->didFinishedSetUserLocalPic(screen(), avatarPicture(8, 8), "a");
  ASSERT_TRUE(waitToHear("setUserHeadpicResponse ret 0 detail 3")) << (api_->log.empty() ? "" : api_->log.back());
}

TEST_F(IraveziOAuthAvatarTest, ACancelClosesTheScreenATenthOfASecondLater) {
  VirtualClock clock;
  signIn();
  ASSERT_TRUE(client_->setUserHeadpic(headpic(avatarPicture(8, 8), "")));
  runFor(0.05);
  ASSERT_TRUE(kit()->window());
  EXPECT_EQ(client_->didCancelled(0), true);
  runFor(0.09);
  EXPECT_FALSE(heard("close view controller given"));
  EXPECT_TRUE(kit()->window());
  runFor(0.02);
  EXPECT_TRUE(heard("close view controller given"));
  EXPECT_FALSE(kit()->window());
}

}  // namespace
}  // namespace talvenor::testing
