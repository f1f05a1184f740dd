/*
 * Builds the detail page of one question bank, asks the administration service about the bank, and
 * fills the page from the reply. The order is set: viewDidLoad builds every view before it sends
 * the request, because takeBank writes into those views. takeBank stores the reply's list,
 * introduction and large-image name, then loads the bundle document; webViewDidFinishLoad injects
 * the list into it. After a delay it measures the document, sizes the web view and scroll content,
 * and enables the tabs. The content tabs, the two actions and the full-screen cover all read the
 * stored strings and companionsShown_.
 */
#include "catalogue/VC_ThridType.h"

#include <algorithm>
#include <cmath>

#include "shell/AppShellHost.h"
#include "shell/BundlePicture.h"
#include "shell/TalvenorClientOverlays.h"
#include "shell/Unity.h"
#include "shell/ZoomPhotoView.h"
#include "catalogue/ChoiceLayout.h"
#include "catalogue/ScreenChrome.h"
#include "catalogue/VC_DownLoad.h"
#include "catalogue/ScreenTabButtons.h"
#include "codec/json/json_codec_serializing.h"
#include "net/ServiceHosts.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/format.h"
#include "platform/foundation/lenient_number.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/ui/gesture_recognizer.h"
#include "practice/FirstInTheQuestionBankController.h"
#include "platform/ui/device.h"
#include "platform/ui/string_drawing.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"
#include "ui/ImageViewRemoteImage.h"
#include "ui/RemoteImageManager.h"

