// The typed items the older Tribu client makes of REST replies. Each item
// keeps the reply dictionary it was made from and reads its properties
// from it; an absent key leaves a property unset (0 for the integers,
// which are the integer value of the text).
//
// Thread safety: immutable after construction.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"

namespace talvenor {

class ROResponseItem : public platform::Object {
 public:
  using Text = std::optional<std::string>;

  explicit ROResponseItem(platform::DictionaryRef dictionary);
  // A new item of class T from a dictionary (nullptr gives an item with
  // nothing set).
  template <typename T>
  static std::shared_ptr<T> itemWithDictionary(platform::DictionaryRef dictionary) {
    return std::make_shared<T>(std::move(dictionary));
  }

  const platform::DictionaryRef& responseDictionary() const { return responseDictionary_; }
  const Text& result() const { return result_; }
  // The dictionary's value for the key as text: a string as it is, a
  // number as its decimal text; nullopt for a missing key or another kind.
  Text valueForItemKey(std::string_view key) const;

  std::string className() const override { return "ROResponseItem"; }

 protected:
  // The integer value of valueForItemKey (0 when unset).
  unsigned long unsignedValueForItemKey(std::string_view key) const;

 private:
  platform::DictionaryRef responseDictionary_;
  Text result_;
};

class ROAlbumResponseltem final : public ROResponseItem {
 public:
  explicit ROAlbumResponseltem(platform::DictionaryRef dictionary);
  std::string className() const override { return "ROAlbumResponseltem"; }

  Text albumId, coverUrl, userId, name, createTime, updateTime, description, location;
  unsigned long size = 0, visibleType = 0, commentCount = 0, type = 0;
};

class ROCreateAlbumResponseItem final : public ROResponseItem {
 public:
  explicit ROCreateAlbumResponseItem(platform::DictionaryRef dictionary);
  std::string className() const override { return "ROCreateAlbumResponseItem"; }

  Text albumId;
};

class ROFriendResponseItem final : public ROResponseItem {
 public:
  explicit ROFriendResponseItem(platform::DictionaryRef dictionary);
  std::string className() const override { return "ROFriendResponseItem"; }

  Text userId, name, headUrl, tinyUrl, headLogoUrl, tinyLogoUrl;
};

class ROPublishPhotoResponseItem final : public ROResponseItem {
 public:
  explicit ROPublishPhotoResponseItem(platform::DictionaryRef dictionary);
  std::string className() const override { return "ROPublishPhotoResponseItem"; }

  Text photoId, albumId, userId, srcUrl, srcSmallUrl, srcBigUrl, caption;
};

class ROUserHometownItem final : public ROResponseItem {
 public:
  explicit ROUserHometownItem(platform::DictionaryRef dictionary);
  std::string className() const override { return "ROUserHometownItem"; }

  Text country, province, city;
};

class ROUserWorkInfoItem final : public ROResponseItem {
 public:
  explicit ROUserWorkInfoItem(platform::DictionaryRef dictionary);
  std::string className() const override { return "ROUserWorkInfoItem"; }

  Text companyName, description, startDate, endDate;
};

class ROUserUniversityInfoItem final : public ROResponseItem {
 public:
  explicit ROUserUniversityInfoItem(platform::DictionaryRef dictionary);
  std::string className() const override { return "ROUserUniversityInfoItem"; }

  Text name, year, department;
};

class ROUserHighSchoolInfoItem final : public ROResponseItem {
 public:
  explicit ROUserHighSchoolInfoItem(platform::DictionaryRef dictionary);
  std::string className() const override { return "ROUserHighSchoolInfoItem"; }

  Text name, gradYear;
};

class ROUserResponseItem final : public ROResponseItem {
 public:
  explicit ROUserResponseItem(platform::DictionaryRef dictionary);
  std::string className() const override { return "ROUserResponseItem"; }

  Text userId, name, sex, starUser, vipUser, vipLevel, brithday, emailHash, tinyUrl, headUrl, mainUrl;
  // Each made only when its key is present (and of the right kind).
  std::shared_ptr<ROUserHometownItem> hometownLocation;
  std::optional<std::vector<std::shared_ptr<ROUserWorkInfoItem>>> workHistory;
  std::optional<std::vector<std::shared_ptr<ROUserUniversityInfoItem>>> universityHistory;
  std::optional<std::vector<std::shared_ptr<ROUserHighSchoolInfoItem>>> highSchoolHistory;
};

}  // namespace talvenor
