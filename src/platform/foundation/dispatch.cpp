#include "platform/foundation/dispatch.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/foundation/background_work.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread.h"
#include "platform/foundation/timer.h"
#include "platform/foundation/worker_pool.h"

namespace talvenor::platform {

namespace {

// The queues whose blocks the calling thread is running, innermost last (a
// block that sends sync to another queue keeps its own queue held).
thread_local std::vector<DispatchQueue*> t_queues;

struct QueueScope {
  explicit QueueScope(DispatchQueue* queue) { t_queues.push_back(queue); }
  ~QueueScope() { t_queues.pop_back(); }
  QueueScope(const QueueScope&) = delete;
  QueueScope& operator=(const QueueScope&) = delete;
};

[[noreturn]] void fatal(const char* what, const std::string& label) {
  std::fprintf(stderr, "fatal: %s (queue \"%s\")\n", what, label.c_str());
  std::abort();
}

WorkerPool::Level levelOf(DispatchQueue::Priority priority) {
  switch (priority) {
    case DispatchQueue::Priority::High: return WorkerPool::Level::High;
    case DispatchQueue::Priority::Default: return WorkerPool::Level::Default;
    case DispatchQueue::Priority::Low: return WorkerPool::Level::Low;
    case DispatchQueue::Priority::Background: return WorkerPool::Level::Background;
  }
  return WorkerPool::Level::Default;
}

// Blocks on the wait of a group or semaphore: false when the time ran out.
template <typename Predicate>
bool waitReal(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, double timeoutSeconds,
              Predicate ready) {
  if (timeoutSeconds == kDispatchTimeForever || timeoutSeconds > 1e9) {
    cv.wait(lock, ready);
    return true;
  }
  if (timeoutSeconds <= 0) return ready();
  return cv.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), ready);
}

// The thread whose run loop keeps the timers of after() and of timer
// sources for every queue but the main one. Under a virtual clock those
// timers go to the main loop instead, whose idle turns move the clock.
std::shared_ptr<RunLoop> dispatchTimerLoop() {
  if (Clock::isVirtual()) return RunLoop::main();
  // Never destroyed: its thread runs until the process ends.
  static const auto* loop = [] {
    auto thread = Thread::create("talvenor.dispatch.timers", [] { RunLoop::current()->run(); });
    auto* loop = new std::shared_ptr<RunLoop>(thread->runLoop());
    // A source that never fires keeps the loop running for the process.
    (*loop)->addSource(RunLoopSource::create(), kDefaultRunLoopMode);
    thread->start();
    return loop;
  }();
  return *loop;
}

}  // namespace

// ---- Queue items ----

// Lets a sync caller run its block on its own thread once the queue's rules
// allow it.
struct DispatchQueue::SyncGate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;

  // Notifies under the lock: the waiter may destroy the gate as soon as it
  // sees it open.
  void openGate() {
    std::lock_guard lock(mutex);
    open = true;
    opened.notify_all();
  }
  void waitOpen() {
    std::unique_lock lock(mutex);
    opened.wait(lock, [&] { return open; });
  }
};

struct DispatchQueue::Item {
  std::function<void()> block;
  bool barrier = false;
  std::shared_ptr<SyncGate> gate;  // set for sync calls: the caller runs the block
};

// ---- Queues ----

DispatchQueue::DispatchQueue(std::string label, Kind kind, Flavor flavor, Priority priority)
    : label_(std::move(label)), kind_(kind), flavor_(flavor), priority_(priority), isMain_(flavor == Flavor::Main) {}

DispatchQueue::~DispatchQueue() = default;

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
  // The process-wide queues are never destroyed: workers may still use them
  // while the process exits.
  static const auto* queue = new std::shared_ptr<DispatchQueue>(
      new DispatchQueue("com.apple.main-thread", Kind::Serial, Flavor::Main, Priority::Default));
  return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global(Priority priority) {
  static const auto* queues = [] {
    auto make = [](const char* label, Priority p) {
      return std::shared_ptr<DispatchQueue>(new DispatchQueue(label, Kind::Concurrent, Flavor::Global, p));
    };
    return new std::array<std::shared_ptr<DispatchQueue>, 4>{
        make("com.apple.root.high-priority", Priority::High),
        make("com.apple.root.default-priority", Priority::Default),
        make("com.apple.root.low-priority", Priority::Low),
        make("com.apple.root.background-priority", Priority::Background)};
  }();
  return (*queues)[static_cast<int>(priority)];
}

std::shared_ptr<DispatchQueue> DispatchQueue::create(std::string label, Kind kind) {
  return std::shared_ptr<DispatchQueue>(new DispatchQueue(std::move(label), kind, Flavor::Private, Priority::Default));
}

void DispatchQueue::async(std::function<void()> block) {
  if (block) enqueue(Item{std::move(block), false, nullptr});
}

void DispatchQueue::barrierAsync(std::function<void()> block) {
  if (block) enqueue(Item{std::move(block), flavor_ == Flavor::Private, nullptr});
}

void DispatchQueue::sync(const std::function<void()>& block) { syncThrough(block, false); }

