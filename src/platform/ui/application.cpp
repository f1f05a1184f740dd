/*
 * Keeps one process-wide Application, created on first use, that owns the installed applications,
 * the presented alerts and the playing media. Each life-cycle step changes the state, calls the
 * delegate, then posts the matching notification, and the guards on the state make repeated steps
 * silent. Visible windows are tracked weakly and listed by window level. The alert overlay and
 * keyboard windows are created the first time they are shown. Remote notification registration and
 * URL hand-offs are answered later on the main run loop.
 */
#include "platform/ui/application.h"

#include <algorithm>

#include "platform/foundation/heap_setting.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/device.h"
#include "platform/ui/installed_applications.h"
#include "platform/ui/playing_media.h"
#include "platform/ui/presented_alerts.h"
#include "platform/ui/system_windows.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace talvenor::platform {

namespace {
// A function-local static, so the application is made on first use; reset() empties it and the
// next sharedApplication builds a fresh one.
std::shared_ptr<Application>& instance() {
  static std::shared_ptr<Application> application;
  return application;
}
}  // namespace

std::shared_ptr<Application> Application::sharedApplication() {
  auto& app = instance();
  if (!app) app = std::make_shared<Application>();
  return app;
}

void Application::reset() { instance().reset(); }

Application::Application()
    : installed_(std::make_unique<InstalledApplications>()), alerts_(std::make_unique<PresentedAlerts>()),
      media_(std::make_unique<PlayingMedia>()) {
  // Every change to the presented alerts shows the overlay window while any alert is presented and
  // hides it otherwise; the window is created at the first alert.
  alerts_->setChangeHandler([this] { showSystemWindow<AlertOverlayWindow>(alertOverlayWindow_, alerts_->hasAlert()); });
}

Application::~Application() = default;

void Application::post(const char* name) {
  NotificationCenter::defaultCenter()->postNotificationFromSender(name, this);
}

void Application::setStatusBarOrientation(InterfaceOrientation orientation) {
  // Setting the current orientation again posts nothing.
  if (orientation == statusBarOrientation_) return;
  auto info = Dictionary::make({{kApplicationStatusBarOrientationUserInfoKey, Value(static_cast<int>(orientation))}});
  // Posted before the orientation is stored, so observers still read the old value.
  NotificationCenter::defaultCenter()->postNotificationFromSender(kApplicationWillChangeStatusBarOrientationNotification,
                                                                   this, info);
  statusBarOrientation_ = orientation;
  auto window = keyWindow();
  // Without a key window, only the notification and the stored orientation result.
  if (!window) return;
  LayerAnimation turn;
  turn.keyPath = "transform";
  turn.duration = kStatusBarRotationDuration;
  turn.timingFunction = kTimingEaseInEaseOut;
  // Held weakly so the pending animation does not keep the window alive; if the window is gone
  // when the animation stops, no notification is posted.
  std::weak_ptr<Window> weak = window;
  turn.didStop = [weak](bool) {
    auto turned = weak.lock();
    if (!turned) return;
    NotificationCenter::defaultCenter()->postNotificationName(
        kViewAnimationDidStopNotification, Value(),
        Dictionary::make({{"delegate", Value(ObjectRef(turned))}}));
  };
  window->layer().addAnimation(std::move(turn), "rotation");
}

// ---- Life cycle ----

bool Application::launch(const DictionaryRef& launchOptions) {
  // The process runs under the application's heap setting from its launch
  // on (see heap_setting.h).
  applyHeapSetting();
  // Keeps the application alive through the delegate calls below.
  auto keep = self<Application>();
  bool answer = true;
  // The delegate's answer is returned but does not stop the launch: the notification and
  // activation happen either way.
  if (delegate_) answer = delegate_->applicationDidFinishLaunchingWithOptions(*this, launchOptions);
  post(kApplicationDidFinishLaunchingNotification);
  // The launch always ends in the Active state, so didBecomeActive follows didFinishLaunching.
  becomeActive();
  return answer;
}

void Application::becomeActive() {
  if (state_ == ApplicationState::Active) return;
  state_ = ApplicationState::Active;
  if (delegate_) delegate_->applicationDidBecomeActive(*this);
  post(kApplicationDidBecomeActiveNotification);
}

void Application::resignActive() {
  // Only the Active state resigns; from Inactive or Background nothing happens.
  if (state_ != ApplicationState::Active) return;
  state_ = ApplicationState::Inactive;
  if (delegate_) delegate_->applicationWillResignActive(*this);
  post(kApplicationWillResignActiveNotification);
}