namespace talvenor {

using platform::Rect;

namespace {

// Keys of the delayed steps: the destructor cancels every delayed perform registered with this
// page as target, so neither step runs after the page is gone.
constexpr const char* kDirectoryHeightSelector = "resizeTheWebView";
constexpr const char* kIntroductionSelector = "enableTheTabs";
// The bank menu's mode for a bank practised online.
constexpr const char* kOnlineBankMenuOrigin = "talvenor";
// Screens at least this tall use the taller sizes (a 676-point main view, a 407-point web view);
// shorter ones use 588 and 319, and takeBank grows their content block by 111.
constexpr double kTallScreen = 568;
// The name label's box and font.
constexpr double kNameWidth = 300;
constexpr double kNameFontSize = 15;
// A name up to this high (two lines) gives the web view 10 more points,
// a taller one takes 16 from it.
constexpr double kShortNameHeight = 42;
// The block under the name, as laid out before the reply moves it.
const Rect kContentFrame(0, 40, 320, 187);
// takeBank moves this bar down 20 points, to y 247, and records that y in offsetY_.
const Rect kTabBarFrame(0, 227, 320, 44);
// The tab bar's bottom (227 + 44) plus 20: 291, the same space that kContentBelowWebView adds
// under the contents.
constexpr double kWebViewTop = 291;
// The content tabs without and with the recommended banks' tab.
const Rect kDirectoryTabFrame(20, 5, 130, 40);
const Rect kContentTabFrame(170, 5, 130, 40);
// addContentTab gives every tab the directory tab's 130 x 40 box, so buildViews sets this narrower
// frame afterwards.
const Rect kCorrelationTabFrame(227, 5, 83, 40);
// Under the recommended list without the companion strip: 247 + 44 - 20.
constexpr double kContentBesideRecommendations = 271;

// The file is appended as given: folder "SmallPic" and file "a.jpg" give the admin host +
// "/upload/SmallPic/a.jpg".
std::string uploadURL(const char* folder, const std::string& file) {
  return ServiceHosts::current().adminHost() + "/upload/" + folder + "/" + file;
}

// The path is appended directly to the host, so callers pass it with its leading slash.
std::string webHostURL(const char* path) { return ServiceHosts::current().webSiteHost() + path; }

// Every label made here shares the system font at the given size, the theme text colour and a
// clear background.
std::shared_ptr<platform::Label> makeLabel(Rect frame, double fontSize) {
  auto label = platform::Label::create(frame);
  label->setFont(platform::Font::systemFontOfSize(fontSize));
  label->setTextColor(Unity::getTextColor());
  label->setBackgroundColor(platform::Color::clearColor());
  return label;
}

// When the bundle has no "space.html" this returns nullopt: no document is loaded, and
// webViewShouldStartLoadWithRequest refuses every request.
std::optional<platform::URL> bundleDocument() {
  auto path = platform::Bundle::mainBundle()->pathForResource("space", "html");
  if (!path) return std::nullopt;
  return platform::URL::fileURLWithPath(*path);
}

}  // namespace

// Cancels the delayed steps and the cover observer first, so none of them can run on a destroyed
// page. Then it clears the poster's and web view's delegates, because the scroll view holds a raw
// this.
VC_ThridType::~VC_ThridType() {
  platform::RunLoop::cancelPreviousPerformRequests(this);
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
  if (getQuestionInfo_post_) getQuestionInfo_post_->setDelegate(nullptr);
  if (web_content_) {
    web_content_->setDelegate({});
    web_content_->scrollView()->setDelegate(nullptr);
  }
}

void VC_ThridType::viewDidLoad() {
  ViewController::viewDidLoad();
  buildViews();
  getQUestionInfo();
}

void VC_ThridType::buildViews() {
  auto root = view();
  addStatusStrip(*root);
  // addTitleBar stores its title label into lab_tittle_ through the pointer.
  auto navbar = addTitleBar(*root, "题库详情", &lab_tittle_);
  auto backButton = platform::Button::buttonWithType(platform::ButtonType::Custom);
  backButton->setFrame(Rect(0, 0, 60, 48));
  backButton->setTitle("返回", platform::kControlStateNormal);
  // The closures hold the page weakly, so a tap after the page is gone does nothing and keeps
  // nothing alive.
  std::weak_ptr<VC_ThridType> weak = self<VC_ThridType>();
  backButton->addTarget(this, [weak](platform::Control&) { if (auto page = weak.lock()) page->back(); },
                        platform::kControlEventTouchUpInside);
  navbar->addSubview(backButton);

  const double screenHeight = TalvenorClient::getScreenHeight();
  // The scroll view starts below the 48-point title bar, shifted by the platform's origin offset,
  // and is 97 points shorter than the screen, leaving room for the bars.
  scr_Exe_ = std::make_shared<platform::ScrollView>(
      Rect(0, TalvenorClient::getIOS7OriginY(48), 320, screenHeight - 48 - 49));
  root->addSubview(scr_Exe_);
  const bool tall = platform::Screen::mainScreen().bounds().size.height >= kTallScreen;
  // The two heights differ by 88 points, as the two web view heights do (407 and 319).
  V_main_ = std::make_shared<platform::View>(Rect(0, 0, 320, tall ? 676 : 588));
  scr_Exe_->addSubview(V_main_);
  // This content size holds only until the document is measured.
  scr_Exe_->setContentSize(platform::Size{320, V_main_->frame().height()});

  // At first a one-line label with the opener's name; takeBank resizes it to the measured height
  // of the reply's name.
  lab_subtittle_ = makeLabel(Rect(10, 12, kNameWidth, 20), kNameFontSize);
  lab_subtittle_->setNumberOfLines(0);
  lab_subtittle_->setText(str_tittle);
  V_main_->addSubview(lab_subtittle_);

  V_content_ = std::make_shared<platform::View>(kContentFrame);
  img_questionHead_ = std::make_shared<platform::ImageView>(Rect(10, 5, 100, 130));
  img_questionHead_->setImage(bundlePicture("guangGao.png"));
  img_questionHead_->setUserInteractionEnabled(true);
  auto tap = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
    if (auto page = weak.lock()) page->handleTapFrom();
  });
  tap->setNumberOfTapsRequired(1);
  tap->setNumberOfTouchesRequired(1);
  img_questionHead_->addGestureRecognizer(tap);
  V_content_->addSubview(img_questionHead_);
  lab_questionCount_ = makeLabel(Rect(120, 10, 190, 20), 14);
  lab_questionBates_ = makeLabel(Rect(120, 35, 190, 20), 14);
  lab_questionDownLoad_ = makeLabel(Rect(120, 60, 190, 20), 14);
  for (const auto& label : {lab_questionCount_, lab_questionBates_, lab_questionDownLoad_}) V_content_->addSubview(label);
  auto actionButton = [&](Rect frame, const char* title, void (VC_ThridType::*action)()) {
    auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
    button->setFrame(frame);
    button->setTitle(title, platform::kControlStateNormal);
    button->setBackgroundColor(Unity::getRedColor());
    // The member-function pointer is called on the locked page, so each button reaches its own
    // action.
    button->addTarget(this, [weak, action](platform::Control&) { if (auto page = weak.lock()) ((*page).*action)(); },
                      platform::kControlEventTouchUpInside);
    // Nothing to act on until a reply is taken.
    button->setEnabled(false);
    V_content_->addSubview(button);
    return button;
  };
  btn_makeQuestion_ = actionButton(Rect(120, 95, 90, 36), "在线练习", &VC_ThridType::btn_freeMakeQuestion);
  btn_freeDownLoad_ = actionButton(Rect(220, 95, 90, 36), "添加题库", &VC_ThridType::btn_freeDownLoad);
  V_main_->addSubview(V_content_);

  downView_ = std::make_shared<platform::View>(kTabBarFrame);
  downView_->setBackgroundColor(platform::Color::whiteColor());
  // Only the x differs between tabs; addContentTab takes the y and size from the directory tab's
  // frame.
  btn_directory_ = addContentTab(kDirectoryTabFrame.origin.x, "目录", &VC_ThridType::btn_directory);
  btn_content_ = addContentTab(kContentTabFrame.origin.x, "简介", &VC_ThridType::btn_content);
  myCorrelationBtn_ = addContentTab(kCorrelationTabFrame.origin.x, "推荐", &VC_ThridType::correlationBtnClicked);
  // This tab stays hidden here, and setContentTabsEnabled still includes it in its loop.
  myCorrelationBtn_->setFrame(kCorrelationTabFrame);
  myCorrelationBtn_->setHidden(true);
  V_main_->addSubview(downView_);
  // The directory starts selected, matching webViewDidFinishLoad, which injects the list.
  selectContentTab(btn_directory_);
  // Until the document has its first height.
  setContentTabsEnabled(false);

  web_content_ = platform::WebView::create(Rect(0, kWebViewTop, 320, tall ? 407 : 319));
  web_content_->setBackgroundColor(platform::Color::whiteColor());
  web_content_->setSuppressesIncrementalRendering(true);
  web_content_->setDelegate(self<VC_ThridType>());
  // A raw this, not a weak pointer, which is why the destructor clears this delegate.
  web_content_->scrollView()->setDelegate(this);
  // Only the page scrolls, never the contents inside it.
  for (const auto& inner : web_content_->subviews()) {
    if (auto scroll = std::dynamic_pointer_cast<platform::ScrollView>(inner)) {
      scroll->setBounces(false);
      scroll->setScrollEnabled(false);
    }
  }
  V_main_->addSubview(web_content_);
  // A child of the scroll view itself, not of V_main_. It starts with an empty frame, and the
  // reply handler sets its y.
  correlationBooksView_ = std::make_shared<platform::View>(Rect());
  correlationBooksView_->setHidden(true);
  scr_Exe_->addSubview(correlationBooksView_);
  scr_Exe_->setBackgroundColor(Unity::getBackColor());
  buildTabBar();
}

