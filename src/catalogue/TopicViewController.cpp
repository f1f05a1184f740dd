/*
 * Shows a topic as a web page inside a scroll view, with the topic's bank tiles placed under the
 * page once the page has loaded. viewDidLoad builds the bar, the scroll view and a non-scrolling
 * web view, and loads "PageContent" when it is an http or https address. webViewDidFinishLoad
 * reads the page's height into bookViewAboveY_ and rebuilds the list from contentDict_ below it.
 * Tapping a tile posts a book-detail request and opens the detail page only when the reply's
 * run_number is 1. Request blocks hold the controller weakly, and those that follow a wait
 * indicator hide it before any check.
 */
#include "catalogue/TopicViewController.h"
#include "catalogue/UserKey.h"

#include <algorithm>

#include "shell/BundlePicture.h"
#include "shell/Unity.h"
#include "catalogue/FreeBanksRequest.h"
#include "catalogue/STTabelViewHeaderView.h"
#include "catalogue/ST_Book_Detail.h"
#include "catalogue/ST_Help.h"
#include "catalogue/VC_ThridType.h"
#include "net/ReqProtocol.h"
#include "net/ReqUrl.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/lenient_number.h"
#include "platform/foundation/text.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/color.h"
#include "platform/ui/device.h"
#include "store/TalvenorClient.h"

namespace talvenor {

using platform::Rect;

namespace {

constexpr double kScrollTop = 48;
constexpr double kListMargin = 5;          // points under the last tile
constexpr double kTwoTilesRoom = 2 * kBookTileHeight + kListMargin;
constexpr double kServiceTimeout = 60;    // seconds
constexpr double kFreeBanksTimeout = 10;  // seconds

bool isWebAddress(const platform::URL& url) {
  // The scheme is lowercased, so "HTTPS" passes. A URL with no scheme compares as empty and fails.
  const std::string scheme = platform::lowercaseString(url.scheme().value_or(""));
  return scheme == "http" || scheme == "https";
}

std::shared_ptr<WireFormDataRequest> serviceRequest(const platform::URL& url, double timeout) {
  auto request = WireFormDataRequest::requestWithURL(url);
  request->setTimeOutSeconds(timeout);
  // Each service request gets its own timeout and uses UTF-8 as its default response encoding.
  request->setDefaultResponseEncoding(static_cast<std::uint32_t>(platform::Encoding::UTF8));
  return request;
}

}  // namespace

TopicViewController::~TopicViewController() {
  if (mywebView_) {
    // The delegate is cleared before stopLoading, so a callback caused by stopping cannot reach
    // the controller being destroyed.
    mywebView_->setDelegate({});
    mywebView_->stopLoading();
  }
}

void TopicViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  Rect frame = view()->frame();
  frame.origin.y = 0;
  view()->setFrame(frame);
  view()->setBackgroundColor(Unity::getBackColor());
  // The list's top and the banks start empty; they are set only when the page finishes loading.
  bookViewAboveY_ = 0;
  freeBooksArr_.clear();

  const std::string title = contentDict_ ? contentDict_->stringForKey("Title") : "";
  auto bar = CustomNavigationBar::create(Rect(0, -20, 320, 68), "title_background.png", title, "search_back.png",
                                         "", "", "");
  bar->setDelegate(self<TopicViewController>());
  baseView()->addSubview(bar);

  const double width = view()->frame().width();
  const bool tallScreen = platform::Screen::mainScreen().currentModeSize() == platform::Size{640, 1136};
  // The 640×1136 pixel mode gets 465 points, other modes 375, and the web view starts at the same
  // height.
  const double pageHeight = tallScreen ? 465 : 375;
  bgScrollView_ = std::make_shared<platform::ScrollView>(Rect(0, kScrollTop, width, pageHeight));
  baseView()->addSubview(bgScrollView_);

  mywebView_ = platform::WebView::create(Rect(0, 0, width, pageHeight));
  mywebView_->setBackgroundColor(platform::Color::clearColor());
  mywebView_->setDelegate(self<TopicViewController>());
  // The web view's own scrolling is off, so the outer scroll view moves the page and the list
  // together once the web view is stretched to the page's height.
  mywebView_->scrollView()->setScrollEnabled(false);
  // A missing topic passes an empty address. loadPage starts a load only when the address parses
  // as an http or https URL.
  loadPage(contentDict_ ? contentDict_->stringForKey("PageContent") : "");
  bgScrollView_->addSubview(mywebView_);
}

bool TopicViewController::loadPage(const std::string& address) {
  auto url = platform::URL::URLWithString(address);
  // A rejected address starts no load here, so the page stays blank.
  if (!url || !isWebAddress(*url)) return false;
  mywebView_->loadRequest(platform::URLRequest(*url));
  return true;
}

// ---- Web view ----

bool TopicViewController::webViewShouldStartLoadWithRequest(platform::WebView&, const platform::URLRequest& request,
                                                            platform::WebViewNavigationType) {
  // This applies to the first load and to every followed link. A request without a URL is refused.
  return request.url() && isWebAddress(*request.url());
}

void TopicViewController::webViewDidFinishLoad(platform::WebView& webView) {
  // Example: a reply of "812" makes the web view 320 × 812 and starts the bank list at y 812.
  const double height = platform::lenientInt(webView.stringByEvaluatingJavaScriptFromString("document.body.offsetHeight"));
  Rect frame = webView.frame();
  frame.size = platform::Size{320, height};
  webView.setFrame(frame);
  bookViewAboveY_ = static_cast<float>(height);
  // This runs on every finished load, including a followed link, so the list moves under each new
  // page.
  refreshTodayBooks(contentDict_ ? platform::Value(contentDict_) : platform::Value());
}

// ---- Bank list ----

