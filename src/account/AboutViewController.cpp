/*
 * Builds the about page in viewDidLoad and drives it from web-view and dialog callbacks. A
 * ServiceTextFetcher loads the service text into the web view, each finished load schedules a
 * delayed re-measure of the body's height, and a tapped web or mail link waits in requestURL_ for
 * the dialog's answer. Weak captures, together with the destructor's cancelling of delayed calls,
 * detaching of the fetcher and clearing of the web view's delegate, keep callbacks from reaching a
 * destroyed page.
 */
#include "account/AboutViewController.h"

#include "shell/Unity.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/format.h"
#include "platform/foundation/lenient_number.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/net/network_errors.h"
#include "platform/ui/application.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace talvenor {

namespace {

constexpr const char* kReHeightSelector = "reHeightTheWebviewHeight:";

bool asksBeforeOpening(const platform::URL& url) {
  const std::string scheme = url.scheme().value_or("");
  // The scheme is compared as written, in lower case only.
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

}  // namespace

AboutViewController::~AboutViewController() {
  platform::RunLoop::cancelPreviousPerformRequests(this);
  if (fetcher_) fetcher_->detach();
  if (mywebView) mywebView->setDelegate({});
}

void AboutViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  auto base = baseView();
  base->setBackgroundColor(Unity::getBackColor());
  if (Unity::currentVersion() != 2) {
    platform::Rect frame = base->frame();
    frame.origin.y = -20;
    base->setFrame(frame);
  }
  auto bar = CustomNavigationBar::create(platform::Rect(0, -20, 320, 68), "title_background.png", "关于Talvenor",
                                         "search_back.png", "", "", "");
  bar->setDelegate(self<AboutViewController>());
  base->addSubview(bar);

  const platform::Size size = view()->bounds().size;
  // The scroll view starts below the 48-point bar and is 108 points shorter than the view on
  // version 2, 80 otherwise; a 480-point view gives 372 or 400.
  const double height = size.height - (Unity::currentVersion() == 2 ? 108 : 80);
  scrollView = std::make_shared<platform::ScrollView>(platform::Rect(0, 48, size.width, height));
  scrollView->setTag(kScrollViewTag);
  scrollView->setBackgroundColor(platform::Color::whiteColor());
  base->addSubview(scrollView);

  auto icon = std::make_shared<platform::ImageView>(platform::Rect((size.width - 80) / 2, 10, 80, 80));
  icon->setImage(platform::Image::imageNamed("Icon.png"));
  scrollView->addSubview(icon);
  // This height holds only until reHeightTheWebviewHeight replaces it with the body's measured
  // height after a load.
  mywebView = platform::WebView::create(platform::Rect(0, 110, 320, size.height - 72));
  mywebView->scrollView()->setScrollEnabled(false);
  mywebView->setDelegate(self<AboutViewController>());
  scrollView->addSubview(mywebView);
  auto version = std::make_shared<platform::Label>(platform::Rect((size.width - 150) / 2, 100, 150, 20));
  const platform::Value bundleVersion = platform::Bundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion");
  version->setText(platform::format("版本号：%@", bundleVersion));
  version->setFont(platform::Font::fontWithName("Thonburi-Bold", 15));
  version->setTextAlignment(platform::TextAlignment::Center);
  scrollView->addSubview(version);

  std::weak_ptr<AboutViewController> weak = self<AboutViewController>();
  // The failure callback holds only a weak reference, so a fetch that outlives the page shows no
  // dialog.
  fetcher_ = ServiceTextFetcher::create(mywebView, [weak] {
    if (auto page = weak.lock()) page->showLoadFailure();
  });
  getAboutUS();
}

void AboutViewController::getAboutUS() { fetcher_->fetch("1"); }

void AboutViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  // fetcher_ is set only in viewDidLoad, and this method and getAboutUS use it without a check, so
  // both rely on viewDidLoad having run.
  fetcher_->detach();
}

void AboutViewController::leftBtnPressed(platform::Button&) { Unity::popViewController(self<AboutViewController>()); }

bool AboutViewController::webViewShouldStartLoadWithRequest(platform::WebView&, const platform::URLRequest& request,
                                                            platform::WebViewNavigationType navigationType) {
  const auto& url = request.url();
  // Every request other than a clicked link with an http, https or mailto scheme loads at once,
  // including one with no URL.
  if (!url || navigationType != platform::WebViewNavigationType::LinkClicked || !asksBeforeOpening(*url)) return true;
  // Only the latest tapped link is kept; a second tap before the answer replaces the first.
  requestURL_ = *url;
  Unity::showAlert("提示", "是否跳转到Safari浏览器打开链接？", "是", "否", self<AboutViewController>());
  return false;
}

void AboutViewController::dialogView(STDialogView&, int button) {
  // Any answer clears the waiting link, so a later dialog cannot open an old one.
  if (button == 0 && requestURL_) platform::Application::sharedApplication()->openURL(*requestURL_);
  requestURL_.reset();
}

void AboutViewController::webViewDidFinishLoad(platform::WebView&) {
  fetcher_->showText();
  std::weak_ptr<AboutViewController> weak = self<AboutViewController>();
  // Scheduling with this page as the target and the selector's name lets the destructor's
  // cancelPreviousPerformRequests drop a pending call.
  platform::RunLoop::performAfterDelay(this, kReHeightSelector, {}, kReHeightDelay, [weak] {
    if (auto page = weak.lock()) page->reHeightTheWebviewHeight();
  });
}

void AboutViewController::reHeightTheWebviewHeight() {
  // The result of the JavaScript is read leniently; a body 600 points high gives a 600-point web
  // view and a content height of 774.
  const double height =
      platform::lenientDouble(mywebView->stringByEvaluatingJavaScriptFromString("document.body.offsetHeight"));
  // The width stays 320 and the top keeps the web view's current origin, 110 as set in
  // viewDidLoad.
  mywebView->setFrame(platform::Rect(0, mywebView->frame().origin.y, 320, height));
  scrollView->setContentSize(platform::Size{320, height + kContentBelowText});
}

void AboutViewController::webViewDidFailLoadWithError(platform::WebView&, const platform::ErrorRef& error) {
  // A load ended by a newer one is no failure.
  if (error && error->code() == platform::NSURLErrorCancelled) return;
  showLoadFailure();
}

// This dialog has no delegate, so dismissing it reaches no dialogView call and leaves requestURL_
// as it is.
void AboutViewController::showLoadFailure() { Unity::showAlert("友情提示", "加载失败！", "我知道了", "", nullptr); }

}  // namespace talvenor