// The tap handler calls the action only when the tab is not already selected, and each action
// selects its own tab. The tab is captured weakly, so it does not keep itself alive through its
// own closure. A null action leaves the tap with no effect.
std::shared_ptr<platform::Button> VC_ThridType::addContentTab(double x, const std::string& title,
                                                              void (VC_ThridType::*action)()) {
  auto tab = platform::Button::buttonWithType(platform::ButtonType::Custom);
  tab->setFrame(Rect(x, kDirectoryTabFrame.origin.y, kDirectoryTabFrame.width(), kDirectoryTabFrame.height()));
  tab->setTitle(title, platform::kControlStateNormal);
  tab->setAdjustsImageWhenHighlighted(false);
  std::weak_ptr<VC_ThridType> weak = self<VC_ThridType>();
  auto chosen = std::weak_ptr<platform::Button>(tab);
  tab->addTarget(this,
                 [weak, chosen, action](platform::Control&) {
                   auto page = weak.lock();
                   auto button = chosen.lock();
                   // A second tap on the selected tab does nothing.
                   if (!page || !button || button->isSelected()) return;
                   if (action) ((*page).*action)();
                 },
                 platform::kControlEventTouchUpInside);
  downView_->addSubview(tab);
  return tab;
}

void VC_ThridType::buildTabBar() {
  std::weak_ptr<VC_ThridType> weak = self<VC_ThridType>();
  // Tags from the screen's tab container go to btn_tabSelected while the page lives.
  tabButtons_ = addScreenTabButtons(*view(), [weak](int tag) { if (auto page = weak.lock()) page->btn_tabSelected(tag); });
}

