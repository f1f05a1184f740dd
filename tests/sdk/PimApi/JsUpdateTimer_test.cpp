/*
 * Checks JsUpdateTimer's schedule under a virtual clock: the timer must stay quiet until its
 * delay, fire every interval after that, run its block on the queue labelled kQueueLabel, and stop
 * firing once stopped or destroyed. The tests drive the main run loop through serveFor and
 * runUntil so that due work gets a turn. The counters are atomics because the block runs on the
 * timer's queue while the test thread reads them.
 */
#include "sdk/PimApi/JsUpdateTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/run_loop.h"
#include "support/run_until.h"

namespace talvenor::testing {
namespace {

using platform::Date;
using platform::DispatchQueue;

// Spins the main run loop up to a date that many seconds ahead, so any timer due within that span
// gets its turn.
void serveFor(double seconds) {
  platform::RunLoop::main()->runUntilDate(Date::now().dateByAddingTimeInterval(seconds));
}

TEST(JsUpdateTimer, FiresAtTheDelayThenEveryIntervalOnItsQueueUntilStopped) {
  VirtualClock clock;
  const double started = Date::now().timeIntervalSince1970();
  std::atomic<int> firings{0};
  std::atomic<bool> onItsQueue{true};
  std::vector<double> minutes;  // written on the timer's queue, read after it has drained
  std::mutex minutesMutex;
  // Firings are expected at 20, 50 and 80 minutes, so the second argument is the first delay and
  // the first argument is the interval.
  JsUpdateTimer timer(30, 20);
  timer.start([&] {
    const auto current = DispatchQueue::current();
    // The block clears a flag instead of asserting, because it runs off the test thread; the flag
    // is checked once the timer has stopped.
    if (!current || current->label() != JsUpdateTimer::kQueueLabel) onItsQueue = false;
    {
      std::lock_guard<std::mutex> lock(minutesMutex);
      minutes.push_back((Date::now().timeIntervalSince1970() - started) / 60);
    }
    ++firings;
  });
  // Nineteen minutes is one short of the 20-minute delay.
  serveFor(19 * 60);
  EXPECT_EQ(firings, 0) << "not before the delay";
  ASSERT_TRUE(runUntil([&] { return firings == 3; }));
  timer.stop();
  const int seen = firings;
  // Two hours would be four more intervals, none of which may fire.
  serveFor(120 * 60);
  EXPECT_EQ(firings, seen) << "a stopped timer fires no more";
  EXPECT_TRUE(onItsQueue);
  std::lock_guard<std::mutex> lock(minutesMutex);
  ASSERT_EQ(minutes.size(), 3u);
  EXPECT_NEAR(minutes[0], 20, 0.01);
  EXPECT_NEAR(minutes[1], 50, 0.01);
  EXPECT_NEAR(minutes[2], 80, 0.01);
}

TEST(JsUpdateTimer, ADroppedTimerIsCancelled) {
  VirtualClock clock;
  std::atomic<int> firings{0};
  {
    // With interval 1 and delay 0 the timer fires at once; ten idle minutes after leaving the
    // scope would add firings if destruction did not cancel it.
    JsUpdateTimer timer(1, 0);
    timer.start([&] { ++firings; });
    ASSERT_TRUE(runUntil([&] { return firings >= 1; }));
  }
  const int seen = firings;
  serveFor(10 * 60);
  EXPECT_EQ(firings, seen);
}

}  // namespace
}  // namespace talvenor::testing
