/*
 * A per-thread event loop. Each RunLoop keeps queued calls, timers, sources and the stack of its
 * nested runs under one mutex, with a condition variable to wake it. A run alternates servePass,
 * which performs queued calls, fires signalled sources and fires due timers in that order, with
 * waitForWork, which sleeps until a wake request, the next timer or the run's limit. Under a
 * virtual clock the main loop moves the clock itself to the next timer or the limit, then wakes
 * every registered loop. Delayed calls are one-shot timers, recorded so they can be cancelled by
 * target, selector and object. RunLoopSource keeps its own lock and its own list of the loops it
 * is attached to.
 */
#include "platform/foundation/run_loop.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <set>

#include "platform/foundation/background_work.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/thread.h"
#include "platform/foundation/timer.h"

namespace talvenor::platform {


namespace {

// Limits this far ahead stand for "never" (the distant future): a virtual
// clock is never moved to them.
constexpr double kNeverSeconds = 1e9;
// Under a virtual clock, loops other than the main one cannot be told when
// another thread moves the clock through Clock itself, so they look again
// this often.
constexpr double kVirtualPollSeconds = 0.005;
// How long the idle main loop listens for other threads before it lets
// virtual time run to the end of a run's limit.
constexpr double kVirtualQuietSeconds = 0.001;
// Real-time waits are cut into pieces this long so a switch of the clock's
// mode is noticed.
constexpr double kLongestRealWait = 1.0;

// The process-wide objects of this layer are made once and never destroyed:
// detached threads may still use them while the process exits.
std::mutex& registryMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

std::vector<std::weak_ptr<RunLoop>>& registry() {
  static auto* loops = new std::vector<std::weak_ptr<RunLoop>>;
  return *loops;
}

struct ScheduledTimer {
  std::shared_ptr<Timer> timer;
  // A timer added again in another mode keeps this one entry and gains that mode here.
  std::set<RunLoopMode> modes;
  std::uint64_t order;  // ties between equal fire dates go to the earlier addition
};

struct ScheduledSource {
  std::shared_ptr<RunLoopSource> source;
  std::set<RunLoopMode> modes;
};

struct QueuedCall {
  std::uint64_t order;
  std::function<void()> fn;
  std::vector<RunLoopMode> modes;
};

struct DelayedCall {
  std::uint64_t id;
  // The target is compared by address only and is never dereferenced here.
  const void* target;
  std::string selector;
  Value object;
  std::shared_ptr<Timer> timer;
};

// A RunFrame lives on the stack of runMode or runOnce. frames points to it only until FramePopper
// removes it.
struct RunFrame {
  RunLoopMode mode;
  bool stopped = false;
};

}  // namespace

struct RunLoop::Private {
  // Takes the innermost run's frame off the stack when the run returns.
  struct FramePopper {
    Private& d;
    ~FramePopper() {
      std::lock_guard lock(d.mutex);
      d.frames.pop_back();
    }
  };

  mutable std::mutex mutex;
  std::condition_variable wake;
  // Set by every change a waiting loop should notice and consumed by the wait, so a wake that
  // arrives before the wait begins is not lost.
  bool wakeRequested = false;
  bool abandoned = false;  // the loop's thread has ended
  // Modes in which items scheduled for kRunLoopCommonModes also run; at the start this is only the
  // default mode.
  std::set<RunLoopMode> commonModes{kDefaultRunLoopMode};
  std::set<RunLoopMode> knownModes{kDefaultRunLoopMode};
  std::vector<ScheduledTimer> timers;
  std::vector<ScheduledSource> sources;
  std::deque<QueuedCall> calls;
  std::vector<DelayedCall> delayedCalls;
  // Raw pointers to the frames of active runs. Each is removed by FramePopper before its frame
  // goes out of scope.
  std::vector<RunFrame*> frames;  // innermost run last
  // A stop requested while no run is active. The next run returns Stopped at once and clears it.
  bool stopPending = false;
  // One counter supplies the order of queued calls and timers and the ids of delayed calls. It
  // starts at 1 and only grows.
  std::uint64_t nextOrder = 1;

