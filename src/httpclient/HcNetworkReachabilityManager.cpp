/*
 * Makes reachability managers over the platform's reachability references and turns the platform's
 * flags into one of four statuses. The factories wrap a reference for a name or an address, or
 * return nullptr when the platform gives none. startMonitoring installs a callback and schedules
 * the reference on the main run loop. Each reading passes through reachabilityStatusForFlags, then
 * report stores it and calls the caller's block, and a notification carrying it is posted on the
 * main queue.
 */
#include "httpclient/HcNetworkReachabilityManager.h"

#include <netinet/in.h>

#include <mutex>

#include "httpclient/HcLocalizedString.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"

namespace talvenor {

namespace {

using platform::NetworkReachabilityFlags;

// Posted with no sender; the status travels as a number under
// HcNetworkingReachabilityNotificationStatusItem.
void postStatusChange(long status) {
  platform::NotificationCenter::defaultCenter()->postNotificationName(
      HcNetworkingReachabilityDidChangeNotification, platform::Value(),
      platform::Dictionary::make({{std::string(HcNetworkingReachabilityNotificationStatusItem), status}}));
}

}  // namespace

std::string HcStringFromNetworkReachabilityStatus(long status) {
  const char* text = "Unknown";
  switch (status) {
    case HcNetworkReachabilityStatusNotReachable: text = "Not Reachable"; break;
    case HcNetworkReachabilityStatusReachableViaWWAN: text = "Reachable via WWAN"; break;
    case HcNetworkReachabilityStatusReachableViaWiFi: text = "Reachable via WiFi"; break;
    // Any other value, including the unknown status -1, keeps "Unknown".
    default: break;
  }
  return HcNetworkingLocalizedString(text);
}

std::shared_ptr<HcNetworkReachabilityManager> HcNetworkReachabilityManager::sharedManager() {
  static std::once_flag once;
  static std::shared_ptr<HcNetworkReachabilityManager> shared;
  // Made once per process; if the platform gives no reference, every call returns nullptr.
  std::call_once(once, [] {
    // Zeroed, so the address and port are 0: the IPv4 wildcard.
    sockaddr_in wildcard{};
    wildcard.sin_family = AF_INET;
    shared = managerForAddress(reinterpret_cast<const sockaddr*>(&wildcard));
  });
  return shared;
}

std::shared_ptr<HcNetworkReachabilityManager> HcNetworkReachabilityManager::managerForDomain(
    const std::string& domain) {
  auto reachability = platform::NetworkReachability::createWithName(domain);
  if (!reachability) return nullptr;
  return std::make_shared<HcNetworkReachabilityManager>(std::move(reachability), ForName);
}

std::shared_ptr<HcNetworkReachabilityManager> HcNetworkReachabilityManager::managerForAddress(
    const sockaddr* address) {
  auto reachability = platform::NetworkReachability::createWithAddress(address);
  if (!reachability) return nullptr;
  return std::make_shared<HcNetworkReachabilityManager>(std::move(reachability), ForAddress);
}

HcNetworkReachabilityManager::HcNetworkReachabilityManager(
    std::shared_ptr<platform::NetworkReachability> reachability, Association association)
    : reachability_(std::move(reachability)), association_(association) {}

HcNetworkReachabilityManager::~HcNetworkReachabilityManager() {
  stopMonitoring();
  // Clearing the callback leaves the reference holding none of this manager's handlers.
  if (reachability_) reachability_->setCallback(nullptr);
}

long HcNetworkReachabilityManager::reachabilityStatusForFlags(NetworkReachabilityFlags flags) {
  const bool reachable = flags & platform::kNetworkReachabilityFlagsReachable;
  const bool connectionRequired = flags & platform::kNetworkReachabilityFlagsConnectionRequired;
  const bool connectsAutomatically = flags & (platform::kNetworkReachabilityFlagsConnectionOnDemand |
                                              platform::kNetworkReachabilityFlagsConnectionOnTraffic);
  const bool needsUser = flags & platform::kNetworkReachabilityFlagsInterventionRequired;
  // Example: with Reachable, ConnectionRequired and ConnectionOnTraffic set and
  // InterventionRequired clear, connectsWithoutUser is true, so the result is WWAN or Wi-Fi; with
  // InterventionRequired also set, it is NotReachable.
  const bool connectsWithoutUser = connectsAutomatically && !needsUser;
  if (!reachable || (connectionRequired && !connectsWithoutUser)) return HcNetworkReachabilityStatusNotReachable;
  return (flags & platform::kNetworkReachabilityFlagsIsWWAN) ? HcNetworkReachabilityStatusReachableViaWWAN
                                                              : HcNetworkReachabilityStatusReachableViaWiFi;
}

std::string HcNetworkReachabilityManager::localizedNetworkReachabilityStatusString() const {
  return HcStringFromNetworkReachabilityStatus(status_);
}

void HcNetworkReachabilityManager::report(long status) {
  status_ = status;
  if (statusBlock_) statusBlock_(status);
}

void HcNetworkReachabilityManager::startMonitoring() {
  // Calling it twice is allowed: the earlier scheduling is removed before a new callback is
  // installed.
  stopMonitoring();
  if (!reachability_) return;

  // Needs the manager to be owned by a shared_ptr, as the factories make it; the manager is held
  // weakly so the platform's callback does not keep it alive.
  std::weak_ptr<HcNetworkReachabilityManager> weak =
      std::static_pointer_cast<HcNetworkReachabilityManager>(shared_from_this());
  auto handle = [weak](long status) {
    if (auto self = weak.lock()) self->report(status);
  };
  // Runs on the main run loop: the block is called at once, and the notification on a later turn
  // of the main queue.
  reachability_->setCallback([handle](platform::NetworkReachability&, NetworkReachabilityFlags flags) {
    const long status = reachabilityStatusForFlags(flags);
    handle(status);
    platform::DispatchQueue::main()->async([status] { postStatusChange(status); });
  });
  reachability_->scheduleWithRunLoop(platform::RunLoop::main(), platform::kRunLoopCommonModes);

  // A name reports once the platform has resolved it; an address is read
  // at once, off the main thread, and reported on it.
  if (association_ == ForName) return;
  // Weak, so a manager gone before the background block runs leaves nothing to read; a failed flag
  // read reports nothing.
  std::weak_ptr<platform::NetworkReachability> reference = reachability_;
  platform::DispatchQueue::global(platform::DispatchQueue::Priority::Background)->async([reference, handle] {
    auto reachability = reference.lock();
    NetworkReachabilityFlags flags = 0;
    if (!reachability || !reachability->getFlags(&flags)) return;
    const long status = reachabilityStatusForFlags(flags);
    platform::DispatchQueue::main()->async([handle, status] {
      handle(status);
      postStatusChange(status);
    });
  });
}

// Only unschedules; the callback, the block and the last status stay.
void HcNetworkReachabilityManager::stopMonitoring() {
  if (reachability_) reachability_->unscheduleFromRunLoop(platform::RunLoop::main(), platform::kRunLoopCommonModes);
}

}  // namespace talvenor
