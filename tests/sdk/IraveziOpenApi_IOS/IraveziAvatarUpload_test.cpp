// The avatar upload's rules: the largest picture the screen takes, PNG up to
// 102,400 bytes and JPEG at 0.5 beyond, the name of a picture without one,
// and the answer to a picture that is too large.
#include <gtest/gtest.h>

#include "avatar_pictures.h"
#include "platform/foundation/collections.h"
#include "platform/ui/image.h"
#include "sdk/IraveziOpenApi_IOS/IraveziAvatarUpload.h"
#include "sdk/PimApi/APIResponse.h"

namespace talvenor::testing {
namespace {

namespace avatar = iravezi_avatar;

// The limit is compared with the picture's size in points, pixels divided by scale, and both
// bounds are inclusive; at scale 2, 6528 by 4896 pixels is 3264 by 2448 points.
TEST(IraveziAvatarUpload, TheScreenTakesPicturesUpTo3264By2448) {
  struct Case {
    const char* name;
    int width;
    int height;
    double scale;
    bool fits;
  };
  const Case cases[] = {
      {"exactly the limit", 3264, 2448, 1, true},
      {"one row more", 3264, 2449, 1, false},
      {"one column more", 3265, 2448, 1, false},
      {"twice the limit at scale 2 (points as shown)", 6528, 4896, 2, true},
      {"a tiny picture", 1, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(avatar::fitsTheScreen(*sizedOnly(c.width, c.height, c.scale)), c.fits);
  }
}

// A PNG of at most 102,400 bytes is sent as it is, and a larger one is replaced by the JPEG the
// function supplies. No PNG form, or an empty one, gives nothing even though a JPEG is available.
TEST(IraveziAvatarUpload, PNGUpTo102400BytesElseJPEG) {
  const platform::Data jpeg = {0xFF, 0xD8, 0xFF};
  struct Case {
    const char* name;
    std::optional<platform::Data> png;
    std::optional<platform::Data> expected;
  };
  const Case cases[] = {
      {"PNG of 102,400 bytes as it is", platform::Data(102400, 1), platform::Data(102400, 1)},
      {"102,401 bytes: JPEG", platform::Data(102401, 1), jpeg},
      {"no PNG form", std::nullopt, std::nullopt},
      {"empty PNG", platform::Data{}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(avatar::pictureData(c.png, [&] { return std::optional<platform::Data>(jpeg); }), c.expected);
  }
  // Above the limit, a JPEG function that yields nothing leaves nothing to send.
  EXPECT_EQ(avatar::pictureData(platform::Data(102401, 1), [] { return std::optional<platform::Data>(); }),
            std::nullopt)
      << "no JPEG form: nothing to send";
}

// An empty name falls back to "pimPic", and "picture" holds the bytes pictureData chooses.
TEST(IraveziAvatarUpload, TheUploadCarriesThePictureAndItsName) {
  const auto small = avatarPicture(8, 8);
  auto params = avatar::uploadParameters(small, "");
  ASSERT_TRUE(params);
  EXPECT_EQ(params->stringForKey("filename"), "pimPic");
  EXPECT_EQ(*params->objectForKey("picture").asData(), *platform::ImagePNGRepresentation(*small));

  // A noisy picture's PNG is far over the limit; it travels as JPEG 0.5.
  const auto large = avatarPicture(256, 256, true);
  ASSERT_GT(platform::ImagePNGRepresentation(*large)->size(), avatar::kLargestPNG);
  params = avatar::uploadParameters(large, "me.png");
  ASSERT_TRUE(params);
  EXPECT_EQ(params->stringForKey("filename"), "me.png");
  EXPECT_EQ(*params->objectForKey("picture").asData(), *platform::ImageJPEGRepresentation(*large, 0.5));

  // A null picture, or one of zero size, gives no parameters.
  EXPECT_FALSE(avatar::uploadParameters(nullptr, "x"));
  EXPECT_FALSE(avatar::uploadParameters(sizedOnly(0, 0), "x"))
      << "a picture of zero size has no PNG form";
}

// The response's detail code is 65536 and its message is that code's entry in the SDK error table,
// while retCode is 1.
TEST(IraveziAvatarUpload, ATooLargePictureIsAnsweredWith65536) {
  const auto response = avatar::tooLargeResponse();
  EXPECT_EQ(response->retCode(), 1);
  EXPECT_EQ(response->detailRetCode(), 65536);
  EXPECT_EQ(response->errorMsg(), "设置头像图片过大, 需要小于(3264 * 2448)");
}

}  // namespace
}  // namespace talvenor::testing
