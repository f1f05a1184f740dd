// The followed categories: up to ten category records the user follows,
// kept only in the followed-category file (Unity's getAttentionClassesInfo /
// saveAttentionClassesInfo), in the order they were added, no two with the
// same "id". A record is a dictionary of three texts: "title" (the name),
// "id" (the category's "typeID") and "num" (its "TikuNum").
//
// Replies give ids and counts as numbers, texts or nulls; a record keeps
// their "%@" texts (null or missing as ""), so the property-list file can
// always hold it and ids compare as texts: 12 and "12" are one category.
//
// The three notifications of the choice are named here too.
//
// Thread safety: main thread only (the file is shared by every screen).
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/collections.h"
#include "platform/foundation/value.h"

namespace talvenor {

// Posted after every change of the followed list; every screen showing it
// reloads the file.
inline constexpr const char* kRefreshAttentionClassesNotification = "refreshHeaderViewAccordingTheAttentionClasses";
// Posted when the user finishes the choice; every screen of it ends.
inline constexpr const char* kAttentionClassesCompleteNotification = "haveSelectedAttentionClassesComplete";
// Posted by a sub-level's home button; every open sub-level closes.
inline constexpr const char* kGoToHomeNotification = "goToHome";

// The followed list as a new mutable array of record dictionaries; empty
// when the file is missing or is not a property-list array of dictionaries.
platform::ArrayRef readFollowedCategories();

// The "%@" text of a reply value; null and missing values give "".
std::string categoryText(const platform::Value& value);

// The record to follow a category: "title" from the category's `titleKey`
// ("typeName" on a sub-level, "ShowName" in the search), "id" from
// "typeID", "num" from "TikuNum".
platform::DictionaryRef followedRecordFor(const platform::Value& category, std::string_view titleKey);

// Whether a record of the list has the category's "typeID" as its "id".
bool isFollowed(const platform::Array& followed, const platform::Value& category);

// The outcome of a request to follow a category.
enum class FollowOutcome {
  Added,
  AlreadyFollowed,  // "您已经添加该分类！请重新选择！"
  ListFull,         // "最多添加10个分类！"
};

// The messages of the two refusals, shown in a platform alert "提示" with
// the one button "确认".
std::string followRefusalMessage(FollowOutcome outcome);
void showFollowRefusal(FollowOutcome outcome);

// Appends the record to `followed` when there is room, writes the whole
// list to the file and posts the refresh notification. The duplicate test
// is the caller's (it comes before other decisions on a sub-level).
FollowOutcome appendFollowedRecord(const platform::ArrayRef& followed, const platform::DictionaryRef& record);

// Removes the record at `index` (nothing when out of range), writes the
// list and posts the refresh notification.
void removeFollowedRecord(const platform::ArrayRef& followed, std::size_t index);

}  // namespace talvenor
