// Reachability flags from the machine's interfaces and routes, simulated
// flags, and change callbacks on the scheduled loop.
#include "platform/net/network_reachability.h"

#include <gtest/gtest.h>

#include "support/run_until.h"

namespace talvenor::platform {
namespace {

constexpr NetworkReachabilityFlags kReachable = kNetworkReachabilityFlagsReachable;
constexpr NetworkReachabilityFlags kLocal = kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsIsLocalAddress |
                                            kNetworkReachabilityFlagsIsDirect;
constexpr NetworkReachabilityFlags kDirect = kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsIsDirect;

NetworkSnapshot lan(bool defaultRoute) {
  NetworkSnapshot snapshot;
  snapshot.hasDefaultRoute = defaultRoute;
  snapshot.interfaces.push_back({{127, 0, 0, 1}, {255, 0, 0, 0}, true});
  snapshot.interfaces.push_back({{192, 168, 1, 20}, {255, 255, 255, 0}, false});
  return snapshot;
}

TEST(NetworkReachabilityTest, FlagsFollowTheMachinesNetwork) {
  NetworkSnapshot offline;
  offline.interfaces.push_back({{127, 0, 0, 1}, {255, 0, 0, 0}, true});
  struct Case {
    const char* name;
    std::array<std::uint8_t, 4> address;
    NetworkSnapshot snapshot;
    NetworkReachabilityFlags expected;
  };
  const Case cases[] = {
      {"internet, routed", {0, 0, 0, 0}, lan(true), kReachable},
      {"internet, no route", {0, 0, 0, 0}, lan(false), 0},
      {"local link with an interface", {169, 254, 0, 0}, lan(false), kDirect},
      {"local link offline", {169, 254, 0, 0}, offline, 0},
      {"loopback", {127, 0, 0, 1}, offline, kLocal},
      {"own address", {192, 168, 1, 20}, lan(false), kLocal},
      {"same subnet", {192, 168, 1, 7}, lan(false), kDirect},
      {"remote, routed", {10, 0, 0, 1}, lan(true), kReachable},
      {"remote, no route", {10, 0, 0, 1}, lan(false), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NetworkReachability::flagsForAddress(c.address, c.snapshot), c.expected);
  }
  EXPECT_EQ(NetworkReachability::flagsForName("www.example.com", lan(true)), kReachable);
  EXPECT_EQ(NetworkReachability::flagsForName("www.example.com", lan(false)), 0u);
  EXPECT_EQ(NetworkReachability::flagsForName("localhost", offline), kLocal);
  EXPECT_EQ(NetworkReachability::flagsForName("192.168.1.9", lan(false)), kDirect);
}

TEST(NetworkReachabilityTest, ReadsTheMachineAndTheSimulation) {
  auto loopback = NetworkReachability::createWithIPv4({127, 0, 0, 1});
  NetworkReachabilityFlags flags = 0;
  ASSERT_TRUE(loopback->getFlags(&flags));
  EXPECT_EQ(flags, kLocal);

  NetworkReachability::setSimulatedFlags(kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsIsWWAN);
  ASSERT_TRUE(loopback->getFlags(&flags));
  EXPECT_EQ(flags, kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsIsWWAN);
  NetworkReachability::setSimulatedFlags(std::nullopt);
  EXPECT_FALSE(NetworkReachability::createWithName(""));
}

TEST(NetworkReachabilityTest, CallsBackOnTheScheduledLoopWhenFlagsChange) {
  NetworkReachability::setSimulatedFlags(kReachable);
  auto internet = NetworkReachability::createWithIPv4({0, 0, 0, 0});
  std::vector<NetworkReachabilityFlags> reports;
  bool offMain = false;
  internet->setCallback([&](NetworkReachability&, NetworkReachabilityFlags flags) {
    if (!RunLoop::current()->isMain()) offMain = true;
    reports.push_back(flags);
  });
  ASSERT_TRUE(internet->scheduleWithRunLoop(RunLoop::main(), kDefaultRunLoopMode));
  testing::runFor(0.05);
  EXPECT_TRUE(reports.empty());  // an address reports changes only

  NetworkReachability::setSimulatedFlags(kReachable | kNetworkReachabilityFlagsIsWWAN);
  ASSERT_TRUE(testing::runUntil([&] { return reports.size() == 1; }));
  EXPECT_EQ(reports[0], kReachable | kNetworkReachabilityFlagsIsWWAN);
  EXPECT_FALSE(offMain);

  ASSERT_TRUE(internet->unscheduleFromRunLoop(RunLoop::main(), kDefaultRunLoopMode));
  NetworkReachability::setSimulatedFlags(0);
  testing::runFor(0.05);
  EXPECT_EQ(reports.size(), 1u);

  // A name reports its first answer once scheduled.
  auto host = NetworkReachability::createWithName("www.example.com");
  std::vector<NetworkReachabilityFlags> hostReports;
  host->setCallback([&](NetworkReachability&, NetworkReachabilityFlags flags) { hostReports.push_back(flags); });
  host->scheduleWithRunLoop(RunLoop::main(), kDefaultRunLoopMode);
  ASSERT_TRUE(testing::runUntil([&] { return hostReports.size() == 1; }));
  EXPECT_EQ(hostReports[0], 0u);
  NetworkReachability::setSimulatedFlags(std::nullopt);
}

TEST(NetworkReachabilityTest, StatusFromFlags) {
  struct Case {
    const char* name;
    NetworkReachabilityFlags flags;
    bool localWiFi;
    unsigned status;
  };
  const Case cases[] = {
      {"not reachable", 0x0, false, 0},
      {"reachable alone", 0x2, false, 2},
      {"over the mobile network", 0x40002, false, 1},
      {"transient connection still to be made", 0x7, false, 0},
      {"transient connection", 0x3, false, 2},
      {"on traffic without connection required", 0xA, false, 0},
      {"connection required", 0x6, false, 2},
      {"local and direct addresses are ignored", 0x30007, false, 0},
      {"local link, direct", 0x20002, true, 2},
      {"local link over the mobile network", 0x40002, true, 0},
      {"local link not reachable", 0x20000, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(networkStatusForReachabilityFlags(c.flags, c.localWiFi), c.status);
  }
}

}  // namespace
}  // namespace talvenor::platform
