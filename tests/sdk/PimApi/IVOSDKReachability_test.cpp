// The SDK's reachability object: the status its flags stand for, its
// identity by key, and the change notification with the object.
#include "sdk/PimApi/IVOSDKReachability.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "platform/foundation/notification_center.h"
#include "support/run_until.h"

namespace talvenor {
namespace {

using platform::NetworkReachability;

// Simulated flags for the scope of a test.
class SimulatedFlags final {
 public:
  // Sets the simulated flags for the whole process. The destructor puts back nullopt, so later
  // tests see no simulation even when an ASSERT leaves the test early, and set() changes the flags
  // inside the same scope.
  explicit SimulatedFlags(platform::NetworkReachabilityFlags flags) { NetworkReachability::setSimulatedFlags(flags); }
  ~SimulatedFlags() { NetworkReachability::setSimulatedFlags(std::nullopt); }
  void set(platform::NetworkReachabilityFlags flags) { NetworkReachability::setSimulatedFlags(flags); }
};

// Status 0 means not reachable, 1 reachable via WWAN and 2 via Wi-Fi, as the checks at the end of
// the loop pin down through isReachable, isReachableViaWWAN and isReachableViaWiFi.
TEST(IVOSDKReachabilityTest, StatusFromFlags) {
  struct Case {
    const char* name;
    platform::NetworkReachabilityFlags flags;
    unsigned host;       // a host object's status
    unsigned localWiFi;  // the local Wi-Fi object's status
  };
  // The status follows whole flag combinations, not single bits: 0x3 gives the host 2, adding 0x4
  // to make 0x7 gives 0, yet 0x6 gives 2 again. The local Wi-Fi object reports 2 only in the
  // "direct" case and 0 everywhere else, even where the host reports 2.
  const Case cases[] = {
      {"reachable", 0x2, 2, 0},
      {"mobile network", 0x40002, 1, 0},
      {"transient connection to be made", 0x7, 0, 0},
      {"transient connection", 0x3, 2, 0},
      {"on traffic", 0xA, 0, 0},
      {"connection required", 0x6, 2, 0},
      {"direct", 0x20002, 2, 2},
      {"not reachable", 0x0, 0, 0},
  };
  // Both objects exist before any flags are simulated, so each status is worked out from the flags
  // in force when it is asked for, not when the object was made.
  const auto host = IVOSDKReachability::reachabilityWithHostName("open.pim.example");
  const auto wifi = IVOSDKReachability::reachabilityForLocalWiFi();
  ASSERT_TRUE(host);
  ASSERT_TRUE(wifi);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built inside the loop, so it clears the flags at the end of each case before the next case
    // sets its own.
    SimulatedFlags simulated(c.flags);
    EXPECT_EQ(host->currentReachabilityStatus(), c.host);
    EXPECT_EQ(wifi->currentReachabilityStatus(), c.localWiFi);
    EXPECT_EQ(host->reachabilityFlags(), c.flags);
    EXPECT_EQ(host->isReachable(), c.host != 0);
    EXPECT_EQ(host->isReachableViaWWAN(), c.host == 1);
    EXPECT_EQ(host->isReachableViaWiFi(), c.host == 2);
  }
}

// The kind of object comes from the factory that made it, not from its key. A host whose name
// equals the local Wi-Fi key still maps 0x40002 to 1, as a host does in the "mobile network" case,
// where the Wi-Fi object would give 0.
TEST(IVOSDKReachabilityTest, AHostNamedLikeTheLocalWiFiKeyIsStillAHost) {
  const auto host = IVOSDKReachability::reachabilityWithHostName(IVOSDKReachability::kLocalWiFiConnectionKey);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->networkStatusForFlags(0x40002), 1u);
}

