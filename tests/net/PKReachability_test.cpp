// PKReachability: statuses from the platform's flags, keys, equality, and
// the change notification on the loop where the notifier was started.
#include "net/PKReachability.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/thread.h"
#include "support/run_until.h"

namespace talvenor {
namespace {

using namespace platform;

constexpr NetworkReachabilityFlags kReachable = kNetworkReachabilityFlagsReachable;
constexpr NetworkReachabilityFlags kWWAN = kNetworkReachabilityFlagsIsWWAN;
constexpr NetworkReachabilityFlags kRequired = kNetworkReachabilityFlagsConnectionRequired;
constexpr NetworkReachabilityFlags kTransient = kNetworkReachabilityFlagsTransientConnection;
constexpr NetworkReachabilityFlags kDirect = kNetworkReachabilityFlagsIsDirect;
constexpr NetworkReachabilityFlags kLocal = kNetworkReachabilityFlagsIsLocalAddress;
constexpr NetworkReachabilityFlags kOnTraffic = kNetworkReachabilityFlagsConnectionOnTraffic;
constexpr NetworkReachabilityFlags kIntervention = kNetworkReachabilityFlagsInterventionRequired;

class PKReachabilityTest : public ::testing::Test {
 protected:
  void TearDown() override { NetworkReachability::setSimulatedFlags(std::nullopt); }
};

TEST_F(PKReachabilityTest, StatusForFlags) {
  struct Case {
    const char* name;
    NetworkReachabilityFlags flags;
    NetworkStatus internet;
    NetworkStatus localLink;
  };
  const std::vector<Case> cases{
      {"nothing", 0, NotReachable, NotReachable},
      {"reachable", kReachable, ReachableViaWiFi, NotReachable},
      {"cellular", kReachable | kWWAN, ReachableViaWWAN, NotReachable},
      {"connection down", kReachable | kRequired | kTransient, NotReachable, NotReachable},
      {"connection required", kReachable | kRequired, ReachableViaWiFi, NotReachable},
      {"transient", kReachable | kTransient, ReachableViaWiFi, NotReachable},
      {"direct and local", kReachable | kDirect | kLocal, ReachableViaWiFi, ReachableViaWiFi},
      {"on traffic only", kReachable | kOnTraffic, NotReachable, NotReachable},
      {"cellular without reachable", kWWAN, NotReachable, NotReachable},
  };
  auto internet = PKReachability::reachabilityForInternetConnection();
  auto localLink = PKReachability::reachabilityForLocalWiFi();
  ASSERT_TRUE(internet && localLink);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(internet->networkStatusForFlags(c.flags), c.internet);
    EXPECT_EQ(localLink->networkStatusForFlags(c.flags), c.localLink);
  }
}

TEST_F(PKReachabilityTest, QueriesReadTheCurrentFlags) {
  auto reachability = PKReachability::reachabilityWithHostName("example.com");
  ASSERT_TRUE(reachability);
  NetworkReachability::setSimulatedFlags(kReachable | kWWAN);
  EXPECT_EQ(reachability->currentReachabilityStatus(), ReachableViaWWAN);
  EXPECT_TRUE(reachability->isReachable());
  EXPECT_TRUE(reachability->isReachableViaWWAN());
  EXPECT_FALSE(reachability->isReachableViaWiFi());
  EXPECT_EQ(reachability->reachabilityFlags(), kReachable | kWWAN);

  NetworkReachability::setSimulatedFlags(kReachable | kRequired | kOnTraffic | kIntervention);
  EXPECT_TRUE(reachability->isConnectionRequired());
  EXPECT_TRUE(reachability->connectionRequired());
  EXPECT_TRUE(reachability->isConnectionOnDemand());
  EXPECT_TRUE(reachability->isInterventionRequired());

  NetworkReachability::setSimulatedFlags(kReachable | kOnTraffic);
  EXPECT_FALSE(reachability->isConnectionOnDemand());
  EXPECT_FALSE(reachability->isInterventionRequired());
}

TEST_F(PKReachabilityTest, KeysAndEquality) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  inet_pton(AF_INET, "10.0.0.1", &address.sin_addr);
  auto byAddress = PKReachability::reachabilityWithAddress(address);
  ASSERT_TRUE(byAddress);
  EXPECT_EQ(byAddress->key(), "10.0.0.1");
  EXPECT_EQ(PKReachability::reachabilityForInternetConnection()->key(), "InternetConnection");
  EXPECT_EQ(PKReachability::reachabilityForLocalWiFi()->key(), "LocalWiFiConnection");
  EXPECT_EQ(PKReachability::reachabilityWithHostName("bank.example")->key(), "bank.example");
  EXPECT_FALSE(PKReachability::reachabilityWithHostName(""));

  EXPECT_TRUE(PKReachability::reachabilityWithHostName("a.example")
                  ->isEqual(*PKReachability::reachabilityWithHostName("a.example")));
  EXPECT_FALSE(PKReachability::reachabilityWithHostName("a.example")
                   ->isEqual(*PKReachability::reachabilityWithHostName("b.example")));
}

TEST_F(PKReachabilityTest, AChangePostsTheNotificationWithTheObjectOnTheNotifiersLoop) {
  NetworkReachability::setSimulatedFlags(kReachable);
  auto reachability = PKReachability::reachabilityForInternetConnection();
  std::vector<NetworkStatus> seen;
  bool onMain = true;
  auto token = NotificationCenter::defaultCenter()->addObserver(
      kReachabilityChangedNotification, nullptr, [&](const Notification& note) {
        auto sender = note.object.asObjectOf<PKReachability>();
        if (sender != reachability) return;
        onMain = onMain && Thread::isMainThread();
        seen.push_back(sender->currentReachabilityStatus());
      });
  ASSERT_TRUE(reachability->startNotifier());
  NetworkReachability::setSimulatedFlags(kReachable | kWWAN);
  ASSERT_TRUE(testing::runUntil([&] { return !seen.empty() && seen.back() == ReachableViaWWAN; }));
  NetworkReachability::setSimulatedFlags(0);
  ASSERT_TRUE(testing::runUntil([&] { return seen.back() == NotReachable; }));
  EXPECT_TRUE(onMain);

  reachability->stopNotifier();
  const std::size_t heard = seen.size();
  NetworkReachability::setSimulatedFlags(kReachable);
  testing::runFor(0.05);
  EXPECT_EQ(seen.size(), heard);
}

}  // namespace
}  // namespace talvenor
