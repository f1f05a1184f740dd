// VC_More: the settings tab ("我的账户"). It shows the account in use (and
// whether it is the temporary one the application registered by itself),
// the application's version and the size of the image caches, and leads to
// the login and sign-up screens, the about and help pages, the version
// check, the feedback replies or form, and the clearing of the caches. It
// owns the tab's two red dots: one on the version entry (tag 2123) when
// the store offers a newer version, one on the feedback entry (tag 1003)
// while replies are listed; "addRedPointHint"/"removeRedPintHint" tell the
// tab bar to show its own dot while either is there.
//
// Feedback replies (VC_More_replies.cpp) come from a poll of the web host
// with the device token (on "handleThePassOverNotifys") and from pushed
// replies ("receiveTheRemoteNotification"); the feedback entry shows the
// newest unread one in an overlay, and closing it sends the read receipt
// for that reply, which then leaves the list. Without a stored device token
// neither poll nor receipt is sent. A failed poll is tried once more after
// 30 s; a new poll replaces a retry that waits.
//
// The cache size is measured (VC_More_cache.cpp) on a global queue, one
// measurement at a time; clearing empties the image caches' folders (not
// their subfolders) and deletes every "*.zip" under Library/Caches, never
// following a symbolic link out of it.
//
// The version check (VC_More_version.cpp) offers only a newer store
// version when both are dotted numbers, and opens only an http or https
// store page.
//
// The views are built in code. Thread safety: main thread only, except the
// measuring and deleting blocks, which touch only files.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/FeedBackRemindViews.h"
#include "shell/BaseViewController.h"
#include "shell/CustomAlertView.h"
#include "shell/STDialogView.h"
#include "platform/foundation/collections.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"

namespace talvenor {

class WireFormDataRequest;

class VC_More : public BaseViewController,
                public CustomAlertViewDelegate,
                public STDialogViewDelegate,
                public IssueFeedBackRemindViewDelegate,
                public platform::AlertViewDelegate {
 public:
  static constexpr int kScrollViewTag = 333;
  static constexpr int kVersionLabelTag = 379;
  static constexpr int kVersionEntryTag = 2123;
  static constexpr int kFeedbackEntryTag = 1003;
  static constexpr int kDotTag = 556;
  static constexpr int kUpgradeFoundAlertTag = 1001;   // after the automatic check
  static constexpr int kUpgradeCheckedAlertTag = 1002;  // after the manual check
  static constexpr int kOverlayTag = 1;
  static constexpr double kLookupTimeout = 10;     // seconds
  static constexpr double kRepliesTimeout = 20;    // seconds
  static constexpr double kPollRetryDelay = 30;    // seconds

  explicit VC_More(std::string nibName = "MySTViewController5.21");
  ~VC_More() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // ---- Account lines ----
  // Whether the name is the temporary account's: at least 16 characters,
  // "tv" first and "@" with the configured mail domain last.
  static bool isTemporaryAccountName(const std::string& name);
  void updateUI(const platform::DictionaryRef& userInfo);

  // ---- Entries ----
  void btn_login();
  void btn_logoOutClicked() { btn_login(); }
  void btn_register();
  void btn_about();
  void btn_help();
  void btn_update();
  void gotoTheIssueFeedBackViewController();
  void clearCacheBtnPressed();
  void btn_tabSelected(int tag);

  // ---- Cache ----
  void calculateTheCacheSize();
  bool isCalculateSizeComplete() const { return isCalculateSizeComplete_; }
  // Deletes the files directly in the folder (not its subfolders).
  static void removeFilesUnderFolderPath(const std::string& folder);
  // Deletes every "*.zip" below the folder, at any depth, without
  // following symbolic links.
  static void removeCacheBooks(const std::string& folder);

  // ---- Version ----
  void autoCheckSoftwareVersion();
  const std::optional<std::string>& trackViewUrl() const { return trackViewUrl_; }
  const std::optional<std::string>& releaseNotes() const { return releaseNotes_; }

  // ---- Dots ----
  void addRedPointHint();
  void removeRedPintHint();
  void addRedPointHintNew();
  void removeRedPintHintNew();

  // ---- Feedback replies ----
  void handleThePassOverNotifys();
  void receiveTheRemoteNotification();
  void addIssueFeedBackRemindView(const platform::DictionaryRef& record);
  const std::vector<platform::DictionaryRef>& issuesArr() const { return issues_; }
  int showIssueCnt() const { return showIssueCnt_; }
  // The overlay shown, or nullptr.
  std::shared_ptr<IssueFeedBackRemindView> remindView() const { return remindView_.lock(); }

  // Delegates
  void dialogView(STDialogView& dialog, int button) override;
  void alertViewClickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) override;
  void btn_Sure_Clicked(platform::Button& button, CustomAlertView& alert) override;
  void btn_Cancel_Clicked(platform::Button& button, CustomAlertView& alert) override;
  void iHaveReadTheContentClicked(IssueFeedBackRemindView& view) override;
  // Fades the alert out over 0.3 s, then removes it.
  static void dimissAlertViewAnimation(CustomAlertView& alert);
  void gotoSeeSee(IssueFeedBackRemindView&) override {}

