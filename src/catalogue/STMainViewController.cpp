/*
 * Builds the home tab: a title strip above a horizontally paging scroll view whose content holds
 * seven 320-point slots, with the recommended, newest and popular lists, the all-categories page
 * and the search page in slots 1 to 5. A strip tap sets the offset directly. A drag that starts on
 * either end page moves the other end page into the empty slot beside it, so a swipe past the end
 * shows it. When the scroll settles, both pages go back to their slots and the offset jumps to the
 * real slot without animation, then the strip is told which button is current. Row, free-bank and
 * topic callbacks from the lists all push a new controller. Tomorrow's offer is fetched first,
 * under a loading overlay.
 */
#include "catalogue/STMainViewController.h"

#include <cmath>

#include "shell/AppShellHost.h"
#include "shell/BundlePicture.h"
#include "shell/Unity.h"
#include "catalogue/AllClassityView.h"
#include "catalogue/ChoiceLayout.h"
#include "catalogue/FirstPageSeletedAttentionClassViewController.h"
#include "catalogue/FreeBanksRequest.h"
#include "catalogue/SearchResultViewNew.h"
#include "catalogue/TommorowFreeBooksViewController.h"
#include "catalogue/TopicViewController.h"
#include "catalogue/SearchViewController.h"
#include "catalogue/VC_ThridType.h"
#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/affine_transform.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/color.h"
#include "platform/ui/view.h"
#include "ui/ScrollingLabel.h"

namespace talvenor {

using platform::Rect;

namespace {

// Screens shorter than this give the chooser their own height.
constexpr double kTallScreenHeight = 568;
// One tag is shared by addLoadingView and both removeLoadingView calls, so the completion and the
// failure blocks each take away the same overlay.
constexpr int kFreeBanksOverlayTag = 1;
// Passed to freeBanksRequest as the request's timeout.
constexpr double kFreeBanksTimeout = 10;  // seconds
// The paging area: seven page slots, the first and the last for the pages
// moved in while the area wraps around.
constexpr double kRecommendedX = 320;
// Slot 5 (5 x 320), the search page's home position.
constexpr double kSearchX = 1600;
// Slot 6, where the recommended page is parked while a drag starts from the search page.
constexpr double kWrapEndX = 1920;
// Seven slots of 320 points; slots 0 and 6 hold no page of their own.
constexpr double kContentWidth = 2240;

}  // namespace

STMainViewController::STMainViewController() {
  setTitle("全部题库");
}

// The scroll view was given a raw `this` as its delegate, so it is cleared here to keep scroll
// events from reaching a destroyed controller.
STMainViewController::~STMainViewController() {
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
  if (mainScrollView_) mainScrollView_->setDelegate(nullptr);
}

void STMainViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // Runs before any page is built, so the saved flag is written even if view setup is interrupted
  // later.
  showChooserOnFirstStart();
  baseView()->setBackgroundColor(Unity::getBackColor());
  scrollViewAllViews_.clear();
  // Matches the starting offset of 320, the recommended page, which is strip index 1 in
  // titleTabSeleteIndex's 320 x i mapping.
  currTabIndex_ = 1;
  isFirst_ = true;

  auto strip = STTitleTabView::create(Rect(0, -20, 320, 68));
  strip->setTag(kTitleTabViewTag);
  strip->setDelegate(std::static_pointer_cast<STMainViewController>(shared_from_this()));
  baseView()->addSubview(strip);
  // The strip is read back through its tag; the cast gives nullptr if the view found under tag 999
  // is not a STTitleTabView.
  titleTabView_ = std::dynamic_pointer_cast<STTitleTabView>(baseView()->viewWithTag(kTitleTabViewTag));

  // One height is used for the paging area and for every page in it.
  const double height = bookPageHeight();
  addMainScrollView(height);
  addMainScrollViewContents(height);
}

void STMainViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  ScrollingLabel::controllerViewWillAppear(self<platform::ViewController>());
}

