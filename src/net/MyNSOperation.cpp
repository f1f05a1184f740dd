#include "net/MyNSOperation.h"

#include "platform/foundation/thread.h"

namespace talvenor {

std::shared_ptr<MyNSOperation> MyNSOperation::initWithTarget(const std::shared_ptr<platform::Object>& target,
                                                             Selector selector, Block completeBlock) {
  return std::shared_ptr<MyNSOperation>(new MyNSOperation(target, std::move(selector), std::move(completeBlock)));
}

void MyNSOperation::main() {
  if (std::shared_ptr<platform::Object> target = target_.lock(); target && mySelector_) {
    mySelector_(*target);
  }
  if (myBlock_) {
    // Waiting keeps the operation executing until the block has returned,
    // so whoever waits on the operation sees the block's effects.
    platform::performOnMainThread(myBlock_, true);
  }
}

}  // namespace talvenor
