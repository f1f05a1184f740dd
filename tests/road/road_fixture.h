// The whole road's fixture: the stand-in for the services and the stand-in
// for the peer platforms both in-process on loopback, a fresh sandbox and
// the virtual clock, every connection the application opens watched, and
// the road's steps as a user takes them through the runner's driver
// commands. Each step checks the screen and what the stand-ins recorded.
//
// Thread safety: the test's (main) thread only; the watch's record is
// guarded, as it is written on the network thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "peerapps/peer_apps.h"
#include "peers/peers_server.h"
#include "peers/pim_authorizer.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/value.h"
#include "platform/net/network_reachability.h"
#include "platform/net/transfer_engine.h"
#include "platform/ui/application.h"
#include "platform/security/trust.h"
#include "sdk/MX/MX4PC.h"
#include "sdk/MX/MX4PCConfig.h"
#include "sdk/MX/MX4PCDataConfigHolder.h"
#include "sdk/MX/MX4PCDeviceUDID.h"
#include "sdk/MX/MX4PCDispatcher.h"
#include "sdk/MX/MX4PCStore.h"
#include "sdk/PimApi/IVAnalytics.h"
#include "sdk/PimApi/IVDataReport.h"
#include "sdk/PimApi/PeerHosts.h"
#include "support/standin_road_fixture.h"

namespace talvenor::testing {

// The account the road signs up with and then signs in with.
inline constexpr const char* kReaderMail = "reader@talvenor.cn";
inline constexpr const char* kReaderPassword = "river-stone-42";
inline const platform::Data kDeviceToken = {0x52, 0x6f, 0x61, 0x64, 0x0a, 0x77, 0x61, 0x79};

class RoadTest : public StandinRoadTest {
 protected:
  void SetUp() override {
    StandinRoadTest::SetUp();
    std::string error;
    peers_ = peers::PeersServer::start(peers::PeersOptions{}, &error);
    ASSERT_TRUE(peers_) << error;
    setenv(PeerHosts::kPeerHostVariable, peers_->origin().c_str(), 1);
    setenv(platform::Trust::kTrustAnchorsVariable, peers::defaultPeerTrustAnchorsPath().c_str(), 1);
    // The simulated device has a push token, so replies are polled for and
    // read receipts sent.
    platform::Application::sharedApplication()->setRemoteNotificationToken(kDeviceToken);
    // The device is on Wi-Fi, whatever the machine's routes: the Pim
    // analytics send each event at once there.
    platform::NetworkReachability::setSimulatedFlags(platform::kNetworkReachabilityFlagsReachable);
    analyticsStore_ = MX4PCStore::make(platform::Sandbox::current()->documents() + "/" + MX4PCStore::kFileName,
                                       platform::UserDefaults::standardUserDefaults(),
                                       [] { return MX4PCStoreIdentity{MX4PCDeviceUDID::value(), "1.0"}; });
    analyticsUploader_ = MX4PCDispatcher::make();
    analytics_ = MX4PC::makeWired(analyticsConfig_, analyticsStore_, analyticsUploader_,
                                  platform::UserDefaults::standardUserDefaults(),
                                  std::make_shared<MX4PCDataConfigHolder>(&analyticsConfig_, analyticsStore_));
    IVDataReport::setAnalytics(std::make_shared<MX4PCAnalytics>(analytics_, analyticsConfig_));
    watch_ = std::make_unique<platform::ConnectionWatch>([this](const std::string& address) {
      std::lock_guard lock(connectionsLock_);
      connections_.push_back(address);
    });
  }
  void TearDown() override {
    watch_.reset();
    IVDataReport::setAnalytics(nullptr);
    analyticsSettled([] { return false; });  // before the collector stops
    platform::NetworkReachability::setSimulatedFlags(std::nullopt);
    unsetenv(PeerHosts::kPeerHostVariable);
    unsetenv(platform::Trust::kTrustAnchorsVariable);
    StandinRoadTest::TearDown();
    if (peers_) peers_->stop();
  }

  // The addresses of every connection opened so far.
  std::vector<std::string> connections() {
    std::lock_guard lock(connectionsLock_);
    return connections_;
  }

  // The road's steps, in order.
  void firstStartWithATemporaryAccount();
  void bankFromTheCatalogueAndAChapterOnline();
  void bankDownloadedAndOpened(bool partDropped = false);
  void chapterAndPaperOffline();
  void statisticsOfTheBank();
  void feedbackWithAScreenshotAndAPushedReply();
  void unreadReplyPolledAfterARelaunch(bool firstPollFails = false);
  void signUpThenSignIn(bool firstRefused = false);
  void signInThroughPimByPageAndByApplication();
  void pimSignInsWhileTheCollectorFailsThenAnswers();
  void signInThroughTarraChirpTwice();
  void signInThroughTribuByPageAndByApplication();
  void logOutEntryKeepsTheAccountUntilTheNextSignIn();

  // A sign-in with a platform, started from the login screen by those
  // taps and approved by `approve`; answers the settings tab after it.
  std::string signInWithAPlatform(const std::vector<std::string>& tapsStartingIt,
                                  const std::function<void()>& approve);
  // Lets the analytics deal with the events reported so far (the facade's
  // queue, then its uploader's, then its store's), round after round, as an
  // upload's outcome can send what the store keeps, until `done` holds;
  // at least one round, a few at most. Answers `done` then.
  bool analyticsSettled(const std::function<bool()>& done);
  // The analytics events in the collector's batches from `firstBatch` on.
  std::vector<platform::Value> collectedEvents(std::size_t firstBatch) const;
  // The events the analytics keep to send again, parsed.
  std::vector<platform::Value> keptAnalyticsEvents();
  // Approves on the platform's authorisation page once it shows.
  void approveOnThePlatformsPage();
  // The account line the settings tab shows ("我的账户：NAME"), or "".
  static std::string shownAccountLine(const std::string& screen);
  // The settings tab's account lines.
  std::string settingsTab() { return step("tap 我的账户"); }
  // The login screen's password sign-in, typing the name and password or
  // taking those it remembers; answers the screen after it.
  std::string signIn(bool typeCredentials);
  // The sandbox's files under Documents and Library that hold `secret`.
  static std::vector<std::string> filesHolding(const std::string& secret);

  std::unique_ptr<peers::PeersServer> peers_;
  // The simulated peer applications, none installed until a step installs one.
  peerapps::PeerApps peerApps_;
  // The Pim analytics the application reports to: the application's
  // analytics wired as the process's are, over a store in this sandbox and
  // settings of their own, so that nothing of them outlives the test (the
  // process's are made once, in the sandbox of the moment).
  MX4PCConfig analyticsConfig_;
  std::shared_ptr<MX4PCStore> analyticsStore_;
  std::shared_ptr<MX4PCDispatcher> analyticsUploader_;
  std::shared_ptr<MX4PC> analytics_;
  std::unique_ptr<platform::ConnectionWatch> watch_;
  std::mutex connectionsLock_;
  std::vector<std::string> connections_;  // guarded by connectionsLock_
  std::string temporaryAccount_;
  std::string readerUser_;  // the signed-up account's user id
};

}  // namespace talvenor::testing
