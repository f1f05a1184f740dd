// The application delegate's launch sequence, remote notifications, the
// pending-reply poll and opened URLs.
#include "app/AppDelegate.h"

#include "app/CustomTabBarView.h"

#include <sys/utsname.h>

#include "account/AccountForms.h"
#include "shell/ReplyValue.h"
#include "app/PagerViewController.h"
#include "app/TBar_Templet.h"
#include "app/TemporaryAccount.h"
#include "shell/Unity.h"
#include "catalogue/STMainViewController.h"
#include "codec/json/rd_json_categories.h"
#include "net/ReqProtocol.h"
#include "net/ReqUrl.h"
#include "net/ServiceHosts.h"
#include "net/WireFormDataRequest.h"
#include "net/WireHTTPRequest.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/color.h"
#include "platform/ui/device.h"
#include "platform/ui/window.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"
#include "sdk/social/TribClient.h"
#include "sdk/social/TribLoginService.h"
#include "store/TalvenorClient.h"

namespace talvenor {

namespace {

// Name of the notification that delayhandleThePassOverNotifys posts; the pending-reply poll is
// driven only by posting it.
constexpr const char* kPassOverNotification = "handleThePassOverNotifys";
// Badge, sound and alert together: the set registered at launch.
constexpr unsigned kAllNotificationTypes = platform::kRemoteNotificationTypeBadge |
                                           platform::kRemoteNotificationTypeSound |
                                           platform::kRemoteNotificationTypeAlert;

// The payload's "aps" dictionary, or null when the payload is null or "aps" is not a dictionary.
platform::DictionaryRef apsOf(const platform::DictionaryRef& payload) {
  return payload ? payload->objectForKey("aps").asDictionary() : nullptr;
}

// UTF-8 as the numeric encoding code that the request objects take.
std::uint32_t utf8() {
  return static_cast<std::uint32_t>(platform::Encoding::UTF8);
}

}  // namespace

AppDelegate::AppDelegate() = default;

// Cancels delayed performs aimed at this object, so a scheduled delayhandleThePassOverNotifys
// lambda, which captures a raw this, cannot run after destruction.
AppDelegate::~AppDelegate() {
  platform::RunLoop::cancelPreviousPerformRequests(this);
}

// Null when the application's delegate is some other class.
std::shared_ptr<AppDelegate> AppDelegate::getInstance() {
  return std::dynamic_pointer_cast<AppDelegate>(platform::Application::sharedApplication()->delegate());
}

// Null before the window exists or when its root controller is not a TBar_Templet.
std::shared_ptr<TBar_Templet> AppDelegate::getTbarController() const {
  return window_ ? std::dynamic_pointer_cast<TBar_Templet>(window_->rootViewController()) : nullptr;
}

// True on systems below 4.0 and on the two machine identifiers listed; false when uname fails.
bool AppDelegate::isSingleTask() const {
  if (platform::Device::currentDevice().systemVersionNumber() < 4.0) return true;
  struct utsname names {};
  if (uname(&names) != 0) return false;
  const std::string machine = names.machine;
  return machine.find("iPod1,1") != std::string::npos || machine.find("iPod2,1") != std::string::npos;
}

// Whole years between the two dates, as the current calendar counts them.
long AppDelegate::calculateAgeFromDate(platform::Date from, platform::Date to) {
  return platform::Calendar::currentCalendar().difference(from, to).years;
}

std::shared_ptr<platform::ViewController> AppDelegate::allControllController() const {
  return allControllController_.lock();
}

std::shared_ptr<platform::View> AppDelegate::myCustomTabBar() const { return myCustomTabBar_.lock(); }

// Null at any missing link: root controller, pager, or scroll view.
std::shared_ptr<platform::ScrollView> AppDelegate::pageScrollView() const {
  auto root = getTbarController();
  auto pager = root ? root->myPageViewController() : nullptr;
  return pager ? pager->scrollView() : nullptr;
}

std::shared_ptr<platform::ViewController> AppDelegate::mainViewController() const { return mainViewController_; }

void AppDelegate::changePageUseIndex(long index) {
  auto root = getTbarController();
  if (auto pager = root ? root->myPageViewController() : nullptr) pager->changePageUseIndex(index);
}

void AppDelegate::seleteTabIndex(long index) {
  if (auto bar = customTabBar()) bar->seleteTabIndex(index);
}

void AppDelegate::changeTheFirstSelectedBtnToMyeBookColumn() {
  if (auto bar = customTabBar()) bar->changeTheFirstSelectedBtnToMyeBookColumn();
}

void AppDelegate::uncoverPage(long index) {
  if (auto bar = customTabBar()) bar->uncoverPage(index);
}

// The static empty string keeps the returned reference valid when there is no temporary account.
const std::string& AppDelegate::userName() const {
  static const std::string kNone;
  return temporaryAccount_ ? temporaryAccount_->userName() : kNone;
}

bool AppDelegate::applicationDidFinishLaunchingWithOptions(platform::Application& application,
                                                           const platform::DictionaryRef& launchOptions) {
  application.registerForRemoteNotificationTypes(kAllNotificationTypes);

  // Non-null only when the application was launched by tapping a remote notification.
  auto payload =
      launchOptions
          ? launchOptions->objectForKey(platform::kApplicationLaunchOptionsRemoteNotificationKey).asDictionary()
          : nullptr;
  // A launch from a notification keeps the payload, clears the badge and sets isNofityComing_, so
  // the first applicationDidBecomeActive fetches the notification's detail.
  if (payload) {
    pushUserInfo_ = payload;
    if (application.applicationIconBadgeNumber() > 0) application.setApplicationIconBadgeNumber(0);
    isNofityComing_ = true;
  } else if (application.applicationIconBadgeNumber() < 1 &&
             application.enabledRemoteNotificationTypes() != platform::kRemoteNotificationTypeNone) {
    // With no badge and notifications enabled, the pending-reply notification is posted after
    // kPendingRepliesLaunchDelay (5 s) instead.
    platform::RunLoop::performAfterDelay(this, "delayhandleThePassOverNotifys", {}, kPendingRepliesLaunchDelay,
                                         [this] { delayhandleThePassOverNotifys(); });
  }

  // A stored id no sign-in would accept (an earlier version kept replies
  // unchecked) is no user: the application registers again.
  if (!isUsableUserId(TalvenorClient::getUserID())) handleTheFirstLoginTheAppCountIssue();

  // The window must exist before getADs runs, because addCustomADView returns without showing
  // anything while window_ is null.
  window_ = platform::Window::create(platform::Screen::mainScreen().bounds());
  if (platform::Device::currentDevice().systemVersionNumber() >= 7.0) {
    application.setStatusBarStyle(platform::StatusBarStyle::LightContent);
  }

  // The introduction images are fetched on every launch until the default reads "NOT".
  if (platform::UserDefaults::standardUserDefaults()->stringForKey(kIsFirstDefaultsKey) != kIntroductionShownValue) {
    getImages();
  }

  window_->setRootViewController(std::make_shared<TBar_Templet>());

  // Asynchronous: requestFinished or requestFailed continues the advertisement work after launch
  // returns.
  getADs();

  window_->setBackgroundColor(platform::Color::whiteColor());
  window_->makeKeyAndVisible();
  return true;
}

// The account holds only a weak reference back to this delegate; this delegate owns the account.
void AppDelegate::handleTheFirstLoginTheAppCountIssue() {
  temporaryAccount_ = TemporaryAccount::create(weak_from_this());
  temporaryAccount_->start();
}

// Blocks until the reply arrives. A transport error, or a status other than 1, leaves arr_images_
// as it was.
void AppDelegate::getImages() {
  auto request = WireHTTPRequest::requestWithURL(
      platform::URL::URLWithString(ServiceHosts::current().adminServiceBase() + "index/index"));
  request->setDefaultResponseEncoding(utf8());
  request->setResponseEncoding(utf8());
  request->setDelegate(shared_from_this());
  request->startSynchronous();
  if (request->error()) return;

  // JSON nulls are read as empty values, so the field reads below see empty text instead of null.
  const platform::Value reply = parseReplyNullsAsEmpty(request->responseString());
  if (replyInteger(replyField(reply, "status")) != 1) return;
  auto images = platform::Array::make();
  if (auto entries = replyField(reply, "data").asArray()) {
    for (const auto& entry : *entries) {
      // Only entries whose MA_Terminal is 0 are kept; each is stored as the text form of its
      // MA_image.
      if (replyInteger(replyField(entry, "MA_Terminal")) != 0) continue;
      images->addObject(platform::Value(platform::format("%@", replyField(entry, "MA_image"))));
    }
  }
  arr_images_ = images;
}

void AppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(platform::Application&,
                                                                              const platform::Data& deviceToken) {
  // Drops the angle brackets and spaces of the data's description; for example, a description such
  // as <0a1b 2c3d> becomes 0a1b2c3d.
  std::string token;
  for (char c : platform::Value(deviceToken).description()) {
    if (c != '<' && c != '>' && c != ' ') token += c;
  }
  Unity::saveDeviceTokenToCachePath(token);
}

void AppDelegate::applicationDidReceiveRemoteNotification(platform::Application& application,
                                                          const platform::DictionaryRef& userInfo) {
  // The payload is stored for every notification, but the detail is fetched only when aps.PushType
  // is 1.
  pushUserInfo_ = userInfo;
  if (application.applicationIconBadgeNumber() > 0) application.setApplicationIconBadgeNumber(0);
  if (replyInteger(replyField(platform::Value(apsOf(userInfo)), "PushType")) == 1) fetchNotificationDetail(userInfo);
}

void AppDelegate::fetchNotificationDetail(const platform::DictionaryRef& payload) {
  // Posts the payload's aps.Id to the detail endpoint and waits at most kNotificationDetailTimeout
  // (20 s).
  auto request = WireFormDataRequest::requestWithURL(ReqUrl::getDetailIssueInfoURL());
  request->setTimeOutSeconds(kNotificationDetailTimeout);
  request->setDefaultResponseEncoding(utf8());
  // The payload's "Id" is passed on as it came; a number is sent in decimal.
  ReqProtocol::postDetailIssueInfo(*request, platform::format("%@", replyField(platform::Value(apsOf(payload)), "Id")));
  // Weak references, so the completion block keeps neither the delegate nor the request alive.
  std::weak_ptr<AppDelegate> weakSelf = weak_from_this();
  std::weak_ptr<WireFormDataRequest> weakRequest = request;
  request->setCompletionBlock([weakSelf, weakRequest] {
    auto self = weakSelf.lock();
    auto finished = weakRequest.lock();
    if (!self || !finished) return;
    const platform::Value reply = JSONValue(finished->responseString());
    // Only a reply whose query.run_number is 1 replaces pushUserInfoNew_ with its "Info" field and
    // posts the two notifications, in that order.
    if (replyInteger(replyField(replyField(reply, "query"), "run_number")) != 1) return;
    self->pushUserInfoNew_ = {};
    self->pushUserInfoNew_ = replyField(reply, "Info");
    auto center = platform::NotificationCenter::defaultCenter();
    center->postNotificationName("addRedPointHint");
    center->postNotificationName("receiveTheRemoteNotification");
  });
  // A failed detail request changes no state.
  request->setFailedBlock([] {});
  request->startAsynchronous();
}

void AppDelegate::applicationDidBecomeActive(platform::Application& application) {
  // With remote notifications turned off, every activation steps the poll, because no push will
  // report new replies.
  if (application.enabledRemoteNotificationTypes() == platform::kRemoteNotificationTypeNone) {
    pendingRepliesPollStep();
  }
  // The launch payload's detail is fetched once; otherwise a non-zero badge is cleared and the
  // poll is stepped.
  if (isNofityComing_) {
    fetchNotificationDetail(pushUserInfo_);
    isNofityComing_ = false;
  } else if (application.applicationIconBadgeNumber() > 0) {
    application.setApplicationIconBadgeNumber(0);
    pendingRepliesPollStep();
  }
}

void AppDelegate::pendingRepliesPollStep() {
  // The first call waits kPendingRepliesActivationDelay (2 s) before posting; every later call
  // posts at once.
  if (isFirstInApp_) {
    delayhandleThePassOverNotifys();
    return;
  }
  platform::RunLoop::performAfterDelay(this, "delayhandleThePassOverNotifys", {}, kPendingRepliesActivationDelay,
                                       [this] { delayhandleThePassOverNotifys(); });
  isFirstInApp_ = true;
}

void AppDelegate::delayhandleThePassOverNotifys() {
  platform::NotificationCenter::defaultCenter()->postNotificationName(kPassOverNotification);
}

// Reply URLs of the Tribu login service go to TribClient; every other URL goes to IraveziOAuth.
std::optional<bool> AppDelegate::applicationOpenURL(platform::Application&, const platform::URL& url,
                                                    const std::string&, const platform::Value&) {
  // The platform calls only this method when it exists, so it hands the
  // Tribu client's replies on as well as the Pim ones.
  if (TribLoginService::sharedTribLoginService().isReplyURL(url)) return TribClient::handleOpenURL(url);
  return IraveziOAuth::HandleOpenURL(url);
}

// This older entry point hands every URL to TribClient only.
std::optional<bool> AppDelegate::applicationHandleOpenURL(platform::Application&, const platform::URL& url) {
  return TribClient::handleOpenURL(url);
}

}  // namespace talvenor