void VC_ThridType::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // Marks the first screen tab each time the page is about to appear.
  markScreenTab(tabButtons_, kFirstScreenTabTag);
}

// ---- Bank-info request ----

void VC_ThridType::getQUestionInfo() {
  // The cover download uses the same overlay tag 11, so whichever removes it first removes it for
  // both.
  TalvenorClientOverlays::addLoadingView(nullptr, kBankInfoOverlayTag);
  const std::string userId = TalvenorClient::getUserID();
  auto fields = platform::Dictionary::make();
  // user_id goes out only when someone is signed in. id is always sent, even when empty.
  if (!userId.empty()) fields->setObject(platform::Value(userId), "user_id");
  fields->setObject(platform::Value(str_questionID), "id");
  getQuestionInfo_post_ = MyPost::create();
  getQuestionInfo_post_->setDelegate(std::static_pointer_cast<getDataWithPostDelegate>(self<VC_ThridType>()));
  getQuestionInfo_post_->postByValueToServerWithRequestURL(
      ServiceHosts::current().adminServiceBase() + "Question/getQuestion", fields, kBankInfoFlag);
}

// Replies with other flags are dropped whole, and the overlay stays. An unreadable reply shows a
// message and leaves both actions disabled. A size that truncates to 0 (0.4 gives 0) is refused,
// and the early return skips requestEnded and the list's move.
void VC_ThridType::getDataWithPostFromServer(const std::optional<std::string>& text, int flag) {
  if (flag != kBankInfoFlag) return;
  auto bank = readBankDetailReply(text);
  if (!bank) {
    TalvenorClient::showTheMessage("加载失败，请先返回上一层重新进行加载");
  } else if (static_cast<long long>(bank->questionSize) == 0) {
    refuseBank();
    return;
  } else {
    takeBank(*bank);
  }
  requestEnded();
  Rect related = correlationBooksView_->frame();
  // 40 below the tab bar's top, just under its 40-point-high tabs, which sit at y 5; after
  // takeBank this is 247 + 40 = 287.
  related.origin.y = downView_->frame().origin.y + 40;
  correlationBooksView_->setFrame(related);
}