  // Whether an item scheduled in these modes belongs to a run in mode.
  template <typename Modes>
  bool inMode(const Modes& modes, const RunLoopMode& mode) const {
    for (const auto& m : modes) {
      if (m == mode) return true;
      // An item scheduled in kRunLoopCommonModes matches whatever is in commonModes at the time of
      // the check, so adding a common mode later also extends it to items already scheduled.
      if (m == kRunLoopCommonModes && commonModes.count(mode)) return true;
    }
    return false;
  }

  bool hasCallFor(const RunLoopMode& mode) const {
    return std::any_of(calls.begin(), calls.end(), [&](const QueuedCall& c) { return inMode(c.modes, mode); });
  }

  bool hasSignalledSourceFor(const RunLoopMode& mode) const {
    return std::any_of(sources.begin(), sources.end(), [&](const ScheduledSource& s) {
      return inMode(s.modes, mode) && s.source->isSignalled();
    });
  }

  // Earliest fire date among the mode's timers that may fire now.
  double nextTimerDate(const RunLoopMode& mode) const {
    double next = std::numeric_limits<double>::infinity();
    for (const auto& t : timers) {
      // Invalid timers, and timers in the middle of firing, are left out of the next deadline.
      if (!inMode(t.modes, mode) || !t.timer->isValid() || t.timer->isFiring()) continue;
      next = std::min(next, t.timer->fireDate().timeIntervalSince1970());
    }
    return next;
  }

