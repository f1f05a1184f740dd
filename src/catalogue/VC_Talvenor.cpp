/*
 * Shows the top-level categories as a paged grid of buttons and pushes a VC_SecondType for the one
 * tapped. Each appearance adds a loading overlay and posts a request. Only a reply carrying
 * kOlderHomeFlag and status 1 replaces mArr_showPages_. initTheScrollView then removes the old
 * pages and builds one 320-wide page per categoriesPerPage entries. The page control, the previous
 * and next buttons and scrolling share one page index. It moves the scroll view through
 * pageControlChanged, and scrolling moves it back through scrollViewDidScroll and showPage. Every
 * callback captures the page weakly, so a tap after the page is gone does nothing.
 */
#include "catalogue/VC_Talvenor.h"

#include <cmath>

#include "shell/BundlePicture.h"
#include "shell/ReplyValue.h"
#include "shell/TalvenorClientOverlays.h"
#include "catalogue/ChoiceLayout.h"
#include "catalogue/FollowedCategories.h"
#include "catalogue/ScreenChrome.h"
#include "catalogue/VC_SecondType.h"
#include "codec/json/rd_json_categories.h"
#include "net/ServiceHosts.h"
#include "platform/foundation/format.h"
#include "platform/foundation/lenient_number.h"
#include "platform/ui/device.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "store/TalvenorClient.h"