void TopicViewController::refreshTodayBooks(const platform::Value& value) {
  auto topic = value.asDictionary();
  freeBooksArr_ = ST_Book_List_Item::fromOfferEntries(topic ? topic->objectForKey("books") : platform::Value());
  addBooks();
}

void TopicViewController::removeList() {
  if (line_) line_->removeFromSuperview();
  line_ = nullptr;
  for (const auto& tile : tiles_) tile->removeFromSuperview();
  tiles_.clear();
}

void TopicViewController::addBooks() {
  // A further load (a link followed in the page) lists the banks under the
  // new page: the earlier list goes, so no tile is left indexing the
  // earlier array.
  removeList();
  const double width = view()->frame().width();
  // The line sits at the page's bottom, and the tiles start 1 point below it.
  line_ = std::make_shared<platform::ImageView>(Rect(0, bookViewAboveY_, width, 1));
  line_->setImage(bundlePicture("thinLine.png"));
  bgScrollView_->addSubview(line_);
  bookViewAboveY_ += 1;
  std::weak_ptr<TopicViewController> weak = self<TopicViewController>();
  tiles_ = layBankTiles(*bgScrollView_, freeBooksArr_, bookViewAboveY_, width,
                        BankTileStyle{.decoratedName = false, .freeBadge = false}, [weak](int tag) {
                          if (auto page = weak.lock()) page->freeGetBtnClicked(tag);
                        });
  // Room for every tile (and, as for two, a margin under the last).
  const double tilesRoom = kBookTileHeight * static_cast<double>(freeBooksArr_.size()) + kListMargin;
  // Example: with one tile the content reaches bookViewAboveY_ plus two tile heights plus 5. With
  // three tiles it reaches bookViewAboveY_ plus three tile heights plus 5.
  bgScrollView_->setContentSize(platform::Size{width, bookViewAboveY_ + std::max(kTwoTilesRoom, tilesRoom)});
}

void TopicViewController::freeGetBtnClicked(int tag) {
  const long index = tag - kFreeTileButtonTagBase;
  if (index < 0 || static_cast<std::size_t>(index) >= freeBooksArr_.size()) return;
  // Both blocks call HideWait first, so the indicator goes even when the page is gone.
  Unity::ShowWait("请稍后");
  // The block holds the item itself, so the bank outlives a list rebuild while the request is on
  // its way.
  const auto bank = freeBooksArr_[static_cast<std::size_t>(index)];
  auto request = serviceRequest(ReqUrl::getBook_DetailUrl(), kServiceTimeout);
  ReqProtocol::PostBook_DetailData(*request, bank->item_Id, storedUserKey());
  std::weak_ptr<TopicViewController> weak = self<TopicViewController>();
  std::weak_ptr<WireFormDataRequest> weakRequest = request;
  request->setCompletionBlock([weak, weakRequest, bank] {
    Unity::HideWait();
    auto page = weak.lock();
    auto finished = weakRequest.lock();
    if (!page || !finished) return;
    ST_Book_Detail detail;
    detail.parseModelData(finished->responseString().value_or(""));
    // Any run_number other than 1 shows the failure message and opens nothing.
    if (detail.run_number != 1) {
      TalvenorClient::showTheMessage("获取图书详情失败！请稍后再试！");
      return;
    }
    // The list item's name and id, not the record's.
    auto detailPage = std::make_shared<VC_ThridType>();
    detailPage->str_tittle = bank->item_Name;
    detailPage->str_questionID = bank->item_Id;
    Unity::pushToViewControllerCurrentViewController(page->self<platform::ViewController>(), detailPage, true, {});
  });
  request->setFailedBlock([weak] {
    Unity::HideWait();
    if (weak.lock()) TalvenorClient::showTheMessage("网络连接失败！请检查网络设置！");
  });
  request->startAsynchronous();
}

void TopicViewController::leftBtnPressed(platform::Button&) {
  Unity::popViewController(self<platform::ViewController>());
}

// ---- Fetches no screen starts ----

void TopicViewController::getTodayFreeBooks() {
  // No wait indicator is shown and the request is not stored, so each call starts an independent
  // request.
  auto request = freeBanksRequest(2, 1, kTomorrowsOffer, kFreeBanksTimeout);
  std::weak_ptr<TopicViewController> weak = self<TopicViewController>();
  std::weak_ptr<WireFormDataRequest> weakRequest = request;
  request->setCompletionBlock([weak, weakRequest] {
    auto page = weak.lock();
    auto finished = weakRequest.lock();
    if (!page || !finished) return;
    if (auto offer = freeBanksOffer(finished->responseString())) page->refreshTodayBooks(*offer);
  });
  request->setFailedBlock([weak] {
    if (weak.lock()) TalvenorClient::showTheMessage("网络连接失败！请检查网络连接情况！");
  });
  request->startAsynchronous();
}

void TopicViewController::getPageData() {
  Unity::ShowWait("请稍侯");
  auto request = serviceRequest(ReqUrl::getHelpUrl(), kServiceTimeout);
  ReqProtocol::PostHelpData(*request);
  std::weak_ptr<TopicViewController> weak = self<TopicViewController>();
  std::weak_ptr<WireFormDataRequest> weakRequest = request;
  request->setCompletionBlock([weak, weakRequest] {
    Unity::HideWait();
    auto page = weak.lock();
    auto finished = weakRequest.lock();
    if (!page || !finished) return;
    ST_Help help;
    help.parseModelData(finished->responseString().value_or(""));
    // The address still goes through loadPage, so one that is not http or https is ignored. A
    // failure only hides the indicator and shows no message.
    if (help.run_number == 1 && !help.url.empty()) page->loadPage(help.url);
  });
  request->setFailedBlock([] { Unity::HideWait(); });
  request->startAsynchronous();
}

}  // namespace talvenor
