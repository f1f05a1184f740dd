// ROCheckOrderCell: one stored payment order in an order list: six labels
// (number, amount, time, status, serial number, description) and a repair
// button, made in code. The button asks the list the cell sits in to
// repair the order (repairOrder).
//
// The texts: the status is the server's, or the local one when the server
// gave none or ""; the time is the stored seconds since 1970 as
// "yyyy-MM-dd HH:mm:ss" in the device's time zone; the amount reads
// "<amount>部落豆". An order whose pay status code is "102" (repaired) has
// no repair button and a shorter row.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"
#include "sdk/tribuold/ROPayOrderDao.h"

namespace talvenor {

class ROCheckOrderCell final : public platform::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "TribuCheckOrderCell";
  static constexpr double kRepairedRowHeight = 194;
  static constexpr double kRowHeight = 252;

  // A cell with its labels and button laid out.
  static std::shared_ptr<ROCheckOrderCell> make();
  explicit ROCheckOrderCell(std::optional<std::string> reuseIdentifier);

  const std::shared_ptr<platform::Label>& orderNum() const { return orderNum_; }
  const std::shared_ptr<platform::Label>& tradingVolume() const { return tradingVolume_; }
  const std::shared_ptr<platform::Label>& orderTime() const { return orderTime_; }
  const std::shared_ptr<platform::Label>& orderStatus() const { return orderStatus_; }
  const std::shared_ptr<platform::Label>& serialNum() const { return serialNum_; }
  // The `description` outlet (the name every object's description text
  // already takes).
  const std::shared_ptr<platform::Label>& descriptionLabel() const { return description_; }
  const std::shared_ptr<platform::Button>& repair() const { return repair_; }

  // Shows the order.
  void showOrder(const ROPayOrderInfo& order);
  // The repair button's action: sends repairOrder(this cell) to the first
  // order list up the responder chain; nothing when there is none.
  void repairOrder();

  static bool isRepaired(const ROPayOrderInfo& order);
  static double rowHeight(const ROPayOrderInfo& order);
  static std::string statusText(const ROPayOrderInfo& order);
  static std::string timeText(const ROPayOrderInfo& order);
  static std::string amountText(const ROPayOrderInfo& order);

 private:
  void build();

  std::shared_ptr<platform::Label> orderNum_;
  std::shared_ptr<platform::Label> tradingVolume_;
  std::shared_ptr<platform::Label> orderTime_;
  std::shared_ptr<platform::Label> orderStatus_;
  std::shared_ptr<platform::Label> serialNum_;
  std::shared_ptr<platform::Label> description_;
  std::shared_ptr<platform::Button> repair_;
};

}  // namespace talvenor
