/*
 * Keeps the orders and serves them to the table. setResult may run before or after buildOrderView.
 * buildOrderView makes the table with a blue header and logo, and reloads it. The table callbacks
 * check each row index against result_. repairOrder finds the cell's row, copies its order, hands
 * it to the delegate, and then lets the subclass react.
 */
#include "sdk/tribuold/ROCheckOrderList.h"

#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "sdk/tribuold/ROCheckOrderCell.h"

namespace talvenor {

void ROCheckOrderList::setResult(std::vector<ROPayOrderInfo> result) {
  result_ = std::move(result);
  // Before the table exists, the orders are only stored; the reload at the end of buildOrderView
  // picks them up.
  if (orderView_) orderView_->reloadData();
}

void ROCheckOrderList::buildOrderView(const std::shared_ptr<platform::View>& parent, const platform::Rect& frame) {
  orderView_ = std::make_shared<platform::TableView>(frame);
  orderView_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleHeight);
  orderView_->setDelegate(this);
  orderView_->setDataSource(this);
  auto header = platform::View::create(platform::Rect{0, 0, frame.size.width, kHeaderHeight});
  header->setBackgroundColor(platform::Color::fromRGB255(0, 94, 172));
  auto logo = std::make_shared<platform::ImageView>(platform::Image::imageNamed(kLogoImage));
  // The logo keeps a fixed 98 × 32 area at the left of the header.
  logo->setFrame(platform::Rect{0, 0, 98, kHeaderHeight});
  header->addSubview(logo);
  orderView_->setTableHeaderView(header);
  parent->addSubview(orderView_);
  orderView_->reloadData();
}

long ROCheckOrderList::tableViewNumberOfRowsInSection(platform::TableView&, long) {
  return static_cast<long>(result_.size());
}

std::shared_ptr<platform::TableViewCell> ROCheckOrderList::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<ROCheckOrderCell>(
      table.dequeueReusableCellWithIdentifier(ROCheckOrderCell::kReuseIdentifier));
  if (!cell) cell = ROCheckOrderCell::make();
  // For a row out of range, the cell is returned as it was, which for a reused cell means the last
  // order it showed.
  if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < result_.size()) cell->showOrder(result_[indexPath.row]);
  return cell;
}

std::optional<double> ROCheckOrderList::tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                                         const platform::IndexPath& indexPath) {
  // No height is given for a row out of range.
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= result_.size()) return std::nullopt;
  return ROCheckOrderCell::rowHeight(result_[indexPath.row]);
}

void ROCheckOrderList::repairOrder(ROCheckOrderCell& cell) {
  const auto indexPath = orderView_ ? orderView_->indexPathForCell(&cell) : std::nullopt;
  // Without a table, or with a cell the table does not place, nothing happens.
  if (!indexPath || indexPath->row < 0 || static_cast<size_t>(indexPath->row) >= result_.size()) return;
  // A copy: the delegate may replace the list's orders meanwhile.
  const ROPayOrderInfo order = result_[indexPath->row];
  // Without a live delegate nothing is handed on, but repairAsked still runs, so the dialog closes
  // anyway.
  if (auto listener = delegate()) listener->tribuRepairOrder(order, controller());
  repairAsked();
}

}  // namespace talvenor
