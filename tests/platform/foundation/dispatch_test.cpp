// Dispatch queues, groups, semaphores, once and timer sources. Waits are on
// groups, semaphores or the main loop, each with a deadline.
#include "platform/foundation/dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/thread.h"
#include "platform/foundation/timer.h"
#include "support/run_until.h"

namespace talvenor::platform {
namespace {

using testing::VirtualClock;
using testing::runUntil;

// Every wait in this file is bounded by this, so a queue that never runs a block fails the
// assertion instead of hanging the test run.
constexpr double kDeadline = talvenor::testing::kHangSeconds;

// Counts blocks running at once and remembers the most seen.
class Overlap final {
 public:
  // Bumps the running count, then raises most_ to it with a compare-exchange loop; a failed
  // exchange reloads seen, so the loop stops once most_ is already at least now and most_ only
  // grows. E.g. two blocks entering together get now 1 and 2, and most_ ends at 2 whichever
  // exchange lands first.
  void enter() {
    const int now = ++running_;
    int seen = most_.load();
    while (now > seen && !most_.compare_exchange_weak(seen, now)) {
    }
  }
  void leave() { --running_; }
  int running() const { return running_; }
  int most() const { return most_; }

 private:
  // Blocks currently between enter and leave.
  std::atomic<int> running_{0};
  // Highest value running_ has reached; never lowered.
  std::atomic<int> most_{0};
};

// Sends n blocks that each wait until all n have arrived: they can only all
// finish when the queue runs them at the same time.
bool meetTogether(const std::shared_ptr<DispatchQueue>& queue, int n) {
  // The group tracks all n blocks, and the semaphore starts at zero, so no block gets past its
  // wait until the last arrival hands out permits.
  auto group = DispatchGroup::create();
  auto allIn = DispatchSemaphore::create(0);
  auto arrived = std::make_shared<std::atomic<int>>(0);
  auto met = std::make_shared<std::atomic<int>>(0);
  for (int i = 0; i < n; ++i) {
    group->async(queue, [=] {
      // Only the block that brings the count to n signals, once for each block including itself;
      // on a queue that runs one block at a time the first block waits alone until its deadline
      // and met stays below n.
      if (++*arrived == n) {
        for (int k = 0; k < n; ++k) allIn->signal();
      }
      if (allIn->wait(kDeadline)) ++*met;
    });
  }
  // True only if every block got through before its own deadline, which needs all n to have been
  // running together.
  return group->wait(kDeadline) && *met == n;
}

TEST(DispatchQueue, SerialQueueRunsBlocksOneAtATimeInOrder) {
  auto queue = DispatchQueue::create("com.quillbarn.RemoteImageCache");
  EXPECT_EQ(queue->label(), "com.quillbarn.RemoteImageCache");
  std::mutex mutex;
  std::vector<int> order;
  Overlap overlap;
  auto group = DispatchGroup::create();
  // 200 blocks submitted from one thread; the serial queue must run them in that order with never
  // two at once, so most() stays 1.
  for (int i = 0; i < 200; ++i) {
    group->async(queue, [&, i] {
      overlap.enter();
      {
        std::lock_guard lock(mutex);
        order.push_back(i);
      }
      overlap.leave();
    });
  }
  ASSERT_TRUE(group->wait(kDeadline));
  EXPECT_EQ(overlap.most(), 1);
  std::vector<int> expected;
  for (int i = 0; i < 200; ++i) expected.push_back(i);
  EXPECT_EQ(order, expected);
}

TEST(DispatchQueue, SyncRunsOnTheCallerAfterEarlierBlocksAndSeesTheQueueAsCurrent) {
  auto queue = DispatchQueue::create("sqlkit.test.db");
  std::vector<std::string> order;  // guarded by the queue itself
  // The earlier async block waits on this gate, so the sync block must still queue behind it
  // rather than run first.
  auto gate = DispatchSemaphore::create(0);
  queue->async([&] {
    gate->wait(kDeadline);
    order.push_back("async");
  });
  bool current = false;
  std::shared_ptr<Thread> runner;
  gate->signal();
  queue->sync([&] {
    order.push_back("sync");
    current = queue->isCurrent();
    // Recorded to check that sync runs the block on the calling thread, not on a worker.
    runner = Thread::current();
  });
  EXPECT_EQ(order, (std::vector<std::string>{"async", "sync"}));
  EXPECT_TRUE(current);
  EXPECT_EQ(runner, Thread::current());
  // Once sync returns, the caller is no longer on the queue.
  EXPECT_FALSE(queue->isCurrent());
}

TEST(DispatchQueue, SyncBetweenDifferentQueuesDoesNotDeadlock) {
  auto store = DispatchQueue::create("MX4PCStatStore");
  auto dispatcher = DispatchQueue::create("MX4PCHttpDispatcher");
  std::atomic<int> value{0};
  auto done = DispatchSemaphore::create(0);
  // Sync from inside another serial queue's block: store runs the block while dispatcher's block
  // is blocked waiting for it.
  dispatcher->async([&] {
    store->sync([&] {
      dispatcher->isCurrent() ? value = 1 : value = -1;  // the caller's queue stays held
      // Checked after the dispatcher check, so a missing store context overrides the result with
      // -2, distinct from -1.
      if (!store->isCurrent()) value = -2;
    });
    done->signal();
  });
  ASSERT_TRUE(done->wait(kDeadline));
  EXPECT_EQ(value, 1);
}

TEST(DispatchQueue, BarrierBlockRunsAloneAndHoldsBackLaterBlocks) {
  auto queue = DispatchQueue::create("com.quillbarn.barrier", DispatchQueue::Kind::Concurrent);
  Overlap overlap;
  std::atomic<bool> barrierSawOthers{false};
  std::atomic<bool> barrierDone{false};
  std::atomic<int> laterStartedBeforeBarrierEnded{0};
  auto group = DispatchGroup::create();
  auto release = DispatchSemaphore::create(0);
  // Four blocks that hold inside the queue until released, so the barrier is submitted while they
  // may still be running.
  for (int i = 0; i < 4; ++i) {
    group->async(queue, [&] {
      overlap.enter();
      release->wait(kDeadline);
      overlap.leave();
    });
  }
  // The barrier is not submitted through the group, so it enters by hand and leaves from inside
  // the block, and the group wait also covers it.
  group->enter();
  queue->barrierAsync([&] {
    // Any earlier block still between enter and leave here means the barrier started too early.
    if (overlap.running() != 0) barrierSawOthers = true;
    overlap.enter();
    overlap.leave();
    barrierDone = true;
    group->leave();
  });
  // Submitted after the barrier, these must not start until it has finished.
  for (int i = 0; i < 4; ++i) {
    group->async(queue, [&] {
      if (!barrierDone) ++laterStartedBeforeBarrierEnded;
    });
  }
  // The held blocks are released only after the barrier and the later blocks are all queued.
  for (int i = 0; i < 4; ++i) release->signal();
  ASSERT_TRUE(group->wait(kDeadline));
  EXPECT_FALSE(barrierSawOthers);
  EXPECT_EQ(laterStartedBeforeBarrierEnded, 0);
  // Only asks that something ran; the held blocks are not required to overlap here.
  EXPECT_GE(overlap.most(), 1);
}

TEST(DispatchQueue, ConcurrentQueuesRunBlocksTogether) {
  struct Case {
    const char* name;
    std::shared_ptr<DispatchQueue> queue;
  };
  // A private concurrent queue and every global priority must each let three blocks meet.
  const Case cases[] = {
      {"private concurrent", DispatchQueue::create("processing", DispatchQueue::Kind::Concurrent)},
      {"global high", DispatchQueue::global(DispatchQueue::Priority::High)},
      {"global default", DispatchQueue::global(DispatchQueue::Priority::Default)},
      {"global low", DispatchQueue::global(DispatchQueue::Priority::Low)},
      {"global background", DispatchQueue::global(DispatchQueue::Priority::Background)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.queue->kind(), DispatchQueue::Kind::Concurrent);
    EXPECT_TRUE(meetTogether(c.queue, 3));
  }
  // global() with no argument gives the same object as the Default priority queue.
  EXPECT_EQ(DispatchQueue::global(), DispatchQueue::global(DispatchQueue::Priority::Default));
}

TEST(DispatchQueue, BarrierSyncWaitsForRunningBlocks) {
  auto queue = DispatchQueue::create("callbacks", DispatchQueue::Kind::Concurrent);
  std::atomic<bool> readerDone{false};
  auto readerStarted = DispatchSemaphore::create(0);
  auto release = DispatchSemaphore::create(0);
  queue->async([&] {
    readerStarted->signal();
    release->wait(kDeadline);
    readerDone = true;
  });
  // Ensures the block is running before the barrier is submitted, so the barrier has a running
  // block to wait for.
  ASSERT_TRUE(readerStarted->wait(kDeadline));
  release->signal();
  bool sawReaderDone = false;
  // barrierSync runs its block only after the running block has finished, so it must see
  // readerDone set.
  queue->barrierSync([&] { sawReaderDone = readerDone; });
  EXPECT_TRUE(sawReaderDone);
}

TEST(DispatchQueue, MainQueueRunsOnTheMainLoopInOrder) {
  std::vector<int> order;
  bool allOnMain = true;
  bool mainIsCurrent = true;
  auto done = std::make_shared<std::atomic<bool>>(false);
  // Blocks are posted to main from a worker thread, so their order on main depends only on the
  // main queue keeping submission order.
  DispatchQueue::global()->async([&, done] {
    for (int i = 0; i < 10; ++i) {
      DispatchQueue::main()->async([&, i] {
        allOnMain = allOnMain && Thread::isMainThread();
        mainIsCurrent = mainIsCurrent && DispatchQueue::main()->isCurrent();
        order.push_back(i);
      });
    }
    *done = true;
  });
  // Main queue blocks run only while runUntil turns the main loop, until the predicate holds or
  // the deadline passes.
  ASSERT_TRUE(runUntil([&] { return order.size() == 10; }));
  EXPECT_TRUE(allOnMain);
  EXPECT_TRUE(mainIsCurrent);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // Also waits for the worker to finish, since its blocks refer to this test's locals.
  EXPECT_TRUE(runUntil([&] { return done->load(); }));
}

TEST(DispatchQueue, SyncToMainFromAWorkerRunsOnTheMainLoop) {
  std::atomic<bool> finished{false};
  bool ranOnMain = false;
  DispatchQueue::global(DispatchQueue::Priority::High)->async([&] {
    // The worker stays blocked in sync until the main loop, turned by runUntil below, runs the
    // block; without those turns it would wait forever.
    DispatchQueue::main()->sync([&] { ranOnMain = Thread::isMainThread(); });
    finished = true;
  });
  ASSERT_TRUE(runUntil([&] { return finished.load(); }));
  EXPECT_TRUE(ranOnMain);
}

TEST(DispatchQueue, AfterRunsOnceTheClockHasMoved) {
  VirtualClock clock;
  std::vector<std::string> order;
  const double start = Clock::now();
  DispatchQueue::main()->after(1.2, [&] { order.push_back("1.2 s"); });
  // Submitted after the 1.2 s block but due earlier, so it must run first: after orders by due
  // time, not submission.
  DispatchQueue::main()->after(0.3, [&] { order.push_back("0.3 s"); });
  auto serial = DispatchQueue::create("later");
  std::atomic<bool> serialRan{false};
  // A private serial queue too; its 5 s delay is the latest, so the clock must end 5 s past start,
  // within 1e-6.
  serial->after(5, [&] { serialRan = true; });
  ASSERT_TRUE(runUntil([&] { return order.size() == 2 && serialRan; }));
  EXPECT_EQ(order, (std::vector<std::string>{"0.3 s", "1.2 s"}));
  EXPECT_NEAR(Clock::now() - start, 5, 1e-6);
}

TEST(DispatchQueue, SuspendedQueueHoldsItsBlocksUntilResumed) {
  auto queue = DispatchQueue::create("held");
  std::atomic<int> ran{0};
  // Suspended before any block is queued, so none of the three may start.
  queue->suspend();
  for (int i = 0; i < 3; ++i) queue->async([&] { ++ran; });
  auto probe = DispatchSemaphore::create(0);
  DispatchQueue::global()->async([&] { probe->signal(); });  // the pool is live meanwhile
  // The pool has just run a block, so zero runs here comes from the suspension, not idle workers.
  ASSERT_TRUE(probe->wait(kDeadline));
  EXPECT_EQ(ran, 0);
  queue->resume();
  auto done = DispatchSemaphore::create(0);
  // Queued after resume, behind the three held blocks on the same serial queue; once it runs, all
  // three have run.
  queue->async([&] { done->signal(); });
  ASSERT_TRUE(done->wait(kDeadline));
  EXPECT_EQ(ran, 3);
}

TEST(DispatchGroup, NotifiesAfterTheLastLeave) {
  auto group = DispatchGroup::create();
  std::vector<std::string> order;
  group->enter();
  group->enter();
  // Registered while two members remain; the block must wait for both leaves.
  group->notify(DispatchQueue::main(), [&] { order.push_back("notified"); });
  group->leave();
  // One main loop turn with zero timeout after the first leave: a notify fired early would run
  // here, before the marker is pushed.
  RunLoop::main()->runOnce(kDefaultRunLoopMode, 0);
  order.push_back("after first leave");
  group->leave();
  ASSERT_TRUE(runUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"after first leave", "notified"}));

