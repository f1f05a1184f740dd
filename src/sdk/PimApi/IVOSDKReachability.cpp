/*
 * Builds reachability objects for a host, an address or fixed IPv4 targets through one private
 * factory, each under a key that isEqual compares. A ReachabilityWatch holds the platform
 * reference. The status queries read its current flags and translate them, and startNotifier has
 * it post the changed-notification carrying the object.
 */
#include "sdk/PimApi/IVOSDKReachability.h"

#include <cstring>

#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"

namespace talvenor {

using platform::NetworkReachability;
using platform::NetworkReachabilityFlags;

namespace {

// A zeroed IPv4 socket address of length 16, family 2, for a.b.c.d.
sockaddr_in ipv4Address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  sockaddr_in address;
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  // Bytes are written in memory order, which is network order, so ipv4Address(169, 254, 0, 0) is
  // the address 169.254.0.0.
  auto* bytes = reinterpret_cast<std::uint8_t*>(&address.sin_addr.s_addr);
  bytes[0] = a;
  bytes[1] = b;
  bytes[2] = c;
  bytes[3] = d;
  return address;
}

}  // namespace

std::shared_ptr<IVOSDKReachability> IVOSDKReachability::initWithReachabilityRef(
    std::shared_ptr<NetworkReachability> reference, std::string key) {
  // A null reference means the platform refused the target; every factory passes that on as
  // nullptr.
  if (!reference) return nullptr;
  return std::shared_ptr<IVOSDKReachability>(new IVOSDKReachability(std::move(reference), std::move(key)));
}

std::shared_ptr<IVOSDKReachability> IVOSDKReachability::reachabilityWithHostName(const std::string& hostName) {
  return initWithReachabilityRef(NetworkReachability::createWithName(hostName), hostName);
}

std::shared_ptr<IVOSDKReachability> IVOSDKReachability::forAddress(const sockaddr_in& address, std::string key) {
  return initWithReachabilityRef(NetworkReachability::createWithAddress(reinterpret_cast<const sockaddr*>(&address)),
                                 std::move(key));
}

std::shared_ptr<IVOSDKReachability> IVOSDKReachability::reachabilityWithAddress(const sockaddr_in& address) {
  return forAddress(address, makeAddressKey(address.sin_addr));
}

std::shared_ptr<IVOSDKReachability> IVOSDKReachability::reachabilityForInternetConnection() {
  return forAddress(ipv4Address(0, 0, 0, 0), kInternetConnectionKey);
}

std::shared_ptr<IVOSDKReachability> IVOSDKReachability::reachabilityForLocalWiFi() {
  auto reachability = forAddress(ipv4Address(169, 254, 0, 0), kLocalWiFiConnectionKey);
  // Set after construction but before the object is handed out, so every status reading it makes
  // uses the local Wi-Fi rules.
  if (reachability) reachability->isLocalWiFi_ = true;
  return reachability;
}

std::string IVOSDKReachability::makeAddressKey(const in_addr& address) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address.s_addr);
  return platform::format("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

bool IVOSDKReachability::isEqual(const platform::Object& other) const {
  const auto* reachability = dynamic_cast<const IVOSDKReachability*>(&other);
  // Only the key counts, so two objects for the same host name are equal even with separate
  // watches.
  return reachability && reachability->key_ == key_;
}

bool IVOSDKReachability::startNotifier() {
  // shared_from_this holds because each instance is made by the factory as a shared_ptr. The weak
  // capture keeps the watch's callback from holding the object alive, and a change after its
  // destruction posts nothing.
  std::weak_ptr<IVOSDKReachability> weakSelf = std::static_pointer_cast<IVOSDKReachability>(shared_from_this());
  return watch_.start([weakSelf] {
    if (auto self = weakSelf.lock()) {
      platform::NotificationCenter::defaultCenter()->postNotificationName(kIVOSDKReachabilityChangedNotification,
                                                                          platform::Value(self));
    }
  });
}

void IVOSDKReachability::stopNotifier() { watch_.stop(); }

NetworkReachabilityFlags IVOSDKReachability::reachabilityFlags() const { return watch_.flags().value_or(0); }

unsigned IVOSDKReachability::networkStatusForFlags(NetworkReachabilityFlags flags) const {
  return platform::networkStatusForReachabilityFlags(flags, isLocalWiFi_);
}

unsigned IVOSDKReachability::currentReachabilityStatus() const {
  const auto flags = watch_.flags();
  // Unreadable flags give kNotReachable directly rather than passing 0 through
  // networkStatusForFlags.
  return flags ? networkStatusForFlags(*flags) : kNotReachable;
}

bool IVOSDKReachability::isConnectionRequired() const {
  return reachabilityFlags() & platform::kNetworkReachabilityFlagsConnectionRequired;
}

bool IVOSDKReachability::isConnectionOnDemand() const { return platform::connectionOnDemand(reachabilityFlags()); }

bool IVOSDKReachability::isInterventionRequired() const {
  return platform::interventionRequired(reachabilityFlags());
}

}  // namespace talvenor
