#include <atomic>
#include <optional>

#include "platform/foundation/background_work.h"
#include "platform/foundation/error.h"
#include "platform/foundation/operation.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/worker_pool.h"

namespace talvenor::platform {

namespace {

// The width used when the queue is left to choose.
constexpr int kDefaultWidth = 64;

// The queue whose operation the calling thread is starting.
thread_local OperationQueue* t_currentQueue = nullptr;

struct CurrentQueueScope {
  explicit CurrentQueueScope(OperationQueue* queue) : previous(t_currentQueue) { t_currentQueue = queue; }
  ~CurrentQueueScope() { t_currentQueue = previous; }
  CurrentQueueScope(const CurrentQueueScope&) = delete;
  CurrentQueueScope& operator=(const CurrentQueueScope&) = delete;
  OperationQueue* previous;
};

// The level of waiting_ an operation of this priority waits in.
int levelOf(Operation::QueuePriority priority) {
  return (static_cast<int>(priority) - static_cast<int>(Operation::QueuePriority::VeryLow)) / 4;
}

}  // namespace

struct OperationQueue::Entry {
  std::shared_ptr<Operation> op;
  std::uint64_t order = 0;  // position of addition
  bool started = false;
  int level = 0;  // of waiting_, while not started
  // Set while the started operation counts as background work; whoever
  // clears it ends that work, once: the queue when the operation leaves
  // it, or the operation's finish when the queue went away first.
  std::shared_ptr<std::atomic<bool>> holdsWork = std::make_shared<std::atomic<bool>>(false);
  Operation::ObserverToken finishedToken = 0;
  Operation::ObserverToken readyToken = 0;
  Operation::ObserverToken priorityToken = 0;
};

OperationQueue::OperationQueue() : OperationQueue(false) {}

OperationQueue::OperationQueue(bool isMain) : isMain_(isMain) {
  if (isMain_) width_ = 1;
}

OperationQueue::~OperationQueue() {
  for (const auto& [order, entry] : entries_) {
    // A started operation keeps running without its queue: its finish
    // still ends the background work it counts as.
    if (!entry->started) entry->op->removeObserver(entry->finishedToken);
    entry->op->removeObserver(entry->readyToken);
    entry->op->removeObserver(entry->priorityToken);
  }
}

std::shared_ptr<OperationQueue> OperationQueue::create() {
  return std::shared_ptr<OperationQueue>(new OperationQueue(false));
}

std::shared_ptr<OperationQueue> OperationQueue::mainQueue() {
  // Never destroyed: operations may still report to it while the process
  // exits.
  static const auto* queue = [] {
    auto* q = new std::shared_ptr<OperationQueue>(new OperationQueue(true));
    (*q)->setName("NSOperationQueue Main Queue");
    return q;
  }();
  return *queue;
}

std::shared_ptr<OperationQueue> OperationQueue::currentQueue() {
  if (!t_currentQueue) return nullptr;
  return std::static_pointer_cast<OperationQueue>(t_currentQueue->shared_from_this());
}

// ---- Adding ----

void OperationQueue::addOperation(const std::shared_ptr<Operation>& op) {
  if (!op) return;
  if (op->isExecuting() || op->isFinished()) {
    throw Exception(NSInvalidArgumentException,
                    "*** -[NSOperationQueue addOperation:]: operation is finished or executing and cannot be enqueued");
  }
  if (op->enqueued_.exchange(true)) {
    throw Exception(NSInvalidArgumentException,
                    "*** -[NSOperationQueue addOperation:]: operation is already enqueued on a queue");
  }
  std::weak_ptr<OperationQueue> weakQueue = std::static_pointer_cast<OperationQueue>(shared_from_this());
  auto entry = std::make_shared<Entry>();
  entry->op = op;
  entry->finishedToken = op->addObserver(
      "isFinished", [weakQueue, holdsWork = entry->holdsWork](Operation& changed, const std::string&) {
        if (!changed.isFinished()) return;
        if (auto queue = weakQueue.lock()) {
          queue->operationFinished(&changed);
        } else if (holdsWork->exchange(false)) {
          BackgroundWork::end();
        }
      });
  entry->readyToken = op->addObserver("isReady", [weakQueue](Operation&, const std::string&) {
    if (auto queue = weakQueue.lock()) queue->startReady();
  });
  entry->priorityToken = op->addObserver("queuePriority", [weakQueue](Operation& changed, const std::string&) {
    if (auto queue = weakQueue.lock()) queue->priorityChanged(changed);
  });
  entry->level = levelOf(op->queuePriority());
  {
    std::lock_guard lock(mutex_);
    entry->order = nextOrder_++;
    orderOf_[op.get()] = entry->order;
    waiting_[static_cast<std::size_t>(entry->level)].emplace(entry->order, entry);
    entries_.emplace(entry->order, std::move(entry));
  }
  startReady();
}

void OperationQueue::addOperations(const std::vector<std::shared_ptr<Operation>>& ops, bool waitUntilFinished) {
  for (const auto& op : ops) addOperation(op);
  if (!waitUntilFinished) return;
  for (const auto& op : ops) {
    if (op) op->waitUntilFinished();
  }
}

void OperationQueue::addOperationWithBlock(std::function<void()> block) {
  addOperation(BlockOperation::create(std::move(block)));
}

// ---- Starting and finishing ----

int OperationQueue::effectiveWidth() const {
  if (width_ < 0) return kDefaultWidth;
  return width_;
}

void OperationQueue::startReady() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (suspended_ || executing_ >= effectiveWidth()) return;
    }
    std::shared_ptr<Entry> best = nextReadyEntry();
    if (!best) return;
    {
      std::lock_guard lock(mutex_);
      if (suspended_ || executing_ >= effectiveWidth()) return;
      // Another thread may have started it or it may have gone meanwhile.
      auto& level = waiting_[static_cast<std::size_t>(best->level)];
      if (best->started || level.erase(best->order) == 0) continue;
      best->started = true;
      best->holdsWork->store(true);
      ++executing_;
    }
    launch(best->op);
  }
}

