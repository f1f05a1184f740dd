// What a reachability wrapper of the program does with its target: reads
// the flags, and watches them on the run loop of the thread that starts
// the watch, calling back there when they change. The application's
// reachability class and the Pim SDK's copy of it are both built on it.
//
// Thread safety: start and stop on one thread; flags() from any thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/net/network_reachability.h"

namespace talvenor::platform {

class ReachabilityWatch final {
 public:
  explicit ReachabilityWatch(std::shared_ptr<NetworkReachability> target) : target_(std::move(target)) {}
  // Stops the watch and drops the callback.
  ~ReachabilityWatch();
  ReachabilityWatch(const ReachabilityWatch&) = delete;
  ReachabilityWatch& operator=(const ReachabilityWatch&) = delete;

  // Calls `changed` on the calling thread's run loop (default mode) each
  // time the flags change; false when the target refuses.
  bool start(std::function<void()> changed);
  void stop();

  // The flags now; nullopt when they cannot be read.
  std::optional<NetworkReachabilityFlags> flags() const;

 private:
  std::shared_ptr<NetworkReachability> target_;
  std::weak_ptr<RunLoop> loop_;
};

// Readings of the flags the wrappers share: a connection must first be
// made, and it is made on traffic or on demand, or needs the user.
bool connectionOnDemand(NetworkReachabilityFlags flags);
bool interventionRequired(NetworkReachabilityFlags flags);

}  // namespace talvenor::platform