  // An empty group notifies at once (on a later turn of the queue).
  bool emptyNotified = false;
  DispatchGroup::create()->notify(DispatchQueue::main(), [&] { emptyNotified = true; });
  EXPECT_TRUE(runUntil([&] { return emptyNotified; }));
}

TEST(DispatchGroup, WaitTimesOutWhileMembersRemain) {
  auto group = DispatchGroup::create();
  group->enter();
  // A zero timeout polls once and fails while a member remains.
  EXPECT_FALSE(group->wait(0));
  EXPECT_FALSE(group->wait(0.01));
  group->leave();
  EXPECT_TRUE(group->wait(0));
  group->leave();  // unbalanced: ignored
  EXPECT_TRUE(group->wait(0));
}

TEST(DispatchSemaphore, CountsSignalsAndTimesOut) {
  // Starts with one permit: the first wait takes it, the second times out, then two signals allow
  // exactly two more waits.
  auto semaphore = DispatchSemaphore::create(1);
  EXPECT_TRUE(semaphore->wait(0));
  EXPECT_FALSE(semaphore->wait(0.01));
  semaphore->signal();
  semaphore->signal();
  EXPECT_TRUE(semaphore->wait(0));
  EXPECT_TRUE(semaphore->wait(0));
  EXPECT_FALSE(semaphore->wait(0));
}

