// Running the main loop from a test until something has happened.
//
// runUntil serves the main run loop in the default mode until the condition
// holds or deadlineSeconds of real time have passed, and tells which. It
// never sleeps for a fixed time: it waits for the loop's next event, in
// short real-time slices so that a condition changed by another thread is
// seen promptly. Under a virtual clock the loop moves the clock from timer
// to timer, so timed behaviour runs at once.
//
// VirtualClock switches the program's clock to virtual time for the scope
// of a test and back afterwards.
//
// Thread safety: main thread only.
#pragma once

#include <functional>

#include "support/hang_deadline.h"

namespace talvenor::testing {

bool runUntil(const std::function<bool()>& condition, double deadlineSeconds = kHangSeconds);

// Serves the main loop until no work is in flight away from the main
// thread (platform::BackgroundWork: operations, dispatched blocks, HTTP
// transfers), or deadlineSeconds of real time have passed; tells which. A
// fixture calls it before it resets what that work reads (the device, the
// environment, the shared databases), so no work of one test outlives it.
bool runUntilBackgroundWorkEnds(double deadlineSeconds = kHangSeconds);

// Serves the main loop until the blocks already posted to the main queue
// have run, or deadlineSeconds of real time have passed; tells which. It
// sends a marker block the way a completion usually travels, through a
// global queue and then the main queue, and waits for it, so that a block
// call still on its way (a second call a test says must not come) has shown
// by the time it returns.
bool settleMainQueue(double deadlineSeconds = kHangSeconds);

// Serves the main loop for the given seconds of the program's clock (virtual
// seconds when the clock is virtual).
void runFor(double seconds);

class VirtualClock final {
 public:
  VirtualClock();
  ~VirtualClock();
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  // Moves virtual time forward and wakes every run loop to notice it.
  void advance(double seconds);

 private:
  bool wasVirtual_;
};

}  // namespace talvenor::testing
