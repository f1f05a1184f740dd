// Timers on the main loop under the virtual clock: counts, pauses,
// invalidation, user info, and a timer that fell behind.
#include "platform/foundation/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/thread.h"
#include "support/run_until.h"

namespace talvenor::platform {
namespace {

using testing::VirtualClock;
using testing::runFor;
using testing::runUntil;

TEST(Timer, RepeatingTimerFiresOncePerIntervalOfVirtualTime) {
  struct Case {
    const char* name;
    double interval;
    double runSeconds;
    int expectedFirings;
  };
  const Case cases[] = {
      {"quarter-second status ticks over 2.1 s", 0.25, 2.1, 8},
      {"half-second clock over 3.2 s", 0.5, 3.2, 6},
      {"three-second banner over 10 s", 3.0, 10.0, 3},
      {"interval longer than the run", 5.0, 4.9, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualClock clock;
    int firings = 0;
    auto timer = Timer::scheduledTimer(c.interval, true, [&](Timer&) { ++firings; });
    runFor(c.runSeconds);
    EXPECT_EQ(firings, c.expectedFirings);
    EXPECT_TRUE(timer->isValid());
    timer->invalidate();
  }
}

TEST(Timer, OneShotTimerCarriesItsUserInfoAndInvalidatesItself) {
  VirtualClock clock;
  Value seen;
  auto timer = Timer::scheduledTimer(1.5, false, [&](Timer& t) { seen = t.userInfo(); }, Value("advert 7"));
  EXPECT_EQ(timer->timeInterval(), 0);
  ASSERT_TRUE(runUntil([&] { return !seen.isAbsent(); }));
  EXPECT_EQ(seen, Value("advert 7"));
  EXPECT_FALSE(timer->isValid());
}

TEST(Timer, InvalidatedTimerNeverFiresAndDropsItsCallback) {
  VirtualClock clock;
  auto target = std::make_shared<int>(0);
  std::weak_ptr<int> weakTarget = target;
  auto timer = Timer::scheduledTimer(0.5, true, [target](Timer&) { ++*target; });
  target.reset();
  EXPECT_FALSE(weakTarget.expired());  // the timer holds its target
  timer->invalidate();
  EXPECT_TRUE(weakTarget.expired());
  runFor(2);
  EXPECT_FALSE(timer->isValid());
}

TEST(Timer, PausedByDistantFutureAndResumedByANewFireDate) {
  VirtualClock clock;
  int firings = 0;
  auto timer = Timer::scheduledTimer(1.0, true, [&](Timer&) { ++firings; });
  runFor(2.5);
  EXPECT_EQ(firings, 2);
  timer->setFireDate(Date::distantFuture());
  runFor(10);
  EXPECT_EQ(firings, 2);
  timer->setFireDate(Date::now().dateByAddingTimeInterval(3));
  runFor(3.5);
  EXPECT_EQ(firings, 3);
  timer->invalidate();
}

TEST(Timer, FallenBehindFiresOnceAndRestartsFromNow) {
  VirtualClock clock;
  int firings = 0;
  auto timer = Timer::scheduledTimer(1.0, true, [&](Timer&) { ++firings; });
  const double start = Clock::now();
  clock.advance(5.5);  // the loop was busy for five and a half intervals
  RunLoop::main()->runMode(kDefaultRunLoopMode, Date::now(), false);
  EXPECT_EQ(firings, 1);
  EXPECT_NEAR(timer->fireDate().timeIntervalSince1970() - start, 6.5, 1e-6);
  timer->invalidate();
}

TEST(Timer, ATimerMovedLaterByAnEarlierOneWaitsForItsNewDate) {
  VirtualClock clock;
  std::vector<std::string> fired;
  auto later = Timer::create(1.0, false, [&](Timer&) { fired.push_back("moved"); });
  auto earlier = Timer::create(1.0, false, [&](Timer&) {
    fired.push_back("mover");
    later->setFireDate(Date::now().dateByAddingTimeInterval(2));
  });
  RunLoop::main()->addTimer(earlier, kDefaultRunLoopMode);
  RunLoop::main()->addTimer(later, kDefaultRunLoopMode);
  runFor(1.5);
  EXPECT_EQ(fired, std::vector<std::string>{"mover"});
  runFor(2);
  EXPECT_EQ(fired, (std::vector<std::string>{"mover", "moved"}));
}

TEST(Timer, FireRunsTheCallbackAtOnce) {
  int firings = 0;
  auto repeating = Timer::create(60, true, [&](Timer&) { ++firings; });
  repeating->fire();
  EXPECT_TRUE(repeating->isValid());
  auto oneShot = Timer::create(60, false, [&](Timer&) { ++firings; });
  oneShot->fire();
  EXPECT_FALSE(oneShot->isValid());
  oneShot->fire();
  EXPECT_EQ(firings, 2);
}

TEST(Timer, ATimerBelongsToOneLoop) {
  auto timer = Timer::create(60, false, [](Timer&) {});
  RunLoop::main()->addTimer(timer, kDefaultRunLoopMode);
  std::atomic<bool> done{false};
  RunLoopResult otherResult = RunLoopResult::HandledSource;
  auto thread = Thread::detachNewThread("other", [&] {
    RunLoop::current()->addTimer(timer, kDefaultRunLoopMode);  // ignored: it is the main loop's
    otherResult = RunLoop::current()->runMode(kDefaultRunLoopMode, Date::distantFuture());
    done = true;
  });
  ASSERT_TRUE(runUntil([&] { return done.load(); }));
  EXPECT_EQ(otherResult, RunLoopResult::Finished);
  timer->invalidate();
}

}  // namespace
}  // namespace talvenor::platform
