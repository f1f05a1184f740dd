/*
 * Runs a paged bank list on a pull-to-refresh table. A pull down clears the rows and asks for page
 * 0; a pull up advances startItem_ by one page and asks again. The isRefreshing_ and
 * isLoadingMore_ flags keep those two requests from overlapping. Each page is a form POST, sent as
 * a category's detail when classId_ is set and otherwise as the list of kind tableType_.
 * kissResData turns the reply into STBookTableItem rows. An empty category switches to kind 2 and
 * fetches again. Kind 3 adds a header whose topics and free offer are fetched during a refresh
 * while that header is still empty.
 */
#include "catalogue/STBookTableView.h"

#include <algorithm>
#include <cmath>

#include "shell/BundlePicture.h"
#include "shell/ReplyValue.h"
#include "shell/Unity.h"
#include "catalogue/AttributedTableViewCell.h"
#include "catalogue/BankCell.h"
#include "catalogue/FreeBanksRequest.h"
#include "catalogue/MyNewTableViewCell.h"
#include "catalogue/SearchResultCell.h"
#include "codec/json/rd_json_categories.h"
#include "net/ReqProtocol.h"
#include "net/ReqUrl.h"
#include "net/WireFormDataRequest.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/format.h"
#include "platform/foundation/text.h"
#include "platform/ui/device.h"
#include "platform/ui/gesture_recognizer.h"
#include "store/TalvenorClient.h"
#include "ui/ImageViewRemoteImage.h"

