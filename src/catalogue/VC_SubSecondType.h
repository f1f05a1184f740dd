// VC_SubSecondType: a deeper category level, opened from a row of a
// category level whose category has sub-categories. It asks the
// administration service for the category's sub-categories
// ("Type/getType_three") and lists them in one section of 35-point rows;
// a row opens this level again for a category with sub-categories
// ("is_cun"), else the category's bank level.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "catalogue/CategoryLevelScreen.h"

namespace talvenor {

class VC_SubSecondType final : public OneCategoryLevel {
 public:
  VC_SubSecondType() = default;

  void viewDidLoad() override;
  // Marks the first tab button selected.
  void viewWillAppear(bool animated) override;

  void getNextType();

  // ---- Table ----
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView&,
                                                                          const platform::IndexPath&) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
  void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
};

}  // namespace talvenor
