/*
 * Tests the shared Application through a delegate that appends each callback it gets to a log, so
 * each test can compare the exact order of calls. The fixture fetches the shared application,
 * installs a fresh recording delegate and opens a sandbox that holds the installed-applications
 * registry. Tests cover memory warnings reaching the delegate, observers and controllers, launch
 * and state changes, URL opening and the peers that answer it, remote-notification registration
 * answered on a later turn, badge and status bar state, background tasks, device and screen
 * settings, and windows.
 */
#include "platform/ui/application.h"

#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/installed_applications.h"
#include "support/sandbox_fixture.h"
#include "support/run_until.h"
#include "ui_fixture.h"

namespace talvenor::platform::testing {
namespace {

// Each override appends a fixed phrase; answersFourArgumentOpen lets a test make the newer
// open-URL method answer nullopt, so the application falls back to the older one.
class RecordingAppDelegate final : public ApplicationDelegate {
 public:
  Log log;
  bool answersFourArgumentOpen = true;
  Data token;

  // Logs the description of the remote-notification launch option, or "(none)" when the launch had
  // no options.
  bool applicationDidFinishLaunchingWithOptions(Application&, const DictionaryRef& options) override {
    log.push_back("didFinishLaunching " +
                  (options ? options->objectForKey(kApplicationLaunchOptionsRemoteNotificationKey).description()
                           : std::string("(none)")));
    return true;
  }
  void applicationDidBecomeActive(Application&) override { log.push_back("didBecomeActive"); }
  void applicationWillResignActive(Application&) override { log.push_back("willResignActive"); }
  void applicationDidEnterBackground(Application&) override { log.push_back("didEnterBackground"); }
  void applicationWillEnterForeground(Application&) override { log.push_back("willEnterForeground"); }
  void applicationDidReceiveMemoryWarning(Application&) override { log.push_back("delegate memory warning"); }
  std::optional<bool> applicationOpenURL(Application&, const URL& url, const std::string& source,
                                         const Value&) override {
    // nullopt leaves the question unanswered, which is not the same as answering false.
    if (!answersFourArgumentOpen) return std::nullopt;
    log.push_back("openURL " + url.absoluteString() + " from " + source);
    return true;
  }
  std::optional<bool> applicationHandleOpenURL(Application&, const URL& url) override {
    log.push_back("handleOpenURL " + url.absoluteString());
    // Returns false so that the fallback's answer shows up as openURLFromApplication returning
    // false.
    return false;
  }
  void applicationDidRegisterForRemoteNotificationsWithDeviceToken(Application&, const Data& t) override {
    token = t;
    log.push_back("didRegister " + Value(t).description());
  }
  void applicationDidFailToRegisterForRemoteNotificationsWithError(Application&, const ErrorRef& e) override {
    log.push_back("didFailToRegister " + std::to_string(e->code()));
  }
  void applicationDidReceiveRemoteNotification(Application&, const DictionaryRef& info) override {
    log.push_back("didReceive " + info->stringForKey("aps"));
  }
};

// Members are built in declaration order, so sandbox_ exists before the shared application is
// fetched; the delegate is set before each test body runs.
class ApplicationTest : public UiTest {
 protected:
  ApplicationTest() : app_(Application::sharedApplication()), delegate_(std::make_shared<RecordingAppDelegate>()) {
    app_->setDelegate(delegate_);
  }
  talvenor::testing::ScopedSandbox sandbox_;  // installed peers live in it
  std::shared_ptr<Application> app_;
  std::shared_ptr<RecordingAppDelegate> delegate_;
};

// Logs the memory warnings it gets.
class WarnedController final : public ViewController {
 public:
  // Holds log without owning it; in these tests it points at the delegate's log, which outlives
  // every controller.
  WarnedController(std::string name, Log* log) : name_(std::move(name)), log_(log) {}
  void didReceiveMemoryWarning() override { log_->push_back(name_ + " memory warning"); }

