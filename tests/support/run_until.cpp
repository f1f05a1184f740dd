#include "support/run_until.h"

#include <chrono>
#include <memory>

#include "platform/foundation/background_work.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/date.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/run_loop.h"

namespace talvenor::testing {

namespace {
// The longest the loop waits in one turn before the condition is asked
// again, so that a flag set by another thread is seen promptly.
constexpr double kTurnSeconds = 0.005;
}  // namespace

bool runUntil(const std::function<bool()>& condition, double deadlineSeconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(deadlineSeconds));
  auto loop = platform::RunLoop::main();
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    loop->runOnce(platform::kDefaultRunLoopMode, kTurnSeconds);
  }
}

bool runUntilBackgroundWorkEnds(double deadlineSeconds) {
  return runUntil([] { return !platform::BackgroundWork::any(); }, deadlineSeconds);
}

bool settleMainQueue(double deadlineSeconds) {
  // Shared with the marker, which may still run after a deadline has passed.
  auto drained = std::make_shared<bool>(false);
  platform::DispatchQueue::global()->async(
      [drained] { platform::DispatchQueue::main()->async([drained] { *drained = true; }); });
  return runUntil([&] { return *drained; }, deadlineSeconds);
}

void runFor(double seconds) {
  platform::RunLoop::main()->runUntilDate(platform::Date::now().dateByAddingTimeInterval(seconds));
}

VirtualClock::VirtualClock() : wasVirtual_(platform::Clock::isVirtual()) {
  platform::Clock::setVirtual(true);
  platform::RunLoop::wakeUpAll();
}

VirtualClock::~VirtualClock() {
  platform::Clock::setVirtual(wasVirtual_);
  platform::RunLoop::wakeUpAll();
}

void VirtualClock::advance(double seconds) {
  platform::Clock::advance(seconds);
  platform::RunLoop::wakeUpAll();
}

}  // namespace talvenor::testing
