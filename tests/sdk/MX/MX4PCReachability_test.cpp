// The analytics component's reachability: the flag rules, the status, the
// flags text and strings, and the notifier.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "sdk/MX/MX4PCReachability.h"
#include "support/run_until.h"

namespace talvenor::testing {
namespace {

using platform::NetworkReachability;
namespace flag {
// One-letter aliases of the platform flags. Each one is also the letter that stands for that flag
// in the flags text.
constexpr auto R = platform::kNetworkReachabilityFlagsReachable;
constexpr auto W = platform::kNetworkReachabilityFlagsIsWWAN;
constexpr auto c = platform::kNetworkReachabilityFlagsConnectionRequired;
constexpr auto t = platform::kNetworkReachabilityFlagsTransientConnection;
constexpr auto i = platform::kNetworkReachabilityFlagsInterventionRequired;
constexpr auto C = platform::kNetworkReachabilityFlagsConnectionOnTraffic;
constexpr auto D = platform::kNetworkReachabilityFlagsConnectionOnDemand;
constexpr auto l = platform::kNetworkReachabilityFlagsIsLocalAddress;
constexpr auto d = platform::kNetworkReachabilityFlagsIsDirect;
}  // namespace flag

class MX4PCReachabilityTest : public ::testing::Test {
 protected:
  // Clears the simulated flags, so no simulated value carries into later tests.
  ~MX4PCReachabilityTest() override { NetworkReachability::setSimulatedFlags(std::nullopt); }
};

TEST_F(MX4PCReachabilityTest, FlagTable) {
  struct Case {
    platform::NetworkReachabilityFlags flags;
    bool reachable, viaWWAN, viaWiFi;
    int status;
    const char* text;
    const char* string;
  };
  // The text is W or '-', then R or '-', a space, then c t i C D l d, each letter or '-'. Status
  // 0, 1 and 2 pair with "No Connection", "Cellular" and "WiFi". Without R nothing is reachable,
  // even with W. R with both c and t is unreachable though viaWiFi stays true. R with c alone, or
  // with c, i, C, D, l and d, stays reachable.
  const Case cases[] = {
      {0, false, false, false, 0, "-- -------", "No Connection"},
      {flag::R, true, false, true, 2, "-R -------", "WiFi"},
      {flag::R | flag::W, true, true, false, 1, "WR -------", "Cellular"},
      {flag::R | flag::c | flag::t, false, false, true, 0, "-R ct-----", "No Connection"},
      {flag::R | flag::c, true, false, true, 2, "-R c------", "WiFi"},
      {flag::W, false, false, false, 0, "W- -------", "No Connection"},
      {flag::R | flag::c | flag::i | flag::C | flag::D | flag::l | flag::d, true, false, true, 2, "-R c-iCDld",
       "WiFi"},
  };
  // One object serves every case, since the flags are read on each call rather than when the
  // object is made.
  auto reachability = MX4PCReachability::reachabilityForInternetConnection();
  ASSERT_TRUE(reachability);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NetworkReachability::setSimulatedFlags(c.flags);
    EXPECT_EQ(reachability->reachabilityFlags(), c.flags);
    EXPECT_EQ(reachability->isReachable(), c.reachable);
    EXPECT_EQ(reachability->isReachableViaWWAN(), c.viaWWAN);
    EXPECT_EQ(reachability->isReachableViaWiFi(), c.viaWiFi);
    EXPECT_EQ(reachability->currentReachabilityStatus(), c.status);
    EXPECT_EQ(reachability->currentReachabilityFlags(), c.text);
    EXPECT_EQ(reachability->currentReachabilityString(), c.string);
  }
  NetworkReachability::setSimulatedFlags(flag::R | flag::c | flag::D);
  EXPECT_TRUE(reachability->isConnectionRequired());
  EXPECT_TRUE(reachability->isConnectionOnDemand());
  EXPECT_FALSE(reachability->isInterventionRequired());
}

TEST_F(MX4PCReachabilityTest, WWANIsNotReachableWhenNotAllowed) {
  auto reachability = MX4PCReachability::reachabilityForInternetConnection();
  // With WWAN turned off, R|W counts as unreachable with status kNotReachable. Plain R without W
  // stays reachable.
  NetworkReachability::setSimulatedFlags(flag::R | flag::W);
  EXPECT_TRUE(reachability->isReachable());
  reachability->setReachableOnWWAN(false);
  EXPECT_FALSE(reachability->isReachable());
  EXPECT_EQ(reachability->currentReachabilityStatus(), MX4PCReachability::kNotReachable);
  EXPECT_TRUE(reachability->isReachableViaWWAN());  // the bits alone
  NetworkReachability::setSimulatedFlags(flag::R);
  EXPECT_TRUE(reachability->isReachable());
}

TEST_F(MX4PCReachabilityTest, TheConstructorsMakeTheirTargets) {
  // The hostname, local WiFi and address constructors each return an object; a null reference
  // gives none.
  EXPECT_TRUE(MX4PCReachability::reachabilityWithHostname("collector.example"));
  EXPECT_TRUE(MX4PCReachability::reachabilityForLocalWiFi());
  // A zeroed IPv4 address with only the family set.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  EXPECT_TRUE(MX4PCReachability::reachabilityWithAddress(reinterpret_cast<const sockaddr*>(&address)));
  EXPECT_FALSE(MX4PCReachability::initWithReachabilityRef(nullptr));
}

// The reachable and unreachable blocks run on the reachability's own queue, checked by its label.
// The change notification is posted on the main queue, once for each real change of flags.
TEST_F(MX4PCReachabilityTest, AFlagChangePostsOnceOnTheMainQueue) {
  NetworkReachability::setSimulatedFlags(flag::R);
  auto reachability = MX4PCReachability::reachabilityForInternetConnection();
  std::atomic<int> reachableCalls{0}, unreachableCalls{0};
  std::atomic<bool> blocksOnOwnQueue{true};
  auto onOwnQueue = [&blocksOnOwnQueue] {
    const auto queue = platform::DispatchQueue::current();
    if (!queue || queue->label() != MX4PCReachability::kQueueLabel) blocksOnOwnQueue = false;
  };
  reachability->setReachableBlock([&](MX4PCReachability&) {
    onOwnQueue();
    ++reachableCalls;
  });
  reachability->setUnreachableBlock([&](MX4PCReachability&) {
    onOwnQueue();
    ++unreachableCalls;
  });
  int notices = 0;
  bool onMain = true;
  auto token = platform::NotificationCenter::defaultCenter()->addObserver(
      kReachabilityChangedNotification, reachability.get(), [&](const platform::Notification&) {
        ++notices;
        onMain = onMain && platform::DispatchQueue::main()->isCurrent();
      });
  ASSERT_TRUE(reachability->startNotifier());

  // R to 0 is one change: one notice and one unreachable call.
  NetworkReachability::setSimulatedFlags(0);
  ASSERT_TRUE(runUntil([&] { return notices == 1; }));
  NetworkReachability::setSimulatedFlags(0);  // no change, no notice
  // 0 to R|W is reachable again, since WWAN is allowed unless turned off. That gives the second
  // notice and the only reachable call.
  NetworkReachability::setSimulatedFlags(flag::R | flag::W);
  ASSERT_TRUE(runUntil([&] { return notices == 2; }));
  EXPECT_EQ(notices, 2);
  EXPECT_EQ(unreachableCalls, 1);
  EXPECT_EQ(reachableCalls, 1);
  EXPECT_TRUE(blocksOnOwnQueue);
  EXPECT_TRUE(onMain);

  reachability->stopNotifier();
  NetworkReachability::setSimulatedFlags(0);
  NetworkReachability::setSimulatedFlags(flag::R);
  // A weak pointer watches the object after the test drops its own reference.
  std::weak_ptr<MX4PCReachability> gone = reachability;
  reachability.reset();
  // The notifier's queue lets go of it once its last change has run.
  EXPECT_TRUE(runUntil([&] { return gone.expired(); }));
}

}  // namespace
}  // namespace talvenor::testing
