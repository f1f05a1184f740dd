// The pool of worker threads behind the dispatch queues and operation
// queues, internal to this layer. A job waits only while every worker is
// busy and none can be added; a worker is added whenever none is idle, so a
// job that blocks (a sync call, a wait) never starves the others. Idle
// workers leave after a while. A job starts on another processor than the
// thread that submitted it where it can, so that it runs beside that
// thread rather than in its place.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <functional>

namespace talvenor::platform {

class WorkerPool final {
 public:
  // Higher levels are taken first when jobs wait.
  enum class Level { Background = 0, Low = 1, Default = 2, High = 3 };

  static WorkerPool& shared();
  void submit(std::function<void()> job, Level level = Level::Default);

 private:
  WorkerPool() = default;
  struct Job;
  struct State;
  void workerMain();
  State& state();
};

}  // namespace talvenor::platform
