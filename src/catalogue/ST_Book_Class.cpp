/*
 * Reads the category reply into ST_Book_Class. parseModelData parses the text, takes run_number
 * from "query" and hands the "book_class" array to parseItem. parseItem builds one item per
 * dictionary entry and recurses into that entry's "item" array for its children, appending each
 * item to the vector it is given.
 */
#include "catalogue/ST_Book_Class.h"

#include "catalogue/ST_Book_List.h"
#include "codec/json/rd_json_categories.h"
#include "platform/foundation/collections.h"

namespace talvenor {

using platform::Value;

void ST_Book_Class::parseModelData(std::string_view text) {
  auto root = JSONValue(text).asDictionary();
  if (!root) return;
  if (auto query = root->objectForKey("query").asDictionary()) run_number = replyInt32(query->objectForKey("run_number"));
  parseItem(book_classArray, root->objectForKey("book_class"));
}

void ST_Book_Class::parseItem(std::vector<std::shared_ptr<ST_Book_Class_Item>>& into, const Value& entries) {
  auto list = entries.asArray();
  if (!list) return;
  for (const Value& value : *list) {
    auto entry = value.asDictionary();
    if (!entry) continue;
    auto item = std::make_shared<ST_Book_Class_Item>();
    // The id goes through replyInt32, so a missing or non-numeric id becomes "0", and an id beyond
    // the 32-bit range saturates, for example to "2147483647".
    item->item_id = std::to_string(replyInt32(entry->objectForKey("id")));
    item->item_Name = replyText(*entry, "name");
    item->item_Son = replyText(*entry, "son");
    item->item_shortName = replyText(*entry, "short_name");
    // The parser refuses trees deeper than its nesting limit, so this
    // recursion is as deep as that limit at most.
    parseItem(item->itemArray, entry->objectForKey("item"));
    into.push_back(std::move(item));
  }
}

}  // namespace talvenor