namespace talvenor {

using platform::Rect;
using platform::Value;

namespace {

constexpr double kListRequestTimeout = 60;  // seconds
constexpr double kCoverSide = 100;
constexpr const char* kLoadFailedMessage = "数据加载失败！";

// Returns the request unstarted. Each caller adds its form fields and blocks before starting it.
std::shared_ptr<WireFormDataRequest> listRequest(const platform::URL& url) {
  auto request = WireFormDataRequest::requestWithURL(url);
  request->setTimeOutSeconds(kListRequestTimeout);
  request->setDefaultResponseEncoding(static_cast<std::uint32_t>(platform::Encoding::UTF8));
  return request;
}

// A kind-2 date: its first 18 characters read as "yyyy-MM-dd HH:mm:ss"
// and written as "yyyy-MM-dd". The strict formatter refuses the cut
// seconds, so the day is read from the first 10 characters, the same day.
std::string dayOf(const std::string& date) {
  auto when = Unity::stringToTime(date.substr(0, 18));
  if (!when) when = Unity::stringToDate(date.substr(0, 10));
  // If neither parse succeeds, the date text is kept unchanged.
  return when ? Unity::dateToString(*when) : date;
}

}  // namespace

double bookPageHeight() {
  const platform::Size mode = platform::Screen::mainScreen().currentModeSize();
  // A 640 × 1136 screen mode gets a 460-point table; every other mode gets 372.
  return mode == platform::Size{640, 1136} ? 460 : 372;
}

STBookTableView::STBookTableView(Rect frame) : View(frame) {}

// The table was given raw pointers to this list, so they are cleared before the list goes away.
STBookTableView::~STBookTableView() {
  if (myTableView_) {
    myTableView_->setDataSource(nullptr);
    myTableView_->setDelegate(nullptr);
  }
}

std::shared_ptr<STBookTableView> STBookTableView::create(Rect frame) {
  auto list = std::make_shared<STBookTableView>(frame);
  list->build();
  return list;
}

void STBookTableView::build() {
  setBackgroundColor(platform::Color::clearColor());
  auto self = std::static_pointer_cast<STBookTableView>(shared_from_this());
  // The table's height does not follow the list's frame height.
  myTableView_ = RefreshTableView::create(Rect(0, 0, frame().size.width, bookPageHeight()),
                                          std::weak_ptr<RefreshTableViewDelegate>(self));
  myTableView_->setBackgroundColor(platform::Color::clearColor());
  // Raw pointers are passed here; the destructor takes them back.
  myTableView_->setDataSource(this);
  myTableView_->setDelegate(this);
  Unity::setExtraCellLineHidden(*myTableView_);
  addSubview(myTableView_);
}

void STBookTableView::updateTableData(int kind) {
  tableType_ = kind;
  // launchRefreshing leads to pullingTableViewDidStartRefreshing, which fetches the first page.
  if (kind == 3) addSpecialTopicScrollView();
  myTableView_->launchRefreshing();
}

void STBookTableView::addSpecialTopicScrollView() {
  // The kind-3 header is built only once, however many times the kind is set.
  if (headerView_) return;
  headerView_ = STTabelViewHeaderView::create(Rect(0, 0, frame().size.width, kListHeaderHeight));
  headerView_->setDelegate(std::static_pointer_cast<STBookTableView>(shared_from_this()));
  myTableView_->setTableHeaderView(headerView_);
}

// ---- Refresh and paging ----

void STBookTableView::pullingTableViewDidStartRefreshing(RefreshTableView&) {
  refreshTableData();
  // Header data is fetched only while the header is still empty, so later pulls do not fetch it
  // again.
  if (tableType_ == 3 && headerView_) {
    if (headerView_->booksArray()->empty()) getTopicData();
    if (headerView_->freeBooksArr().empty()) getTodayFreeBooks();
  }
  if (auto delegate = delegate_.lock()) delegate->pullDownRefresh();
}

void STBookTableView::pullingTableViewDidStartLoading(RefreshTableView&) { loadMoreTableData(); }

void STBookTableView::refreshTableData() {
  // A refresh is ignored while a further page is loading, because clearing the rows and resetting
  // startItem_ would clash with the page that is arriving.
  if (isLoadingMore_) return;
  isRefreshing_ = true;
  myTableDataArray_.clear();
  startItem_ = 0;
  getpagedata();
}

void STBookTableView::loadMoreTableData() {
  if (isRefreshing_) return;
  isLoadingMore_ = true;
  // With 20 rows per page and a count of 35, the start goes from 0 to 20 and a page is fetched;
  // the next pull gives 40, which is past the end, so nothing is fetched.
  startItem_ += reqItemCount_;
  if (stBookList_ && startItem_ < stBookList_->count) {
    getpagedata();
    return;
  }
  isLoadingMore_ = false;
  // There is no further page, so the table is told the end was reached.
  tableViewDidFinishedLoadingWithMessage("", true);
}

void STBookTableView::getpagedata() {
  std::shared_ptr<WireFormDataRequest> request;
  // A category id takes priority over the list kind.
  if (!classId_.empty()) {
    request = listRequest(ReqUrl::getClassDetail());
    ReqProtocol::PostClassDetailListData(*request, classId_, reqItemCount_, startItem_);
  } else {
    request = listRequest(ReqUrl::getPlomiBooksList());
    // The followed categories as the file holds them now, so a change
    // applies to the next page.
    ReqProtocol::PostPlomiBooksListData(*request, platform::format("%d", tableType_), reqItemCount_, startItem_,
                                        std::nullopt, Unity::getAttentionClassesInfo());
  }
  std::weak_ptr<STBookTableView> weakSelf = std::static_pointer_cast<STBookTableView>(shared_from_this());
  // The request is held weakly inside its own completion block, so the block does not keep its
  // request alive.
  std::weak_ptr<WireFormDataRequest> weakRequest = request;
  request->setCompletionBlock([weakSelf, weakRequest] {
    auto self = weakSelf.lock();
    auto finished = weakRequest.lock();
    // The reply is handled only while both the list and the request still exist.
    if (self && finished) self->pageRequestEnded(finished->responseString());
  });
  request->setFailedBlock([weakSelf] {
    auto self = weakSelf.lock();
    if (!self) return;
    self->clearBusyFlags();
    // A failed refresh has emptied the rows: show that.
    self->myTableView_->reloadData();
    self->tableViewDidFinishedLoadingWithMessage(kLoadFailedMessage, false);
  });
  request->startAsynchronous();
}

void STBookTableView::clearBusyFlags() {
  isRefreshing_ = false;
  isLoadingMore_ = false;
}

void STBookTableView::pageRequestEnded(const std::optional<std::string>& replyText) {
  // The flags are read before clearBusyFlags resets them, so that afterwards it is still known
  // which timestamp to update.
  const bool wasRefreshing = isRefreshing_;
  const bool wasLoadingMore = isLoadingMore_;
  switch (kissResData(replyText)) {
    case ReplyOutcome::FellBack:
      // The fallback request runs: the flags stay until it ends.
      return;
    case ReplyOutcome::Failed:
      clearBusyFlags();
      myTableView_->reloadData();
      tableViewDidFinishedLoadingWithMessage(kLoadFailedMessage, false);
      return;
    case ReplyOutcome::Shown:
      break;
  }
  clearBusyFlags();
  // These timestamps feed pullingTableViewRefreshingFinishedDate.
  if (wasLoadingMore) loadMoreTImer_ = Unity::systemTimeToMM();
  if (wasRefreshing) refreshTimer_ = Unity::systemTimeToMM();
  // stBookList_ is set by kissResData on every path that reaches here. The end is reached once the
  // rows equal its count, for example 35 rows of 35.
  const bool reachedTheEnd = static_cast<long long>(myTableDataArray_.size()) == stBookList_->count;
  tableViewDidFinishedLoadingWithMessage("", reachedTheEnd);
}

STBookTableView::ReplyOutcome STBookTableView::kissResData(const std::optional<std::string>& replyText) {
  const Value reply = JSONValue(replyText);
  auto items = replyField(replyField(reply, "book"), "item").asArray();
  // An empty category reply shows a notice header, switches to kind 2 and drops the category id,
  // so the repeated getpagedata asks for the kind-2 list instead.
  if ((!items || items->empty()) && !classId_.empty()) {
    showEmptyCategoryHeader();
    tableType_ = 2;
    classId_.clear();
    getpagedata();
    return ReplyOutcome::FellBack;
  }
  // A refresh replaces the rows; loading more appends to them.
  if (!isLoadingMore_) myTableDataArray_.clear();
  auto list = std::make_shared<ST_Book_List>();
  list->parseModelData(reply);
  // stBookList_ is replaced before run_number is checked, so the latest reply's count is used even
  // when that reply failed.
  stBookList_ = list;
  if (list->run_number != 1) return ReplyOutcome::Failed;
  // Titles get the table's width minus 20, so a 320-point table gives 300.
  const int titleWidth = static_cast<int>(myTableView_->frame().size.width - 20);
  for (const auto& entry : list->itemArray) {
    auto row = std::make_shared<STBookTableItem>();
    // For kind 2 the shortened day is written back into the shared entry itself.
    if (tableType_ == 2) entry->item_Date = dayOf(entry->item_Date);
    row->dataItem = entry;
    row->type = tableType_;
    row->itemText = entry->item_Name;
    row->itemFont = 16;
    row->itemWidth = titleWidth;
    myTableDataArray_.push_back(std::move(row));
  }
  if (!myTableDataArray_.empty()) myTableView_->reloadData();
  return ReplyOutcome::Shown;
}

void STBookTableView::showEmptyCategoryHeader() {
  // Two red lines are stacked in a 40-point header, at y 0 and at y 20.
  auto header = platform::View::create(Rect(0, 0, 320, 40));
  const char* lines[] = {"本分类下暂无内容！", "我们为您推荐以下内容："};
  for (int i = 0; i < 2; ++i) {
    auto label = platform::Label::create(Rect(10, 20.0 * i, 320, 20));
    label->setFont(platform::Font::fontWithName("Arial", 14));
    label->setTextColor(Unity::getRedColor());
    label->setBackgroundColor(platform::Color::clearColor());
    label->setText(lines[i]);
    header->addSubview(label);
  }
  myTableView_->setTableHeaderView(header);
}

void STBookTableView::reloadData() {
  // With no rows, a message is shown instead of reloading an empty table.
  if (myTableDataArray_.empty()) {
    TalvenorClient::showTheMessage("本分类下暂无内容！");
    return;
  }
  myTableView_->reloadData();
}

void STBookTableView::tableViewDidFinishedLoadingWithReachedTheEnd(bool reachedTheEnd) {
  myTableView_->tableViewDidFinishedLoading();
  myTableView_->setReachedTheEnd(reachedTheEnd);
}

void STBookTableView::tableViewDidFinishedLoadingWithMessage(const std::string& message, bool reachedTheEnd) {
  myTableView_->tableViewDidFinishedLoadingWithMessage(message);
  myTableView_->setReachedTheEnd(reachedTheEnd);
}

void STBookTableView::setIsShowRefreshView(bool on) { myTableView_->setFooterOnly(on); }

void STBookTableView::setIsShowLoadMoreView(bool on) { myTableView_->setHeaderOnly(on); }

std::optional<platform::Date> STBookTableView::pullingTableViewRefreshingFinishedDate() {
  // During a refresh or a load the matching stored stamp is used; otherwise the current time is
  // used.
  const std::string stamp = isRefreshing_ ? refreshTimer_ : isLoadingMore_ ? loadMoreTImer_ : Unity::systemTimeToMM();
  return Unity::stringToTimeMM(stamp);
}

// ---- Header data ----

void STBookTableView::getTodayFreeBooks() {
  // Asks for today's offer with special type 2 and terrace 1.
  auto request = freeBanksRequest(2, 1, kTodaysOffer, kListRequestTimeout);
  std::weak_ptr<STBookTableView> weakSelf = std::static_pointer_cast<STBookTableView>(shared_from_this());
  std::weak_ptr<WireFormDataRequest> weakRequest = request;
  request->setCompletionBlock([weakSelf, weakRequest] {
    auto self = weakSelf.lock();
    auto finished = weakRequest.lock();
    // The reply is dropped if the list, the request or the header is already gone.
    if (!self || !finished || !self->headerView_) return;
    if (auto offer = freeBanksOffer(finished->responseString())) self->headerView_->refreshTodayBooks(*offer);
  });
  request->startAsynchronous();
}

void STBookTableView::getTopicData() {
  auto request = listRequest(ReqUrl::getTopicUrl());
  ReqProtocol::PostTopicData(*request, 2, 1);
  std::weak_ptr<STBookTableView> weakSelf = std::static_pointer_cast<STBookTableView>(shared_from_this());
  std::weak_ptr<WireFormDataRequest> weakRequest = request;
  request->setCompletionBlock([weakSelf, weakRequest] {
    auto self = weakSelf.lock();
    auto finished = weakRequest.lock();
    if (!self || !finished || !self->headerView_) return;
    const Value reply = JSONValue(finished->responseString());
    // As with the free offer, only a run_number of 1 counts.
    if (replyInteger(replyField(replyField(reply, "query"), "run_number")) != 1) return;
    self->headerView_->refreshTopic(replyField(reply, "AppSpecial"));
  });
  request->startAsynchronous();
}

void STBookTableView::freeGetBookBtnClicked(const std::shared_ptr<ST_Book_List_Item>& item) {
  if (auto delegate = delegate_.lock()) delegate->freeBookClicked(item);
}

void STBookTableView::gotoTommorowFreeBooksController() {
  if (auto delegate = delegate_.lock()) delegate->gotoTommorowFreeBooksController();
}

void STBookTableView::gotoTopicController(const platform::DictionaryRef& topic) {
  if (auto delegate = delegate_.lock()) delegate->gotoTopicController(topic);
}

// ---- Table ----

long STBookTableView::tableViewNumberOfRowsInSection(platform::TableView&, long) {
  return static_cast<long>(myTableDataArray_.size());
}

std::optional<double> STBookTableView::tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                                         const platform::IndexPath&) {
  return kBookRowHeight;
}