void DispatchQueue::barrierSync(const std::function<void()>& block) {
  syncThrough(block, flavor_ == Flavor::Private);
}

void DispatchQueue::after(double delaySeconds, std::function<void()> block) {
  if (!block) return;
  auto self = shared_from_this();
  auto timer = Timer::create(delaySeconds < 0 ? 0 : delaySeconds, false,
                             [self, block = std::move(block)](Timer&) { self->async(block); });
  if (isMain_) {
    RunLoop::main()->addTimer(timer, kRunLoopCommonModes);
  } else {
    dispatchTimerLoop()->addTimer(timer, kRunLoopCommonModes);
  }
}

void DispatchQueue::enqueue(Item item) {
  auto self = shared_from_this();
  switch (flavor_) {
    case Flavor::Main:
      RunLoop::main()->perform(
          [self, block = std::move(item.block)] {
            QueueScope scope(self.get());
            block();
          },
          commonModesOnly());
      return;
    case Flavor::Global:
      BackgroundWork::begin();
      WorkerPool::shared().submit(
          [self, block = std::move(item.block)] {
            {
              QueueScope scope(self.get());
              block();
            }
            BackgroundWork::end();
          },
          levelOf(priority_));
      return;
    case Flavor::Private: {
      std::unique_lock lock(mutex_);
      pending_.push_back(std::move(item));
      pumpLocked(lock);
      return;
    }
  }
}

void DispatchQueue::pumpLocked(std::unique_lock<std::mutex>& lock) {
  (void)lock;
  while (suspendCount_ == 0 && !pending_.empty()) {
    const Item& front = pending_.front();
    bool canStart;
    if (barrierRunning_) {
      canStart = false;
    } else if (front.barrier || kind_ == Kind::Serial) {
      canStart = running_ == 0;
    } else {
      canStart = true;
    }
    if (!canStart) return;
    Item item = std::move(pending_.front());
    pending_.pop_front();
    ++running_;
    barrierRunning_ = item.barrier;
    if (item.gate) {
      item.gate->openGate();
    } else {
      // Counted from its start, not while a suspended or busy queue holds
      // it back; the block that ends hands over before it stops counting.
      BackgroundWork::begin();
      auto self = shared_from_this();
      WorkerPool::shared().submit([self, item = std::move(item)]() mutable { self->runItem(std::move(item)); },
                                  levelOf(priority_));
    }
  }
}

void DispatchQueue::runItem(Item item) {
  {
    QueueScope scope(this);
    item.block();
  }
  item.block = nullptr;
  finishedOne(item.barrier);
  BackgroundWork::end();
}

void DispatchQueue::finishedOne(bool barrier) {
  std::unique_lock lock(mutex_);
  --running_;
  if (barrier) barrierRunning_ = false;
  pumpLocked(lock);
}

void DispatchQueue::syncThrough(const std::function<void()>& block, bool barrier) {
  if (!block) return;
  switch (flavor_) {
    case Flavor::Main:
      if (Thread::isMainThread()) fatal("sync sent to the main queue from the main thread", label_);
      performOnMainThread(
          [this, &block] {
            QueueScope scope(this);
            block();
          },
          true, commonModesOnly());
      return;
    case Flavor::Global: {
      QueueScope scope(this);
      block();
      return;
    }
    case Flavor::Private: {
      if (isCurrent() && (kind_ == Kind::Serial || barrier)) {
        fatal("sync sent to a queue from one of its own blocks", label_);
      }
      auto gate = std::make_shared<SyncGate>();
      enqueue(Item{nullptr, barrier, gate});
      gate->waitOpen();
      {
        QueueScope scope(this);
        block();
      }
      finishedOne(barrier);
      return;
    }
  }
}

void DispatchQueue::suspend() {
  std::lock_guard lock(mutex_);
  ++suspendCount_;
}

void DispatchQueue::resume() {
  std::unique_lock lock(mutex_);
  if (suspendCount_ > 0) --suspendCount_;
  pumpLocked(lock);
}

bool DispatchQueue::isCurrent() const {
  if (isMain_) return Thread::isMainThread();
  return std::find(t_queues.begin(), t_queues.end(), this) != t_queues.end();
}

std::shared_ptr<DispatchQueue> DispatchQueue::current() {
  if (!t_queues.empty()) return t_queues.back()->shared_from_this();
  if (Thread::isMainThread()) return main();
  return nullptr;
}

// ---- Groups ----

std::shared_ptr<DispatchGroup> DispatchGroup::create() { return std::shared_ptr<DispatchGroup>(new DispatchGroup()); }

void DispatchGroup::enter() {
  std::lock_guard lock(mutex_);
  ++count_;
}

void DispatchGroup::leave() {
  std::deque<std::pair<std::shared_ptr<DispatchQueue>, std::function<void()>>> ready;
  {
    std::lock_guard lock(mutex_);
    if (count_ <= 0) return;  // unbalanced leave: ignored rather than letting the count go negative
    if (--count_ > 0) return;
    ready.swap(notifications_);
    // Under the lock: a waiter may drop the group as soon as it sees it empty.
    emptied_.notify_all();
  }
  for (auto& [queue, block] : ready) queue->async(std::move(block));
}