void STMainViewController::showChooserOnFirstStart() {
  auto defaults = platform::UserDefaults::standardUserDefaults();
  if (defaults->stringForKey(kIsFirstLoadingDefaultsKey) == kChooserShownValue) return;
  defaults->setObject(platform::Value(kChooserShownValue), kIsFirstLoadingDefaultsKey);
  defaults->synchronize();

  auto chooser = std::make_shared<FirstPageSeletedAttentionClassViewController>();
  Rect frame = chooser->view()->frame();
  if (mainScreenHeight() < kTallScreenHeight) {
    // Only on screens shorter than 568 points: the chooser takes the screen's height, less 20
    // before system 7.
    frame.size.height = isSystem7OrLater() ? mainScreenHeight() : mainScreenHeight() - 20;
  }
  chooser_.show(chooser, frame);
}

void STMainViewController::haveSelectedAttentionClassesComplete() { chooser_.haveSelectedAttentionClassesComplete(); }

void STMainViewController::addMainScrollView(double height) {
  // Placed at y 48, the bottom edge of the strip (-20 + 68). With paging on, each 320-wide page of
  // the scroll view is one slot.
  mainScrollView_ = std::make_shared<platform::ScrollView>(Rect(0, 48, kPageWidth, height));
  mainScrollView_->setDelegate(this);
  mainScrollView_->setShowsHorizontalScrollIndicator(false);
  mainScrollView_->setPagingEnabled(true);
  baseView()->addSubview(mainScrollView_);
}

void STMainViewController::addMainScrollViewContents(double height) {
  auto self = std::static_pointer_cast<STMainViewController>(shared_from_this());
  // Each list gets the tab as its delegate; the list keeps it only weakly.
  auto list = [&](double x) {
    auto view = STBookTableView::create(Rect(x, 0, kPageWidth, height));
    view->setDelegate(self);
    return view;
  };
  myRecommecdView_ = list(kRecommendedX);
  myNewDateView_ = list(640);
  myHumanView_ = list(960);
  myAllClassityView_ = AllClassityView::create(Rect(1280, 0, kPageWidth, height));
  searchView_ = SearchResultViewNew::create(Rect(kSearchX, 0, kPageWidth, height));
  searchView_->setDelegate(self);
  // The order fixes the indexes of scrollViewAllViews_: 0 to 2 are the three lists, which
  // addBgView depends on; 3 is all categories and 4 is search.
  for (const std::shared_ptr<platform::View>& page : std::initializer_list<std::shared_ptr<platform::View>>{
           myRecommecdView_, myNewDateView_, myHumanView_, myAllClassityView_, searchView_}) {
    mainScrollView_->addSubview(page);
    scrollViewAllViews_.push_back(page);
  }
  mainScrollView_->setContentSize(platform::Size{kContentWidth, height});
  mainScrollView_->setContentOffset(platform::Point{kRecommendedX, 0});
  // Kinds 3 recommended, 2 newest, 1 popular. Each call also starts that list's first refresh, and
  // kind 3 adds the list header.
  myRecommecdView_->updateTableData(3);
  myNewDateView_->updateTableData(2);
  myHumanView_->updateTableData(1);
}

void STMainViewController::titleTabSeleteIndex(int index) {
  // Posted before the range check, so even an index outside 1 to 5 hides the keyboard and updates
  // both index fields.
  platform::NotificationCenter::defaultCenter()->postNotificationName(kHideSearchKeyboardNotification);
  currTabIndex_ = index;
  currentPage_ = index;
  if (index < 1 || index > 5) return;
  // Index i goes to offset 320 x i, without animation; for example 4 gives 1280, the
  // all-categories page.
  mainScrollView_->setContentOffset(platform::Point{kPageWidth * index, mainScrollView_->contentOffset().y}, false);
}

void STMainViewController::movePage(const std::shared_ptr<platform::View>& page, double x) {
  Rect frame = page->frame();
  frame.origin.x = x;
  page->setFrame(frame);
}

