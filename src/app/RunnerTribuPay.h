// RunnerTribuPay: the runner's `sdk tribu-pay ...` commands, which drive
// the older Tribu client's payments (TribuPay over the shared Tribu facade,
// with the application's secret and local order records):
//
//   sdk tribu-pay submit AMOUNT
//       makes an order of AMOUNT "部落豆" for the signed-in account and opens
//       the pay page (after the payments' login page when there is no
//       session); prints "tribu-pay: order N, the pay page is shown" (or
//       "... the login page is shown"). The page's links are tapped like
//       any screen's; the outcome prints as "tribu-pay: paid N, status S,
//       code C" or "tribu-pay: payment failed: CODE DESCRIPTION".
//   sdk tribu-pay orders
//       opens the list of the signed-in account's stored orders; prints
//       "tribu-pay: N orders". A row's repair button ("修复订单") opens the
//       repair page; its outcome prints as "tribu-pay: repaired N, ..." or
//       "tribu-pay: repair failed: ...".
//
// Nothing printed holds a token, key, secret or integrity code.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "app/RunnerOutcome.h"

namespace talvenor {

class RunnerTribuPayReporter;
class TribuPay;

class RunnerTribuPay final {
 public:
  explicit RunnerTribuPay(std::ostream& out);
  ~RunnerTribuPay();
  RunnerTribuPay(const RunnerTribuPay&) = delete;
  RunnerTribuPay& operator=(const RunnerTribuPay&) = delete;

  // Runs the words after "sdk tribu-pay"; fails (saying why, with the
  // usage for a wrong argument) for what it cannot do.
  RunnerOutcome run(const std::string& arguments);

 private:
  // The payment object, made on first use (which asks for the payment
  // status once).
  TribuPay& pay();

  std::ostream& out_;
  std::shared_ptr<RunnerTribuPayReporter> reporter_;
  std::shared_ptr<TribuPay> pay_;
};

}  // namespace talvenor
