// VC_SecondType: the second category level, opened from the all-categories
// view with a top-level category. It asks the administration service for
// the category's groups ("Type/getType") and shows one table section per
// group: a 38-point header with the group's title and, below it, the
// group's sub-categories in 35-point rows. A group with sub-categories
// starts expanded with the minus picture; tapping its header collapses it
// (rows fade out, plus picture) and tapping again expands it. A group
// without sub-categories has a plain header that opens the bank level of
// the group itself. A row opens the deeper level when its category has
// sub-categories ("is_cun"), else its bank level.
//
// The collapsed flags are one per group, however many groups the reply
// holds; a group record without "type" is a group without sub-categories.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalogue/CategoryLevelScreen.h"
#include "platform/ui/button.h"

namespace talvenor {

inline constexpr double kGroupHeaderHeight = 38;
inline constexpr const char* kGroupOpenPicture = "背景_减.png";
inline constexpr const char* kGroupClosedPicture = "背景_加.png";

class VC_SecondType final : public CategoryLevelScreen {
 public:
  VC_SecondType() = default;

  // The top-level category's id and display name, set by the opener.
  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  const std::string& typeName() const { return typeName_; }
  void setTypeName(std::string name) { typeName_ = std::move(name); }

  void viewDidLoad() override;
  // Marks the first tab button selected.
  void viewWillAppear(bool animated) override;

  void getNextTypes();
  // The header of group `section`: a full-size button tagged `section`
  // and the title over it.
  std::shared_ptr<platform::View> customHeaderView(long section, const std::string& title);
  // A header was tapped: collapse or expand its group, or open the bank
  // level of a group without sub-categories.
  void buttonClick(platform::Button& button);

  // ---- Table ----
  long numberOfSectionsInTableView(platform::TableView&) override;
  long tableViewNumberOfRowsInSection(platform::TableView&, long section) override;
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView&,
                                                                          const platform::IndexPath&) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::TableView&, long section) override;
  std::shared_ptr<platform::View> tableViewViewForHeaderInSection(platform::TableView&, long section) override;
  void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

  // ---- State ----
  // Each group's sub-category records, in reply order.
  const std::vector<std::vector<platform::DictionaryRef>>& mArr_types() const { return mArr_types_; }
  const std::vector<std::shared_ptr<platform::View>>& mArr_Headers() const { return mArr_Headers_; }
  const std::vector<platform::DictionaryRef>& mArr_HeaDatascore() const { return mArr_HeaDatascore_; }
  bool isClosed(std::size_t section) const { return section < closed_.size() && closed_[section]; }

 private:
  void takeRecords(std::vector<platform::DictionaryRef> records) override;

  int type_ = 0;
  std::string typeName_;
  std::vector<std::vector<platform::DictionaryRef>> mArr_types_;
  std::vector<std::shared_ptr<platform::View>> mArr_Headers_;
  std::vector<platform::DictionaryRef> mArr_HeaDatascore_;
  std::vector<bool> closed_;  // one per group: collapsed
};

}  // namespace talvenor
