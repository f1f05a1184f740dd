// The category reply record of the older views: ST_Book_Class, one parsed
// reply ("query"."run_number" and the tree under "book_class"), and
// ST_Book_Class_Item, one category with its children, to any depth.
//
// Replies come from the network: ids are read leniently as 32-bit
// integers and written back as decimal text, other fields as texts
// (numbers as their text, anything else ""), and entries that are not
// dictionaries are skipped. The tree can be no deeper than the JSON
// parser allows: a deeper reply does not parse and changes nothing, so
// the recursive reading stays bounded.
//
// Thread safety: plain records; one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/value.h"

namespace talvenor {

class ST_Book_Class_Item final {
 public:
  std::string item_id;
  std::string item_Name;
  std::string item_Son;
  std::string item_shortName;
  std::vector<std::shared_ptr<ST_Book_Class_Item>> itemArray;  // the children
};

class ST_Book_Class final {
 public:
  // Parses the reply text: nothing changes when it is not JSON; "query"
  // gives run_number, "book_class" the categories appended to
  // book_classArray.
  void parseModelData(std::string_view text);
  // Appends an item per dictionary entry of `entries` (an array; anything
  // else gives none) to `into`, each with its "item" entries as children.
  static void parseItem(std::vector<std::shared_ptr<ST_Book_Class_Item>>& into, const platform::Value& entries);

  int run_number = 0;
  std::vector<std::shared_ptr<ST_Book_Class_Item>> book_classArray;
};

}  // namespace talvenor
