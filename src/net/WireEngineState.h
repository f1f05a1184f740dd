// The request engine's class-wide state, made once when WireHTTPRequest is
// first used: the shared queue (at most 4 requests at once), the default
// time-out and cache, the bandwidth throttle, the progress-indicator lock
// and the observation of reachability changes for WWAN throttling. The
// connection pool and its lock live in WireConnectionPool.h.
//
// Thread safety: shared() may be called from any thread; each member says
// how it is guarded.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "net/WireAtomic.h"
#include "net/WireBandwidthThrottle.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/operation.h"

namespace talvenor {

class PKReachability;
class WireCacheDelegate;

struct WireEngineState {
  static WireEngineState& shared();

  std::shared_ptr<platform::OperationQueue> queue;      // the queue itself is thread-safe
  std::atomic<double> defaultTimeOutSeconds{10};
  WireAtomic<std::shared_ptr<WireCacheDelegate>> defaultCache;
  WireBandwidthThrottle throttle;                       // guarded by its own lock
  std::recursive_mutex progressLock;                    // progress indicators, end-of-stream bookkeeping

  // WWAN throttling's watch on the internet connection; guarded by
  // reachabilityMutex.
  std::mutex reachabilityMutex;
  std::shared_ptr<PKReachability> internetReachability;
  platform::NotificationToken reachabilityObservation;

 private:
  WireEngineState();
};

}  // namespace talvenor