namespace talvenor {

using platform::Rect;
using platform::Value;

namespace {

// Screens at least this high get 18 categories a page and a grid top of 30; shorter ones get 15
// and 20.
constexpr double kTallScreen = 568;
constexpr double kPagingAreaHeight = 60;  // below the grid: the page control and the buttons
constexpr double kPageControlHeight = 20;
constexpr double kPagingButtonWidth = 60;
constexpr double kPagingButtonHeight = 30;
// The height of the rectangle that pageControlChanged asks the scroll view to show.
constexpr double kPagingScrollHeight = 280;

double screenHeight() { return platform::Screen::mainScreen().bounds().size.height; }

platform::Color gridTitleColour() { return platform::Color::fromRGB255(46, 131, 123); }

// A record that can make a grid button: a dictionary with a "typeID".
bool isCategoryRecord(const Value& entry) {
  // Entries that are not dictionaries, or whose "typeID" text is empty, are dropped, so every grid
  // button gets an id.
  auto record = entry.asDictionary();
  return record && !categoryText(record->objectForKey("typeID")).empty();
}

}  // namespace

VC_Talvenor::~VC_Talvenor() {
  // The delegate is cleared so a reply still on its way can't call back into this destroyed page.
  // The overlay is removed here only while a request is pending, because endRequest has already
  // removed it otherwise.
  if (getImages_post_) {
    getImages_post_->setDelegate(nullptr);
    TalvenorClientOverlays::removeLoadingView(nullptr, kOlderHomeOverlayTag);
  }
  if (scr_showTypes_) scr_showTypes_->setDelegate(nullptr);
}

void VC_Talvenor::viewDidLoad() {
  ViewController::viewDidLoad();
  updateUIWithIOS7();
  view()->setBackgroundColor(platform::Color::fromRGB255(242, 242, 242));
  mArr_showPages_ = platform::Array::make();
  // The buttons exist only after updateUIWithIOS7 has run. They stay in this state until the first
  // reply runs updatePagingButtons.
  btn_prePage_->setHidden(true);
  btn_nextPage_->setHidden(false);
  // Every loading of the view checks the downloaded banks for newer parts.
  updateScan_ = BankUpdateScan::make();
  updateScan_->startXmlDownload();
}

void VC_Talvenor::updateUIWithIOS7() {
  auto root = view();
  addStatusStrip(*root);
  v_navbar_ = addTitleBar(*root, "题库分类");
  const double gridTop = TalvenorClient::getIOS7OriginY(48);
  // The grid fills the screen's height minus 48, 49 and the paging area. On a 568-point screen
  // that is 568 − 48 − 49 − 60 = 411.
  const double gridHeight = screenHeight() - 48 - 49 - kPagingAreaHeight;
  scr_showTypes_ = std::make_shared<platform::ScrollView>(Rect(0, gridTop, kOlderPageWidth, gridHeight));
  scr_showTypes_->setPagingEnabled(true);
  scr_showTypes_->setBounces(true);
  scr_showTypes_->setShowsHorizontalScrollIndicator(false);
  scr_showTypes_->setShowsVerticalScrollIndicator(false);
  // The delegate feeds scrollViewDidScroll, which keeps the page control on the page being shown.
  scr_showTypes_->setDelegate(this);
  root->addSubview(scr_showTypes_);
  buildPaging(gridTop + gridHeight);
  // A weak capture keeps the buttons, which the page's view holds, from keeping the page alive
  // through their callbacks.
  std::weak_ptr<VC_Talvenor> weak = self<VC_Talvenor>();
  tabButtons_ = addScreenTabButtons(*root, [weak](int tag) {
    if (auto page = weak.lock()) page->tabButtonClicked(tag);
  });
}

void VC_Talvenor::buildPaging(double gridBottom) {
  auto root = view();
  std::weak_ptr<VC_Talvenor> weak = self<VC_Talvenor>();
  // Turns a member function into a control handler that calls it only while the page still exists.
  auto act = [weak](void (VC_Talvenor::*method)()) {
    return [weak, method](platform::Control&) {
      if (auto page = weak.lock()) ((*page).*method)();
    };
  };
  ptl_showTypes_ = std::make_shared<platform::PageControl>(Rect(0, gridBottom, kOlderPageWidth, kPageControlHeight));
  ptl_showTypes_->addTarget(ptl_showTypes_.get(), act(&VC_Talvenor::pageControlChanged),
                            platform::kControlEventValueChanged);
  root->addSubview(ptl_showTypes_);
  // The page control takes 20 points and the buttons sit 5 below it. The 30-point buttons end 55
  // points under the grid, inside the 60-point paging area.
  const double buttonY = gridBottom + kPageControlHeight + 5;
  btn_prePage_ = platform::Button::buttonWithType(platform::ButtonType::Custom);
  btn_prePage_->setFrame(Rect(20, buttonY, kPagingButtonWidth, kPagingButtonHeight));
  btn_prePage_->setTitle("上一页", platform::kControlStateNormal);
  btn_prePage_->setTitleColor(gridTitleColour(), platform::kControlStateNormal);
  btn_prePage_->addTarget(btn_prePage_.get(), act(&VC_Talvenor::prePage), platform::kControlEventTouchUpInside);
  root->addSubview(btn_prePage_);
  btn_nextPage_ = platform::Button::buttonWithType(platform::ButtonType::Custom);
  // Right-aligned with a 20-point margin: x = 320 − 20 − 60 = 240.
  btn_nextPage_->setFrame(Rect(kOlderPageWidth - 20 - kPagingButtonWidth, buttonY, kPagingButtonWidth,
                               kPagingButtonHeight));
  btn_nextPage_->setTitle("下一页", platform::kControlStateNormal);
  btn_nextPage_->setTitleColor(gridTitleColour(), platform::kControlStateNormal);
  btn_nextPage_->addTarget(btn_nextPage_.get(), act(&VC_Talvenor::nextPage), platform::kControlEventTouchUpInside);
  root->addSubview(btn_nextPage_);
}

void VC_Talvenor::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  hideTabBar(true);
  markScreenTab(tabButtons_, kFirstScreenTabTag);
  // The list is asked for on every appearance, so the grid reflects the latest reply.
  getTheShowPages();
}

// ---- Category list ----

void VC_Talvenor::getTheShowPages() {
  // The overlay stays until endRequest, which runs on success, refusal and failure alike.
  TalvenorClientOverlays::addLoadingView(nullptr, kOlderHomeOverlayTag);
  // A newer request replaces the one still on its way.
  if (getImages_post_) getImages_post_->setDelegate(nullptr);
  getImages_post_ = MyPost::create();
  getImages_post_->setDelegate(std::static_pointer_cast<getDataWithPostDelegate>(self<VC_Talvenor>()));
  // The URL is the admin service base followed by "Index/typeOne". The flag tells this reply apart
  // in the shared callbacks.
  getImages_post_->postByValueToServerWithRequestURL(
      platform::format("%@%@", ServiceHosts::current().adminServiceBase(), std::string(kOlderHomeCategoriesPath)),
      nullptr, kOlderHomeFlag);
}

void VC_Talvenor::endRequest() {
  TalvenorClientOverlays::removeLoadingView(nullptr, kOlderHomeOverlayTag);
  if (getImages_post_) getImages_post_->setDelegate(nullptr);
  getImages_post_.reset();
}

