/*
 * Drives the search result list. getPageData shows a first page handed in by the host, while
 * pull-up loading fetches further pages through startSearchRequest and showReply appends them. The
 * counter search_ tags every request, and startNewSearch bumps it so that a late page for an
 * earlier keyword is dropped in getpagedata's callback. isRefreshing_ and isLoadingMore_ mark the
 * load in flight, startItem_ tracks the zero-based position asked for, and reachedTheEnd compares
 * the rows held with the total the last reply reported. Cells are filled from myDataArray_ with
 * the keyword highlighted and covers fetched remotely.
 */
#include "catalogue/SearchResultView.h"

#include <algorithm>

#include "shell/BundlePicture.h"
#include "shell/Unity.h"
#include "catalogue/BankCell.h"
#include "catalogue/SearchRequest.h"
#include "catalogue/SearchResultCell.h"
#include "platform/foundation/format.h"
#include "platform/foundation/text.h"
#include "ui/ImageViewRemoteImage.h"

namespace talvenor {

using platform::Color;
using platform::Rect;

namespace {

// Height of the title line; the hint sits one line below it and the table starts at this same
// offset.
constexpr double kLineHeight = 30;
// Side of the square the cover is fitted into, matching the cell's 100-point cover frame.
constexpr double kCoverSide = 100;
constexpr double kCoverFadeDuration = 0.5;  // seconds
constexpr double kRowTitleFont = 16;
constexpr const char* kCellIdentifier = "CellIdentifier";
constexpr const char* kLoadFailedMessage = "数据加载失败！";
constexpr const char* kNothingFoundTitle = "暂无“%@”相关的题库。";

// Looked up anew on each call, so views built or filled afterwards use Unity's current font name
// and size.
platform::Font sharedFont() { return platform::Font::fontWithName(Unity::getFontName(), Unity::getFontSize()); }

}  // namespace

platform::AttributedString keywordHighlighted(const std::string& text, const std::string& keyword, Color color) {
  platform::TextAttributes plain;
  plain.font = sharedFont();
  plain.foregroundColor = color;
  // Every character starts in the plain colour and only the first match is recoloured, e.g. text
  // "abcab" with keyword "ab" turns red at positions 0 and 1 only.
  platform::AttributedString highlighted(text, plain);
  const platform::Range found = platform::rangeOfString(text, keyword);
  if (found.found()) {
    platform::TextAttributes red = plain;
    red.foregroundColor = Color::redColor();
    highlighted.addAttributes(red, found);
  }
  return highlighted;
}

std::shared_ptr<SearchResultView> SearchResultView::create(Rect frame) {
  // build needs shared_from_this, which works only once a shared_ptr owns the view, so it runs
  // here after make_shared rather than in the constructor.
  auto list = std::make_shared<SearchResultView>(frame);
  list->build();
  return list;
}

SearchResultView::~SearchResultView() {
  // The table holds this view as plain data source and delegate pointers; clearing them stops
  // calls into a destroyed view.
  if (myTableView_) {
    myTableView_->setDataSource(nullptr);
    myTableView_->setDelegate(nullptr);
  }
}

void SearchResultView::build() {
  setBackgroundColor(Unity::getBackColor());
  const double width = frame().size.width;
  myTitle_ = platform::Label::create(Rect(10, 0, width - 20, kLineHeight));
  myTitle_->setBackgroundColor(Color::clearColor());
  myTitle_->setTextAlignment(platform::TextAlignment::Left);
  myTitle_->setFont(sharedFont());
  myTitle_->setTextColor(Color::orangeColor());
  addSubview(myTitle_);

  myEmptyText_ = platform::Label::create(Rect(10, kLineHeight, width - 20, kLineHeight));
  myEmptyText_->setBackgroundColor(Color::clearColor());
  myEmptyText_->setTextAlignment(platform::TextAlignment::Left);
  myEmptyText_->setFont(sharedFont());
  myEmptyText_->setTextColor(Unity::getTextColor());
  // The hint text is fixed here; showNothingFound only unhides it.
  myEmptyText_->setText(kSearchNothingFoundHint);
  myEmptyText_->setHidden(true);
  addSubview(myEmptyText_);

  // The table gets this view as a weak refresh delegate, so it does not keep the list alive.
  auto self = std::static_pointer_cast<SearchResultView>(shared_from_this());
  myTableView_ = RefreshTableView::create(Rect(0, kLineHeight, width, frame().size.height),
                                          std::weak_ptr<RefreshTableViewDelegate>(self));
  myTableView_->setFooterOnly(true);
  myTableView_->setBackgroundColor(Color::clearColor());
  myTableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::SingleLine);
  myTableView_->setDataSource(this);
  myTableView_->setDelegate(this);
  addSubview(myTableView_);
}

