// Operations and operation queues.
//
// An Operation is a unit of work with four observable states: ready (every
// dependency has finished, or the operation was cancelled), executing,
// finished and cancelled. The base start() runs main() on the calling thread
// between the executing and finished states. A concurrent operation
// overrides start() and isConcurrent(), keeps its own executing and finished
// flags behind overridden isExecuting()/isFinished(), and announces their
// changes with willChangeValueForKey/didChangeValueForKey("isExecuting",
// "isFinished"): that announcement is how its queue learns it is done.
//
// Key-value observation is kept to what operations need: observers
// register a callback by key path ("isReady", "isExecuting", "isFinished",
// "isCancelled", "queuePriority", ...) and are told, on the announcing
// thread, after each didChangeValueForKey of that key.
//
// An OperationQueue starts ready operations, highest queue priority first
// and otherwise in the order added, while fewer than its width are
// executing; each start() runs on a pool thread (the main queue's on the
// main loop), or, for an operation that startsWithoutBlocking(), on the
// thread that added it or made room for it. The queue keeps an operation from when it is added until it
// announces that it finished.
//
// Thread safety: every member may be called from any thread. Observer
// callbacks and completion blocks run on the thread that announced the
// change.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/value.h"

namespace talvenor::platform {

class OperationQueue;

class Operation : public Object {
 public:
  // Queue priorities. setQueuePriority takes any number and keeps the
  // nearest of these.
  enum class QueuePriority : int { VeryLow = -8, Low = -4, Normal = 0, High = 4, VeryHigh = 8 };

  using ObserverToken = std::uint64_t;
  using Observer = std::function<void(Operation& operation, const std::string& keyPath)>;

  static std::shared_ptr<Operation> create() { return std::shared_ptr<Operation>(new Operation()); }
  ~Operation() override;
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  std::string className() const override { return "NSOperation"; }

  // Runs the operation on the calling thread: a cancelled operation
  // finishes without running main(). Throws Exception
  // (NSInvalidArgumentException) when not ready, already executing or
  // finished.
  virtual void start();
  // The work; the base does nothing.
  virtual void main() {}

  virtual bool isConcurrent() const { return false; }
  bool isAsynchronous() const { return isConcurrent(); }
  // Whether start() only hands the work to a thread of its own and returns
  // at once, taking no lock a caller may hold. A queue then calls it on
  // the thread that makes room for it instead of handing it to a pool
  // thread first: one thread hand-off less per operation.
  virtual bool startsWithoutBlocking() const { return false; }
  virtual bool isReady() const;
  virtual bool isExecuting() const;
  virtual bool isFinished() const;
  virtual bool isCancelled() const;
  // Sets the cancelled flag (announcing "isCancelled" and "isReady"); the
  // work itself decides what cancelling means.
  virtual void cancel();

  // The operation becomes ready only after op has finished. REQUIRES: no
  // cycles; op is not this.
  void addDependency(const std::shared_ptr<Operation>& op);
  void removeDependency(const std::shared_ptr<Operation>& op);
  std::vector<std::shared_ptr<Operation>> dependencies() const;

  QueuePriority queuePriority() const;
  void setQueuePriority(QueuePriority priority);
  void setQueuePriority(int priority);

  // Runs once, after the operation has finished, on the finishing thread.
  // The block is dropped after it ran.
  std::function<void()> completionBlock() const;
  void setCompletionBlock(std::function<void()> block);

  std::string name() const;
  void setName(std::string name);

  // Blocks the calling thread until the operation has finished.
  void waitUntilFinished();

  ObserverToken addObserver(std::string keyPath, Observer observer);
  void removeObserver(ObserverToken token);

 protected:
  Operation();
  // Change announcements of key-value observation. Subclasses announce
  // changes of the state flags they keep themselves.
  void willChangeValueForKey(const std::string& key);
  void didChangeValueForKey(const std::string& key);

 private:
  friend class OperationQueue;
  struct ObserverEntry {
    ObserverToken token;
    std::string keyPath;
    std::shared_ptr<Observer> callback;
  };
  void dependencyFinished();
  // Runs the completion block once and releases waitUntilFinished.
  void afterFinished();