std::shared_ptr<platform::TableViewCell> STBookTableView::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& indexPath) {
  // A newly made cell is configured once, with no selection style and a name label that wraps over
  // several lines; reused cells keep those settings.
  auto cell = std::dynamic_pointer_cast<SearchResultCell>(table.dequeueReusableCellWithIdentifier(kBookCellIdentifier));
  if (!cell) {
    cell = SearchResultCell::create(std::string(kBookCellIdentifier));
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    cell->bookNameLabel()->setNumberOfLines(0);
    cell->bookNameLabel()->setLineBreakMode(platform::LineBreakMode::WordWrap);
  }
  const auto row = static_cast<std::size_t>(indexPath.row);
  // A row index past the data leaves the cell unfilled rather than reading out of range.
  if (row < myTableDataArray_.size()) fillCell(*cell, *myTableDataArray_[row]);
  cell->setBackgroundColor(platform::Color::clearColor());
  return cell;
}

void STBookTableView::fillCell(SearchResultCell& cell, const STBookTableItem& row) {
  // Kind 2 shows the date, kinds 1 and 3 show downloads in red, and any other kind shows plain
  // downloads.
  const BankCellSecondLine line = row.type == 2                     ? BankCellSecondLine::Date
                                  : row.type == 1 || row.type == 3 ? BankCellSecondLine::RedDownloads
                                                                   : BankCellSecondLine::PlainDownloads;
  fillBankCell(cell, *row.dataItem, row.itemText, line, kCoverSide);
}