std::shared_ptr<OperationQueue::Entry> OperationQueue::nextReadyEntry() {
restart:
  for (int level = kPriorityLevels - 1; level >= 0; --level) {
    std::optional<std::uint64_t> after;
    for (;;) {
      std::shared_ptr<Entry> candidate;
      {
        std::lock_guard lock(mutex_);
        const Waiting& waiting = waiting_[static_cast<std::size_t>(level)];
        auto it = after ? waiting.upper_bound(*after) : waiting.begin();
        if (it == waiting.end()) break;
        after = it->first;
        candidate = it->second;
      }
      // Readiness and priority are asked without the queue's lock: an
      // operation's own getters may take locks of their own.
      const int wanted = levelOf(candidate->op->queuePriority());
      if (wanted != level) {
        // The priority changed after the operation was added: it waits in
        // its new level from now on. A raised one may outrank what was
        // passed over, so the look starts again from the top.
        std::lock_guard lock(mutex_);
        if (candidate->level == level && waiting_[static_cast<std::size_t>(level)].erase(candidate->order) > 0) {
          candidate->level = wanted;
          waiting_[static_cast<std::size_t>(wanted)].emplace(candidate->order, candidate);
        }
        if (wanted > level) goto restart;
        continue;
      }
      if (candidate->op->isReady()) return candidate;
    }
  }
  return nullptr;
}

void OperationQueue::priorityChanged(Operation& op) {
  const int level = levelOf(op.queuePriority());
  std::lock_guard lock(mutex_);
  auto order = orderOf_.find(&op);
  if (order == orderOf_.end()) return;
  const std::shared_ptr<Entry>& entry = entries_.at(order->second);
  if (entry->started || entry->level == level) return;
  waiting_[static_cast<std::size_t>(entry->level)].erase(entry->order);
  entry->level = level;
  waiting_[static_cast<std::size_t>(level)].emplace(entry->order, entry);
}

void OperationQueue::launch(std::shared_ptr<Operation> op) {
  BackgroundWork::begin();
  auto self = std::static_pointer_cast<OperationQueue>(shared_from_this());
  auto run = [self, op] {
    CurrentQueueScope scope(self.get());
    try {
      op->start();
    } catch (const Exception&) {
      // The operation refused to start (its state changed under the
      // queue): it leaves the queue instead of holding a slot for ever.
      self->operationFinished(op.get());
    }
  };
  if (isMain_) {
    RunLoop::main()->perform(std::move(run), commonModesOnly());
  } else if (op->startsWithoutBlocking()) {
    run();
  } else {
    WorkerPool::shared().submit(std::move(run));
  }
}

void OperationQueue::operationFinished(const Operation* op) {
  std::shared_ptr<Entry> gone;
  bool empty;
  {
    std::lock_guard lock(mutex_);
    auto order = orderOf_.find(op);
    if (order == orderOf_.end()) return;
    auto it = entries_.find(order->second);
    gone = it->second;
    entries_.erase(it);
    orderOf_.erase(order);
    if (gone->started) {
      --executing_;
    } else {
      waiting_[static_cast<std::size_t>(gone->level)].erase(gone->order);
    }
    empty = entries_.empty();
  }
  gone->op->removeObserver(gone->finishedToken);
  gone->op->removeObserver(gone->readyToken);
  gone->op->removeObserver(gone->priorityToken);
  gone->op->enqueued_ = false;
  startReady();
  // The finished operation's work is let go only once the next one holds
  // its own: in between nothing would count, and a virtual clock could run
  // past the time-outs of work that is only changing hands.
  if (gone->holdsWork->exchange(false)) BackgroundWork::end();
  if (empty) {
    std::lock_guard lock(mutex_);
    emptied_.notify_all();
  }
}

// ---- Inspection and control ----

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<Operation>> ops;
  ops.reserve(entries_.size());
  for (const auto& [order, entry] : entries_) ops.push_back(entry->op);
  return ops;
}

std::size_t OperationQueue::operationCount() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

int OperationQueue::maxConcurrentOperationCount() const {
  std::lock_guard lock(mutex_);
  return width_;
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
  {
    std::lock_guard lock(mutex_);
    if (isMain_) return;  // the main queue runs one operation at a time
    width_ = count < 0 ? kDefaultMaxConcurrentOperationCount : count;
  }
  startReady();
}

bool OperationQueue::isSuspended() const {
  std::lock_guard lock(mutex_);
  return suspended_;
}

void OperationQueue::setSuspended(bool suspended) {
  {
    std::lock_guard lock(mutex_);
    suspended_ = suspended;
  }
  if (!suspended) startReady();
}

void OperationQueue::cancelAllOperations() {
  for (const auto& op : operations()) op->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
  std::unique_lock lock(mutex_);
  emptied_.wait(lock, [&] { return entries_.empty(); });
}

std::string OperationQueue::name() const {
  std::lock_guard lock(mutex_);
  return name_;
}

void OperationQueue::setName(std::string name) {
  std::lock_guard lock(mutex_);
  name_ = std::move(name);
}

}  // namespace talvenor::platform
