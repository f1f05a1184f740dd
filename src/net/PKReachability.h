// PKReachability: whether a host, an address or the network in general can
// be reached, and over what — not at all (0), over the cellular network
// (1) or over Wi-Fi or any other non-cellular route (2) — read from the
// platform's reachability flags. Once its notifier is started on a run
// loop, every change posts "NetworkReachabilityChangedNotification" on the
// default centre with the reachability object as the notification's object.
//
// Thread safety: queries may be made from any thread. startNotifier and
// stopNotifier act on the calling thread's run loop, and the notification
// is posted on that loop's thread.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/value.h"
#include "platform/net/network_reachability.h"
#include "platform/net/reachability_watch.h"

namespace talvenor {

inline constexpr const char* kReachabilityChangedNotification = "NetworkReachabilityChangedNotification";

enum NetworkStatus : unsigned {
  NotReachable = 0,
  ReachableViaWWAN = 1,
  ReachableViaWiFi = 2,
};

class PKReachability final : public platform::Object {
 public:
  static std::shared_ptr<PKReachability> reachabilityWithHostName(const std::string& hostName);
  static std::shared_ptr<PKReachability> reachabilityWithAddress(const sockaddr_in& address);
  // The general internet connection (0.0.0.0), key "InternetConnection".
  static std::shared_ptr<PKReachability> reachabilityForInternetConnection();
  // The local link (169.254.0.0), key "LocalWiFiConnection".
  static std::shared_ptr<PKReachability> reachabilityForLocalWiFi();
  // Takes ownership of a platform reference; nullptr when there is none.
  static std::shared_ptr<PKReachability> initWithReachabilityRef(
      std::shared_ptr<platform::NetworkReachability> reference, std::string key);
  // "a.b.c.d" from the four address bytes in memory order.
  static std::string makeAddressKey(const sockaddr_in& address);

  ~PKReachability() override = default;
  std::string className() const override { return "PKReachability"; }
  // Equal when the keys are equal.
  bool isEqual(const platform::Object& other) const override;

  const std::string& key() const { return key_; }

  // Registers for changes on the calling thread's loop (default mode);
  // true when both steps succeeded.
  bool startNotifier();
  void stopNotifier();

  NetworkStatus currentReachabilityStatus() const;
  bool isReachable() const { return currentReachabilityStatus() != NotReachable; }
  bool isReachableViaWWAN() const { return currentReachabilityStatus() == ReachableViaWWAN; }
  bool isReachableViaWiFi() const { return currentReachabilityStatus() == ReachableViaWiFi; }
  bool isConnectionRequired() const;
  bool connectionRequired() const { return isConnectionRequired(); }
  bool isConnectionOnDemand() const;
  bool isInterventionRequired() const;
  // The raw flags, or 0 when they cannot be read.
  platform::NetworkReachabilityFlags reachabilityFlags() const;

  // The status the flags stand for, for this object (the local link reads
  // them differently).
  NetworkStatus networkStatusForFlags(platform::NetworkReachabilityFlags flags) const;

 private:
  PKReachability(std::shared_ptr<platform::NetworkReachability> reference, std::string key)
      : watch_(std::move(reference)), key_(std::move(key)) {}

  platform::ReachabilityWatch watch_;
  std::string key_;
};

}  // namespace talvenor
