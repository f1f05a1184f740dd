// Reachability of a host name or an address: the platform's flags
// (reachable, connection required, is local address, is direct, is WWAN,
// ...), read now or delivered to a callback through a run loop when they
// change.
//
// Answers come from the machine's interfaces and routes: an address of
// this machine (or loopback) is reachable, local and direct; an address in
// the subnet of an interface that is up is reachable and direct; anything
// else is reachable when a default route exists. Host names are never
// resolved (nothing here blocks). IsWWAN is never set by the machine.
//
// Simulated flags (a device setting for tests and the runner) replace the
// machine's answer for every target; changing them calls back every
// scheduled object whose flags changed. Route and interface changes of the
// machine call back too.
//
// Thread safety: every member may be called from any thread; callbacks run
// on the loop the object is scheduled on.
#pragma once

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"

namespace talvenor::platform {

using NetworkReachabilityFlags = std::uint32_t;

inline constexpr NetworkReachabilityFlags kNetworkReachabilityFlagsTransientConnection = 1u << 0;
inline constexpr NetworkReachabilityFlags kNetworkReachabilityFlagsReachable = 1u << 1;
inline constexpr NetworkReachabilityFlags kNetworkReachabilityFlagsConnectionRequired = 1u << 2;
inline constexpr NetworkReachabilityFlags kNetworkReachabilityFlagsConnectionOnTraffic = 1u << 3;
inline constexpr NetworkReachabilityFlags kNetworkReachabilityFlagsInterventionRequired = 1u << 4;
inline constexpr NetworkReachabilityFlags kNetworkReachabilityFlagsConnectionOnDemand = 1u << 5;
inline constexpr NetworkReachabilityFlags kNetworkReachabilityFlagsIsLocalAddress = 1u << 16;
inline constexpr NetworkReachabilityFlags kNetworkReachabilityFlagsIsDirect = 1u << 17;
inline constexpr NetworkReachabilityFlags kNetworkReachabilityFlagsIsWWAN = 1u << 18;

// The status the flags stand for, as the reachability wrappers of the
// program read them: 0 not reachable, 1 over the mobile network (WWAN), 2
// over Wi-Fi or any other route. A target that stands for the local link
// (169.254.0.0) is reachable only directly (is-direct), and then over Wi-Fi.
unsigned networkStatusForReachabilityFlags(NetworkReachabilityFlags flags, bool isLocalWiFi);

// What the machine's network looks like, as flags are computed from it.
struct NetworkSnapshot {
  struct Interface {
    std::array<std::uint8_t, 4> address{};
    std::array<std::uint8_t, 4> netmask{};
    bool loopback = false;
  };
  bool hasDefaultRoute = false;
  std::vector<Interface> interfaces;  // IPv4 interfaces that are up

  // The machine's current state.
  static NetworkSnapshot current();
};

class NetworkReachability final : public std::enable_shared_from_this<NetworkReachability> {
 public:
  using Callback = std::function<void(NetworkReachability& target, NetworkReachabilityFlags flags)>;

  // nullptr for an empty name.
  static std::shared_ptr<NetworkReachability> createWithName(const std::string& host);
  // nullptr unless the address is IPv4.
  static std::shared_ptr<NetworkReachability> createWithAddress(const sockaddr* address);
  static std::shared_ptr<NetworkReachability> createWithIPv4(std::array<std::uint8_t, 4> address);
  ~NetworkReachability();
  NetworkReachability(const NetworkReachability&) = delete;
  NetworkReachability& operator=(const NetworkReachability&) = delete;

  // The current flags; false when they cannot be read.
  bool getFlags(NetworkReachabilityFlags* flags) const;
  // Sets (or with an empty callback, clears) the change callback.
  bool setCallback(Callback callback);
  bool scheduleWithRunLoop(const std::shared_ptr<RunLoop>& loop, const RunLoopMode& mode);
  bool unscheduleFromRunLoop(const std::shared_ptr<RunLoop>& loop, const RunLoopMode& mode);

  // The flags for a target under a snapshot: the machine's rules above.
  static NetworkReachabilityFlags flagsForName(const std::string& host, const NetworkSnapshot& snapshot);
  static NetworkReachabilityFlags flagsForAddress(std::array<std::uint8_t, 4> address, const NetworkSnapshot& snapshot);

  // Simulated flags for every target; nullopt goes back to the machine's.
  static void setSimulatedFlags(std::optional<NetworkReachabilityFlags> flags);
  static std::optional<NetworkReachabilityFlags> simulatedFlags();

  // Re-reads the flags and calls back when they changed (used when the
  // machine or the simulation changes).
  void refresh();

 private:
  NetworkReachability() = default;
  NetworkReachabilityFlags computeFlags() const;

  std::optional<std::string> host_;
  std::array<std::uint8_t, 4> address_{};

  mutable std::mutex mutex_;
  Callback callback_;
  std::shared_ptr<RunLoopSource> source_;
  std::vector<std::pair<std::weak_ptr<RunLoop>, RunLoopMode>> schedules_;
  std::optional<NetworkReachabilityFlags> lastReported_;
  bool firstReportDue_ = false;
};

}  // namespace talvenor::platform
