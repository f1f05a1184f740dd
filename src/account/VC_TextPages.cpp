/*
 * Implements the shared text page behind the help, terms and about screens; each subclass supplies
 * a title, a service text type and a background colour. loadView builds a title bar with a back
 * button and three tab buttons (tags 101 to 103) above a web view. viewDidLoad lays them out,
 * makes the page the web view's delegate, binds a ServiceTextFetcher to the web view and starts
 * fetching the type. When the web view finishes loading, the fetcher shows its text; disappearing
 * or destruction detaches the fetcher.
 */
#include "account/VC_TextPages.h"

#include "account/AccountScreenParts.h"
#include "shell/Unity.h"
#include "shell/WebViewShadows.h"
#include "platform/ui/device.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"

namespace talvenor {

namespace {

const platform::Color kGrey = platform::Color::fromRGBA(0.949, 0.949, 0.949, 1);

}  // namespace

WebTextPage::WebTextPage(std::string title, std::string type, platform::Color background)
    : title_(std::move(title)), type_(std::move(type)), background_(background) {}

WebTextPage::~WebTextPage() {
  // Both the fetcher and the web view delegate are cut loose, so a late answer or load event
  // cannot reach the destroyed page.
  if (fetcher_) fetcher_->detach();
  if (web_show) web_show->setDelegate({});
}

void WebTextPage::loadView() {
  setView(std::make_shared<platform::View>(platform::Screen::mainScreen().bounds()));
  v_navbar = makeTitleBar(title_);
  auto addButton = [&](platform::Rect frame, const std::string& text, std::function<void(WebTextPage&)> action) {
    return addTapButton<WebTextPage>(*this, *v_navbar, frame, text, std::move(action));
  };
  addButton(platform::Rect(5, 8, 56, 32), "返回", [](WebTextPage& page) { page.back(); });
  const char* titles[] = {"题库", "我的", "账户"};
  for (int i = 0; i < 3; ++i) {
    const int tag = 101 + i;
    // The buttons sit at x = 200, 240 and 280, each 38 wide.
    tabButtons[i] = addButton(platform::Rect(200 + 40 * i, 8, 38, 32), titles[i],
                              [tag](WebTextPage& page) { page.btn_tabSelected(tag); });
    tabButtons[i]->setTag(tag);
  }
  web_show = platform::WebView::create(platform::Rect(0, 48, 320, 400));
  view()->addSubview(v_navbar);
  view()->addSubview(web_show);
}

void WebTextPage::viewDidLoad() {
  const double screenHeight = platform::Screen::mainScreen().bounds().size.height;
  // The web view height is the screen height less 97 (48 for the title bar plus 49 for the tab
  // bar); for example, 568 gives 471.
  layOutForSystemVersion(*view(), *v_navbar, *web_show, screenHeight - 97);
  view()->setBackgroundColor(background_);
  web_show->setDelegate(std::static_pointer_cast<platform::WebViewDelegate>(
      self<WebTextPage>()));
  web_show->setBackgroundColor(platform::Color::whiteColor());
  hideWebViewShadows(*web_show);
  // fetchText and webViewDidFinishLoad dereference fetcher_ without a check, so it is created here
  // before either can run.
  fetcher_ = ServiceTextFetcher::create(web_show);
  fetchText();
}

void WebTextPage::viewWillAppear(bool animated) {
  platform::ViewController::viewWillAppear(animated);
  for (int i = 0; i < 3; ++i) tabButtons[i]->setSelected(i == 2);
}

void WebTextPage::viewWillDisappear(bool animated) {
  platform::ViewController::viewWillDisappear(animated);
  if (fetcher_) fetcher_->detach();
}

const std::string& WebTextPage::str_item() const {
  // A static empty string keeps the returned reference valid when there is no fetcher.
  static const std::string none;
  return fetcher_ ? fetcher_->text() : none;
}

void WebTextPage::fetchText() { fetcher_->fetch(type_); }

void WebTextPage::back() { Unity::popViewController(self<platform::ViewController>()); }

void WebTextPage::btn_tabSelected(int tag) {
  // Other tags are ignored; tag 103, for example, selects the third button and tab index 2.
  if (tag < 101 || tag > 103) return;
  for (int i = 0; i < 3; ++i) tabButtons[i]->setSelected(101 + i == tag);
  if (auto tabs = tabBarController()) tabs->setSelectedIndex(static_cast<std::size_t>(tag - 101));
}

void WebTextPage::webViewDidFinishLoad(platform::WebView&) { fetcher_->showText(); }

VC_Help::VC_Help() : WebTextPage("使用帮助", "2", platform::Color::fromRGBA(1, 0, 0, 1)) {}

VC_ServiceItem::VC_ServiceItem() : WebTextPage("服务条款", "3", kGrey) {}

VC_AboutUS::VC_AboutUS() : WebTextPage("关于我们", "1", kGrey) {}

void VC_AboutUS::back() {
  // Does nothing when the page has no navigation controller.
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

}  // namespace talvenor
