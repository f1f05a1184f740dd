// The parameter catalogue: every call's name, path and method, and the
// request parameters its fields give.
#include "sdk/social/TribParamCatalogue.h"

#include <gtest/gtest.h>

#include <map>

namespace talvenor {
namespace {

// The request parameters as text (bytes shown as "<n bytes>").
std::map<std::string, std::string> asText(const TribParamValues& values) {
  // Bytes are shown by size only, so expected maps can be written as plain strings.
  std::map<std::string, std::string> text;
  for (const auto& [key, value] : values) {
    if (const auto* string = std::get_if<std::string>(&value)) {
      text[key] = *string;
    } else {
      // Each value holds either std::string or platform::Data; anything that is not a string is
      // read as Data.
      text[key] = "<" + std::to_string(std::get<platform::Data>(value).size()) + " bytes>";
    }
  }
  return text;
}

TEST(TribParamCatalogueTest, EveryCallHasItsTypePathAndMethod) {
  struct Row {
    const char* className;
    const char* type;
    const char* path;
    const char* method;
  };
  // The rows follow the catalogue's order because they are compared by index. There are 37 rows,
  // and a type need not match its class name, as GetUserLoginParam shows with GetLogin.
  const Row rows[] = {
      {"BatchUserParam", "BatchUser", "/v2/user/batch", "GET"},
      {"GetAlbumParam", "GetAlbum", "/v2/album/get", "GET"},
      {"PutAlbumParam", "PutAlbum", "/v2/album/put", "POST"},
      {"ListAlbumParam", "ListAlbum", "/v2/album/list", "GET"},
      {"GetBlogParam", "GetBlog", "/v2/blog/get", "GET"},
      {"PutBlogParam", "PutBlog", "/v2/blog/put", "POST"},
      {"ListBlogParam", "ListBlog", "/v2/blog/list", "GET"},
      {"PutCommentParam", "PutComment", "/v2/comment/put", "POST"},
      {"ListCommentParam", "ListComment", "/v2/comment/list", "GET"},
      {"PutFeedParam", "PutFeed", "/v2/feed/put", "POST"},
      {"ListFeedParam", "ListFeed", "/v2/feed/list", "GET"},
      {"PutNotificationAsUserParam", "PutNotificationAsUser", "/v2/notification/user/put", "POST"},
      {"PutNotificationAsAppParam", "PutNotificationAsApp", "/v2/notification/app/put", "POST"},
      {"GetPhotoParam", "GetPhoto", "/v2/photo/get", "GET"},
      {"UploadPhotoParam", "UploadPhoto", "/v2/photo/upload", "POST"},
      {"ListPhotoParam", "ListPhoto", "/v2/photo/list", "GET"},
      {"GetProfileParam", "GetProfile", "/v2/profile/get", "GET"},
      {"GetShareParam", "GetShare", "/v2/share/get", "GET"},
      {"PutShareUgcParam", "PutShareUgc", "/v2/share/ugc/put", "POST"},
      {"PutShareUrlParam", "PutShareUrl", "/v2/share/url/put", "POST"},
      {"ListShareParam", "ListShare", "/v2/share/list", "GET"},
      {"ListHotShareParam", "ListHotShare", "/v2/share/hot/list", "GET"},
      {"GetStatusParam", "GetStatus", "/v2/status/get", "GET"},
      {"PutStatusParam", "PutStatus", "/v2/status/put", "POST"},
      {"ListStatusParam", "ListStatus", "/v2/status/list", "GET"},
      {"ShareStatusParam", "ShareStatus", "/v2/status/share", "POST"},
      {"ListUbbParam", "ListUbb", "/v2/ubb/list", "GET"},
      {"GetUserParam", "GetUser", "/v2/user/get", "GET"},
      {"ListUserFriendMutualParam", "ListUserFriendMutual", "/v2/user/friend/mutual/list", "GET"},
      {"ListUserFriendParam", "ListUserFriend", "/v2/user/friend/list", "GET"},
      {"ListUserFriendAppParam", "ListUserFriendApp", "/v2/user/friend/app/list", "GET"},
      {"GetUserLoginParam", "GetLogin", "/v2/user/login/get", "GET"},
      {"PutLikeParam", "PutLike", "/v2/like/ugc/put", "POST"},
      {"RemoveLikeParam", "RemoveLike", "/v2/like/ugc/remove", "POST"},
      {"GetUgcInfoParam", "GetUgcInfo", "/v2/like/ugc/info/get", "GET"},
      {"GetAppParam", "GetApp", "/v2/app/get", "GET"},
      {"ListFriendParam", "ListFriend", "/v2/friend/list", "GET"},
  };
  const auto& classes = tribParamClasses();
  // Adding a class to the catalogue or dropping one fails this count before any row is compared.
  ASSERT_EQ(classes.size(), std::size(rows));
  for (size_t i = 0; i < classes.size(); ++i) {
    // make() builds a fresh instance with no field set.
    const auto param = classes[i].make();
    EXPECT_EQ(classes[i].className, rows[i].className);
    EXPECT_EQ(param->type(), rows[i].type) << rows[i].className;
    EXPECT_EQ(param->path(), rows[i].path) << rows[i].className;
    EXPECT_EQ(param->method(), rows[i].method) << rows[i].className;
    // Nothing set: only the plain integers of the blog list are sent.
    const auto sent = asText(param->toDictionary());
    // The blog list is the only class whose integers default to 0 and are sent; every other call
    // sends nothing until a field is set.
    if (rows[i].className == std::string("ListBlogParam")) {
      EXPECT_EQ(sent, (std::map<std::string, std::string>{{"pageSize", "0"}, {"pageNumber", "0"}}));
    } else {
      EXPECT_TRUE(sent.empty()) << rows[i].className;
    }
  }
}

TEST(TribParamCatalogueTest, PagingFieldsStartUnsetAndStoreNegativesAsZero) {
  const std::string pagingClasses[] = {"ListAlbumParam",  "ListCommentParam",    "ListFeedParam",
                                       "ListPhotoParam",  "ListShareParam",      "ListHotShareParam",
                                       "ListStatusParam", "ListUserFriendParam", "ListFriendParam"};
  for (const auto& entry : tribParamClasses()) {
    if (std::find(std::begin(pagingClasses), std::end(pagingClasses), entry.className) == std::end(pagingClasses)) {
      continue;
    }
    const auto param = entry.make();
    // -1 marks an unset paging integer, which is not sent; the first test shows these classes give
    // an empty dictionary.
    EXPECT_EQ(param->integer("pageSize"), -1) << entry.className;
    param->setInteger("pageSize", -5);
    param->setInteger("pageNumber", 3);
    // A negative value that was set, such as -5, goes out as "0", while 3 goes out unchanged, for
    // each of the nine paging classes.
    EXPECT_EQ(asText(param->toDictionary()),
              (std::map<std::string, std::string>{{"pageSize", "0"}, {"pageNumber", "3"}}))
        << entry.className;
  }
}

TEST(TribParamCatalogueTest, BlogListKeepsWhatItIsGiven) {
  ListBlogParam param;
  // For the blog list, -1 still means unset and is left out, but -5 is sent as given rather than
  // raised to 0.
  param.setInteger("pageSize", -1);
  param.setInteger("pageNumber", -5);
  EXPECT_EQ(asText(param.toDictionary()), (std::map<std::string, std::string>{{"pageNumber", "-5"}}));
}

TEST(TribParamCatalogueTest, ArraysAreJoinedAndSentOnlyWhenNotEmpty) {
  struct Case {
    std::optional<std::vector<std::string>> ids;
    std::optional<std::string> sent;
  };
  // A nullopt, an empty list and a list holding one empty string are all left out; values are
  // joined with commas, so {"a","b"} is sent as "a,b".
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {std::vector<std::string>{}, std::nullopt},
      {std::vector<std::string>{""}, std::nullopt},
      {std::vector<std::string>{"700001"}, "700001"},
      {std::vector<std::string>{"a", "b"}, "a,b"},
  };
  for (const auto& c : cases) {
    BatchUserParam param;
    param.setStrings("userIds", c.ids);
    const auto sent = asText(param.toDictionary());
    const auto found = sent.find("userIds");
    EXPECT_EQ(found == sent.end() ? std::nullopt : std::optional<std::string>(found->second), c.sent);
  }
}

TEST(TribParamCatalogueTest, StringsAreSentWhenSetEvenEmptyAndBytesAsTheyAre) {
  PutFeedParam feed;
  // An empty string that was set is sent, while a string set to nullopt is left out.
  feed.setString("description", "");
  feed.setString("actionTargetUrl", "http://x/?a=1");
  feed.setString("title", std::nullopt);
  EXPECT_EQ(asText(feed.toDictionary()),
            (std::map<std::string, std::string>{{"actionTargetUrl", "http://x/?a=1"}, {"description", ""}}));

  UploadPhotoParam upload;
  upload.setString("albumId", "9");
  // Data fields go into the dictionary as bytes, not text; asText shows these 3 bytes by their
  // size.
  upload.setData("file", platform::Data{1, 2, 3});
  EXPECT_EQ(asText(upload.toDictionary()),
            (std::map<std::string, std::string>{{"albumId", "9"}, {"file", "<3 bytes>"}}));

  GetUgcInfoParam info;
  // String fields are not clamped, so "-1" passes through, unlike a paging integer.
  info.setString("limit", "-1");
  EXPECT_EQ(asText(info.toDictionary()), (std::map<std::string, std::string>{{"limit", "-1"}}));
}

TEST(TribParamCatalogueTest, FieldsTheCallDoesNotDeclareAreRefused) {
  BatchUserParam param;
  // An unknown name throws, and so does a known name set with the wrong kind: userIds is a list,
  // so setString on it throws too.
  EXPECT_THROW(param.setString("userId", "1"), std::invalid_argument);
  EXPECT_THROW(param.setString("userIds", "1"), std::invalid_argument);
  ListUbbParam none;
  // ListUbbParam declares no paging fields, so pageSize is refused.
  EXPECT_THROW(none.setInteger("pageSize", 1), std::invalid_argument);
}

}  // namespace
}  // namespace talvenor