void VC_ThridType::takeBank(const BankDetail& bank) {
  // Measured in the bold font the label is about to use, within 300 x 100 points, so a name is
  // never taken as taller than 100.
  const platform::Font nameFont = platform::Font::boldSystemFontOfSize(kNameFontSize);
  lab_subtittle_->setFont(nameFont);
  const std::string decorated = Unity::getNewTitile(bank.questionName, false);
  const double h =
      platform::sizeWithFont(decorated, nameFont, platform::Size{kNameWidth, 100}, platform::LineBreakMode::WordWrap)
          .height;
  lab_subtittle_->setFrame(Rect(10, 12, kNameWidth, h));

  Rect content = V_content_->frame();
  // The name label's top is at 12, so its bottom is at h + 12. For example, h = 36 puts the
  // content block at 52, 4 points below the name.
  content.origin.y = h + 16;
  if (platform::Screen::mainScreen().bounds().size.height < kTallScreen) content.size.height += 111;
  V_content_->setFrame(content);
  Rect bar = downView_->frame();
  // A fixed 20, whatever the name's height. takeBank must run once per page, since each call adds
  // another 20.
  bar.origin.y += 20;
  downView_->setFrame(bar);
  offsetY_ = static_cast<float>(bar.origin.y);
  Rect web = web_content_->frame();
  // For example, h = 36 (up to two lines) turns 319 into 329, and h = 54 turns it into 303.
  // webViewDidFinishLoad later replaces this height.
  web.size.height += h <= kShortNameHeight ? 10 : -16;
  web_content_->setFrame(web);

  lab_subtittle_->setText(bank.questionName);
  Unity::refreshTheNewTypeTitle(*lab_subtittle_, bank.questionName, false);
  lab_questionCount_->setText(bank.questionCount + "题");
  // The size is shown in megabytes to two places: 1.5 gives "1.50M".
  lab_questionBates_->setText(platform::format("%.2fM", bank.questionSize));
  lab_questionDownLoad_->setText(bank.questionLoadCount + "次");

  // With no image name the site's placeholder is used; otherwise the small picture upload.
  const std::string cover =
      bank.questionImage.empty() ? webHostURL("/Images/nopic.gif") : uploadURL("SmallPic", bank.questionImage);
  setImageWithURL(img_questionHead_, platform::URL::URLWithString(cover), bundlePicture("guangGao.png"));

  // These must be stored before the document loads, since its finish handler and the tabs read
  // them.
  str_list_ = bank.questionList;
  str_info_ = bank.questionInfo;
  str_imgmax_ = bank.questionImagemax;
  if (auto document = bundleDocument()) web_content_->loadRequest(platform::URLRequest(*document));

  // The per-user cache gets the bank id as both its exam ids and a copy of the menu entries, which
  // btn_freeDownLoad later reads back.
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  cache->setStr_examid(bank.questionID);
  cache->setStr_examid_online(bank.questionID);
  auto menus = platform::Array::make();
  for (const platform::Value& entry : *bank.QuemMenu) menus->addObject(entry);
  cache->setMArr_showMenus(menus);
  exam_id_ = bank.questionID;
  // Kept so the download hands on the reply's own name and count rather than the labels' decorated
  // text.
  bank_ = bank;
  // The only place the two actions are enabled.
  btn_makeQuestion_->setEnabled(true);
  btn_freeDownLoad_->setEnabled(true);
}

// The page stays open with its placeholders, but the tab bar and both actions stop responding.
void VC_ThridType::refuseBank() {
  TalvenorClientOverlays::removeLoadingView(nullptr, kBankInfoOverlayTag);
  getQuestionInfo_post_->setDelegate(nullptr);
  getQuestionInfo_post_.reset();
  TalvenorClient::showTheMessage("请求数据错误！请返回查看其他题库！");
  downView_->setUserInteractionEnabled(false);
  btn_freeDownLoad_->setEnabled(false);
  btn_makeQuestion_->setEnabled(false);
}

// Detaches the poster before dropping it, so no later callback reaches the page.
void VC_ThridType::requestEnded() {
  TalvenorClientOverlays::removeLoadingView(nullptr, kBankInfoOverlayTag);
  if (getQuestionInfo_post_) getQuestionInfo_post_->setDelegate(nullptr);
  getQuestionInfo_post_.reset();
}

// Any failure, whatever its flag, shows the timeout message and closes the page. Only the
// bank-info flag also removes the overlay and drops the poster.
void VC_ThridType::getDataWithPostFromServerFailed(int flag) {
  if (flag == kBankInfoFlag) {
    TalvenorClientOverlays::removeLoadingView(nullptr, kBankInfoOverlayTag);
    getQuestionInfo_post_.reset();
  }
  TalvenorClient::showTheMessage("网络请求超时，请检查网络....");
  Unity::popViewController(self<VC_ThridType>());
}

