// VC_ThreeType: the bank level of a category, opened from a category
// without sub-categories (a row, or the header of a group without any).
// Each time it is about to appear it replaces its table by a new bank list
// (`STBookTableView`) of the category's banks, which falls back to the
// newest banks under a notice when the category has none; a bank chosen
// there opens its detail page.
//
// It also keeps a request of its own for the category's banks as the
// administration service lists them ("Type/getType_four", records with
// "QuestionID", "QuestionName" and "QuestionCount") and a table for them;
// nothing in the application sends that request.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "catalogue/CategoryLevelScreen.h"

namespace talvenor {

inline constexpr double kBankRowExtraHeight = 41;

class VC_ThreeType final : public OneCategoryLevel {
 public:
  VC_ThreeType() = default;

  void viewDidLoad() override;
  // Drops the table and builds and loads a new bank list of the category.
  void viewWillAppear(bool animated) override;

  void getNextType();

  // ---- Table of the administration service's banks ----
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView&,
                                                                          const platform::IndexPath&) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
  void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
  // A row's height: the name in "Arial" 15 wrapped by characters within
  // 270 points, plus 41.
  static double bankRowHeight(const platform::Dictionary& record);

  // The bank list built at the latest appearance, or nullptr.
  const std::shared_ptr<STBookTableView>& bookList() const { return bookList_; }

 private:
  std::shared_ptr<STBookTableView> bookList_;
};

}  // namespace talvenor
