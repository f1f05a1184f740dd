// Locks: the condition's wait and time-out, the re-entrant lock, and the
// one lock per class.
#include "platform/foundation/locks.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/foundation/dispatch.h"

namespace talvenor::platform {
namespace {

struct Database {};
struct Cache {};

TEST(Condition, WaitReturnsOnceTheOtherSideSignals) {
  Condition condition;
  bool ready = false;
  DispatchQueue::global()->async([&] {
    condition.lock();
    ready = true;
    condition.signal();
    condition.unlock();
  });
  condition.lock();
  while (!ready) condition.wait();
  condition.unlock();
  EXPECT_TRUE(ready);
}

TEST(Condition, WaitUntilDateTimesOut) {
  Condition condition;
  condition.lock();
  EXPECT_FALSE(condition.waitUntilDate(Date::now()));
  EXPECT_FALSE(condition.waitUntilDate(Date::now().dateByAddingTimeInterval(0.01)));
  condition.unlock();
}

TEST(Locks, RecursiveLockMayBeTakenAgainByItsHolder) {
  RecursiveLock lock;
  std::lock_guard outer(lock);
  std::lock_guard inner(lock);
  SUCCEED();
}

TEST(Locks, ClassLockIsOnePerClass) {
  EXPECT_EQ(&classLock<Database>(), &classLock<Database>());
  EXPECT_NE(static_cast<void*>(&classLock<Database>()), static_cast<void*>(&classLock<Cache>()));

  // Concurrent first use of a shared instance under the class lock makes it once.
  std::shared_ptr<int> shared;
  std::atomic<int> made{0};
  auto group = DispatchGroup::create();
  for (int i = 0; i < 16; ++i) {
    group->async(DispatchQueue::global(), [&] {
      std::lock_guard guard(classLock<Database>());
      if (!shared) {
        shared = std::make_shared<int>(1);
        ++made;
      }
    });
  }
  ASSERT_TRUE(group->wait(10));
  EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace talvenor::platform