// ---- Web view ----

bool VC_ThridType::webViewShouldStartLoadWithRequest(platform::WebView&, const platform::URLRequest& request,
                                                     platform::WebViewNavigationType) {
  // The contents come from the service: nothing in them may take the page
  // elsewhere.
  const auto document = bundleDocument();
  // Both URLs are compared as absolute strings. A request without a URL, or a missing bundle
  // document, is refused.
  return document && request.url() && request.url()->absoluteString() == document->absoluteString();
}

// Turns off text selection and the touch callout, then injects the list. The height is measured
// 0.3 seconds later, once the document has laid it out.
void VC_ThridType::webViewDidFinishLoad(platform::WebView& webView) {
  webView.stringByEvaluatingJavaScriptFromString("document.documentElement.style.webkitUserSelect='none';");
  webView.stringByEvaluatingJavaScriptFromString("document.documentElement.style.webkitTouchCallout='none';");
  // The text goes to the document's creat function as a JSON literal. When no literal can be made,
  // the call is skipped and the document stays empty.
  if (auto literal = JSONString(str_list_)) webView.stringByEvaluatingJavaScriptFromString("creat(" + *literal + ");");
  std::weak_ptr<VC_ThridType> weak = self<VC_ThridType>();
  platform::RunLoop::performAfterDelay(this, kDirectoryHeightSelector, {}, kDirectoryHeightDelay, [weak] {
    auto page = weak.lock();
    if (!page) return;
    const double height = page->contentsHeight();
    // For example, a document 800 high gives the scroll content 800 + 291 = 1091.
    page->web_content_->setFrame(Rect(page->web_content_->frame().origin.x, page->web_content_->frame().origin.y, 320, height));
    page->scr_Exe_->setContentSize(platform::Size{320, height + kContentBelowWebView});
    page->setContentTabsEnabled(true);
    // The companion request starts only here, after the first height, so it runs once per document
    // load.
    page->getCooperateBooksInfo();
  });
}

// offsetHeight comes back as text; it is parsed leniently and its fraction dropped, so "812.5"
// gives 812.
double VC_ThridType::contentsHeight() {
  return std::trunc(
      platform::lenientDouble(web_content_->stringByEvaluatingJavaScriptFromString("document.body.offsetHeight")));
}

// A positive minimum also runs resizeImages. btn_directory passes 0, so the list keeps its own
// measured height.
void VC_ThridType::showContents(const std::string& html, double minimumHeight) {
  if (auto literal = JSONString(html)) web_content_->stringByEvaluatingJavaScriptFromString("creat(" + *literal + ");");
  if (minimumHeight > 0) web_content_->stringByEvaluatingJavaScriptFromString("resizeImages();");
  sizePageForContents(std::max(contentsHeight(), minimumHeight));
}

void VC_ThridType::sizePageForContents(double height) {
  const Rect web = web_content_->frame();
  web_content_->setFrame(Rect(web.origin.x, web.origin.y, 320, height));
  // For example, a height of 500 gives 964 with the companion strip above the tabs and 791 without
  // it.
  scr_Exe_->setContentSize(platform::Size{320, height + (companionsShown_ ? kContentWithCompanions : kContentBelowWebView)});
}

// ---- Content tabs ----

void VC_ThridType::selectContentTab(const std::shared_ptr<platform::Button>& tab) {
  // Exactly the given tab gets the selected state, the red title and the background image; the
  // other two are cleared.
  for (const auto& each : {btn_directory_, btn_content_, myCorrelationBtn_}) {
    const bool chosen = each == tab;
    each->setSelected(chosen);
    each->setTitleColor(chosen ? Unity::getRedColor() : platform::Color::blackColor(),
                        chosen ? platform::kControlStateSelected : platform::kControlStateNormal);
    auto background = chosen ? bundlePicture("selected_left_right.png") : nullptr;
    each->setBackgroundImage(background, platform::kControlStateNormal);
    each->setBackgroundImage(background, platform::kControlStateHighlighted);
  }
}

