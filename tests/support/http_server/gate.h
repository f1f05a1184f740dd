// A stall that a test releases by hand: a server handler waits on the gate
// until the test opens it, so tests never sleep to make a server slow.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <condition_variable>
#include <mutex>

namespace talvenor::test {

class Gate final {
 public:
  Gate() = default;
  // Opens the gate and waits until every waiter has left it, so a gate
  // may go out of scope while a server thread is still passing through.
  ~Gate() {
    std::unique_lock lock(mutex_);
    open_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return waiters_ == 0; });
  }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

  // Blocks until the gate is opened. Returns at once when it already is.
  void wait() {
    std::unique_lock lock(mutex_);
    ++waiters_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
    --waiters_;
    changed_.notify_all();
  }
  // Lets every present and future waiter through.
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
  }
  // True while somebody is held at the gate; tests poll it from the run
  // loop to know the server has reached the stall.
  bool hasWaiters() const {
    std::lock_guard lock(mutex_);
    return waiters_ > 0;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int waiters_ = 0;
};

}  // namespace talvenor::test