void STBookTableView::handleTheImageViewSizeAccordingImageSize(platform::ImageView& imageView,
                                                               const platform::Image* image) {
  // Fits the cover into a 100-point square placed at the cell's cover origin.
  fitImageViewInSquare(imageView, image, SearchResultCell::coverFrame().origin, kCoverSide);
}

void STBookTableView::tableViewDidSelectRowAtIndexPath(platform::TableView& table,
                                                       const platform::IndexPath& indexPath) {
  const auto row = static_cast<std::size_t>(indexPath.row);
  if (row < myTableDataArray_.size()) {
    // The delegate gets the row together with the list's current kind.
    if (auto delegate = delegate_.lock()) delegate->SeleteItem(myTableDataArray_[row], tableType_);
  }
  table.deselectRowAtIndexPath(indexPath, false);
}

// Scroll events are forwarded so the refresh table can drive its pull-down and pull-up actions.
void STBookTableView::scrollViewDidScroll(platform::ScrollView& scrollView) {
  myTableView_->tableViewDidScroll(scrollView);
}

void STBookTableView::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool) {
  myTableView_->tableViewDidEndDragging(scrollView);
}

// ---- Sizing helpers ----

int STBookTableView::getTextHeight(double defaultHeight, const STBookTableItem& row) const {
  const double height =
      Unity::getLabelHeightWithWidth(row.itemWidth, defaultHeight, row.itemFont, row.itemText);
  // The result is never below the default: with a default of 20, a measured 37.8 gives 37.
  return static_cast<int>(std::max(defaultHeight, std::trunc(height)));
}

