// Operations and operation queues: width, suspension, dependencies and
// priorities, concurrent operations that finish themselves, cancelling,
// completion blocks and the main queue.
#include "platform/foundation/operation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/background_work.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/error.h"
#include "platform/foundation/thread.h"
#include "support/run_until.h"

namespace talvenor::platform {
namespace {

using testing::runUntil;

constexpr double kDeadline = talvenor::testing::kHangSeconds;

// Operations that record how many of them run at once.
class Instrumented final {
 public:
  std::shared_ptr<Operation> make() {
    return BlockOperation::create([this] {
      const int now = ++running_;
      {
        std::lock_guard lock(mutex_);
        most_ = std::max(most_, now);
      }
      started_->signal();
      release_->wait(kDeadline);
      --running_;
    });
  }
  // Waits for the next operation to have started.
  bool awaitStart() { return started_->wait(kDeadline); }
  void releaseOne() { release_->signal(); }
  int running() const { return running_; }
  int most() {
    std::lock_guard lock(mutex_);
    return most_;
  }
  void resetMost() {
    std::lock_guard lock(mutex_);
    most_ = running_;
  }

 private:
  std::atomic<int> running_{0};
  std::mutex mutex_;
  int most_ = 0;
  std::shared_ptr<DispatchSemaphore> started_ = DispatchSemaphore::create(0);
  std::shared_ptr<DispatchSemaphore> release_ = DispatchSemaphore::create(0);
};

// Records names in the order operations ran.
class Journal final {
 public:
  std::shared_ptr<Operation> make(const std::string& name) {
    auto op = BlockOperation::create([this, name] {
      std::lock_guard lock(mutex_);
      names_.push_back(name);
    });
    op->setName(name);
    return op;
  }
  std::vector<std::string> names() {
    std::lock_guard lock(mutex_);
    return names_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> names_;
};

TEST(OperationQueue, WidthOfFourNeverRunsAFifthOperation) {
  auto queue = OperationQueue::create();
  queue->setMaxConcurrentOperationCount(4);
  Instrumented ops;
  constexpr int kCount = 12;
  for (int i = 0; i < kCount; ++i) queue->addOperation(ops.make());
  for (int i = 0; i < kCount; ++i) {
    ASSERT_TRUE(ops.awaitStart());
    if (i >= 3) ops.releaseOne();  // one ends each time a new one has started
  }
  for (int i = 0; i < 3; ++i) ops.releaseOne();
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(ops.most(), 4);
  EXPECT_EQ(queue->operationCount(), 0u);
}

TEST(OperationQueue, AWidthChangeTakesEffectWhileRunning) {
  auto queue = OperationQueue::create();
  queue->setMaxConcurrentOperationCount(4);
  Instrumented ops;
  constexpr int kCount = 10;
  for (int i = 0; i < kCount; ++i) queue->addOperation(ops.make());
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(ops.awaitStart());

  // Raised by one (as while a proxy file is fetched) and one more.
  queue->setMaxConcurrentOperationCount(6);
  EXPECT_EQ(queue->maxConcurrentOperationCount(), 6);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(ops.awaitStart());
  EXPECT_EQ(ops.running(), 6);

  // Lowered to one: the running ones end, the rest go one at a time.
  queue->setMaxConcurrentOperationCount(1);
  for (int i = 0; i < 6; ++i) ops.releaseOne();
  for (int i = 6; i < kCount; ++i) {
    ASSERT_TRUE(ops.awaitStart());
    if (i == 6) {
      ASSERT_TRUE(runUntil([&] { return ops.running() == 1; }));
      ops.resetMost();
    }
    ops.releaseOne();
  }
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(ops.most(), 1);
}

TEST(OperationQueue, SuspendedQueueStartsItsOperationsOnResume) {
  auto queue = OperationQueue::create();
  queue->setSuspended(true);
  Journal journal;
  std::vector<std::shared_ptr<Operation>> added;
  for (const char* name : {"a", "b", "c"}) {
    added.push_back(journal.make(name));
    queue->addOperation(added.back());
  }
  EXPECT_TRUE(queue->isSuspended());
  EXPECT_EQ(queue->operationCount(), 3u);
  EXPECT_EQ(queue->operations(), added);
  for (const auto& op : added) EXPECT_FALSE(op->isExecuting() || op->isFinished());

  queue->setSuspended(false);
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(journal.names().size(), 3u);
  for (const auto& op : added) EXPECT_TRUE(op->isFinished());
}

TEST(OperationQueue, DependenciesAndPrioritiesDecideTheOrder) {
  auto queue = OperationQueue::create();
  queue->setMaxConcurrentOperationCount(1);
  queue->setSuspended(true);
  Journal journal;
  auto normal = journal.make("normal");
  auto veryHigh = journal.make("veryHigh (10)");
  veryHigh->setQueuePriority(10);
  auto low = journal.make("low");
  low->setQueuePriority(Operation::QueuePriority::Low);
  auto highAfterLow = journal.make("high after low");
  highAfterLow->setQueuePriority(4);
  highAfterLow->addDependency(low);
  auto veryLow = journal.make("veryLow");
  veryLow->setQueuePriority(-100);

  EXPECT_EQ(veryHigh->queuePriority(), Operation::QueuePriority::VeryHigh);
  EXPECT_EQ(highAfterLow->queuePriority(), Operation::QueuePriority::High);
  EXPECT_EQ(veryLow->queuePriority(), Operation::QueuePriority::VeryLow);
  EXPECT_FALSE(highAfterLow->isReady());
  EXPECT_EQ(highAfterLow->dependencies(), std::vector<std::shared_ptr<Operation>>{low});

  for (const auto& op : {normal, veryHigh, low, highAfterLow, veryLow}) queue->addOperation(op);
  queue->setSuspended(false);
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(journal.names(),
            (std::vector<std::string>{"veryHigh (10)", "normal", "low", "high after low", "veryLow"}));
}

TEST(OperationQueue, DependencyOnAnOperationOfAnotherQueue) {
  auto first = OperationQueue::create();
  auto second = OperationQueue::create();
  first->setSuspended(true);
  Journal journal;
  auto head = journal.make("HEAD request");
  auto body = journal.make("GET request");
  body->addDependency(head);
  second->addOperation(body);
  first->addOperation(head);
  EXPECT_FALSE(body->isExecuting() || body->isFinished());
  first->setSuspended(false);
  second->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(journal.names(), (std::vector<std::string>{"HEAD request", "GET request"}));
}

// An operation that starts itself and finishes later on another thread,
// announcing its state changes as a concurrent operation must.
class SelfStartingOperation final : public Operation {
 public:
  static std::shared_ptr<SelfStartingOperation> create(std::shared_ptr<DispatchSemaphore> release,
                                                       bool startsWithoutBlocking = false) {
    auto op = std::shared_ptr<SelfStartingOperation>(new SelfStartingOperation(std::move(release)));
    op->startsWithoutBlocking_ = startsWithoutBlocking;
    return op;
  }
  bool isConcurrent() const override { return true; }
  bool startsWithoutBlocking() const override { return startsWithoutBlocking_; }
  bool isExecuting() const override { return running_; }
  bool isFinished() const override { return done_; }
  // The thread start() ran on, and the one the operation finished on.
  std::thread::id startThread() const {
    std::lock_guard lock(threadsMutex_);
    return startThread_;
  }
  std::thread::id finishThread() const {
    std::lock_guard lock(threadsMutex_);
    return finishThread_;
  }

