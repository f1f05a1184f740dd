// The run loop: delayed calls, modes, nested runs, stop, sources and the
// virtual clock, driven on the test's main thread.
#include "platform/foundation/run_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/foundation/background_work.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/thread.h"
#include "platform/foundation/timer.h"
#include "support/run_until.h"

namespace talvenor::platform {
namespace {

using testing::VirtualClock;
using testing::runUntil;

// This mode is outside the common set, so a run in it serves only what was added to it by name.
const RunLoopMode kPrivateMode = "WireHTTPRequestRunLoopMode";

// Distinct addresses that stand for the receivers of delayed calls.
int targetA, targetB;

TEST(RunLoopDelayedCalls, RunInTimeOrderAndCancelledOnesNeverRun) {
  VirtualClock clock;
  std::vector<std::string> ran;
  // Each recorder copies its name but shares ran, so every call appends to one list in the order
  // the calls fire.
  auto record = [&](std::string name) { return [&ran, name] { ran.push_back(name); }; };

  RunLoop::performAfterDelay(&targetA, "third", Value(), 0.3, record("third"));
  RunLoop::performAfterDelay(&targetA, "first", Value(), 0.1, record("first"));
  RunLoop::performAfterDelay(&targetB, "cancelled", Value("x"), 0.2, record("cancelled"));
  RunLoop::performAfterDelay(&targetA, "second", Value(), 0.2, record("second"));
  RunLoop::performAfterDelay(&targetA, "kept", Value("y"), 0.25, record("kept: other object"));
  RunLoop::performAfterDelay(&targetB, "gone", Value(), 0.4, record("gone: whole target"));

  // A cancel removes only requests whose target, selector and object all match. "cancelled" goes,
  // while "kept" stays because its object "y" differs from "z".
  RunLoop::cancelPreviousPerformRequests(&targetB, "cancelled", Value("x"));
  RunLoop::cancelPreviousPerformRequests(&targetA, "kept", Value("z"));  // object differs: stays
  const double start = Clock::now();
  RunLoop::performAfterDelay(&targetA, "last", Value(), 1.0, record("last"));
  // With no selector given, every remaining request of targetB goes, "gone" among them.
  RunLoop::cancelPreviousPerformRequests(&targetB);

  // By delay the survivors fire at 0.1, 0.2, 0.25, 0.3 and 1.0, which is the expected order.
  ASSERT_TRUE(runUntil([&] { return ran.size() == 5; }));
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "kept: other object", "third", "last"}));
  EXPECT_NEAR(Clock::now() - start, 1.0, 1e-6);  // virtual time moved exactly to the last call
}

