/*
 * Reads, builds and changes the followed-category list kept in Unity's file. Records are built
 * from reply categories by reading keys through field, which accepts values that are not
 * dictionaries. Ids are compared as their formatted texts. Every change to the list goes through
 * saveAndAnnounce, which writes the whole array before posting the refresh notification, so
 * observers that reload the file see the new contents.
 */
#include "catalogue/FollowedCategories.h"

#include <memory>

#include "shell/Unity.h"
#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/alert_view.h"

namespace talvenor {

using platform::Array;
using platform::ArrayRef;
using platform::Dictionary;
using platform::DictionaryRef;
using platform::Value;

namespace {

void saveAndAnnounce(const ArrayRef& followed) {
  Unity::saveAttentionClassesInfo(followed);
  platform::NotificationCenter::defaultCenter()->postNotificationName(kRefreshAttentionClassesNotification);
}

// A value that is not a dictionary, such as a null or a number in a reply, gives an empty Value
// instead of failing, and categoryText then turns it into "".
Value field(const Value& record, std::string_view key) {
  auto dictionary = record.asDictionary();
  return dictionary ? dictionary->objectForKey(key) : Value();
}

}  // namespace

ArrayRef readFollowedCategories() {
  ArrayRef stored = Unity::getAttentionClassesInfo();
  if (!stored) return Array::make();
  for (const Value& record : *stored) {
    // Anything else was not written by this application: start afresh,
    // and the next change replaces the file.
    if (!record.asDictionary()) return Array::make();
  }
  return stored;
}

std::string categoryText(const Value& value) {
  if (value.isNilOrNull()) return "";
  return platform::format("%@", value);
}

DictionaryRef followedRecordFor(const Value& category, std::string_view titleKey) {
  return Dictionary::make({{"title", Value(categoryText(field(category, titleKey)))},
                           {"id", Value(categoryText(field(category, "typeID")))},
                           {"num", Value(categoryText(field(category, "TikuNum")))}});
}

// A linear scan of the list. A category without "typeID" has the id "", so it matches any record
// whose "id" is also empty.
bool isFollowed(const Array& followed, const Value& category) {
  const std::string id = categoryText(field(category, "typeID"));
  for (const Value& record : followed) {
    if (categoryText(field(record, "id")) == id) return true;
  }
  return false;
}

std::string followRefusalMessage(FollowOutcome outcome) {
  switch (outcome) {
    case FollowOutcome::AlreadyFollowed:
      return "您已经添加该分类！请重新选择！";
    case FollowOutcome::ListFull:
      return "最多添加10个分类！";
    case FollowOutcome::Added:
      break;
  }
  return "";
}

void showFollowRefusal(FollowOutcome outcome) {
  if (outcome == FollowOutcome::Added) return;
  auto alert = std::make_shared<platform::AlertView>("提示", followRefusalMessage(outcome),
                                                     std::weak_ptr<platform::AlertViewDelegate>(), "确认");
  alert->show();
}

FollowOutcome appendFollowedRecord(const ArrayRef& followed, const DictionaryRef& record) {
  // The limit is checked before adding, so a full list is left unchanged and nothing is written or
  // posted.
  if (followed->count() >= kAttentionClassesLimit) return FollowOutcome::ListFull;
  followed->addObject(Value(record));
  saveAndAnnounce(followed);
  return FollowOutcome::Added;
}

void removeFollowedRecord(const ArrayRef& followed, std::size_t index) {
  if (index >= followed->count()) return;
  followed->removeObjectAtIndex(index);
  saveAndAnnounce(followed);
}

}  // namespace talvenor
