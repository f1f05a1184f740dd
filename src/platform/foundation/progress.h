// A progress object: how many units of some work there are and how many
// are done, and a way for whoever shows it to pause or cancel the work.
// Pausing and cancelling only set flags and call the handlers the owner of
// the work installed; the work itself decides what they mean.
//
// Thread safety: every member may be called from any thread; handlers run
// on the thread that paused, resumed or cancelled, outside any lock.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/value.h"

namespace talvenor::platform {

class Progress final : public Object {
 public:
  static std::shared_ptr<Progress> progressWithTotalUnitCount(long long total);
  Progress() = default;

  std::string className() const override { return "NSProgress"; }

  long long totalUnitCount() const;
  void setTotalUnitCount(long long total);
  long long completedUnitCount() const;
  void setCompletedUnitCount(long long completed);
  // completed / total; 0 while the total is not above 0.
  double fractionCompleted() const;

  bool isCancellable() const;
  void setCancellable(bool cancellable);
  bool isPausable() const;
  void setPausable(bool pausable);
  bool isCancelled() const;
  bool isPaused() const;

  // Marks the progress cancelled (once) and calls the cancellation handler.
  void cancel();
  // Marks it paused and calls the pausing handler; resume undoes it.
  void pause();
  void resume();

  void setCancellationHandler(std::function<void()> handler);
  void setPausingHandler(std::function<void()> handler);
  void setResumingHandler(std::function<void()> handler);

 private:
  mutable std::mutex mutex_;
  long long total_ = 0;
  long long completed_ = 0;
  bool cancellable_ = true;
  bool pausable_ = false;
  bool cancelled_ = false;
  bool paused_ = false;
  std::function<void()> cancellationHandler_;
  std::function<void()> pausingHandler_;
  std::function<void()> resumingHandler_;
};

using ProgressRef = std::shared_ptr<Progress>;

}  // namespace talvenor::platform
