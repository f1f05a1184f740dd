/*
 * Keeps the process-wide payment status and checks what the pay pages report before TribuPay acts
 * on it. A function-local static holds the status. initPayWithTribu builds the object and keeps
 * the order store only when it opens. The first instance in the process moves the status from not
 * asked to asking and sends the status request, whose answer arrives in requestDidLoad or
 * requestDidFailWithROError. Pay and repair results come in through the dialog callbacks. These
 * accept only the order recorded by await and proven by provesAwaitedOrder, then clear it, update
 * the store through recorded and tell the delegate.
 */
#include "sdk/tribuold/TribuPay.h"

#include "platform/foundation/collections.h"
#include "platform/foundation/date_formatter.h"
#include "platform/ui/alert_view.h"
#include "sdk/social/TribuAppKeys.h"
#include "sdk/tribuold/ROError.h"
#include "sdk/tribuold/ROHosts.h"
#include "sdk/tribuold/ROPayOrderDao.h"
#include "sdk/tribuold/ROPayPage.h"
#include "sdk/tribuold/Tribu.h"
#include "sdk/tribuold/TribuSessionStore.h"

namespace talvenor {

namespace {

// The application's payment status, one for the process.
int& processPayStatus() {
  static int status = TribuPay::kPayStatusNotAsked;
  return status;
}

}  // namespace

std::shared_ptr<TribuPay> TribuPay::initPayWithTribu(std::shared_ptr<Tribu> tribu, std::string secretKey,
                                                     bool localMem) {
  auto pay = std::make_shared<TribuPay>();
  pay->tribu_ = std::move(tribu);
  pay->appSecret_ = std::move(secretKey);
  pay->payPassword_ = TribuAppKeys::current().payPassword;
  if (localMem) {
    auto dao = std::make_unique<ROPayOrderDao>();
    // A store that fails to open is dropped, leaving payDao_ null, so the local-record paths
    // (saving, listing, deleting, repairing, reading back) return early or use the order as given.
    if (dao->isOpen()) pay->payDao_ = std::move(dao);
  }
  if (processPayStatus() == kPayStatusNotAsked) {
    // Set before the request goes out, so a second TribuPay made while the answer is awaited does
    // not ask again; submit blocks only on refused, so paying goes on meanwhile.
    processPayStatus() = kPayStatusAsking;
    // Called only after make_shared has built the object, so weak_from_this inside
    // checkAppPayStatus gives the request a live delegate.
    pay->checkAppPayStatus();
  }
  return pay;
}

TribuPay::~TribuPay() = default;

int TribuPay::payStatus() { return processPayStatus(); }

void TribuPay::resetPayStatus() { processPayStatus() = kPayStatusNotAsked; }

void TribuPay::checkAppPayStatus() {
  if (!tribu_) return;
  // The same "HHmmss" text, e.g. "142530", is sent as "time" and folded into "app_encode", so the
  // service can recompute the digest from the two.
  const std::string time = platform::DateFormatter("HHmmss").stringFromDate(platform::Date::now());
  auto params = platform::Dictionary::make({
      {"app_id", tribu_->appId()},
      {"time", time},
      {"app_encode", statusEncode(time)},
  });
  // The request is kept in payRequest_; its answer comes back to this object as RORequestDelegate.
  payRequest_ = tribu_->openUrl(ROHosts::graphURL(kStatusPath), params, "POST", weak_from_this());
}

void TribuPay::requestDidLoad(RORequest&, const platform::Value& result) {
  // A reply that is no dictionary (not JSON at all) answers nothing: the
  // status stays as it was, as after a failed request.
  const auto reply = result.asDictionary();
  if (!reply) return;
  // Only the first entry of "payStatusCodes" decides.
  const auto codes = reply->objectForKey("payStatusCodes").asArray();
  const platform::Value first = codes && codes->count() > 0 ? codes->objectAtIndex(0) : platform::Value();
  const bool numeric = first.isNumber() || first.isString();
  const long long code = numeric ? first.longLongValue() : 0;
  // A first code of 203 gives refused; 200, a missing or empty array, or a value that is neither
  // number nor text (code 0) all give allowed.
  processPayStatus() = code >= 201 && code <= 205 ? kPayStatusRefused : kPayStatusAllowed;
}

// The status is left at asking, so submit keeps opening pay pages after a failed status request; a
// null error shows an empty message.
void TribuPay::requestDidFailWithROError(RORequest&, const platform::ErrorRef& error) {
  auto alert = std::make_shared<platform::AlertView>(kAlertTitle, error ? ROError::localizedDescription(*error) : "",
                                                     std::weak_ptr<platform::AlertViewDelegate>(), "确定");
  alert->show();
}

// ---- Order list ----

void TribuPay::queryOrderListWithDelegate(std::weak_ptr<TribuPayDelegate> delegate) {
  queryOrderList(std::move(delegate), false);
}

void TribuPay::queryOrderListInNavigationWithDelegate(std::weak_ptr<TribuPayDelegate> delegate) {
  queryOrderList(std::move(delegate), true);
}

void TribuPay::deleteOrderList() {
  if (!payDao_) return;
  // Without a signed-in user id nothing is deleted.
  if (const auto userId = TribuSessionStore::userId()) payDao_->deleteOrderWithUserID(*userId);
}

// ---- Pay page results ----

ROPayOrderInfo TribuPay::recorded(const ROPayOrderInfo& order) {
  if (!payDao_) return order;
  payDao_->updateOrderWithRecord(order);
  // The delegate gets the order as read back from the store, not the page's copy; an order without
  // a number is looked up under "".
  return payDao_->getOrderWithOrderNum(order.orderNum.value_or(""));
}

std::string TribuPay::payPageURL(const std::string& path) { return ROHosts::graphURL(path, true); }

void TribuPay::await(ROPayOrderInfo order, bool repair) {
  awaitedOrder_ = std::move(order);
  awaitingRepair_ = repair;
}

bool TribuPay::provesAwaitedOrder(const ROPayOrderInfo& result, bool repair) const {
  // False when no page is awaited, when its result was already taken, or when the result's kind
  // (pay or repair) differs from the page opened.
  if (!awaitedOrder_ || awaitingRepair_ != repair) return false;
  ROPayOrderInfo order = *awaitedOrder_;
  if (payDao_) {
    // With local records the stored order is the reference, so its fields, not the page's, feed
    // the check code.
    order = payDao_->getOrderWithOrderNum(awaitedOrder_->orderNum.value_or(""));
    if (!order.orderNum) return false;  // no longer stored
    const auto& settled = order.payStatusCode;
    // A repair is refused once the stored status is the repaired code; a payment is refused once
    // any non-empty status is stored.
    if (repair ? settled == ROPayPage::kRepairedPayStatusCode : settled && !settled->empty()) return false;
  }
  // Number and amount must both be set and equal, and the result's code must equal the digest of
  // the reference order with the pay password.
  return order.orderNum && result.orderNum == order.orderNum && order.tradingVolume &&
         result.tradingVolume == order.tradingVolume && result.payEncode &&
         *result.payEncode == getPayResultEncodeWithOrder(order, payPassword_);
}

void TribuPay::tribuDialogPaySuccess(const ROPayOrderInfo& order) {
  if (!provesAwaitedOrder(order, false)) {
    tribuDialogPayError(unverifiedPayResult());
    return;
  }
  // Cleared before recording, so a second success for the same page fails the first check in
  // provesAwaitedOrder.
  awaitedOrder_.reset();
  const ROPayOrderInfo stored = recorded(order);
  if (auto listener = delegate()) listener->payDidSuccessWithOrder(stored);
}

void TribuPay::tribuDialogPayError(const ROPayError& error) {
  if (auto listener = delegate()) listener->payDidFailWithError(error);
}

void TribuPay::tribuDialogRepairSuccess(const ROPayOrderInfo& order) {
  if (!provesAwaitedOrder(order, true)) {
    tribuDialogRepairError(unverifiedPayResult());
    return;
  }
  awaitedOrder_.reset();
  const ROPayOrderInfo stored = recorded(order);
  if (auto listener = delegate()) listener->repairOrderDidSuccessWithOrder(stored);
}

void TribuPay::tribuDialogRepairError(const ROPayError& error) {
  if (auto listener = delegate()) listener->repairOrderDidFailWithError(error);
}

}  // namespace talvenor