platform::Size STBookTableView::handleTheLableSizeUseFont(const platform::Font& font,
                                                          const std::optional<std::string>& text,
                                                          platform::Size constraint) {
  // Absent text measures as a zero size.
  if (!text) return {};
  return Unity::getLabelRealSizeAccording(font, constraint.width, *text);
}

// ---- Rows no screen shows ----

void STBookTableView::cellAddImageViewClickedTgr(long row, MyNewTableViewCell& cell) {
  const long rows = static_cast<long>(myTableDataArray_.size());
  std::weak_ptr<STBookTableView> weak = std::static_pointer_cast<STBookTableView>(shared_from_this());
  for (long column = 0; column < 3; ++column) {
    // Each row holds three banks, so row 2 covers tags 6, 7 and 8. Column 0 is always tagged;
    // columns 1 and 2 stop once their tag passes the last data row. With 7 rows, row 2 tags only
    // 6.
    const long tag = 3 * row + column;
    if (column > 0 && tag >= rows) break;
    auto image = cell.column(static_cast<std::size_t>(column)).imageView;
    image->setTag(static_cast<int>(tag));
    image->setUserInteractionEnabled(true);
    // The tapped view's tag is read at tap time, and the list is held weakly.
    auto tap = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer& recognizer) {
      auto list = weak.lock();
      auto tapped = recognizer.view();
      if (list && tapped) list->imageViewClicked(tapped->tag());
    });
    image->addGestureRecognizer(tap);
  }
}

void STBookTableView::imageViewClicked(int tag) {
  // Tags outside the data, such as a column-0 tag past the last row, are ignored.
  if (tag < 0 || static_cast<std::size_t>(tag) >= myTableDataArray_.size()) return;
  if (auto delegate = delegate_.lock()) delegate->SeleteItem(myTableDataArray_[static_cast<std::size_t>(tag)], tableType_);
}

void STBookTableView::loadCellInfoAccordingDownloadType(int type, AttributedTableViewCell& cell,
                                                         const ST_Book_List_Item& item) {
  const platform::Rect title = cell.bookLabel()->frame();
  const double half = title.width() / 2;
  // The two info labels sit 5 points below the title, each taking half of the title's width.
  const double y = title.origin.y + title.height() + 5;
  const platform::Font font = platform::Font::fontWithName("Arial", 15);
  auto left = cell.bookInfoLeftLabel();
  left->setFrame(platform::Rect(title.origin.x, y, half, 30));
  left->setFont(font);
  // Converts bytes to megabytes: 1572864 bytes shows as 1.50M.
  left->setText(platform::format("大小:%.2fM", static_cast<double>(item.item_size) / 1024 / 1024));
  auto right = cell.bookInfoRightLabel();
  right->setFrame(platform::Rect(title.origin.x + half, y, half, 30));
  right->setFont(font);
  // Kind 2 shows the date and kind 3 the downloads. For other kinds the right label keeps whatever
  // text it already had.
  if (type == 2) {
    right->setText(platform::format("时间:%@", item.item_Date));
  } else if (type == 3) {
    right->setText(platform::format("下载:%@", item.item_down));
  }
}

}  // namespace talvenor
