// AppDelegate: the application delegate. It runs the launch sequence
// (remote-notification registration, the pending-reply poll, the temporary
// account, the window, the introduction images, the root controller, the
// advertisement list), keeps the state of remote notifications (replies to
// the user's feedback), hands opened URLs to the sign-in SDKs, shows the
// advertisements on their schedule, and holds the few shared objects that
// screens reach through getInstance().
//
// Thread safety: main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/AppShellHost.h"
#include "net/WireHTTPRequestDelegate.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/date.h"
#include "platform/foundation/value.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/application.h"

namespace talvenor {

namespace platform {
class Button;
class Image;
class ImageView;
class Timer;
class ViewController;
class Window;
}  // namespace platform

class CustomTabBarView;
class RemoteImageManager;
class STMainViewController;
class TBar_Templet;
class TemporaryAccount;
class WireHTTPRequest;

// The user default that reads "NOT" once the introduction has been shown.
inline constexpr const char* kIsFirstDefaultsKey = "isfirst";
inline constexpr const char* kIntroductionShownValue = "NOT";

// Window tags of the advertisement overlay.
inline constexpr int kAdvertContainerTag = 11;
inline constexpr int kAdvertDimmingTag = 12;

class AppDelegate final : public platform::ApplicationDelegate,
                          public AppShellHost,
                          public WireHTTPRequestDelegate,
                          public std::enable_shared_from_this<AppDelegate> {
 public:
  static constexpr double kPendingRepliesLaunchDelay = 5.0;      // seconds
  static constexpr double kPendingRepliesActivationDelay = 2.0;  // seconds
  static constexpr double kNotificationDetailTimeout = 20.0;     // seconds

  AppDelegate();
  ~AppDelegate() override;

  // The running application's delegate when it is an AppDelegate.
  static std::shared_ptr<AppDelegate> getInstance();
  // The window's root controller.
  std::shared_ptr<TBar_Templet> getTbarController() const;
  bool isSingleTask() const;
  static long calculateAgeFromDate(platform::Date from, platform::Date to);

  // ---- Application life cycle ----
  bool applicationDidFinishLaunchingWithOptions(platform::Application& application,
                                                const platform::DictionaryRef& launchOptions) override;
  void applicationDidBecomeActive(platform::Application& application) override;
  std::optional<bool> applicationOpenURL(platform::Application& application, const platform::URL& url,
                                         const std::string& sourceApplication,
                                         const platform::Value& annotation) override;
  std::optional<bool> applicationHandleOpenURL(platform::Application& application, const platform::URL& url) override;
  void applicationDidRegisterForRemoteNotificationsWithDeviceToken(platform::Application& application,
                                                                   const platform::Data& deviceToken) override;
  void applicationDidReceiveRemoteNotification(platform::Application& application,
                                               const platform::DictionaryRef& userInfo) override;

  // ---- Launch steps ----
  // Registers the temporary account (a fresh name, then the first attempt).
  void handleTheFirstLoginTheAppCountIssue();
  // Fetches the introduction images synchronously into arr_images.
  void getImages();
  // Posts "handleThePassOverNotifys".
  void delayhandleThePassOverNotifys();

  // ---- Advertisements ----
  void getADs();
  void requestFinished(WireHTTPRequest& request) override;
  void requestFailed(WireHTTPRequest& request) override;
  // Schedules an advertisement record: its repeating timer and a first try.
  void CreateTimer(const platform::Value& record);
  // Shows the record's overlay when its image is in memory and no overlay
  // shows.
  void addCustomADView(const platform::Value& record);
  void AddImageForImageView(const std::shared_ptr<platform::Image>& image);
  static platform::Size updateTheImageSize(const platform::Image& image);
  void OPenTheURl();
  void CloseWebView();
  // How often the advertisement with that id has been shown (this process
  // or before, as stored).
  int shownCount(const std::string& advertId) const;
  bool hasRepeatingTimer(const std::string& advertId) const;
  // The repeating timers running for that advertisement (one at most).
  int repeatingTimerCount(const std::string& advertId) const;

  // ---- AppShellHost ----
  std::shared_ptr<platform::ViewController> allControllController() const override;
  void setAllControllController(const std::shared_ptr<platform::ViewController>& controller) {
    allControllController_ = controller;
  }

  // ---- Accessors screens use ----
  std::shared_ptr<platform::Window> window() const { return window_; }
  std::shared_ptr<platform::View> myCustomTabBar() const override;
  std::shared_ptr<platform::ScrollView> pageScrollView() const override;
  const std::string& str_examid() const override { return str_examid_; }
  void setStr_examid(std::string id) override { str_examid_ = std::move(id); }
  // The tab bar as its own class, for the tab container.
  std::shared_ptr<CustomTabBarView> customTabBar() const { return myCustomTabBar_.lock(); }
  void setMyCustomTabBar(const std::shared_ptr<CustomTabBarView>& bar) { myCustomTabBar_ = bar; }
  std::shared_ptr<platform::ViewController> mainViewController() const override;
  void changePageUseIndex(long index) override;
  void seleteTabIndex(long index) override;
  void changeTheFirstSelectedBtnToMyeBookColumn() override;
  void uncoverPage(long index) override;
  void setMainViewController(std::shared_ptr<STMainViewController> c) { mainViewController_ = std::move(c); }
  const std::string& userName() const override;
  platform::DictionaryRef pushUserInfo() const override { return pushUserInfo_; }
  void setPushUserInfo(platform::DictionaryRef info) override { pushUserInfo_ = std::move(info); }
  platform::Value pushUserInfoNew() const override { return pushUserInfoNew_; }
  void setPushUserInfoNew(platform::Value info) { pushUserInfoNew_ = std::move(info); }
  platform::ArrayRef arr_images() const { return arr_images_; }
  platform::ArrayRef arr_Advertising() const { return arr_Advertising_; }
  platform::DictionaryRef dictionary() const { return dictionary_; }
  bool isNofityComing() const { return isNofityComing_; }
  std::shared_ptr<TemporaryAccount> temporaryAccount() const { return temporaryAccount_; }
  std::shared_ptr<WireHTTPRequest> getAds_request() const { return getAds_request_; }

 private:
  void pendingRepliesPollStep();
  void fetchNotificationDetail(const platform::DictionaryRef& payload);
  void handleAdvertisementList(WireHTTPRequest& request);
  void scheduleFirstShowing(const platform::DictionaryRef& record);
  void fallBackToStoredAdvertisements();
  void stopRepeatingTimer(const std::string& advertId);

  // Advertisements.
  std::shared_ptr<WireHTTPRequest> getAds_request_;
  std::shared_ptr<platform::Button> btn_;
  std::map<std::string, int> countById_;  // shown-count per advertisement id
  std::string sum_;                       // stored shown-count read back last
  int the_num_ = 0;
  std::shared_ptr<RemoteImageManager> manager_;
  std::shared_ptr<platform::ImageView> btn_imageView_;
  std::map<std::string, std::vector<std::shared_ptr<platform::Timer>>> repeatingTimers_;  // per advertisement id
  std::vector<std::shared_ptr<platform::Timer>> firstShowingTimers_;

  bool isFirstInApp_ = false;
  bool isNofityComing_ = false;
  platform::ArrayRef arr_images_;
  platform::ArrayRef arr_Advertising_;
  std::string str_examid_;
  platform::DictionaryRef dictionary_;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<STMainViewController> mainViewController_;
  std::weak_ptr<CustomTabBarView> myCustomTabBar_;
  std::weak_ptr<platform::ViewController> allControllController_;
  platform::DictionaryRef pushUserInfo_;
  platform::Value pushUserInfoNew_;
  platform::ArrayRef selectedAttentionArr_;
  std::shared_ptr<TemporaryAccount> temporaryAccount_;
};

}  // namespace talvenor
