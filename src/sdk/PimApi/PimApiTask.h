// The Pim SDK's small task framework: a task is posted to run on the main
// thread, and at most one task of the process runs at a time. A
// process-wide running slot holds the task at work; it is taken, by
// compare-and-swap from empty, when the task is posted, so a task posted
// while another one holds the slot is refused there and never runs. The
// slot is freed as soon as the task has finished its work (finishRunning)
// and, at the latest, when the task is destroyed.
//
// Tasks are shared objects: whatever waits to call a task (the posted
// call, a delayed call, a connection) keeps it alive until then.
//
// Thread safety: post from any thread; the tasks run on the main thread.
// The slot is changed only through atomic compare-and-swap.
#pragma once

#include <atomic>
#include <memory>

namespace talvenor {

class PimApiTask : public std::enable_shared_from_this<PimApiTask> {
 public:
  PimApiTask() = default;
  PimApiTask(const PimApiTask&) = delete;
  PimApiTask& operator=(const PimApiTask&) = delete;
  // Frees the running slot when it still holds this task.
  virtual ~PimApiTask();

  // Takes the running slot and schedules internalMain on the main thread
  // without waiting. False, with nothing scheduled, when another task holds
  // the slot.
  bool postOnMainThread();
  // Runs main when this task holds the slot (taking it when it is empty).
  void internalMain();
  // The task's work.
  virtual void main() = 0;
  // Does nothing.
  virtual void cancel() {}

  // The task in the running slot; nullptr when none.
  static const PimApiTask* runningTask();

 protected:
  // The work is done: frees the slot when it holds this task.
  void finishRunning();

 private:
  static std::atomic<const PimApiTask*>& runningSlot();
};

}  // namespace talvenor