TEST(RunLoopDelayedCalls, EqualDelaysRunInTheOrderTheyWereMade) {
  VirtualClock clock;
  std::vector<int> ran;
  // All five share one delay, so only the order they were scheduled in can decide when they run.
  for (int i = 0; i < 5; ++i) RunLoop::performAfterDelay(&targetA, "step", Value(i), 0.5, [&ran, i] { ran.push_back(i); });
  ASSERT_TRUE(runUntil([&] { return ran.size() == 5; }));
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(RunLoopModes, NestedRunInPrivateModeFiresOnlyItsOwnItemsAndStopEndsIt) {
  VirtualClock clock;
  auto loop = RunLoop::current();
  std::vector<std::string> events;
  RunLoopResult nestedResult = RunLoopResult::Finished;

  auto defaultTimer = Timer::scheduledTimer(0.1, false, [&](Timer&) { events.push_back("default timer"); });
  RunLoop::performAfterDelay(&targetA, "defaultCall", Value(), 0.05, [&] { events.push_back("default call"); });
  // A perform with no mode list still reaches the default-mode run. It fires first because it was
  // queued before the nested run.
  loop->perform([&] { events.push_back("common call"); });

  // A private-mode timer plays the part of the exchange: it completes and
  // stops the loop, as a synchronous request does.
  auto privateTimer = Timer::create(0.5, false, [&](Timer&) {
    events.push_back("private timer");
    RunLoop::current()->stop();
  });
  // The timer is added only under the private mode, so it is the one thing the nested run can
  // fire.
  loop->addTimer(privateTimer, kPrivateMode);

  loop->perform(
      [&] {
        events.push_back("nested run begins");
        // During this run the default call and timer, due at 0.05 and 0.1, keep waiting even
        // though virtual time reaches 0.5. The timer's stop then ends the run with Stopped rather
        // than at the distant date.
        nestedResult = RunLoop::current()->runMode(kPrivateMode, Date::distantFuture());
        events.push_back("nested run ended");
      },
      {kDefaultRunLoopMode});

  // Back in the default mode both are overdue and fire in due order, call before timer, which
  // brings the list to six events.
  ASSERT_TRUE(runUntil([&] { return events.size() == 6; }));
  EXPECT_EQ(nestedResult, RunLoopResult::Stopped);
  EXPECT_EQ(events, (std::vector<std::string>{"common call", "nested run begins", "private timer", "nested run ended",
                                              "default call", "default timer"}));
}

TEST(RunLoopModes, CommonModesReachAModeAddedToTheSet) {
  auto loop = RunLoop::current();
  const RunLoopMode tracking = "UITrackingRunLoopMode";
  // Once the mode joins the common set, items scheduled for kRunLoopCommonModes also belong to it.
  loop->addCommonMode(tracking);
  bool ran = false;
  loop->perform([&] { ran = true; }, {kRunLoopCommonModes});
  // The true argument returns the run after one source is handled, so it ends with HandledSource
  // well before the one-second limit.
  EXPECT_EQ(loop->runMode(tracking, Date::now().dateByAddingTimeInterval(1), true), RunLoopResult::HandledSource);
  EXPECT_TRUE(ran);
}

TEST(RunLoopRuns, ResultsOfARunInAMode) {
  auto loop = RunLoop::current();
  // An empty mode returns at once.
  EXPECT_EQ(loop->runMode("EmptyMode", Date::distantFuture()), RunLoopResult::Finished);
  // runModeBeforeDate answers false when the mode has nothing to wait on.
  EXPECT_FALSE(loop->runModeBeforeDate("EmptyMode", Date::distantFuture()));

  // A stop made while the loop is not running ends the next run at once.
  loop->stop();
  EXPECT_EQ(loop->runMode(kDefaultRunLoopMode, Date::distantFuture()), RunLoopResult::Stopped);

  // A mode with only a far-off timer times out at the limit.
  auto far = Timer::create(3600, false, [](Timer&) {});
  loop->addTimer(far, "TimerMode");
  // The timer keeps the mode non-empty, and a limit of now ends the run long before the hour-long
  // timer is due.
  EXPECT_EQ(loop->runMode("TimerMode", Date::now()), RunLoopResult::TimedOut);
  far->invalidate();
  // An invalidated timer leaves the mode, which is then empty and finishes at once.
  EXPECT_EQ(loop->runMode("TimerMode", Date::distantFuture()), RunLoopResult::Finished);

  // A call returns the run when the caller asked for that.
  bool ran = false;
  loop->perform([&] { ran = true; }, {"CallMode"});
  EXPECT_EQ(loop->runMode("CallMode", Date::distantFuture(), true), RunLoopResult::HandledSource);
  EXPECT_TRUE(ran);
  // Outside any run the current mode reads as an empty string.
  EXPECT_EQ(loop->currentMode(), "");
}

TEST(RunLoopSources, SignalFromAnotherThreadFiresTheSourceOnTheLoopThread) {
  auto loop = RunLoop::current();
  std::atomic<int> fired{0};
  bool onLoopThread = false;
  auto source = RunLoopSource::create([&] {
    onLoopThread = Thread::isMainThread();
    ++fired;
  });
  loop->addSource(source, "StreamMode");
  // The worker holds its own copy of the shared pointer, so the source stays alive while the
  // worker signals it.
  auto worker = Thread::detachNewThread("signaller", [source] { source->signal(); });
  // The handler runs on the loop's thread, here the test's main thread, and not on the worker that
  // signalled. The run returns as soon as the handler has run.
  EXPECT_EQ(loop->runMode("StreamMode", Date::now().dateByAddingTimeInterval(10), true),
            RunLoopResult::HandledSource);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(onLoopThread);

  loop->removeSource(source, "StreamMode");
  EXPECT_FALSE(loop->containsSource(source, "StreamMode"));
  // With the source removed the mode is empty, so the run finishes at once.
  EXPECT_EQ(loop->runMode("StreamMode", Date::distantFuture()), RunLoopResult::Finished);
}

TEST(RunLoopSources, ASourceThatNeverFiresKeepsAThreadRunningUntilStopped) {
  std::atomic<bool> returned{false};
  std::atomic<bool> served{false};
  auto thread = Thread::create("network", [&] {
    // A source with no handler never fires, but it keeps the default mode non-empty, so run() does
    // not return on its own.
    RunLoop::current()->addSource(RunLoopSource::create(), kDefaultRunLoopMode);
    RunLoop::current()->run();
    returned = true;
  });
  thread->start();
  // The true flag waits until the call is served. returned still reading false afterwards shows
  // the loop kept running after serving it.
  performOnThread(thread, [&] { served = true; }, true);
  EXPECT_TRUE(served);
  EXPECT_FALSE(returned);
  // The stop is sent without waiting, and the thread's run returns once the stop is served.
  performOnThread(thread, [] { RunLoop::current()->stop(); }, false);
  EXPECT_TRUE(runUntil([&] { return returned.load(); }));
}

TEST(RunLoopSources, ALoopReturnsWhenItsOnlySourceGoes) {
  auto source = RunLoopSource::create();
  auto started = DispatchSemaphore::create(0);
  std::atomic<bool> returned{false};
  Thread::detachNewThread("worker", [&] {
    RunLoop::current()->addSource(source, kDefaultRunLoopMode);
    started->signal();
    RunLoop::current()->run();
    returned = true;
  });
  // Waiting for the signal makes sure the source is already in the worker's loop before it is
  // invalidated.
  ASSERT_TRUE(started->wait(10));
  source->invalidate();  // from another thread
  EXPECT_TRUE(runUntil([&] { return returned.load(); }));
}

TEST(RunLoopSources, AnInvalidatedSourceLeavesItsLoopsAndNeverFires) {
  auto loop = RunLoop::current();
  int fired = 0;
  auto source = RunLoopSource::create([&] { ++fired; });
  loop->addSource(source, "StreamMode");
  source->signal();
  // Invalidating after a signal drops the pending fire and takes the source out of the loop.
  source->invalidate();
  EXPECT_FALSE(source->isValid());
  EXPECT_EQ(loop->runMode("StreamMode", Date::distantFuture()), RunLoopResult::Finished);
  EXPECT_EQ(fired, 0);
}

TEST(RunLoopVirtualClock, TheMainLoopMovesTimeToTheEndOfATimedRun) {
  VirtualClock clock;
  const double start = Clock::now();
  // With nothing scheduled, the virtual clock jumps straight to the run's limit instead of waiting
  // thirty real seconds.
  RunLoop::main()->runUntilDate(Date::now().dateByAddingTimeInterval(30));
  EXPECT_NEAR(Clock::now() - start, 30, 1e-6);
}

TEST(RunLoopVirtualClock, TimeWaitsForWorkInFlightOnOtherThreads) {
  VirtualClock clock;
  const double start = Clock::now();
  std::vector<std::string> order;
  RunLoop::performAfterDelay(&targetA, "timeout", Value(), 5, [&] { order.push_back("timeout"); });
  auto release = DispatchSemaphore::create(0);
  // Work on the global queue counts as in flight, and the virtual clock does not advance while any
  // is in flight.
  DispatchQueue::global()->async([&, release] {
    release->wait(10);
    DispatchQueue::main()->async([&] { order.push_back("reply"); });
  });
  // Three short turns let the loop look for due work while the worker is still blocked on the
  // semaphore.
  for (int turn = 0; turn < 3; ++turn) RunLoop::main()->runOnce(kDefaultRunLoopMode, 0.01);
  EXPECT_EQ(Clock::now(), start);  // the worker is busy: time stands still
  release->signal();
  ASSERT_TRUE(runUntil([&] { return order.size() == 2; }));
  // Because time was held, the reply arrives before the five-second timeout, even though the
  // worker stayed blocked over several turns.
  EXPECT_EQ(order, (std::vector<std::string>{"reply", "timeout"}));
}

TEST(RunLoopVirtualClock, AnIdleLoopWithNothingScheduledLeavesTimeWhereItIs) {
  VirtualClock clock;
  const double start = Clock::now();
  // None of these short turns has a due time to jump to, so virtual time stays where it was.
  for (int turn = 0; turn < 3; ++turn) RunLoop::main()->runOnce(kDefaultRunLoopMode, 0.01);
  EXPECT_EQ(Clock::now(), start);
  // A timer set afterwards still comes due when its time is reached.
  bool fired = false;
  RunLoop::performAfterDelay(&targetA, "later", Value(), 5, [&] { fired = true; });
  ASSERT_TRUE(runUntil([&] { return fired; }));
  EXPECT_NEAR(Clock::now() - start, 5, 1e-6);
}

TEST(RunLoopVirtualClock, ARealTimeCapEndsARunHeldByWorkInFlight) {
  VirtualClock clock;
  const double start = Clock::now();
  RunLoop::performAfterDelay(&targetA, "timeout", Value(), 5, [] {});
  // The scope marks work as in flight for as long as it lives, and it outlives the run below.
  BackgroundWork::Scope transferThatNeverEnds;
  const Date limit = Date::now().dateByAddingTimeInterval(1);
  // The last argument caps the run in real seconds. Since the scope holds time still, only that
  // cap can end the run, and it reports TimedOut.
  EXPECT_EQ(RunLoop::main()->runMode(kDefaultRunLoopMode, limit, false, 0.05), RunLoopResult::TimedOut);
  EXPECT_EQ(Clock::now(), start);  // time held where it stood
  // Cancelling the five-second call keeps it from firing in a later test on the same loop.
  RunLoop::cancelPreviousPerformRequests(&targetA);
}

}  // namespace
}  // namespace talvenor::platform

