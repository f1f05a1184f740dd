#include "platform/foundation/worker_pool.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/foundation/processor_placement.h"

namespace talvenor::platform {

namespace {
// How long a worker with nothing to do stays around.
constexpr std::chrono::seconds kIdleLifetime{10};
}  // namespace

struct WorkerPool::Job {
  std::function<void()> run;
  int submitterProcessor = -1;  // where the submitting thread ran; -1 unknown
};

struct WorkerPool::State {
  std::mutex mutex;
  std::condition_variable jobArrived;
  std::array<std::deque<Job>, 4> jobs;  // by level
  int idle = 0;         // workers waiting for a job
  int wakesOwed = 0;    // idle workers already promised a job

  bool takeJob(Job& job) {
    for (int level = 3; level >= 0; --level) {
      auto& queue = jobs[level];
      if (!queue.empty()) {
        job = std::move(queue.front());
        queue.pop_front();
        return true;
      }
    }
    return false;
  }
};

WorkerPool& WorkerPool::shared() {
  // Never destroyed: detached workers may still be finishing a job while the
  // process exits.
  static WorkerPool* pool = new WorkerPool();
  return *pool;
}

WorkerPool::State& WorkerPool::state() {
  static State* state = new State();
  return *state;
}

void WorkerPool::submit(std::function<void()> job, Level level) {
  State& s = state();
  bool addWorker;
  {
    std::lock_guard lock(s.mutex);
    s.jobs[static_cast<int>(level)].push_back(Job{std::move(job), currentProcessor()});
    // Every job gets a worker of its own: one that is idle and not yet
    // promised to another job, or a new one.
    addWorker = s.idle - s.wakesOwed <= 0;
    if (!addWorker) ++s.wakesOwed;
  }
  if (addWorker) {
    std::thread([this] { workerMain(); }).detach();
  } else {
    s.jobArrived.notify_one();
  }
}

void WorkerPool::workerMain() {
  State& s = state();
  std::unique_lock lock(s.mutex);
  for (;;) {
    Job job;
    if (s.takeJob(job)) {
      lock.unlock();
      // Beside the submitter, not in its place.
      leaveProcessor(job.submitterProcessor);
      job.run();
      job.run = nullptr;
      lock.lock();
      continue;
    }
    ++s.idle;
    const bool woken = s.jobArrived.wait_for(lock, kIdleLifetime, [&] { return s.wakesOwed > 0; });
    --s.idle;
    if (!woken) return;
    --s.wakesOwed;
  }
}

}  // namespace talvenor::platform