 private:
  std::string name_;
  Log* log_;
};

// The order is delegate, observers, then controllers; "unloaded" never loaded its view and "gone"
// was destroyed, so neither of them logs.
TEST_F(ApplicationTest, AMemoryWarningReachesTheDelegateTheObserversAndControllersWithLoadedViews) {
  auto loaded = std::make_shared<WarnedController>("loaded", &delegate_->log);
  auto unloaded = std::make_shared<WarnedController>("unloaded", &delegate_->log);
  auto shown = std::make_shared<WarnedController>("shown", &delegate_->log);
  loaded->view();
  showInWindow(shown);
  auto gone = std::make_shared<WarnedController>("gone", &delegate_->log);
  gone->view();
  // Dropping the last reference ends "gone" before the warning is sent.
  gone.reset();
  NotificationToken token = NotificationCenter::defaultCenter()->addObserver(
      kApplicationDidReceiveMemoryWarningNotification, nullptr,
      [this](const Notification&) { delegate_->log.push_back("notification"); });

  app_->simulateMemoryWarning();
  EXPECT_EQ(delegate_->log,
            (Log{"delegate memory warning", "notification", "loaded memory warning", "shown memory warning"}));
}

// launch logs didFinishLaunching then didBecomeActive; the round trip through the background adds
// resign, background, foreground and active again, so the active notification fires twice.
TEST_F(ApplicationTest, LaunchSequenceAndStateChanges) {
  int activeNotifications = 0;
  auto token = NotificationCenter::defaultCenter()->addObserver(
      kApplicationDidBecomeActiveNotification, nullptr, [&](const Notification&) { ++activeNotifications; });
  auto options = Dictionary::make({{kApplicationLaunchOptionsRemoteNotificationKey, "push"}});
  EXPECT_TRUE(app_->launch(options));
  EXPECT_EQ(app_->applicationState(), ApplicationState::Active);
  app_->enterBackground();
  EXPECT_EQ(app_->applicationState(), ApplicationState::Background);
  app_->enterForeground();
  EXPECT_EQ(delegate_->log, (Log{"didFinishLaunching push", "didBecomeActive", "willResignActive",
                                 "didEnterBackground", "willEnterForeground", "didBecomeActive"}));
  EXPECT_EQ(activeNotifications, 2);
}

TEST_F(ApplicationTest, ApplicationMainServesTheLoopUntilTerminated) {
  // Queued before applicationMain serves the loop, so terminate runs on one of its turns, after
  // launch with no options has logged its two calls, and applicationMain returns 0.
  RunLoop::main()->perform([] { Application::sharedApplication()->terminate(); });
  EXPECT_EQ(Application::applicationMain(delegate_, nullptr), 0);
  EXPECT_EQ(delegate_->log, (Log{"didFinishLaunching (none)", "didBecomeActive"}));
  EXPECT_EQ(app_->delegate(), delegate_);
}

// The four-argument method answers first; once it returns nullopt, handleOpenURL answers, and its
// false is what openURLFromApplication returns.
TEST_F(ApplicationTest, OpenURLAsksTheNewerDelegateMethodFirst) {
  auto url = *URL::URLWithString("talvenor://exam/3");
  EXPECT_TRUE(app_->openURLFromApplication(url, "com.example.peer"));
  delegate_->answersFourArgumentOpen = false;
  EXPECT_FALSE(app_->openURLFromApplication(url, "com.example.peer"));
  EXPECT_EQ(delegate_->log, (Log{"openURL talvenor://exam/3 from com.example.peer", "handleOpenURL talvenor://exam/3"}));
}

// The stored token or error reaches the delegate on a later turn, never during
// registerForRemoteNotificationTypes.
TEST_F(ApplicationTest, RemoteNotificationRegistrationAnswersOnALaterTurn) {
  app_->setRemoteNotificationToken(Data{0x01, 0x02, 0x03, 0x04, 0xAB, 0xCD, 0xEF, 0x00});
  app_->registerForRemoteNotificationTypes(kRemoteNotificationTypeBadge | kRemoteNotificationTypeSound |
                                           kRemoteNotificationTypeAlert);
  EXPECT_EQ(app_->enabledRemoteNotificationTypes(), 7u);
  EXPECT_TRUE(delegate_->log.empty());
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return !delegate_->log.empty(); }));
  // The eight token bytes print as hex in two groups of four bytes each.
  EXPECT_EQ(delegate_->log, (Log{"didRegister <01020304 abcdef00>"}));

  delegate_->log.clear();
  app_->setRemoteNotificationError(Error::make("NSCocoaErrorDomain", 3010));
  // The raw mask 7 is the value enabledRemoteNotificationTypes reported for the three flags above.
  app_->registerForRemoteNotificationTypes(7);
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return !delegate_->log.empty(); }));
  EXPECT_EQ(delegate_->log, (Log{"didFailToRegister 3010"}));

  delegate_->log.clear();
  // A received notification reaches the delegate at once, unlike registration results.
  app_->receiveRemoteNotification(Dictionary::make({{"aps", "hello"}}));
  EXPECT_EQ(delegate_->log, (Log{"didReceive hello"}));
}

