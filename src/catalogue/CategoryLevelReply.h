// How the category levels read the administration service's category
// replies ("Type/getType", "Type/getType_three", "Type/getType_four"):
// parsed as JSON, taken when the "%@" text of "status" reads as the
// integer 1, the records being the dictionaries of the array "data". A
// "data" that is not an array gives no records, and so do entries that are
// not dictionaries: an empty level shows the fallback list rather than
// reading a record out of something else.
//
// Also the rule that decides where a category leads: "is_cun" read as an
// integer ("%@" text, a missing value as 0); nonzero means the category
// has sub-categories of its own.
//
// Thread safety: pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/collections.h"
#include "platform/foundation/value.h"

namespace talvenor {

struct CategoryLevelReply {
  bool taken = false;  // status 1
  std::vector<platform::DictionaryRef> records;
};

CategoryLevelReply readCategoryLevelReply(const std::optional<std::string>& text);

// Whether the category record has sub-categories ("is_cun" nonzero).
bool categoryHasChildren(const platform::Dictionary& record);

// The "%@" text of a record's field; missing or null give "".
std::string recordText(const platform::Dictionary& record, std::string_view key);

}  // namespace talvenor