  void start() override {
    {
      std::lock_guard lock(threadsMutex_);
      startThread_ = std::this_thread::get_id();
    }
    willChangeValueForKey("isExecuting");
    running_ = true;
    didChangeValueForKey("isExecuting");
    auto self = std::static_pointer_cast<SelfStartingOperation>(shared_from_this());
    Thread::detachNewThread("network", [self] {
      self->release_->wait(kDeadline);
      self->markAsFinished();
    });
  }

 private:
  explicit SelfStartingOperation(std::shared_ptr<DispatchSemaphore> release) : release_(std::move(release)) {}
  void markAsFinished() {
    {
      std::lock_guard lock(threadsMutex_);
      finishThread_ = std::this_thread::get_id();
    }
    willChangeValueForKey("isFinished");
    willChangeValueForKey("isExecuting");
    running_ = false;
    done_ = true;
    didChangeValueForKey("isExecuting");
    didChangeValueForKey("isFinished");
  }
  std::shared_ptr<DispatchSemaphore> release_;
  std::atomic<bool> running_{false};
  std::atomic<bool> done_{false};
  bool startsWithoutBlocking_ = false;
  mutable std::mutex threadsMutex_;
  std::thread::id startThread_;
  std::thread::id finishThread_;
};

// An operation whose start only hands its work on is started where the
// room for it is made: by the thread adding it, or by the thread its
// predecessor finished on. Any other is started on a pool thread.
TEST(OperationQueue, AnOperationThatStartsWithoutBlockingStartsWhereRoomIsMade) {
  auto queue = OperationQueue::create();
  queue->setMaxConcurrentOperationCount(1);
  auto releaseFirst = DispatchSemaphore::create(0);
  auto releaseSecond = DispatchSemaphore::create(0);
  auto releaseThird = DispatchSemaphore::create(0);
  auto first = SelfStartingOperation::create(releaseFirst, true);
  auto second = SelfStartingOperation::create(releaseSecond, true);
  auto third = SelfStartingOperation::create(releaseThird, false);
  queue->addOperation(first);
  EXPECT_TRUE(first->isExecuting());  // started before addOperation returned
  EXPECT_EQ(first->startThread(), std::this_thread::get_id());
  queue->addOperation(second);
  queue->addOperation(third);
  EXPECT_FALSE(second->isExecuting());
  releaseFirst->signal();
  ASSERT_TRUE(runUntil([&] { return second->isExecuting(); }));
  EXPECT_EQ(second->startThread(), first->finishThread());
  releaseSecond->signal();
  ASSERT_TRUE(runUntil([&] { return third->isExecuting(); }));
  EXPECT_NE(third->startThread(), second->finishThread());
  EXPECT_NE(third->startThread(), std::this_thread::get_id());
  releaseThird->signal();
  queue->waitUntilAllOperationsAreFinished();
}

// Priorities are read when the queue picks the next operation, so one
// changed after adding counts; otherwise the order of addition holds, over
// many operations too.
TEST(OperationQueue, PrioritiesChangedAfterAddingAndLongQueuesKeepTheirOrder) {
  auto queue = OperationQueue::create();
  queue->setMaxConcurrentOperationCount(1);
  queue->setSuspended(true);
  Journal journal;
  auto first = journal.make("first");
  auto raised = journal.make("raised");
  auto lowered = journal.make("lowered");
  auto last = journal.make("last");
  for (const auto& op : {first, lowered, raised, last}) queue->addOperation(op);
  raised->setQueuePriority(Operation::QueuePriority::VeryHigh);
  lowered->setQueuePriority(Operation::QueuePriority::Low);
  std::vector<std::string> normal{"raised", "first", "last"};
  std::vector<std::string> veryLow;
  for (int i = 0; i < 2000; ++i) {
    const std::string name = "many " + std::to_string(i);
    auto op = journal.make(name);
    op->setQueuePriority(i % 2 == 0 ? Operation::QueuePriority::Normal : Operation::QueuePriority::VeryLow);
    queue->addOperation(op);
    (i % 2 == 0 ? normal : veryLow).push_back(name);
  }
  std::vector<std::string> expected = normal;
  expected.push_back("lowered");
  expected.insert(expected.end(), veryLow.begin(), veryLow.end());
  queue->setSuspended(false);
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(journal.names(), expected);
  EXPECT_EQ(queue->operationCount(), 0u);
}

TEST(OperationQueue, AConcurrentOperationsFinishIsSeenByItsQueue) {
  auto queue = OperationQueue::create();
  queue->setMaxConcurrentOperationCount(1);
  auto release = DispatchSemaphore::create(0);
  auto request = SelfStartingOperation::create(release);
  std::mutex mutex;
  std::vector<std::string> announced;
  for (const char* key : {"isExecuting", "isFinished"}) {
    request->addObserver(key, [&](Operation& op, const std::string& keyPath) {
      std::lock_guard lock(mutex);
      announced.push_back(keyPath + (keyPath == "isFinished" ? (op.isFinished() ? "=1" : "=0")
                                                              : (op.isExecuting() ? "=1" : "=0")));
    });
  }
  std::atomic<bool> completed{false};
  request->setCompletionBlock([&] { completed = true; });
  Journal journal;
  auto next = journal.make("next");
  queue->addOperation(request);
  queue->addOperation(next);

  ASSERT_TRUE(runUntil([&] { return request->isExecuting(); }));
  EXPECT_EQ(queue->operationCount(), 2u);  // start() returned, but the request is not finished
  EXPECT_TRUE(journal.names().empty());
  release->signal();
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(completed);
  EXPECT_EQ(journal.names(), std::vector<std::string>{"next"});
  std::lock_guard lock(mutex);
  EXPECT_EQ(announced, (std::vector<std::string>{"isExecuting=1", "isExecuting=0", "isFinished=1"}));
}

// A queue dropped while its concurrent operation still runs: the operation
// counts as background work until it finishes, and no longer after, so a
// virtual clock can move on.
TEST(OperationQueue, AnOperationOfADroppedQueueStopsCountingAsBackgroundWorkWhenItFinishes) {
  // Work an earlier test of the process left finishing is not this test's.
  ASSERT_TRUE(testing::runUntilBackgroundWorkEnds());
  auto release = DispatchSemaphore::create(0);
  auto request = SelfStartingOperation::create(release);
  {
    auto queue = OperationQueue::create();
    queue->addOperation(request);
    ASSERT_TRUE(runUntil([&] { return request->isExecuting(); }));
  }
  EXPECT_TRUE(BackgroundWork::any());
  release->signal();
  ASSERT_TRUE(runUntil([&] { return request->isFinished(); }));
  EXPECT_TRUE(runUntil([] { return !BackgroundWork::any(); }));
}

// An operation that notes, each time its queue asks whether it is ready
// once the operation before it has ended, whether work was still counted.
class HandOverWitness final : public Operation {
 public:
  static std::shared_ptr<HandOverWitness> create() { return std::shared_ptr<HandOverWitness>(new HandOverWitness()); }
  bool isReady() const override {
    if (previousDone && !started) {
      std::lock_guard lock(mutex_);
      countedAtEachAsk_.push_back(BackgroundWork::any());
    }
    return Operation::isReady();
  }
  void main() override { started = true; }
  std::vector<bool> countedAtEachAsk() const {
    std::lock_guard lock(mutex_);
    return countedAtEachAsk_;
  }
  std::atomic<bool> previousDone{false};
  std::atomic<bool> started{false};