  bool isEmpty(const RunLoopMode& mode, bool isMain) const {
    // The main loop also serves the main queue in the common modes, so
    // there it always has work to wait for.
    if (isMain && commonModes.count(mode)) return false;
    if (hasCallFor(mode)) return false;
    for (const auto& t : timers) {
      // An invalid timer does not keep the mode busy, but any source scheduled in it does,
      // signalled or not.
      if (inMode(t.modes, mode) && t.timer->isValid()) return false;
    }
    for (const auto& s : sources) {
      if (inMode(s.modes, mode)) return false;
    }
    return true;
  }
};

RunLoop::RunLoop(bool isMain) : isMain_(isMain), d_(std::make_unique<Private>()) {}

RunLoop::~RunLoop() = default;

std::shared_ptr<RunLoop> RunLoop::make(bool isMain) {
  std::shared_ptr<RunLoop> loop(new RunLoop(isMain));
  std::lock_guard lock(registryMutex());
  auto& loops = registry();
  // Expired entries are pruned on each creation, so the registry holds only live loops plus those
  // that died since the last make.
  std::erase_if(loops, [](const std::weak_ptr<RunLoop>& w) { return w.expired(); });
  loops.push_back(loop);
  return loop;
}

std::shared_ptr<RunLoop> RunLoop::current() { return Thread::current()->runLoop(); }

std::shared_ptr<RunLoop> RunLoop::main() { return Thread::mainThread()->runLoop(); }

void RunLoop::setUpMainThread() {
  Thread::setUpMainThread();
  main();
}

void RunLoop::wakeUpAll() {
  std::vector<std::shared_ptr<RunLoop>> loops;
  {
    std::lock_guard lock(registryMutex());
    for (const auto& w : registry()) {
      if (auto loop = w.lock()) loops.push_back(std::move(loop));
    }
  }
  // Wakes are sent after the registry lock is released, and the strong references keep each loop
  // alive while it is woken.
  for (const auto& loop : loops) loop->wakeUp();
}

// ---- Running ----

void RunLoop::run() {
  for (;;) {
    const RunLoopResult result = runMode(kDefaultRunLoopMode, Date::distantFuture());
    // Timeouts and handled sources loop again; only a stop or an empty mode ends run.
    if (result == RunLoopResult::Stopped || result == RunLoopResult::Finished) return;
  }
}

void RunLoop::runUntilDate(Date limit) {
  while (Date::now() < limit) {
    // A stopped or timed-out run is started again while the date has not passed. A stop therefore
    // ends only the current inner run, and only an empty mode ends this early.
    if (runMode(kDefaultRunLoopMode, limit) == RunLoopResult::Finished) return;
  }
}

bool RunLoop::runModeBeforeDate(const RunLoopMode& mode, Date limit) {
  // False only when the mode had nothing to run; a stop or a timeout still gives true.
  return runMode(mode, limit, true) != RunLoopResult::Finished;
}

RunLoopResult RunLoop::runMode(const RunLoopMode& mode, Date limit, bool returnAfterSourceHandled,
                               double realCapSeconds) {
  // stop() marks this frame through the pointer pushed below, and FramePopper removes that pointer
  // on every return path.
  RunFrame frame{mode};
  {
    std::lock_guard lock(d_->mutex);
    // A stop requested while the loop was idle is consumed by this run, which returns without
    // serving anything.
    if (d_->stopPending) {
      d_->stopPending = false;
      return RunLoopResult::Stopped;
    }
    d_->knownModes.insert(mode);
    d_->frames.push_back(&frame);
  }
  const Private::FramePopper popFrame{*d_};

  const double limitSeconds = limit.timeIntervalSince1970();
  using SteadyClock = std::chrono::steady_clock;
  const auto realStart = SteadyClock::now();
  // Measured on the steady clock, so moving a virtual Clock does not count against the real-time
  // cap.
  const auto realSecondsLeft = [&] {
    return realCapSeconds - std::chrono::duration<double>(SteadyClock::now() - realStart).count();
  };
  for (;;) {
    {
      std::lock_guard lock(d_->mutex);
      if (frame.stopped) return RunLoopResult::Stopped;
      // Emptiness is checked again on every turn, so a run ends with Finished once its last call,
      // timer or source is gone.
      if (d_->isEmpty(mode, isMain_)) return RunLoopResult::Finished;
    }
    const PassResult pass = servePass(mode);
    {
      std::lock_guard lock(d_->mutex);
      // A stop issued by something served in this pass takes priority over a handled-source return
      // or a timeout.
      if (frame.stopped) return RunLoopResult::Stopped;
    }
    if (pass.sourceHandled && returnAfterSourceHandled) return RunLoopResult::HandledSource;
    // The limit is compared with Clock::now, which may be virtual, while the cap is real time.
    // Either one running out gives TimedOut.
    if (Clock::now() >= limitSeconds || realSecondsLeft() <= 0) return RunLoopResult::TimedOut;
    // Only a pass that did nothing waits. A pass that did work loops straight back, since that
    // work may have queued more.
    if (!pass.anything) waitForWork(mode, limitSeconds, realSecondsLeft());
  }
}

RunLoopResult RunLoop::runOnce(const RunLoopMode& mode, double maxWaitSeconds) {
  RunFrame frame{mode};
  {
    std::lock_guard lock(d_->mutex);
    if (d_->stopPending) {
      d_->stopPending = false;
      return RunLoopResult::Stopped;
    }
    // Unlike runMode, an empty mode here returns before the frame is pushed, though a pending stop
    // is still consumed first.
    if (d_->isEmpty(mode, isMain_)) return RunLoopResult::Finished;
    d_->knownModes.insert(mode);
    d_->frames.push_back(&frame);
  }
  const Private::FramePopper popFrame{*d_};

  PassResult pass = servePass(mode);
  // There is at most one wait, and only after a pass that found nothing. The infinite limit leaves
  // the wait bounded only by maxWaitSeconds, the next timer and wakes.
  if (!pass.anything && maxWaitSeconds > 0) {
    waitForWork(mode, std::numeric_limits<double>::infinity(), maxWaitSeconds);
    pass = servePass(mode);
  }
  std::lock_guard lock(d_->mutex);
  if (frame.stopped) return RunLoopResult::Stopped;
  // A pass that only fired timers still counts as HandledSource here, because anything covers
  // timers too.
  return pass.anything ? RunLoopResult::HandledSource : RunLoopResult::TimedOut;
}

RunLoop::PassResult RunLoop::servePass(const RunLoopMode& mode) {
  PassResult result;

  // Queued calls: those already queued when the pass began, one at a time,
  // so a nested run started by one of them still sees the rest.
  std::uint64_t lastOrder;
  {
    std::lock_guard lock(d_->mutex);
    // Calls queued from now on get an order of at least lastOrder and wait for the next pass, so a
    // call that requeues itself cannot starve the others.
    lastOrder = d_->nextOrder;
  }
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard lock(d_->mutex);
      auto it = std::find_if(d_->calls.begin(), d_->calls.end(), [&](const QueuedCall& c) {
        return c.order < lastOrder && d_->inMode(c.modes, mode);
      });
      if (it == d_->calls.end()) break;
      // Each call is taken out under the lock and run outside it, so it may queue more calls or
      // run the loop re-entrantly.
      fn = std::move(it->fn);
      d_->calls.erase(it);
    }
    fn();
    fn = nullptr;  // release what the call held before looking for the next
    result.sourceHandled = result.anything = true;
  }

  // Signalled sources, lower order first.
  std::vector<std::shared_ptr<RunLoopSource>> ready;
  {
    std::lock_guard lock(d_->mutex);
    for (const auto& s : d_->sources) {
      // takeSignal clears the flag while collecting, so a source signalled again during its fire()
      // runs on the next pass.
      if (d_->inMode(s.modes, mode) && s.source->takeSignal()) ready.push_back(s.source);
    }
  }
  // The stable sort keeps schedule order among sources with equal order.
  std::stable_sort(ready.begin(), ready.end(),
                   [](const auto& a, const auto& b) { return a->order() < b->order(); });
  for (const auto& source : ready) {
    source->fire();
    result.sourceHandled = result.anything = true;
  }

  // Timers whose fire date has come, earliest first.
  const Date now = Date::now();
  // Entries are copied, and the copies keep their timers alive even if a callback removes them
  // from the loop.
  std::vector<ScheduledTimer> due;
  {
    std::lock_guard lock(d_->mutex);
    for (const auto& t : d_->timers) {
      if (d_->inMode(t.modes, mode) && t.timer->isValid() && !t.timer->isFiring() && t.timer->fireDate() <= now) {
        due.push_back(t);
      }
    }
  }
  std::sort(due.begin(), due.end(), [](const ScheduledTimer& a, const ScheduledTimer& b) {
    const Date fa = a.timer->fireDate(), fb = b.timer->fireDate();
    // Equal fire dates go to the lower order: two timers due at the same date fire in the order
    // addTimer first saw them.
    return fa != fb ? fa < fb : a.order < b.order;
  });
  for (const auto& t : due) {
    // Firing a timer sets only anything, not sourceHandled, so runModeBeforeDate keeps running
    // after passes that fired only timers.
    if (t.timer->fireFromLoop(now)) result.anything = true;
  }
  return result;
}

