// MyNSOperation: an operation that runs one method of an object on the
// operation queue's thread, then a completion block on the main thread,
// and finishes only once that block has returned. The practice screen uses
// it to read a bank database without blocking the interface.
//
// The target is not retained: when it is gone by the time the operation
// runs, the method is skipped and the block still runs. While the method
// runs the operation holds the target, and lets go of it on the main
// thread, so a target released meanwhile is destroyed there.
//
// Thread safety: create and add to a queue from any thread. The method
// runs on the queue's thread (it must not touch the interface); the block
// runs on the main thread, which must be serving its run loop for the
// operation to finish.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/operation.h"

namespace talvenor {

class MyNSOperation final : public platform::Operation {
 public:
  // The method of the target to run: a callable that takes the target.
  using Selector = std::function<void(platform::Object& target)>;
  using Block = std::function<void()>;

  static std::shared_ptr<MyNSOperation> initWithTarget(const std::shared_ptr<platform::Object>& target,
                                                       Selector selector, Block completeBlock);

  std::string className() const override { return "MyNSOperation"; }

  // Runs the method on the calling thread, then the block on the main
  // thread, waiting until it has run.
  void main() override;

 private:
  MyNSOperation(const std::shared_ptr<platform::Object>& target, Selector selector, Block block)
      : target_(target), mySelector_(std::move(selector)), myBlock_(std::move(block)) {}

  std::weak_ptr<platform::Object> target_;  // not retained
  Selector mySelector_;
  Block myBlock_;  // the operation's own copy, dropped with it
};

}  // namespace talvenor
