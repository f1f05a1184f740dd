// The older Tribu client's call descriptions: one RORequestParam subclass
// per REST call, naming its method, adding its own form fields and typing
// its reply, and the password-grant request of the OAuth server.
//
// A text field goes out only when set and not empty, unless said
// otherwise beside it.
//
// Thread safety: plain objects; main thread only in practice.
#pragma once

#include <memory>

#include "sdk/tribuold/RORequestParam.h"

namespace talvenor {

namespace platform {
class Image;
}

// "photos.getAlbums"; its items are ROAlbumResponseltem.
class ROAlbumsInfoRequestParam final : public RORequestParam {
 public:
  ROAlbumsInfoRequestParam();  // page "1", count "10"
  Text page;      // "page", only when its integer value is above 0
  Text count;     // "count", likewise
  Text albumIDs;  // "aids", several ids as one text
  Text userID;    // "uid"
  void addParamToDictionary(platform::Dictionary& dictionary) const override;
  ROResponseRef requestResultToResponse(const platform::Value& result) const override;
};

// "photos.createAlbum"; its item is ROCreateAlbumResponseItem.
class ROCreateAlbumRequestParam final : public RORequestParam {
 public:
  ROCreateAlbumRequestParam();
  Text name, location, description, visible, password;
  void addParamToDictionary(platform::Dictionary& dictionary) const override;
  ROResponseRef requestResultToResponse(const platform::Value& result) const override;
};

// "friends.getFriends"; its items are ROFriendResponseItem.
class ROGetFriendsInfoRequestParam final : public RORequestParam {
 public:
  ROGetFriendsInfoRequestParam();  // page "1", count "10"
  Text count, page, fields;
  void addParamToDictionary(platform::Dictionary& dictionary) const override;
  ROResponseRef requestResultToResponse(const platform::Value& result) const override;
};

// "friends.get"; its result is the array of friends' ids as it came.
class ROGetFriendsRequestParam final : public RORequestParam {
 public:
  ROGetFriendsRequestParam();  // page "1", count "10"
  Text count, page;
  void addParamToDictionary(platform::Dictionary& dictionary) const override;
  ROResponseRef requestResultToResponse(const platform::Value& result) const override;
};

// "photos.upload"; its item is ROPublishPhotoResponseItem. The picture
// goes out whenever set, as "upload", which makes the request multipart;
// it is not signed.
class ROPublishPhotoRequestParam final : public RORequestParam {
 public:
  ROPublishPhotoRequestParam();
  std::shared_ptr<platform::Image> imageFile;
  Text caption;  // "caption"
  Text albumID;  // "aid"
  Text placeID;  // "place_id"
  void addParamToDictionary(platform::Dictionary& dictionary) const override;
  ROResponseRef requestResultToResponse(const platform::Value& result) const override;
};

// "users.getInfo"; its items are ROUserResponseItem.
class ROUserInfoRequestParam final : public RORequestParam {
 public:
  ROUserInfoRequestParam();
  Text fields;   // "fields"
  Text userIDs;  // "uids", several ids as one text
  void addParamToDictionary(platform::Dictionary& dictionary) const override;
  ROResponseRef requestResultToResponse(const platform::Value& result) const override;
};

// The OAuth password grant. Its fields replace the common ones whole:
// "username", "password", "grant_type", "client_id" (apiKey),
// "client_secret", in that order, up to the first unset one; then "scope"
// when set and not empty. The facade sets apiKey; the caller the rest.
class ROPasswordFlowRequestParam final : public RORequestParam {
 public:
  ROPasswordFlowRequestParam();  // grantType "password"
  Text userName, passWord, grantType, secretKey, scope;
  platform::DictionaryRef requestParamToDictionary() const override;
  ROResponseRef requestResultToResponse(const platform::Value& result) const override;
};

}  // namespace talvenor