void DispatchGroup::async(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> block) {
  enter();
  queue->async([self = shared_from_this(), block = std::move(block)] {
    block();
    self->leave();
  });
}

void DispatchGroup::notify(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> block) {
  {
    std::lock_guard lock(mutex_);
    if (count_ > 0) {
      notifications_.emplace_back(queue, std::move(block));
      return;
    }
  }
  queue->async(std::move(block));
}

bool DispatchGroup::wait(double timeoutSeconds) {
  std::unique_lock lock(mutex_);
  return waitReal(emptied_, lock, timeoutSeconds, [&] { return count_ == 0; });
}

// ---- Semaphores ----

std::shared_ptr<DispatchSemaphore> DispatchSemaphore::create(long value) {
  return std::make_shared<DispatchSemaphore>(value);
}

void DispatchSemaphore::signal() {
  // Notifies under the lock: the waiter may destroy the semaphore as soon
  // as it has taken the count.
  std::lock_guard lock(mutex_);
  ++value_;
  raised_.notify_one();
}

bool DispatchSemaphore::wait(double timeoutSeconds) {
  std::unique_lock lock(mutex_);
  if (!waitReal(raised_, lock, timeoutSeconds, [&] { return value_ > 0; })) return false;
  --value_;
  return true;
}

// ---- Timer sources ----

struct DispatchTimerSource::State {
  std::mutex mutex;
  std::shared_ptr<DispatchQueue> queue;
  std::function<void()> handler;
  bool configured = false;
  Date start;
  double interval = 0;
  int suspendCount = 1;  // made suspended
  bool cancelled = false;
  std::shared_ptr<Timer> timer;

  // Replaces the running timer to match the settings.
  static void reschedule(const std::shared_ptr<State>& state) {
    std::shared_ptr<Timer> old, timer;
    {
      std::lock_guard lock(state->mutex);
      old = std::move(state->timer);
      if (state->configured && state->suspendCount == 0 && !state->cancelled) {
        const bool repeats = state->interval > 0;
        std::weak_ptr<State> weak = state;
        timer = Timer::create(std::max(state->start, Date::now()), state->interval, repeats, [weak](Timer&) {
          auto s = weak.lock();
          if (!s) return;
          std::shared_ptr<DispatchQueue> queue;
          std::function<void()> handler;
          {
            std::lock_guard lock(s->mutex);
            if (s->cancelled || s->suspendCount > 0 || !s->handler) return;
            queue = s->queue;
            handler = s->handler;
          }
          // The firing is checked again when it runs: a cancel that comes
          // while it waits on the queue drops it, so no handler runs after
          // cancel has returned.
          queue->async([weak, handler = std::move(handler)] {
            auto current = weak.lock();
            if (!current) return;
            {
              std::lock_guard lock(current->mutex);
              if (current->cancelled) return;
            }
            handler();
          });
        });
        state->timer = timer;
      }
    }
    if (old) old->invalidate();
    if (timer) {
      if (state->queue->isMain()) {
        RunLoop::main()->addTimer(timer, kRunLoopCommonModes);
      } else {
        dispatchTimerLoop()->addTimer(timer, kRunLoopCommonModes);
      }
    }
  }
};

std::shared_ptr<DispatchTimerSource> DispatchTimerSource::create(std::shared_ptr<DispatchQueue> queue) {
  return std::shared_ptr<DispatchTimerSource>(new DispatchTimerSource(std::move(queue)));
}

DispatchTimerSource::DispatchTimerSource(std::shared_ptr<DispatchQueue> queue) : state_(std::make_shared<State>()) {
  state_->queue = queue ? std::move(queue) : DispatchQueue::global();
}

DispatchTimerSource::~DispatchTimerSource() { cancel(); }

void DispatchTimerSource::setTimer(double startDelaySeconds, double intervalSeconds, double leewaySeconds) {
  (void)leewaySeconds;
  {
    std::lock_guard lock(state_->mutex);
    state_->configured = true;
    state_->start = Date::now().dateByAddingTimeInterval(std::max(0.0, startDelaySeconds));
    state_->interval = intervalSeconds;
  }
  State::reschedule(state_);
}

void DispatchTimerSource::setEventHandler(std::function<void()> handler) {
  std::lock_guard lock(state_->mutex);
  state_->handler = std::move(handler);
}

void DispatchTimerSource::resume() {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->suspendCount == 0) return;
    --state_->suspendCount;
  }
  State::reschedule(state_);
}

void DispatchTimerSource::suspend() {
  std::lock_guard lock(state_->mutex);
  ++state_->suspendCount;
}

void DispatchTimerSource::cancel() {
  std::shared_ptr<Timer> timer;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->cancelled) return;
    state_->cancelled = true;
    timer = std::move(state_->timer);
  }
  if (timer) timer->invalidate();
}

bool DispatchTimerSource::isCancelled() const {
  std::lock_guard lock(state_->mutex);
  return state_->cancelled;
}

}  // namespace talvenor::platform