void STMainViewController::scrollViewWillBeginDragging(platform::ScrollView& scrollView) {
  platform::NotificationCenter::defaultCenter()->postNotificationName(kHideSearchKeyboardNotification);
  const double x = scrollView.contentOffset().x;
  // A drag from the search slot (1600 up to 1920) parks the recommended page at 1920, so a swipe
  // right wraps to it. A drag from the recommended slot parks the search page at 0, so a swipe
  // left wraps to it.
  if (x >= kSearchX && x < kWrapEndX) movePage(myRecommecdView_, kWrapEndX);
  if (x >= kRecommendedX && x < 640) movePage(searchView_, 0);
}

void STMainViewController::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) {
  // Truncated before dividing, so a settled offset of 1920 gives page 6.
  const double x = std::trunc(scrollView.contentOffset().x);
  const int page = static_cast<int>(x / kPageWidth);
  // Both pages go home before the offset jump below, so after the jump they show in their own
  // slots.
  movePage(myRecommecdView_, kRecommendedX);
  movePage(searchView_, kSearchX);
  // The strip's index for each page slot (0 and 6 are the wrapped-in pages).
  static constexpr int kStripIndexOfPage[] = {4, 0, 1, 2, 3, 4, 0};
  // Slot 6 counts as the recommended page (strip 0) and slot 0 as the search page (strip 4). The
  // index is also passed to the button method as a string.
  if (page >= 0 && page <= 6) {
    const std::string index = std::to_string(kStripIndexOfPage[page]);
    switch (kStripIndexOfPage[page]) {
      case 0: titleTabView_->recommendBtnPressed(index); break;
      case 1: titleTabView_->newdateBtnPressed(index); break;
      case 2: titleTabView_->humanBtnPressed(index); break;
      case 3: titleTabView_->allClassifyBtnPressed(index); break;
      default: titleTabView_->searchBtnPressed(index); break;
    }
  }
  // Settling in slot 0 jumps to 1600, settling in slot 6 jumps to 320, both without animation. For
  // example, a swipe right from search ends at 1920: the page is 6 and the strip index 0; the
  // recommended page returns to 320 and the offset is set to 320.
  if (x > -kPageWidth && x < kRecommendedX) {
    scrollView.setContentOffset(platform::Point{kSearchX, 0}, false);
  } else if (x >= kWrapEndX && x < kContentWidth) {
    scrollView.setContentOffset(platform::Point{kRecommendedX, 0}, false);
  }
}

void STMainViewController::SeleteItem(const std::shared_ptr<STBookTableItem>& item, int type) {
  // A row without a record, or without its dataItem, is ignored like an unknown kind.
  if (type < 1 || type > 3 || !item || !item->dataItem) return;
  openBank(item->dataItem->item_Name, item->dataItem->item_Id);
}

void STMainViewController::freeBookClicked(const std::shared_ptr<ST_Book_List_Item>& item) {
  if (item) openBank(item->item_Name, item->item_Id);
}

void STMainViewController::openBank(const std::string& name, const std::string& id) {
  // The detail page needs the bank's name for its title and the bank's id for its questions. It is
  // pushed animated.
  auto detail = std::make_shared<VC_ThridType>();
  detail->str_tittle = name;
  detail->str_questionID = id;
  Unity::pushToViewControllerCurrentViewController(self<platform::ViewController>(), detail, true, {});
}