// ---- Replies ----

void SearchResultView::getPageData(const std::string& keyword, const std::string& replyText) {
  // Bumping the search first ends any load in flight, so showReply sees isLoadingMore_ false and
  // replaces the rows instead of appending them.
  startNewSearch();
  showReply(keyword, replyText);
  // Stops the table's loading state and tells it whether more pages remain, e.g. a total of 10
  // with 10 rows shown disables further pull-up.
  tableViewDidFinishedLoadingWithReachedTheEnd(reachedTheEnd());
}

void SearchResultView::startNewSearch() {
  ++search_;
  // The flags are reset and the spinner stopped only when a load is in flight; that load's reply
  // is later dropped by the search_ check.
  if (isLoadingMore_ || isRefreshing_) {
    isLoadingMore_ = false;
    isRefreshing_ = false;
    myTableView_->tableViewDidFinishedLoading();
  }
}

void SearchResultView::showReply(const std::string& keyword, const std::string& replyText) {
  keyword_ = keyword;
  // While a next page loads, the rows are kept and the new ones appended; otherwise the list
  // starts over from position 0.
  if (!isLoadingMore_) {
    myDataArray_.clear();
    startItem_ = 0;
  }
  auto list = std::make_shared<ST_Book_List>();
  list->parseModelData(std::string_view(replyText));
  // Kept even for a failed or empty reply, because reachedTheEnd and loadMoreTableData read its
  // count.
  stBookList_ = list;
  const double width = frame().size.width;
  // A run_number other than 1 counts as a failed search and gets a black title; an empty item
  // list, below, gets the normal text colour.
  if (list->run_number != 1) {
    showNothingFound(Color::blackColor());
    return;
  }
  if (list->itemArray.empty()) {
    showNothingFound(Unity::getTextColor());
    return;
  }
  myEmptyText_->setHidden(true);
  myTableView_->setHidden(false);
  myTitle_->setFrame(Rect(10, 0, width - 20, kLineHeight));
  myTitle_->setTextColor(Color::orangeColor());
  myTitle_->setText(kSearchFoundTitle);
  // Each row is stamped with the current keyword, list kind and table width, so earlier rows keep
  // what was current when they arrived.
  const int itemWidth = static_cast<int>(myTableView_->frame().size.width);
  for (const auto& entry : list->itemArray) {
    auto row = std::make_shared<STBookTableItem>();
    row->dataItem = entry;
    row->itemText = entry->item_Name;
    row->itemFont = kRowTitleFont;
    row->keyword = keyword_;
    row->type = kSearchListKind;
    row->itemWidth = itemWidth;
    myDataArray_.push_back(std::move(row));
  }
  myTableView_->reloadData();
}

void SearchResultView::showNothingFound(Color titleColor) {
  // The title moves down 5 points and its plain text is cleared before the attributed text is set,
  // which shows the keyword in red inside the formatted message.
  myTitle_->setFrame(Rect(10, 5, frame().size.width - 20, kLineHeight));
  myTitle_->setText(std::nullopt);
  myTitle_->setTextColor(titleColor);
  myTitle_->setAttributedText(
      keywordHighlighted(platform::format(kNothingFoundTitle, keyword_), keyword_, titleColor));
  myEmptyText_->setHidden(false);
  myTableView_->setHidden(true);
}

bool SearchResultView::reachedTheEnd() const {
  // With no reply yet the end is never reached. Otherwise, e.g., 20 rows against a reported total
  // of 20 ends the paging.
  return stBookList_ && static_cast<long long>(myDataArray_.size()) == stBookList_->count;
}

void SearchResultView::cleanTheTableViewData() {
  // This also drops any page still on its way, since the rows it would append no longer exist.
  startNewSearch();
  myDataArray_.clear();
  startItem_ = 0;
  myTableView_->reloadData();
}

