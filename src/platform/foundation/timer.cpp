/*
 * Implements timers whose callbacks a run loop invokes. The factories normalise the interval and
 * build the shared object, attach binds it to one loop, and fireFromLoop runs the callback and
 * then reschedules or invalidates it. All mutable state sits behind mutex_, and every callback is
 * copied under the lock but run and released with the lock dropped, so it may call back into the
 * timer. invalidate and setFireDate notify the loop only after unlocking.
 */
#include "platform/foundation/timer.h"

#include "platform/foundation/clock.h"

namespace talvenor::platform {

namespace {
// The shortest interval the platform accepts; shorter ones are raised to it.
constexpr double kShortestInterval = 0.0001;
}  // namespace

std::shared_ptr<Timer> Timer::create(double interval, bool repeats, Callback callback, Value userInfo) {
  // Clamped here as well, because this interval also sets the first fire date: 0 or -5 becomes a
  // firing 0.1 ms from now.
  if (interval <= 0) interval = kShortestInterval;
  return create(Date::now().dateByAddingTimeInterval(interval), interval, repeats, std::move(callback),
                std::move(userInfo));
}

std::shared_ptr<Timer> Timer::create(Date fireDate, double interval, bool repeats, Callback callback,
                                     Value userInfo) {
  if (repeats && interval <= 0) interval = kShortestInterval;
  // Built with new because the constructor is private and make_shared cannot reach it; a one-shot
  // timer stores interval 0.
  return std::shared_ptr<Timer>(
      new Timer(fireDate, repeats ? interval : 0, repeats, std::move(callback), std::move(userInfo)));
}

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, Callback callback, Value userInfo) {
  auto timer = create(interval, repeats, std::move(callback), std::move(userInfo));
  RunLoop::current()->addTimer(timer, kDefaultRunLoopMode);
  return timer;
}

Timer::Timer(Date fireDate, double interval, bool repeats, Callback callback, Value userInfo)
    : interval_(interval),
      repeats_(repeats),
      userInfo_(std::move(userInfo)),
      callback_(std::move(callback)),
      fireDate_(fireDate) {}

Timer::~Timer() = default;

bool Timer::attach(const std::shared_ptr<RunLoop>& loop) {
  std::lock_guard lock(mutex_);
  // Re-adding to the same loop succeeds and adding to a different live loop fails; once the bound
  // loop is gone, the timer may be bound again.
  if (auto existing = loop_.lock()) return existing == loop;
  loop_ = loop;
  return true;
}

void Timer::fire() {
  // The callback is copied under the lock and called after it is released, so it may invalidate
  // the timer or move its fire date without deadlocking on mutex_.
  Callback callback;
  {
    std::lock_guard lock(mutex_);
    if (!valid_) return;
    callback = callback_;
  }
  if (callback) callback(*this);
  if (!repeats_) invalidate();
}

bool Timer::fireFromLoop(Date now) {
  auto self = shared_from_this();  // the callback may drop the last other reference
  Callback callback;
  {
    std::lock_guard lock(mutex_);
    // firing_ stops a nested run of the loop from re-entering this callback, and a fire date after
    // now means the date was moved since the loop chose the timer.
    if (!valid_ || firing_ || fireDate_ > now) return false;
    firing_ = true;
    // Cleared here so that only a setFireDate made during this callback counts.
    movedWhileFiring_ = false;
    callback = callback_;
  }
  if (callback) callback(*this);
  // The copy is dropped before relocking, so anything it owns is destroyed outside the lock.
  callback = nullptr;
  bool invalidateNow = false;
  {
    std::lock_guard lock(mutex_);
    firing_ = false;
    // The callback invalidated the timer itself; it still counts as fired.
    if (!valid_) return true;
    if (!repeats_) {
      invalidateNow = true;
    } else if (!movedWhileFiring_) {
      const double now = Clock::now();
      // Example with fire date 100 and interval 10: at 105 the next date is 110; at 125, 110 has
      // passed, so the next date is 135 and the missed turns are skipped.
      double next = fireDate_.timeIntervalSince1970() + interval_;
      // Fallen behind: fire once for all the missed turns and start again
      // from now.
      if (next <= now) next = now + interval_;
      fireDate_ = Date::dateWithTimeIntervalSince1970(next);
    }
  }
  // invalidate takes mutex_ itself and calls into the loop, so it runs after the lock is released.
  if (invalidateNow) invalidate();
  return true;
}

bool Timer::isFiring() const {
  std::lock_guard lock(mutex_);
  return firing_;
}

void Timer::invalidate() {
  std::shared_ptr<RunLoop> loop;
  Callback callback;  // released outside the lock: it may own anything
  {
    std::lock_guard lock(mutex_);
    if (!valid_) return;
    valid_ = false;
    // Swapping moves the callback out, so its destructor runs after the lock is released.
    callback.swap(callback_);
    loop = loop_.lock();
  }
  // The loop is told after mutex_ is released, so the timer's lock is not held during the call.
  if (loop) loop->forgetTimer(this);
}

bool Timer::isValid() const {
  std::lock_guard lock(mutex_);
  return valid_;
}

Date Timer::fireDate() const {
  std::lock_guard lock(mutex_);
  return fireDate_;
}

void Timer::setFireDate(Date date) {
  std::shared_ptr<RunLoop> loop;
  {
    std::lock_guard lock(mutex_);
    if (!valid_) return;
    fireDate_ = date;
    // Marks the change so fireFromLoop keeps this date instead of stepping the grid.
    if (firing_) movedWhileFiring_ = true;
    loop = loop_.lock();
  }
  if (loop) loop->timerChanged();
}

// No lock is taken, because interval_ is const.
double Timer::timeInterval() const { return interval_; }

double Timer::tolerance() const {
  std::lock_guard lock(mutex_);
  return tolerance_;
}

void Timer::setTolerance(double seconds) {
  std::lock_guard lock(mutex_);
  // Negative values are stored as 0.
  tolerance_ = seconds < 0 ? 0 : seconds;
}

}  // namespace talvenor::platform
