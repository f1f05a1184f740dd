// A count of work in flight away from the main thread: dispatch blocks and
// operations that have started, and whatever else is busy on the program's
// behalf (an HTTP transfer under way). Under a virtual clock the idle main
// loop moves time on to its next timer only while this count is zero, so
// time does not run past work that has not had the chance to finish.
//
// Layers that do work on other threads and report back through a run loop
// hold a Scope for as long as the work is under way.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <atomic>

namespace talvenor::platform {

class BackgroundWork final {
 public:
  static void begin() { counter().fetch_add(1, std::memory_order_acq_rel); }
  // REQUIRES: a matching begin().
  static void end() { counter().fetch_sub(1, std::memory_order_acq_rel); }
  static bool any() { return counter().load(std::memory_order_acquire) > 0; }

  // Holds one unit of work for its lifetime.
  class Scope final {
   public:
    Scope() { begin(); }
    ~Scope() { end(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

 private:
  static std::atomic<long>& counter() {
    static std::atomic<long> count{0};
    return count;
  }
};

}  // namespace talvenor::platform
