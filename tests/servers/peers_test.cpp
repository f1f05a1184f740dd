// The peer stand-in: the Pim open API answers each call from its data, in
// GET and POST, checks a call's token against the call's permission (the
// avatar upload needing its picture), records what it got, and gives way
// to knobs; the package service offers its signed packages; it stops
// promptly.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

#include "peers/peers_server.h"
#include "peers_http_fixture.h"
#include "routing/routes.h"

namespace talvenor::peers {
namespace {

using PeersTest = PeersHttpTest;

// The "ret" of a JSON reply; -1 when it has none.
long long retOf(const httplib::Result& result) {
  // A body that is not a JSON dictionary, such as a bare "true" or an array, gives no dictionary
  // and so -1; the reply is dereferenced unchecked, so callers assert it first.
  const auto dictionary = serving::parseJson(result->body).asDictionary();
  return dictionary && dictionary->objectForKey("ret").isNumber() ? dictionary->objectForKey("ret").longLongValue() : -1;
}

// Token that, as the cases below show, holds the album and blog permissions but not the rich VIP
// one.
constexpr const char* kUserToken = "C3D1F0E2A4B64C5D8E9F00112233AA01";
// Token the data knows but that holds none of the permissions the cases test.
constexpr const char* kGuestToken = "7B00D5E1C2A44F1E9D3C6B5A49382716";

TEST_F(PeersTest, OpenApiCallsAnswerTheirDataInGetAndPost) {
  struct Case {
    const char* name;
    const char* method;
    const char* target;
    int status;
    const char* body;
  };
  // The same data answers GET and a form POST alike; booleans come back as bare text, dictionaries
  // and arrays as JSON, and only a path naming a call exactly answers, so "/user" above
  // "/user/..." gives 404.
  const Case cases[] = {
      {"plain true", "GET", "/user/check_page_fans?format=json", 200, "true"},
      {"plain false", "POST", "/user/is_friend", 200, "false"},
      {"dictionary as JSON", "GET", "/user/set_user_face", 200, R"({"ret":0,"msg":""})"},
      {"array as JSON", "POST", "/share/get_share_list", 200, R"([{"share_id":"1001"}])"},
      {"unknown call", "GET", "/no/such_call", 404, nullptr},
      {"a path above a call", "GET", "/user", 404, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // POST carries a fixed form body; the replies here do not depend on it.
    auto result = std::string(c.method) == "GET" ? client_->Get(c.target)
                                                 : client_->Post(c.target, "a=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    // A null body means only the status is checked for that case.
    if (c.body) {
      EXPECT_EQ(result->body, c.body);
    }
  }
}

TEST_F(PeersTest, ACallsTokenMustBeKnownAndHoldTheCallsPermission) {
  struct Case {
    const char* name;
    std::string target;
    long long ret;
  };
  const std::string user = std::string("access_token=") + kUserToken;
  const std::string guest = std::string("access_token=") + kGuestToken;
  // Every refusal still comes back with status 200 and only its "ret" differs; the last case
  // carries no token, so no permission is checked and the data answers as it stands.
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
  // Once allowed, the call gives its full data: the album list holds two entries.
  auto albums = client_->Get("/photo/list_album?" + user);
  ASSERT_TRUE(albums);
  const auto reply = serving::parseJson(albums->body).asDictionary();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->objectForKey("album").asArray()->count(), 2u);
}

TEST_F(PeersTest, TheAvatarUploadNeedsItsPictureAndIsRecordedPartByPart) {
  // The picture is binary bytes; the recorded part below must equal them byte for byte.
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
  EXPECT_EQ(retOf(refused), 100001);

  // The log filters by path and keeps arrival order, so [0] is the upload with the picture and [1]
  // the refused one; a refused call is still recorded.
  const auto requests = server_->requests().to("/user/set_user_face");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].field("picture"), picture);
  EXPECT_EQ(requests[0].field("filename"), "me.png");
  // field gives an empty optional for a part that was never sent.
  EXPECT_FALSE(requests[1].field("picture"));
}

TEST_F(PeersTest, RecordsWhatItGot) {
  // The query's format and the body's form fields all land in the fields, with %20 decoded to a
  // space, while the raw body is kept undecoded.
  ASSERT_TRUE(client_->Post("/user/get_user_info?format=json", "openid=o%201&appid=7",
                            "application/x-www-form-urlencoded"));
  const auto requests = server_->requests().to("/user/get_user_info");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].field("format"), "json");
  EXPECT_EQ(requests[0].field("openid"), "o 1");
  EXPECT_EQ(requests[0].body, "openid=o%201&appid=7");
}

