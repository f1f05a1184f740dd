/*
 * Builds an order cell in code and turns a stored order into the cell's texts. build stacks six
 * caption/value label rows from the top margin, with a two-line description last, and puts the
 * repair button below the short row's height. showOrder fills the labels through the static text
 * helpers and hides the button for repaired orders. The button's action walks the responder chain
 * to the list that owns the cell.
 */
#include "sdk/tribuold/ROCheckOrderCell.h"

#include "platform/foundation/date_formatter.h"
#include "platform/foundation/format.h"
#include "platform/foundation/lenient_number.h"
#include "sdk/tribuold/ROCheckOrderList.h"

namespace talvenor {

namespace {

constexpr double kCellWidth = 300;
constexpr double kLineHeight = 26;
constexpr double kMargin = 10;
constexpr double kCaptionWidth = 80;

const char* const kCaptions[] = {"订单号：", "金额：", "时间：", "状态：", "流水号：", "描述："};

}  // namespace

std::shared_ptr<ROCheckOrderCell> ROCheckOrderCell::make() {
  auto cell = std::make_shared<ROCheckOrderCell>(std::string(kReuseIdentifier));
  cell->build();
  return cell;
}

ROCheckOrderCell::ROCheckOrderCell(std::optional<std::string> reuseIdentifier)
    : TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void ROCheckOrderCell::build() {
  setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  std::shared_ptr<platform::Label>* values[] = {&orderNum_, &tradingVolume_, &orderTime_,
                                                &orderStatus_, &serialNum_, &description_};
  double top = kMargin;
  // Worked layout: the rows start at y = 10, 36, 62, 88, 114 and 140. The description is 52 tall,
  // so the text ends at 192. Each value label sits at x = 90 and is 300 − 80 − 20 = 200 wide.
  for (size_t line = 0; line < std::size(values); ++line) {
    auto caption = std::make_shared<platform::Label>(platform::Rect{kMargin, top, kCaptionWidth, kLineHeight});
    caption->setText(std::string(kCaptions[line]));
    contentView()->addSubview(caption);
    // The description, last, may take two lines: the six fit the short row
    // of a repaired order, and the repair button goes below them.
    const bool last = line + 1 == std::size(values);
    const double height = last ? 2 * kLineHeight : kLineHeight;
    auto value = std::make_shared<platform::Label>(
        platform::Rect{kMargin + kCaptionWidth, top, kCellWidth - kCaptionWidth - 2 * kMargin, height});
    value->setNumberOfLines(last ? 2 : 1);
    contentView()->addSubview(value);
    *values[line] = value;
    top += height;
  }
  repair_ = std::make_shared<platform::Button>(platform::ButtonType::RoundedRect,
                                               platform::Rect{kMargin, kRepairedRowHeight + 6, 120, 36});
  repair_->setTitle(std::string("修复订单"), platform::kControlStateNormal);
  // The button holds the cell weakly. shared_from_this works only because make owns the cell
  // through a shared_ptr before build runs.
  std::weak_ptr<ROCheckOrderCell> weak = std::static_pointer_cast<ROCheckOrderCell>(shared_from_this());
  repair_->addTarget(
      this, [weak](platform::Control&) {
        if (auto cell = weak.lock()) cell->repairOrder();
      },
      platform::kControlEventTouchUpInside);
  contentView()->addSubview(repair_);
}

// This is an exact string match; any other code, or an empty one, counts as not repaired.
bool ROCheckOrderCell::isRepaired(const ROPayOrderInfo& order) { return order.payStatusCode == "102"; }

double ROCheckOrderCell::rowHeight(const ROPayOrderInfo& order) {
  return isRepaired(order) ? kRepairedRowHeight : kRowHeight;
}

std::string ROCheckOrderCell::statusText(const ROPayOrderInfo& order) {
  // A present but empty server status falls through to the local one, and an absent local status
  // gives "".
  if (order.serverOrderStatus && !order.serverOrderStatus->empty()) return *order.serverOrderStatus;
  return order.localOrderStatus.value_or("");
}

std::string ROCheckOrderCell::timeText(const ROPayOrderInfo& order) {
  const platform::DateFormatter formatter("yyyy-MM-dd HH:mm:ss");
  // A missing time is parsed from the empty string.
  return formatter.stringFromDate(
      platform::Date::dateWithTimeIntervalSince1970(platform::lenientDouble(order.orderTime.value_or(""))));
}

std::string ROCheckOrderCell::amountText(const ROPayOrderInfo& order) {
  return platform::format("%@部落豆", order.tradingVolume);
}

void ROCheckOrderCell::showOrder(const ROPayOrderInfo& order) {
  orderNum_->setText(order.orderNum);
  orderStatus_->setText(statusText(order));
  orderTime_->setText(timeText(order));
  tradingVolume_->setText(amountText(order));
  description_->setText(order.description);
  serialNum_->setText(order.serialNum);
  // Set on every call, because a reused cell may still hold the last order's state.
  repair_->setHidden(isRepaired(order));
}

void ROCheckOrderCell::repairOrder() {
  // The search starts above the cell and stops at the first order list it finds; with none, the
  // tap does nothing.
  for (auto responder = nextResponder(); responder; responder = responder->nextResponder()) {
    if (auto* list = dynamic_cast<ROCheckOrderList*>(responder.get())) {
      list->repairOrder(*this);
      return;
    }
  }
}

}  // namespace talvenor
