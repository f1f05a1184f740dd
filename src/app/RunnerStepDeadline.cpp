/*
 * Decides when a runner step stops waiting for the application to go idle. The constructor fills
 * any empty probe with its default and stamps the start time. Each call to passed then notes
 * whether work is in flight before checking the caps.
 */
#include "app/RunnerStepDeadline.h"

#include <chrono>

#include "platform/foundation/background_work.h"

namespace talvenor {

namespace {

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

RunnerStepDeadline::RunnerStepDeadline(Probes probes) : probes_(std::move(probes)) {
  if (!probes_.workInFlight) probes_.workInFlight = [] { return platform::BackgroundWork::any(); };
  if (!probes_.heldAnswers) probes_.heldAnswers = [] { return size_t{0}; };
  if (!probes_.nowSeconds) probes_.nowSeconds = steadySeconds;
  start_ = probes_.nowSeconds();
  lastWorkSeen_ = start_;
}

bool RunnerStepDeadline::passed() {
  const double now = probes_.nowSeconds();
  if (probes_.workInFlight()) lastWorkSeen_ = now;
  const double elapsed = now - start_;
  if (elapsed >= kWorkCapSeconds) return true;
  // For example, at 3s it keeps waiting. At 6s it stops if an answer is held. With none held and
  // work last seen at 5s, it keeps waiting until 7s.
  if (elapsed < kSettleCapSeconds) return false;
  if (probes_.heldAnswers() > 0) return true;
  return now - lastWorkSeen_ >= kWorkGoneSeconds;
}

}  // namespace talvenor