// With 0x8 set, the object is on demand and needs no intervention; putting 0x10 in place of 0x8
// turns both answers around. 0x20 with only 0x2 still does not count as on demand.
TEST(IVOSDKReachabilityTest, ConnectionQueries) {
  SimulatedFlags simulated(0x2 | 0x4 | 0x8);
  const auto host = IVOSDKReachability::reachabilityWithHostName("open.pim.example");
  EXPECT_TRUE(host->isConnectionRequired());
  EXPECT_TRUE(host->connectionRequired());
  EXPECT_TRUE(host->isConnectionOnDemand());
  EXPECT_FALSE(host->isInterventionRequired());
  simulated.set(0x2 | 0x4 | 0x10);
  EXPECT_FALSE(host->isConnectionOnDemand());
  EXPECT_TRUE(host->isInterventionRequired());
  simulated.set(0x2 | 0x20);
  EXPECT_FALSE(host->isConnectionOnDemand());
}

// An address object's key is the dotted address text, while the internet and local Wi-Fi objects
// have fixed keys. Two objects made separately for the same host name compare equal.
TEST(IVOSDKReachabilityTest, KeysAndEquality) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  inet_pton(AF_INET, "10.1.2.3", &address.sin_addr);
  const auto byAddress = IVOSDKReachability::reachabilityWithAddress(address);
  ASSERT_TRUE(byAddress);
  EXPECT_EQ(byAddress->key(), "10.1.2.3");

  const auto internet = IVOSDKReachability::reachabilityForInternetConnection();
  EXPECT_EQ(internet->key(), "IVOSDKInternetConnection");
  EXPECT_EQ(IVOSDKReachability::reachabilityForLocalWiFi()->key(), "IVOSDKLocalWiFiConnection");

  const auto first = IVOSDKReachability::reachabilityWithHostName("open.pim.example");
  const auto second = IVOSDKReachability::reachabilityWithHostName("open.pim.example");
  EXPECT_TRUE(first->isEqual(*second));
  EXPECT_FALSE(first->isEqual(*internet));

  sockaddr_in zero{};
  zero.sin_family = AF_INET;
  EXPECT_FALSE(internet->isEqual(*IVOSDKReachability::reachabilityWithAddress(zero)));
  // An empty host name makes no object at all, so callers must check the result for null.
  EXPECT_EQ(IVOSDKReachability::reachabilityWithHostName(""), nullptr);
}

// The observer keeps the object of each reachability notification. The test asserts that a started
// object posts itself when its flags change, and that after stopNotifier it posts nothing while
// another started object still hears the next change.
TEST(IVOSDKReachabilityTest, AChangePostsTheNotificationWithTheObject) {
  SimulatedFlags simulated(0x0);
  const auto host = IVOSDKReachability::reachabilityWithHostName("open.pim.example");
  std::vector<platform::ObjectRef> senders;
  auto token = platform::NotificationCenter::defaultCenter()->addObserver(
      kIVOSDKReachabilityChangedNotification, nullptr,
      [&](const platform::Notification& notification) { senders.push_back(notification.object.asObject()); });
  ASSERT_TRUE(host->startNotifier());
  EXPECT_EQ(host->currentReachabilityStatus(), 0u);
  senders.clear();  // a first report on scheduling is no change

  simulated.set(0x2);
  // Delivery is asynchronous, so the test runs the loop until the observer has heard something
  // instead of checking straight after the flags change.
  ASSERT_TRUE(testing::runUntil([&] { return !senders.empty(); }));
  EXPECT_EQ(senders.back(), host);
  EXPECT_EQ(host->currentReachabilityStatus(), 2u);

  host->stopNotifier();
  // Notifications from this index on came after the host was stopped; the loop at the end checks
  // only those.
  const size_t heard = senders.size();
  simulated.set(0x0);
  // Another object still scheduled hears the next change; the stopped one
  // posts nothing.
  const auto watcher = IVOSDKReachability::reachabilityForInternetConnection();
  ASSERT_TRUE(watcher->startNotifier());
  simulated.set(0x2);
  // Waiting until the watcher's own notification has arrived makes sure any late post from the
  // stopped host would already be in senders.
  ASSERT_TRUE(testing::runUntil([&] { return !senders.empty() && senders.back() == watcher; }));
  for (size_t i = heard; i < senders.size(); ++i) EXPECT_NE(senders[i], host);
}

}  // namespace
}  // namespace talvenor