  mutable std::mutex mutex_;
  std::mutex waitMutex_;  // only for waitUntilFinished, so overridden state getters may lock anything
  std::condition_variable finishedChanged_;
  std::vector<std::shared_ptr<Operation>> dependencies_;
  std::vector<ObserverToken> dependencyTokens_;  // our observer on each dependency, same index
  std::vector<ObserverEntry> observers_;
  ObserverToken nextToken_ = 1;
  std::function<void()> completionBlock_;
  std::string name_;
  QueuePriority priority_ = QueuePriority::Normal;
  std::atomic<bool> executing_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> enqueued_{false};
  bool completionRan_ = false;
};

// An operation that runs one or more blocks, in the order added.
class BlockOperation final : public Operation {
 public:
  static std::shared_ptr<BlockOperation> create(std::function<void()> block);
  std::string className() const override { return "NSBlockOperation"; }
  void addExecutionBlock(std::function<void()> block);
  void main() override;

 private:
  BlockOperation() = default;
  std::mutex blocksMutex_;
  std::vector<std::function<void()>> blocks_;
};

// A queue of operations. Designed for subclassing (a queue that tracks its
// requests derives from it).
class OperationQueue : public Object {
 public:
  // The width that lets the system choose (a generous fixed number here).
  static constexpr int kDefaultMaxConcurrentOperationCount = -1;

  static std::shared_ptr<OperationQueue> create();
  // The queue that runs its operations on the main loop, one at a time.
  static std::shared_ptr<OperationQueue> mainQueue();
  // The queue whose operation the calling thread is starting, or nullptr.
  static std::shared_ptr<OperationQueue> currentQueue();

  ~OperationQueue() override;
  OperationQueue(const OperationQueue&) = delete;
  OperationQueue& operator=(const OperationQueue&) = delete;
  std::string className() const override { return "NSOperationQueue"; }

  // Adds an operation; it starts once ready and the width allows. Throws
  // Exception (NSInvalidArgumentException) when the operation is already
  // in a queue, executing or finished.
  virtual void addOperation(const std::shared_ptr<Operation>& op);
  void addOperations(const std::vector<std::shared_ptr<Operation>>& ops, bool waitUntilFinished);
  void addOperationWithBlock(std::function<void()> block);

  // The operations not yet finished, in the order added.
  std::vector<std::shared_ptr<Operation>> operations() const;
  std::size_t operationCount() const;

  // Most operations executing at once; kDefaultMaxConcurrentOperationCount
  // for the default. Takes effect at once: a wider queue starts more.
  int maxConcurrentOperationCount() const;
  void setMaxConcurrentOperationCount(int count);

  bool isSuspended() const;
  void setSuspended(bool suspended);

  void cancelAllOperations();
  // Blocks the calling thread until the queue has no operations left.
  void waitUntilAllOperationsAreFinished();

  std::string name() const;
  void setName(std::string name);

 protected:
  OperationQueue();

 private:
  struct Entry;
  // Operations not yet started, by queue priority (VeryLow first), each
  // level in the order added.
  static constexpr int kPriorityLevels = 5;
  using Waiting = std::map<std::uint64_t, std::shared_ptr<Entry>>;

  explicit OperationQueue(bool isMain);
  // Starts ready operations while the width allows.
  void startReady();
  // The ready operation to start next: the first ready one of the highest
  // level. Costs one look per operation ahead of it that is not ready, so
  // starting each of many independent operations takes constant time.
  std::shared_ptr<Entry> nextReadyEntry();
  // Forgets a finished operation and makes room for the next.
  void operationFinished(const Operation* op);
  // Moves a waiting operation to the level of its new priority.
  void priorityChanged(Operation& op);
  void launch(std::shared_ptr<Operation> op);
  int effectiveWidth() const;  // REQUIRES: mutex_ held

  const bool isMain_;
  mutable std::mutex mutex_;
  std::condition_variable emptied_;
  std::map<std::uint64_t, std::shared_ptr<Entry>> entries_;  // every operation, by order of addition
  std::unordered_map<const Operation*, std::uint64_t> orderOf_;
  std::array<Waiting, kPriorityLevels> waiting_;
  std::uint64_t nextOrder_ = 0;
  int width_ = kDefaultMaxConcurrentOperationCount;
  int executing_ = 0;
  bool suspended_ = false;
  std::string name_;
};

}  // namespace talvenor::platform
