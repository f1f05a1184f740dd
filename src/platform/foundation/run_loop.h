// A run loop: the event loop of one thread. It serves, in a named mode, the
// timers, the queued and delayed calls and the input sources scheduled in
// that mode, and sleeps until one of them is due. Every thread may have one
// (made on demand); the main thread's loop is the program's event loop and
// also serves the main dispatch queue and the main operation queue.
//
// Modes: an item is scheduled in one or more mode names. The default mode is
// kDefaultRunLoopMode; kRunLoopCommonModes stands for the set of common modes
// (which holds the default mode and any mode added with addCommonMode), so an
// item scheduled there fires in each of them. A run in a mode fires only what
// is scheduled in that mode. Runs nest: a callback may run the same loop
// again, for instance in a private mode while it waits for an exchange.
//
// Time: every date is read from Clock. When the clock is virtual and the main
// loop has nothing to do but wait for a timer, it moves the clock to that
// timer's fire date instead of sleeping, so tests drive main-thread timing
// without waiting. Other threads' loops never move the clock; they notice
// when it has been moved.
//
// Thread safety: run*, runOnce and performAfterDelay/cancel* act on the
// calling thread's own loop and must be called on that thread. perform,
// addTimer, addSource, removeSource, stop and wakeUp may be called from any
// thread.
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/value.h"

namespace talvenor::platform {

class Thread;
class Timer;
class RunLoopSource;

using RunLoopMode = std::string;

// Mode names are character constants rather than string objects so that they
// outlive static destruction: threads such as the network thread keep
// running their loops while the process exits.
// The default mode ("kCFRunLoopDefaultMode", also NSDefaultRunLoopMode).
inline constexpr char kDefaultRunLoopMode[] = "kCFRunLoopDefaultMode";
// The pseudo-mode standing for every common mode ("kCFRunLoopCommonModes").
inline constexpr char kRunLoopCommonModes[] = "kCFRunLoopCommonModes";
// A mode list holding kRunLoopCommonModes alone, made once: the default of
// the scheduling calls (a list made per call took two allocations each
// time, even where the call runs at once).
const std::vector<RunLoopMode>& commonModesOnly();

// Why a run in a mode returned.
enum class RunLoopResult {
  Finished,       // the mode had no timers, sources or queued calls
  Stopped,        // stop() ended the run
  TimedOut,       // the limit date passed
  HandledSource,  // a source or queued call ran and the caller asked to return then
};

class RunLoop final : public std::enable_shared_from_this<RunLoop> {
 public:
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // The calling thread's loop, made on first use.
  static std::shared_ptr<RunLoop> current();
  // The main thread's loop. May be called from any thread.
  static std::shared_ptr<RunLoop> main();

  // Records the calling thread as the program's main thread (the process's
  // first thread is that already) and makes its loop. Called first thing in
  // main() by the application and by the test main.
  static void setUpMainThread();

  // ---- Running (calling thread's own loop only) ----

  // Runs in the default mode until stopped or until the mode has nothing
  // left to serve (CFRunLoopRun). A loop kept alive by a source that never
  // fires therefore runs until stop().
  void run();
  // Runs in the default mode repeatedly until the date passes or the mode
  // has nothing left to serve; stop() only ends the current pass.
  void runUntilDate(Date limit);
  // One pass in the mode that returns after the first source or call has
  // been handled or the limit passed: false when the mode had nothing
  // scheduled (NSRunLoop runMode:beforeDate:).
  bool runModeBeforeDate(const RunLoopMode& mode, Date limit);
  // Runs in the mode until stopped, the limit date passes, the mode becomes
  // empty or, with returnAfterSourceHandled, one source or call ran
  // (CFRunLoopRunInMode). REQUIRES: mode is a real mode, not
  // kRunLoopCommonModes.
  // realCapSeconds also ends the run (TimedOut) after that much real time:
  // under a virtual clock time stands still while work is in flight, so a
  // transfer that never ends would otherwise hold the run for ever.
  RunLoopResult runMode(const RunLoopMode& mode, Date limit, bool returnAfterSourceHandled = false,
                        double realCapSeconds = std::numeric_limits<double>::infinity());
  // Handles what is due in the mode; when nothing was, waits for the next
  // event at most maxWaitSeconds of real time (in virtual time, the main
  // loop moves the clock to the next timer instead). The building block of
  // "run the loop until a condition holds" helpers.
  RunLoopResult runOnce(const RunLoopMode& mode = kDefaultRunLoopMode, double maxWaitSeconds = 0);

  // Ends the innermost run of this loop; when the loop is not running, the
  // next run returns Stopped at once (CFRunLoopStop). Any thread.
  void stop();
  // Wakes the loop so it re-examines its schedule. Any thread.
  void wakeUp();
  // Whether a run of this loop is in progress, and its mode (empty if none).
  bool isRunning() const;
  RunLoopMode currentMode() const;
  bool isMain() const { return isMain_; }
  // Whether the loop has nothing to do in the mode now and nothing due
  // within `horizonSeconds` on the clock: no queued call, no signalled
  // source, no timer or delayed call firing before then. Any thread.
  bool isQuiet(const RunLoopMode& mode, double horizonSeconds) const;

