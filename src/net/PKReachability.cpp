/*
 * Wraps a platform reachability reference together with a string key. The factories build it from
 * a host name or an IPv4 address; the two fixed-address factories then replace the key. The key
 * decides equality and whether the flags are read the local-link way. startNotifier posts the
 * change notification through a weak pointer, and every status query reads the watch's current
 * flags.
 */
#include "net/PKReachability.h"

#include <cstring>

#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"

namespace talvenor {

using platform::NetworkReachability;
using platform::NetworkReachabilityFlags;

namespace {

// These keys replace the dotted address, and networkStatusForFlags recognises the local-link
// object by its key alone.
constexpr const char* kInternetConnectionKey = "InternetConnection";
constexpr const char* kLocalWiFiConnectionKey = "LocalWiFiConnection";

// Zero-filled, so the port and every other field stay 0; the four bytes are written in memory
// order, which is network order for s_addr.
sockaddr_in ipv4Address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  sockaddr_in address;
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  auto* bytes = reinterpret_cast<std::uint8_t*>(&address.sin_addr.s_addr);
  bytes[0] = a;
  bytes[1] = b;
  bytes[2] = c;
  bytes[3] = d;
  return address;
}

}  // namespace

std::shared_ptr<PKReachability> PKReachability::initWithReachabilityRef(std::shared_ptr<NetworkReachability> reference,
                                                                        std::string key) {
  // A null reference yields nullptr, so every factory returns nullptr when the platform cannot
  // make a reference.
  if (!reference) return nullptr;
  return std::shared_ptr<PKReachability>(new PKReachability(std::move(reference), std::move(key)));
}

std::shared_ptr<PKReachability> PKReachability::reachabilityWithHostName(const std::string& hostName) {
  return initWithReachabilityRef(NetworkReachability::createWithName(hostName), hostName);
}

std::shared_ptr<PKReachability> PKReachability::reachabilityWithAddress(const sockaddr_in& address) {
  // The key is the dotted address, so two objects for the same address compare equal.
  return initWithReachabilityRef(NetworkReachability::createWithAddress(reinterpret_cast<const sockaddr*>(&address)),
                                 makeAddressKey(address));
}

std::shared_ptr<PKReachability> PKReachability::reachabilityForInternetConnection() {
  const sockaddr_in zero = ipv4Address(0, 0, 0, 0);
  auto reachability = reachabilityWithAddress(zero);
  // The key is set after creation; a null result stays null.
  if (reachability) reachability->key_ = kInternetConnectionKey;
  return reachability;
}

std::shared_ptr<PKReachability> PKReachability::reachabilityForLocalWiFi() {
  const sockaddr_in linkLocal = ipv4Address(169, 254, 0, 0);
  auto reachability = reachabilityWithAddress(linkLocal);
  if (reachability) reachability->key_ = kLocalWiFiConnectionKey;
  return reachability;
}

std::string PKReachability::makeAddressKey(const sockaddr_in& address) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address.sin_addr.s_addr);
  return platform::format("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

bool PKReachability::isEqual(const platform::Object& other) const {
  const auto* reachability = dynamic_cast<const PKReachability*>(&other);
  // An object of any other class is never equal.
  return reachability && reachability->key_ == key_;
}

bool PKReachability::startNotifier() {
  // shared_from_this needs the object to be owned by a shared_ptr, which the factories ensure; the
  // callback holds it weakly so the watch does not keep it alive.
  std::weak_ptr<PKReachability> weakSelf = std::static_pointer_cast<PKReachability>(shared_from_this());
  return watch_.start([weakSelf] {
    if (auto self = weakSelf.lock()) {
      platform::NotificationCenter::defaultCenter()->postNotificationName(kReachabilityChangedNotification,
                                                                          platform::Value(self));
    }
  });
}

void PKReachability::stopNotifier() { watch_.stop(); }

// Flags that cannot be read count as 0.
NetworkReachabilityFlags PKReachability::reachabilityFlags() const { return watch_.flags().value_or(0); }

NetworkStatus PKReachability::networkStatusForFlags(NetworkReachabilityFlags flags) const {
  return static_cast<NetworkStatus>(
      platform::networkStatusForReachabilityFlags(flags, key_ == kLocalWiFiConnectionKey));
}

NetworkStatus PKReachability::currentReachabilityStatus() const {
  const auto flags = watch_.flags();
  // Unreadable flags give NotReachable without consulting networkStatusForFlags.
  return flags ? networkStatusForFlags(*flags) : NotReachable;
}

bool PKReachability::isConnectionRequired() const {
  // Tests the one connection-required bit of the flags.
  return reachabilityFlags() & platform::kNetworkReachabilityFlagsConnectionRequired;
}

bool PKReachability::isConnectionOnDemand() const { return platform::connectionOnDemand(reachabilityFlags()); }

bool PKReachability::isInterventionRequired() const { return platform::interventionRequired(reachabilityFlags()); }

}  // namespace talvenor
