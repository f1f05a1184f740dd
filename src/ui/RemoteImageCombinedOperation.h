// The handle of one image-manager load: cancelling it cancels the cache
// lookup still pending and, once a download has begun for this caller, that
// download (through the cancel block the manager installs).
//
// Thread safety: every member may be called from any thread; the blocks run
// on the thread that cancels.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/foundation/operation.h"
#include "ui/RemoteImageDownloaderOptions.h"
#include "ui/RemoteImageOperation.h"

namespace talvenor {

class RemoteImageCombinedOperation final : public RemoteImageOperation {
 public:
  RemoteImageCombinedOperation() = default;
  RemoteImageCombinedOperation(const RemoteImageCombinedOperation&) = delete;
  RemoteImageCombinedOperation& operator=(const RemoteImageCombinedOperation&) = delete;

  bool isCancelled() const { return cancelled_; }
  // Whether the load has made its last report (a memory hit or a refused
  // URL answers before the manager hands the operation back): nothing is
  // left for a cancel to stop.
  bool hasAnswered() const { return answered_; }
  void markAnswered() { answered_ = true; }
  // On an operation already cancelled the block runs at once and is not
  // kept.
  void setCancelBlock(RemoteImageNoParamsBlock block);
  // The cache lookup's cancellation token.
  std::shared_ptr<platform::Operation> cacheOperation() const;
  void setCacheOperation(std::shared_ptr<platform::Operation> operation);

  // Marks the operation cancelled, then cancels and drops the cache lookup
  // and runs and drops the cancel block.
  void cancel() override;

 private:
  mutable std::mutex mutex_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> answered_{false};
  RemoteImageNoParamsBlock cancelBlock_;
  std::shared_ptr<platform::Operation> cacheOperation_;
};

}  // namespace talvenor