void RunLoop::waitForWork(const RunLoopMode& mode, double limitSeconds, double realCapSeconds) {
  using Seconds = std::chrono::duration<double>;
  std::unique_lock lock(d_->mutex);
  // A wake requested since the last wait is consumed instead of sleeping, so a wakeUp between a
  // pass and this lock is not lost.
  if (d_->wakeRequested) {
    d_->wakeRequested = false;
    return;
  }
  if (d_->hasCallFor(mode) || d_->hasSignalledSourceFor(mode)) return;
  // A stop of any active frame, not only the innermost, ends the wait; each run then checks its
  // own flag.
  for (const RunFrame* f : d_->frames) {
    if (f->stopped) return;
  }

  const double nextTimer = d_->nextTimerDate(mode);
  const double now = Clock::now();
  // A limit more than 1e9 seconds ahead, such as the distant future, counts as no limit, so the
  // virtual clock is never moved there.
  const double limit = limitSeconds - now > kNeverSeconds ? std::numeric_limits<double>::infinity() : limitSeconds;
  const double target = std::min(nextTimer, limit);

  auto waitReal = [&](double seconds) {
    seconds = std::min(seconds, realCapSeconds);
    if (seconds <= 0) return false;
    bool woken;
    // A wait longer than 1e9 seconds has no timeout and ends only on a wake request.
    if (seconds > kNeverSeconds) {
      d_->wake.wait(lock, [&] { return d_->wakeRequested; });
      woken = true;
    } else {
      woken = d_->wake.wait_for(lock, Seconds(seconds), [&] { return d_->wakeRequested; });
    }
    // The wake request is consumed only when it is what ended the wait.
    if (woken) d_->wakeRequested = false;
    return woken;
  };

  if (!Clock::isVirtual()) {
    if (target <= now) return;
    waitReal(std::min(target - now, kLongestRealWait));
    return;
  }
  if (!isMain_) {
    // Time moves only when the main loop or a test moves it.
    waitReal(kVirtualPollSeconds);
    return;
  }
  if (target <= now) return;
  if (BackgroundWork::any()) {
    // A worker is still busy: time must not run past it.
    waitReal(kVirtualPollSeconds);
    return;
  }
  // With no timer and no end to the run there is no time to move to: the
  // loop waits for a call or a source instead of setting the clock to the
  // end of time.
  if (nextTimer <= limit && nextTimer < std::numeric_limits<double>::infinity()) {
    // The lock must be released first: wakeUpAll calls wakeUp on this loop too, which takes this
    // same mutex.
    lock.unlock();
    Clock::advanceTo(nextTimer);
    wakeUpAll();
    return;
  }
  if (limit < std::numeric_limits<double>::infinity()) {
    // Nothing is due before the run's end: let other threads speak first,
    // then let the time run out.
    if (waitReal(kVirtualQuietSeconds)) return;
    lock.unlock();
    Clock::advanceTo(limit);
    wakeUpAll();
    return;
  }
  // No timer and no limit: the loop sleeps until a call, a source or a stop wakes it.
  waitReal(std::numeric_limits<double>::infinity());
}

