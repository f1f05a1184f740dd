/*
 * Reads the bank-list replies leniently. longOf turns a text or number into a long long,
 * replyInt32 clamps it to the int range, and replyText gives a field as text.
 * ST_Book_List::parseModelData walks "query" and then "book"."item", filling one ST_Book_List_Item
 * per dictionary entry. fromOfferEntry and fromOfferEntries read the differently named keys of
 * offer and topic entries.
 */
#include "catalogue/ST_Book_List.h"

#include <algorithm>
#include <limits>

#include "codec/json/rd_json_categories.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/lenient_number.h"

namespace talvenor {

using platform::Value;

namespace {

long long longOf(const Value& value) {
  // Texts are read with lenientLongLong and numbers directly, while lists, dictionaries and nil
  // give 0.
  if (auto text = value.asStringView()) return platform::lenientLongLong(*text);
  if (value.isNumber()) return value.longLongValue();
  return 0;
}

}  // namespace

// Texts are read through views: a reply's strings are shared, and their
// std::string form would be a second copy of every field.
std::string replyText(const platform::Dictionary& entry, std::string_view key) {
  const Value& value = entry.objectForKey(key);
  if (auto text = value.asStringView()) return std::string(*text);
  // A number becomes its description text, so a numeric name or date is still kept rather than
  // lost.
  if (value.isNumber()) return value.description();
  return "";
}

int replyInt32(const Value& value) {
  // Reading into a long long first lets out-of-range values saturate rather than wrap. For
  // example, 3000000000 becomes 2147483647 and -3000000000 becomes -2147483648.
  const long long wide = longOf(value);
  return static_cast<int>(std::clamp<long long>(wide, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

void ST_Book_List_Item::parseModelData(const Value& value) {
  auto entry = value.asDictionary();
  if (!entry) return;
  item_Id = std::to_string(replyInt32(entry->objectForKey("id")));
  item_Name = replyText(*entry, "name");
  item_Pic = replyText(*entry, "pic");
  item_Author = replyText(*entry, "author");
  item_Date = replyText(*entry, "date");
  item_Version = std::to_string(replyInt32(entry->objectForKey("version")));
  item_down = std::to_string(replyInt32(entry->objectForKey("downum")));
  // The size stays a long long count of bytes, so it is not clamped the way the int-based fields
  // are.
  item_size = longOf(entry->objectForKey("size"));
}

std::shared_ptr<ST_Book_List_Item> ST_Book_List_Item::fromOfferEntry(const Value& value) {
  auto entry = value.asDictionary();
  if (!entry) return nullptr;
  auto item = std::make_shared<ST_Book_List_Item>();
  item->item_Name = replyText(*entry, "name");
  item->item_Pic = replyText(*entry, "pic");
  // Offer entries spell the count "downNum" and keep it as plain text, unlike the integer reading
  // of "downum" in parseModelData.
  item->item_down = replyText(*entry, "downNum");
  item->item_size = longOf(entry->objectForKey("size"));
  item->item_Id = std::to_string(replyInt32(entry->objectForKey("id")));
  return item;
}

std::vector<std::shared_ptr<ST_Book_List_Item>> ST_Book_List_Item::fromOfferEntries(const Value& entries) {
  std::vector<std::shared_ptr<ST_Book_List_Item>> items;
  auto list = entries.asArray();
  if (!list) return items;
  for (const Value& entry : *list) {
    if (auto item = fromOfferEntry(entry)) items.push_back(std::move(item));
  }
  return items;
}

void ST_Book_List::parseModelData(std::string_view text) { parseModelData(JSONValue(text)); }

void ST_Book_List::parseModelData(const Value& reply) {
  auto root = reply.asDictionary();
  if (!root) return;
  if (auto query = root->objectForKey("query").asDictionary()) run_number = replyInt32(query->objectForKey("run_number"));
  auto book = root->objectForKey("book").asDictionary();
  if (!book) return;
  count = replyInt32(book->objectForKey("count"));
  auto items = book->objectForKey("item").asArray();
  if (!items) return;
  for (const Value& entry : *items) {
    // Checked here as well, so a non-dictionary entry adds no empty item; the item's own
    // parseModelData would only return early.
    if (!entry.asDictionary()) continue;
    auto item = std::make_shared<ST_Book_List_Item>();
    item->parseModelData(entry);
    itemArray.push_back(std::move(item));
  }
}

}  // namespace talvenor
