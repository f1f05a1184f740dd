// The older Tribu client's delegate protocols: what the facade reports to
// its caller (TribuDelegate) and what the dialog controllers report to the
// facade (RODialogDelegate).
//
// Thread safety: called on the main thread.
#pragma once

#include "platform/foundation/error.h"
#include "sdk/tribuold/ROResponse.h"

namespace talvenor {

namespace platform {
class ViewController;
}

class Tribu;

enum class TribuDelegateMethod {
  RequestDidReturnResponse,
  RequestFailWithError,
  DialogDidCancel,
  DidLogin,
  DidLogout,
  LoginFailWithError,
};

// Every method is optional; the facade asks respondsToMethod before each
// call (all are answered unless overridden). A failure that reaches a
// delegate not answering its method is shown in an alert instead.
class TribuDelegate {
 public:
  virtual ~TribuDelegate() = default;
  virtual bool respondsToMethod(TribuDelegateMethod) const { return true; }

  virtual void tribuRequestDidReturnResponse(Tribu&, const ROResponseRef&) {}
  virtual void tribuRequestFailWithError(Tribu&, const platform::ErrorRef&) {}
  virtual void tribuDialogDidCancel(Tribu&) {}
  virtual void tribuDidLogin(Tribu&) {}
  virtual void tribuDidLogout(Tribu&) {}
  virtual void tribuLoginFailWithError(Tribu&, const platform::ErrorRef&) {}
};

// How a dialog ended.
enum ROOperateType : unsigned { kROOperateFinished = 0, kROOperateFailed = 1, kROOperateCancelled = 2 };

// Told by the web dialog controllers how their page ended; the dialog's
// `response` holds the result or the error.
class RODialogDelegate {
 public:
  virtual ~RODialogDelegate() = default;
  virtual void authDialog(platform::ViewController& dialog, unsigned operateType) { (void)dialog, (void)operateType; }
  virtual void widgetDialog(platform::ViewController& dialog, unsigned operateType) { (void)dialog, (void)operateType; }
};

}  // namespace talvenor
