// The application object (sharedApplication): its delegate and the launch
// sequence, the windows and the key window, the status bar, the badge,
// remote-notification registration, background tasks and URL opening.
//
// Things the phone would do outside the program are simulated here and
// driven by tests or the runner: launch(), becomeActive(),
// enterBackground(), enterForeground(), openURLFromApplication() (another
// application hands us a URL), receiveRemoteNotification(), and the device
// token or error that registration answers (setRemoteNotificationToken /
// setRemoteNotificationError). Opened URLs are recorded, and whether one
// can be opened is answered by the registry of installed applications.
//
// The single instance lives until reset(), which the runner and tests call
// to start over with a fresh one.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/responder.h"

namespace talvenor::platform {

class Application;
class InstalledApplications;
class PlayingMedia;
class PresentedAlerts;
class Window;

// Keys of the launch options dictionary.
inline constexpr const char* kApplicationLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";
inline constexpr const char* kApplicationLaunchOptionsSourceApplicationKey =
    "UIApplicationLaunchOptionsSourceApplicationKey";
inline constexpr const char* kApplicationLaunchOptionsRemoteNotificationKey =
    "UIApplicationLaunchOptionsRemoteNotificationKey";
inline constexpr const char* kApplicationLaunchOptionsAnnotationKey = "UIApplicationLaunchOptionsAnnotationKey";

// Notification names posted on the default centre.
inline constexpr const char* kApplicationDidFinishLaunchingNotification =
    "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* kApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";
inline constexpr const char* kApplicationWillChangeStatusBarOrientationNotification =
    "UIApplicationWillChangeStatusBarOrientationNotification";
inline constexpr const char* kApplicationStatusBarOrientationUserInfoKey = "UIApplicationStatusBarOrientationUserInfoKey";
inline constexpr const char* kViewAnimationDidStopNotification = "UIViewAnimationDidStopNotification";
inline constexpr double kStatusBarRotationDuration = 0.3;  // seconds the window takes to turn

enum class ApplicationState { Active, Inactive, Background };
enum class StatusBarStyle { Default, LightContent, BlackTranslucent, BlackOpaque };
enum class InterfaceOrientation { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3, LandscapeLeft = 4 };

// Remote-notification type bits.
enum RemoteNotificationType : unsigned {
  kRemoteNotificationTypeNone = 0,
  kRemoteNotificationTypeBadge = 1 << 0,
  kRemoteNotificationTypeSound = 1 << 1,
  kRemoteNotificationTypeAlert = 1 << 2,
  kRemoteNotificationTypeNewsstandContentAvailability = 1 << 3,
};

using BackgroundTaskIdentifier = unsigned long;
inline constexpr BackgroundTaskIdentifier kBackgroundTaskInvalid = 0;

// The application delegate. Every method is optional; the ones whose
// presence changes what the application does answer nullopt by default.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual bool applicationDidFinishLaunchingWithOptions(Application&, const DictionaryRef& launchOptions) {
    (void)launchOptions;
    return true;
  }
  virtual void applicationDidBecomeActive(Application&) {}
  virtual void applicationWillResignActive(Application&) {}
  virtual void applicationDidEnterBackground(Application&) {}
  virtual void applicationWillEnterForeground(Application&) {}
  virtual void applicationWillTerminate(Application&) {}
  virtual void applicationDidReceiveMemoryWarning(Application&) {}
  // application:openURL:sourceApplication:annotation:, asked first.
  virtual std::optional<bool> applicationOpenURL(Application&, const URL&, const std::string& sourceApplication,
                                                 const Value& annotation) {
    (void)sourceApplication;
    (void)annotation;
    return std::nullopt;
  }
  // application:handleOpenURL:, the older form asked when the above is absent.
  virtual std::optional<bool> applicationHandleOpenURL(Application&, const URL&) { return std::nullopt; }
  virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(Application&, const Data& deviceToken) {
    (void)deviceToken;
  }
  virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(Application&, const ErrorRef& error) {
    (void)error;
  }
  virtual void applicationDidReceiveRemoteNotification(Application&, const DictionaryRef& userInfo) {
    (void)userInfo;
  }
};