void VC_Talvenor::getDataWithPostFromServer(const std::optional<std::string>& text, int flag) {
  // Replies for other flags are ignored.
  if (flag != kOlderHomeFlag) return;
  const Value reply = JSONValue(text);
  // Any status other than 1 shows the refused message and leaves the old list and grid in place.
  if (replyInteger(replyField(reply, "status")) == 1) {
    auto categories = platform::Array::make();
    // A "data" that is not an array gives an empty list. The grid is then rebuilt with no pages.
    if (auto data = replyField(reply, "data").asArray()) {
      for (const Value& entry : *data) {
        if (isCategoryRecord(entry)) categories->addObject(entry);
      }
    }
    mArr_showPages_ = categories;
    initTheScrollView();
  } else {
    TalvenorClient::showTheMessage(kOlderHomeRefusedMessage);
  }
  endRequest();
}

// The request is ended before the message, so the overlay is gone when it appears.
void VC_Talvenor::getDataWithPostFromServerFailed(int flag) {
  if (flag != kOlderHomeFlag) return;
  endRequest();
  TalvenorClient::showTheMessage(kOlderHomeFailedMessage);
}

// ---- Grid ----

int VC_Talvenor::categoriesPerPage() { return screenHeight() >= kTallScreen ? 18 : 15; }

Rect VC_Talvenor::gridButtonFrame(int row, int column) {
  const double top = screenHeight() >= kTallScreen ? 30 : 20;
  // Columns are 94 apart and the buttons are 84 wide, leaving a 10-point gap. Rows are 60 apart.
  // Slot 7 on a tall screen is row 2, column 1, so its frame starts at (118, 150).
  return Rect(24 + 94.0 * column, top + 60.0 * row, kOlderGridButtonWidth, kOlderGridButtonHeight);
}

void VC_Talvenor::initTheScrollView() {
  // Every reply rebuilds the grid, so the previous pages are removed first instead of stacking.
  for (const auto& page : pages_) page->removeFromSuperview();
  pages_.clear();
  const long count = static_cast<long>(mArr_showPages_->count());
  const long perPage = categoriesPerPage();
  // Rounds up: 20 categories at 18 a page give 1 + 1 = 2 pages. An empty list gives 0 pages, and
  // showPage(0) then hides both buttons.
  const long pageCount = count / perPage + (count % perPage ? 1 : 0);
  const platform::Size size = scr_showTypes_->bounds().size;
  for (long page = 0; page < pageCount; ++page) loadFacialView(static_cast<int>(page), size);
  // The content is exactly pageCount pages wide, so paging stops on each 320-point page.
  scr_showTypes_->setContentSize(platform::Size{kOlderPageWidth * static_cast<double>(pageCount), size.height});
  ptl_showTypes_->setNumberOfPages(pageCount);
  if (platform::Device::currentDevice().systemVersionNumber() >= 6) {
    ptl_showTypes_->setCurrentPageIndicatorTintColor(platform::Color::fromRGB255(218, 83, 17));
  }
  showPage(0);
}

void VC_Talvenor::loadFacialView(int page, platform::Size size) {
  // Page n starts at x = 320 × n in the scroll view.
  auto pageView = std::make_shared<platform::View>(Rect(kOlderPageWidth * page, 0, size.width, size.height));
  pageView->setBackgroundColor(platform::Color::clearColor());
  const int perPage = categoriesPerPage();
  const std::size_t first = static_cast<std::size_t>(page) * static_cast<std::size_t>(perPage);
  std::weak_ptr<VC_Talvenor> weak = self<VC_Talvenor>();
  // Stops at the page's capacity or at the list's end, so the last page may be partly filled.
  for (int slot = 0; slot < perPage && first + static_cast<std::size_t>(slot) < mArr_showPages_->count(); ++slot) {
    const Value& category = mArr_showPages_->objectAtIndex(first + static_cast<std::size_t>(slot));
    // The button's tag is the leniently parsed "typeID"; selected finds the category again by this
    // number.
    const int tag = platform::lenientInt(categoryText(replyField(category, "typeID")));
    auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
    // Three buttons to a row: slot 4 goes to row 1, column 1.
    button->setFrame(gridButtonFrame(slot / 3, slot % 3));
    button->setBackgroundImage(bundlePicture("btn_user_b.png"), platform::kControlStateNormal);
    button->setBackgroundImage(bundlePicture("btn_user_a.png"), platform::kControlStateHighlighted);
    button->setBackgroundImage(bundlePicture("btn_user_a.png"), platform::kControlStateSelected);
    button->setTitle(categoryText(replyField(category, "typeName")), platform::kControlStateNormal);
    button->setTitleColor(gridTitleColour(), platform::kControlStateNormal);
    button->setTitleColor(platform::Color::whiteColor(), platform::kControlStateHighlighted);
    button->setTitleColor(platform::Color::whiteColor(), platform::kControlStateSelected);
    button->titleLabel()->setFont(platform::Font::fontWithName("Arial Rounded MT Bold", 15));
    button->setTag(tag);
    button->addTarget(button.get(), [weak, tag](platform::Control&) {
      if (auto home = weak.lock()) home->selected(tag);
    }, platform::kControlEventTouchUpInside);
    pageView->addSubview(button);
  }
  scr_showTypes_->addSubview(pageView);
  pages_.push_back(pageView);
}