  // ---- Views ----
  std::shared_ptr<platform::View> v_navbar;
  std::shared_ptr<platform::View> v_allmain;
  std::shared_ptr<platform::View> v_main;
  std::shared_ptr<platform::Button> tabButtons[3];
  std::shared_ptr<platform::Label> lab_noLogin;
  std::shared_ptr<platform::Button> btn_username;
  std::shared_ptr<platform::Button> btn_registerLine;  // the nib's btn_register outlet
  std::shared_ptr<platform::Label> lab_login;
  std::shared_ptr<platform::Button> btn_logoout;
  std::shared_ptr<platform::Label> userInfoLabel;
  std::shared_ptr<platform::Label> userTypeStateLabel;
  std::shared_ptr<platform::Button> loginBtn;
  std::shared_ptr<platform::Button> regBtn;
  std::shared_ptr<platform::Button> logoutBtn;
  std::shared_ptr<platform::Button> aboutBtn;
  std::shared_ptr<platform::Button> helpBtn;
  std::shared_ptr<platform::Button> checkSoftBtn;
  std::shared_ptr<platform::Label> cacheSizeLabel;

 private:
  std::shared_ptr<VC_More> self();
  void buildViews();
  // An entry of the list: a view holding a button with the title across it,
  // where the entry's own labels and dot go.
  std::shared_ptr<platform::View> addEntry(platform::View& parent, double y, double height, const std::string& title,
                                           std::function<void(VC_More&)> action);
  void showAccount(const std::string& name, bool signedIn, bool fromNotification);
  std::shared_ptr<platform::View> entry(int tag);
  bool addDot(int entryTag);
  bool removeDot(int entryTag);
  void lookUpVersion(bool manual);
  void versionLookedUp(const platform::Value& reply, bool manual);
  void showUpgradeAlert(int tag, const std::optional<std::string>& message);
  void openStorePage();
  void pollFinished(const platform::Value& reply);
  void pollFailed();
  bool listReply(const platform::DictionaryRef& record);
  void sendReadReceipt(const platform::DictionaryRef& record);

  std::string nibName_;
  bool isCalculateSizeComplete_ = true;
  std::optional<std::string> trackViewUrl_;
  std::optional<std::string> releaseNotes_;
  std::vector<platform::DictionaryRef> issues_;
  int showIssueCnt_ = 0;
  platform::DictionaryRef shownRecord_;
  std::weak_ptr<IssueFeedBackRemindView> remindView_;
  std::shared_ptr<WireFormDataRequest> manualLookup_;
  std::shared_ptr<WireFormDataRequest> autoLookup_;
  std::shared_ptr<WireFormDataRequest> poll_;
};

}  // namespace talvenor