namespace talvenor::platform {
namespace {

TEST(RunLoopQuiet, QuietMeansNothingQueuedAndNothingDueWithinTheHorizon) {
  testing::VirtualClock clock;
  auto loop = RunLoop::main();
  struct Case {
    const char* name;
    std::function<std::shared_ptr<Timer>()> arrange;
    bool quiet;
  };
  const Case cases[] = {
      {"nothing scheduled", [] { return nullptr; }, true},
      {"a call queued", [&] { loop->perform([] {}); return nullptr; }, false},
      {"a timer due within the horizon", [] { return Timer::scheduledTimer(0.5, false, [](Timer&) {}); }, false},
      {"a timer due after the horizon", [] { return Timer::scheduledTimer(2, false, [](Timer&) {}); }, true},
      {"a timer due in another mode",
       [&] {
         auto timer = Timer::create(0.1, false, [](Timer&) {});
         loop->addTimer(timer, "QuietTestMode");
         return timer;
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto timer = c.arrange();
    // The horizon is 0.8 seconds. A timer due at 0.5 falls inside it and makes the loop busy, one
    // due at 2 falls outside it, and one in another mode is not counted.
    EXPECT_EQ(loop->isQuiet(kDefaultRunLoopMode, 0.8), c.quiet);
    // Invalidating the case's timer and serving any queued call makes the loop quiet again, so
    // each case starts from the state the first case checks.
    if (timer) timer->invalidate();
    loop->runOnce(kDefaultRunLoopMode, 0);  // serves a queued call
    EXPECT_TRUE(loop->isQuiet(kDefaultRunLoopMode, 0.8));
  }
}

}  // namespace
}  // namespace talvenor::platform
