// Locks: the plain lock, the re-entrant lock, the condition, and the idiom
// that stands for locking on a class.
//
//   Lock           a mutex (NSLock).
//   RecursiveLock  a mutex the holder may take again (NSRecursiveLock).
//   Condition      a mutex with a condition to wait on (NSCondition): take
//                  it with lock(), wait() in a loop over the predicate,
//                  signal()/broadcast() from the side that changes it.
//   classLock<T>() the one re-entrant mutex of class T, standing for
//                  "@synchronized on the class":
//                    std::lock_guard guard(classLock<TalvenorDB>());
//
// Thread safety: all of these exist to be shared between threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/foundation/clock.h"
#include "platform/foundation/date.h"

namespace talvenor::platform {

using Lock = std::mutex;
using RecursiveLock = std::recursive_mutex;

class Condition final {
 public:
  Condition() = default;
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;

  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }
  bool try_lock() { return mutex_.try_lock(); }

  // Releases the lock, waits for a signal, takes the lock again. Wake-ups
  // may be spurious: wait in a loop over the predicate.
  // REQUIRES: the caller holds the lock.
  void wait() {
    std::unique_lock guard(mutex_, std::adopt_lock);
    changed_.wait(guard);
    guard.release();
  }
  // As wait(), giving up when the date has passed; false on time-out. The
  // date is read on the program's clock and waited for in real time (a
  // blocking wait parks the thread, so virtual time cannot move it).
  bool waitUntilDate(Date limit) {
    const double seconds = limit.timeIntervalSince1970() - Clock::now();
    std::unique_lock guard(mutex_, std::adopt_lock);
    bool signalled = true;
    if (seconds <= 0) {
      signalled = false;
    } else if (seconds < 1e9) {
      signalled = changed_.wait_for(guard, std::chrono::duration<double>(seconds)) ==
                  std::cv_status::no_timeout;
    } else {
      changed_.wait(guard);
    }
    guard.release();
    return signalled;
  }
  void signal() { changed_.notify_one(); }
  void broadcast() { changed_.notify_all(); }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

// The lock of class T for "@synchronized on the class": one per class, made
// on first use.
template <typename T>
std::recursive_mutex& classLock() {
  static std::recursive_mutex mutex;
  return mutex;
}

}  // namespace talvenor::platform
