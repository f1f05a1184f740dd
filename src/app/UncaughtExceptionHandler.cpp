/*
 * Shows an uncaught exception in a quit-or-continue alert, keeps the raising thread's run loop
 * turning until the user quits, then ends the process with default handling restored.
 * handleException drives this flow. alertViewClickedButtonAtIndex, the alert's delegate callback,
 * sets dismissed_, the only state the wait loop reads. backtrace is a separate static helper that
 * returns a few symbolised stack lines.
 */
#include "app/UncaughtExceptionHandler.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>

#include "platform/foundation/bundle.h"
#include "platform/foundation/format.h"
#include "platform/foundation/run_loop.h"

namespace talvenor {

namespace {

constexpr int kMaximumFrames = 128;
constexpr int kSkippedFrames = 4;
constexpr int kReportedFrames = 5;
constexpr double kWaitSlice = 0.001;  // seconds per run of each mode
constexpr int kFatalSignals[] = {SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGPIPE};

std::string localized(const char* text) {
  return platform::Bundle::mainBundle()->localizedStringForKey(text, "", "");
}

// Puts the default handling of uncaught exceptions and fatal signals back.
void restoreDefaultHandling() {
  std::set_terminate(nullptr);
  for (int signalNumber : kFatalSignals) ::signal(signalNumber, SIG_DFL);
}

}  // namespace

std::vector<std::string> UncaughtExceptionHandler::backtrace() {
  void* frames[kMaximumFrames];
  const int count = ::backtrace(frames, kMaximumFrames);
  char** symbols = ::backtrace_symbols(frames, count);
  std::vector<std::string> lines;
  if (!symbols) return lines;
  // Only frames that exist are copied. With 6 captured, lines come from frames 4 and 5, and 4 or
  // fewer captured gives an empty list.
  for (int i = kSkippedFrames; i < count && i < kSkippedFrames + kReportedFrames; ++i) lines.emplace_back(symbols[i]);
  // backtrace_symbols returns one malloc'd block holding the array and its strings, so a single
  // free releases it after the strings are copied.
  std::free(symbols);
  return lines;
}

void UncaughtExceptionHandler::handleException(const platform::Exception& exception) {
  validateAndSaveCriticalApplicationData();

  platform::Value addresses;
  if (exception.userInfo()) addresses = exception.userInfo()->objectForKey(kUncaughtExceptionHandlerAddressesKey);
  const std::string message = platform::format(
      localized("You can try to continue but the application may be unstable.\n\nDebug details follow:\n%@\n%@"),
      exception.reason(), addresses);
  auto alert =
      std::make_shared<platform::AlertView>(localized("Unhandled exception"), message, weak_from_this(),
                                            localized("Quit"), std::vector<std::string>{localized("Continue")});
  alert->show();

  auto loop = platform::RunLoop::current();
  // Each pass runs every mode but the common-modes pseudo mode for 1 ms, so sources of any mode
  // keep firing while the thread waits. The check after each mode ends the wait within one slice
  // of the tap.
  while (!dismissed_) {
    for (const platform::RunLoopMode& mode : loop->allModes()) {
      if (mode == platform::kRunLoopCommonModes) continue;
      loop->runMode(mode, platform::Date::now().dateByAddingTimeInterval(kWaitSlice));
      if (dismissed_) break;
    }
  }

  // Defaults go back first, so the signal or exception raised below meets the default handling.
  restoreDefaultHandling();
  if (exception.name() == kUncaughtExceptionHandlerSignalExceptionName) {
    const int signalNumber =
        exception.userInfo() ? exception.userInfo()->objectForKey(kUncaughtExceptionHandlerSignalKey).intValue() : 0;
    ::kill(::getpid(), signalNumber);
    return;
  }
  throw exception;
}

void UncaughtExceptionHandler::alertViewClickedButtonAtIndex(platform::AlertView&, long buttonIndex) {
  // Any other index ("Continue") leaves dismissed_ false, so the loop keeps waiting.
  if (buttonIndex == 0) dismissed_ = true;
}

}  // namespace talvenor
