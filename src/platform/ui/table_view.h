// A table view (plain or grouped): rows in sections, with header and footer
// titles or views, laid out top to bottom in a scroll view. The table asks
// its data source for counts and its delegate for heights up front, but for
// cells only as rows come into sight; a cell that scrolls out of sight is
// filed under its reuse identifier and handed out again by
// dequeueReusableCellWithIdentifier.
//
// Layout happens on reloadData, on the first layout pass, and whenever the
// content offset changes. A tap on a row selects it (willSelect may
// redirect or refuse, a previously selected row is deselected, then
// didSelect). Row insertions and deletions must agree with the data
// source's new counts, as on the phone, or an NSInternalInconsistencyException
// is thrown.
//
// Thread safety: main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view_cell.h"

namespace talvenor::platform {

class TableView;

struct IndexPath {
  long section = 0;
  long row = 0;
  auto operator<=>(const IndexPath&) const = default;
};

enum class TableViewStyle { Plain, Grouped };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewCellSeparatorStyle { None, SingleLine, SingleLineEtched };

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual long numberOfSectionsInTableView(TableView&) { return 1; }
  virtual long tableViewNumberOfRowsInSection(TableView&, long section) = 0;
  virtual std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const IndexPath&) = 0;
  virtual std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, long section) {
    (void)section;
    return std::nullopt;
  }
  virtual std::optional<std::string> tableViewTitleForFooterInSection(TableView&, long section) {
    (void)section;
    return std::nullopt;
  }
  virtual bool tableViewCanEditRowAtIndexPath(TableView&, const IndexPath&) { return true; }
  virtual void tableViewCommitEditingStyle(TableView&, TableViewCellEditingStyle, const IndexPath&) {}
};

// Table delegate methods (and the scroll view's); all optional. The height
// and header methods answer nullopt / nullptr when the table's own values
// should be used.
class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<double> tableViewHeightForHeaderInSection(TableView&, long section) {
    (void)section;
    return std::nullopt;
  }
  virtual std::optional<double> tableViewHeightForFooterInSection(TableView&, long section) {
    (void)section;
    return std::nullopt;
  }
  virtual std::shared_ptr<View> tableViewViewForHeaderInSection(TableView&, long section) {
    (void)section;
    return nullptr;
  }
  virtual std::shared_ptr<View> tableViewViewForFooterInSection(TableView&, long section) {
    (void)section;
    return nullptr;
  }
  virtual void tableViewWillDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
  // The row to select instead, or nullopt to select none.
  virtual std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    return indexPath;
  }
  virtual void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath&) {}
  virtual void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
  virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(TableView&, const IndexPath&) {}
  virtual TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(TableView&, const IndexPath&) {
    return TableViewCellEditingStyle::Delete;
  }
};

class TableView : public ScrollView {
 public:
  explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);

  TableViewStyle style() const { return style_; }
  // Non-owning: both outlive the table or are reset.
  void setDataSource(TableViewDataSource* dataSource) { dataSource_ = dataSource; }
  TableViewDataSource* dataSource() const { return dataSource_; }
  void setDelegate(TableViewDelegate* delegate);
  TableViewDelegate* delegate() const { return tableDelegate_; }

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double h) { rowHeight_ = h; }
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double h) { sectionHeaderHeight_ = h; }
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double h) { sectionFooterHeight_ = h; }
  std::shared_ptr<View> tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(std::shared_ptr<View> view);
  std::shared_ptr<View> tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(std::shared_ptr<View> view);
  std::shared_ptr<View> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view) { backgroundView_ = std::move(view); }
  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle s) { separatorStyle_ = s; }
  std::optional<Color> separatorColor() const { return separatorColor_; }
  void setSeparatorColor(std::optional<Color> c) { separatorColor_ = c; }
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool on) { allowsSelection_ = on; }
  bool isEditing() const { return editing_; }
  void setEditing(bool on, bool animated = false);

  // Asks the data source again for everything and shows the visible rows.
  void reloadData();
  long numberOfSections() const { return static_cast<long>(sections_.size()); }
  long numberOfRowsInSection(long section) const;

  // A cell handed back for reuse, or nullptr.
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
  // The visible cell of a row, or nullptr.
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath) const;
  std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
  std::vector<IndexPath> indexPathsForVisibleRows() const;
  std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
  std::optional<IndexPath> indexPathForRowAtPoint(Point point) const;
  // The visible header or footer view of a section, or nullptr.
  std::shared_ptr<View> headerViewForSection(long section) const;
  std::shared_ptr<View> footerViewForSection(long section) const;

  Rect rectForRowAtIndexPath(const IndexPath& indexPath) const;
  Rect rectForSection(long section) const;
  Rect rectForHeaderInSection(long section) const;
  Rect rectForFooterInSection(long section) const;
  void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

  // Selection made in code: no delegate calls.
  void selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                            TableViewScrollPosition position);
  void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);
  std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
  // A user's tap on a row: the delegate's will/did calls and the selection.
  void simulateTapOnRow(const IndexPath& indexPath);

  // Updates: the data source must already answer the new counts.
  void beginUpdates();
  void endUpdates();
  void insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
  void deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
  void reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);

  void layoutSubviews() override;
  void touchesEnded(const TouchSet& touches, const Event* event) override;
  void describeForDump(DumpAttributes& attributes) const override;

 protected:
  void contentOffsetDidChange() override;
  void boundsSizeDidChange(Size oldSize) override;

 private:
  struct Section {
    double top = 0;
    double headerHeight = 0;
    double footerHeight = 0;
    std::vector<double> rowHeights;
    std::vector<double> rowTops;  // relative to the table's content
    std::optional<std::string> headerTitle;
    std::optional<std::string> footerTitle;
  };
  // Counts, heights and titles from the data source and delegate.
  void measure();
  void layoutVisible();
  void recycle(const IndexPath& indexPath);
  std::shared_ptr<View> makeSupplementary(long section, bool header);
  void applyUpdates();

  TableViewStyle style_;
  TableViewDataSource* dataSource_ = nullptr;
  TableViewDelegate* tableDelegate_ = nullptr;
  double rowHeight_ = 44;
  double sectionHeaderHeight_ = 22;
  double sectionFooterHeight_ = 22;
  std::shared_ptr<View> tableHeaderView_;
  std::shared_ptr<View> tableFooterView_;
  std::shared_ptr<View> backgroundView_;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  std::optional<Color> separatorColor_;
  bool allowsSelection_ = true;
  bool editing_ = false;
  bool loaded_ = false;
  bool laying_ = false;
  int updateDepth_ = 0;
  std::vector<long> rowsBeforeUpdate_;
  std::map<long, std::vector<long>> insertedRows_;  // new indices, by section
  std::map<long, std::vector<long>> deletedRows_;   // old indices, by section
  std::vector<Section> sections_;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
  std::map<long, std::shared_ptr<View>> headers_;
  std::map<long, std::shared_ptr<View>> footers_;
  std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reusable_;
  std::optional<IndexPath> selected_;
};

}  // namespace talvenor::platform
