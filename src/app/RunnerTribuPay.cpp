/*
 * Carries out the two forms of the sdk tribu-pay command against the older Tribu client's
 * payments. submit builds an order for a whole-number amount and submits it. orders counts the
 * signed-in user's stored orders and asks for the order list. One reporter, handed to each call,
 * prints the outcomes the payments report later.
 */
#include "app/RunnerTribuPay.h"

#include <climits>
#include <cstdint>
#include <sstream>

#include "Tools/share/StrictNumber.h"
#include "app/RunnerUsage.h"
#include "platform/foundation/format.h"
#include "sdk/social/TribuAppKeys.h"
#include "sdk/tribuold/ROPayOrderDao.h"
#include "sdk/tribuold/Tribu.h"
#include "sdk/tribuold/TribuPay.h"
#include "sdk/tribuold/TribuSessionStore.h"

namespace talvenor {

namespace {

// Passed as both text arguments of every submitted order.
constexpr const char* kDescription = "题库会员";

std::string orderLine(const ROPayOrderInfo& order) {
  return platform::format("%@, status %@, code %@", order.orderNum, order.serverOrderStatus, order.payStatusCode);
}

std::string errorLine(const ROPayError& error) { return platform::format("%@ %@", error.errorCode, error.description); }

}  // namespace

// Prints what the payments report.
class RunnerTribuPayReporter final : public TribuPayDelegate {
 public:
  explicit RunnerTribuPayReporter(std::ostream& out) : out_(out) {}

  void payDidSuccessWithOrder(const ROPayOrderInfo& order) override {
    out_ << "tribu-pay: paid " << orderLine(order) << "\n";
  }
  void payDidFailWithError(const ROPayError& error) override {
    out_ << "tribu-pay: payment failed: " << errorLine(error) << "\n";
  }
  void repairOrderDidSuccessWithOrder(const ROPayOrderInfo& order) override {
    out_ << "tribu-pay: repaired " << orderLine(order) << "\n";
  }
  void repairOrderDidFailWithError(const ROPayError& error) override {
    out_ << "tribu-pay: repair failed: " << errorLine(error) << "\n";
  }

 private:
  std::ostream& out_;
};

RunnerTribuPay::RunnerTribuPay(std::ostream& out)
    : out_(out), reporter_(std::make_shared<RunnerTribuPayReporter>(out)) {}

RunnerTribuPay::~RunnerTribuPay() = default;

TribuPay& RunnerTribuPay::pay() {
  // Fetched on first use with the current application's secret key, then kept for later commands.
  if (!pay_) pay_ = Tribu::sharedTribu()->getTribuPayWithSecret(TribuAppKeys::current().secretKey, true);
  return *pay_;
}

RunnerOutcome RunnerTribuPay::run(const std::string& arguments) {
  std::istringstream words(arguments);
  std::string command, amount, more;
  // Reads at most three words. A third word after submit, or a second after orders, makes the line
  // a wrong argument. For example, "submit 100" reads command submit, amount 100 and an empty
  // third word.
  words >> command >> amount >> more;
  if (command == "submit" && more.empty()) {
    // The range 0 to LLONG_MAX keeps the cast to an unsigned 64-bit amount below from wrapping.
    const auto value = readWholeNumber(amount, "amount", 0, LLONG_MAX);
    if (!value.value) return RunnerOutcome::wrongArgument(value.refusal, runner_usage::kSdkTribuPay);
    TribuPay& payments = pay();
    // Read before submitting, since it decides which page the printed line names.
    const bool signedIn = payments.tribu()->isSessionValid();
    const auto orderAmount = static_cast<std::uint64_t>(*value.value);
    const auto order = payments.makePayOrderWithOrderNum(payments.getOrderNumber(), orderAmount,
                                                         std::string(kDescription), std::string(kDescription));
    payments.submitPayOrderWithOrder(order, {}, reporter_);
    // Checked after the order is submitted. A refused status outside test mode prints that line
    // instead of the order line.
    if (TribuPay::payStatus() == TribuPay::kPayStatusRefused && !payments.isTest()) {
      out_ << "tribu-pay: payments are refused for this application\n";
      return RunnerOutcome::done();
    }
    out_ << "tribu-pay: order " << order->orderNum.value_or("") << ", "
         << (signedIn ? "the pay page is shown" : "the login page is shown") << "\n";
    return RunnerOutcome::done();
  }
  if (command == "orders" && amount.empty()) {
    TribuPay& payments = pay();
    if (!payments.payDao()) return RunnerOutcome::failed("the order store could not be opened");
    const auto userId = TribuSessionStore::userId();
    // With no stored user id the count is zero. The count comes from the local order store before
    // the list request goes out.
    const size_t count = userId ? payments.payDao()->queryOrderWithUserID(*userId).size() : 0;
    payments.queryOrderListWithDelegate(reporter_);
    out_ << "tribu-pay: " << count << " orders\n";
    return RunnerOutcome::done();
  }
  // An empty command and an unknown or misshaped one get different reasons, both followed by the
  // usage.
  return RunnerOutcome::wrongArgument(command.empty() ? "no tribu-pay command given" : "tribu-pay takes no such words",
                                      runner_usage::kSdkTribuPay);
}

}  // namespace talvenor
