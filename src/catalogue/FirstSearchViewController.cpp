/*
 * Runs the category search opened over the chooser. Its table has a header that carries the search
 * row, keywords go out through requestCategorySearch, and searchResultDataArr_ supplies the
 * table's rows. Tapping a row follows that category by its "ShowName". The followed panel is
 * shared through FollowedChoiceScreen: attachPanel puts it in the table header beneath the search
 * row, and placeBelowPanel moves the row below it. The close button and a right swipe fade the
 * screen out; the clear button empties the results and fades the table.
 */
#include "catalogue/FirstSearchViewController.h"

#include "shell/Unity.h"
#include "catalogue/CategoryCellText.h"
#include "catalogue/CategoryRequests.h"
#include "catalogue/ChoiceLayout.h"
#include "catalogue/FollowedCategories.h"
#include "catalogue/SubClassViewController.h"
#include "platform/ui/button.h"

namespace talvenor {

using platform::Rect;
using platform::Value;
using platform::View;

namespace {

constexpr int kLoadingTag = 1;
// Height of the search row and of the header that first holds it.
constexpr double kSearchViewHeight = 44;
// The search header is this much taller than the panel and the bar.
constexpr double kSearchHeaderExtra = 11;
constexpr const char* kResultCellIdentifier = "FirstSearchResultCell";

}  // namespace

FirstSearchViewController::FirstSearchViewController() : searchResultDataArr_(platform::Array::make()) {}

FirstSearchViewController::~FirstSearchViewController() {
  // The table and the field may outlive the screen (its view leaves with
  // the chooser's).
  if (searchResultTableView_) {
    searchResultTableView_->setDataSource(nullptr);
    searchResultTableView_->setDelegate(nullptr);
  }
  if (searchField_) searchField_->setDelegate(nullptr);
}

void FirstSearchViewController::buildViews() {
  // Sized from the key window, not from this screen's view.
  const double width = keyWindowWidth();
  auto bar = makeChoiceTopBar("搜索分类", 0);
  bar->setTag(kChoiceTopBarTag);
  auto close = makeChoiceButton("关闭", Rect(width - 60, 0, 60, bar->frame().size.height));
  close->addTarget(
      this, screenAction([this](platform::Control&) { bigCloseBtnClicked(); }), platform::kControlEventTouchUpInside);
  bar->addSubview(close);
  view()->addSubview(bar);

  headerView_ = View::create(Rect(0, 0, width, kSearchViewHeight));
  // The search row sits inside the header, which lets the panel be added to the header under the
  // row.
  searchView_ = View::create(Rect(0, 0, width, kSearchViewHeight));
  searchField_ = std::make_shared<platform::TextField>(Rect(10, 7, width - 120, 30));
  searchField_->setBorderStyle(platform::TextBorderStyle::RoundedRect);
  searchField_->setPlaceholder("输入分类关键字");
  searchField_->setTag(kChoiceSearchFieldTag);
  searchView_->addSubview(searchField_);
  auto search = makeChoiceButton("搜索", Rect(width - 105, 7, 45, 30));
  search->setBackgroundColor(Unity::getGreenColor());
  search->addTarget(
      this, screenAction([this](platform::Control&) { beginSearch(); }), platform::kControlEventTouchUpInside);
  searchView_->addSubview(search);
  auto clear = makeChoiceButton("清除", Rect(width - 55, 7, 45, 30));
  clear->setTitleColor(Unity::getTextColor(), platform::kControlStateNormal);
  clear->addTarget(
      this, screenAction([this](platform::Control&) { smallCloseBtnClicked(); }),
      platform::kControlEventTouchUpInside);
  searchView_->addSubview(clear);
  headerView_->addSubview(searchView_);

  searchResultTableView_ = makeChoiceTable(*bar);
}

void FirstSearchViewController::viewDidLoad() {
  view()->setBackgroundColor(Unity::getBackColor());
  buildViews();
  searchResultTableView_->setTableHeaderView(headerView_);
  headerView_->setBackgroundColor(Unity::getBackColor());
  Unity::setExtraCellLineHidden(*searchResultTableView_);
  view()->addSubview(searchResultTableView_);
  // The search row's frame, not the header's, is the base placeBelowPanel moves from.
  headerViewFrame_ = searchView_->frame();
  mainscrollViewFrame_ = searchResultTableView_->frame();
  // The delegates and data source are set after the views are built and the table is in place.
  searchField_->setDelegate(this);
  searchResultTableView_->setDelegate(this);
  searchResultTableView_->setDataSource(this);
  addRightSwipe([this] { bigCloseBtnClicked(); });
  observeRefreshNotification();
  addCompleteView();
  reloadFollowedList();
  refreshContentTohaveSelectedClassesView(haveDelectedArr_);
  endOnChoiceComplete();
}

void FirstSearchViewController::hideKeyboard() { searchField_->resignFirstResponder(); }

void FirstSearchViewController::beginSearch() {
  hideKeyboard();
  const std::string keyword = searchField_->text();
  // An empty keyword stops here with an alert and no request; a keyword made only of spaces is not
  // empty and is sent.
  if (keyword.empty()) {
    Unity::showAlert("搜索关键字不能为空！");
    return;
  }
  auto host = view();
  Unity::addLoadingView(nullptr, kLoadingTag, "正在搜索，请稍后...", host);
  // Both callbacks take the overlay down from the screen's view; the strong self keeps the screen
  // alive until one of them runs.
  auto self = this->self<FirstSearchViewController>();
  requestCategorySearch(
      keyword,
      [self](const Value& reply) {
        Unity::removeLoadingView(nullptr, kLoadingTag, self->view());
        self->searchReplyArrived(reply);
      },
      [self] {
        Unity::removeLoadingView(nullptr, kLoadingTag, self->view());
        Unity::showAlert("网络连接错误，请稍后再试。");
      });
}

void FirstSearchViewController::searchReplyArrived(const Value& reply) {
  auto found = categoryRecords(reply);
  // When nothing matches, the field is cleared but the earlier results stay in the table.
  if (found->empty()) {
    Unity::showAlert("没有该关键字的分类，请换个关键字试试！");
    searchField_->setText("");
    return;
  }
  searchResultDataArr_->removeAllObjects();
  searchResultDataArr_->addObjectsFromArray(*found);
  searchResultTableView_->reloadData();
  // Alpha goes back to 1 because the clear button fades the table to 0.
  searchResultTableView_->setAlpha(1);
}

void FirstSearchViewController::bigCloseBtnClicked() {
  hideKeyboard();
  fadeOutAndEnd();
}

void FirstSearchViewController::smallCloseBtnClicked() {
  hideKeyboard();
  searchField_->setText("");
  searchResultDataArr_->removeAllObjects();
  auto table = searchResultTableView_;
  // The rows are reloaded, and so vanish, only once the fade has ended; the data is already empty
  // by then.
  View::animateWithDuration(
      kChoiceAnimationDuration, [table] { table->setAlpha(0); }, [table](bool) { table->reloadData(); });
}

bool FirstSearchViewController::textFieldShouldReturn(platform::TextField&) {
  beginSearch();
  return true;
}

void FirstSearchViewController::textFieldDidBeginEditing(platform::TextField&) {
  // Scrolls the search row to the top, past the panel; with no panel the offset is 0.
  const double panelHeight = haveSelectedClassesView_ ? haveSelectedClassesView_->frame().size.height : 0;
  searchResultTableView_->setContentOffset(platform::Point{0, panelHeight}, true);
}

// Dragging the results dismisses the keyboard.
void FirstSearchViewController::scrollViewDidEndDragging(platform::ScrollView&, bool) { hideKeyboard(); }

void FirstSearchViewController::attachPanel(const std::shared_ptr<View>& panel) {
  headerView_->addSubview(panel);
  // Keeps the search row above the panel just added.
  headerView_->bringSubviewToFront(searchView_.get());
}

void FirstSearchViewController::placeBelowPanel(double total) {
  placeInTableHeader(*searchResultTableView_, *searchView_, total, kSearchHeaderExtra);
}

long FirstSearchViewController::tableViewNumberOfRowsInSection(platform::TableView&, long) {
  return static_cast<long>(searchResultDataArr_->count());
}

std::shared_ptr<platform::TableViewCell> FirstSearchViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier(kResultCellIdentifier);
  if (!cell) {
    cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default,
                                                     std::string(kResultCellIdentifier));
  }
  setCategoryCellText(*cell, searchResultDataArr_->objectAtIndex(static_cast<std::size_t>(indexPath.row)),
                      "ShowName");
  return cell;
}

void FirstSearchViewController::tableViewDidSelectRowAtIndexPath(platform::TableView& table,
                                                                 const platform::IndexPath& indexPath) {
  Value category;
  // follow runs only when takeTappedRow reports a row and fills in category.
  if (takeTappedRow(table, indexPath, *searchResultDataArr_, &category)) follow(category, "ShowName");
}

}  // namespace talvenor
