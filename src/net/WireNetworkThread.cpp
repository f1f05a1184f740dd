#include "net/WireNetworkThread.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/run_loop.h"

namespace talvenor {

using platform::RunLoop;
using platform::RunLoopSource;
using platform::Thread;

namespace {

// What the thread and the process's exit share. Lives until the process
// ends.
struct NetworkThreadState {
  std::mutex mutex;
  std::condition_variable left;
  std::shared_ptr<RunLoop> loop;
  bool exiting = false;
  bool hasLeft = false;
};

NetworkThreadState& state() {
  static auto* shared = new NetworkThreadState();
  return *shared;
}

// The thread's entry: runs the loop until the process exits.
void runRequests() {
  auto loop = RunLoop::current();
  // A source that never fires keeps the loop from running out of work.
  auto keepAlive = RunLoopSource::create();
  loop->addSource(keepAlive, platform::kDefaultRunLoopMode);
  {
    std::lock_guard lock(state().mutex);
    state().loop = loop;
  }
  for (;;) {
    {
      std::lock_guard lock(state().mutex);
      if (state().exiting) break;
    }
    loop->run();
  }
  loop->removeSource(keepAlive, platform::kDefaultRunLoopMode);
  std::lock_guard lock(state().mutex);
  state().hasLeft = true;
  state().left.notify_all();
}

// At exit the thread leaves its loop before the process's static objects
// (the run-loop modes among them) are destroyed under it.
void stopAtExit() {
  std::unique_lock lock(state().mutex);
  state().exiting = true;
  if (state().loop) state().loop->stop();
  state().left.wait_for(lock, std::chrono::seconds(2), [] { return state().hasLeft; });
}

}  // namespace

std::shared_ptr<Thread> wireNetworkThread() {
  static std::once_flag once;
  // Lives until the process ends, like the thread itself.
  static std::shared_ptr<Thread>* thread = nullptr;
  std::call_once(once, [] {
    thread = new std::shared_ptr<Thread>(Thread::create("WireHTTPRequest network thread", runRequests));
    std::atexit(stopAtExit);
    (*thread)->start();
  });
  return *thread;
}

}  // namespace talvenor