// The application frame loses 20 points at the top for the status bar, (0, 20, 320, 548), and
// takes the full 568 height once the bar is hidden.
TEST_F(ApplicationTest, BadgeStatusBarAndBackgroundTasks) {
  app_->setApplicationIconBadgeNumber(5);
  app_->setApplicationIconBadgeNumber(0);
  EXPECT_EQ(app_->applicationIconBadgeNumber(), 0);
  app_->setStatusBarStyle(StatusBarStyle::LightContent);
  EXPECT_EQ(app_->statusBarStyle(), StatusBarStyle::LightContent);
  EXPECT_EQ(app_->applicationFrame(), Rect(0, 20, 320, 548));
  app_->setStatusBarHidden(true);
  EXPECT_EQ(app_->applicationFrame(), Rect(0, 0, 320, 568));
  app_->setNetworkActivityIndicatorVisible(true);
  EXPECT_TRUE(app_->isNetworkActivityIndicatorVisible());

  int expired = 0;
  BackgroundTaskIdentifier task = 0;
  // task is captured by reference because it is assigned only after this call returns; the handler
  // ends its own task.
  task = app_->beginBackgroundTaskWithExpirationHandler([&] {
    ++expired;
    app_->endBackgroundTask(task);
  });
  EXPECT_NE(task, kBackgroundTaskInvalid);
  auto other = app_->beginBackgroundTaskWithExpirationHandler({});
  // Ending other leaves only task running; expiring runs task's handler once, and that handler
  // ends task, so none remain.
  app_->endBackgroundTask(other);
  EXPECT_EQ(app_->runningBackgroundTasks(), (std::vector<BackgroundTaskIdentifier>{task}));
  app_->expireBackgroundTasks();
  EXPECT_EQ(expired, 1);
  EXPECT_TRUE(app_->runningBackgroundTasks().empty());
}

// canOpenURL answers known schemes without any install; an unregistered custom scheme stays false
// until a peer claiming it is installed, and is false again after uninstall.
TEST_F(ApplicationTest, OpeningURLsIsRecordedAndAnsweredByInstalledApplications) {
  struct Case {
    const char* url;
    bool canOpen;
  } cases[] = {
      {"https://example.com/", true}, {"tel:123", true}, {"peerapp://x", false}, {"itms-apps://app/1", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app_->canOpenURL(*URL::URLWithString(c.url)), c.canOpen) << c.url;
  }
  // Registered as "PeerApp" yet matched by a lowercase URL, so schemes compare without case.
  app_->installedApplications().install("com.example.peer", {"PeerApp"});
  EXPECT_TRUE(app_->openURL(*URL::URLWithString("peerapp://x")));
  ASSERT_EQ(app_->openedURLs().size(), 1u);
  EXPECT_EQ(app_->openedURLs()[0].absoluteString(), "peerapp://x");
  app_->installedApplications().uninstall("com.example.peer");
  EXPECT_FALSE(app_->openURL(*URL::URLWithString("peerapp://x")));
}

// The registry lives in the sandbox home, so the install survives Application::reset; uppercase
// "PEERAPP2" still finds the peer, and a built-in peer counts as installed without being installed
// here.
TEST_F(ApplicationTest, InstalledPeersSurviveARelaunchAndDamagedRegistriesHoldNone) {
  app_->installedApplications().install("com.example.peer", {"PeerApp", "peerapp2"});
  Application::reset();
  auto relaunched = Application::sharedApplication();
  EXPECT_TRUE(relaunched->installedApplications().isInstalled("com.example.peer"));
  EXPECT_EQ(relaunched->installedApplications().applicationForURL(*URL::URLWithString("PEERAPP2://x")),
            "com.example.peer");
  EXPECT_TRUE(relaunched->installedApplications().isInstalled("com.apple.mobilesafari"));

  const std::string registry = sandbox_.home() + "/Device/installed-applications.plist";
  auto attributes = FileManager::defaultManager().attributesOfItemAtPath(registry);
  ASSERT_TRUE(attributes);
  // The registry file is readable and writable by its owner only.
  EXPECT_EQ(attributes->objectForKey(NSFilePosixPermissions).longLongValue(), 0600);
  const Data damaged = {'<', '?', 'x', 'm', 'l'};
  // A truncated XML header makes the registry unreadable: the custom peer then counts as absent,
  // while tel: still opens.
  ASSERT_TRUE(FileManager::defaultManager().writeData(damaged, registry, true));
  EXPECT_FALSE(relaunched->installedApplications().isInstalled("com.example.peer"));
  EXPECT_FALSE(relaunched->canOpenURL(*URL::URLWithString("peerapp://x")));
  EXPECT_TRUE(relaunched->canOpenURL(*URL::URLWithString("tel:1")));
}

