/*
 * Wraps a platform reachability target and answers from its flags whether the target can be
 * reached now. While the notifier runs, each change triggers the reachable or unreachable block on
 * a private serial queue, then a notification posted on the main queue. startNotifier holds a
 * strong reference to the object itself, so changes keep arriving after callers drop theirs;
 * stopNotifier releases it. notifierMutex_ guards serialQueue_ and keptAlive_; the flag queries
 * read the target directly.
 */
#include "sdk/MX/MX4PCReachability.h"

#include <netinet/in.h>

#include <cstring>

#include "platform/foundation/bundle.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"

namespace talvenor {

using platform::NetworkReachability;
using platform::NetworkReachabilityFlags;

namespace {

bool has(NetworkReachabilityFlags flags, NetworkReachabilityFlags bit) { return (flags & bit) != 0; }

// Builds an IPv4 target from two leading bytes, with the last two bytes zero.
std::shared_ptr<NetworkReachability> ipv4Target(std::uint8_t a, std::uint8_t b) {
  return NetworkReachability::createWithIPv4({a, b, 0, 0});
}

}  // namespace

MX4PCReachability::MX4PCReachability(std::shared_ptr<NetworkReachability> reference) : watch_(std::move(reference)) {}

MX4PCReachability::~MX4PCReachability() { watch_.stop(); }

std::shared_ptr<MX4PCReachability> MX4PCReachability::initWithReachabilityRef(
    std::shared_ptr<NetworkReachability> reference) {
  // Each factory returns null when the platform cannot create the target.
  if (!reference) return nullptr;
  return std::shared_ptr<MX4PCReachability>(new MX4PCReachability(std::move(reference)));
}

std::shared_ptr<MX4PCReachability> MX4PCReachability::reachabilityWithHostname(const std::string& hostName) {
  return initWithReachabilityRef(NetworkReachability::createWithName(hostName));
}

std::shared_ptr<MX4PCReachability> MX4PCReachability::reachabilityWithAddress(const sockaddr* address) {
  return initWithReachabilityRef(NetworkReachability::createWithAddress(address));
}

std::shared_ptr<MX4PCReachability> MX4PCReachability::reachabilityForInternetConnection() {
  return initWithReachabilityRef(ipv4Target(0, 0));
}

std::shared_ptr<MX4PCReachability> MX4PCReachability::reachabilityForLocalWiFi() {
  return initWithReachabilityRef(ipv4Target(169, 254));
}

// Three tests run in order. Without the reachable bit, nothing counts. A connection that is both
// required and transient is unreachable. A cellular route counts only when reachableOnWWAN_ is
// set.
bool MX4PCReachability::isReachableWithFlags(NetworkReachabilityFlags flags) const {
  if (!has(flags, platform::kNetworkReachabilityFlagsReachable)) return false;
  if (has(flags, platform::kNetworkReachabilityFlagsConnectionRequired) &&
      has(flags, platform::kNetworkReachabilityFlagsTransientConnection)) {
    return false;
  }
  return !has(flags, platform::kNetworkReachabilityFlagsIsWWAN) || reachableOnWWAN_;
}

// Flags that cannot be read become 0, so every query built on this reports no reachability and no
// required connection.
NetworkReachabilityFlags MX4PCReachability::reachabilityFlags() const { return watch_.flags().value_or(0); }

bool MX4PCReachability::isReachable() const {
  // Unlike reachabilityFlags, this keeps a failed read distinct and answers false for it directly.
  const auto flags = watch_.flags();
  return flags && isReachableWithFlags(*flags);
}

bool MX4PCReachability::isReachableViaWWAN() const {
  const NetworkReachabilityFlags flags = reachabilityFlags();
  return has(flags, platform::kNetworkReachabilityFlagsReachable) &&
         has(flags, platform::kNetworkReachabilityFlagsIsWWAN);
}

// Wi-Fi here means any reachable route that is not cellular; the connection-required and
// reachableOnWWAN_ tests are ignored.
bool MX4PCReachability::isReachableViaWiFi() const {
  const NetworkReachabilityFlags flags = reachabilityFlags();
  return has(flags, platform::kNetworkReachabilityFlagsReachable) &&
         !has(flags, platform::kNetworkReachabilityFlagsIsWWAN);
}

MX4PCReachability::Status MX4PCReachability::currentReachabilityStatus() const {
  if (!isReachable()) return kNotReachable;
  // Status uses the full isReachable test, so with reachableOnWWAN_ off, a cellular-only route
  // reports kNotReachable.
  return isReachableViaWiFi() ? kReachableViaWiFi : kReachableViaWWAN;
}

bool MX4PCReachability::isConnectionRequired() const {
  return has(reachabilityFlags(), platform::kNetworkReachabilityFlagsConnectionRequired);
}

bool MX4PCReachability::isConnectionOnDemand() const { return platform::connectionOnDemand(reachabilityFlags()); }

bool MX4PCReachability::isInterventionRequired() const {
  return platform::interventionRequired(reachabilityFlags());
}

std::string MX4PCReachability::flagsText(NetworkReachabilityFlags flags) {
  // Each flag shows its letter when set and '-' otherwise, in a fixed order with a space after the
  // first two: a route that is only reachable, not cellular, prints "-R -------".
  const auto letter = [flags](NetworkReachabilityFlags bit, char shown) { return has(flags, bit) ? shown : '-'; };
  std::string text;
  text += letter(platform::kNetworkReachabilityFlagsIsWWAN, 'W');
  text += letter(platform::kNetworkReachabilityFlagsReachable, 'R');
  text += ' ';
  text += letter(platform::kNetworkReachabilityFlagsConnectionRequired, 'c');
  text += letter(platform::kNetworkReachabilityFlagsTransientConnection, 't');
  text += letter(platform::kNetworkReachabilityFlagsInterventionRequired, 'i');
  text += letter(platform::kNetworkReachabilityFlagsConnectionOnTraffic, 'C');
  text += letter(platform::kNetworkReachabilityFlagsConnectionOnDemand, 'D');
  text += letter(platform::kNetworkReachabilityFlagsIsLocalAddress, 'l');
  text += letter(platform::kNetworkReachabilityFlagsIsDirect, 'd');
  return text;
}

std::string MX4PCReachability::currentReachabilityFlags() const { return flagsText(reachabilityFlags()); }

std::string MX4PCReachability::currentReachabilityString() const {
  const Status status = currentReachabilityStatus();
  const char* text = status == kReachableViaWWAN ? "Cellular" : status == kReachableViaWiFi ? "WiFi" : "No Connection";
  // The English label is both the lookup key and the fallback, so an untranslated label shows
  // unchanged.
  return platform::Bundle::mainBundle()->localizedStringForKey(text, text, {});
}

bool MX4PCReachability::startNotifier() {
  std::lock_guard lock(notifierMutex_);
  // A second start while running returns true without restarting.
  if (serialQueue_) return true;
  // keptAlive_ holds the object until stopNotifier, so changes still arrive after every caller has
  // released it.
  keptAlive_ = self();
  serialQueue_ = platform::DispatchQueue::create(kQueueLabel);
  std::weak_ptr<MX4PCReachability> weakSelf = keptAlive_;
  const std::shared_ptr<platform::DispatchQueue> queue = serialQueue_;
  // The platform callback only hops onto the serial queue with a weak reference; the blocks then
  // run there one at a time.
  const bool started = watch_.start([weakSelf, queue] {
    queue->async([weakSelf] {
      if (auto self = weakSelf.lock()) self->reachabilityChanged();
    });
  });
  // On failure the queue and the self-reference are undone, so a later start can try again and the
  // object can be freed.
  if (!started) {
    serialQueue_.reset();
    keptAlive_.reset();
  }
  return started;
}

void MX4PCReachability::stopNotifier() {
  // keptAlive_ may hold the last strong reference. It is moved out under the lock and dropped only
  // after the lock is released, so the destructor never runs while notifierMutex_ is held.
  std::shared_ptr<MX4PCReachability> releasing;
  {
    std::lock_guard lock(notifierMutex_);
    watch_.stop();
    serialQueue_.reset();
    releasing = std::move(keptAlive_);
  }
}

void MX4PCReachability::reachabilityChanged() {
  // Flags are read again when the queued task runs, so the blocks see the state at that moment; an
  // unreadable read counts as unreachable.
  const auto flags = watch_.flags();
  if (flags && isReachableWithFlags(*flags)) {
    if (reachableBlock_) reachableBlock_(*this);
  } else if (unreachableBlock_) {
    unreachableBlock_(*this);
  }
  std::weak_ptr<MX4PCReachability> weakSelf = self();
  // The notification goes out on the main queue after the block and carries the object itself; the
  // weak reference skips it if the object is gone by then.
  platform::DispatchQueue::main()->async([weakSelf] {
    if (auto self = weakSelf.lock()) {
      platform::NotificationCenter::defaultCenter()->postNotificationName(kReachabilityChangedNotification,
                                                                          platform::Value(self));
    }
  });
}

}  // namespace talvenor
