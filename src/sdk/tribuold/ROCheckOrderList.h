// ROCheckOrderList: what the two order-list controllers
// (ROCheckDialogViewController, ROCheckNavigationViewController) share:
// the table of stored orders (`result`, in the order given) with its
// header (the pay logo on Tribu blue), one ROCheckOrderCell per order
// (row height 194 for a repaired order, 252 otherwise), and repairOrder,
// which hands the cell's order to the TribuCheckDialogDelegate.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/table_view.h"
#include "sdk/tribuold/TribuPayDelegate.h"

namespace talvenor {

class ROCheckOrderCell;

class ROCheckOrderList : public platform::TableViewDataSource, public platform::TableViewDelegate {
 public:
  static constexpr const char* kLogoImage = "PayLogo.png";
  static constexpr double kHeaderHeight = 32;

  const std::shared_ptr<platform::TableView>& orderView() const { return orderView_; }
  const std::vector<ROPayOrderInfo>& result() const { return result_; }
  void setResult(std::vector<ROPayOrderInfo> result);
  std::shared_ptr<TribuCheckDialogDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TribuCheckDialogDelegate> delegate) { delegate_ = std::move(delegate); }

  // The repair button of `cell`: its order goes to the delegate, then the
  // list does what its kind does after a repair was asked.
  void repairOrder(ROCheckOrderCell& cell);

  // ---- Table ----
  long numberOfSectionsInTableView(platform::TableView&) override { return 1; }
  long tableViewNumberOfRowsInSection(platform::TableView&, long section) override;
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView& table,
                                                                          const platform::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                         const platform::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override {}

 protected:
  // Makes the table in `frame` on `parent`, this list its delegate and
  // data source.
  void buildOrderView(const std::shared_ptr<platform::View>& parent, const platform::Rect& frame);
  // The controller, as the delegate sees it.
  virtual platform::ViewController& controller() = 0;
  // After the delegate was asked to repair.
  virtual void repairAsked() = 0;

 private:
  std::shared_ptr<platform::TableView> orderView_;
  std::vector<ROPayOrderInfo> result_;
  std::weak_ptr<TribuCheckDialogDelegate> delegate_;
};

}  // namespace talvenor
