// A count of work in flight on worker threads (dispatch blocks, operations),
// internal to the run-loop layer. Under a virtual clock the main loop moves
// time on to its next timer only while this count is zero, so a block that
// is still busy elsewhere is not overtaken by time it never saw pass.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <atomic>

namespace talvenor::platform {

class BackgroundWork final {
 public:
  static void begin() { counter().fetch_add(1, std::memory_order_acq_rel); }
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