  // ---- Modes ----
  // Adds a mode to the common set; items scheduled in the common modes fire
  // in it from then on.
  void addCommonMode(const RunLoopMode& mode);
  // Every mode this loop knows: the common ones and those something was
  // scheduled in.
  std::vector<RunLoopMode> allModes() const;

  // ---- Scheduling (any thread) ----

  // Queues fn to run once on this loop's thread, in order, during a run in
  // one of the modes (CFRunLoopPerformBlock plus a wake-up).
  void perform(std::function<void()> fn,
               const std::vector<RunLoopMode>& modes = commonModesOnly());

  // Adds a timer in a mode (the loop keeps it until it is invalidated). A
  // timer belongs to one loop; adding it to another one is ignored.
  void addTimer(const std::shared_ptr<Timer>& timer, const RunLoopMode& mode);
  // Adds or removes an input source in a mode.
  void addSource(const std::shared_ptr<RunLoopSource>& source, const RunLoopMode& mode);
  void removeSource(const std::shared_ptr<RunLoopSource>& source, const RunLoopMode& mode);
  bool containsSource(const std::shared_ptr<RunLoopSource>& source, const RunLoopMode& mode) const;

  // ---- Delayed calls on the calling thread's loop ----
  // (performSelector:withObject:afterDelay:inModes: and
  // cancelPreviousPerformRequestsWithTarget:selector:object:.) A call is
  // identified by its target, selector name and object; fn does the work.
  static void performAfterDelay(const void* target, std::string selector, Value object, double delay,
                                std::function<void()> fn,
                                const std::vector<RunLoopMode>& modes = {kDefaultRunLoopMode});
  // Cancels the calling thread's pending delayed calls whose target and
  // selector match and whose object is equal (isEqual) to object.
  static void cancelPreviousPerformRequests(const void* target, const std::string& selector,
                                            const Value& object);
  // Cancels every pending delayed call of the target on the calling thread.
  static void cancelPreviousPerformRequests(const void* target);

  // Wakes every loop, so that a moved virtual clock is noticed at once.
  static void wakeUpAll();

 private:
  friend class Thread;
  friend class Timer;
  friend class RunLoopSource;
  struct Private;
  struct PassResult {
    bool sourceHandled = false;  // a queued call or a source ran
    bool anything = false;       // that, or a timer fired
  };
  explicit RunLoop(bool isMain);

  static std::shared_ptr<RunLoop> make(bool isMain);
  // Serves, once, what is due in the mode: queued calls, signalled sources,
  // timers.
  PassResult servePass(const RunLoopMode& mode);
  // Sleeps until something may be due: a wake-up, the next timer, the limit
  // (seconds on the clock) or realCapSeconds of real time.
  void waitForWork(const RunLoopMode& mode, double limitSeconds, double realCapSeconds);
  void timerChanged();
  void forgetTimer(const Timer* timer);
  void forgetSource(const RunLoopSource* source);
  // The loop's thread has ended: drops queued calls and refuses new ones.
  void abandon();

  const bool isMain_;
  std::unique_ptr<Private> d_;
};

// An input source (version-0 style): a callback that runs on the loop's
// thread once after each signal(), in the modes it is scheduled in. Streams,
// reachability and ports wrap one. A source without a callback that is
// never signalled keeps a loop from running out of work.
//
// Thread safety: every member may be called from any thread.
class RunLoopSource final : public std::enable_shared_from_this<RunLoopSource> {
 public:
  // perform may be empty (a source that never fires). order ranks sources
  // that are signalled together (lower first).
  static std::shared_ptr<RunLoopSource> create(std::function<void()> perform = {}, int order = 0);
  ~RunLoopSource();
  RunLoopSource(const RunLoopSource&) = delete;
  RunLoopSource& operator=(const RunLoopSource&) = delete;

  // Marks the source ready and wakes the loops it is scheduled on.
  void signal();
  // Removes the source from every loop; it never fires again.
  void invalidate();
  bool isValid() const;
  int order() const { return order_; }

 private:
  friend class RunLoop;
  RunLoopSource(std::function<void()> perform, int order);
  // Takes the pending signal: true when the source should fire now.
  bool takeSignal();
  bool isSignalled() const;
  void fire();
  void attach(const std::shared_ptr<RunLoop>& loop);
  void detach(const RunLoop* loop);

  const int order_;
  mutable std::mutex mutex_;
  std::function<void()> perform_;
  bool signalled_ = false;
  bool valid_ = true;
  std::vector<std::weak_ptr<RunLoop>> loops_;
};

}  // namespace talvenor::platform
