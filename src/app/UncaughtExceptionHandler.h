// The uncaught-exception alert: shows an exception that nobody caught in
// an alert, lets the user quit or try to continue, and keeps the thread's
// run loop turning meanwhile. Choosing "Quit" puts the default handling of
// uncaught exceptions and fatal signals back and raises the exception (or
// sends the signal it was made from) again, which ends the process.
//
// Nothing installs the handler; a crash reporter would call
// handleException from its terminate or signal hook.
//
// Thread safety: handleException runs on the thread that raised the
// exception and spins that thread's run loop; the alert is meant for the
// main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/ui/alert_view.h"

namespace talvenor {

// The name of exceptions made from signals, and the user-info keys.
inline constexpr const char* kUncaughtExceptionHandlerSignalExceptionName =
    "UncaughtExceptionHandlerSignalExceptionName";
inline constexpr const char* kUncaughtExceptionHandlerSignalKey = "UncaughtExceptionHandlerSignalKey";
inline constexpr const char* kUncaughtExceptionHandlerAddressesKey = "UncaughtExceptionHandlerAddressesKey";

class UncaughtExceptionHandler final : public platform::AlertViewDelegate,
                                       public std::enable_shared_from_this<UncaughtExceptionHandler> {
 public:
  // Up to five lines describing the caller's stack: frames 4 to 8 of at
  // most 128 captured.
  static std::vector<std::string> backtrace();

  // Shows the alert and serves the run loop in every mode, 1 ms at a time,
  // until the user quits; then ends the process as the file comment says.
  // REQUIRES: owned by a shared_ptr (the alert holds its delegate weakly).
  void handleException(const platform::Exception& exception);

  // Button 0 ("Quit") ends the wait.
  void alertViewClickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) override;
  // A hook for saving what must survive a crash; nothing to save here.
  void validateAndSaveCriticalApplicationData() {}

  bool dismissed() const { return dismissed_; }

 private:
  bool dismissed_ = false;
};

}  // namespace talvenor
