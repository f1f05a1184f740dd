#include "net/PKReachability.h"

#include <cstring>

#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"

namespace talvenor {

using platform::NetworkReachability;
using platform::NetworkReachabilityFlags;

namespace {

constexpr const char* kInternetConnectionKey = "InternetConnection";
constexpr const char* kLocalWiFiConnectionKey = "LocalWiFiConnection";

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
  if (!reference) return nullptr;
  return std::shared_ptr<PKReachability>(new PKReachability(std::move(reference), std::move(key)));
}

std::shared_ptr<PKReachability> PKReachability::reachabilityWithHostName(const std::string& hostName) {
  return initWithReachabilityRef(NetworkReachability::createWithName(hostName), hostName);
}

std::shared_ptr<PKReachability> PKReachability::reachabilityWithAddress(const sockaddr_in& address) {
  return initWithReachabilityRef(NetworkReachability::createWithAddress(reinterpret_cast<const sockaddr*>(&address)),
                                 makeAddressKey(address));
}

std::shared_ptr<PKReachability> PKReachability::reachabilityForInternetConnection() {
  const sockaddr_in zero = ipv4Address(0, 0, 0, 0);
  auto reachability = reachabilityWithAddress(zero);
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

PKReachability::~PKReachability() {
  stopNotifier();
  reference_->setCallback({});
}

bool PKReachability::isEqual(const platform::Object& other) const {
  const auto* reachability = dynamic_cast<const PKReachability*>(&other);
  return reachability && reachability->key_ == key_;
}

bool PKReachability::startNotifier() {
  std::weak_ptr<PKReachability> weakSelf = std::static_pointer_cast<PKReachability>(shared_from_this());
  const bool registered = reference_->setCallback([weakSelf](NetworkReachability&, NetworkReachabilityFlags) {
    if (auto self = weakSelf.lock()) {
      platform::NotificationCenter::defaultCenter()->postNotificationName(kReachabilityChangedNotification,
                                                                          platform::Value(self));
    }
  });
  if (!registered) return false;
  auto loop = platform::RunLoop::current();
  if (!reference_->scheduleWithRunLoop(loop, platform::kDefaultRunLoopMode)) return false;
  notifierLoop_ = loop;
  return true;
}

void PKReachability::stopNotifier() {
  if (auto loop = notifierLoop_.lock()) reference_->unscheduleFromRunLoop(loop, platform::kDefaultRunLoopMode);
  notifierLoop_.reset();
}

NetworkReachabilityFlags PKReachability::reachabilityFlags() const {
  NetworkReachabilityFlags flags = 0;
  if (!reference_->getFlags(&flags)) return 0;
  return flags;
}

NetworkStatus PKReachability::networkStatusForFlags(NetworkReachabilityFlags flags) const {
  using namespace platform;
  if (!(flags & kNetworkReachabilityFlagsReachable)) return NotReachable;
  if (key_ == kLocalWiFiConnectionKey) {
    return (flags & kNetworkReachabilityFlagsIsDirect) ? ReachableViaWiFi : NotReachable;
  }
  if (flags & kNetworkReachabilityFlagsIsWWAN) return ReachableViaWWAN;
  const NetworkReachabilityFlags rest =
      flags & ~(kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsIsDirect |
                kNetworkReachabilityFlagsIsLocalAddress);
  if (rest == (kNetworkReachabilityFlagsConnectionRequired | kNetworkReachabilityFlagsTransientConnection)) {
    return NotReachable;  // the connection is down
  }
  if (rest & kNetworkReachabilityFlagsTransientConnection) return ReachableViaWiFi;
  if (rest == 0) return ReachableViaWiFi;
  return (rest & kNetworkReachabilityFlagsConnectionRequired) ? ReachableViaWiFi : NotReachable;
}

NetworkStatus PKReachability::currentReachabilityStatus() const {
  NetworkReachabilityFlags flags = 0;
  if (!reference_->getFlags(&flags)) return NotReachable;
  return networkStatusForFlags(flags);
}

bool PKReachability::isConnectionRequired() const {
  return reachabilityFlags() & platform::kNetworkReachabilityFlagsConnectionRequired;
}

bool PKReachability::isConnectionOnDemand() const {
  using namespace platform;
  const auto flags = reachabilityFlags();
  return (flags & kNetworkReachabilityFlagsConnectionRequired) &&
         (flags & (kNetworkReachabilityFlagsConnectionOnTraffic | kNetworkReachabilityFlagsConnectionOnDemand));
}

bool PKReachability::isInterventionRequired() const {
  using namespace platform;
  const auto flags = reachabilityFlags();
  return (flags & kNetworkReachabilityFlagsConnectionRequired) && (flags & kNetworkReachabilityFlagsInterventionRequired);
}

}  // namespace talvenor
