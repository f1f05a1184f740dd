/*
 * Both setters keep their value only while the handle is not cancelled, and cancel() takes both
 * values out under mutex_. A cancel block or lookup token that arrives after cancel() is acted on
 * at once by the setter instead of being stored, so it is never left waiting for a cancel that has
 * already happened.
 */
#include "ui/RemoteImageCombinedOperation.h"

namespace talvenor {

void RemoteImageCombinedOperation::setCancelBlock(RemoteImageNoParamsBlock block) {
  {
    std::lock_guard lock(mutex_);
    if (!cancelled_) {
      cancelBlock_ = std::move(block);
      return;
    }
  }
  if (block) block();
}

std::shared_ptr<platform::Operation> RemoteImageCombinedOperation::cacheOperation() const {
  std::lock_guard lock(mutex_);
  return cacheOperation_;
}

void RemoteImageCombinedOperation::setCacheOperation(std::shared_ptr<platform::Operation> operation) {
  {
    std::lock_guard lock(mutex_);
    if (!cancelled_) {
      cacheOperation_ = std::move(operation);
      return;
    }
  }
  // Cancelled from another thread before the token arrived.
  if (operation) operation->cancel();
}

void RemoteImageCombinedOperation::cancel() {
  std::shared_ptr<platform::Operation> lookup;
  RemoteImageNoParamsBlock block;
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    lookup = std::move(cacheOperation_);
    block = std::move(cancelBlock_);
    cacheOperation_.reset();
    cancelBlock_ = nullptr;
  }
  // Both run after the lock is released, so neither the lookup's cancel nor the block runs while
  // mutex_ is held.
  if (lookup) lookup->cancel();
  if (block) block();
}

}  // namespace talvenor
