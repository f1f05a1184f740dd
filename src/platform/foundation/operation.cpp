/*
 * Drives an operation through its states and announces each change to key-path observers. start()
 * checks state, runs main(), and sets the executing and finished flags inside will/did change
 * calls. didChangeValueForKey runs the completion block once and wakes waitUntilFinished when
 * finished turns true, then calls a snapshot of matching observers outside the mutex. Dependencies
 * are held strongly and watched through isFinished observers, which re-announce this operation's
 * isReady. mutex_ guards the dependency, observer, priority, name and completion fields.
 */
#include "platform/foundation/operation.h"

#include <algorithm>

#include "platform/foundation/error.h"

namespace talvenor::platform {

namespace {

constexpr const char* kIsReady = "isReady";
constexpr const char* kIsExecuting = "isExecuting";
constexpr const char* kIsFinished = "isFinished";
constexpr const char* kIsCancelled = "isCancelled";
constexpr const char* kQueuePriority = "queuePriority";

Operation::QueuePriority nearestPriority(int value) {
  static constexpr Operation::QueuePriority kLevels[] = {
      Operation::QueuePriority::VeryLow, Operation::QueuePriority::Low, Operation::QueuePriority::Normal,
      Operation::QueuePriority::High, Operation::QueuePriority::VeryHigh};
  Operation::QueuePriority best = Operation::QueuePriority::Normal;
  // Chooses the level nearest to value. Only a strictly smaller distance replaces the current
  // choice, so a tie keeps the level that comes earlier in kLevels.
  int bestDistance = 1 << 30;
  for (auto level : kLevels) {
    const int distance = std::abs(value - static_cast<int>(level));
    if (distance < bestDistance) {
      best = level;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

Operation::Operation() = default;

Operation::~Operation() {
  // Each dependency still holds an isFinished observer for this operation. The lists are swapped
  // out under the lock and the observers removed after it, so no dependency's mutex is taken while
  // this one is held.
  std::vector<std::shared_ptr<Operation>> deps;
  std::vector<ObserverToken> tokens;
  {
    std::lock_guard lock(mutex_);
    deps.swap(dependencies_);
    tokens.swap(dependencyTokens_);
  }
  for (std::size_t i = 0; i < deps.size(); ++i) deps[i]->removeObserver(tokens[i]);
}

// ---- States ----

bool Operation::isReady() const {
  if (cancelled_) return true;  // a cancelled operation no longer waits for its dependencies
  std::vector<std::shared_ptr<Operation>> deps;
  {
    std::lock_guard lock(mutex_);
    deps = dependencies_;
  }
  // Copying the list first lets each dependency's isFinished be read without holding this mutex.
  return std::all_of(deps.begin(), deps.end(), [](const auto& op) { return op->isFinished(); });
}

bool Operation::isExecuting() const { return executing_; }
bool Operation::isFinished() const { return finished_; }
bool Operation::isCancelled() const { return cancelled_; }

void Operation::cancel() {
  if (cancelled_) return;
  willChangeValueForKey(kIsCancelled);
  cancelled_ = true;
  didChangeValueForKey(kIsCancelled);
  // isReady is re-announced because a cancelled operation reports ready whatever its dependencies.
  willChangeValueForKey(kIsReady);
  didChangeValueForKey(kIsReady);
}

void Operation::start() {
  if (isExecuting() || isFinished()) {
    throw Exception(NSInvalidArgumentException, "*** -[NSOperation start]: receiver is already executing or finished");
  }
  // A cancelled operation may be started before its dependencies finish. It skips main() and goes
  // straight to finished, which still runs the completion block.
  if (!isCancelled() && !isReady()) {
    throw Exception(NSInvalidArgumentException, "*** -[NSOperation start]: receiver is not yet ready to execute");
  }
  if (isCancelled()) {
    willChangeValueForKey(kIsFinished);
    finished_ = true;
    didChangeValueForKey(kIsFinished);
    return;
  }
  willChangeValueForKey(kIsExecuting);
  executing_ = true;
  didChangeValueForKey(kIsExecuting);

  main();

  // Both flags are set before either did-change call, so an isExecuting observer already sees the
  // operation finished.
  willChangeValueForKey(kIsExecuting);
  willChangeValueForKey(kIsFinished);
  executing_ = false;
  finished_ = true;
  didChangeValueForKey(kIsExecuting);
  didChangeValueForKey(kIsFinished);
}

// ---- Dependencies ----

void Operation::addDependency(const std::shared_ptr<Operation>& op) {
  // A null operation, this operation itself, or one already in the list is ignored.
  if (!op || op.get() == this) return;
  {
    std::lock_guard lock(mutex_);
    if (std::find(dependencies_.begin(), dependencies_.end(), op) != dependencies_.end()) return;
  }
  // This needs the operation to be owned by a shared_ptr already. The observer holds it weakly:
  // the list here keeps the dependency alive, so a strong capture would make the two keep each
  // other alive.
  std::weak_ptr<Operation> weakSelf = std::static_pointer_cast<Operation>(shared_from_this());
  const ObserverToken token = op->addObserver(kIsFinished, [weakSelf](Operation& dependency, const std::string&) {
    if (!dependency.isFinished()) return;
    if (auto self = weakSelf.lock()) self->dependencyFinished();
  });
  {
    std::lock_guard lock(mutex_);
    dependencies_.push_back(op);
    // Tokens stay index-aligned with dependencies_, and removeDependency and the destructor rely
    // on that.
    dependencyTokens_.push_back(token);
  }
  willChangeValueForKey(kIsReady);
  didChangeValueForKey(kIsReady);
}

void Operation::removeDependency(const std::shared_ptr<Operation>& op) {
  ObserverToken token = 0;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find(dependencies_.begin(), dependencies_.end(), op);
    if (it == dependencies_.end()) return;
    const auto index = it - dependencies_.begin();
    token = dependencyTokens_[index];
    dependencies_.erase(it);
    dependencyTokens_.erase(dependencyTokens_.begin() + index);
  }
  // This is called outside this mutex because it takes the dependency's own mutex.
  op->removeObserver(token);
  willChangeValueForKey(kIsReady);
  didChangeValueForKey(kIsReady);
}

std::vector<std::shared_ptr<Operation>> Operation::dependencies() const {
  std::lock_guard lock(mutex_);
  return dependencies_;
}

void Operation::dependencyFinished() {
  willChangeValueForKey(kIsReady);
  didChangeValueForKey(kIsReady);
}

// ---- Properties ----

Operation::QueuePriority Operation::queuePriority() const {
  std::lock_guard lock(mutex_);
  return priority_;
}

void Operation::setQueuePriority(QueuePriority priority) { setQueuePriority(static_cast<int>(priority)); }

void Operation::setQueuePriority(int priority) {
  {
    std::lock_guard lock(mutex_);
    const QueuePriority nearest = nearestPriority(priority);
    if (nearest == priority_) return;
    priority_ = nearest;
  }
  // Its queue files waiting operations by priority. An operation still
  // being made has no observers, nor the shared owner announcing needs.
  if (weak_from_this().expired()) return;
  willChangeValueForKey(kQueuePriority);
  didChangeValueForKey(kQueuePriority);
}

std::function<void()> Operation::completionBlock() const {
  std::lock_guard lock(mutex_);
  return completionBlock_;
}

void Operation::setCompletionBlock(std::function<void()> block) {
  std::lock_guard lock(mutex_);
  completionBlock_ = std::move(block);
}

std::string Operation::name() const {
  std::lock_guard lock(mutex_);
  return name_;
}

void Operation::setName(std::string name) {
  std::lock_guard lock(mutex_);
  name_ = std::move(name);
}

void Operation::waitUntilFinished() {
  std::unique_lock lock(waitMutex_);
  // The predicate is checked under waitMutex_, and afterFinished notifies while holding it, so a
  // finish between the check and the wait is not missed.
  finishedChanged_.wait(lock, [&] { return isFinished(); });
}

// ---- Observation ----

Operation::ObserverToken Operation::addObserver(std::string keyPath, Observer observer) {
  std::lock_guard lock(mutex_);
  const ObserverToken token = nextToken_++;
  observers_.push_back({token, std::move(keyPath), std::make_shared<Observer>(std::move(observer))});
  return token;
}

void Operation::removeObserver(ObserverToken token) {
  // Declared before the guard, so the callback and its captures are destroyed after the unlock.
  std::shared_ptr<Observer> released;  // dropped outside the lock
  std::lock_guard lock(mutex_);
  auto it = std::find_if(observers_.begin(), observers_.end(), [&](const ObserverEntry& e) { return e.token == token; });
  if (it == observers_.end()) return;
  released = std::move(it->callback);
  observers_.erase(it);
}

void Operation::willChangeValueForKey(const std::string& key) { (void)key; }

void Operation::didChangeValueForKey(const std::string& key) {
  auto self = shared_from_this();  // an observer may drop the last other reference
  // The completion block and waiters run before any isFinished observer, so dependents hear of the
  // finish only after the block returns.
  if (key == kIsFinished && isFinished()) afterFinished();
  std::vector<std::shared_ptr<Observer>> callbacks;
  {
    std::lock_guard lock(mutex_);
    for (const auto& e : observers_) {
      if (e.keyPath == key) callbacks.push_back(e.callback);
    }
  }
  // Each callback is held by shared_ptr, so one removed during this loop still completes its call.
  for (const auto& callback : callbacks) (*callback)(*this, key);
}

void Operation::afterFinished() {
  std::function<void()> block;
  {
    std::lock_guard lock(mutex_);
    if (completionRan_) return;
    completionRan_ = true;
    // Swapping empties completionBlock_, so the block's captures are released once it has run, and
    // completionRan_ keeps it from running twice.
    block.swap(completionBlock_);
  }
  if (block) block();
  std::lock_guard lock(waitMutex_);
  finishedChanged_.notify_all();
}

// ---- Block operations ----

std::shared_ptr<BlockOperation> BlockOperation::create(std::function<void()> block) {
  std::shared_ptr<BlockOperation> op(new BlockOperation());
  op->addExecutionBlock(std::move(block));
  return op;
}

void BlockOperation::addExecutionBlock(std::function<void()> block) {
  if (!block) return;
  std::lock_guard lock(blocksMutex_);
  blocks_.push_back(std::move(block));
}

void BlockOperation::main() {
  std::vector<std::function<void()>> blocks;
  {
    std::lock_guard lock(blocksMutex_);
    // The list is copied under the lock and run outside it, so a block may call addExecutionBlock.
    // Blocks added during the run are not run this time.
    blocks = blocks_;
  }
  for (const auto& block : blocks) block();
}

}  // namespace talvenor::platform
