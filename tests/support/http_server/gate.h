// A stall that a test releases by hand: a server handler waits on the gate
// until the test opens it, so tests never sleep to make a server slow.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <atomic>
#include <chrono>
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
  // Like wait(), but also returns once `cancelled` is set, which is looked
  // at every few milliseconds: a server's stop never hangs on a gate that
  // a test forgot to open. True when the gate opened.
  bool waitUnless(const std::atomic<bool>& cancelled) {
    std::unique_lock lock(mutex_);
    ++waiters_;
    changed_.notify_all();
    while (!open_ && !cancelled) changed_.wait_for(lock, std::chrono::milliseconds(5));
    --waiters_;
    changed_.notify_all();
    return open_;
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
