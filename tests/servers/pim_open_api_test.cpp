// The peer stand-in's Pim open API checks the token a call carries: an
// unknown token and a token without the call's permission are refused,
// others get the call's data; the avatar upload needs its picture part and
// the request log keeps the parts as they arrived.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

#include "peers/peers_server.h"
#include "routing/routes.h"

namespace talvenor::peers {
namespace {

constexpr const char* kUserToken = "C3D1F0E2A4B64C5D8E9F00112233AA01";
constexpr const char* kGuestToken = "7B00D5E1C2A44F1E9D3C6B5A49382716";

class PimOpenApiTest : public ::testing::Test {
 protected:
  // Default options start the server on its own data; the client is made only once the port is
  // known, and a failed start ends the test with the error text.
  void SetUp() override {
    std::string error;
    server_ = PeersServer::start(PeersOptions{}, &error);
    ASSERT_NE(server_, nullptr) << error;
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
  }
  void TearDown() override {
    // The client goes first so no connection of the fixture outlives the server; the stop is
    // skipped when the start failed and server_ is null.
    client_.reset();
    if (server_) server_->stop();
  }

  // The "ret" of a JSON reply; -1 when it has none.
  static long long retOf(const httplib::Result& result) {
    // A plain or array body gives no dictionary and so -1; result is dereferenced unchecked, so
    // each caller asserts the exchange first.
    const auto dictionary = serving::parseJson(result->body).asDictionary();
    return dictionary && dictionary->objectForKey("ret").isNumber() ? dictionary->objectForKey("ret").longLongValue()
                                                                    : -1;
  }

  // Server started fresh for each test, so its request log holds only that test's calls.
  std::unique_ptr<PeersServer> server_;
  // Client on the loopback port the server reported at start.
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(PimOpenApiTest, ACallsTokenMustBeKnownAndHoldTheCallsPermission) {
  struct Case {
    const char* name;
    std::string target;
    long long ret;
  };
  const std::string user = std::string("access_token=") + kUserToken;
  const std::string guest = std::string("access_token=") + kGuestToken;
  // All cases answer with status 200 and differ only in "ret"; without a token no permission is
  // checked and the data answers as it stands.
  const Case cases[] = {
      {"albums with the permission", "/photo/list_album?" + user, 0},
      {"blog with the permission", "/blog/add_one_blog?" + user, 0},
      {"rich VIP info outside the permissions", "/user/get_vip_rich_info?" + user, 100030},
      {"a token without permissions", "/photo/list_album?" + guest, 100030},
      {"an unknown token", "/photo/list_album?access_token=nobody", 100016},
      {"no token: the data as it stands", "/user/get_vip_rich_info", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = client_->Get(c.target);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(retOf(result), c.ret);
  }
  // An allowed call returns the whole album list, two entries in the data.
  auto albums = client_->Get("/photo/list_album?" + user);
  ASSERT_TRUE(albums);
  const auto reply = serving::parseJson(albums->body).asDictionary();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->objectForKey("album").asArray()->count(), 2u);
}

TEST_F(PimOpenApiTest, TheAvatarUploadNeedsItsPictureAndIsRecordedPartByPart) {
  // Binary picture bytes; the recorded part must equal them exactly.
  const std::string picture("\x89PNG\r\n\x1a\nbytes", 12);
  httplib::MultipartFormDataItems withPicture = {
      {"access_token", kUserToken, "", ""},
      {"picture", picture, "file", "image/png"},
      {"filename", "me.png", "", ""},
  };
  auto uploaded = client_->Post("/user/set_user_face", withPicture);
  ASSERT_TRUE(uploaded);
  EXPECT_EQ(retOf(uploaded), 0);

  httplib::MultipartFormDataItems withoutPicture = {{"access_token", kUserToken, "", ""}};
  auto refused = client_->Post("/user/set_user_face", withoutPicture);
  ASSERT_TRUE(refused);
  // Without the picture part the upload is refused, though the token holds the permission.
  EXPECT_EQ(retOf(refused), 100001);

  // Both uploads are logged in arrival order, the refused one included, so [1] is the one without
  // a picture.
  const auto requests = server_->requests().to("/user/set_user_face");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].field("picture"), picture);
  EXPECT_EQ(requests[0].field("filename"), "me.png");
  EXPECT_FALSE(requests[1].field("picture"));
}

}  // namespace
}  // namespace talvenor::peers
