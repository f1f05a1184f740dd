// The background operation: its method on the queue's thread, its block on
// the main thread, and the operation finishing only after the block.
#include "net/MyNSOperation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/thread.h"
#include "support/run_until.h"

namespace talvenor {
namespace {

// Target whose method records that it ran and whether it ran on the main thread; both flags are
// atomic because the queue's thread writes them while the test thread reads them.
class Reader final : public platform::Object {
 public:
  std::string className() const override { return "Reader"; }
  void readBank() {
    ranOnMainThread = platform::Thread::isMainThread();
    ran = true;
  }
  std::atomic<bool> ran{false};
  // Starts true, so the EXPECT_FALSE check can pass only after readBank has run and overwritten it
  // from a thread other than the main one.
  std::atomic<bool> ranOnMainThread{true};
};

TEST(MyNSOperationTest, RunsTheMethodOffTheMainThreadThenTheBlockOnItAndFinishesAfterTheBlock) {
  auto reader = std::make_shared<Reader>();
  auto queue = platform::OperationQueue::create();
  std::shared_ptr<MyNSOperation> operation;
  bool blockRan = false;
  bool blockOnMainThread = false;
  bool methodDoneBeforeBlock = false;
  // Starts true, so the later EXPECT_FALSE holds only if the block actually ran and saw the
  // operation not yet finished.
  bool finishedWhileBlockRan = true;
  // The method lambda downcasts the target it is handed, which is valid only because the target
  // passed here is a Reader.
  operation = MyNSOperation::initWithTarget(
      reader, [](platform::Object& target) { static_cast<Reader&>(target).readBank(); },
      [&] {
        blockRan = true;
        blockOnMainThread = platform::Thread::isMainThread();
        // Reading reader->ran inside the block shows whether the method had already completed
        // before the block started.
        methodDoneBeforeBlock = reader->ran;
        // Asking the operation from inside its own block whether it is finished checks that
        // finishing is marked only after the block returns.
        finishedWhileBlockRan = operation->isFinished();
      });
  queue->addOperation(operation);

  // The checks below rely on the method and then the block having run, which the operation
  // guarantees before it reports finished.
  ASSERT_TRUE(testing::runUntil([&] { return operation->isFinished(); }));
  EXPECT_TRUE(reader->ran);
  EXPECT_FALSE(reader->ranOnMainThread);
  EXPECT_TRUE(blockRan);
  EXPECT_TRUE(blockOnMainThread);
  EXPECT_TRUE(methodDoneBeforeBlock);
  EXPECT_FALSE(finishedWhileBlockRan);
}

TEST(MyNSOperationTest, ATargetThatIsGoneSkipsTheMethodButStillRunsTheBlock) {
  auto reader = std::make_shared<Reader>();
  bool methodRan = false;
  bool blockRan = false;
  auto operation = MyNSOperation::initWithTarget(
      reader, [&](platform::Object&) { methodRan = true; }, [&] { blockRan = true; });
  // Releasing the test's only reference before queueing means the operation must not be keeping
  // the target alive, so the method is expected to be skipped.
  reader.reset();
  auto queue = platform::OperationQueue::create();
  queue->addOperation(operation);

  ASSERT_TRUE(testing::runUntil([&] { return operation->isFinished(); }));
  EXPECT_FALSE(methodRan);
  EXPECT_TRUE(blockRan);
}

// A screen closed while its load runs: the operation's hold is the last
// one, and the screen must still be destroyed on the main thread.
TEST(MyNSOperationTest, ATargetLetGoOfWhileItsMethodRunsIsDestroyedOnTheMainThread) {
  class Screen final : public platform::Object {
   public:
    Screen(std::atomic<bool>& destroyed, std::atomic<bool>& onMainThread)
        : destroyed_(destroyed), onMainThread_(onMainThread) {}
    ~Screen() override {
      onMainThread_ = platform::Thread::isMainThread();
      destroyed_ = true;
    }
    std::string className() const override { return "Screen"; }

   private:
    std::atomic<bool>& destroyed_;
    std::atomic<bool>& onMainThread_;
  };
  // Both cases run because the screen must be destroyed on the main thread whether or not there is
  // a block to run there.
  for (const bool withBlock : {true, false}) {
    SCOPED_TRACE(withBlock ? "with a block" : "without a block");
    std::atomic<bool> destroyed{false};
    std::atomic<bool> destroyedOnMainThread{false};
    std::atomic<bool> running{false};
    auto closed = platform::DispatchSemaphore::create(0);
    auto screen = std::make_shared<Screen>(destroyed, destroyedOnMainThread);
    auto operation = MyNSOperation::initWithTarget(
        screen,
        [&](platform::Object&) {
          running = true;
          // Holds the method in the middle of running until the test has let go of the screen,
          // with a bounded wait so a failure cannot hang the test.
          closed->wait(10);
        },
        withBlock ? MyNSOperation::Block([] {}) : MyNSOperation::Block());
    auto queue = platform::OperationQueue::create();
    queue->addOperation(operation);
    // Dropping the screen before the method starts would test the skipped-method path instead, so
    // the test waits until the method is running.
    ASSERT_TRUE(testing::runUntil([&] { return running.load(); }));
    // From here the operation's hold is the only one left, so the last release happens inside the
    // operation.
    screen.reset();
    closed->signal();
    ASSERT_TRUE(testing::runUntil([&] { return destroyed.load() && operation->isFinished(); }));
    EXPECT_TRUE(destroyedOnMainThread);
  }
}

}  // namespace
}  // namespace talvenor