void RunLoop::stop() {
  {
    std::lock_guard lock(d_->mutex);
    // With no active run the stop is kept for the next run; otherwise only the innermost run is
    // stopped.
    if (d_->frames.empty()) {
      d_->stopPending = true;
    } else {
      d_->frames.back()->stopped = true;
    }
    d_->wakeRequested = true;
  }
  d_->wake.notify_all();
}

void RunLoop::wakeUp() {
  {
    std::lock_guard lock(d_->mutex);
    d_->wakeRequested = true;
  }
  d_->wake.notify_all();
}

bool RunLoop::isRunning() const {
  std::lock_guard lock(d_->mutex);
  return !d_->frames.empty();
}

bool RunLoop::isQuiet(const RunLoopMode& mode, double horizonSeconds) const {
  std::lock_guard lock(d_->mutex);
  if (d_->hasCallFor(mode) || d_->hasSignalledSourceFor(mode)) return false;
  // Quiet means nothing is ready now and no timer is due within horizonSeconds of Clock::now. With
  // a horizon of 0.5 and a timer at now + 0.2, the loop is not quiet.
  return d_->nextTimerDate(mode) > Clock::now() + horizonSeconds;
}

RunLoopMode RunLoop::currentMode() const {
  std::lock_guard lock(d_->mutex);
  // Outside any run this is a default-constructed RunLoopMode.
  return d_->frames.empty() ? RunLoopMode() : d_->frames.back()->mode;
}

// ---- Modes ----

