// STBookTableView: the paged list of question banks of the home tab's
// pages (and the category screens): a pull-to-refresh table whose pages of
// 30 banks come from the question-bank service, ordered by the list's kind
// ("order" 1 popular, 2 newest, 3 recommended) or by one category
// (`setClassId`). A refresh and the load of a further page exclude each
// other; the list ends when its rows number the reply's "count". An
// empty category shows a two-line header and falls back to the newest
// banks. The recommended list also carries the list header and fetches
// its two data sets. A tapped row goes to the delegate.
//
// The delegate is held weakly: its owner keeps the list.
//
// Thread safety: main thread only (request callbacks arrive there).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/STBookTableItem.h"
#include "catalogue/STTabelViewHeaderView.h"
#include "catalogue/ST_Book_List.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view.h"
#include "ui/RefreshTableView.h"

namespace talvenor {

class AttributedTableViewCell;
class MyNewTableViewCell;
class SearchResultCell;

// What a list asks of its owner screen.
class STBookTableViewDelegate {
 public:
  virtual ~STBookTableViewDelegate() = default;
  // A row was chosen: its record and the list kind.
  virtual void SeleteItem(const std::shared_ptr<STBookTableItem>& item, int type) = 0;
  virtual void gotoTommorowFreeBooksController() = 0;
  virtual void gotoTopicController(const platform::DictionaryRef& topic) = 0;
  virtual void freeBookClicked(const std::shared_ptr<ST_Book_List_Item>& item) = 0;
  virtual void pullDownRefresh() = 0;
};

inline constexpr int kBookListPageSize = 30;
inline constexpr double kBookRowHeight = 122;
inline constexpr const char* kBookCellIdentifier = "CellIdentifier";

// The height of the home tab's pages and of the lists' tables: 460 points
// when the main screen's mode is 640 x 1136 pixels, else 372.
double bookPageHeight();

class STBookTableView final : public platform::View,
                              public platform::TableViewDataSource,
                              public platform::TableViewDelegate,
                              public RefreshTableViewDelegate,
                              public STTabelViewHeaderViewDelegate {
 public:
  // Kind 0, the table at (0, 0, the list's width, bookPageHeight()).
  static std::shared_ptr<STBookTableView> create(platform::Rect frame);
  explicit STBookTableView(platform::Rect frame);
  ~STBookTableView() override;

  // Sets the kind (the recommended kind adds the header first) and starts
  // a refresh as if pulled down.
  void updateTableData(int kind);
  void setClassId(std::string classId) { classId_ = std::move(classId); }
  const std::string& classId() const { return classId_; }
  void setDelegate(std::weak_ptr<STBookTableViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // The header of the recommended kind, made once.
  void addSpecialTopicScrollView();
  void getTodayFreeBooks();
  void getTopicData();

  // The table's header becomes the 40-point notice that the category is
  // empty and the banks below are recommended instead.
  void showEmptyCategoryHeader();
  // Shows "本分类下暂无内容！" when there are no rows, else reloads the table.
  void reloadData();
  void tableViewDidFinishedLoadingWithReachedTheEnd(bool reachedTheEnd);
  void tableViewDidFinishedLoadingWithMessage(const std::string& message, bool reachedTheEnd);
  void setIsShowRefreshView(bool on);
  void setIsShowLoadMoreView(bool on);

  // Sizing helpers kept for the views that show rows as styled text: the
  // height of a row's title (never less than `defaultHeight`), and a
  // text's word-wrapped size within a width and 2000 points.
  int getTextHeight(double defaultHeight, const STBookTableItem& row) const;
  static platform::Size handleTheLableSizeUseFont(const platform::Font& font, const std::optional<std::string>& text,
                                                  platform::Size constraint);

  // For the three-bank rows (which no screen shows): the covers of `row`
  // get the tags 3 x row, 3 x row + 1 and 3 x row + 2 (the second and third
  // only while that index is below the number of rows) and a tap that
  // chooses the row of that tag.
  void cellAddImageViewClickedTgr(long row, MyNewTableViewCell& cell);
  // A cover of tag `tag` was tapped: the delegate gets that row and the kind.
  void imageViewClicked(int tag);
  // For the attributed cell (which no screen shows): the left and the right
  // information label, each 30 high and half the title's width, 5 points
  // under the title, in Arial 15: "大小:%.2fM" on the left and, for kind 2,
  // "时间:%@" with the date, for kind 3 "下载:%@" with the count on the right.
  static void loadCellInfoAccordingDownloadType(int type, AttributedTableViewCell& cell,
                                                const ST_Book_List_Item& item);

  // Fits the cover into the 100-point square of the cell's layout, centred.
  static void handleTheImageViewSizeAccordingImageSize(platform::ImageView& imageView, const platform::Image* image);

  int tableType() const { return tableType_; }
  const std::shared_ptr<RefreshTableView>& myTableView() const { return myTableView_; }
  const std::vector<std::shared_ptr<STBookTableItem>>& myTableDataArray() const { return myTableDataArray_; }
  const std::shared_ptr<ST_Book_List>& stBookList() const { return stBookList_; }
  const std::shared_ptr<STTabelViewHeaderView>& headerView() const { return headerView_; }
  int startItem() const { return startItem_; }
  bool isRefreshing() const { return isRefreshing_; }
  bool isLoadingMore() const { return isLoadingMore_; }

  // ---- Table ----
  long tableViewNumberOfRowsInSection(platform::TableView&, long section) override;
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView&,
                                                                          const platform::IndexPath&) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
  void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;

  // ---- Pull to refresh ----
  void pullingTableViewDidStartRefreshing(RefreshTableView& tableView) override;
  void pullingTableViewDidStartLoading(RefreshTableView& tableView) override;
  std::optional<platform::Date> pullingTableViewRefreshingFinishedDate() override;

  // ---- Header ----
  void freeGetBookBtnClicked(const std::shared_ptr<ST_Book_List_Item>& item) override;
  void gotoTommorowFreeBooksController() override;
  void gotoTopicController(const platform::DictionaryRef& topic) override;
  std::shared_ptr<platform::TableView> tableViewForHeader() override { return myTableView_; }

 private:
  // How a reply was taken.
  enum class ReplyOutcome { Shown, Failed, FellBack };

  void build();
  void refreshTableData();
  void loadMoreTableData();
  void getpagedata();
  void pageRequestEnded(const std::optional<std::string>& replyText);
  ReplyOutcome kissResData(const std::optional<std::string>& replyText);
  void clearBusyFlags();
  void fillCell(SearchResultCell& cell, const STBookTableItem& row);

  int tableType_ = 0;
  std::shared_ptr<RefreshTableView> myTableView_;
  std::vector<std::shared_ptr<STBookTableItem>> myTableDataArray_;
  std::weak_ptr<STBookTableViewDelegate> delegate_;
  int startItem_ = 0;
  int reqItemCount_ = kBookListPageSize;
  std::string refreshTimer_;
  std::string loadMoreTImer_;
  bool isRefreshing_ = false;
  bool isLoadingMore_ = false;
  std::shared_ptr<ST_Book_List> stBookList_;
  std::string classId_;
  std::shared_ptr<STTabelViewHeaderView> headerView_;
};

}  // namespace talvenor