 private:
  HandOverWitness() = default;
  // The queue asks from whichever threads start operations, at once.
  mutable std::mutex mutex_;
  mutable std::vector<bool> countedAtEachAsk_;
};

// When one operation ends and the next takes its slot, the queue counts as
// busy throughout: a virtual clock that moved in between would run past
// the time-outs of work that is only changing hands.
TEST(OperationQueue, WorkStaysCountedWhileTheNextOperationTakesTheSlot) {
  // Work an earlier test of the process left finishing is not this test's.
  ASSERT_TRUE(testing::runUntilBackgroundWorkEnds());
  auto queue = OperationQueue::create();
  queue->setMaxConcurrentOperationCount(1);
  auto next = HandOverWitness::create();
  auto first = BlockOperation::create([next] { next->previousDone = true; });
  // Both are queued before either starts: otherwise the first could end
  // before the second is added, and nothing would be changing hands.
  queue->setSuspended(true);
  queue->addOperation(first);
  queue->addOperation(next);
  queue->setSuspended(false);
  queue->waitUntilAllOperationsAreFinished();
  ASSERT_TRUE(next->started);
  const std::vector<bool> countedAtEachAsk = next->countedAtEachAsk();
  ASSERT_FALSE(countedAtEachAsk.empty());
  for (bool counted : countedAtEachAsk) EXPECT_TRUE(counted);
}

// An operation that holds itself back until told, announcing its readiness.
class GatedOperation final : public Operation {
 public:
  static std::shared_ptr<GatedOperation> create() { return std::shared_ptr<GatedOperation>(new GatedOperation()); }
  bool isReady() const override { return open_ && Operation::isReady(); }
  void open() {
    willChangeValueForKey("isReady");
    open_ = true;
    didChangeValueForKey("isReady");
  }
  void main() override { ran = true; }
  std::atomic<bool> ran{false};

