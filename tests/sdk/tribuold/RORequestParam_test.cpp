/*
 * Checks how request parameters become the ordered key-value pairs sent to the service. It also
 * checks how each call turns a parsed reply into a typed response, how response items read their
 * dictionary keys, and how errors are built from the shapes the services reply with. pairsOf
 * flattens a dictionary into ordered pairs and renders non-text values as their description in
 * angle brackets, so the tests compare both keys and their order. Table-driven tests pair a setup
 * function with the expected pairs or response shape, and each failure is tagged with the row's
 * name.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "codec/json/rd_json.h"
#include "platform/foundation/collections.h"
#include "platform/ui/image.h"
#include "sdk/tribuold/ROError.h"
#include "sdk/tribuold/RORequestParams.h"
#include "sdk/tribuold/ROResponseItem.h"

namespace talvenor {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A value that is not text, such as an image, becomes "<description>", so an upload field can be
// compared without its bytes.
Pairs pairsOf(const platform::DictionaryRef& dictionary) {
  Pairs pairs;
  dictionary->forEach([&](const std::string& key, const platform::Value& value) {
    pairs.emplace_back(key, value.asString() ? *value.asString() : "<" + value.description() + ">");
  });
  return pairs;
}

// Parses JSON text into a platform value through RDJSON. The kind of value depends on the text, so
// callers take asDictionary or asArray as they need.
platform::Value json(const char* text) {
  RDJSON parser;
  return parser.objectWithString(text);
}

TEST(RORequestParamTest, CommonFieldsStopAtTheFirstUnsetOne) {
  struct Row {
    const char* name;
    void (*setUp)(RORequestParam&);
    Pairs expected;
  };
  // The rows show the common fields come in a fixed order: format, v, method, api_key,
  // session_key, then call_id together with xn_ss. Output stops at the first field left unset. sig
  // is appended whenever it is non-empty, even when the chain stopped at format.
  const Row rows[] = {
      {"fresh", [](RORequestParam&) {}, {{"format", "JSON"}, {"v", "3.0"}}},
      {"without a session key no call id or xn_ss",
       [](RORequestParam& p) {
         p.setMethod("users.getInfo");
         p.setApiKey("k");
         p.setCallID("1700000000");
       },
       {{"format", "JSON"}, {"v", "3.0"}, {"method", "users.getInfo"}, {"api_key", "k"}}},
      {"every field, then sig",
       [](RORequestParam& p) {
         p.setMethod("m");
         p.setApiKey("k");
         p.setSessionKey("s");
         p.setCallID("1");
         p.setSig("abc");
       },
       {{"format", "JSON"}, {"v", "3.0"}, {"method", "m"}, {"api_key", "k"}, {"session_key", "s"}, {"call_id", "1"},
        {"xn_ss", "1"}, {"sig", "abc"}}},
      {"an unset format gives nothing but sig",
       [](RORequestParam& p) {
         p.setFormat(std::nullopt);
         p.setMethod("m");
         p.setSig("abc");
       },
       {{"sig", "abc"}}},
      {"an empty sig is left out",
       [](RORequestParam& p) { p.setSig(""); },
       {{"format", "JSON"}, {"v", "3.0"}}},
  };
  for (const auto& row : rows) {
    RORequestParam param;
    row.setUp(param);
    EXPECT_EQ(pairsOf(param.requestParamToDictionary()), row.expected) << row.name;
  }
}

// The call's own fields, after the common ones of a fresh parameter.
Pairs ownFields(const RORequestParam& param) {
  Pairs pairs = pairsOf(param.requestParamToDictionary());
  // Assumes at least three pairs. Every typed parameter names its method, so the chain always
  // reaches method before stopping at the unset api_key.
  pairs.erase(pairs.begin(), pairs.begin() + 3);  // format, v, method
  return pairs;
}

TEST(RORequestParamTest, EachCallNamesItsMethodAndAddsItsFields) {
  ROAlbumsInfoRequestParam albums;
  EXPECT_EQ(albums.method(), "photos.getAlbums");
  // A fresh album parameter sends page 1 and count 10 by default.
  EXPECT_EQ(ownFields(albums), (Pairs{{"page", "1"}, {"count", "10"}}));
  albums.page = "0";
  albums.count = "many";
  albums.albumIDs = "1,2";
  albums.userID = "700001";
  // For albums, page "0" and the non-numeric count "many" are both left out while aids and uid
  // follow. The next check shows page "2" is sent again.
  EXPECT_EQ(ownFields(albums), (Pairs{{"aids", "1,2"}, {"uid", "700001"}}));
  albums.page = "2";
  EXPECT_EQ(ownFields(albums), (Pairs{{"page", "2"}, {"aids", "1,2"}, {"uid", "700001"}}));

  ROCreateAlbumRequestParam create;
  EXPECT_EQ(create.method(), "photos.createAlbum");
  // With nothing set, creating an album adds no fields of its own.
  EXPECT_EQ(ownFields(create), Pairs{});
  create.name = "n";
  create.location = "";
  create.description = "d";
  create.visible = "99";
  create.password = "pw";
  // The empty location is dropped. The other four follow in this fixed order, and visible is
  // passed as given even though it is "99".
  EXPECT_EQ(ownFields(create), (Pairs{{"name", "n"}, {"description", "d"}, {"visible", "99"}, {"password", "pw"}}));

  ROGetFriendsInfoRequestParam friendsInfo;
  EXPECT_EQ(friendsInfo.method(), "friends.getFriends");
  friendsInfo.count = "0";
  friendsInfo.fields = "name";
  // Unlike albums, this call sends count "0" as it stands and still adds its default page 1 after
  // it.
  EXPECT_EQ(ownFields(friendsInfo), (Pairs{{"count", "0"}, {"page", "1"}, {"fields", "name"}}));

  ROGetFriendsRequestParam friends;
  EXPECT_EQ(friends.method(), "friends.get");
  friends.page = "";
  // An empty page is dropped, leaving only the default count.
  EXPECT_EQ(ownFields(friends), (Pairs{{"count", "10"}}));

  ROPublishPhotoRequestParam photo;
  EXPECT_EQ(photo.method(), "photos.upload");
  photo.imageFile = platform::Image::imageWithPixels(1, 1, {1, 2, 3, 255});
  photo.caption = "雪";
  photo.albumID = "5100001";
  photo.placeID = "";
  // The image travels as a value, not text, so pairsOf renders it as its description in brackets.
  // The empty placeID is omitted.
  EXPECT_EQ(ownFields(photo), (Pairs{{"upload", "<" + photo.imageFile->description() + ">"},
                                     {"caption", "雪"},
                                     {"aid", "5100001"}}));

  ROUserInfoRequestParam users;
  EXPECT_EQ(users.method(), "users.getInfo");
  users.fields = "name,sex";
  users.userIDs = "700001,700002";
  EXPECT_EQ(ownFields(users), (Pairs{{"fields", "name,sex"}, {"uids", "700001,700002"}}));
}

TEST(RORequestParamTest, ThePasswordGrantSendsItsOwnFieldsOnly) {
  struct Row {
    const char* name;
    void (*setUp)(ROPasswordFlowRequestParam&);
    Pairs expected;
  };
  const auto complete = [](ROPasswordFlowRequestParam& p) {
    p.userName = "lin";
    p.passWord = "pw";
    p.setApiKey("key");
    p.secretKey = "secret";
  };
  // The grant ignores the common fields. Its own fields come in the order username, password,
  // grant_type, client_id, client_secret and stop at the first unset one. scope is appended
  // whenever it is non-empty, even when nothing before it was sent.
  const Row rows[] = {
      {"complete",
       complete,
       {{"username", "lin"}, {"password", "pw"}, {"grant_type", "password"}, {"client_id", "key"},
        {"client_secret", "secret"}}},
      {"with a scope",
       [](ROPasswordFlowRequestParam& p) {
         p.userName = "lin";
         p.passWord = "pw";
         p.setApiKey("key");
         p.secretKey = "secret";
         p.scope = "photo_upload";
       },
       {{"username", "lin"}, {"password", "pw"}, {"grant_type", "password"}, {"client_id", "key"},
        {"client_secret", "secret"}, {"scope", "photo_upload"}}},
      {"no password: the user name only",
       [](ROPasswordFlowRequestParam& p) {
         p.userName = "lin";
         p.setApiKey("key");
       },
       {{"username", "lin"}}},
      {"no user name: nothing",
       [](ROPasswordFlowRequestParam& p) { p.passWord = "pw"; },
       {}},
      {"no user name, a scope: the scope",
       [](ROPasswordFlowRequestParam& p) { p.scope = "read"; },
       {{"scope", "read"}}},
      {"no password, a scope",
       [](ROPasswordFlowRequestParam& p) {
         p.userName = "lin";
         p.scope = "read";
       },
       {{"username", "lin"}, {"scope", "read"}}},
      {"an empty scope is left out",
       [](ROPasswordFlowRequestParam& p) {
         p.userName = "lin";
         p.scope = "";
       },
       {{"username", "lin"}}},
  };
  for (const auto& row : rows) {
    ROPasswordFlowRequestParam param;
    row.setUp(param);
    // Set after each row's setup, so every row also shows that the grant never sends the session
    // key or sig.
    param.setSessionKey("never sent");
    param.setSig("never sent");
    EXPECT_EQ(pairsOf(param.requestParamToDictionary()), row.expected) << row.name;
  }
}

// What a response holds, as text: "error <code>", "none", "<class> xN", or
// "<class>".
std::string shapeOf(const ROResponseRef& response) {
  if (!response) return "no response";
  if (response->error()) return "error " + std::to_string(response->error()->code());
  const platform::Value& root = response->rootObject();
  if (!root) return "none";
  if (const auto array = root.asArray()) {
    if (array->empty()) return "empty array";
    // Only the first element's type is inspected. An array of plain values reports "value".
    const auto item = array->firstObject().asObjectOf<ROResponseItem>();
    return (item ? item->className() : std::string("value")) + " x" + std::to_string(array->count());
  }
  if (const auto item = root.asObjectOf<ROResponseItem>()) return item->className();
  return root.isDictionary() ? "dictionary" : "other";
}

TEST(RORequestParamTest, RepliesBecomeTypedResponsesByCall) {
  struct Row {
    const char* name;
    std::shared_ptr<RORequestParam> param;
    const char* reply;
    std::string expected;
  };
  const auto albums = std::make_shared<ROAlbumsInfoRequestParam>();
  const auto friendsInfo = std::make_shared<ROGetFriendsInfoRequestParam>();
  const auto users = std::make_shared<ROUserInfoRequestParam>();
  const auto friends = std::make_shared<ROGetFriendsRequestParam>();
  const auto create = std::make_shared<ROCreateAlbumRequestParam>();
  const auto photo = std::make_shared<ROPublishPhotoRequestParam>();
  const auto grant = std::make_shared<ROPasswordFlowRequestParam>();
  const auto plain = std::make_shared<RORequestParam>();
  // Each typed call accepts only the root kind it expects: arrays for albums, friends and users,
  // and dictionaries for album creation, upload and the grant. Any other kind yields a response
  // with no root, shown as "none". The plain parameter keeps either kind as it is.
  const Row rows[] = {
      {"albums", albums, R"([{"aid":1},{"aid":2}])", "ROAlbumResponseltem x2"},
      {"albums, a dictionary", albums, R"({"aid":1})", "none"},
      {"albums, an error code", albums, R"({"error_code":202,"error_msg":"no"})", "error 202"},
      {"friends' details", friendsInfo, R"([{"id":1}])", "ROFriendResponseItem x1"},
      {"users", users, R"([{"uid":1}])", "ROUserResponseItem x1"},
      {"users, none", users, "[]", "empty array"},
      {"friends' ids as they are", friends, "[700002,700003]", "value x2"},
      {"friends' ids, a dictionary", friends, R"({"uid":1})", "none"},
      {"friends' ids, an error", friends, R"({"error_code":"7"})", "error 7"},
      {"new album", create, R"({"aid":5200001})", "ROCreateAlbumResponseItem"},
      {"new album, an array", create, "[1]", "none"},
      {"upload", photo, R"({"pid":1})", "ROPublishPhotoResponseItem"},
      {"upload, an array", photo, R"([{"pid":1}])", "none"},
      {"upload, an error", photo, R"({"error_response":{"error_code":300}})", "ROPublishPhotoResponseItem"},
      {"grant", grant, R"({"access_token":"t","expires_in":60})", "dictionary"},
      {"grant refused", grant, R"({"error":"invalid_grant"})", "error 0"},
      {"grant, an array", grant, "[1]", "none"},
      {"plain, an array", plain, "[1]", "value x1"},
      {"plain, a dictionary", plain, R"({"uid":1})", "dictionary"},
      {"plain, an OAuth error", plain, R"({"error":"401"})", "error 401"},
  };
  // An error_code at the top level becomes the response's error whether it is a number or text.
  // The upload with a wrapped error_response still parses as an item. For the grant and the plain
  // call the "error" key decides, and a non-numeric value gives code 0.
  for (const auto& row : rows) EXPECT_EQ(shapeOf(row.param->requestResultToResponse(json(row.reply))), row.expected) << row.name;
}

TEST(ROResponseItemTest, ItemsReadTheirKeysWithNumbersAsText) {
  const auto user = ROResponseItem::itemWithDictionary<ROUserResponseItem>(json(R"({
      "uid": 12345, "name": "田小园", "sex": 0, "star": true, "vip": 1.5, "result": "ok",
      "hometown_location": {"country": "中国", "city": "杭州"},
      "university_history": [{"name": "浙江大学", "year": 2012}, "not a dictionary"],
      "hs_history": {"name": "a dictionary where an array belongs"}})")
                                                                      .asDictionary());
  // Numbers are read as their text, so uid 12345 becomes "12345" and sex 0 becomes "0".
  EXPECT_EQ(user->userId, "12345");
  EXPECT_EQ(user->name, "田小园");
  EXPECT_EQ(user->sex, "0");
  // A JSON true reads as "1", and 1.5 reads as "1.5".
  EXPECT_EQ(user->starUser, "1");
  EXPECT_EQ(user->vipLevel, "1.5");
  EXPECT_EQ(user->result(), "ok");
  // Absent keys stay unset rather than empty.
  EXPECT_EQ(user->headUrl, std::nullopt);
  // A key holding a dictionary gives no text through valueForItemKey. Its content is reached only
  // through the typed hometownLocation field.
  EXPECT_EQ(user->valueForItemKey("hometown_location"), std::nullopt);
  ASSERT_TRUE(user->hometownLocation);
  EXPECT_EQ(user->hometownLocation->country, "中国");
  EXPECT_EQ(user->hometownLocation->province, std::nullopt);
  EXPECT_FALSE(user->workHistory.has_value());
  ASSERT_TRUE(user->universityHistory.has_value());
  ASSERT_EQ(user->universityHistory->size(), 2u);
  // Year 2012 becomes text. The string element still makes an item with every key unset, so the
  // count stays at two.
  EXPECT_EQ((*user->universityHistory)[0]->year, "2012");
  EXPECT_EQ((*user->universityHistory)[1]->name, std::nullopt);
  // A dictionary where an array belongs leaves the history unset. An empty array, as in noHometown
  // below, gives a list that is set but empty.
  EXPECT_FALSE(user->highSchoolHistory.has_value());

  const auto noHometown = ROResponseItem::itemWithDictionary<ROUserResponseItem>(
      json(R"({"hometown_location": ["an array where a dictionary belongs"], "work_history": []})").asDictionary());
  // An array where a dictionary belongs leaves hometownLocation null.
  EXPECT_FALSE(noHometown->hometownLocation);
  ASSERT_TRUE(noHometown->workHistory.has_value());
  EXPECT_TRUE(noHometown->workHistory->empty());

  const auto album = ROResponseItem::itemWithDictionary<ROAlbumResponseltem>(
      json(R"({"aid": 5100001, "size": "lots", "visible": "99", "comment_count": 3, "url": "http://x/c.jpg"})")
          .asDictionary());
  EXPECT_EQ(album->albumId, "5100001");
  // Numeric album fields fall to 0 when their text is not a number ("lots") or the key is absent
  // (type). "99" and the number 3 parse as given.
  EXPECT_EQ(album->size, 0u);
  EXPECT_EQ(album->visibleType, 99u);
  EXPECT_EQ(album->commentCount, 3u);
  EXPECT_EQ(album->type, 0u);
  EXPECT_EQ(album->coverUrl, "http://x/c.jpg");

  const auto work = ROResponseItem::itemWithDictionary<ROUserWorkInfoItem>(
      json(R"({"company_name": "Harbour", "desription": "engineer"})").asDictionary());
  // The item reads its description from the key "desription", spelled exactly as in the reply.
  EXPECT_EQ(work->description, "engineer");
  // A null dictionary still yields an item, with every field unset.
  const auto nothing = ROResponseItem::itemWithDictionary<ROFriendResponseItem>(nullptr);
  EXPECT_EQ(nothing->userId, std::nullopt);
  EXPECT_EQ(nothing->valueForItemKey("id"), std::nullopt);
}

TEST(ROErrorTest, ErrorsFromTheServicesShapes) {
  const auto oauth = ROError::errorWithOAuthResult(
      json(R"({"error":"invalid_grant","error_description":"bad password","error_url":"http://e"})").asDictionary());
  EXPECT_EQ(oauth->domain(), "Tribu Open-platform");
  // The OAuth error text is not a number, so the code is 0. The text itself is kept under
  // error_code in userInfo, and error_description becomes the localized description.
  EXPECT_EQ(oauth->code(), 0);
  EXPECT_EQ(oauth->userInfo()->stringForKey("error_code"), "invalid_grant");
  EXPECT_EQ(ROError::localizedDescription(*oauth), "bad password");
  EXPECT_EQ(oauth->userInfo()->stringForKey("error_url"), "http://e");
  // A numeric error becomes the code, whether it arrives as text or as a JSON number.
  EXPECT_EQ(ROError::errorWithOAuthResult(json(R"({"error":"401"})").asDictionary())->code(), 401);
  EXPECT_EQ(ROError::errorWithOAuthResult(json(R"({"error":401})").asDictionary())->code(), 401);
  EXPECT_FALSE(ROError::errorWithOAuthResult(json(R"({"error":"x"})").asDictionary())->userInfo()->containsKey("error_msg"));

  const auto wrapped = ROError::errorWithRestInfo(
      json(R"({"error_response":{"error_code":"202","error_msg":"no right","request_args":[{"key":"v","value":"3.0"},{"key":"method","value":"photos.upload"}]}})")
          .asDictionary());
  // errorWithRestInfo looks inside error_response when it is present. The code "202" as text
  // becomes 202. methodForRestApi finds the request_args entry whose key is method.
  EXPECT_EQ(wrapped->code(), 202);
  EXPECT_EQ(ROError::localizedDescription(*wrapped), "no right");
  EXPECT_EQ(ROError::methodForRestApi(*wrapped), "photos.upload");
  const auto flat = ROError::errorWithRestInfo(json(R"({"error_code":104})").asDictionary());
  EXPECT_EQ(flat->code(), 104);
  // Without error_msg the description falls back to a fixed text.
  EXPECT_EQ(ROError::localizedDescription(*flat), "未知错误");
  EXPECT_EQ(ROError::methodForRestApi(*flat), std::nullopt);
  const auto oddArgs = ROError::errorWithRestInfo(
      json(R"({"error_code":1,"request_args":["x",{"key":"method","value":7}]})").asDictionary());
  // request_args entries that are not dictionaries, or a method value that is not text, give no
  // method.
  EXPECT_EQ(ROError::methodForRestApi(*oddArgs), std::nullopt);

  const auto coded = ROError::errorWithCode(20104, std::string("照片过大"));
  // The numeric code is also stored as text under error_code. A code given without a message, as
  // in the next check, leaves error_msg out of userInfo.
  EXPECT_EQ(coded->userInfo()->stringForKey("error_code"), "20104");
  EXPECT_EQ(ROError::localizedDescription(*coded), "照片过大");
  EXPECT_FALSE(ROError::errorWithCode(5, std::nullopt)->userInfo()->containsKey("error_msg"));

  const auto platformError = platform::Error::make("NSURLErrorDomain", -1001, "The request timed out.");
  const auto copied = ROError::errorWithNSError(platformError);
  // errorWithNSError returns a distinct error object that carries over the domain, the code and
  // the description.
  EXPECT_NE(copied, platformError);
  EXPECT_EQ(copied->domain(), "NSURLErrorDomain");
  EXPECT_EQ(copied->code(), -1001);
  EXPECT_EQ(ROError::localizedDescription(*copied), "The request timed out.");
}

}  // namespace
}  // namespace talvenor