TEST_F(PeersTest, AKnobAnswersInsteadOfTheData) {
  Knob knob;
  // Prefix "/" matches every path; times 1 lets the knob answer once, after which the data answers
  // again.
  knob.pathPrefix = "/";
  // The canned reply goes out as raw bytes with the stated charset, untouched by the server.
  knob.reply = CannedReply{200, "text/html; charset=gb18030", "\xC4\xE3\xBA\xC3"};
  knob.times = 1;
  server_->knobs().add(knob);
  auto canned = client_->Get("/user/check_page_fans");
  ASSERT_TRUE(canned);
  EXPECT_EQ(canned->body, "\xC4\xE3\xBA\xC3");
  auto after = client_->Get("/user/check_page_fans");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->body, "true");
}

TEST_F(PeersTest, StopsAndRefusesLaterConnections) {
  // The second stop checks that stopping again returns without harm.
  server_->stop();
  server_->stop();
  httplib::Client late("127.0.0.1", server_->port());
  // A short connection timeout keeps the refused connection from holding the test up.
  late.set_connection_timeout(2);
  EXPECT_FALSE(late.Get("/user/check_page_fans"));
}

TEST_F(PeersTest, ThePackageServiceOffersItsSignedPackageWhenNewer) {
  // The package URL in the reply is built on the server's own origin, so it carries the port
  // chosen at start.
  const std::string origin = server_->origin();
  struct Case {
    const char* name;
    const char* query;
    std::string body;
  } cases[] = {
      {"older installed", "uin=0&qver=2.0.1&pf=2&hver=1&biz=107",
       R"({"type":1,"version":2,"url":")" + origin + R"(/pub/packages/scripts-2.zip"})"},
      {"the same installed", "uin=0&qver=2.0.1&pf=2&hver=2&biz=107", R"({"type":0})"},
      {"newer installed", "hver=7&biz=107", R"({"type":0})"},
      {"another business", "hver=1&biz=108", R"({"type":0})"},
      {"no business", "hver=1", R"({"type":0})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = client_->Get(std::string("/pub/check_bizup?") + c.query);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, c.body);
  }
  auto package = client_->Get("/pub/packages/scripts-2.zip");
  ASSERT_TRUE(package);
  EXPECT_EQ(package->status, 200);
  EXPECT_EQ(package->get_header_value("Content-Type"), "application/zip");
  // Zip archives begin with "PK", so this checks the body is a zip without unpacking it.
  EXPECT_EQ(package->body.substr(0, 2), "PK");
}

TEST_F(PeersTest, TheWebHostServesItsPagesAndARedirect) {
  auto root = client_->Get("/");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->status, 200);
  EXPECT_NE(root->body.find("Pim web pages"), std::string::npos);
  auto share = client_->Get("/share.html");
  ASSERT_TRUE(share);
  EXPECT_NE(share->body.find("IVWebViewKit://"), std::string::npos);
  auto moved = client_->Get("/redirect.html");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, 302);
  // The redirect's Location is absolute, built on the server's origin.
  EXPECT_EQ(moved->get_header_value("Location"), server_->origin() + "/share.html");
}

TEST(PeersStartTest, AMissingDataFolderIsAnError) {
  PeersOptions options;
  options.dataDir = "/nonexistent/peers";
  std::string error;
  // start reports failure by returning null and filling the error, which names the file it could
  // not read.
  EXPECT_EQ(PeersServer::start(options, &error), nullptr);
  EXPECT_NE(error.find("openapi.json"), std::string::npos);
}

}  // namespace
}  // namespace talvenor::peers