void STMainViewController::gotoTommorowFreeBooksController() {
  Unity::addLoadingView(nullptr, kFreeBanksOverlayTag, "正在加载，请稍后...");
  auto request = freeBanksRequest(1, 1, kTomorrowsOffer, kFreeBanksTimeout);
  // Both are held weakly. The request keeps its completion block, so a strong capture of the
  // request would tie the two together, and a pending reply does not keep the tab alive.
  std::weak_ptr<STMainViewController> weak = self<STMainViewController>();
  std::weak_ptr<WireFormDataRequest> weakRequest = request;
  request->setCompletionBlock([weak, weakRequest] {
    auto home = weak.lock();
    auto finished = weakRequest.lock();
    // Nothing is pushed when the tab or the request is gone or the reply gives no offer, but the
    // overlay is still removed below.
    auto offer = home && finished ? freeBanksOffer(finished->responseString()) : std::nullopt;
    if (offer) {
      auto screen = std::make_shared<TommorowFreeBooksViewController>();
      screen->setRootDict(*offer);
      Unity::pushToViewControllerCurrentViewController(home->self<platform::ViewController>(), screen, true, {});
    }
    Unity::removeLoadingView(nullptr, kFreeBanksOverlayTag);
  });
  request->setFailedBlock([] {
    Unity::removeLoadingView(nullptr, kFreeBanksOverlayTag);
    Unity::showAlert("网络连接失败！请检查网络连接情况！");
  });
  request->startAsynchronous();
}

void STMainViewController::gotoTopicController(const platform::DictionaryRef& topic) {
  auto page = std::make_shared<TopicViewController>();
  page->setContentDict(topic);
  Unity::pushToViewControllerCurrentViewController(self<platform::ViewController>(), page, true, {});
}

void STMainViewController::searchPressed() {
  auto search = std::make_shared<SearchViewController>();
  search->setDelegate(std::static_pointer_cast<STMainViewController>(shared_from_this()));
  Unity::pushToViewControllerCurrentViewController(self<platform::ViewController>(), search, true, {});
}

// Only the all-categories page is refreshed here; the pulled list refreshes itself.
void STMainViewController::pullDownRefresh() {
  if (myAllClassityView_) myAllClassityView_->refreshTheView();
}

// ---- Operations nothing sends ----

void STMainViewController::getPageData() {
  if (myAllClassityView_) myAllClassityView_->refreshTheView();
}

std::shared_ptr<platform::ImageView> STMainViewController::addDynamicWallPaperUseY(double y, double height) {
  auto wallPaper = std::make_shared<platform::ImageView>(platform::Rect(0, y, 320, height));
  std::vector<std::shared_ptr<platform::Image>> frames;
  for (int i = 1; i <= 21; ++i) {
    // Missing pictures are skipped, so the animation may have fewer than 21 frames.
    if (auto image = bundlePicture(platform::format("sun-%d", i))) frames.push_back(std::move(image));
  }
  wallPaper->setAnimationImages(std::move(frames));
  wallPaper->setAnimationDuration(2);
  baseView()->addSubview(wallPaper);
  wallPaper->startAnimating();
  return wallPaper;
}

void STMainViewController::addBgView(int page, int direction) {
  // Direction 0 picks the next page, any other value the previous one; for example page 0 with
  // direction 1 gives -1 and returns at once.
  const int neighbour = direction == 0 ? page + 1 : page - 1;
  // Only the three lists take part; the previous of the first is none.
  if (page < 0 || neighbour < 0 || neighbour > 2) return;
  // This also guards the indexes against a vector that holds fewer pages than expected.
  if (static_cast<std::size_t>(std::max(page, neighbour)) >= scrollViewAllViews_.size()) return;
  const auto& current = scrollViewAllViews_[static_cast<std::size_t>(page)];
  const auto& next = scrollViewAllViews_[static_cast<std::size_t>(neighbour)];
  // Only while the neighbour is fully opaque, so after the first call the alphas stay as they are
  // until removeBgView.
  if (next->alpha() == 1) {
    current->setAlpha(1);
    next->setAlpha(0.5);
  }
  if (next->transform().isIdentity()) next->setTransform(platform::AffineTransform::makeScale(0.8, 0.8));
}

void STMainViewController::removeBgView(int, int) {
  // Both arguments are ignored; all pages are reset.
  for (const auto& view : scrollViewAllViews_) {
    view->setTransform(platform::AffineTransform());
    view->setAlpha(1);
  }
}

}  // namespace talvenor