void Application::simulateMemoryWarning() {
  auto keep = self<Application>();
  if (delegate_) delegate_->applicationDidReceiveMemoryWarning(*this);
  post(kApplicationDidReceiveMemoryWarningNotification);
  // Controllers hear of the warning after the delegate and the notification.
  for (const auto& controller : ViewController::controllersWithLoadedViews()) controller->didReceiveMemoryWarning();
}

void Application::enterBackground() {
  // An active application passes through Inactive first, so the resign callbacks come before
  // didEnterBackground; a second call posts nothing.
  resignActive();
  if (state_ == ApplicationState::Background) return;
  state_ = ApplicationState::Background;
  if (delegate_) delegate_->applicationDidEnterBackground(*this);
  post(kApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground() {
  // From Background the order is willEnterForeground, then becomeActive; from Inactive only the
  // activation runs.
  if (state_ == ApplicationState::Background) {
    state_ = ApplicationState::Inactive;
    if (delegate_) delegate_->applicationWillEnterForeground(*this);
    post(kApplicationWillEnterForegroundNotification);
  }
  becomeActive();
}

void Application::terminate() {
  if (delegate_) delegate_->applicationWillTerminate(*this);
  post(kApplicationWillTerminateNotification);
  // The main loop is stopped only inside applicationMain; elsewhere terminate just runs the
  // callbacks.
  if (inMain_) RunLoop::main()->stop();
}

int Application::applicationMain(std::shared_ptr<ApplicationDelegate> delegate, const DictionaryRef& launchOptions) {
  auto app = sharedApplication();
  app->setDelegate(std::move(delegate));
  // Set before launch so that terminate, called from the launch callbacks, already sees it.
  app->inMain_ = true;
  app->launch(launchOptions);
  // The loop keeps running while there is nothing to do: a source that
  // never fires holds it open until terminate() stops it.
  auto keepAlive = RunLoopSource::create();
  auto loop = RunLoop::main();
  loop->addSource(keepAlive, kDefaultRunLoopMode);
  // Returns once terminate stops the loop; the function always answers 0.
  loop->run();
  loop->removeSource(keepAlive, kDefaultRunLoopMode);
  app->inMain_ = false;
  return 0;
}

bool Application::openURLFromApplication(const URL& url, const std::string& sourceApplication,
                                         const Value& annotation) {
  if (!delegate_) return false;
  // The delegate answers with optionals. applicationOpenURL is asked first; when it gives no
  // answer, applicationHandleOpenURL is asked; when neither answers, the result is false.
  if (auto answer = delegate_->applicationOpenURL(*this, url, sourceApplication, annotation)) return *answer;
  if (auto answer = delegate_->applicationHandleOpenURL(*this, url)) return *answer;
  return false;
}

void Application::receiveRemoteNotification(const DictionaryRef& userInfo) {
  if (delegate_) delegate_->applicationDidReceiveRemoteNotification(*this, userInfo);
}

// ---- Windows ----

std::vector<std::shared_ptr<Window>> Application::windows() const {
  std::vector<std::shared_ptr<Window>> out;
  for (auto& weak : windows_) {
    if (auto w = weak.lock()) out.push_back(w);
  }
  // The stable sort keeps the order of becoming visible among windows of equal level, so a window
  // shown later comes after earlier ones at the same level.
  std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->windowLevel() < b->windowLevel(); });
  return out;
}

void Application::windowBecameVisible(const std::shared_ptr<Window>& window) {
  // Drops expired entries and any earlier entry for the same window before appending, so showing a
  // window again moves it to the end without making a duplicate.
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                [&](auto& w) { return w.expired() || w.lock() == window; }),
                 windows_.end());
  windows_.push_back(window);
}

void Application::windowBecameHidden(const Window* window) {
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                [&](auto& w) { return w.expired() || w.lock().get() == window; }),
                 windows_.end());
  // A hidden window stops being the key window.
  if (keyWindow_.lock().get() == window) keyWindow_.reset();
}

// ---- System windows ----

template <typename SystemWindow>
void Application::showSystemWindow(std::shared_ptr<Window>& slot, bool shown) {
  // The window is created only when first shown, sized to the screen's bounds at that moment;
  // hiding a window that was never made does nothing.
  if (!slot) {
    if (!shown) return;
    slot = std::make_shared<SystemWindow>(Screen::mainScreen().bounds());
    slot->setWindowLevel(SystemWindow::kLevel);
  }
  slot->setHidden(!shown);
}