class Application final : public Responder {
 public:
  // The single instance, made on first use.
  static std::shared_ptr<Application> sharedApplication();
  // Drops the single instance (windows, delegate, records and all); the next
  // sharedApplication() makes a fresh one.
  static void reset();

  Application();
  ~Application() override;

  // The application keeps its delegate, as the program's main function
  // hands it over for the program's lifetime.
  std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

  // The program's entry point (UIApplicationMain): hands the delegate to the
  // shared application, launches it with the options and serves the main
  // run loop until terminate() ends it. Answers 0.
  // REQUIRES: called on the main thread.
  static int applicationMain(std::shared_ptr<ApplicationDelegate> delegate, const DictionaryRef& launchOptions = nullptr);

  // ---- Life cycle (simulated by the runner and tests) ----
  // Applies the application's heap setting (platform/foundation/heap_setting.h),
  // then didFinishLaunchingWithOptions:, then becoming active. Answers what
  // the delegate answered.
  bool launch(const DictionaryRef& launchOptions = nullptr);
  void becomeActive();
  void resignActive();
  void enterBackground();    // resign active, then background
  void enterForeground();    // will enter foreground, then active
  // Tells the delegate and, inside applicationMain, ends the main loop.
  void terminate();
  ApplicationState applicationState() const { return state_; }
  // Another application asks us to open a URL; answers the delegate's answer
  // (NO when it has neither method).
  bool openURLFromApplication(const URL& url, const std::string& sourceApplication, const Value& annotation = {});
  void receiveRemoteNotification(const DictionaryRef& userInfo);
  // The system runs short of memory: the delegate hears it, then the
  // notification is posted, then every controller whose view is loaded gets
  // didReceiveMemoryWarning.
  void simulateMemoryWarning();

  // ---- Windows ----
  std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
  // Visible windows, back to front.
  std::vector<std::shared_ptr<Window>> windows() const;

