// WireHTTPRequest class operations: throttling that applies only while the
// device is on a cellular network, following the internet-connection
// reachability and its change notification.
#include <mutex>

#include "net/PKReachability.h"
#include "net/WireEngineState.h"
#include "net/WireHTTPRequest.h"
#include "platform/foundation/notification_center.h"

namespace talvenor {

namespace {

void registerForNetworkReachabilityNotifications() {
  WireEngineState& state = WireEngineState::shared();
  std::lock_guard lock(state.reachabilityMutex);
  // The reachability object is made and its notifier started only while none exists, so repeated
  // limit changes reuse the first one.
  if (!state.internetReachability) {
    state.internetReachability = PKReachability::reachabilityForInternetConnection();
    if (state.internetReachability) state.internetReachability->startNotifier();
  }
  // The observer is added only when none is active, so turning throttling on twice leaves a single
  // observer calling reachabilityChanged.
  if (!state.reachabilityObservation.active()) {
    state.reachabilityObservation = platform::NotificationCenter::defaultCenter()->addObserver(
        kReachabilityChangedNotification, nullptr,
        [](const platform::Notification&) { WireHTTPRequest::reachabilityChanged(); });
  }
}

void unsubscribeFromNetworkReachabilityNotifications() {
  WireEngineState& state = WireEngineState::shared();
  std::lock_guard lock(state.reachabilityMutex);
  // Only the observation is dropped; internetReachability and its notifier are kept, so a later
  // registration reuses them.
  state.reachabilityObservation.reset();
}

}  // namespace

bool WireHTTPRequest::isNetworkReachableViaWWAN() {
  auto reachability = PKReachability::reachabilityForInternetConnection();
  // A fresh reachability object is made on each call, and a null one counts as not on a cellular
  // network.
  return reachability && reachability->currentReachabilityStatus() == ReachableViaWWAN;
}

void WireHTTPRequest::reachabilityChanged() { bandwidthThrottle().setWWANActive(isNetworkReachableViaWWAN()); }

void WireHTTPRequest::throttleBandwidthForWWANUsingLimit(std::uint32_t limit) {
  bandwidthThrottle().setWWANOnlyLimit(limit);
  registerForNetworkReachabilityNotifications();
  // Applies the current network state at once rather than waiting for the first change
  // notification, so the limit takes effect immediately when already on cellular.
  reachabilityChanged();
}

void WireHTTPRequest::setShouldThrottleBandwidthForWWAN(bool throttle) {
  if (throttle) {
    throttleBandwidthForWWANUsingLimit(WireBandwidthThrottle::kWWANLimitBytesPerSecond);
  } else {
    unsubscribeFromNetworkReachabilityNotifications();
    // Unsubscribing first means no change notification can switch the WWAN state back on after the
    // throttle is turned off.
    bandwidthThrottle().turnOff();
  }
}

}  // namespace talvenor
