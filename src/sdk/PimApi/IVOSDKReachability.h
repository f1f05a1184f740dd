// The Pim SDK's own reachability object: whether a host, an address, the
// internet or the local Wi-Fi can be reached now, and whether over the
// mobile network (1) or Wi-Fi (2), from the platform's reachability flags.
// Once its notifier is started, every change posts
// "IVOSDKReachabilityChangedNotification" with the object as the
// notification's object.
//
// Two objects are equal when their keys are: the host name, the dotted
// address, "IVOSDKInternetConnection" or "IVOSDKLocalWiFiConnection".
//
// Thread safety: queries may be made from any thread (the key is fixed at
// creation). startNotifier and stopNotifier act on the calling thread's run
// loop, and the notification is posted on that loop's thread.
#pragma once

#include <netinet/in.h>

#include <memory>
#include <string>

#include "platform/foundation/value.h"
#include "platform/net/network_reachability.h"
#include "platform/net/reachability_watch.h"

namespace talvenor {

inline constexpr const char* kIVOSDKReachabilityChangedNotification = "IVOSDKReachabilityChangedNotification";

class IVOSDKReachability final : public platform::Object {
 public:
  // Network status.
  static constexpr unsigned kNotReachable = 0;
  static constexpr unsigned kReachableViaWWAN = 1;
  static constexpr unsigned kReachableViaWiFi = 2;

  static constexpr const char* kInternetConnectionKey = "IVOSDKInternetConnection";
  static constexpr const char* kLocalWiFiConnectionKey = "IVOSDKLocalWiFiConnection";

  // Each answers nullptr when the platform refuses the target.
  static std::shared_ptr<IVOSDKReachability> reachabilityWithHostName(const std::string& hostName);
  static std::shared_ptr<IVOSDKReachability> reachabilityWithAddress(const sockaddr_in& address);
  // The address 0.0.0.0.
  static std::shared_ptr<IVOSDKReachability> reachabilityForInternetConnection();
  // The link-local address 169.254.0.0.
  static std::shared_ptr<IVOSDKReachability> reachabilityForLocalWiFi();
  // Takes over a platform reference; nullptr when there is none.
  static std::shared_ptr<IVOSDKReachability> initWithReachabilityRef(
      std::shared_ptr<platform::NetworkReachability> reference, std::string key);
  // "a.b.c.d" from the four address bytes in memory order.
  static std::string makeAddressKey(const in_addr& address);

  // Stops the notifier.
  ~IVOSDKReachability() override = default;
  std::string className() const override { return "IVOSDKReachability"; }
  bool isEqual(const platform::Object& other) const override;

  const std::string& key() const { return key_; }

  // Registers for changes on the calling thread's loop (default mode); true
  // when both steps succeeded.
  bool startNotifier();
  void stopNotifier();

  unsigned currentReachabilityStatus() const;
  bool isReachable() const { return currentReachabilityStatus() != kNotReachable; }
  bool isReachableViaWWAN() const { return currentReachabilityStatus() == kReachableViaWWAN; }
  bool isReachableViaWiFi() const { return currentReachabilityStatus() == kReachableViaWiFi; }
  bool isConnectionRequired() const;
  bool connectionRequired() const { return isConnectionRequired(); }
  bool isConnectionOnDemand() const;
  bool isInterventionRequired() const;
  // The raw flags, or 0 when they cannot be read.
  platform::NetworkReachabilityFlags reachabilityFlags() const;
  // The status the flags stand for, for this object (the local Wi-Fi object
  // reads them its own way).
  unsigned networkStatusForFlags(platform::NetworkReachabilityFlags flags) const;

 private:
  IVOSDKReachability(std::shared_ptr<platform::NetworkReachability> reference, std::string key)
      : watch_(std::move(reference)), key_(std::move(key)) {}
  // The object for an IPv4 address under `key`.
  static std::shared_ptr<IVOSDKReachability> forAddress(const sockaddr_in& address, std::string key);

  platform::ReachabilityWatch watch_;
  const std::string key_;
  // Made by reachabilityForLocalWiFi (not merely keyed alike: a host may
  // carry any name).
  bool isLocalWiFi_ = false;
};

}  // namespace talvenor
