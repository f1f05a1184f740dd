#include "net/MyNSOperation.h"

#include "platform/foundation/thread.h"

namespace talvenor {

std::shared_ptr<MyNSOperation> MyNSOperation::initWithTarget(const std::shared_ptr<platform::Object>& target,
                                                             Selector selector, Block completeBlock) {
  return std::shared_ptr<MyNSOperation>(new MyNSOperation(target, std::move(selector), std::move(completeBlock)));
}

void MyNSOperation::main() {
  std::shared_ptr<platform::Object> target = target_.lock();
  if (target && mySelector_) mySelector_(*target);
  if (!myBlock_ && !target) return;
  // Waiting keeps the operation executing until the block has returned,
  // so whoever waits on the operation sees the block's effects. The hold
  // on the target is let go of there too: a screen closed while its method
  // ran must not be destroyed on this thread.
  platform::performOnMainThread(
      [&] {
        if (myBlock_) myBlock_();
        target.reset();
      },
      true);
}

}  // namespace talvenor
