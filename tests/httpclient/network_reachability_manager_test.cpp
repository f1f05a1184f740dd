// The reachability manager: the flags-to-status rule, its texts, and how
// monitoring reports on the main thread (simulated flags stand in for the
// machine's network).
#include "httpclient/HcNetworkReachabilityManager.h"

#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstring>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/thread.h"
#include "support/run_until.h"

namespace talvenor {
namespace {

using namespace platform;  // the reachability flag names

std::shared_ptr<HcNetworkReachabilityManager> managerFor(std::uint8_t a, std::uint8_t b, std::uint8_t c,
                                                         std::uint8_t d) {
  // Value-initialised, so the port and the padding bytes are zero and only the family and address
  // are set.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  const std::uint8_t bytes[] = {a, b, c, d};
  // The octets are copied straight into sin_addr, which already holds network byte order, so no
  // htonl is needed and the first argument becomes the first octet.
  std::memcpy(&address.sin_addr, bytes, 4);
  return HcNetworkReachabilityManager::managerForAddress(reinterpret_cast<const sockaddr*>(&address));
}

class HcNetworkReachabilityManagerTest : public ::testing::Test {
 protected:
  // The simulated flags are process-wide state set through a static call, so clearing them here
  // keeps one test's reading from reaching the next test's managers.
  void TearDown() override { NetworkReachability::setSimulatedFlags(std::nullopt); }
};

// Statuses are 0 not reachable, 1 via WWAN and 2 via WiFi; the table expects no reachable bit to
// give 0, a required connection to give 0 unless it comes on traffic or demand without
// intervention, and the WWAN bit to turn 2 into 1, so reachable|required|onDemand|wwan gives 1
// while every bit set gives 0.
TEST_F(HcNetworkReachabilityManagerTest, StatusFromFlags) {
  const NetworkReachabilityFlags reachable = kNetworkReachabilityFlagsReachable;
  const NetworkReachabilityFlags required = kNetworkReachabilityFlagsConnectionRequired;
  const NetworkReachabilityFlags onTraffic = kNetworkReachabilityFlagsConnectionOnTraffic;
  const NetworkReachabilityFlags onDemand = kNetworkReachabilityFlagsConnectionOnDemand;
  const NetworkReachabilityFlags intervention = kNetworkReachabilityFlagsInterventionRequired;
  const NetworkReachabilityFlags wwan = kNetworkReachabilityFlagsIsWWAN;
  struct Case {
    const char* name;
    NetworkReachabilityFlags flags;
    long status;
  };
  const Case cases[] = {
      {"reachable alone", reachable, 2},
      {"reachable over WWAN", reachable | wwan, 1},
      {"connection required", reachable | required, 0},
      {"required, connects on traffic", reachable | required | onTraffic, 2},
      {"required, connects on demand over WWAN", reachable | required | onDemand | wwan, 1},
      {"on traffic but the user must act", reachable | required | onTraffic | intervention, 0},
      {"on demand but the user must act", reachable | required | onDemand | intervention, 0},
      {"intervention without a required connection", reachable | intervention, 2},
      {"no reachable bit", required | onTraffic | wwan, 0},
      {"nothing", 0, 0},
      {"every bit", 0xFFFFFFFFu, 0},
      {"unknown bits beside reachable", reachable | (1u << 30), 2},
  };
  // Streaming the row name into each expectation marks which flag set failed.
  for (const auto& c : cases) {
    EXPECT_EQ(HcNetworkReachabilityManager::reachabilityStatusForFlags(c.flags), c.status) << c.name;
  }
}

TEST_F(HcNetworkReachabilityManagerTest, TextsAndTheStateBeforeMonitoring) {
  // 7 lies outside the known statuses and, like -1, falls back to "Unknown".
  const std::pair<long, const char*> texts[] = {{-1, "Unknown"},
                                                {0, "Not Reachable"},
                                                {1, "Reachable via WWAN"},
                                                {2, "Reachable via WiFi"},
                                                {7, "Unknown"}};
  for (const auto& [status, text] : texts) EXPECT_EQ(HcStringFromNetworkReachabilityStatus(status), text);

  // Before startMonitoring no reading has been taken, so the status is -1 and isReachable is
  // false.
  auto manager = managerFor(10, 0, 0, 1);
  ASSERT_TRUE(manager);
  EXPECT_EQ(manager->networkReachabilityStatus(), HcNetworkReachabilityStatusUnknown);
  EXPECT_EQ(manager->localizedNetworkReachabilityStatusString(), "Unknown");
  EXPECT_FALSE(manager->isReachable());

  // Two calls return the same instance, and that instance watches an address rather than a host
  // name.
  auto shared = HcNetworkReachabilityManager::sharedManager();
  EXPECT_EQ(shared, HcNetworkReachabilityManager::sharedManager());
  EXPECT_EQ(shared->networkReachabilityAssociation(), HcNetworkReachabilityManager::ForAddress);
  EXPECT_EQ(shared->networkReachabilityStatus(), HcNetworkReachabilityStatusUnknown);
  // An empty domain yields no manager at all.
  EXPECT_FALSE(HcNetworkReachabilityManager::managerForDomain(""));
}

TEST_F(HcNetworkReachabilityManagerTest, AnAddressReportsItsFirstReadingOnMain) {
  // Set before the manager exists; reachable together with the WWAN bit maps to status 1.
  NetworkReachability::setSimulatedFlags(kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsIsWWAN);
  auto manager = managerFor(10, 0, 0, 2);
  std::vector<long> blockStatuses;
  bool blockOnMain = true;
  manager->setReachabilityStatusChangeBlock([&](long status) {
    blockStatuses.push_back(status);
    // The AND keeps a single call off the main thread recorded as false for the rest of the test.
    blockOnMain = blockOnMain && Thread::isMainThread();
  });
  std::vector<Value> posted;
  auto token = NotificationCenter::defaultCenter()->addObserver(
      HcNetworkingReachabilityDidChangeNotification, nullptr, [&](const Notification& note) {
        // An ASSERT inside the observer only returns from the lambda; it does not end the test.
        ASSERT_TRUE(note.userInfo);
        posted.push_back(note.userInfo->objectForKey(HcNetworkingReachabilityNotificationStatusItem));
      });

  manager->startMonitoring();
  // The wait is on the notification, yet the next check expects the block to have run already, so
  // the block runs no later than the notification.
  ASSERT_TRUE(testing::runUntil([&] { return !posted.empty(); }));
  EXPECT_EQ(blockStatuses, std::vector<long>{1});
  EXPECT_TRUE(blockOnMain);
  EXPECT_EQ(posted, std::vector<Value>{Value(1L)});
  EXPECT_TRUE(manager->isReachableViaWWAN());
  EXPECT_EQ(manager->localizedNetworkReachabilityStatusString(), "Reachable via WWAN");

  // A change of flags while monitoring brings a second report; reachable with only a required
  // connection maps to 0.
  NetworkReachability::setSimulatedFlags(kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsConnectionRequired);
  ASSERT_TRUE(testing::runUntil([&] { return posted.size() == 2; }));
  EXPECT_EQ(blockStatuses, (std::vector<long>{1, 0}));
  EXPECT_EQ(posted[1], Value(0L));

  manager->stopMonitoring();
  EXPECT_EQ(manager->networkReachabilityStatus(), 0);  // kept after stopping
}

// For a host name, startMonitoring reports nothing synchronously and the status stays unknown
// until the platform's callback comes on a later turn; reachable alone then gives WiFi.
TEST_F(HcNetworkReachabilityManagerTest, AHostReportsOnlyWhenThePlatformDoes) {
  NetworkReachability::setSimulatedFlags(kNetworkReachabilityFlagsReachable);
  auto manager = HcNetworkReachabilityManager::managerForDomain("api.example.test");
  ASSERT_TRUE(manager);
  EXPECT_EQ(manager->networkReachabilityAssociation(), HcNetworkReachabilityManager::ForName);
  int reports = 0;
  manager->setReachabilityStatusChangeBlock([&](long) { ++reports; });
  manager->startMonitoring();
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(manager->networkReachabilityStatus(), HcNetworkReachabilityStatusUnknown);
  ASSERT_TRUE(testing::runUntil([&] { return reports == 1; }));
  EXPECT_EQ(manager->networkReachabilityStatus(), HcNetworkReachabilityStatusReachableViaWiFi);
}

// The watched manager gets one report for each start, while the witness, a second manager on
// another address, shows when the later change of flags has been delivered.
TEST_F(HcNetworkReachabilityManagerTest, StartingTwiceLeavesOneRegistration) {
  NetworkReachability::setSimulatedFlags(kNetworkReachabilityFlagsReachable);
  auto manager = managerFor(10, 0, 0, 3);
  auto witness = managerFor(10, 0, 0, 4);
  std::vector<long> managerReports;
  std::vector<long> witnessReports;
  manager->setReachabilityStatusChangeBlock([&](long status) { managerReports.push_back(status); });
  witness->setReachabilityStatusChangeBlock([&](long status) { witnessReports.push_back(status); });
  manager->startMonitoring();
  manager->startMonitoring();
  witness->startMonitoring();
  ASSERT_TRUE(testing::runUntil([&] { return managerReports.size() == 2 && witnessReports.size() == 1; }));

  manager->stopMonitoring();  // one stop undoes both starts
  NetworkReachability::setSimulatedFlags(kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsIsWWAN);
  ASSERT_TRUE(testing::runUntil([&] { return witnessReports.size() == 2; }));
  // Runs the work already queued, so a late report to the stopped manager would show up in the
  // check below.
  testing::runFor(0);
  EXPECT_EQ(managerReports, (std::vector<long>{2, 2}));
  EXPECT_EQ(witnessReports, (std::vector<long>{2, 1}));
}

// The counter outlives the manager it is captured by; the witness's first report shows the queue
// has passed the point where the dropped manager's first reading would have come.
TEST_F(HcNetworkReachabilityManagerTest, AManagerThatGoesStopsReporting) {
  NetworkReachability::setSimulatedFlags(kNetworkReachabilityFlagsReachable);
  int reports = 0;
  {
    auto manager = managerFor(10, 0, 0, 5);
    manager->setReachabilityStatusChangeBlock([&](long) { ++reports; });
    manager->startMonitoring();
  }  // gone before its first reading arrives
  auto witness = managerFor(10, 0, 0, 6);
  int witnessReports = 0;
  witness->setReachabilityStatusChangeBlock([&](long) { ++witnessReports; });
  witness->startMonitoring();
  ASSERT_TRUE(testing::runUntil([&] { return witnessReports == 1; }));
  EXPECT_EQ(reports, 0);
}

}  // namespace
}  // namespace talvenor
