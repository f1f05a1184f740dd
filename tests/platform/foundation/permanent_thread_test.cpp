// A permanent run-loop thread: named, serving work performed on it, and
// still serving after its loop had nothing to do.
#include "platform/foundation/permanent_thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "support/run_until.h"

namespace talvenor::platform {
namespace {

TEST(PermanentThreadTest, ServesWorkForTheRestOfTheProcess) {
  auto thread = startPermanentRunLoopThread("Permanent test thread");
  std::atomic<int> ran{0};
  std::atomic<bool> onThatThread{true};
  for (int round = 0; round < 3; ++round) {
    performOnThread(thread, [&] {
      onThatThread = onThatThread && Thread::current() == thread && Thread::current()->name() == "Permanent test thread";
      ++ran;
    }, false);
    ASSERT_TRUE(talvenor::testing::runUntil([&] { return ran == round + 1; }));
  }
  EXPECT_TRUE(onThatThread);
  EXPECT_TRUE(thread->isExecuting());
}

}  // namespace
}  // namespace talvenor::platform
