// The Tribu API's calls, one parameter class per call, all made from the
// one table below: class, type string, method, path and fields. The
// classes add nothing to TribParam but fixing these in their constructor.
//
// Thread safety: as TribParam.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sdk/social/TribParam.h"

namespace talvenor {

// X(class, type, method, path, fields...) for each call; a field is
// {name, kind} with S string, A array of strings, D bytes, P paging
// integer (starts at -1, negatives stored as 0), I plain integer.
#define TALVENOR_TRIB_PARAM_CATALOGUE(X)                                                                          \
  X(BatchUserParam, "BatchUser", "GET", "/v2/user/batch", {"userIds", A})                                        \
  X(GetAlbumParam, "GetAlbum", "GET", "/v2/album/get", {"albumId", S}, {"ownerId", S})                           \
  X(PutAlbumParam, "PutAlbum", "POST", "/v2/album/put", {"location", S}, {"description", S}, {"name", S},        \
    {"accessControl", S}, {"password", S})                                                                       \
  X(ListAlbumParam, "ListAlbum", "GET", "/v2/album/list", {"ownerId", S}, {"pageSize", P}, {"pageNumber", P})    \
  X(GetBlogParam, "GetBlog", "GET", "/v2/blog/get", {"blogId", S}, {"ownerId", S}, {"password", S})              \
  X(PutBlogParam, "PutBlog", "POST", "/v2/blog/put", {"title", S}, {"accessControl", S}, {"password", S},        \
    {"content", S})                                                                                              \
  X(ListBlogParam, "ListBlog", "GET", "/v2/blog/list", {"ownerId", S}, {"pageSize", I}, {"pageNumber", I})       \
  X(PutCommentParam, "PutComment", "POST", "/v2/comment/put", {"entryOwnerId", S}, {"entryId", S},               \
    {"commentType", S}, {"targetUserId", S}, {"content", S})                                                     \
  X(ListCommentParam, "ListComment", "GET", "/v2/comment/list", {"entryOwnerId", S}, {"entryId", S},             \
    {"commentType", S}, {"pageSize", P}, {"pageNumber", P})                                                      \
  X(PutFeedParam, "PutFeed", "POST", "/v2/feed/put", {"message", S}, {"title", S}, {"actionTargetUrl", S},       \
    {"imageUrl", S}, {"description", S}, {"subtitle", S}, {"actionName", S}, {"targetUrl", S})                   \
  X(ListFeedParam, "ListFeed", "GET", "/v2/feed/list", {"feedType", S}, {"userId", S}, {"pageSize", P},          \
    {"pageNumber", P})                                                                                           \
  X(PutNotificationAsUserParam, "PutNotificationAsUser", "POST", "/v2/notification/user/put", {"content", S},    \
    {"userIds", A})                                                                                              \
  X(PutNotificationAsAppParam, "PutNotificationAsApp", "POST", "/v2/notification/app/put", {"content", S},       \
    {"userIds", A})                                                                                              \
  X(GetPhotoParam, "GetPhoto", "GET", "/v2/photo/get", {"albumId", S}, {"photoId", S}, {"ownerId", S},           \
    {"password", S})                                                                                             \
  X(UploadPhotoParam, "UploadPhoto", "POST", "/v2/photo/upload", {"albumId", S}, {"description", S},             \
    {"file", D})                                                                                                 \
  X(ListPhotoParam, "ListPhoto", "GET", "/v2/photo/list", {"albumId", S}, {"ownerId", S}, {"password", S},       \
    {"pageSize", P}, {"pageNumber", P})                                                                          \
  X(GetProfileParam, "GetProfile", "GET", "/v2/profile/get", {"userId", S})                                      \
  X(GetShareParam, "GetShare", "GET", "/v2/share/get", {"shareId", S}, {"ownerId", S})                           \
  X(PutShareUgcParam, "PutShareUgc", "POST", "/v2/share/ugc/put", {"ugcOwnerId", S}, {"comment", S},             \
    {"ugcId", S}, {"ugcType", S})                                                                                \
  X(PutShareUrlParam, "PutShareUrl", "POST", "/v2/share/url/put", {"comment", S}, {"url", S})                    \
  X(ListShareParam, "ListShare", "GET", "/v2/share/list", {"ownerId", S}, {"pageSize", P}, {"pageNumber", P})    \
  X(ListHotShareParam, "ListHotShare", "GET", "/v2/share/hot/list", {"shareType", S}, {"pageSize", P},           \
    {"pageNumber", P})                                                                                           \
  X(GetStatusParam, "GetStatus", "GET", "/v2/status/get", {"statusId", S}, {"ownerId", S})                       \
  X(PutStatusParam, "PutStatus", "POST", "/v2/status/put", {"content", S})                                       \
  X(ListStatusParam, "ListStatus", "GET", "/v2/status/list", {"ownerId", S}, {"pageSize", P}, {"pageNumber", P}) \
  X(ShareStatusParam, "ShareStatus", "POST", "/v2/status/share", {"content", S}, {"statusId", S},                \
    {"ownerId", S})                                                                                              \
  X(ListUbbParam, "ListUbb", "GET", "/v2/ubb/list")                                                              \
  X(GetUserParam, "GetUser", "GET", "/v2/user/get", {"userId", S})                                               \
  X(ListUserFriendMutualParam, "ListUserFriendMutual", "GET", "/v2/user/friend/mutual/list", {"userId", S})      \
  X(ListUserFriendParam, "ListUserFriend", "GET", "/v2/user/friend/list", {"userId", S}, {"pageSize", P},        \
    {"pageNumber", P})                                                                                           \
  X(ListUserFriendAppParam, "ListUserFriendApp", "GET", "/v2/user/friend/app/list")                              \
  X(GetUserLoginParam, "GetLogin", "GET", "/v2/user/login/get")                                                  \
  X(PutLikeParam, "PutLike", "POST", "/v2/like/ugc/put", {"ugcOwnerId", S}, {"likeUGCType", S}, {"ugcId", S})    \
  X(RemoveLikeParam, "RemoveLike", "POST", "/v2/like/ugc/remove", {"ugcOwnerId", S}, {"likeUGCType", S},         \
    {"ugcId", S})                                                                                                \
  X(GetUgcInfoParam, "GetUgcInfo", "GET", "/v2/like/ugc/info/get", {"limit", S}, {"withLikeUsers", S},           \
    {"likeUGCType", S}, {"ugcId", S})                                                                            \
  X(GetAppParam, "GetApp", "GET", "/v2/app/get")                                                                 \
  X(ListFriendParam, "ListFriend", "GET", "/v2/friend/list", {"userId", S}, {"pageSize", P}, {"pageNumber", P})

namespace trib_field_kinds {
// Short aliases brought into each generated fields() by a using-directive, so the catalogue rows
// can write {"name", S} instead of the full enumerator.
inline constexpr TribFieldKind S = TribFieldKind::String;
inline constexpr TribFieldKind A = TribFieldKind::StringArray;
inline constexpr TribFieldKind D = TribFieldKind::Data;
inline constexpr TribFieldKind P = TribFieldKind::PagingInteger;
inline constexpr TribFieldKind I = TribFieldKind::Integer;
}  // namespace trib_field_kinds

// Turns one catalogue row into a final TribParam subclass. A row lists the method before the path,
// but TribParam's constructor takes type, path, method, so the macro reorders them. Swapping these
// two names would put the method string where the path belongs. The variadic fields become a
// braced list of TribFieldSpec. Rows with no fields, such as ListUbb or GetApp, give an empty
// list. fields() is static, so a row's table can be read without making an object.
#define TALVENOR_TRIB_PARAM_CLASS(Class, Type, Method, Path, ...)                 \
  class Class final : public TribParam {                                          \
   public:                                                                        \
    Class() : TribParam(Type, Path, Method, fields()) {}                          \
    static std::vector<TribFieldSpec> fields() {                                  \
      using namespace trib_field_kinds;                                           \
      return {__VA_ARGS__};                                                       \
    }                                                                             \
  };
// Expands every row, so each class here has exactly the fields of its row. The kinds matter at
// runtime. A new ListAlbumParam keeps pageSize at -1 and sends nothing for it until set. A new
// ListBlogParam, whose paging fields are I, sends pageSize=0 and pageNumber=0 unless changed.
// Adding a row here also adds it to tribParamClasses, because both expand the same catalogue.
TALVENOR_TRIB_PARAM_CATALOGUE(TALVENOR_TRIB_PARAM_CLASS)
#undef TALVENOR_TRIB_PARAM_CLASS

// The catalogue by class name, for tables of every call.
struct TribParamClass {
  // The class name as written in the row (made by #Class), not the call's type string. For
  // GetUserLoginParam it is "GetUserLoginParam", while type() gives "GetLogin".
  std::string className;
  // Makes a fresh default-constructed instance on each call. The caller owns it through the
  // returned unique_ptr.
  std::unique_ptr<TribParam> (*make)();
};
// Listed in catalogue row order. The list is a function-local static built on first call, so the
// returned reference stays valid for the rest of the program.
const std::vector<TribParamClass>& tribParamClasses();

}  // namespace talvenor