void RunLoop::addCommonMode(const RunLoopMode& mode) {
  // The common-modes marker itself cannot become a common mode.
  if (mode == kRunLoopCommonModes) return;
  {
    std::lock_guard lock(d_->mutex);
    d_->commonModes.insert(mode);
    d_->knownModes.insert(mode);
  }
  // A run waiting in the new mode is woken so it considers the items scheduled for common modes.
  wakeUp();
}

std::vector<RunLoopMode> RunLoop::allModes() const {
  std::lock_guard lock(d_->mutex);
  std::set<RunLoopMode> modes = d_->knownModes;
  modes.insert(d_->commonModes.begin(), d_->commonModes.end());
  return {modes.begin(), modes.end()};
}

// ---- Scheduling ----

const std::vector<RunLoopMode>& commonModesOnly() {
  // Never destroyed: threads may still schedule while the process exits.
  static const auto* const modes = new std::vector<RunLoopMode>{kRunLoopCommonModes};
  return *modes;
}

void RunLoop::perform(std::function<void()> fn, const std::vector<RunLoopMode>& modes) {
  if (!fn) return;
  {
    std::lock_guard lock(d_->mutex);
    if (d_->abandoned) return;  // fn is dropped here, releasing what it holds
    // Each call takes the next order. This keeps calls first in, first out within a mode and lets
    // servePass tell calls queued during a pass from earlier ones.
    d_->calls.push_back({d_->nextOrder++, std::move(fn), modes});
    for (const auto& m : modes) {
      // The common-modes marker is not recorded as a mode of its own.
      if (m != kRunLoopCommonModes) d_->knownModes.insert(m);
    }
    d_->wakeRequested = true;
  }
  d_->wake.notify_all();
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer, const RunLoopMode& mode) {
  if (!timer || !timer->isValid()) return;
  // When attach refuses this loop, the timer is left unscheduled and nothing is woken.
  if (!timer->attach(shared_from_this())) return;
  {
    std::lock_guard lock(d_->mutex);
    if (mode != kRunLoopCommonModes) d_->knownModes.insert(mode);
    auto it = std::find_if(d_->timers.begin(), d_->timers.end(),
                           [&](const ScheduledTimer& t) { return t.timer == timer; });
    if (it == d_->timers.end()) {
      // A timer added again keeps its first order, so ties are broken by its first addition.
      d_->timers.push_back({timer, {mode}, d_->nextOrder++});
    } else {
      it->modes.insert(mode);
    }
    d_->wakeRequested = true;
  }
  d_->wake.notify_all();
  // A timer invalidated while being added must not linger.
  if (!timer->isValid()) forgetTimer(timer.get());
}

void RunLoop::timerChanged() { wakeUp(); }

void RunLoop::forgetTimer(const Timer* timer) {
  std::shared_ptr<Timer> keep;  // released after the lock
  {
    std::lock_guard lock(d_->mutex);
    auto it = std::find_if(d_->timers.begin(), d_->timers.end(),
                           [&](const ScheduledTimer& t) { return t.timer.get() == timer; });
    if (it == d_->timers.end()) return;
    // Moving the timer out lets its possibly last reference, and whatever its callback captured,
    // be destroyed without this loop's mutex held.
    keep = std::move(it->timer);
    d_->timers.erase(it);
    d_->wakeRequested = true;
  }
  d_->wake.notify_all();
}

void RunLoop::addSource(const std::shared_ptr<RunLoopSource>& source, const RunLoopMode& mode) {
  if (!source || !source->isValid()) return;
  source->attach(shared_from_this());
  {
    std::lock_guard lock(d_->mutex);
    if (mode != kRunLoopCommonModes) d_->knownModes.insert(mode);
    auto it = std::find_if(d_->sources.begin(), d_->sources.end(),
                           [&](const ScheduledSource& s) { return s.source == source; });
    if (it == d_->sources.end()) {
      d_->sources.push_back({source, {mode}});
    } else {
      it->modes.insert(mode);
    }
    d_->wakeRequested = true;
  }
  d_->wake.notify_all();
  // As with timers, a source invalidated during the add is removed at once.
  if (!source->isValid()) forgetSource(source.get());
}