 private:
  GatedOperation() = default;
  std::atomic<bool> open_{false};
};

TEST(OperationQueue, StartsAnOperationWhenItAnnouncesItIsReady) {
  auto queue = OperationQueue::create();
  auto gated = GatedOperation::create();
  queue->addOperation(gated);
  EXPECT_FALSE(gated->isExecuting() || gated->isFinished());
  gated->open();
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(gated->ran);
}

TEST(Operation, CancelledBeforeStartFinishesWithoutRunning) {
  auto queue = OperationQueue::create();
  queue->setSuspended(true);
  std::atomic<int> ran{0};
  std::atomic<int> completions{0};
  std::vector<std::shared_ptr<Operation>> ops;
  for (int i = 0; i < 3; ++i) {
    auto op = BlockOperation::create([&] { ++ran; });
    op->setCompletionBlock([&] { ++completions; });
    ops.push_back(op);
    queue->addOperation(op);
  }
  // A cancelled operation no longer waits for its dependencies.
  auto blocker = Operation::create();
  ops[2]->addDependency(blocker);
  queue->cancelAllOperations();
  for (const auto& op : ops) {
    EXPECT_TRUE(op->isCancelled());
    EXPECT_TRUE(op->isReady());
  }
  queue->setSuspended(false);
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(completions, 3);
  for (const auto& op : ops) EXPECT_TRUE(op->isFinished());
}

TEST(Operation, StartRunsMainOnTheCallerAndCompletesOnce) {
  int runs = 0, completions = 0;
  auto op = BlockOperation::create([&] { ++runs; });
  op->addExecutionBlock([&] { ++runs; });
  op->setCompletionBlock([&] { ++completions; });
  EXPECT_TRUE(op->isReady());
  op->start();
  EXPECT_TRUE(op->isFinished());
  EXPECT_FALSE(op->isExecuting());
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(op->completionBlock());  // dropped after it ran
  op->waitUntilFinished();              // returns at once
}

TEST(Operation, MisuseRaisesInvalidArgument) {
  struct Case {
    const char* name;
    std::function<void()> misuse;
  };
  auto queue = OperationQueue::create();
  queue->setSuspended(true);
  auto enqueued = Operation::create();
  queue->addOperation(enqueued);
  auto finished = Operation::create();
  finished->start();
  auto waiting = Operation::create();
  waiting->addDependency(Operation::create());
  const Case cases[] = {
      {"adding to a second queue", [&] { OperationQueue::create()->addOperation(enqueued); }},
      {"adding a finished operation", [&] { queue->addOperation(finished); }},
      {"starting a finished operation", [&] { finished->start(); }},
      {"starting before the dependencies finished", [&] { waiting->start(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.misuse();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.name(), NSInvalidArgumentException);
    }
  }
  queue->cancelAllOperations();
  queue->setSuspended(false);
  queue->waitUntilAllOperationsAreFinished();
}

TEST(OperationQueue, MainQueueRunsItsOperationsOnTheMainLoop) {
  auto queue = OperationQueue::mainQueue();
  EXPECT_EQ(queue, OperationQueue::mainQueue());
  EXPECT_EQ(queue->maxConcurrentOperationCount(), 1);
  std::vector<int> order;
  bool onMain = true;
  std::shared_ptr<OperationQueue> seenQueue;
  for (int i = 0; i < 3; ++i) {
    queue->addOperationWithBlock([&, i] {
      onMain = onMain && Thread::isMainThread();
      seenQueue = OperationQueue::currentQueue();
      order.push_back(i);
    });
  }
  EXPECT_TRUE(order.empty());  // not before the loop turns
  ASSERT_TRUE(runUntil([&] { return queue->operationCount() == 0; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(onMain);
  EXPECT_EQ(seenQueue, queue);
}

TEST(OperationQueue, AnOperationThatWaitsForTheMainThreadFinishesAfterIt) {
  // The shape of an operation that reads on the queue's thread and hands its
  // result to the main thread, waiting until it has been taken.
  auto queue = OperationQueue::create();
  std::vector<std::string> order;  // main thread only, or under the wait
  std::atomic<bool> finished{false};
  auto op = BlockOperation::create([&] {
    order.push_back("read on the queue's thread");
    performOnMainThread([&] { order.push_back("result taken on main"); }, true);
  });
  op->setCompletionBlock([&] { finished = true; });
  queue->addOperation(op);
  ASSERT_TRUE(runUntil([&] { return finished.load(); }));
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(order, (std::vector<std::string>{"read on the queue's thread", "result taken on main"}));
}

TEST(OperationQueue, AddOperationsAndWait) {
  auto queue = OperationQueue::create();
  Journal journal;
  std::vector<std::shared_ptr<Operation>> ops{journal.make("1"), journal.make("2")};
  ops[1]->addDependency(ops[0]);
  queue->addOperations(ops, true);
  EXPECT_EQ(journal.names(), (std::vector<std::string>{"1", "2"}));
}

}  // namespace
}  // namespace talvenor::platform
