/*
 * Puts the block on the run loop's delayed perform, keyed by the receiver and the fire selector
 * name, and runs it through fireBlockAfterDelay when it is due.
 */
#include "sdk/PimApi/PerformBlockAfterDelay.h"

#include "platform/foundation/run_loop.h"

namespace talvenor {

void performBlockAfterDelay(const void* receiver, std::function<void()> block, double delay) {
  platform::RunLoop::performAfterDelay(receiver, kFireBlockAfterDelaySelector, platform::Value(), delay,
                                       [copy = std::move(block)] { fireBlockAfterDelay(copy); });
}

void fireBlockAfterDelay(const std::function<void()>& block) {
  // An empty block does nothing.
  if (block) block();
}

}  // namespace talvenor