  // ---- Status bar and badge ----
  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(StatusBarStyle style, bool animated = false);
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool hidden, bool animated = false);
  InterfaceOrientation statusBarOrientation() const { return statusBarOrientation_; }
  // A new orientation: posts kApplicationWillChangeStatusBarOrientationNotification
  // (the new orientation under kApplicationStatusBarOrientationUserInfoKey),
  // then turns the key window over kStatusBarRotationDuration and, when
  // that animation stops, posts kViewAnimationDidStopNotification with the
  // window under "delegate". The same orientation again does nothing.
  void setStatusBarOrientation(InterfaceOrientation orientation);
  // 20 points high when shown.
  Rect statusBarFrame() const;
  // The screen's bounds without the status bar.
  Rect applicationFrame() const;
  bool isNetworkActivityIndicatorVisible() const { return networkActivityIndicatorVisible_; }
  void setNetworkActivityIndicatorVisible(bool on) { networkActivityIndicatorVisible_ = on; }
  long applicationIconBadgeNumber() const { return badgeNumber_; }
  void setApplicationIconBadgeNumber(long n) { badgeNumber_ = n; }
  bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
  void setIdleTimerDisabled(bool on) { idleTimerDisabled_ = on; }
  bool isIgnoringInteractionEvents() const { return ignoringEvents_ > 0; }
  void beginIgnoringInteractionEvents() { ++ignoringEvents_; }
  void endIgnoringInteractionEvents() {
    if (ignoringEvents_ > 0) --ignoringEvents_;
  }

  // ---- Remote notifications ----
  // Records the types and, on a later turn of the main loop, tells the
  // delegate the device token (or the error) set for the simulation.
  void registerForRemoteNotificationTypes(unsigned types);
  void unregisterForRemoteNotifications();
  unsigned enabledRemoteNotificationTypes() const { return enabledTypes_; }
  void setRemoteNotificationToken(Data token) { deviceToken_ = std::move(token); }
  const Data& remoteNotificationToken() const { return deviceToken_; }
  void setRemoteNotificationError(ErrorRef error) { registrationError_ = std::move(error); }

  // ---- Background tasks ----
  // An identifier (never kBackgroundTaskInvalid) for work that may go on in
  // the background until endBackgroundTask; the handler runs if the time
  // runs out first.
  BackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
  void endBackgroundTask(BackgroundTaskIdentifier identifier);
  std::vector<BackgroundTaskIdentifier> runningBackgroundTasks() const;
  double backgroundTimeRemaining() const { return backgroundTimeRemaining_; }
  void setBackgroundTimeRemaining(double seconds) { backgroundTimeRemaining_ = seconds; }
  // The background time has run out: every running task's handler runs.
  void expireBackgroundTasks();

  // ---- Opening URLs ----
  bool canOpenURL(const URL& url) const;
  // Records the URL and answers canOpenURL; an installed application that
  // left a URL handler receives the URL on a later turn of the main loop.
  // While the system declines to switch applications (as when the user
  // cancels), it answers NO and delivers nothing.
  bool openURL(const URL& url);
  void setDeclinesOpeningURLs(bool declines) { declinesOpeningURLs_ = declines; }
  const std::vector<URL>& openedURLs() const { return openedURLs_; }
  InstalledApplications& installedApplications() { return *installed_; }

  // ---- Alerts ----
  // The alerts and action sheets on screen.
  PresentedAlerts& presentedAlerts() { return *alerts_; }

  // ---- Media ----
  // The media players playing.
  PlayingMedia& playingMedia() { return *media_; }

  // ---- System windows ----
  // While the keyboard is up it shows in a text-effects window, and while an
  // alert is up, an alert overlay window is shown (system_windows.h); both
  // are among windows() then and never key.
  void setKeyboardShown(bool shown);

  std::shared_ptr<Responder> nextResponder() const override;

 private:
  friend class Window;
  void windowBecameVisible(const std::shared_ptr<Window>& window);
  void windowBecameHidden(const Window* window);
  void makeKey(const std::shared_ptr<Window>& window) { keyWindow_ = window; }
  void post(const char* name);

  // Shows or hides a system window, making it on first show.
  template <typename SystemWindow>
  void showSystemWindow(std::shared_ptr<Window>& slot, bool shown);

  std::shared_ptr<ApplicationDelegate> delegate_;
  std::shared_ptr<Window> textEffectsWindow_;   // made when the keyboard first shows
  std::shared_ptr<Window> alertOverlayWindow_;  // made when an alert first shows
  bool inMain_ = false;  // applicationMain is serving the main loop
  ApplicationState state_ = ApplicationState::Inactive;
  std::vector<std::weak_ptr<Window>> windows_;
  std::weak_ptr<Window> keyWindow_;
  StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
  bool statusBarHidden_ = false;
  InterfaceOrientation statusBarOrientation_ = InterfaceOrientation::Portrait;
  bool networkActivityIndicatorVisible_ = false;
  long badgeNumber_ = 0;
  bool idleTimerDisabled_ = false;
  int ignoringEvents_ = 0;
  unsigned enabledTypes_ = 0;
  Data deviceToken_;
  ErrorRef registrationError_;
  struct BackgroundTask {
    BackgroundTaskIdentifier identifier;
    std::function<void()> handler;
  };
  std::vector<BackgroundTask> backgroundTasks_;
  BackgroundTaskIdentifier nextTask_ = 1;
  double backgroundTimeRemaining_ = 600;
  std::vector<URL> openedURLs_;
  bool declinesOpeningURLs_ = false;
  std::unique_ptr<InstalledApplications> installed_;
  std::unique_ptr<PresentedAlerts> alerts_;
  std::unique_ptr<PlayingMedia> media_;
};

}  // namespace talvenor::platform
