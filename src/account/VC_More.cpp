// The settings tab's views, its load, the account lines, the entries and
// the dots. The cache, the version check and the feedback replies are in
// VC_More_cache.cpp, VC_More_version.cpp and VC_More_replies.cpp.
#include "account/VC_More.h"

#include "account/AboutViewController.h"
#include "account/AccountScreenParts.h"
#include "account/IssueFeedBackViewController.h"
#include "account/VC_Register.h"
#include "account/VC_Login.h"
#include "account/VC_TextPages.h"
#include "shell/AppShellHost.h"
#include "shell/CustomNavigationBar.h"
#include "shell/Unity.h"
#include "net/ServiceHosts.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/text.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "store/TalvenorClient.h"

namespace talvenor {

namespace {

// Height of each settings entry; the four entries in v_main take 37, 37 and 37 points, and the
// last takes the remaining 149 - 111 = 38.
constexpr double kEntryHeight = 37;

// Always adds the label to the parent, so callers keep the pointer only when they change the text
// later.
std::shared_ptr<platform::Label> addLabel(platform::View& parent, platform::Rect frame, const std::string& text = "") {
  auto label = std::make_shared<platform::Label>(frame);
  label->setText(text);
  parent.addSubview(label);
  return label;
}

}  // namespace

VC_More::VC_More(std::string nibName) : nibName_(std::move(nibName)) { setTitle("我的账户"); }

// Observers and delayed performs were registered with this screen as the key, so both are dropped
// here and none reaches a freed screen.
VC_More::~VC_More() {
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
  platform::RunLoop::cancelPreviousPerformRequests(this);
}

// The weak copies that the observers capture are taken from this pointer.
std::shared_ptr<VC_More> VC_More::self() { return Responder::self<VC_More>(); }

// Builds every view in code; the account header, the signed-out and signed-in lines, the entries
// and the tab strip share one scroll view so they scroll together.
void VC_More::buildViews() {
  const double screenHeight = platform::Screen::mainScreen().bounds().size.height;
  v_navbar = std::make_shared<platform::View>(platform::Rect(0, 0, 320, 48));
  // The main area fills the screen less the 48-point bar and a 49-point bottom bar.
  v_allmain = std::make_shared<platform::View>(platform::Rect(0, 48, 320, screenHeight - 48 - 49));
  view()->addSubview(v_navbar);
  view()->addSubview(v_allmain);
  auto scroll = std::make_shared<platform::ScrollView>(platform::Rect(0, 0, 320, v_allmain->frame().size.height));
  scroll->setTag(kScrollViewTag);
  v_allmain->addSubview(scroll);

  auto account = std::make_shared<platform::View>(platform::Rect(0, 0, 320, 100));
  scroll->addSubview(account);
  userTypeStateLabel = addLabel(*account, platform::Rect(20, 10, 90, 30));
  userInfoLabel = addLabel(*account, platform::Rect(110, 10, 200, 30));
  // logoutBtn overlaps loginBtn and regBtn at the same y; showAccount keeps only logoutBtn
  // visible.
  logoutBtn = addTapButton<VC_More>(*this, *account, platform::Rect(20, 56, 280, 36), "登录/切换账号",
                                    [](VC_More& screen) { screen.btn_logoOutClicked(); });
  loginBtn = addTapButton<VC_More>(*this, *account, platform::Rect(20, 56, 135, 36), "登录",
                                   [](VC_More& screen) { screen.btn_login(); });
  regBtn = addTapButton<VC_More>(*this, *account, platform::Rect(165, 56, 135, 36), "注册",
                                 [](VC_More& screen) { screen.btn_register(); });
  // The signed-out line (label and two buttons) and the signed-in line (lab_login and btn_logoout)
  // share y 100, and showAccount hides one of them.
  lab_noLogin = addLabel(*scroll, platform::Rect(20, 100, 150, 20), "您还没有登录");
  btn_username = addTapButton<VC_More>(*this, *scroll, platform::Rect(170, 100, 60, 20), "立即登录",
                                       [](VC_More& screen) { screen.btn_login(); });
  btn_registerLine = addTapButton<VC_More>(*this, *scroll, platform::Rect(240, 100, 60, 20), "立即注册",
                                           [](VC_More& screen) { screen.btn_register(); });
  lab_login = addLabel(*scroll, platform::Rect(20, 100, 200, 20));
  btn_logoout = addTapButton<VC_More>(*this, *scroll, platform::Rect(230, 100, 70, 20), "切换账号",
                                      [](VC_More& screen) { screen.btn_logoOutClicked(); });

  // v_main starts at y 122, and showAccount moves it to 152 when signed out, carrying its entries
  // with it.
  v_main = std::make_shared<platform::View>(platform::Rect(0, 122, 320, 149));
  scroll->addSubview(v_main);
  aboutBtn = addTapButton<VC_More>(*this, *v_main, platform::Rect(0, 0, 320, kEntryHeight), "关于我们",
                                   [](VC_More& screen) { screen.btn_about(); });
  helpBtn = addTapButton<VC_More>(*this, *v_main, platform::Rect(0, kEntryHeight, 320, kEntryHeight), "使用帮助",
                                  [](VC_More& screen) { screen.btn_help(); });
  // The version entry's tag lets the dot methods and the version label lookup find it.
  auto version = addEntry(*v_main, 2 * kEntryHeight, kEntryHeight, "检查更新", [](VC_More& screen) { screen.btn_update(); });
  version->setTag(kVersionEntryTag);
  // The entry's first subview is the tap button that addEntry added, so that button is the
  // version-check button.
  checkSoftBtn = std::static_pointer_cast<platform::Button>(version->subviews().front());
  // The version label sits inside the version entry; viewDidLoad finds it by tag to show the
  // bundle version.
  addLabel(*version, platform::Rect(120, 8, 170, 20))->setTag(kVersionLabelTag);
  // The feedback entry takes the rest of v_main: 149 - 3 × 37 = 38 points.
  addEntry(*v_main, 3 * kEntryHeight, 149 - 3 * kEntryHeight, "意见反馈",
           [](VC_More& screen) { screen.gotoTheIssueFeedBackViewController(); })
      ->setTag(kFeedbackEntryTag);
  // The clear-cache entry sits outside v_main at y 290, so showAccount does not move it.
  auto clear = addEntry(*scroll, 290, kEntryHeight, "清空缓存", [](VC_More& screen) { screen.clearCacheBtnPressed(); });
  cacheSizeLabel = addLabel(*clear, platform::Rect(120, 8, 170, 20));
  const char* titles[] = {"题库", "我的", "账户"};
  for (int i = 0; i < 3; ++i) {
    // Tags 101 to 103 map to tab indexes 0 to 2 in btn_tabSelected.
    const int tag = 101 + i;
    tabButtons[i] = addTapButton<VC_More>(*this, *scroll, platform::Rect(30 + 90 * i, 350, 80, 30), titles[i],
                                          [tag](VC_More& screen) { screen.btn_tabSelected(tag); });
    tabButtons[i]->setTag(tag);
  }
}

// Wraps a full-width tap button in a holder view so a dot or label can sit beside the title;
// returns the holder, not the button.
std::shared_ptr<platform::View> VC_More::addEntry(platform::View& parent, double y, double height,
                                                  const std::string& title, std::function<void(VC_More&)> action) {
  auto entry = std::make_shared<platform::View>(platform::Rect(0, y, 320, height));
  addTapButton<VC_More>(*this, *entry, platform::Rect(0, 0, 320, height), title, std::move(action));
  parent.addSubview(entry);
  return entry;
}

// Order matters: the views must exist before the layout, showAccount and the tag lookups below.
void VC_More::viewDidLoad() {
  BaseViewController::viewDidLoad();
  baseView()->setBackgroundColor(Unity::getBackColor());
  baseView()->addSubview(
      CustomNavigationBar::create(platform::Rect(0, -20, 320, 68), "title_background.png", "我的账户", "", "", "", ""));
  buildViews();
  layOutForSystemVersion(*view(), *v_navbar, *v_allmain, v_allmain->frame().size.height);

  auto center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<VC_More> weak = self();
  // Each observer captures the screen weakly and is keyed by this, so the destructor's
  // removeObserver drops them all.
  auto observe = [&](const char* name, std::function<void(VC_More&, const platform::Notification&)> action) {
    center->addObserver(this, name, nullptr, [weak, action](const platform::Notification& notification) {
      if (auto screen = weak.lock()) action(*screen, notification);
    });
  };
  // LoginSuccess carries the user in userInfo; updateUI falls back to the stored record when it
  // names nobody.
  observe("LoginSuccess", [](VC_More& screen, const platform::Notification& n) { screen.updateUI(n.userInfo); });
  view()->setBackgroundColor(platform::Color::fromRGB255(242, 242, 242));

  const platform::DictionaryRef record = TalvenorClient::readUserinfo();
  const std::string name = record ? record->stringForKey("user_name") : std::string();
  // A stored name means signed in; an empty or missing record shows the temporary-account line
  // instead.
  showAccount(name, !name.empty(), false);

  // Found by the tag that buildViews gave it.
  auto scroll = std::dynamic_pointer_cast<platform::ScrollView>(view()->viewWithTag(kScrollViewTag));
  // The content is 550 points tall and the frame is the window height less 88, so a 568-point
  // window gives 480 and the lower entries scroll into view.
  scroll->setContentSize(platform::Size{view()->bounds().size.width, 550});
  auto window = platform::Application::sharedApplication()->keyWindow();
  platform::Rect frame = scroll->frame();
  frame.size.height = (window ? window->bounds().size.height : platform::Screen::mainScreen().bounds().size.height) - 88;
  scroll->setFrame(frame);

  // The size is computed once now and again on each calculateTheCacheSize notification.
  calculateTheCacheSize();
  observe("calculateTheCacheSize", [](VC_More& screen, const platform::Notification&) { screen.calculateTheCacheSize(); });
  auto versionLabel = std::dynamic_pointer_cast<platform::Label>(view()->viewWithTag(kVersionLabelTag));
  versionLabel->setText(platform::format(
      "（当前版本：%@）", platform::Bundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion")));
  versionLabel->setTextColor(Unity::getTextColor());
  cacheSizeLabel->setTextColor(Unity::getTextColor());
  // The version check starts on load, after the label already shows the bundle version.
  autoCheckSoftwareVersion();
  observe("handleThePassOverNotifys",
          [](VC_More& screen, const platform::Notification&) { screen.handleThePassOverNotifys(); });
  observe("receiveTheRemoteNotification",
          [](VC_More& screen, const platform::Notification&) { screen.receiveTheRemoteNotification(); });
}

void VC_More::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The third tab shows as selected on every appearance.
  for (int i = 0; i < 3; ++i) tabButtons[i]->setSelected(i == 2);
}

// ---- Account lines ----

bool VC_More::isTemporaryAccountName(const std::string& name) {
  // A temporary name is at least 16 UTF-16 units long, starts with "tv" and ends with "@" plus the
  // current host's mail domain; all three must hold.
  const std::string ending = "@" + ServiceHosts::current().accountMailDomain();
  return platform::utf16Length(name) >= 16 && name.starts_with("tv") && name.ends_with(ending);
}

// Always shows the signed-in state, whatever name is found.
void VC_More::updateUI(const platform::DictionaryRef& userInfo) {
  std::string name = userInfo ? userInfo->stringForKey("username") : std::string();
  if (name.empty()) {
    // A sign-in that names nobody (a Tribu one): the record says who it is.
    const platform::DictionaryRef record = TalvenorClient::readUserinfo();
    name = record ? record->stringForKey("user_name") : std::string();
  }
  // fromNotification makes lab_login show the prefixed form of the name.
  showAccount(name, true, true);
}

void VC_More::showAccount(const std::string& name, bool signedIn, bool fromNotification) {
  lab_noLogin->setHidden(signedIn);
  btn_username->setHidden(signedIn);
  btn_registerLine->setHidden(signedIn);
  lab_login->setHidden(!signedIn);
  btn_logoout->setHidden(!signedIn);
  // loginBtn and regBtn are hidden in both states, while logoutBtn and userInfoLabel always show.
  loginBtn->setHidden(true);
  regBtn->setHidden(true);
  logoutBtn->setHidden(false);
  userInfoLabel->setHidden(false);
  platform::Rect main = v_main->frame();
  // Signed out, the entries sit 30 points lower: at 152 instead of 122.
  main.origin.y = signedIn ? 122 : 152;
  v_main->setFrame(main);
  if (!signedIn) {
    // The first start's temporary account is still being registered.
    userTypeStateLabel->setText("临时账号：");
    auto host = AppShellHost::current();
    // With no host, the label is emptied rather than left showing an earlier name.
    userInfoLabel->setText(host ? host->userName() : std::string());
    return;
  }
  lab_login->setText(fromNotification ? platform::format("我的账户：%@", name) : name);
  userInfoLabel->setText(name);
  // A temporary account keeps the type label and the name's position.
  if (isTemporaryAccountName(name)) {
    userTypeStateLabel->setText("临时账号：");
    return;
  }
  // A regular account clears the type label and moves the name label down to y 20.
  userTypeStateLabel->setText("");
  platform::Rect frame = userInfoLabel->frame();
  frame.origin.y = 20;
  userInfoLabel->setFrame(frame);
}

// ---- Entries ----

void VC_More::btn_login() {
  Unity::pushToViewControllerCurrentViewController(self(), std::make_shared<VC_Login>(VC_Login::kSettingsLayout), true,
                                                   {});
}

// Pushes onto this screen's own navigation controller, unlike the other entries; with no
// navigation controller nothing happens.
void VC_More::btn_register() {
  if (auto navigation = navigationController()) navigation->pushViewController(std::make_shared<VC_Register>(), true);
}

void VC_More::btn_about() {
  Unity::pushToViewControllerCurrentViewController(self(), std::make_shared<AboutViewController>(), true, {});
}

void VC_More::btn_help() {
  Unity::pushToViewControllerCurrentViewController(self(), std::make_shared<VC_Help>(), true, {});
}

void VC_More::btn_tabSelected(int tag) {
  // Tags outside 101 to 103 are ignored, so only indexes 0 to 2 can be selected.
  if (tag < 101 || tag > 103) return;
  for (int i = 0; i < 3; ++i) tabButtons[i]->setSelected(101 + i == tag);
  if (auto tabs = tabBarController()) tabs->setSelectedIndex(static_cast<std::size_t>(tag - 101));
}

void VC_More::dimissAlertViewAnimation(CustomAlertView& alert) {
  // The blocks hold the alert view, so it stays alive until the fade ends and is then removed.
  auto shown = std::static_pointer_cast<platform::View>(alert.shared_from_this());
  platform::View::animateWithDuration(
      0.3, [shown] { shown->setAlpha(0); }, [shown](bool) { shown->removeFromSuperview(); });
}

void VC_More::btn_Sure_Clicked(platform::Button&, CustomAlertView& alert) { dimissAlertViewAnimation(alert); }

void VC_More::btn_Cancel_Clicked(platform::Button&, CustomAlertView& alert) { dimissAlertViewAnimation(alert); }

// ---- Dots ----

std::shared_ptr<platform::View> VC_More::entry(int tag) { return view()->viewWithTag(tag); }

// Adds a 6-point red dot to the tagged entry; when the entry is missing or already has a dot, it
// returns false and posts nothing, so repeated calls post addRedPointHint once.
bool VC_More::addDot(int entryTag) {
  auto holder = entry(entryTag);
  if (!holder || holder->viewWithTag(kDotTag)) return false;
  const platform::Size size = holder->bounds().size;
  // The dot sits 33 points from the right edge, centred vertically: on a 320 × 37 entry it lands
  // at x 287, y 14.5.
  auto dot = std::make_shared<platform::View>(platform::Rect(size.width - 33, size.height / 2 - 4, 6, 6));
  dot->setBackgroundColor(platform::Color::fromRGBA(1, 0, 0, 1));
  dot->layer().setCornerRadius(3);
  dot->setTag(kDotTag);
  holder->addSubview(dot);
  platform::NotificationCenter::defaultCenter()->postNotificationName("addRedPointHint");
  return true;
}

// Removes the entry's dot, then posts removeRedPintHint only if the other entry has no dot either,
// so the tab hint stays while any dot remains.
bool VC_More::removeDot(int entryTag) {
  auto holder = entry(entryTag);
  if (holder) {
    // viewWithTag can return the holder itself when the holder carries the tag, so that case is
    // skipped.
    if (auto dot = holder->viewWithTag(kDotTag); dot && dot != holder) dot->removeFromSuperview();
  }
  // The version tag pairs with feedback and feedback pairs with version; any other tag also pairs
  // with feedback.
  const int other = entryTag == kFeedbackEntryTag ? kVersionEntryTag : kFeedbackEntryTag;
  auto otherHolder = entry(other);
  if (otherHolder && otherHolder->viewWithTag(kDotTag)) return false;
  platform::NotificationCenter::defaultCenter()->postNotificationName("removeRedPintHint");
  return true;
}

// The four hint methods map the feedback and version entries onto addDot and removeDot, and the
// returned flags are dropped.
void VC_More::addRedPointHint() { addDot(kFeedbackEntryTag); }

void VC_More::removeRedPintHint() { removeDot(kFeedbackEntryTag); }

void VC_More::addRedPointHintNew() { addDot(kVersionEntryTag); }

void VC_More::removeRedPintHintNew() { removeDot(kVersionEntryTag); }

}  // namespace talvenor