void RunLoop::removeSource(const std::shared_ptr<RunLoopSource>& source, const RunLoopMode& mode) {
  if (!source) return;
  bool gone = false;
  std::shared_ptr<RunLoopSource> keep;
  {
    std::lock_guard lock(d_->mutex);
    auto it = std::find_if(d_->sources.begin(), d_->sources.end(),
                           [&](const ScheduledSource& s) { return s.source == source; });
    if (it == d_->sources.end()) return;
    // Removing one mode keeps the source scheduled in its other modes. Only when none remain is it
    // erased and detached.
    it->modes.erase(mode);
    if (it->modes.empty()) {
      keep = std::move(it->source);
      d_->sources.erase(it);
      gone = true;
    }
    d_->wakeRequested = true;
  }
  d_->wake.notify_all();
  // Detach runs after this loop's lock is released because it takes the source's own lock.
  if (gone) source->detach(this);
}

bool RunLoop::containsSource(const std::shared_ptr<RunLoopSource>& source, const RunLoopMode& mode) const {
  std::lock_guard lock(d_->mutex);
  return std::any_of(d_->sources.begin(), d_->sources.end(), [&](const ScheduledSource& s) {
    return s.source == source && s.modes.count(mode);
  });
}

void RunLoop::forgetSource(const RunLoopSource* source) {
  std::shared_ptr<RunLoopSource> keep;
  {
    std::lock_guard lock(d_->mutex);
    auto it = std::find_if(d_->sources.begin(), d_->sources.end(),
                           [&](const ScheduledSource& s) { return s.source.get() == source; });
    if (it == d_->sources.end()) return;
    keep = std::move(it->source);
    d_->sources.erase(it);
    d_->wakeRequested = true;
  }
  d_->wake.notify_all();
}

void RunLoop::abandon() {
  std::deque<QueuedCall> calls;
  {
    std::lock_guard lock(d_->mutex);
    // From now on perform drops new calls; timers and sources are left untouched.
    d_->abandoned = true;
    calls.swap(d_->calls);
  }
  // calls are destroyed here, outside the lock: whoever waits for one of
  // them learns that it will never run.
}

// ---- Delayed calls ----

void RunLoop::performAfterDelay(const void* target, std::string selector, Value object, double delay,
                                std::function<void()> fn, const std::vector<RunLoopMode>& modes) {
  // The request is always scheduled on the calling thread's loop.
  auto loop = current();
  std::uint64_t id;
  {
    std::lock_guard lock(loop->d_->mutex);
    id = loop->d_->nextOrder++;
  }
  // The timer holds the loop weakly, so a pending delayed call does not keep its loop alive.
  std::weak_ptr<RunLoop> weakLoop = loop;
  auto timer = Timer::create(delay, false, [weakLoop, id, fn = std::move(fn)](Timer&) {
    if (auto loop = weakLoop.lock()) {
      std::lock_guard lock(loop->d_->mutex);
      // The record is dropped before fn runs, so a cancel issued from inside fn no longer finds
      // it.
      std::erase_if(loop->d_->delayedCalls, [&](const DelayedCall& c) { return c.id == id; });
    }
    fn();
  });
  {
    std::lock_guard lock(loop->d_->mutex);
    loop->d_->delayedCalls.push_back({id, target, std::move(selector), std::move(object), timer});
  }
  // The one timer is added in each mode, so it fires once in whichever of those modes runs first.
  for (const auto& mode : modes) loop->addTimer(timer, mode);
}

