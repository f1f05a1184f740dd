// Dispatch queues: FIFO queues of blocks, run by a shared pool of worker
// threads, or, for the main queue, by the main run loop in the common modes.
//
// - The main queue runs its blocks one at a time on the main thread.
// - Global queues (one per priority) are concurrent and take no barriers: a
//   barrier block sent to one runs like any other block.
// - Private queues carry a label and are serial (one block at a time, in
//   order) or concurrent (several at once; a barrier block waits for the
//   running ones, runs alone, and holds back what was queued after it).
// - sync runs the block on the calling thread once the queue lets it run,
//   so it never needs a pool thread; sending sync to a queue the caller is
//   already running a block of (a serial queue, or the main queue from the
//   main thread) would never finish and is a fatal programming error. Use
//   isCurrent() to tell.
//
// Blocking waits (group wait, semaphore wait, sync) measure real time, not
// the program's clock: they park a thread. after() measures the program's
// clock.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

namespace talvenor::platform {

// A wait limit that never passes.
inline constexpr double kDispatchTimeForever = std::numeric_limits<double>::infinity();

class DispatchQueue final : public std::enable_shared_from_this<DispatchQueue> {
 public:
  enum class Kind { Serial, Concurrent };
  enum class Priority { High, Default, Low, Background };

  // The queue served by the main run loop.
  static std::shared_ptr<DispatchQueue> main();
  // The global concurrent queue of the priority.
  static std::shared_ptr<DispatchQueue> global(Priority priority = Priority::Default);
  // A new private queue with a label.
  static std::shared_ptr<DispatchQueue> create(std::string label, Kind kind = Kind::Serial);

  ~DispatchQueue();
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  const std::string& label() const { return label_; }
  Kind kind() const { return kind_; }
  bool isMain() const { return isMain_; }

  // Queues a block and returns at once.
  void async(std::function<void()> block);
  // Runs a block through the queue and returns when it has run.
  void sync(const std::function<void()>& block);
  // Queues a block once the program's clock has moved delaySeconds on.
  void after(double delaySeconds, std::function<void()> block);
  // Barrier forms: on a private concurrent queue the block runs alone.
  void barrierAsync(std::function<void()> block);
  void barrierSync(const std::function<void()>& block);

  // Holds back blocks not yet started until a matching resume(). Calls
  // nest.
  void suspend();
  void resume();

  // Whether the calling thread is running a block of this queue (for the
  // main queue: whether it is the main thread outside any other queue).
  bool isCurrent() const;
  // The queue whose block the calling thread is running, or nullptr (the
  // main queue on the main thread outside any other queue).
  static std::shared_ptr<DispatchQueue> current();

 private:
  struct Item;
  struct SyncGate;
  enum class Flavor { Main, Global, Private };
  DispatchQueue(std::string label, Kind kind, Flavor flavor, Priority priority);

  void enqueue(Item item);
  // Starts whatever the queue's rules allow. REQUIRES: mutex_ held.
  void pumpLocked(std::unique_lock<std::mutex>& lock);
  void runItem(Item item);
  void finishedOne(bool barrier);
  void syncThrough(const std::function<void()>& block, bool barrier);

  const std::string label_;
  const Kind kind_;
  const Flavor flavor_;
  const Priority priority_;
  const bool isMain_;
  mutable std::mutex mutex_;
  std::deque<Item> pending_;
  int running_ = 0;             // blocks started and not yet done
  bool barrierRunning_ = false;
  int suspendCount_ = 0;
};

// A group tracks a set of blocks (or enter/leave pairs) and announces when
// all have ended.
class DispatchGroup final : public std::enable_shared_from_this<DispatchGroup> {
 public:
  static std::shared_ptr<DispatchGroup> create();
  DispatchGroup(const DispatchGroup&) = delete;
  DispatchGroup& operator=(const DispatchGroup&) = delete;

  void enter();
  // REQUIRES: a matching enter().
  void leave();
  // Queues a block on the queue as a member of the group.
  void async(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> block);
  // Queues block on queue once the group is empty (at once if it is now).
  void notify(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> block);
  // Blocks until the group is empty or timeoutSeconds of real time passed;
  // true when the group emptied.
  bool wait(double timeoutSeconds = kDispatchTimeForever);

 private:
  DispatchGroup() = default;
  std::mutex mutex_;
  std::condition_variable emptied_;
  long count_ = 0;
  std::deque<std::pair<std::shared_ptr<DispatchQueue>, std::function<void()>>> notifications_;
};

// A counting semaphore.
class DispatchSemaphore final {
 public:
  static std::shared_ptr<DispatchSemaphore> create(long value);
  explicit DispatchSemaphore(long value) : value_(value) {}
  DispatchSemaphore(const DispatchSemaphore&) = delete;
  DispatchSemaphore& operator=(const DispatchSemaphore&) = delete;

  // Raises the count, waking one waiter.
  void signal();
  // Takes one from the count, waiting at most timeoutSeconds of real time;
  // true when taken.
  bool wait(double timeoutSeconds = kDispatchTimeForever);

 private:
  std::mutex mutex_;
  std::condition_variable raised_;
  long value_;
};

// Runs a block exactly once per object, even under concurrent first use:
//   static DispatchOnce once;
//   once([] { ... });
class DispatchOnce final {
 public:
  DispatchOnce() = default;
  DispatchOnce(const DispatchOnce&) = delete;
  DispatchOnce& operator=(const DispatchOnce&) = delete;
  template <typename F>
  void operator()(F&& f) {
    std::call_once(flag_, std::forward<F>(f));
  }

 private:
  std::once_flag flag_;
};

// A repeating timer whose handler is queued on a dispatch queue
// (a dispatch timer source). It starts suspended: setTimer() and
// setEventHandler(), then resume(). Dropping the last reference cancels it.
class DispatchTimerSource final : public std::enable_shared_from_this<DispatchTimerSource> {
 public:
  static std::shared_ptr<DispatchTimerSource> create(std::shared_ptr<DispatchQueue> queue);
  ~DispatchTimerSource();
  DispatchTimerSource(const DispatchTimerSource&) = delete;
  DispatchTimerSource& operator=(const DispatchTimerSource&) = delete;

  // First firing startDelaySeconds from now on the program's clock, then
  // every intervalSeconds (0 or less: once). Leeway is ignored.
  void setTimer(double startDelaySeconds, double intervalSeconds, double leewaySeconds = 0);
  void setEventHandler(std::function<void()> handler);
  void resume();
  void suspend();
  // Stops the timer for good.
  void cancel();
  bool isCancelled() const;

 private:
  struct State;
  explicit DispatchTimerSource(std::shared_ptr<DispatchQueue> queue);
  std::shared_ptr<State> state_;
};

}  // namespace talvenor::platform