void Application::setKeyboardShown(bool shown) { showSystemWindow<TextEffectsWindow>(textEffectsWindow_, shown); }

// ---- Status bar ----

void Application::setStatusBarStyle(StatusBarStyle style, bool) { statusBarStyle_ = style; }
// The animated flag is ignored here and in setStatusBarStyle.
void Application::setStatusBarHidden(bool hidden, bool) { statusBarHidden_ = hidden; }

Rect Application::statusBarFrame() const {
  // A hidden bar has a zero frame, so applicationFrame covers the whole screen. Otherwise, on a
  // 320x480 screen, applicationFrame is (0,20,320,460).
  if (statusBarHidden_) return Rect(0, 0, 0, 0);
  return Rect(0, 0, Screen::mainScreen().bounds().width(), 20);
}

Rect Application::applicationFrame() const {
  Rect screen = Screen::mainScreen().bounds();
  double bar = statusBarFrame().height();
  return Rect(0, bar, screen.width(), screen.height() - bar);
}

// ---- Remote notifications ----

void Application::registerForRemoteNotificationTypes(unsigned types) {
  // The types are stored at once, but the delegate hears only on a later turn of the main loop. A
  // registration error there resets the types to 0 and reports the failure; otherwise the device
  // token is reported. With no application or no delegate by then, nothing is reported.
  enabledTypes_ = types;
  std::weak_ptr<Application> weak = self<Application>();
  RunLoop::main()->perform([weak] {
    auto app = weak.lock();
    if (!app || !app->delegate_) return;
    if (app->registrationError_) {
      app->enabledTypes_ = 0;
      app->delegate_->applicationDidFailToRegisterForRemoteNotificationsWithError(*app, app->registrationError_);
    } else {
      app->delegate_->applicationDidRegisterForRemoteNotificationsWithDeviceToken(*app, app->deviceToken_);
    }
  });
}

void Application::unregisterForRemoteNotifications() { enabledTypes_ = 0; }

// ---- Background tasks ----

BackgroundTaskIdentifier Application::beginBackgroundTaskWithExpirationHandler(std::function<void()> handler) {
  // Identifiers come from an increasing counter held by this application, so none is handed out
  // twice.
  BackgroundTaskIdentifier id = nextTask_++;
  backgroundTasks_.push_back({id, std::move(handler)});
  return id;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier) {
  // Ending an identifier that is not running does nothing.
  backgroundTasks_.erase(std::remove_if(backgroundTasks_.begin(), backgroundTasks_.end(),
                                        [&](auto& t) { return t.identifier == identifier; }),
                         backgroundTasks_.end());
}

std::vector<BackgroundTaskIdentifier> Application::runningBackgroundTasks() const {
  std::vector<BackgroundTaskIdentifier> out;
  for (auto& t : backgroundTasks_) out.push_back(t.identifier);
  return out;
}

void Application::expireBackgroundTasks() {
  // Zeroed before any handler runs, so the handlers see the time as used up. Tasks whose handler
  // does not end them stay listed.
  backgroundTimeRemaining_ = 0;
  // Handlers usually end their own task; run over a copy.
  auto tasks = backgroundTasks_;
  for (auto& t : tasks) {
    if (t.handler) t.handler();
  }
}

// ---- URLs ----

bool Application::canOpenURL(const URL& url) const { return !installed_->applicationForURL(url).empty(); }

bool Application::openURL(const URL& url) {
  // Every attempt is recorded, including ones that fail or are declined.
  openedURLs_.push_back(url);
  const std::string receiver = installed_->applicationForURL(url);
  // URLs with no installed receiver fail, and so does every URL while declinesOpeningURLs_ is set.
  if (receiver.empty() || declinesOpeningURLs_) return false;
  // The other application gets the URL once we are back in the loop, as
  // on the phone, where it opens while this one goes on.
  if (auto handler = installed_->handlerForApplication(receiver)) {
    // The handler and the URL are captured by value, so the delivery does not depend on this
    // call's locals.
    RunLoop::main()->perform([handler = std::move(handler), url] { handler(url); });
  }
  return true;
}

std::shared_ptr<Responder> Application::nextResponder() const {
  // The delegate is the next responder only when it is also a Responder; otherwise the result is
  // null.
  return std::dynamic_pointer_cast<Responder>(std::const_pointer_cast<ApplicationDelegate>(delegate_));
}

}  // namespace talvenor::platform
