/*
 * Holds the one MangerCache in a function-local slot and makes, returns and forgets it only under
 * the class lock, so concurrent first calls end with a single instance.
 */
#include "store/MangerCache.h"

#include "platform/foundation/locks.h"

namespace talvenor {
namespace {

// The single instance; guarded by the class lock.
std::shared_ptr<MangerCache>& instanceSlot() {
  static std::shared_ptr<MangerCache> instance;
  return instance;
}

}  // namespace

std::shared_ptr<MangerCache> MangerCache::sampleMangerCacheWith(const Text& userId) {
  std::lock_guard guard(platform::classLock<MangerCache>());
  std::shared_ptr<MangerCache>& slot = instanceSlot();
  // Only a call that finds the slot empty makes the instance; later calls ignore their user id.
  if (!slot) {
    slot = std::make_shared<MangerCache>();
    if (userId) slot->initTheCurExamWith(userId);
  }
  return slot;
}

std::shared_ptr<MangerCache> MangerCache::getMangerCache() {
  std::lock_guard guard(platform::classLock<MangerCache>());
  return instanceSlot();
}

void MangerCache::clearMangerCache() {
  // Declared before the guard, so it is destroyed after the guard unlocks.
  std::shared_ptr<MangerCache> dropped;  // released outside the lock
  std::lock_guard guard(platform::classLock<MangerCache>());
  dropped = std::move(instanceSlot());
}

void MangerCache::initTheCurExamWith(const Text& /*userId*/) {}

}  // namespace talvenor
