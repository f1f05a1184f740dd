/*
 * Builds the typed reply items: each constructor hands its dictionary to the base, which keeps it
 * and reads the common "result" key, then reads its own keys through valueForItemKey or its
 * integer form. A user item also builds nested items: one hometown item from a sub-dictionary and
 * three optional lists through itemsUnder, one item per array element.
 */
#include "sdk/tribuold/ROResponseItem.h"

#include "platform/foundation/collections.h"
#include "platform/foundation/lenient_number.h"

namespace talvenor {

using platform::DictionaryRef;

namespace {

// One item per element of the dictionary's array under `key`; nullopt
// when the key is absent or holds no array.
template <typename T>
std::optional<std::vector<std::shared_ptr<T>>> itemsUnder(const DictionaryRef& dictionary, std::string_view key) {
  // A null dictionary is treated like an absent key, so the result is nullopt rather than an empty
  // list.
  const auto array = dictionary ? dictionary->objectForKey(key).asArray() : nullptr;
  if (!array) return std::nullopt;
  std::vector<std::shared_ptr<T>> items;
  // An element that is not a dictionary still yields an item, made from nullptr, with every
  // property unset; an empty array gives an empty vector, not nullopt.
  for (const auto& element : *array) items.push_back(ROResponseItem::itemWithDictionary<T>(element.asDictionary()));
  return items;
}

}  // namespace

ROResponseItem::ROResponseItem(DictionaryRef dictionary) : responseDictionary_(std::move(dictionary)) {
  // Every item, of any subclass, reads "result" here, before the subclass constructor reads its
  // own keys.
  result_ = valueForItemKey("result");
}

ROResponseItem::Text ROResponseItem::valueForItemKey(std::string_view key) const {
  // An item made from nullptr answers nullopt for every key, so its integers read 0.
  if (!responseDictionary_) return std::nullopt;
  const platform::Value& value = responseDictionary_->objectForKey(key);
  if (const auto* text = value.asString()) return *text;
  // A boolean becomes "1" or "0", so true under "visible" gives visibleType 1.
  if (const auto* flag = value.asBoolean()) return *flag ? "1" : "0";
  // Any other number becomes its description text, e.g. 12 as "12"; arrays, dictionaries and nulls
  // give nullopt.
  if (value.isNumber()) return value.description();
  return std::nullopt;
}

unsigned long ROResponseItem::unsignedValueForItemKey(std::string_view key) const {
  const Text text = valueForItemKey(key);
  // Unset text gives 0; set text goes through lenientLongLong and is cast, so "25" gives 25.
  return text ? static_cast<unsigned long>(platform::lenientLongLong(*text)) : 0;
}

ROAlbumResponseltem::ROAlbumResponseltem(DictionaryRef dictionary) : ROResponseItem(std::move(dictionary)) {
  albumId = valueForItemKey("aid");
  coverUrl = valueForItemKey("url");
  userId = valueForItemKey("uid");
  name = valueForItemKey("name");
  createTime = valueForItemKey("create_time");
  updateTime = valueForItemKey("update_time");
  description = valueForItemKey("description");
  location = valueForItemKey("location");
  // The four integer fields become 0 when their key is missing, like unset text.
  size = unsignedValueForItemKey("size");
  visibleType = unsignedValueForItemKey("visible");
  commentCount = unsignedValueForItemKey("comment_count");
  type = unsignedValueForItemKey("type");
}

ROCreateAlbumResponseItem::ROCreateAlbumResponseItem(DictionaryRef dictionary)
    : ROResponseItem(std::move(dictionary)) {
  albumId = valueForItemKey("aid");
}

ROFriendResponseItem::ROFriendResponseItem(DictionaryRef dictionary) : ROResponseItem(std::move(dictionary)) {
  userId = valueForItemKey("id");
  name = valueForItemKey("name");
  headUrl = valueForItemKey("headurl");
  tinyUrl = valueForItemKey("tinyurl");
  headLogoUrl = valueForItemKey("headurl_with_logo");
  tinyLogoUrl = valueForItemKey("tinyurl_with_logo");
}

ROPublishPhotoResponseItem::ROPublishPhotoResponseItem(DictionaryRef dictionary)
    : ROResponseItem(std::move(dictionary)) {
  photoId = valueForItemKey("pid");
  albumId = valueForItemKey("aid");
  userId = valueForItemKey("uid");
  srcUrl = valueForItemKey("src");
  srcSmallUrl = valueForItemKey("src_small");
  srcBigUrl = valueForItemKey("src_big");
  caption = valueForItemKey("caption");
}

ROUserHometownItem::ROUserHometownItem(DictionaryRef dictionary) : ROResponseItem(std::move(dictionary)) {
  country = valueForItemKey("country");
  province = valueForItemKey("province");
  city = valueForItemKey("city");
}

ROUserWorkInfoItem::ROUserWorkInfoItem(DictionaryRef dictionary) : ROResponseItem(std::move(dictionary)) {
  companyName = valueForItemKey("company_name");
  description = valueForItemKey("desription");
  startDate = valueForItemKey("start_date");
  endDate = valueForItemKey("end_date");
}

ROUserUniversityInfoItem::ROUserUniversityInfoItem(DictionaryRef dictionary)
    : ROResponseItem(std::move(dictionary)) {
  name = valueForItemKey("name");
  year = valueForItemKey("year");
  department = valueForItemKey("department");
}

ROUserHighSchoolInfoItem::ROUserHighSchoolInfoItem(DictionaryRef dictionary)
    : ROResponseItem(std::move(dictionary)) {
  name = valueForItemKey("name");
  gradYear = valueForItemKey("grad_year");
}

ROUserResponseItem::ROUserResponseItem(DictionaryRef dictionary) : ROResponseItem(std::move(dictionary)) {
  userId = valueForItemKey("uid");
  name = valueForItemKey("name");
  sex = valueForItemKey("sex");
  starUser = valueForItemKey("star");
  vipUser = valueForItemKey("zidou");
  vipLevel = valueForItemKey("vip");
  brithday = valueForItemKey("brithday");
  emailHash = valueForItemKey("email_hash");
  tinyUrl = valueForItemKey("tinyurl");
  headUrl = valueForItemKey("headurl");
  mainUrl = valueForItemKey("mainurl");
  const auto& reply = responseDictionary();
  // hometown_location is used only when it holds a dictionary; otherwise hometownLocation stays
  // nullptr.
  if (const auto hometown = reply ? reply->objectForKey("hometown_location").asDictionary() : nullptr) {
    hometownLocation = itemWithDictionary<ROUserHometownItem>(hometown);
  }
  // Each history stays nullopt when its key is missing or does not hold an array.
  workHistory = itemsUnder<ROUserWorkInfoItem>(reply, "work_history");
  universityHistory = itemsUnder<ROUserUniversityInfoItem>(reply, "university_history");
  highSchoolHistory = itemsUnder<ROUserHighSchoolInfoItem>(reply, "hs_history");
}

}  // namespace talvenor