// Uses user interaction rather than the enabled state, so the tabs look the same while they are
// blocked.
void VC_ThridType::setContentTabsEnabled(bool on) {
  for (const auto& tab : {btn_directory_, btn_content_, myCorrelationBtn_}) tab->setUserInteractionEnabled(on);
}

void VC_ThridType::btn_directory() {
  selectContentTab(btn_directory_);
  web_content_->setHidden(false);
  correlationBooksView_->setHidden(true);
  showContents(str_list_, 0);
}

// The tabs are blocked for a second while the introduction's images load. Its height is then taken
// as at least 300, so a measured 180 becomes 300.
void VC_ThridType::btn_content() {
  selectContentTab(btn_content_);
  web_content_->setHidden(false);
  correlationBooksView_->setHidden(true);
  if (auto literal = JSONString(str_info_)) web_content_->stringByEvaluatingJavaScriptFromString("creat(" + *literal + ");");
  setContentTabsEnabled(false);
  std::weak_ptr<VC_ThridType> weak = self<VC_ThridType>();
  platform::RunLoop::performAfterDelay(this, kIntroductionSelector, {}, kIntroductionDelay, [weak] {
    auto page = weak.lock();
    if (!page) return;
    page->setContentTabsEnabled(true);
    page->web_content_->stringByEvaluatingJavaScriptFromString("resizeImages();");
    page->sizePageForContents(std::max(page->contentsHeight(), kMinimumIntroductionHeight));
  });
}

void VC_ThridType::correlationBtnClicked() {
  selectContentTab(myCorrelationBtn_);
  web_content_->setHidden(true);
  correlationBooksView_->setHidden(false);
  scr_Exe_->bringSubviewToFront(correlationBooksView_.get());
  // The tall mode is checked by pixel size. On 640 x 1136 an empty list still counts as 420 high,
  // giving 420 + 271 = 691 points of content without the strip.
  const bool tallMode = platform::Screen::mainScreen().currentModeSize() == platform::Size{640, 1136};
  const double listHeight = std::max(correlationBooksView_->frame().height(), tallMode ? 420.0 : 332.0);
  scr_Exe_->setContentSize(
      platform::Size{320, listHeight + (companionsShown_ ? kContentWithCompanions : kContentBesideRecommendations)});
  // An animated scroll that brings the tab bar to the top of the page.
  scr_Exe_->setContentOffset(platform::Point{0, downView_->frame().origin.y}, true);
}

// ---- Actions ----

void VC_ThridType::btn_freeMakeQuestion() {
  auto menu = std::make_shared<FirstInTheQuestionBankController>();
  // The menu gets the opener's name, not the reply's.
  menu->str_tittle = str_tittle;
  menu->str_fromWhere = kOnlineBankMenuOrigin;
  // The menu lays itself out as it appears.
  Unity::pushAndAppear(self<platform::ViewController>(), menu);
}

void VC_ThridType::btn_freeDownLoad() {
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  // Reads the exam id that takeBank stored. A bank that already has a table named by that id in
  // the user's database is not queued again.
  const std::string examId = cache->str_examid().value_or("");
  auto host = AppShellHost::current();
  if (host) host->setStr_examid(examId);
  TalvenorDB::clearDataBase();
  auto database = TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
  if (database && database->TableisExist(examId)) {
    TalvenorClient::showTheMessage("该题库您已经下载了！");
    return;
  }
  TalvenorClient::showTheMessage("已经添加到下载队列，请到我的题库中查看！");
  // The reply's own name and count: the user's banks decorate them again.
  auto handed = platform::Dictionary::make({
      {"exam_id", platform::Value(examId)},
      {"exam_name", platform::Value(bank_ ? bank_->questionName : lab_subtittle_->text().value_or(""))},
      {"size", platform::Value(lab_questionBates_->text().value_or(""))},
      {"count", platform::Value(bank_ ? bank_->questionCount : lab_questionCount_->text().value_or(""))},
  });
  // Replaces the cache's info list with this one record. The notification and the host's switch to
  // tab 1 then take the user to their banks.
  cache->setMArr_Info(platform::Array::make({platform::Value(handed)}));
  platform::NotificationCenter::defaultCenter()->postNotificationName(kBackToHomeworkNotification);
  if (host) {
    host->seleteTabIndex(1);
    host->changePageUseIndex(1);
  }
}

