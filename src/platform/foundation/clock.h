// The program's one clock: timers, delayed calls, animations, time-outs and
// "now" all read it. In virtual mode time stands still and moves only when a
// test (or the run loop on its behalf) advances it, so main-thread timing
// can be driven without sleeping.
//
// Thread safety: every member may be called from any thread.
#pragma once

namespace talvenor::platform {

class Clock {
 public:
  // Seconds since 1970-01-01 UTC.
  static double now();

  // Switches virtual mode on (time frozen at the current reading) or off
  // (back to the system clock).
  static void setVirtual(bool on);
  static bool isVirtual();

  // Moves virtual time forward. REQUIRES: virtual mode; seconds >= 0.
  static void advance(double seconds);
  // Moves virtual time forward to the given reading if it lies ahead.
  static void advanceTo(double secondsSince1970);
};

}  // namespace talvenor::platform
