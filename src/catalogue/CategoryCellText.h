// The text of a category row in the sub-level and search tables:
// "%@（%@）" of the category's name (under `nameKey`) and "TikuNum", in
// "Arial" 13 with the count part grey, on a clear cell.
//
// Thread safety: main thread only.
#pragma once

#include <string_view>

#include "platform/foundation/value.h"
#include "platform/ui/table_view_cell.h"

namespace talvenor {

void setCategoryCellText(platform::TableViewCell& cell, const platform::Value& category, std::string_view nameKey);

}  // namespace talvenor
