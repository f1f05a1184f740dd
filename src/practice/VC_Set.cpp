/*
 * Builds the display-settings screen in code and keeps three chosen strings (text size, text
 * colour, background) that follow the selected option button of each group. Each option tap, the
 * defaults button and the sample page's finished load all go through choose, which updates one
 * string and the group's selection, and then setTheWebView, which previews the three strings on
 * the page. The stored values are chosen once in viewDidLoad and again when the page finishes
 * loading. Only the confirm button writes the strings to the user record. Every way out goes
 * through leave, which pops the screen.
 */
#include "practice/VC_Set.h"

#include "shell/AppShellHost.h"
#include "shell/Unity.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/timer.h"
#include "platform/ui/device.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "practice/DisplaySettings.h"
#include "store/TalvenorClient.h"

namespace talvenor {

using platform::Rect;

namespace {

constexpr double kBarHeight = 48;
constexpr double kOptionsHeight = 150;

// Any base other than the text size or text colour base maps to the background setting.
const DisplaySetting& settingOf(int tagBase) {
  if (tagBase == VC_Set::kTextSizeTagBase) return kTextSizeSetting;
  if (tagBase == VC_Set::kTextColourTagBase) return kTextColourSetting;
  return kBackgroundSetting;
}

// A 90 x 40 option button, its tag telling choose which value of the group it stands for.
std::shared_ptr<platform::Button> optionButton(const std::string& title, int tag, double x, double y) {
  auto button = std::make_shared<platform::Button>(platform::ButtonType::Custom, Rect(x, y, 90, 40));
  button->setTitle(title, platform::kControlStateNormal);
  button->setTag(tag);
  return button;
}

// An 80 x 40 bar button 4 points from the top of a 48-point bar, with a white title.
std::shared_ptr<platform::Button> barButton(const std::string& title, double x) {
  auto button = std::make_shared<platform::Button>(platform::ButtonType::Custom, Rect(x, 4, 80, 40));
  button->setTitle(title, platform::kControlStateNormal);
  button->setTitleColor(platform::Color::whiteColor(), platform::kControlStateNormal);
  return button;
}

}  // namespace

VC_Set::~VC_Set() {
  // Detaches this screen as the web view's delegate, so the page cannot call back into it once it
  // is destroyed.
  if (web_show) web_show->setDelegate({});
}

std::shared_ptr<VC_Set> VC_Set::self() {
  // Needs the screen to be owned by a shared_ptr; the weak and strong captures of the handlers and
  // the timer all come from here.
  return std::static_pointer_cast<VC_Set>(platform::ViewController::shared_from_this());
}

void VC_Set::loadView() {
  setView(platform::View::create(platform::Screen::mainScreen().bounds()));
  auto root = view();
  // Hidden until viewDidLoad finds a system version of 7 or later.
  v_statusStrip = platform::View::create(Rect(0, 0, 320, 20));
  v_statusStrip->setBackgroundColor(Unity::getGreenColor());
  v_statusStrip->setHidden(true);
  root->addSubview(v_statusStrip);

  v_navbar = platform::View::create(Rect(0, 0, 320, kBarHeight));
  v_navbar->setBackgroundColor(Unity::getGreenColor());
  btn_back = barButton("返回", 0);
  v_navbar->addSubview(btn_back);
  auto title = platform::Label::create(Rect(80, 0, 160, kBarHeight));
  title->setText("显示设置");
  title->setTextAlignment(platform::TextAlignment::Center);
  v_navbar->addSubview(title);
  root->addSubview(v_navbar);

  // Rows of options: size, text colour, background.
  v_main = platform::View::create(Rect(0, kBarHeight, 320, kOptionsHeight));
  const char* sizes[] = {"大", "中", "小"};
  const char* colours[] = {"深灰", "黑色", "深蓝"};
  const char* backgrounds[] = {"浅绿", "白色", "浅蓝"};
  struct Row {
    int tagBase;
    const char* const* titles;
  };
  // The row's y comes from its tag base: 100 gives 5, 200 gives 55 and 300 gives 105. Its buttons
  // sit at x 15, 115 and 215 with tags base+1 to base+3, and each button is stored through group's
  // pointers into its member.
  for (const Row row :
       {Row{kTextSizeTagBase, sizes}, Row{kTextColourTagBase, colours}, Row{kBackgroundTagBase, backgrounds}}) {
    const auto buttons = group(row.tagBase);
    const double y = 5 + 50.0 * (row.tagBase / 100 - 1);
    for (std::size_t i = 0; i < 3; ++i) {
      *buttons[i] = optionButton(row.titles[i], row.tagBase + static_cast<int>(i) + 1, 15 + 100.0 * i, y);
      v_main->addSubview(*buttons[i]);
    }
  }
  root->addSubview(v_main);

  // This frame only holds until viewDidLoad sizes the page to the space left between the bars.
  web_show = platform::WebView::create(Rect(0, kBarHeight + kOptionsHeight, 320, 200));
  root->addSubview(web_show);

  // Placed at the top here; viewDidLoad moves it to the bottom of the screen.
  tabBar_view = platform::View::create(Rect(0, 0, 320, kBarHeight));
  btn_sure = barButton("确定", 10);
  btn_cancle = barButton("取消", 120);
  btn_restore = barButton("恢复默认", 230);
  for (const auto& button : {btn_sure, btn_cancle, btn_restore}) tabBar_view->addSubview(button);
  root->addSubview(tabBar_view);
}

void VC_Set::viewDidLoad() {
  const bool iOS7 = platform::Device::currentDevice().systemVersionNumber() >= 7.0;
  const double height = TalvenorClient::getScreenHeight();
  v_statusStrip->setHidden(!iOS7);
  v_navbar->setFrame(Rect(0, TalvenorClient::getIOS7OriginY(0), 320, kBarHeight));
  const double optionsHeight = v_main->frame().size.height;
  v_main->setFrame(Rect(0, TalvenorClient::getIOS7OriginY(kBarHeight), 320, optionsHeight));
  // The page fills what the two 48-point bars and the options leave: a 568-point screen height
  // gives 568 - 48 - 150 - 48 = 322.
  web_show->setFrame(
      Rect(0, v_main->frame().origin.y + optionsHeight, 320, height - kBarHeight - optionsHeight - kBarHeight));
  // Only two screen heights are used; on 568, the bar sits at 520 on version 7 or later and at 500
  // before it.
  const double screenBottom = platform::Screen::mainScreen().bounds().size.height >= 568 ? 568 : 480;
  tabBar_view->setFrame(Rect(0, screenBottom - kBarHeight - (iOS7 ? 0 : 20), 320, kBarHeight));
  tabBar_view->setBackgroundColor(Unity::getGreenColor());

  std::weak_ptr<VC_Set> weak = self();
  // The handlers hold the screen weakly, so the buttons never keep it alive; a tap after it is
  // gone does nothing.
  auto wire = [weak](const std::shared_ptr<platform::Button>& button, void (VC_Set::*action)(platform::Button&)) {
    button->addTarget(
        button.get(),
        [weak, action](platform::Control& control) {
          if (auto screen = weak.lock()) ((*screen).*action)(static_cast<platform::Button&>(control));
        },
        platform::kControlEventTouchUpInside);
  };
  for (auto* button : group(kTextSizeTagBase)) wire(*button, &VC_Set::btn_setTextBig);
  for (auto* button : group(kTextColourTagBase)) wire(*button, &VC_Set::btn_setTextColour);
  for (auto* button : group(kBackgroundTagBase)) wire(*button, &VC_Set::btn_setBgColour);
  auto wirePlain = [weak](const std::shared_ptr<platform::Button>& button, void (VC_Set::*action)()) {
    button->addTarget(
        button.get(),
        [weak, action](platform::Control&) {
          if (auto screen = weak.lock()) ((*screen).*action)();
        },
        platform::kControlEventTouchUpInside);
  };
  wirePlain(btn_sure, &VC_Set::btn_sureClicked);
  wirePlain(btn_cancle, &VC_Set::btn_cancleClicked);
  wirePlain(btn_restore, &VC_Set::btn_restoreDefault);
  wirePlain(btn_back, &VC_Set::back);

  web_show->setDelegate(std::static_pointer_cast<platform::WebViewDelegate>(self()));
  // Hides the image views directly inside the page's scroll views and leaves the page's other
  // views as they are.
  for (const auto& subview : web_show->subviews()) {
    if (!std::dynamic_pointer_cast<platform::ScrollView>(subview)) continue;
    for (const auto& inner : subview->subviews()) {
      if (std::dynamic_pointer_cast<platform::ImageView>(inner)) inner->setHidden(true);
    }
  }
  // The stored values are chosen before the sample page shows them, so a
  // page that never loads still leaves the record's values to confirm.
  takeStoredValues();
  // Without the bundled page nothing loads, so neither delegate method runs and the values chosen
  // above stay.
  if (auto path = platform::Bundle::mainBundle()->pathForResource("pageset", "html")) {
    web_show->loadRequest(platform::URLRequest(platform::URL::fileURLWithPath(*path)));
  }
  if (isNeedAddSwipeGtr) {
    auto swipe = std::make_shared<platform::SwipeGestureRecognizer>([weak](platform::GestureRecognizer& recognizer) {
      if (auto screen = weak.lock()) screen->swipeGtr(recognizer);
    });
    swipe->setDirection(platform::kSwipeDirectionRight);
    view()->addGestureRecognizer(swipe);
  }
}

std::array<std::shared_ptr<platform::Button>*, 3> VC_Set::group(int tagBase) {
  if (tagBase == kTextSizeTagBase) return {&txt_big, &txt_middle, &txt_small};
  if (tagBase == kTextColourTagBase) return {&txt_darkgary, &txt_black, &txt_darkblue};
  return {&bg_lightgreen, &bg_white, &bg_lightblue};
}

void VC_Set::selectInGroup(int tagBase, std::size_t position) {
  const auto buttons = group(tagBase);
  // Exactly one button of the group ends up selected.
  for (std::size_t i = 0; i < buttons.size(); ++i) (*buttons[i])->setSelected(i == position);
}

bool VC_Set::choose(int tagBase, const platform::Button& sender) {
  // The tag minus the base, minus one, gives the position: tag 202 with base 200 gives 1, the
  // second colour. A tag outside the group changes neither the selection nor the value.
  const long position = sender.tag() - tagBase - 1;
  if (position < 0 || position > 2) return false;
  selectInGroup(tagBase, static_cast<std::size_t>(position));
  const std::string value = settingOf(tagBase).values[static_cast<std::size_t>(position)];
  if (tagBase == kTextSizeTagBase) curTextBig = value;
  if (tagBase == kTextColourTagBase) curTextColour = value;
  if (tagBase == kBackgroundTagBase) curBgColour = value;
  return true;
}

void VC_Set::btn_setTextBig(platform::Button& sender) {
  choose(kTextSizeTagBase, sender);
  setTheWebView();
}

void VC_Set::btn_setTextColour(platform::Button& sender) {
  choose(kTextColourTagBase, sender);
  setTheWebView();
}

void VC_Set::btn_setBgColour(platform::Button& sender) {
  choose(kBackgroundTagBase, sender);
  setTheWebView();
}

void VC_Set::readPreSetPage() {
  // Runs when the page finishes loading, so choices made before that are replaced by the stored
  // values.
  takeStoredValues();
  setTheWebView();
}

void VC_Set::takeStoredValues() {
  const platform::DictionaryRef record = TalvenorClient::readUserinfo();
  for (const int tagBase : {kTextSizeTagBase, kTextColourTagBase, kBackgroundTagBase}) {
    const DisplaySetting& setting = settingOf(tagBase);
    const std::string value = storedDisplaySetting(setting, record);
    for (std::size_t i = 0; i < setting.values.size(); ++i) {
      // A stored value that matches none of the choices selects nothing and leaves the current
      // string as it was; a value listed twice ends on its last match.
      if (value == setting.values[i]) choose(tagBase, **group(tagBase)[i]);
    }
  }
}

void VC_Set::questionDefault() {
  for (const int tagBase : {kTextSizeTagBase, kTextColourTagBase, kBackgroundTagBase}) {
    const DisplaySetting& setting = settingOf(tagBase);
    for (std::size_t i = 0; i < setting.values.size(); ++i) {
      // Matches the setting's fallback against the choices just as takeStoredValues matches the
      // stored value, so a fallback that is not among them leaves that group as it is.
      if (std::string(setting.fallback) == setting.values[i]) choose(tagBase, **group(tagBase)[i]);
    }
  }
  setTheWebView();
}

void VC_Set::btn_restoreDefault() {
  questionDefault();
}

void VC_Set::setTheWebView() {
  // The values always come from the lists of choices, never from the
  // record as it stands.
  web_show->stringByEvaluatingJavaScriptFromString(textsetCall(curTextBig, curTextColour, curBgColour));
}

void VC_Set::btn_sureClicked() {
  TalvenorClient::updataUserInfoObject(platform::Value(curTextBig), kTextSizeSetting.key);
  TalvenorClient::updataUserInfoObject(platform::Value(curTextColour), kTextColourSetting.key);
  TalvenorClient::updataUserInfoObject(platform::Value(curBgColour), kBackgroundSetting.key);
  // The opener's viewWillAppear runs after the record is written, so it reads the new values; with
  // the opener gone this step is skipped.
  if (auto opener = delegate.lock()) opener->viewWillAppear(false);
  leave();
}

void VC_Set::btn_cancleClicked() {
  leave();
}

void VC_Set::back() {
  leave();
}

void VC_Set::swipeGtr(platform::GestureRecognizer& recognizer) {
  auto* swipe = dynamic_cast<platform::SwipeGestureRecognizer*>(&recognizer);
  if (swipe && swipe->direction() == platform::kSwipeDirectionRight) leave();
}

void VC_Set::leave() {
  // The timer holds the screen strongly, so it outlives the pop until the tab bar shows again 0.3
  // seconds later.
  if (isNeedAddSwipeGtr) {
    // The bank menus hid the tab bar while this screen showed.
    platform::Timer::scheduledTimer(kTabBarReturnSeconds, false,
                                    [screen = self()](platform::Timer&) { screen->setTabBarHiddenNO(); });
  }
  Unity::popViewController(self());
}

void VC_Set::setTabBarHiddenNO() {
  // With no host or no custom tab bar nothing is shown.
  if (auto host = AppShellHost::current()) {
    if (auto tabBar = host->myCustomTabBar()) tabBar->setHidden(false);
  }
}

void VC_Set::webViewDidFinishLoad(platform::WebView&) {
  readPreSetPage();
}

void VC_Set::webViewDidFailLoadWithError(platform::WebView& webView, const platform::ErrorRef&) {
  // The buttons still work and the values can still be stored.
  webView.setDelegate({});
}

}  // namespace talvenor
