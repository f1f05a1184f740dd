// The background operation: its method on the queue's thread, its block on
// the main thread, and the operation finishing only after the block.
#include "net/MyNSOperation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/thread.h"
#include "support/run_until.h"

namespace talvenor {
namespace {

class Reader final : public platform::Object {
 public:
  std::string className() const override { return "Reader"; }
  void readBank() {
    ranOnMainThread = platform::Thread::isMainThread();
    ran = true;
  }
  std::atomic<bool> ran{false};
  std::atomic<bool> ranOnMainThread{true};
};

TEST(MyNSOperationTest, RunsTheMethodOffTheMainThreadThenTheBlockOnItAndFinishesAfterTheBlock) {
  auto reader = std::make_shared<Reader>();
  auto queue = platform::OperationQueue::create();
  std::shared_ptr<MyNSOperation> operation;
  bool blockRan = false;
  bool blockOnMainThread = false;
  bool methodDoneBeforeBlock = false;
  bool finishedWhileBlockRan = true;
  operation = MyNSOperation::initWithTarget(
      reader, [](platform::Object& target) { static_cast<Reader&>(target).readBank(); },
      [&] {
        blockRan = true;
        blockOnMainThread = platform::Thread::isMainThread();
        methodDoneBeforeBlock = reader->ran;
        finishedWhileBlockRan = operation->isFinished();
      });
  queue->addOperation(operation);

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
  reader.reset();
  auto queue = platform::OperationQueue::create();
  queue->addOperation(operation);

  ASSERT_TRUE(testing::runUntil([&] { return operation->isFinished(); }));
  EXPECT_FALSE(methodRan);
  EXPECT_TRUE(blockRan);
}

}  // namespace
}  // namespace talvenor