void VC_ThridType::btn_tabSelected(int tag) { selectScreenTab(tabButtons_, tag); }

void VC_ThridType::back() {
  // The flag is set before the pop, so isRelease() reads true from then on.
  isRelease_ = true;
  Unity::popViewController(self<VC_ThridType>());
}

// ---- Full-screen cover ----

void VC_ThridType::handleTapFrom() {
  // The large cover: the site's big placeholder when there is no image name, otherwise the BigPic
  // upload.
  const std::string address =
      str_imgmax_.empty() ? webHostURL("/Images/nopic_big.gif") : uploadURL("BigPic", str_imgmax_);
  TalvenorClientOverlays::addLoadingView(nullptr, kBankInfoOverlayTag);
  std::weak_ptr<VC_ThridType> weak = self<VC_ThridType>();
  // Cached in memory only. Progress calls before finished are ignored; a finished call without an
  // image removes the overlay and shows nothing.
  RemoteImageManager::sharedManager()->downloadWithURL(
      address, RemoteImageOptions::CacheMemoryOnly, {},
      [weak](std::shared_ptr<platform::Image> image, platform::ErrorRef, RemoteImageCacheType, bool finished) {
        auto page = weak.lock();
        if (!page || !finished) return;
        TalvenorClientOverlays::removeLoadingView(nullptr, kBankInfoOverlayTag);
        if (image) page->showCover(image);
      });
}

void VC_ThridType::showCover(const std::shared_ptr<platform::Image>& image) {
  // The cover fills a 320 x 568 screen in the tall mode, otherwise 320 x 480, on the overlay host
  // view.
  const bool tallMode = platform::Screen::mainScreen().currentModeSize() == platform::Size{640, 1136};
  showCoverIn(AppShellHost::overlayHostView(), Rect(0, 0, 320, tallMode ? 568 : 480), image);
}

void VC_ThridType::webImageManagerDidFinishWithImage(RemoteImageManager&,
                                                     const std::shared_ptr<platform::Image>& image) {
  TalvenorClientOverlays::removeLoadingView(nullptr, kBankInfoOverlayTag);
  showCoverIn(view(), Rect(0, TalvenorClient::getIOS7OriginY(0), 320, TalvenorClient::getScreenHeight()), image);
}

void VC_ThridType::showCoverIn(const std::shared_ptr<platform::View>& parent, const Rect& frame,
                               const std::shared_ptr<platform::Image>& image) {
  // Each call makes a new zoom view and registers the observer again. The observer is registered
  // even when parent is null and the view is never added.
  show_Pic_ = ZoomPhotoView::create(frame);
  show_Pic_->setBackgroundColor(platform::Color::whiteColor());
  show_Pic_->setImage(image);
  std::weak_ptr<VC_ThridType> weak = self<VC_ThridType>();
  platform::NotificationCenter::defaultCenter()->addObserver(this, kDisplayImageNotification, nullptr,
                                                             [weak](const platform::Notification&) {
                                                               if (auto page = weak.lock()) page->displayimg();
                                                             });
  if (parent) parent->addSubview(show_Pic_);
}

// The observer goes first, so a later notification cannot act on the cleared view.
void VC_ThridType::displayimg() {
  platform::NotificationCenter::defaultCenter()->removeObserver(this, kDisplayImageNotification, nullptr);
  if (!show_Pic_) return;
  show_Pic_->removeFromSuperview();
  show_Pic_.reset();
}

}  // namespace talvenor
