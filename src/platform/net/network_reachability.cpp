/*
 * Computes reachability flags from a snapshot of the machine's up IPv4 interfaces and default
 * routes, and reports changes through one run loop source per target. Each schedule call adds the
 * target to a process-wide list of weak pointers and starts, once, a detached thread that listens
 * to netlink route messages. Each message, and each change of the simulated flags, signals every
 * live target's source. The source's handler recomputes the flags and calls back only on a change,
 * or on a host name's first report. The code takes registryMutex while holding an object's mutex_,
 * but never takes mutex_ while holding registryMutex, which keeps the two locks from deadlocking.
 */
#include "platform/net/network_reachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace talvenor::platform {
namespace {

std::mutex registryMutex;
std::vector<std::weak_ptr<NetworkReachability>> scheduledTargets;  // guarded by registryMutex
std::optional<NetworkReachabilityFlags> simulation;                // guarded by registryMutex
bool watcherStarted = false;                                       // guarded by registryMutex

// Drops expired entries and copies out strong pointers, so refresh runs without registryMutex
// held. A target appears once for each schedule call that is still registered.
std::vector<std::shared_ptr<NetworkReachability>> liveTargets() {
  std::lock_guard lock(registryMutex);
  std::vector<std::shared_ptr<NetworkReachability>> out;
  std::erase_if(scheduledTargets, [](const auto& weak) { return weak.expired(); });
  for (const auto& weak : scheduledTargets) {
    if (auto target = weak.lock()) out.push_back(target);
  }
  return out;
}

void refreshAll() {
  for (const auto& target : liveTargets()) target->refresh();
}

// Listens to the kernel's route and address changes for as long as the
// process runs, and re-reads every scheduled target's flags on each.
void startWatcherLocked() {
  // The flag is set before the thread exists, so at most one watcher is started; if the socket or
  // bind fails, none is tried again.
  if (watcherStarted) return;
  watcherStarted = true;
  std::thread([] {
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    // Subscribes to link, IPv4 address and IPv4 route groups only.
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return;
    }
    char buffer[8192];
    while (::recv(fd, buffer, sizeof buffer, 0) > 0) refreshAll();
    ::close(fd);
  }).detach();
}

bool inSubnet(const std::array<std::uint8_t, 4>& address, const NetworkSnapshot::Interface& interface) {
  for (int i = 0; i < 4; ++i) {
    if ((address[i] & interface.netmask[i]) != (interface.address[i] & interface.netmask[i])) return false;
  }
  return true;
}

bool machineHasDefaultRoute() {
  // An unreadable file yields no lines, so it counts as having no default route.
  std::ifstream routes("/proc/net/route");
  std::string line;
  std::getline(routes, line);  // the column names
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway;
    unsigned flags = 0;
    // The flags column is hex; a destination of all zeros with bit 0 (up) set is a default route.
    fields >> name >> destination >> gateway >> std::hex >> flags;
    if (destination == "00000000" && (flags & 0x1)) return true;  // RTF_UP
  }
  std::ifstream routes6("/proc/net/ipv6_route");
  while (std::getline(routes6, line)) {
    // A default route: destination ::/0 on an interface other than lo.
    if (line.rfind("00000000000000000000000000000000 00", 0) == 0 && line.find(" lo") == std::string::npos) return true;
  }
  return false;
}

}  // namespace

NetworkSnapshot NetworkSnapshot::current() {
  NetworkSnapshot snapshot;
  snapshot.hasDefaultRoute = machineHasDefaultRoute();
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) == 0) {
    for (ifaddrs* item = list; item; item = item->ifa_next) {
      // Skips entries without an address, non-IPv4 entries and interfaces that are down.
      if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET || !(item->ifa_flags & IFF_UP)) continue;
      Interface interface;
      auto* address = reinterpret_cast<sockaddr_in*>(item->ifa_addr);
      std::memcpy(interface.address.data(), &address->sin_addr, 4);
      if (item->ifa_netmask) {
        std::memcpy(interface.netmask.data(), &reinterpret_cast<sockaddr_in*>(item->ifa_netmask)->sin_addr, 4);
      }
      interface.loopback = (item->ifa_flags & IFF_LOOPBACK) != 0;
      snapshot.interfaces.push_back(interface);
    }
    ::freeifaddrs(list);
  }
  return snapshot;
}