TEST(DispatchOnce, RunsOnceUnderConcurrentFirstUse) {
  DispatchOnce once;
  std::atomic<int> runs{0};
  auto group = DispatchGroup::create();
  for (int i = 0; i < 16; ++i) {
    // Sixteen blocks race through the same once object; the closure must run for only one of them.
    group->async(DispatchQueue::global(), [&] { once([&] { ++runs; }); });
  }
  ASSERT_TRUE(group->wait(kDeadline));
  EXPECT_EQ(runs, 1);
}

TEST(DispatchTimerSource, FiresOnItsQueueEveryIntervalUntilCancelled) {
  VirtualClock clock;
  auto queue = DispatchQueue::create("JS_UPDATE_TIMER_QUEUE");
  auto source = DispatchTimerSource::create(queue);
  std::atomic<int> firings{0};
  std::atomic<bool> onQueue{true};
  // First firing 1 s after start, then every 2 s.
  source->setTimer(1.0, 2.0);
  source->setEventHandler([&] {
    if (!queue->isCurrent()) onQueue = false;
    ++firings;
  });
  // Half a second of main loop before resume; nothing may fire yet.
  RunLoop::main()->runUntilDate(Date::now().dateByAddingTimeInterval(0.5));
  EXPECT_EQ(firings, 0);  // made suspended
  source->resume();
  ASSERT_TRUE(runUntil([&] { return firings == 3; }));  // at 1, 3 and 5 s
  // Without the cancel, ten more seconds at a 2 s interval would give five more firings.
  source->cancel();
  EXPECT_TRUE(source->isCancelled());
  const int seen = firings;
  RunLoop::main()->runUntilDate(Date::now().dateByAddingTimeInterval(10));
  // An empty block queued behind any firing already on the serial queue; once it runs, the count
  // is final.
  auto drained = DispatchSemaphore::create(0);
  queue->async([&] { drained->signal(); });
  ASSERT_TRUE(drained->wait(kDeadline));
  EXPECT_EQ(firings, seen);
  EXPECT_TRUE(onQueue);
}

// A firing already handed to the queue when the source is cancelled is
// dropped: once cancel returns, the handler never runs again.
TEST(DispatchTimerSource, AFiringStillQueuedWhenCancelledNeverRuns) {
  VirtualClock clock;
  auto source = DispatchTimerSource::create(DispatchQueue::main());
  int firings = 0;
  // Due once at 1 s, with interval 0.
  source->setTimer(1.0, 0);
  source->setEventHandler([&] { ++firings; });
  source->resume();
  // Due at the same moment and added later, this timer fires right after
  // the source's, in the same turn: the source's handler is queued on the
  // main queue but has not run yet.
  bool cancelled = false;
  auto canceller = Timer::scheduledTimer(1.0, false, [&](Timer&) {
    cancelled = true;
    // The source's handler is queued but has not run yet, so cancel lands in the gap between
    // queueing and running.
    EXPECT_EQ(firings, 0);
    source->cancel();
  });
  ASSERT_TRUE(runUntil([&] { return cancelled; }));
  // Five more seconds of main loop give the queued firing every chance to run; it must not.
  RunLoop::main()->runUntilDate(Date::now().dateByAddingTimeInterval(5));
  EXPECT_EQ(firings, 0);
}

}  // namespace
}  // namespace talvenor::platform
