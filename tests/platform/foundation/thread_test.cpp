// Threads: names, main-thread identity, per-thread dictionaries, calls
// performed on other threads' loops with and without waiting.
#include "platform/foundation/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/foundation/collections.h"
#include "platform/foundation/dispatch.h"
#include "support/run_until.h"

namespace talvenor::platform {
namespace {

using testing::runUntil;

TEST(Thread, MainThreadIdentity) {
  EXPECT_TRUE(Thread::isMainThread());
  EXPECT_EQ(Thread::current(), Thread::mainThread());
  EXPECT_TRUE(Thread::current()->isMain());
  EXPECT_EQ(RunLoop::current(), RunLoop::main());

  std::atomic<bool> done{false};
  bool workerIsMain = true;
  std::shared_ptr<Thread> seen;
  auto thread = Thread::detachNewThread("HcNetworking", [&] {
    workerIsMain = Thread::isMainThread();
    seen = Thread::current();
    done = true;
  });
  ASSERT_TRUE(runUntil([&] { return done.load(); }));
  EXPECT_FALSE(workerIsMain);
  EXPECT_EQ(seen, thread);
  EXPECT_EQ(thread->name(), "HcNetworking");
  EXPECT_TRUE(runUntil([&] { return thread->isFinished(); }));
}

TEST(Thread, EachThreadHasItsOwnDictionaryAndLoop) {
  Thread::current()->threadDictionary()->setObject(Value("main formatter"), "WireDownloadCacheDateFormatter");
  std::atomic<bool> done{false};
  Value seenInWorker = Value("unset");
  std::shared_ptr<RunLoop> workerLoop;
  Thread::detachNewThread("worker", [&] {
    seenInWorker = Thread::current()->threadDictionary()->objectForKey("WireDownloadCacheDateFormatter");
    workerLoop = RunLoop::current();
    done = true;
  });
  ASSERT_TRUE(runUntil([&] { return done.load(); }));
  EXPECT_TRUE(seenInWorker.isAbsent());
  EXPECT_NE(workerLoop, RunLoop::main());
  EXPECT_EQ(Thread::current()->threadDictionary()->objectForKey("WireDownloadCacheDateFormatter"),
            Value("main formatter"));
  Thread::current()->threadDictionary()->removeObjectForKey("WireDownloadCacheDateFormatter");
}

TEST(Thread, CancelAndExit) {
  std::atomic<bool> reachedEnd{false};
  std::atomic<bool> sawCancel{false};
  auto thread = Thread::create("cancellable", [&] {
    while (!Thread::current()->isCancelled()) {
      RunLoop::current()->runOnce(kDefaultRunLoopMode, 0.001);
    }
    sawCancel = true;
    Thread::exit();
    reachedEnd = true;
  });
  thread->start();
  thread->cancel();
  ASSERT_TRUE(runUntil([&] { return thread->isFinished(); }));
  EXPECT_TRUE(sawCancel);
  EXPECT_FALSE(reachedEnd);
}

TEST(PerformOnMainThread, AndWaitFromTheMainThreadRunsInline) {
  std::vector<std::string> order;
  performOnMainThread([&] { order.push_back("performed"); }, true);
  order.push_back("after the call");
  EXPECT_EQ(order, (std::vector<std::string>{"performed", "after the call"}));
}

TEST(PerformOnMainThread, WithoutWaitFromTheMainThreadRunsOnALaterTurn) {
  std::vector<std::string> order;
  performOnMainThread([&] { order.push_back("performed"); }, false);
  order.push_back("after the call");
  ASSERT_TRUE(runUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"after the call", "performed"}));
}

TEST(PerformOnMainThread, AndWaitFromAWorkerWaitsForTheMainLoop) {
  std::vector<std::string> order;  // written only on the main thread
  std::atomic<bool> workerDone{false};
  std::atomic<bool> performed{false};
  bool ranOnMain = false;
  auto semaphore = DispatchSemaphore::create(0);
  Thread::detachNewThread("worker", [&] {
    semaphore->signal();  // the main thread goes on with its own work
    performOnMainThread(
        [&] {
          ranOnMain = Thread::isMainThread();
          order.push_back("performed on main");
          performed = true;
        },
        true);
    // The call has run by the time the wait returns.
    EXPECT_TRUE(performed.load());
    workerDone = true;
  });
  ASSERT_TRUE(semaphore->wait(10));
  order.push_back("main busy before serving its loop");
  EXPECT_FALSE(workerDone.load());  // the worker cannot finish before the main loop runs
  ASSERT_TRUE(runUntil([&] { return workerDone.load(); }));
  EXPECT_TRUE(ranOnMain);
  EXPECT_EQ(order, (std::vector<std::string>{"main busy before serving its loop", "performed on main"}));
}

TEST(PerformOnThread, CallsRunInOrderOnTheTargetThread) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto thread = Thread::create("network", [stop] {
    RunLoop::current()->addSource(RunLoopSource::create(), kDefaultRunLoopMode);
    while (!*stop) RunLoop::current()->run();
  });
  thread->start();
  std::vector<int> seen;  // touched only on the target thread until the last call returned
  for (int i = 0; i < 20; ++i) {
    performOnThread(thread, [&seen, i, thread] {
      if (Thread::current() == thread) seen.push_back(i);
    }, false);
  }
  performOnThread(thread, [stop] { *stop = true; RunLoop::current()->stop(); }, true);
  std::vector<int> expected;
  for (int i = 0; i < 20; ++i) expected.push_back(i);
  EXPECT_EQ(seen, expected);
}

TEST(PerformOnThread, AWaitOnAThreadThatEndedReturns) {
  auto thread = Thread::detachNewThread("short", [] {});
  ASSERT_TRUE(runUntil([&] { return thread->isFinished(); }));
  bool ran = false;
  performOnThread(thread, [&] { ran = true; }, true);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace talvenor::platform