NetworkReachabilityFlags NetworkReachability::flagsForAddress(std::array<std::uint8_t, 4> address,
                                                              const NetworkSnapshot& snapshot) {
  const NetworkReachabilityFlags local = kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsIsLocalAddress |
                                         kNetworkReachabilityFlagsIsDirect;
  if (address[0] == 127) return local;
  bool anyAddress = address == std::array<std::uint8_t, 4>{0, 0, 0, 0};
  bool linkLocal = address[0] == 169 && address[1] == 254;
  bool hasLink = false;
  for (const auto& interface : snapshot.interfaces) {
    if (interface.loopback) continue;
    hasLink = true;
    if (!anyAddress && interface.address == address) return local;
    if (!anyAddress && !linkLocal && inSubnet(address, interface)) {
      return kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsIsDirect;
    }
  }
  // A 169.254.x.x address skips the subnet check and ignores the default route: it is direct
  // whenever any link is up, and 0 otherwise.
  if (linkLocal) return hasLink ? kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsIsDirect : 0;
  return snapshot.hasDefaultRoute ? kNetworkReachabilityFlagsReachable : 0;
}

NetworkReachabilityFlags NetworkReachability::flagsForName(const std::string& host, const NetworkSnapshot& snapshot) {
  in_addr literal{};
  // Only IPv4 literals take the address rules; IPv6 literals and other names are never resolved
  // and depend only on the default route.
  if (::inet_pton(AF_INET, host.c_str(), &literal) == 1) {
    std::array<std::uint8_t, 4> bytes;
    std::memcpy(bytes.data(), &literal, 4);
    return flagsForAddress(bytes, snapshot);
  }
  std::string lowered = host;
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lowered == "localhost" || lowered == "localhost.") return flagsForAddress({127, 0, 0, 1}, snapshot);
  return snapshot.hasDefaultRoute ? kNetworkReachabilityFlagsReachable : 0;
}

std::shared_ptr<NetworkReachability> NetworkReachability::createWithName(const std::string& host) {
  if (host.empty()) return nullptr;
  // The constructor is private, so std::make_shared cannot be used here.
  std::shared_ptr<NetworkReachability> target(new NetworkReachability());
  target->host_ = host;
  return target;
}

std::shared_ptr<NetworkReachability> NetworkReachability::createWithAddress(const sockaddr* address) {
  if (!address || address->sa_family != AF_INET) return nullptr;
  std::array<std::uint8_t, 4> bytes;
  std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 4);
  return createWithIPv4(bytes);
}

std::shared_ptr<NetworkReachability> NetworkReachability::createWithIPv4(std::array<std::uint8_t, 4> address) {
  std::shared_ptr<NetworkReachability> target(new NetworkReachability());
  target->address_ = address;
  return target;
}

NetworkReachability::~NetworkReachability() {
  if (source_) source_->invalidate();
}

NetworkReachabilityFlags NetworkReachability::computeFlags() const {
  // When simulated flags are set, no snapshot is read at all.
  if (auto simulated = simulatedFlags()) return *simulated;
  NetworkSnapshot snapshot = NetworkSnapshot::current();
  return host_ ? flagsForName(*host_, snapshot) : flagsForAddress(address_, snapshot);
}

bool NetworkReachability::getFlags(NetworkReachabilityFlags* flags) const {
  // A null output pointer is the only case that returns false.
  if (!flags) return false;
  *flags = computeFlags();
  return true;
}

bool NetworkReachability::setCallback(Callback callback) {
  std::lock_guard lock(mutex_);
  // The handler copies callback_ under mutex_ and calls it after releasing the lock, so a callback
  // can call setCallback or unschedule on this same non-recursive mutex.
  callback_ = std::move(callback);
  return true;
}