// The peer's handler runs on a later run-loop turn; an unknown scheme returns false and delivers
// nothing.
TEST_F(ApplicationTest, AnOpenedURLReachesThePeersHandlerOnALaterTurn) {
  std::vector<std::string> received;
  app_->installedApplications().install("com.example.peer", {"peerapp"},
                                        [&](const URL& url) { received.push_back(url.absoluteString()); });
  EXPECT_TRUE(app_->openURL(*URL::URLWithString("peerapp://share?a=1")));
  EXPECT_FALSE(app_->openURL(*URL::URLWithString("other://x")));
  EXPECT_TRUE(received.empty()) << "delivered on a later turn, not inside openURL";
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return !received.empty(); }));
  EXPECT_EQ(received, std::vector<std::string>{"peerapp://share?a=1"});

  app_->installedApplications().uninstall("com.example.peer");
  // After uninstall the open fails, and running the loop briefly shows that nothing else was
  // queued.
  EXPECT_FALSE(app_->openURL(*URL::URLWithString("peerapp://again")));
  talvenor::testing::runFor(0.01);
  EXPECT_EQ(received.size(), 1u);
}

// Defaults are 320x568 points at scale 2, giving 640x1136 pixels; after setSize to 320x480 the
// mode is 640x960, and "6.1.3" reads as 6.1.
TEST_F(ApplicationTest, DeviceAndScreenDefaultsAreSettings) {
  Device& device = Device::currentDevice();
  Screen& screen = Screen::mainScreen();
  EXPECT_EQ(device.systemVersion(), "7.0");
  EXPECT_EQ(device.systemVersionNumber(), 7.0);
  EXPECT_EQ(device.model(), "iPhone");
  EXPECT_EQ(device.userInterfaceIdiom(), UserInterfaceIdiom::Phone);
  EXPECT_TRUE(device.isMultitaskingSupported());
  EXPECT_EQ(screen.bounds(), Rect(0, 0, 320, 568));
  EXPECT_EQ(screen.scale(), 2);
  EXPECT_EQ(screen.currentModeSize(), (Size{640, 1136}));
  device.setSystemVersion("6.1.3");
  screen.setSize(Size{320, 480});
  EXPECT_EQ(device.systemVersionNumber(), 6.1);
  EXPECT_EQ(screen.currentModeSize(), (Size{640, 960}));

  int changes = 0;
  auto token = NotificationCenter::defaultCenter()->addObserver(kDeviceOrientationDidChangeNotification, nullptr,
                                                                [&](const Notification&) { ++changes; });
  // A change made before beginGeneratingDeviceOrientationNotifications posts nothing, so only the
  // second change counts.
  device.setOrientation(DeviceOrientation::LandscapeLeft);
  device.beginGeneratingDeviceOrientationNotifications();
  device.setOrientation(DeviceOrientation::Portrait);
  EXPECT_EQ(changes, 1);
}

// windows lists only visible windows, here first then second; hiding the key window leaves no key
// window rather than passing key status to the other.
TEST_F(ApplicationTest, WindowsAndTheKeyWindow) {
  auto first = Window::create(Rect(0, 0, 320, 568));
  auto second = Window::create(Rect(0, 0, 320, 568));
  EXPECT_TRUE(app_->windows().empty());  // windows start hidden
  first->makeKeyAndVisible();
  second->setWindowLevel(1);
  second->setHidden(false);
  EXPECT_EQ(app_->windows(), (std::vector<std::shared_ptr<Window>>{first, second}));
  EXPECT_EQ(app_->keyWindow(), first);
  EXPECT_TRUE(first->isKeyWindow());
  second->makeKeyWindow();
  EXPECT_EQ(app_->keyWindow(), second);
  second->setHidden(true);
  EXPECT_EQ(app_->keyWindow(), nullptr);
  EXPECT_EQ(app_->windows().size(), 1u);
}

}  // namespace
}  // namespace talvenor::platform::testing
