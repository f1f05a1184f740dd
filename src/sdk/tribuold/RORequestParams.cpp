/*
 * Defines the call descriptions for albums, album creation, friends, photo upload, user info and
 * the password-flow token request. Each constructor sets its defaults and, except the password
 * flow, its REST method name. addParamToDictionary appends the call's own fields after the common
 * ones. The REST calls' requestResultToResponse first turns a reply naming "error_code" into an
 * error response, then builds typed items through itemsResponse or itemResponse. The password flow
 * replaces the whole field set and reads errors by "error" instead.
 */
#include "sdk/tribuold/RORequestParams.h"

#include <array>
#include <utility>

#include "platform/foundation/collections.h"
#include "platform/foundation/lenient_number.h"
#include "platform/ui/image.h"
#include "sdk/tribuold/ROError.h"
#include "sdk/tribuold/ROResponseItem.h"

namespace talvenor {

using platform::Value;

namespace {

// The REST calls' first test: a dictionary naming an error code is that
// error.
ROResponseRef restError(const Value& result) {
  const auto reply = result.asDictionary();
  // Only the key decides: {error_code: 0} is still an error.
  if (!reply || !reply->containsKey("error_code")) return nullptr;
  return ROResponse::responseWithError(ROError::errorWithRestInfo(reply));
}

// A response whose root object is an array of T, one per element, for an
// array reply; no root object for anything else.
template <typename T>
ROResponseRef itemsResponse(const Value& result) {
  if (auto error = restError(result)) return error;
  const auto array = result.asArray();
  // A non-array reply, such as a dictionary without error_code or a scalar, gives a response with
  // no root object, not an error.
  if (!array) return ROResponse::responseWithRootObject({});
  auto items = platform::Array::make();
  // Each element is passed as its dictionary, or as null when it is not one.
  for (const auto& element : *array) items->addObject(ROResponseItem::itemWithDictionary<T>(element.asDictionary()));
  return ROResponse::responseWithRootObject(items);
}

// A response whose root object is a T made of a dictionary reply; no root
// object for anything else.
template <typename T>
ROResponseRef itemResponse(const Value& result) {
  if (auto error = restError(result)) return error;
  const auto reply = result.asDictionary();
  if (!reply) return ROResponse::responseWithRootObject({});
  return ROResponse::responseWithRootObject(ROResponseItem::itemWithDictionary<T>(reply));
}

void addPositive(platform::Dictionary& dictionary, const char* key, const RORequestParam::Text& value) {
  // Sent only when the text reads as a number above zero: "2" is sent, "0" and "-3" are not.
  if (value && platform::lenientLongLong(*value) > 0) dictionary.setObject(*value, key);
}

}  // namespace

// Page 1 and count 10 go through addPositive, unlike the friends calls, which send any set,
// non-empty page and count.
ROAlbumsInfoRequestParam::ROAlbumsInfoRequestParam() : page("1"), count("10") { setMethod("photos.getAlbums"); }

void ROAlbumsInfoRequestParam::addParamToDictionary(platform::Dictionary& dictionary) const {
  addPositive(dictionary, "page", page);
  addPositive(dictionary, "count", count);
  addText(dictionary, "aids", albumIDs);
  addText(dictionary, "uid", userID);
}

ROResponseRef ROAlbumsInfoRequestParam::requestResultToResponse(const Value& result) const {
  return itemsResponse<ROAlbumResponseltem>(result);
}

ROCreateAlbumRequestParam::ROCreateAlbumRequestParam() { setMethod("photos.createAlbum"); }

void ROCreateAlbumRequestParam::addParamToDictionary(platform::Dictionary& dictionary) const {
  addText(dictionary, "name", name);
  addText(dictionary, "location", location);
  addText(dictionary, "description", description);
  addText(dictionary, "visible", visible);
  addText(dictionary, "password", password);
}

ROResponseRef ROCreateAlbumRequestParam::requestResultToResponse(const Value& result) const {
  return itemResponse<ROCreateAlbumResponseItem>(result);
}

ROGetFriendsInfoRequestParam::ROGetFriendsInfoRequestParam() : count("10"), page("1") {
  setMethod("friends.getFriends");
}

void ROGetFriendsInfoRequestParam::addParamToDictionary(platform::Dictionary& dictionary) const {
  // Sent whenever set and not empty, with no check that the number is positive.
  addText(dictionary, "count", count);
  addText(dictionary, "page", page);
  addText(dictionary, "fields", fields);
}

ROResponseRef ROGetFriendsInfoRequestParam::requestResultToResponse(const Value& result) const {
  return itemsResponse<ROFriendResponseItem>(result);
}

ROGetFriendsRequestParam::ROGetFriendsRequestParam() : count("10"), page("1") { setMethod("friends.get"); }

void ROGetFriendsRequestParam::addParamToDictionary(platform::Dictionary& dictionary) const {
  addText(dictionary, "count", count);
  addText(dictionary, "page", page);
}

ROResponseRef ROGetFriendsRequestParam::requestResultToResponse(const Value& result) const {
  if (auto error = restError(result)) return error;
  // The array is kept as it is, with no typed items; any other reply without error_code gives no
  // root object.
  return ROResponse::responseWithRootObject(result.isArray() ? result : Value());
}

ROPublishPhotoRequestParam::ROPublishPhotoRequestParam() { setMethod("photos.upload"); }

void ROPublishPhotoRequestParam::addParamToDictionary(platform::Dictionary& dictionary) const {
  // Storing the image under "upload" makes RORequest send a multipart body with it as the file
  // part; without an image the body stays form-encoded.
  if (imageFile) dictionary.setObject(imageFile, "upload");
  addText(dictionary, "caption", caption);
  addText(dictionary, "aid", albumID);
  addText(dictionary, "place_id", placeID);
}

ROResponseRef ROPublishPhotoRequestParam::requestResultToResponse(const Value& result) const {
  return itemResponse<ROPublishPhotoResponseItem>(result);
}

ROUserInfoRequestParam::ROUserInfoRequestParam() { setMethod("users.getInfo"); }

void ROUserInfoRequestParam::addParamToDictionary(platform::Dictionary& dictionary) const {
  addText(dictionary, "fields", fields);
  addText(dictionary, "uids", userIDs);
}

ROResponseRef ROUserInfoRequestParam::requestResultToResponse(const Value& result) const {
  return itemsResponse<ROUserResponseItem>(result);
}

// No REST method is set, and requestParamToDictionary is replaced, so none of the common fields
// are sent.
ROPasswordFlowRequestParam::ROPasswordFlowRequestParam() : grantType("password") {}

platform::DictionaryRef ROPasswordFlowRequestParam::requestParamToDictionary() const {
  auto dictionary = platform::Dictionary::make();
  const std::array<std::pair<const char*, const Text*>, 5> fields{{
      {"username", &userName},
      {"password", &passWord},
      {"grant_type", &grantType},
      {"client_id", &apiKey()},
      {"client_secret", &secretKey},
  }};
  for (const auto& [key, value] : fields) {
    // As in the base, the first unset field ends the list: without a user name only scope can be
    // sent. client_id comes from the inherited apiKey.
    if (!*value) break;
    dictionary->setObject(**value, key);
  }
  addText(*dictionary, "scope", scope);
  return dictionary;
}

ROResponseRef ROPasswordFlowRequestParam::requestResultToResponse(const Value& result) const {
  const auto reply = result.asDictionary();
  // A non-dictionary reply, arrays included, gives no root object; only "error" marks an OAuth
  // error here, not "error_code".
  if (!reply) return ROResponse::responseWithRootObject({});
  if (reply->containsKey("error")) return ROResponse::responseWithError(ROError::errorWithOAuthResult(reply));
  return ROResponse::responseWithRootObject(result);
}

}  // namespace talvenor