bool NetworkReachability::scheduleWithRunLoop(const std::shared_ptr<RunLoop>& loop, const RunLoopMode& mode) {
  if (!loop) return false;
  std::shared_ptr<RunLoopSource> source;
  {
    std::lock_guard lock(mutex_);
    // One source serves every loop and mode this target is scheduled in.
    if (!source_) {
      // The capture is a weak pointer because the target owns source_; a strong capture would keep
      // the target alive forever.
      std::weak_ptr<NetworkReachability> weak = weak_from_this();
      source_ = RunLoopSource::create([weak] {
        auto self = weak.lock();
        if (!self) return;
        Callback callback;
        // The flags are computed before mutex_ is taken, which may mean reading /proc and the
        // interface list.
        NetworkReachabilityFlags flags = self->computeFlags();
        {
          std::lock_guard lock(self->mutex_);
          bool changed = !self->lastReported_ || *self->lastReported_ != flags;
          if (!changed && !self->firstReportDue_) return;
          self->firstReportDue_ = false;
          self->lastReported_ = flags;
          callback = self->callback_;
        }
        if (callback) callback(*self, flags);
      });
    }
    schedules_.emplace_back(loop, mode);
    // A name is "resolved" once scheduled: its first answer is reported,
    // as the platform does; an address reports changes only.
    if (host_ && schedules_.size() == 1) firstReportDue_ = true;
    // For an address, a baseline is recorded at the first schedule, so later signals call back
    // only on a real change.
    if (!lastReported_ && !host_) lastReported_ = computeFlags();
    source = source_;
  }
  {
    std::lock_guard lock(registryMutex);
    scheduledTargets.push_back(weak_from_this());
    // The netlink watcher starts lazily, on the first schedule of any target.
    startWatcherLocked();
  }
  loop->addSource(source, mode);
  // Names are signalled at once to deliver their first report; addresses wait for a change.
  if (host_) source->signal();
  return true;
}

bool NetworkReachability::unscheduleFromRunLoop(const std::shared_ptr<RunLoop>& loop, const RunLoopMode& mode) {
  std::shared_ptr<RunLoopSource> source;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(schedules_.begin(), schedules_.end(),
                           [&](const auto& entry) { return entry.first.lock() == loop && entry.second == mode; });
    if (it == schedules_.end()) return false;
    schedules_.erase(it);
    source = source_;
  }
  // The registry entry and lastReported_ are kept, so scheduling again compares against the old
  // report.
  loop->removeSource(source, mode);
  return true;
}

void NetworkReachability::refresh() {
  std::shared_ptr<RunLoopSource> source;
  {
    std::lock_guard lock(mutex_);
    source = source_;
  }
  // This only signals; the handler on the loop compares the flags and calls back. A target never
  // scheduled has no source, so nothing happens.
  if (source) source->signal();
}

void NetworkReachability::setSimulatedFlags(std::optional<NetworkReachabilityFlags> flags) {
  {
    std::lock_guard lock(registryMutex);
    simulation = flags;
  }
  // Every live target is signalled; those whose flags did not change stay silent.
  refreshAll();
}

std::optional<NetworkReachabilityFlags> NetworkReachability::simulatedFlags() {
  std::lock_guard lock(registryMutex);
  return simulation;
}

unsigned networkStatusForReachabilityFlags(NetworkReachabilityFlags flags, bool isLocalWiFi) {
  constexpr unsigned kNotReachable = 0, kReachableViaWWAN = 1, kReachableViaWiFi = 2;
  if (!(flags & kNetworkReachabilityFlagsReachable)) return kNotReachable;
  // For a local Wi-Fi target, only IsDirect decides between 2 and 0.
  if (isLocalWiFi) return (flags & kNetworkReachabilityFlagsIsDirect) ? kReachableViaWiFi : kNotReachable;
  if (flags & kNetworkReachabilityFlagsIsWWAN) return kReachableViaWWAN;
  const NetworkReachabilityFlags rest = flags & ~(kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsIsDirect |
                                                  kNetworkReachabilityFlagsIsLocalAddress);
  // A transient connection that must first be made: the connection is down.
  if (rest == (kNetworkReachabilityFlagsConnectionRequired | kNetworkReachabilityFlagsTransientConnection)) {
    return kNotReachable;
  }
  if (rest & kNetworkReachabilityFlagsTransientConnection) return kReachableViaWiFi;
  if (rest == 0) return kReachableViaWiFi;
  // Other extra bits give 2 only when ConnectionRequired is among them. For example,
  // Reachable|InterventionRequired gives 0, and Reachable|ConnectionRequired|ConnectionOnTraffic
  // gives 2.
  return (rest & kNetworkReachabilityFlagsConnectionRequired) ? kReachableViaWiFi : kNotReachable;
}

}  // namespace talvenor::platform
