/*
 * Guards the one process-wide running slot: postOnMainThread claims it from empty, internalMain
 * runs main only for its holder, and finishRunning or the destructor empties it.
 */
#include "sdk/PimApi/PimApiTask.h"

#include "platform/foundation/thread.h"

namespace talvenor {

std::atomic<const PimApiTask*>& PimApiTask::runningSlot() {
  static std::atomic<const PimApiTask*> slot{nullptr};
  return slot;
}

PimApiTask::~PimApiTask() {
  finishRunning();
}

const PimApiTask* PimApiTask::runningTask() {
  return runningSlot().load(std::memory_order_acquire);
}

bool PimApiTask::postOnMainThread() {
  const PimApiTask* expected = nullptr;
  if (!runningSlot().compare_exchange_strong(expected, this, std::memory_order_acq_rel)) return false;
  platform::performOnMainThread([self = shared_from_this()] { self->internalMain(); }, false);
  return true;
}

void PimApiTask::internalMain() {
  const PimApiTask* expected = nullptr;
  // A posted task finds the slot already its own (expected == this), while a task that was never
  // posted may still take an empty slot here.
  if (runningSlot().compare_exchange_strong(expected, this, std::memory_order_acq_rel) || expected == this) main();
}

void PimApiTask::finishRunning() {
  const PimApiTask* expected = this;
  runningSlot().compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

}  // namespace talvenor
