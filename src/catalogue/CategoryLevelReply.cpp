/*
 * Reads category replies into records and answers the per-record questions the levels ask, each
 * through the shared reply helpers so that missing or odd values fall back instead of failing.
 */
#include "catalogue/CategoryLevelReply.h"

#include "shell/ReplyValue.h"
#include "catalogue/FollowedCategories.h"
#include "codec/json/rd_json_categories.h"

namespace talvenor {

CategoryLevelReply readCategoryLevelReply(const std::optional<std::string>& text) {
  CategoryLevelReply reply;
  const platform::Value parsed = JSONValue(text);
  // Any other status returns the reply untouched: taken stays false and records stay empty, which
  // the screen treats as refused rather than empty.
  if (replyInteger(replyField(parsed, "status")) != 1) return reply;
  reply.taken = true;
  if (auto data = replyField(parsed, "data").asArray()) {
    for (const platform::Value& entry : *data) {
      if (auto record = entry.asDictionary()) reply.records.push_back(std::move(record));
    }
  }
  return reply;
}

bool categoryHasChildren(const platform::Dictionary& record) {
  return replyInteger(record.objectForKey("is_cun")) != 0;
}

std::string recordText(const platform::Dictionary& record, std::string_view key) {
  return categoryText(record.objectForKey(std::string(key)));
}

}  // namespace talvenor
