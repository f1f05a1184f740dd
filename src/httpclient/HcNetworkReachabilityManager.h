// Watches whether a host, an address or the network in general can be
// reached, and through which kind of interface. Each report (the first
// reading after monitoring starts, then every change the platform
// announces) stores the status, calls the caller's block and posts
// "com.corvelane.networking.reachability.change" with the status.
//
// Thread safety: use a manager on the main thread; reports arrive there
// (the flags are only read on a background queue).
#pragma once

#include <sys/socket.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"
#include "platform/net/network_reachability.h"

namespace talvenor {

enum HcNetworkReachabilityStatus : long {
  HcNetworkReachabilityStatusUnknown = -1,
  HcNetworkReachabilityStatusNotReachable = 0,
  HcNetworkReachabilityStatusReachableViaWWAN = 1,
  HcNetworkReachabilityStatusReachableViaWiFi = 2,
};

inline constexpr std::string_view HcNetworkingReachabilityDidChangeNotification =
    "com.corvelane.networking.reachability.change";
inline constexpr std::string_view HcNetworkingReachabilityNotificationStatusItem =
    "HcNetworkingReachabilityNotificationStatusItem";

// "Unknown", "Not Reachable", "Reachable via WWAN", "Reachable via WiFi",
// through the main bundle's "HcNetworking" string table.
std::string HcStringFromNetworkReachabilityStatus(long status);

class HcNetworkReachabilityManager final : public platform::Object {
 public:
  // What the reference watches.
  enum Association : unsigned { ForAddress = 1, ForName = 3 };

  // The process's manager for the IPv4 wildcard address; nothing starts it.
  static std::shared_ptr<HcNetworkReachabilityManager> sharedManager();
  // nullptr when the platform makes no reference for the name or address.
  static std::shared_ptr<HcNetworkReachabilityManager> managerForDomain(const std::string& domain);
  static std::shared_ptr<HcNetworkReachabilityManager> managerForAddress(const sockaddr* address);
  HcNetworkReachabilityManager(std::shared_ptr<platform::NetworkReachability> reachability, Association association);
  ~HcNetworkReachabilityManager() override;
  HcNetworkReachabilityManager(const HcNetworkReachabilityManager&) = delete;
  HcNetworkReachabilityManager& operator=(const HcNetworkReachabilityManager&) = delete;

  // The status rule: reachable when the Reachable flag is set and no
  // connection is required or one can be made without the user; then
  // WWAN or Wi-Fi by the IsWWAN flag.
  static long reachabilityStatusForFlags(platform::NetworkReachabilityFlags flags);

  // -1 (unknown) until the first report; kept after monitoring stops.
  long networkReachabilityStatus() const { return status_; }
  Association networkReachabilityAssociation() const { return association_; }
  bool isReachable() const { return isReachableViaWWAN() || isReachableViaWiFi(); }
  bool isReachableViaWWAN() const { return status_ == HcNetworkReachabilityStatusReachableViaWWAN; }
  bool isReachableViaWiFi() const { return status_ == HcNetworkReachabilityStatusReachableViaWiFi; }
  std::string localizedNetworkReachabilityStatusString() const;

  // Called on the main thread with each reported status; empty clears it.
  void setReachabilityStatusChangeBlock(std::function<void(long status)> block) { statusBlock_ = std::move(block); }

  // Stops any monitoring, then registers for the platform's reports on
  // the main loop; an address also gets its current reading reported.
  void startMonitoring();
  void stopMonitoring();

  std::string className() const override { return "HcNetworkReachabilityManager"; }

 private:
  void report(long status);

  std::shared_ptr<platform::NetworkReachability> reachability_;
  Association association_;
  long status_ = HcNetworkReachabilityStatusUnknown;
  std::function<void(long)> statusBlock_;
};

}  // namespace talvenor
