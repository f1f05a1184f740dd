// SearchResultView: the search's result list: a title line, a hint shown
// when a search finds nothing, and a pull-up paged list of bank rows (ten
// a page, 123 points each) that fetches the further pages itself.
//
// The host hands in each first page (getPageData); the list appends the
// pages it fetches. A first page, or emptying the list, starts a new
// search for the list: a page still on its way for an earlier one is
// dropped when it arrives, so rows of two keywords never mix.
//
// The delegate is held weakly: the host owns the list.
//
// Thread safety: main thread only (request callbacks arrive there).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/STBookTableItem.h"
#include "catalogue/ST_Book_List.h"
#include "catalogue/SearchRequest.h"
#include "platform/graphics/attributed_string.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view.h"
#include "ui/RefreshTableView.h"

namespace talvenor {

class SearchResultCell;

class SearchResultViewDelegate {
 public:
  virtual ~SearchResultViewDelegate() = default;
  // A row was chosen: its record and the list kind (4).
  virtual void SeleteItem(const std::shared_ptr<STBookTableItem>& item, int type) = 0;
};

inline constexpr double kSearchRowHeight = 123;
inline constexpr const char* kSearchFoundTitle = "以下是您要找的书：";
inline constexpr const char* kSearchNothingFoundHint = "请换一个关键词搜索试试!";

// `text` in the shared font and `color`, with the first occurrence of
// `keyword` in red; no red part when the text does not hold it.
platform::AttributedString keywordHighlighted(const std::string& text, const std::string& keyword,
                                              platform::Color color);

class SearchResultView final : public platform::View,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate,
                               public RefreshTableViewDelegate {
 public:
  static std::shared_ptr<SearchResultView> create(platform::Rect frame);
  explicit SearchResultView(platform::Rect frame) : View(frame) {}
  ~SearchResultView() override;

  void setDelegate(std::weak_ptr<SearchResultViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // Shows the first page of a search for `keyword`; a next page still on
  // its way for the earlier search is dropped.
  void getPageData(const std::string& keyword, const std::string& replyText);
  // Empties the rows (position 0) and reloads; pages on their way are dropped.
  void cleanTheTableViewData();
  void reloadData();
  void tableViewDidFinishedLoadingWithReachedTheEnd(bool reachedTheEnd);
  void tableViewDidFinishedLoadingWithMessage(const std::string& message, bool reachedTheEnd);
  void setIsShowRefreshView(bool on);
  void setIsShowLoadMoreView(bool on);

  const std::shared_ptr<platform::Label>& myTitle() const { return myTitle_; }
  const std::shared_ptr<platform::Label>& myEmptyText() const { return myEmptyText_; }
  const std::shared_ptr<RefreshTableView>& myTableView() const { return myTableView_; }
  const std::vector<std::shared_ptr<STBookTableItem>>& myDataArray() const { return myDataArray_; }
  const std::string& keyword() const { return keyword_; }
  const std::shared_ptr<ST_Book_List>& stBookList() const { return stBookList_; }
  int startItem() const { return startItem_; }
  bool isRefreshing() const { return isRefreshing_; }
  bool isLoadingMore() const { return isLoadingMore_; }

  // Fits the cover to the image's proportions in the 100-point square at
  // the view's current corner, centred. Nothing without an image.
  static void handleTheImageViewSizeAccordingImageSize(platform::ImageView& imageView, const platform::Image* image);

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

 private:
  void build();
  // Shows a reply: appended while a next page loads, else as a first page.
  void showReply(const std::string& keyword, const std::string& replyText);
  void showNothingFound(platform::Color titleColor);
  void refreshTableData();
  void loadMoreTableData();
  void getpagedata();
  void pageEnded(const std::optional<std::string>& replyText);
  bool reachedTheEnd() const;
  // Ends a next-page load of an earlier search: its reply will be dropped.
  void startNewSearch();
  void fillCell(SearchResultCell& cell, const STBookTableItem& row);

  std::shared_ptr<platform::Label> myTitle_;
  std::shared_ptr<RefreshTableView> myTableView_;
  std::vector<std::shared_ptr<STBookTableItem>> myDataArray_;
  std::string keyword_;
  std::shared_ptr<platform::Label> myEmptyText_;
  std::weak_ptr<SearchResultViewDelegate> delegate_;
  int startItem_ = 0;  // zero-based position of the last page asked for
  int reqItemCount_ = 10;
  std::string loadMoreTImer_;
  std::string refreshTimer_;
  bool isRefreshing_ = false;
  bool isLoadingMore_ = false;
  std::shared_ptr<ST_Book_List> stBookList_;
  unsigned search_ = 0;  // grows with every first page and every emptying
};

}  // namespace talvenor
