/*
 * Starts threads that serve their run loops for the life of the process, and registers one atexit
 * handler that asks each of them to stop and waits for it. Each thread shares a LoopState with
 * that handler: the thread publishes its loop and later reports that it has left, and the handler
 * sets exiting and stops the loop.
 */
#include "platform/foundation/permanent_thread.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/foundation/run_loop.h"

namespace talvenor::platform {

namespace {

// What one thread and the process's exit share.
struct LoopState {
  std::mutex mutex;
  std::condition_variable left;
  std::shared_ptr<RunLoop> loop;
  bool exiting = false;
  bool hasLeft = false;
};

// Every permanent thread's state; lives until the process ends.
struct Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<LoopState>> states;
};

Registry& registry() {
  // Never deleted, so the exit handler still finds it.
  static auto* shared = new Registry();
  return *shared;
}

void serveLoop(const std::shared_ptr<LoopState>& state, const std::function<void()>& beforeLeaving) {
  auto loop = RunLoop::current();
  auto keepAlive = RunLoopSource::create();
  loop->addSource(keepAlive, kDefaultRunLoopMode);
  {
    std::lock_guard lock(state->mutex);
    state->loop = loop;
  }
  for (;;) {
    {
      std::lock_guard lock(state->mutex);
      if (state->exiting) break;
    }
    // run() may return before exit; it is entered again until exiting is set.
    loop->run();
  }
  loop->removeSource(keepAlive, kDefaultRunLoopMode);
  if (beforeLeaving) beforeLeaving();
  std::lock_guard lock(state->mutex);
  state->hasLeft = true;
  state->left.notify_all();
}

void stopAllAtExit() {
  std::vector<std::shared_ptr<LoopState>> states;
  {
    std::lock_guard lock(registry().mutex);
    // A copy, so waiting on the threads never holds the registry's lock.
    states = registry().states;
  }
  for (const auto& state : states) {
    std::unique_lock lock(state->mutex);
    state->exiting = true;
    if (state->loop) state->loop->stop();
    // Each thread gets at most two seconds; exit goes on without one that has not left.
    state->left.wait_for(lock, std::chrono::seconds(2), [&] { return state->hasLeft; });
  }
}

}  // namespace

std::shared_ptr<Thread> startPermanentRunLoopThread(std::string name, std::function<void()> beforeLeaving) {
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(stopAllAtExit); });
  auto state = std::make_shared<LoopState>();
  {
    std::lock_guard lock(registry().mutex);
    registry().states.push_back(state);
  }
  auto thread = Thread::create(std::move(name), [state, beforeLeaving = std::move(beforeLeaving)] {
    serveLoop(state, beforeLeaving);
  });
  thread->start();
  return thread;
}

}  // namespace talvenor::platform
