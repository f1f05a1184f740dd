/*
 * Checks the uncaught-exception handler's alert and how each answer ends the process, by running
 * each case in a forked child and reading the child's wait status in the parent. Button presses
 * are queued on the run loop before the handler is called, because the handler spins that loop
 * while its alert is shown. Quit must end the child with a signal, and Continue must leave the
 * loop running. The last test bounds the backtrace the handler captures and runs in the test
 * process itself.
 */
#include "app/UncaughtExceptionHandler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "platform/foundation/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/presented_alerts.h"
#include "support/forked_child.h"

namespace talvenor::testing {
namespace {

// Presses an alert button from the run loop the handler spins.
void pressLater(const std::string& title) {
  platform::RunLoop::current()->perform(
      [title] { platform::Application::sharedApplication()->presentedAlerts().pressButton(title); });
}

// Hands the exception to the handler where nothing can catch it again, as
// an uncaught exception would be.
void handleUncaught(const platform::Exception& exception) {
  // The noexcept lambda means that an exception escaping the handler calls std::terminate instead
  // of reaching any catch in the test.
  auto handler = std::make_shared<UncaughtExceptionHandler>();
  [&]() noexcept { handler->handleException(exception); }();
}

TEST(UncaughtExceptionHandlerTest, QuitRaisesTheExceptionAgainAndEndsTheProcess) {
  // The child starts with Application::reset so its alert list is fresh before the Quit press is
  // queued.
  const int status = runInChild([] {
    platform::Application::reset();
    pressLater("Quit");
    handleUncaught(platform::Exception(platform::NSRangeException, "index 3 beyond bounds"));
  });
  // An ordinary exception ends the child with SIGABRT. The next test shows that one built from a
  // signal ends it with the signal stored under kUncaughtExceptionHandlerSignalKey instead.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
}

TEST(UncaughtExceptionHandlerTest, ExceptionMadeFromASignalSendsThatSignal) {
  const int status = runInChild([] {
    platform::Application::reset();
    pressLater("Quit");
    auto info = platform::Dictionary::make({{kUncaughtExceptionHandlerSignalKey, SIGSEGV}});
    handleUncaught(platform::Exception(kUncaughtExceptionHandlerSignalExceptionName, "Signal 11 was raised.", info));
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
}

TEST(UncaughtExceptionHandlerTest, ContinueKeepsTheApplicationRunningInsideTheLoop) {
  const int status = runInChild([] {
    platform::Application::reset();
    auto& alerts = platform::Application::sharedApplication()->presentedAlerts();
    // The checks run inside the queued block while the alert is up. Their result leaves the child
    // only through its exit code: 3 if title, buttons and message all match, 4 otherwise.
    platform::RunLoop::current()->perform([&alerts] {
      const auto alert = alerts.front();
      const bool titled = alert && alert->promptTitle() == "Unhandled exception";
      const bool buttons = alert && alert->promptButtonTitles() == std::vector<std::string>{"Quit", "Continue"};
      const bool message = alert && alert->promptMessage() ==
                                        "You can try to continue but the application may be unstable.\n\n"
                                        "Debug details follow:\nbroken\n(null)";
      alerts.pressButton("Continue");
      // Still looping: later work on the run loop runs.
      platform::RunLoop::current()->perform([=] { ::_exit(titled && buttons && message ? 3 : 4); });
    });
    handleUncaught(platform::Exception(platform::NSGenericException, "broken"));
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(UncaughtExceptionHandlerTest, BacktraceGivesAtMostFiveLines) {
  // Only the count is checked, one to five lines, not their text.
  const auto lines = UncaughtExceptionHandler::backtrace();
  EXPECT_LE(lines.size(), 5u);
  EXPECT_FALSE(lines.empty());
}

}  // namespace
}  // namespace talvenor::testing
