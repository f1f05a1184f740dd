// A timer: a callback that a run loop runs at a fire date, once or every
// interval, carrying a user-info value. A timer keeps its callback (and so
// whatever the callback holds, its "target") until it is invalidated; the
// loop it is added to keeps the timer until then.
//
// A repeating timer that fell behind fires once and is rescheduled one
// interval from now; otherwise it keeps its grid (fire date + interval).
// Tolerance is recorded and ignored.
//
// Thread safety: every member may be called from any thread; the callback
// runs on the thread of the loop the timer was added to.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/date.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/value.h"

namespace talvenor::platform {

class Timer final : public std::enable_shared_from_this<Timer> {
 public:
  using Callback = std::function<void(Timer& timer)>;

  // A timer that first fires interval seconds from now, not yet scheduled
  // (timerWithTimeInterval:). An interval <= 0 is taken as 0.1 ms, as on
  // the platform.
  static std::shared_ptr<Timer> create(double interval, bool repeats, Callback callback,
                                       Value userInfo = {});
  // A timer that first fires at fireDate (initWithFireDate:).
  static std::shared_ptr<Timer> create(Date fireDate, double interval, bool repeats,
                                       Callback callback, Value userInfo = {});
  // Creates a timer and adds it to the calling thread's loop in the default
  // mode (scheduledTimerWithTimeInterval:).
  static std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, Callback callback,
                                               Value userInfo = {});

  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Runs the callback now. A one-shot timer is then invalidated; a
  // repeating one keeps its schedule. Nothing happens when invalid.
  void fire();
  // Stops the timer for good: it is removed from its loop and drops its
  // callback.
  void invalidate();
  bool isValid() const;

  Date fireDate() const;
  // Moves the next firing (Date::distantFuture() pauses the timer).
  void setFireDate(Date date);
  double timeInterval() const;  // seconds; 0 for a one-shot timer
  bool repeats() const { return repeats_; }
  Value userInfo() const { return userInfo_; }
  double tolerance() const;
  void setTolerance(double seconds);

 private:
  friend class RunLoop;
  Timer(Date fireDate, double interval, bool repeats, Callback callback, Value userInfo);
  // Binds the timer to a loop; false when it already belongs to another.
  bool attach(const std::shared_ptr<RunLoop>& loop);
  // Called by the loop once the fire date has come: runs the callback,
  // then reschedules a repeating timer or invalidates a one-shot one. False
  // when the timer was invalidated or moved past now meanwhile.
  bool fireFromLoop(Date now);
  bool isFiring() const;

  const double interval_;
  const bool repeats_;
  const Value userInfo_;
  mutable std::mutex mutex_;
  Callback callback_;
  Date fireDate_;
  double tolerance_ = 0;
  bool valid_ = true;
  bool firing_ = false;          // guards against firing again from a nested run
  bool movedWhileFiring_ = false;  // the callback set a new fire date itself
  std::weak_ptr<RunLoop> loop_;
};

}  // namespace talvenor::platform
