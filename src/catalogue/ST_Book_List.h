// The records of the bank lists: ST_Book_List, one parsed reply of a list
// request (its "query"."run_number", the list's total "count" and this
// page's entries), and ST_Book_List_Item, one bank of a list.
//
// Replies come from the network: every field is read leniently (numbers
// or texts; anything else counts as 0 or ""), entries that are not
// dictionaries are skipped, and counts saturate at the 32-bit range.
//
// Thread safety: plain records; one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/value.h"

namespace talvenor {

class ST_Book_List_Item final {
 public:
  // Fills the fields from one reply entry: "id", "version" and "downum"
  // read as integers and written back as decimal text (so "x" or a
  // missing id gives "0"), "name", "pic", "author" and "date" as texts,
  // "size" as an integer of bytes.
  void parseModelData(const platform::Value& entry);
  // Fills the fields from one bank of an offer or a topic ("BookInfo",
  // "books"): "name", "pic" and "downNum" as texts (numbers as their
  // text, anything else ""), "size" as an integer of bytes, "id" read as a
  // 32-bit integer and written back as decimal text. nullptr when the entry
  // is not a dictionary.
  static std::shared_ptr<ST_Book_List_Item> fromOfferEntry(const platform::Value& entry);
  // Every dictionary entry of `entries` (an array; anything else gives
  // none) read with fromOfferEntry, in order.
  static std::vector<std::shared_ptr<ST_Book_List_Item>> fromOfferEntries(const platform::Value& entries);

  std::string item_Id;
  std::string item_Name;
  std::string item_Pic;
  std::string item_Author;
  std::string item_Date;
  std::string item_Version;
  std::string item_down;
  long long item_size = 0;  // bytes
};

class ST_Book_List final {
 public:
  // Parses the reply text: nothing changes when it is not JSON; "query"
  // gives run_number; "book" gives count and, from "item", the entries
  // appended to itemArray (those already there stay).
  void parseModelData(std::string_view text);
  // The same from a reply already parsed.
  void parseModelData(const platform::Value& reply);

  int run_number = 0;
  int count = 0;
  std::vector<std::shared_ptr<ST_Book_List_Item>> itemArray;
};

// A reply value read as a 32-bit integer: numbers and the leading number
// of a text, saturating; 0 for anything else.
int replyInt32(const platform::Value& value);
// The field `key` of a reply entry as text: a text as it stands, a number
// as its text, anything else "".
std::string replyText(const platform::Dictionary& entry, std::string_view key);

}  // namespace talvenor
