// STBookTableItem: one row of a bank list: the bank (`dataItem`), the text
// shown as its title and the list kind that made it.
//
// Thread safety: a plain record; one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "catalogue/ST_Book_List.h"

namespace talvenor {

class STBookTableItem final {
 public:
  std::string itemText;
  float itemFont = 16.0f;
  int itemWidth = 300;   // points available to the title
  int itemHeight = 0;    // points of the title
  std::shared_ptr<ST_Book_List_Item> dataItem;
  std::string keyword;
  int type = 0;  // the list kind
};

}  // namespace talvenor
