// MX4PCReachability: the analytics component's view of the network's
// reachability over the platform's reachability flags: reachable, over the
// mobile network (WWAN) or Wi-Fi, the status (0 none, 1 WWAN, 2 Wi-Fi),
// the flags as text and the status as a localised string.
//
// A WWAN connection counts as reachable only while `reachableOnWWAN` is
// YES (the default). The notifier hears flag changes on the starting
// thread's loop, runs the reachable or unreachable block on a serial
// queue of its own, and then posts "kReachabilityChangedNotification"
// (object: this) on the main queue. While notifying the object keeps
// itself alive; stopNotifier lets it go.
//
// Thread safety: queries from any thread; start and stop the notifier on
// a thread with a run loop (the main thread); the blocks are set before
// the notifier starts.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/value.h"
#include "platform/net/reachability_watch.h"

namespace talvenor::platform {
class DispatchQueue;
}  // namespace talvenor::platform

namespace talvenor {

inline constexpr const char* kReachabilityChangedNotification = "kReachabilityChangedNotification";

class MX4PCReachability final : public platform::Object {
 public:
  enum Status : int { kNotReachable = 0, kReachableViaWWAN = 1, kReachableViaWiFi = 2 };
  using Block = std::function<void(MX4PCReachability&)>;

  static constexpr const char* kQueueLabel = "com.talvenor.analytics.reachability";

  // None when the platform cannot make the target.
  static std::shared_ptr<MX4PCReachability> reachabilityWithHostname(const std::string& hostName);
  static std::shared_ptr<MX4PCReachability> reachabilityWithAddress(const sockaddr* address);
  // The zero IPv4 address.
  static std::shared_ptr<MX4PCReachability> reachabilityForInternetConnection();
  // 169.254.0.0.
  static std::shared_ptr<MX4PCReachability> reachabilityForLocalWiFi();
  static std::shared_ptr<MX4PCReachability> initWithReachabilityRef(
      std::shared_ptr<platform::NetworkReachability> reference);

  ~MX4PCReachability() override;
  std::string className() const override { return "MX4PCReachability"; }

  bool reachableOnWWAN() const { return reachableOnWWAN_; }
  void setReachableOnWWAN(bool on) { reachableOnWWAN_ = on; }
  void setReachableBlock(Block block) { reachableBlock_ = std::move(block); }
  void setUnreachableBlock(Block block) { unreachableBlock_ = std::move(block); }

  // The reachable rule: the reachable bit, not both connection-required and
  // transient, and over WWAN only when reachableOnWWAN.
  bool isReachableWithFlags(platform::NetworkReachabilityFlags flags) const;
  bool isReachable() const;
  bool isReachableViaWWAN() const;
  bool isReachableViaWiFi() const;
  Status currentReachabilityStatus() const;
  bool isConnectionRequired() const;
  bool connectionRequired() const { return isConnectionRequired(); }
  bool isConnectionOnDemand() const;
  bool isInterventionRequired() const;
  // The raw flags, 0 when they cannot be read.
  platform::NetworkReachabilityFlags reachabilityFlags() const;
  // "WR ctiCDld" with "-" for each clear bit.
  std::string currentReachabilityFlags() const;
  static std::string flagsText(platform::NetworkReachabilityFlags flags);
  // "Cellular", "WiFi" or "No Connection", localised by the main bundle.
  std::string currentReachabilityString() const;

  bool startNotifier();
  void stopNotifier();
  // A change: the block by the reachable rule, then the notice on the main
  // queue.
  void reachabilityChanged();

 private:
  explicit MX4PCReachability(std::shared_ptr<platform::NetworkReachability> reference);
  std::shared_ptr<MX4PCReachability> self() {
    return std::static_pointer_cast<MX4PCReachability>(shared_from_this());
  }

  platform::ReachabilityWatch watch_;
  bool reachableOnWWAN_ = true;
  Block reachableBlock_;
  Block unreachableBlock_;
  std::mutex notifierMutex_;
  std::shared_ptr<platform::DispatchQueue> serialQueue_;
  std::shared_ptr<MX4PCReachability> keptAlive_;  // while notifying
};

}  // namespace talvenor
