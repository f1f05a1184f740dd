// The payment module's delegate protocols: what TribuPay reports to the
// application that sells (TribuPayDelegate), what the pay pages report to
// TribuPay (TribuPayDialogDelegate) and what the order lists ask of it
// (TribuCheckDialogDelegate). Every method is optional: the defaults do
// nothing, which is what a delegate without the method gets.
//
// Thread safety: called on the main thread.
#pragma once

#include "sdk/tribuold/ROPayError.h"
#include "sdk/tribuold/ROPayOrderDao.h"

namespace talvenor {

namespace platform {
class ViewController;
}

class TribuPayDelegate {
 public:
  virtual ~TribuPayDelegate() = default;
  virtual void payDidSuccessWithOrder(const ROPayOrderInfo& order) { (void)order; }
  virtual void payDidFailWithError(const ROPayError& error) { (void)error; }
  virtual void repairOrderDidSuccessWithOrder(const ROPayOrderInfo& order) { (void)order; }
  virtual void repairOrderDidFailWithError(const ROPayError& error) { (void)error; }
};

class TribuPayDialogDelegate {
 public:
  virtual ~TribuPayDialogDelegate() = default;
  virtual void tribuDialogPaySuccess(const ROPayOrderInfo& order) { (void)order; }
  virtual void tribuDialogPayError(const ROPayError& error) { (void)error; }
  virtual void tribuDialogRepairSuccess(const ROPayOrderInfo& order) { (void)order; }
  virtual void tribuDialogRepairError(const ROPayError& error) { (void)error; }
};

class TribuCheckDialogDelegate {
 public:
  virtual ~TribuCheckDialogDelegate() = default;
  // `listController` is the order list asking (a ROCheckDialogViewController
  // or a ROCheckNavigationViewController).
  virtual void tribuRepairOrder(const ROPayOrderInfo& order, platform::ViewController& listController) {
    (void)order, (void)listController;
  }
};

}  // namespace talvenor