void SearchResultView::reloadData() { myTableView_->reloadData(); }

void SearchResultView::tableViewDidFinishedLoadingWithReachedTheEnd(bool reachedTheEnd) {
  myTableView_->tableViewDidFinishedLoading();
  myTableView_->setReachedTheEnd(reachedTheEnd);
}

void SearchResultView::tableViewDidFinishedLoadingWithMessage(const std::string& message, bool reachedTheEnd) {
  myTableView_->tableViewDidFinishedLoadingWithMessage(message);
  myTableView_->setReachedTheEnd(reachedTheEnd);
}

void SearchResultView::setIsShowRefreshView(bool on) { myTableView_->setFooterOnly(on); }

void SearchResultView::setIsShowLoadMoreView(bool on) { myTableView_->setHeaderOnly(on); }

// ---- Paging ----

void SearchResultView::pullingTableViewDidStartRefreshing(RefreshTableView&) { refreshTableData(); }

void SearchResultView::pullingTableViewDidStartLoading(RefreshTableView&) { loadMoreTableData(); }

std::optional<platform::Date> SearchResultView::pullingTableViewRefreshingFinishedDate() {
  // While a refresh or load-more runs, this shows the time that kind of load last finished;
  // otherwise it shows the current time. All of them go through Unity's string time format.
  const std::string stamp = isRefreshing_ ? refreshTimer_ : isLoadingMore_ ? loadMoreTImer_ : Unity::systemTimeToMM();
  return Unity::stringToTimeMM(stamp);
}

void SearchResultView::refreshTableData() {
  // Refresh and load-more exclude each other: a refresh is ignored while a next page loads.
  if (isLoadingMore_) return;
  isRefreshing_ = true;
  myDataArray_.clear();
  startItem_ = 0;
  getpagedata();
}

void SearchResultView::loadMoreTableData() {
  if (isRefreshing_) return;
  isLoadingMore_ = true;
  // Advances one page before asking. With 10 a page, position 0 becomes 10 and is fetched only if
  // the reported total exceeds it: a total of 25 fetches, while a total of 10 ends the list
  // without a request.
  startItem_ += reqItemCount_;
  if (stBookList_ && startItem_ < stBookList_->count) {
    getpagedata();
    return;
  }
  isLoadingMore_ = false;
  tableViewDidFinishedLoadingWithMessage("", true);
}

void SearchResultView::getpagedata() {
  std::weak_ptr<SearchResultView> weakSelf = std::static_pointer_cast<SearchResultView>(shared_from_this());
  const unsigned search = search_;
  // Positions are sent one-based, so a zero-based startItem_ of 10 asks from item 11. The captured
  // search number lets the callback discard replies for an earlier search.
  startSearchRequest(keyword_, startItem_ + 1, kSearchNextPageTimeout,
                     [weakSelf, search](const std::optional<std::string>& replyText) {
                       auto self = weakSelf.lock();
                       // A page of an earlier search than the one shown now.
                       if (!self || self->search_ != search) return;
                       self->pageEnded(replyText);
                     });
}

void SearchResultView::pageEnded(const std::optional<std::string>& replyText) {
  // A missing reply means the request failed. The flags are cleared and the table shows the
  // failure message with paging left open.
  if (!replyText) {
    // The page did not come: the next pull-up asks for it again rather
    // than for the one after it.
    if (isLoadingMore_) startItem_ = std::max(0, startItem_ - reqItemCount_);
    isLoadingMore_ = false;
    isRefreshing_ = false;
    tableViewDidFinishedLoadingWithMessage(kLoadFailedMessage, false);
    return;
  }
  // showReply appends only while isLoadingMore_ is still set, so the flags are cleared after it
  // and then the finished load's time is stamped.
  showReply(keyword_, *replyText);
  if (isLoadingMore_) {
    isLoadingMore_ = false;
    loadMoreTImer_ = Unity::systemTimeToMM();
  } else if (isRefreshing_) {
    isRefreshing_ = false;
    refreshTimer_ = Unity::systemTimeToMM();
  }
  // An exhausted list finishes with an empty message and pull-up disabled.
  if (reachedTheEnd()) {
    tableViewDidFinishedLoadingWithMessage("", true);
  } else {
    tableViewDidFinishedLoadingWithReachedTheEnd(false);
  }
}

// ---- Table ----

