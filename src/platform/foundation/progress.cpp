/*
 * Progress counters and flags, each field read or written under the one mutex. Getters and setters
 * lock for a single field only. cancel, pause and resume flip their flag under the lock, copy the
 * matching handler, and call that copy after the lock is gone. A handler may therefore call back
 * into this object or replace a handler without deadlocking.
 */
#include "platform/foundation/progress.h"

namespace talvenor::platform {

std::shared_ptr<Progress> Progress::progressWithTotalUnitCount(long long total) {
  auto progress = std::make_shared<Progress>();
  progress->setTotalUnitCount(total);
  return progress;
}

long long Progress::totalUnitCount() const {
  std::lock_guard lock(mutex_);
  return total_;
}

void Progress::setTotalUnitCount(long long total) {
  std::lock_guard lock(mutex_);
  total_ = total;
}

long long Progress::completedUnitCount() const {
  std::lock_guard lock(mutex_);
  return completed_;
}

void Progress::setCompletedUnitCount(long long completed) {
  std::lock_guard lock(mutex_);
  completed_ = completed;
}

double Progress::fractionCompleted() const {
  std::lock_guard lock(mutex_);
  // A total of 0 or below gives 0 rather than a division by zero. Total 4 with 3 completed gives
  // 0.75. Completed is not clamped, so 6 of 4 gives 1.5.
  return total_ > 0 ? static_cast<double>(completed_) / static_cast<double>(total_) : 0;
}

bool Progress::isCancellable() const {
  std::lock_guard lock(mutex_);
  return cancellable_;
}

void Progress::setCancellable(bool cancellable) {
  std::lock_guard lock(mutex_);
  cancellable_ = cancellable;
}

bool Progress::isPausable() const {
  std::lock_guard lock(mutex_);
  return pausable_;
}

void Progress::setPausable(bool pausable) {
  std::lock_guard lock(mutex_);
  pausable_ = pausable;
}

bool Progress::isCancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

bool Progress::isPaused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

void Progress::cancel() {
  std::function<void()> handler;
  {
    std::lock_guard lock(mutex_);
    // A second cancel returns here without calling the handler again, and nothing clears the flag
    // afterwards.
    if (cancelled_) return;
    cancelled_ = true;
    handler = cancellationHandler_;
  }
  // The copy taken under the lock is the one called, so a handler replaced meanwhile does not
  // affect this call.
  if (handler) handler();
}

void Progress::pause() {
  std::function<void()> handler;
  {
    std::lock_guard lock(mutex_);
    if (paused_) return;
    paused_ = true;
    handler = pausingHandler_;
  }
  if (handler) handler();
}

void Progress::resume() {
  std::function<void()> handler;
  {
    std::lock_guard lock(mutex_);
    // Resume while not paused does nothing, so the resuming handler only ever follows a pause.
    if (!paused_) return;
    paused_ = false;
    handler = resumingHandler_;
  }
  if (handler) handler();
}

void Progress::setCancellationHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  cancellationHandler_ = std::move(handler);
}

void Progress::setPausingHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  pausingHandler_ = std::move(handler);
}

void Progress::setResumingHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  resumingHandler_ = std::move(handler);
}

}  // namespace talvenor::platform