void VC_Talvenor::selected(int tag) {
  auto stack = navigationController();
  if (!stack) return;
  // Scans the list for the first category whose parsed "typeID" matches. With duplicates the first
  // one wins, and no match (or no navigation stack) opens nothing.
  for (const Value& category : *mArr_showPages_) {
    if (platform::lenientInt(categoryText(replyField(category, "typeID"))) != tag) continue;
    auto level = std::make_shared<VC_SecondType>();
    level->setType(tag);
    // The second level is named from "ShowName", while the grid button shows "typeName".
    level->setTypeName(categoryText(replyField(category, "ShowName")));
    stack->pushViewController(level, true);
    return;
  }
}

// ---- Paging ----

void VC_Talvenor::showPage(long page) {
  ptl_showTypes_->setCurrentPage(page);
  updatePagingButtons();
}

void VC_Talvenor::updatePagingButtons() {
  const long page = ptl_showTypes_->currentPage();
  // Previous is hidden on the first page and next on the last. With 3 pages on page 2, only
  // previous shows.
  btn_prePage_->setHidden(page <= 0);
  btn_nextPage_->setHidden(page >= ptl_showTypes_->numberOfPages() - 1);
}

void VC_Talvenor::prePage() {
  // The scroll view then follows the page control's new page.
  ptl_showTypes_->setCurrentPage(ptl_showTypes_->currentPage() - 1);
  pageControlChanged();
}

void VC_Talvenor::nextPage() {
  ptl_showTypes_->setCurrentPage(ptl_showTypes_->currentPage() + 1);
  pageControlChanged();
}

void VC_Talvenor::pageControlChanged() {
  // The page's left edge: page 2 is at x 640.
  const double x = kOlderPageWidth * static_cast<double>(ptl_showTypes_->currentPage());
  scr_showTypes_->scrollRectToVisible(Rect(x, 0, kOlderPageWidth, kPagingScrollHeight), true);
  updatePagingButtons();
}

void VC_Talvenor::scrollViewDidScroll(platform::ScrollView& scrollView) {
  const double width = scrollView.frame().width();
  // A zero width would divide by zero, so such a scroll is ignored.
  if (width <= 0) return;
  // Truncates offset/width: an offset of 500 over 320 gives page 1. A bounce past the left edge,
  // such as −30, gives page 0.
  showPage(static_cast<long>(std::fabs(scrollView.contentOffset().x) / width));
}

// ---- Tabs ----

void VC_Talvenor::tabButtonClicked(int tag) {
  // Only the three tags from kFirstScreenTabTag upward select a tab, at index tag −
  // kFirstScreenTabTag.
  if (tag < kFirstScreenTabTag || tag > kFirstScreenTabTag + 2) return;
  if (auto tabs = tabBarController()) tabs->setSelectedIndex(static_cast<std::size_t>(tag - kFirstScreenTabTag));
  markScreenTab(tabButtons_, tag);
}

void VC_Talvenor::hideTabBar(bool hide) {
  auto tabs = tabBarController();
  if (!tabs) return;
  const double height = screenHeight();
  auto bar = tabs->tabBar();
  platform::View::animateWithDuration(0, [&] {
    for (const auto& subview : tabs->view()->subviews()) {
      Rect frame = subview->frame();
      if (subview == bar) {
        // Hiding places the bar's top at the screen's height, pushing it off screen. Showing
        // raises it by kTabBarHeight.
        frame.origin.y = hide ? height : height - platform::kTabBarHeight;
      } else {
        // Every other subview gets the full height while the bar is hidden and loses kTabBarHeight
        // while it shows.
        frame.size.height = hide ? height : height - platform::kTabBarHeight;
      }
      subview->setFrame(frame);
    }
  });
}

}  // namespace talvenor
