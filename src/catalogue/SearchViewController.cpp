/*
 * Runs search as a full screen, with the box on top and the result list below. The box's
 * first-page reply goes to SearchFinish and on to the list's getPageData. A row chosen in the list
 * opens the detail page. The back control and swipes on the list clear the home tab's search flag
 * and pop the screen. The destructor undoes what viewDidLoad and addSearchView set up: the
 * notification observer, the delayed focus request and both delegate links.
 */
#include "catalogue/SearchViewController.h"

#include "shell/BundlePicture.h"
#include "shell/Unity.h"
#include "catalogue/STMainViewController.h"
#include "catalogue/VC_ThridType.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/image.h"

namespace talvenor {

using platform::Rect;

namespace {

// The field gets focus this long after the box is added, through a named delayed request that the
// destructor cancels if the screen goes first.
constexpr double kFocusDelay = 0.6;  // seconds after the screen is built

}  // namespace

platform::Color searchBoxBackground() { return platform::colorWithPatternImage(bundlePicture("pdf_header_bg.png")); }

SearchViewController::~SearchViewController() {
  // The observer's callback captures this, so it has to be removed before the screen goes.
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
  platform::RunLoop::cancelPreviousPerformRequests(this, "searchFiledBecomFirstResponder", platform::Value());
  // Detaches the box and the list so neither keeps a link back to a screen that is being
  // destroyed.
  if (tempsearchview_) tempsearchview_->setDelegate({});
  if (mySearchResultView_) mySearchResultView_->setDelegate({});
}

void SearchViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  view()->setBackgroundColor(Unity::getGreenColor());
  addSearchView();
  const Rect bounds = view()->bounds();
  // The list starts kSearchBoxHeight down, below the box, and is as wide as the view.
  mySearchResultView_ =
      SearchResultView::create(Rect(0, kSearchBoxHeight, bounds.size.width, bounds.size.height));
  mySearchResultView_->setHidden(false);
  mySearchResultView_->setDelegate(self<SearchViewController>());
  baseView()->addSubview(mySearchResultView_);

  std::weak_ptr<SearchViewController> weakSelf = self<SearchViewController>();
  // There is one recognizer per direction, each bound to its own direction. Each holds the screen
  // weakly, so the list's recognizers do not keep the screen alive.
  for (unsigned direction : {platform::kSwipeDirectionRight, platform::kSwipeDirectionLeft}) {
    auto swipe = std::make_shared<platform::SwipeGestureRecognizer>(
        [weakSelf, direction](platform::GestureRecognizer&) {
          if (auto self = weakSelf.lock()) self->swipeGestureExecute(direction);
        });
    swipe->setDirection(direction);
    mySearchResultView_->myTableView()->addGestureRecognizer(swipe);
  }
  platform::NotificationCenter::defaultCenter()->addObserver(
      this, kHideSearchKeyboardNotification, nullptr, [this](const platform::Notification&) {
        hideTheSearchViewKeyBoard();
      });
}

void SearchViewController::addSearchView() {
  tempsearchview_ = SearchViewNew::create(Rect(0, 0, view()->bounds().size.width, kSearchBoxHeight));
  tempsearchview_->setBackgroundColor(searchBoxBackground());
  tempsearchview_->searchFiled()->setPlaceholder(kSearchPlaceholder);
  tempsearchview_->setDelegate(self<SearchViewController>());
  baseView()->addSubview(tempsearchview_);
  std::weak_ptr<SearchViewController> weakSelf = self<SearchViewController>();
  // The selector name must match the one the destructor cancels; the weak capture also makes a
  // late firing do nothing.
  platform::RunLoop::performAfterDelay(this, "searchFiledBecomFirstResponder", platform::Value(), kFocusDelay,
                                       [weakSelf] {
                                         if (auto self = weakSelf.lock()) self->searchFiledBecomFirstResponder();
                                       });
}

void SearchViewController::searchFiledBecomFirstResponder() { tempsearchview_->searchFiled()->becomeFirstResponder(); }

void SearchViewController::hideTheSearchViewKeyBoard() { tempsearchview_->searchFiled()->resignFirstResponder(); }

void SearchViewController::SearchFinish(const std::string& keyword, const std::string& replyText) {
  // An empty reply leaves the list as it is.
  if (replyText.empty()) return;
  mySearchResultView_->getPageData(keyword, replyText);
}

void SearchViewController::SeleteItem(const std::shared_ptr<STBookTableItem>& item, int type) {
  // Rows of any other kind are ignored here, whereas getNextData opens every row.
  if (type != kSearchListKind) return;
  openDetailPage(item);
}

void SearchViewController::getNextData(const std::shared_ptr<STBookTableItem>& item, int) { openDetailPage(item); }

void SearchViewController::openDetailPage(const std::shared_ptr<STBookTableItem>& item) {
  // A null row, or a row without its data item, opens nothing.
  if (!item || !item->dataItem) return;
  auto detail = std::make_shared<VC_ThridType>();
  detail->str_tittle = item->dataItem->item_Name;
  detail->str_questionID = item->dataItem->item_Id;
  // The detail page gets the row's name as its title and its id as the question id, and is pushed
  // animated.
  Unity::pushToViewControllerCurrentViewController(self<platform::ViewController>(), detail, true, {});
}

void SearchViewController::leaveHomeTabSearch() {
  if (auto home = delegate_.lock()) home->setIsGoingToSearchViewController(false);
}

void SearchViewController::backBtnClicked() {
  // The home tab's flag is cleared before the pop, so the tab no longer counts itself as in search
  // when it shows again.
  leaveHomeTabSearch();
  Unity::popViewController(self<platform::ViewController>());
}

void SearchViewController::swipeGestureExecute(unsigned direction) {
  // Any other direction value is ignored and does not pop the screen.
  if (direction != platform::kSwipeDirectionRight && direction != platform::kSwipeDirectionLeft) return;
  const bool right = direction == platform::kSwipeDirectionRight;
  if (auto home = delegate_.lock()) {
    home->setIsGoingToSearchViewController(false);
    // The page of the strip button chosen below: strip index i shows the
    // page at (i + 1) widths, the first slot being the wrap-around's.
    const int stripIndex = right ? 3 : 0;
    auto pages = home->getMainScrollView();
    // Worked example with a view width of 320: a right swipe (strip index 3) scrolls the home
    // pages to x 1280, and a left swipe (index 0) scrolls them to x 320; y is kept.
    pages->setContentOffset(
        platform::Point{(stripIndex + 1) * view()->frame().size.width, pages->contentOffset().y});
    if (right) {
      home->getTitleTabView()->allClassifyBtnPressed(std::to_string(stripIndex));
    } else {
      home->getTitleTabView()->recommendBtnPressed(std::to_string(stripIndex));
    }
  }
  // The screen is popped even when the home tab is gone. Right and left use different pop helpers.
  auto self = this->self<platform::ViewController>();
  if (right) {
    Unity::popViewController(self);
  } else {
    Unity::popViewControllerNew(self);
  }
}

}  // namespace talvenor