long SearchResultView::tableViewNumberOfRowsInSection(platform::TableView&, long) {
  return static_cast<long>(myDataArray_.size());
}

std::optional<double> SearchResultView::tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                                          const platform::IndexPath&) {
  return kSearchRowHeight;
}

std::shared_ptr<platform::TableViewCell> SearchResultView::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& indexPath) {
  // A dequeued cell that is not a SearchResultCell counts as none, and a fresh one is built.
  auto cell = std::dynamic_pointer_cast<SearchResultCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (!cell) {
    cell = SearchResultCell::create(std::string(kCellIdentifier));
    // Settings made only for new cells survive reuse because fillCell never resets them.
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    cell->bookNameLabel()->setNumberOfLines(0);
    cell->bookNameLabel()->setLineBreakMode(platform::LineBreakMode::WordWrap);
  }
  const auto row = static_cast<std::size_t>(indexPath.row);
  // A row index past the data returns the cell unfilled instead of indexing out of range.
  if (row < myDataArray_.size()) fillCell(*cell, *myDataArray_[row]);
  return cell;
}

void SearchResultView::fillCell(SearchResultCell& cell, const STBookTableItem& row) {
  const ST_Book_List_Item& bank = *row.dataItem;
  // A reused cell starts from the layout, so the cover is fitted from its
  // own corner rather than from where the last row's cover ended up.
  cell.restoreLayout();
  const platform::Font font = sharedFont();
  auto name = cell.bookNameLabel();
  name->setFont(font);
  name->setTextColor(Unity::getTextColor());
  // The title is highlighted with the keyword stored on the row, not the list's current one.
  name->setAttributedText(keywordHighlighted(bank.item_Name, row.keyword, Unity::getTextColor()));

  auto downloads = cell.bookDownLoadCntLabel();
  downloads->setText(platform::format("下载: %@ 次", bank.item_down));
  downloads->setFont(font);
  downloads->setTextColor(Unity::getTextColor());

  auto size = cell.bookSizeLabel();
  // item_size is in bytes: 3145728 / (1024 * 1024) gives 3.0, shown with one decimal.
  size->setText(platform::format("大小: %.1fM", static_cast<double>(bank.item_size) / (1024 * 1024)));
  size->setFont(font);
  size->setTextColor(Unity::getTextColor());

  std::weak_ptr<platform::ImageView> weakCover = cell.bookImageView();
  // The callback holds the cover weakly, so a cover freed before the image arrives is skipped.
  setImageWithURL(cell.bookImageView(), platform::URL::URLWithString(bank.item_Pic),
                  [weakCover](std::shared_ptr<platform::Image> image, platform::ErrorRef, RemoteImageCacheType) {
                    auto cover = weakCover.lock();
                    if (!cover) return;
                    // A failed download falls back to the bundled placeholder, which is then also
                    // used to fit the frame.
                    if (!image) {
                      image = bundlePicture("tk_nopic.jpg");
                      cover->setImage(image);
                    }
                    Unity::fadeIn(cover, kCoverFadeDuration, false);
                    handleTheImageViewSizeAccordingImageSize(*cover, image.get());
                  });
}

void SearchResultView::handleTheImageViewSizeAccordingImageSize(platform::ImageView& imageView,
                                                                const platform::Image* image) {
  // Fits from the view's current origin, which fillCell has already reset to the layout corner.
  fitImageViewInSquare(imageView, image, imageView.frame().origin, kCoverSide);
}

void SearchResultView::tableViewDidSelectRowAtIndexPath(platform::TableView& table,
                                                        const platform::IndexPath& indexPath) {
  const auto row = static_cast<std::size_t>(indexPath.row);
  // The delegate hears only rows within the data; the row is deselected either way.
  if (row < myDataArray_.size()) {
    if (auto delegate = delegate_.lock()) delegate->SeleteItem(myDataArray_[row], kSearchListKind);
  }
  table.deselectRowAtIndexPath(indexPath, false);
}

void SearchResultView::scrollViewDidScroll(platform::ScrollView& scrollView) {
  // The refresh table needs these scroll events to drive its pull-up control.
  myTableView_->tableViewDidScroll(scrollView);
}

void SearchResultView::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool) {
  myTableView_->tableViewDidEndDragging(scrollView);
}

}  // namespace talvenor
