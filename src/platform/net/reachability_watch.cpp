/*
 * Watches a reachability target: start registers a callback that forwards each flag change to
 * `changed` and schedules the target on the calling thread's run loop. flags reads the current
 * flags, and the two free functions test combinations of flag bits.
 */
#include "platform/net/reachability_watch.h"

namespace talvenor::platform {

ReachabilityWatch::~ReachabilityWatch() {
  stop();
  // The callback is cleared after unscheduling, so the target, which other owners may keep alive,
  // lets go of the `changed` function.
  target_->setCallback({});
}

bool ReachabilityWatch::start(std::function<void()> changed) {
  const bool registered =
      target_->setCallback([changed = std::move(changed)](NetworkReachability&, NetworkReachabilityFlags) {
        changed();
      });
  if (!registered) return false;
  auto loop = RunLoop::current();
  if (!target_->scheduleWithRunLoop(loop, kDefaultRunLoopMode)) return false;
  // Held weakly, so stop unschedules only if that run loop still exists.
  loop_ = loop;
  return true;
}

void ReachabilityWatch::stop() {
  if (auto loop = loop_.lock()) target_->unscheduleFromRunLoop(loop, kDefaultRunLoopMode);
  loop_.reset();
}

std::optional<NetworkReachabilityFlags> ReachabilityWatch::flags() const {
  NetworkReachabilityFlags flags = 0;
  if (!target_->getFlags(&flags)) return std::nullopt;
  return flags;
}

bool connectionOnDemand(NetworkReachabilityFlags flags) {
  // True only with ConnectionRequired plus OnTraffic or OnDemand; ConnectionRequired alone gives
  // false.
  return (flags & kNetworkReachabilityFlagsConnectionRequired) &&
         (flags & (kNetworkReachabilityFlagsConnectionOnTraffic | kNetworkReachabilityFlagsConnectionOnDemand));
}

bool interventionRequired(NetworkReachabilityFlags flags) {
  return (flags & kNetworkReachabilityFlagsConnectionRequired) &&
         (flags & kNetworkReachabilityFlagsInterventionRequired);
}

}  // namespace talvenor::platform
