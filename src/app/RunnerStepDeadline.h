// When a runner step stops waiting for the application to go idle.
//
// A step waits while work is in flight, however slow the machine, so that
// a loaded machine shows the same screens as a quiet one. What may never
// settle ends it after a few seconds: a timer repeating within the step's
// horizon (the application is busy but has no work in flight), or an
// answer the stand-in holds back on purpose (the transfer waiting for it
// cannot end before the answer goes on). Anything else ends it after a
// minute.
//
// The count of work in flight drops to none for a moment between two
// transfers of one job (a download's parts), so work counts as gone only
// once none has been seen for a while.
//
// Thread safety: one thread (the runner's main thread).
#pragma once

#include <cstddef>
#include <functional>

namespace talvenor {

class RunnerStepDeadline final {
 public:
  // Waits past this only for work in flight that nothing holds back.
  static constexpr double kSettleCapSeconds = 5.0;
  // Never waits past this.
  static constexpr double kWorkCapSeconds = 60.0;
  // No work seen for this long means the step waits on timers alone.
  static constexpr double kWorkGoneSeconds = 2.0;

  // What the deadline looks at; each left empty has the running program's
  // meaning: work in flight (platform::BackgroundWork), no answer held,
  // and a steady clock in seconds.
  struct Probes {
    std::function<bool()> workInFlight;
    std::function<size_t()> heldAnswers;
    std::function<double()> nowSeconds;
  };

  explicit RunnerStepDeadline(Probes probes = {});

  // Looks at the work in flight now and answers whether the step should
  // stop waiting. Called at least every few hundredths of a second while a
  // step waits, so that a moment with work in flight is seen.
  bool passed();

 private:
  Probes probes_;
  double start_;
  double lastWorkSeen_;
};

}  // namespace talvenor