void RunLoop::cancelPreviousPerformRequests(const void* target, const std::string& selector, const Value& object) {
  auto loop = current();
  std::vector<std::shared_ptr<Timer>> cancelled;
  {
    std::lock_guard lock(loop->d_->mutex);
    auto& calls = loop->d_->delayedCalls;
    for (auto it = calls.begin(); it != calls.end();) {
      // A request matches only with the same target address, selector and object value. Requests
      // for other objects on the same target stay.
      if (it->target == target && it->selector == selector && it->object == object) {
        cancelled.push_back(std::move(it->timer));
        it = calls.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& timer : cancelled) timer->invalidate();
}

void RunLoop::cancelPreviousPerformRequests(const void* target) {
  auto loop = current();
  std::vector<std::shared_ptr<Timer>> cancelled;
  {
    std::lock_guard lock(loop->d_->mutex);
    auto& calls = loop->d_->delayedCalls;
    for (auto it = calls.begin(); it != calls.end();) {
      // Every request for the target goes, whatever its selector and object.
      if (it->target == target) {
        cancelled.push_back(std::move(it->timer));
        it = calls.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& timer : cancelled) timer->invalidate();
}

// ---- Sources ----

std::shared_ptr<RunLoopSource> RunLoopSource::create(std::function<void()> perform, int order) {
  return std::shared_ptr<RunLoopSource>(new RunLoopSource(std::move(perform), order));
}

RunLoopSource::RunLoopSource(std::function<void()> perform, int order)
    : order_(order), perform_(std::move(perform)) {}

RunLoopSource::~RunLoopSource() = default;

void RunLoopSource::signal() {
  std::vector<std::shared_ptr<RunLoop>> loops;
  {
    std::lock_guard lock(mutex_);
    // Signals on an invalid source are ignored. Otherwise every attached loop that is still alive
    // is woken after the source's lock is released.
    if (!valid_) return;
    signalled_ = true;
    for (const auto& w : loops_) {
      if (auto loop = w.lock()) loops.push_back(std::move(loop));
    }
  }
  for (const auto& loop : loops) loop->wakeUp();
}

void RunLoopSource::invalidate() {
  std::vector<std::shared_ptr<RunLoop>> loops;
  std::function<void()> perform;
  {
    std::lock_guard lock(mutex_);
    if (!valid_) return;
    valid_ = false;
    signalled_ = false;
    // The perform function is moved out and destroyed after the lock, so anything it captured is
    // released without the mutex held.
    perform.swap(perform_);
    for (const auto& w : loops_) {
      if (auto loop = w.lock()) loops.push_back(std::move(loop));
    }
    loops_.clear();
  }
  // forgetSource takes each loop's lock, which is why it runs only after the source's lock is
  // released.
  for (const auto& loop : loops) loop->forgetSource(this);
}

bool RunLoopSource::isValid() const {
  std::lock_guard lock(mutex_);
  return valid_;
}

bool RunLoopSource::isSignalled() const {
  std::lock_guard lock(mutex_);
  return valid_ && signalled_;
}

bool RunLoopSource::takeSignal() {
  std::lock_guard lock(mutex_);
  const bool fire = valid_ && signalled_;
  // The flag is cleared even when the source is invalid.
  signalled_ = false;
  return fire;
}

void RunLoopSource::fire() {
  std::function<void()> perform;
  {
    std::lock_guard lock(mutex_);
    if (!valid_) return;
    // perform is copied so it runs unlocked and may signal or invalidate this same source.
    perform = perform_;
  }
  if (perform) perform();
}

void RunLoopSource::attach(const std::shared_ptr<RunLoop>& loop) {
  std::lock_guard lock(mutex_);
  for (const auto& w : loops_) {
    // A loop that is already attached is not added twice.
    if (w.lock() == loop) return;
  }
  loops_.push_back(loop);
}

void RunLoopSource::detach(const RunLoop* loop) {
  std::lock_guard lock(mutex_);
  std::erase_if(loops_, [&](const std::weak_ptr<RunLoop>& w) {
    auto l = w.lock();
    // Expired loops are pruned in the same pass.
    return !l || l.get() == loop;
  });
}

}  // namespace talvenor::platform
