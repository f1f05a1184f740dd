/*
 * Assembles the search page: a SearchViewNew box on top and a SearchResultView below it, with this
 * object as the delegate of both. The box reports results and clearing through SearchFinish and
 * SearchCancle. The list reports chosen rows through SeleteItem, which starts a detail check
 * request and, when the check succeeds, a push from the weakly held home tab. A page-wide tap and
 * a keyboard-hiding notification are wired in build and unhooked in the destructor.
 */
#include "catalogue/SearchResultViewNew.h"

#include "shell/Unity.h"
#include "catalogue/ST_Book_Detail.h"
#include "catalogue/SearchViewController.h"
#include "catalogue/VC_ThridType.h"
#include "net/ReqProtocol.h"
#include "net/ReqUrl.h"
#include "net/WireFormDataRequest.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/notification_center.h"
#include "store/SGSaveFile.h"

namespace talvenor {

using platform::Rect;

namespace {

constexpr double kDetailCheckTimeout = 60;  // seconds
constexpr double kBottomMargin = 30;
constexpr const char* kLoadingDetailText = "正在加载，请稍后...";
constexpr const char* kUserIdDefaultsKey = "userid";

}  // namespace

std::shared_ptr<SearchResultViewNew> SearchResultViewNew::create(Rect frame) {
  auto page = std::make_shared<SearchResultViewNew>(frame);
  page->build();
  return page;
}

SearchResultViewNew::~SearchResultViewNew() {
  // The observer closure captures a raw this, so it must be removed before the page goes away.
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
  // The gesture and both child views hold this page as their delegate; detaching them stops calls
  // after it is destroyed.
  if (pageTap_) pageTap_->setDelegate(nullptr);
  if (tempsearchview_) tempsearchview_->setDelegate({});
  if (mySearchResultView_) mySearchResultView_->setDelegate({});
}

void SearchResultViewNew::build() {
  setTag(kSearchPageTag);
  addSearchView();
  const Rect bounds = this->bounds();
  // The list starts below the search box and leaves kBottomMargin free at the bottom.
  mySearchResultView_ = SearchResultView::create(
      Rect(0, kSearchBoxHeight, bounds.size.width, bounds.size.height - kSearchBoxHeight - kBottomMargin));
  mySearchResultView_->setHidden(true);
  mySearchResultView_->setDelegate(self<SearchResultViewNew>());
  addSubview(mySearchResultView_);
  platform::NotificationCenter::defaultCenter()->addObserver(
      this, kHideSearchKeyboardNotification, nullptr,
      [this](const platform::Notification&) { hideTheSearchViewKeyBoard(); });
  std::weak_ptr<SearchResultViewNew> weakSelf = self<SearchResultViewNew>();
  // The tap action holds the page weakly, so the recognizer the page owns does not keep it alive.
  pageTap_ = std::make_shared<platform::TapGestureRecognizer>([weakSelf](platform::GestureRecognizer&) {
    if (auto self = weakSelf.lock()) self->tapBeginSearch();
  });
  pageTap_->setDelegate(this);
  addGestureRecognizer(pageTap_);
}

void SearchResultViewNew::addSearchView() {
  tempsearchview_ = SearchViewNew::create(Rect(0, 5, bounds().size.width, kSearchBoxHeight));
  tempsearchview_->setBackgroundColor(searchBoxBackground());
  tempsearchview_->searchFiled()->setPlaceholder(kSearchPlaceholder);
  tempsearchview_->setDelegate(self<SearchResultViewNew>());
  // This page has no back control, so the box's back image and back button are hidden when
  // present.
  for (int tag : {kSearchBackImageTag, kSearchBackButtonTag}) {
    if (auto view = tempsearchview_->viewWithTag(tag)) view->setHidden(true);
  }
  addSubview(tempsearchview_);
}

void SearchResultViewNew::searchFiledBecomFirstResponder() { tempsearchview_->searchFiled()->becomeFirstResponder(); }

void SearchResultViewNew::hideTheSearchViewKeyBoard() { tempsearchview_->searchFiled()->resignFirstResponder(); }

bool SearchResultViewNew::gestureRecognizerShouldBegin(platform::GestureRecognizer&) {
  // Once results show, the tap is refused so that taps on rows reach the table.
  return mySearchResultView_->isHidden();
}

void SearchResultViewNew::tapBeginSearch() {
  tempsearchview_->hideKeyboard();
  if (!tempsearchview_->searchFiled()->text().empty() && mySearchResultView_->isHidden()) tempsearchview_->search();
}

void SearchResultViewNew::SearchFinish(const std::string& keyword, const std::string& replyText) {
  mySearchResultView_->setHidden(false);
  // The list is shown before the check, so an empty reply alerts over whatever the list already
  // held.
  if (replyText.empty()) {
    Unity::showAlert(kSearchEmptyReplyMessage);
    return;
  }
  mySearchResultView_->getPageData(keyword, replyText);
}

void SearchResultViewNew::SearchCancle() {
  mySearchResultView_->cleanTheTableViewData();
  // Collapsing the title to a zero frame hides it until the next reply sets its frame again.
  mySearchResultView_->myTitle()->setFrame(Rect());
  mySearchResultView_->setHidden(true);
}

void SearchResultViewNew::SeleteItem(const std::shared_ptr<STBookTableItem>& item, int type) {
  if (type == kSearchListKind) getSearchNextData(item, type);
}

void SearchResultViewNew::getSearchNextData(const std::shared_ptr<STBookTableItem>& item, int type) {
  // Only search-list rows that carry a record can be checked.
  if (type != kSearchListKind || !item || !item->dataItem) return;
  Unity::addLoadingView(nullptr, kSearchLoadingTag, kLoadingDetailText);
  auto request = WireFormDataRequest::requestWithURL(ReqUrl::getBook_DetailUrl());
  request->setTimeOutSeconds(kDetailCheckTimeout);
  request->setDefaultResponseEncoding(static_cast<std::uint32_t>(platform::Encoding::UTF8));
  ReqProtocol::PostBook_DetailData(*request, item->dataItem->item_Id,
                                   SGSaveFile::getObjectFromSystemWithKey(kUserIdDefaultsKey));
  std::weak_ptr<SearchResultViewNew> weakSelf = self<SearchResultViewNew>();
  std::weak_ptr<WireFormDataRequest> weakRequest = request;
  // Name and id are copied, so the callback does not depend on the row still existing.
  const std::string name = item->dataItem->item_Name;
  const std::string id = item->dataItem->item_Id;
  request->setCompletionBlock([weakSelf, weakRequest, name, id] {
    // The overlay comes down first, whether or not the page and the request still exist.
    Unity::removeLoadingView(nullptr, kSearchLoadingTag);
    auto self = weakSelf.lock();
    auto finished = weakRequest.lock();
    if (!self || !finished) return;
    ST_Book_Detail detail;
    // A response with no string is parsed as empty text; the detail page opens only for a
    // run_number of 1.
    detail.parseModelData(finished->responseString().value_or(""));
    if (detail.run_number == 1) self->openDetailPage(name, id);
  });
  // A failed request only removes the overlay; nothing else is shown.
  request->setFailedBlock([] { Unity::removeLoadingView(nullptr, kSearchLoadingTag); });
  request->startAsynchronous();
}

void SearchResultViewNew::openDetailPage(const std::string& name, const std::string& id) {
  auto home = delegate_.lock();
  // Without a living home tab, nothing is pushed.
  if (!home) return;
  auto detail = std::make_shared<VC_ThridType>();
  detail->str_tittle = name;
  detail->str_questionID = id;
  Unity::pushToViewControllerCurrentViewController(home, detail, true, {});
}

}  // namespace talvenor
