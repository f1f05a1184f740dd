// A thread of the program: a name, a run loop of its own (made on demand),
// a per-thread dictionary, and a cancelled flag that its entry may poll.
// Threads the program did not start itself (the main thread, dispatch
// workers) get a Thread object the first time they ask for it.
//
// Work crosses threads through run loops: performOnThread queues a call on
// another thread's loop, performOnMainThread on the main loop.
//
// Thread safety: every member may be called from any thread, except
// threadDictionary(), whose dictionary belongs to its own thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/value.h"

namespace talvenor::platform {

class Thread final : public std::enable_shared_from_this<Thread> {
 public:
  // Starts a new detached thread running entry (detachNewThreadSelector:).
  static std::shared_ptr<Thread> detachNewThread(std::string name, std::function<void()> entry);
  // Makes a thread that runs entry once start() is called.
  static std::shared_ptr<Thread> create(std::string name, std::function<void()> entry);

  // The calling thread's object.
  static std::shared_ptr<Thread> current();
  // The program's main thread (the process's first thread).
  static std::shared_ptr<Thread> mainThread();
  static bool isMainThread();
  // Records the calling thread as the main thread. The process's first
  // thread already is; the program's main() calls this to say so.
  static void setUpMainThread();
  // Parks the calling thread for the given seconds of real time
  // (sleepForTimeInterval:); nothing happens for zero or less.
  static void sleepForTimeInterval(double seconds);

  // Leaves the calling thread's entry at once (exitThread). Unwinds the
  // stack. REQUIRES: the calling thread was started by Thread.
  [[noreturn]] static void exit();

  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts a thread made by create(). Later calls do nothing.
  void start();

  std::string name() const;
  void setName(std::string name);
  bool isMain() const { return isMain_; }

  // The cancelled flag: set by cancel(), read by the thread's own code.
  void cancel() { cancelled_ = true; }
  bool isCancelled() const { return cancelled_; }
  bool isExecuting() const { return state_ == State::Executing; }
  bool isFinished() const { return state_ == State::Finished; }

  // The thread's dictionary, for per-thread caches (a date formatter).
  DictionaryRef threadDictionary();

  // The thread's run loop, made on first use (possibly by another thread
  // that wants to queue work on it).
  std::shared_ptr<RunLoop> runLoop();

 private:
  enum class State { Created, Executing, Finished };
  Thread(std::string name, std::function<void()> entry, bool isMain);
  static void threadMain(std::shared_ptr<Thread> thread);
  // Marks the thread finished and abandons its loop.
  void finish();

  const bool isMain_;
  mutable std::mutex mutex_;
  std::string name_;
  std::function<void()> entry_;
  DictionaryRef dictionary_;
  std::shared_ptr<RunLoop> runLoop_;
  std::atomic<bool> cancelled_{false};
  std::atomic<State> state_{State::Created};
};

// Runs fn on the thread's run loop, in the given modes
// (performSelector:onThread:withObject:waitUntilDone:modes:). With
// waitUntilDone the caller blocks until fn has run; when the caller is that
// thread, fn runs at once instead. A thread that has finished runs nothing.
void performOnThread(const std::shared_ptr<Thread>& thread, std::function<void()> fn,
                     bool waitUntilDone,
                     const std::vector<RunLoopMode>& modes = commonModesOnly());

// The same, on the main thread: "perform on the main thread and wait" runs
// inline when the caller already is the main thread.
void performOnMainThread(std::function<void()> fn, bool waitUntilDone,
                         const std::vector<RunLoopMode>& modes = commonModesOnly());

}  // namespace talvenor::platform
