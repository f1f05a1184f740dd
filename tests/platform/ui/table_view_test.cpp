/*
 * Tests the table view against a data source that records each cell request: only rows in sight
 * are asked for, cells are reused by identifier, and headers, footers and custom heights decide
 * where rows go. It also checks that selection consults the delegate and that row insertion and
 * deletion must agree with the data source's counts. The fixture's one CountingSource is both data
 * source and delegate of a 320 by 440 table. Tests change its public fields before reloading, so
 * the table reads the new counts.
 */
#include "platform/ui/table_view.h"

#include <gtest/gtest.h>

#include "platform/foundation/error.h"
#include "ui_fixture.h"

namespace talvenor::platform::testing {
namespace {

// A data source of numbered rows that counts what it is asked.
class CountingSource final : public TableViewDataSource, public TableViewDelegate {
 public:
  // One entry per section giving its row count; brace initialisation makes this a single section
  // of 100 rows, not 100 sections.
  std::vector<long> rows{100};
  std::vector<IndexPath> cellsAsked;
  int cellsMade = 0;
  Log log;
  // When set, willSelect answers with this path instead of the tapped one; refuse is checked first
  // and makes it answer nullopt instead.
  std::optional<IndexPath> redirect;
  bool refuse = false;

  long numberOfSectionsInTableView(TableView&) override { return static_cast<long>(rows.size()); }
  long tableViewNumberOfRowsInSection(TableView&, long section) override {
    return rows[static_cast<std::size_t>(section)];
  }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table, const IndexPath& ip) override {
    cellsAsked.push_back(ip);
    // A cell is made only when the table has no reusable Row cell, so cellsMade counts allocations
    // while cellsAsked counts requests.
    auto cell = table.dequeueReusableCellWithIdentifier("Row");
    if (!cell) {
      cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Row");
      ++cellsMade;
    }
    cell->textLabel()->setText("Row " + std::to_string(ip.section) + "." + std::to_string(ip.row));
    return cell;
  }
  std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, long section) override {
    // Section 0 has no title, which in the plain style leaves its header zero high.
    if (section == 0) return std::nullopt;
    return "Section " + std::to_string(section);
  }
  std::optional<std::string> tableViewTitleForFooterInSection(TableView&, long section) override {
    if (section != 1) return std::nullopt;
    return "End of list";
  }
  std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath& ip) override {
    // Only rows of section 1 are 60 high; nullopt leaves the others at the table's default, which
    // these tests take as 44.
    return ip.section == 1 ? std::optional<double>(60) : std::nullopt;
  }
  std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView&, const IndexPath& ip) override {
    log.push_back("willSelect " + std::to_string(ip.row));
    if (refuse) return std::nullopt;
    return redirect ? redirect : ip;
  }
  void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& ip) override {
    log.push_back("didSelect " + std::to_string(ip.row));
  }
  void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath& ip) override {
    log.push_back("didDeselect " + std::to_string(ip.row));
  }
};

class TableViewTest : public UiTest {
 protected:
  TableViewTest() : table_(std::make_shared<TableView>(Rect(0, 0, 320, 440))) {
    // The table holds raw pointers to source_, which is declared before table_ and so is destroyed
    // after it.
    table_->setDataSource(&source_);
    table_->setDelegate(&source_);
  }
  CountingSource source_;
  std::shared_ptr<TableView> table_;
};

TEST_F(TableViewTest, AsksOnlyForVisibleRowsAndReusesCells) {
  // The first cell requests come from this layout pass, not from construction.
  table_->layoutIfNeeded();
  // 440 points of 44-point rows: rows 0-9.
  ASSERT_EQ(source_.cellsAsked.size(), 10u);
  EXPECT_EQ(source_.cellsAsked.back(), (IndexPath{0, 9}));
  EXPECT_EQ(source_.cellsMade, 10);
  EXPECT_EQ(table_->contentSize(), (Size{320, 4400}));

  source_.cellsAsked.clear();
  // Scrolling one screen down takes rows 0-9 out of sight so their cells can be dequeued for rows
  // 10-19, and no new cell is made.
  table_->setContentOffset(Point{0, 440});
  std::vector<IndexPath> expected;
  for (long r = 10; r < 20; ++r) expected.push_back(IndexPath{0, r});
  EXPECT_EQ(source_.cellsAsked, expected);
  EXPECT_EQ(source_.cellsMade, 10);  // every new row got a cell back from reuse
  EXPECT_EQ(table_->indexPathsForVisibleRows(), expected);
  EXPECT_EQ(table_->cellForRowAtIndexPath(IndexPath{0, 10})->textLabel()->text(), "Row 0.10");
  EXPECT_FALSE(table_->cellForRowAtIndexPath(IndexPath{0, 0}));

  // Half a row further: one row more comes into sight.
  source_.cellsAsked.clear();
  // 462 is 440 plus half a row; the visible span 462-902 touches row 10 (440-484) through row 20
  // (880-924), eleven rows, of which only row 20 is new.
  table_->setContentOffset(Point{0, 462});
  EXPECT_EQ(source_.cellsAsked, (std::vector<IndexPath>{{0, 20}}));
  EXPECT_EQ(table_->visibleCells().size(), 11u);
}

TEST_F(TableViewTest, SectionsHeadersAndRowHeights) {
  source_.rows = {2, 3};
  table_->reloadData();
  EXPECT_EQ(table_->numberOfSections(), 2);
  EXPECT_EQ(table_->rectForHeaderInSection(0).height(), 0);  // plain, untitled
  // Section 0's two 44-point rows end at 88, so section 1's 22-point header starts there and its
  // first row at 88 + 22 = 110.
  EXPECT_EQ(table_->rectForHeaderInSection(1), Rect(0, 88, 320, 22));
  EXPECT_EQ(table_->rectForRowAtIndexPath(IndexPath{1, 0}), Rect(0, 110, 320, 60));
  // Three 60-point rows from 110 end at 290, where the 22-point footer starts.
  EXPECT_EQ(table_->rectForFooterInSection(1), Rect(0, 290, 320, 22));
  EXPECT_EQ(table_->contentSize().height, 88 + 22 + 180 + 22);
  auto header = table_->headerViewForSection(1);
  ASSERT_TRUE(header);
  auto label = std::dynamic_pointer_cast<Label>(header->subviews().front());
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "Section 1");
  auto footerTitle = table_->footerViewForSection(1);
  ASSERT_TRUE(footerTitle);
  EXPECT_EQ(std::dynamic_pointer_cast<Label>(footerTitle->subviews().front())->text(), "End of list");

  auto footer = std::make_shared<View>(Rect(0, 0, 320, 10));
  table_->setTableFooterView(footer);
  // The table footer view goes below the last section footer, at 290 + 22 = 312, and adds its 10
  // points to the content height.
  EXPECT_EQ(footer->frame(), Rect(0, 312, 320, 10));
  EXPECT_EQ(table_->contentSize().height, 322);

  auto grouped = std::make_shared<TableView>(Rect(0, 0, 320, 440), TableViewStyle::Grouped);
  grouped->setDataSource(&source_);
  grouped->reloadData();
  // The grouped style gives section 0 a 22-point header even though it has no title.
  EXPECT_EQ(grouped->rectForHeaderInSection(0).height(), 22);
}

TEST_F(TableViewTest, SelectionByTapAsksTheDelegate) {
  table_->reloadData();
  table_->simulateTapOnRow(IndexPath{0, 2});
  table_->simulateTapOnRow(IndexPath{0, 3});
  // Selecting a new row deselects the old one after the new row's willSelect and before its
  // didSelect.
  EXPECT_EQ(source_.log, (Log{"willSelect 2", "didSelect 2", "willSelect 3", "didDeselect 2", "didSelect 3"}));
  EXPECT_EQ(table_->indexPathForSelectedRow(), (IndexPath{0, 3}));
  EXPECT_TRUE(table_->cellForRowAtIndexPath(IndexPath{0, 3})->isSelected());
  EXPECT_FALSE(table_->cellForRowAtIndexPath(IndexPath{0, 2})->isSelected());

  source_.log.clear();
  source_.refuse = true;
  // A nullopt answer from willSelect cancels the tap: no didSelect, no deselect, and row 3 stays
  // selected.
  table_->simulateTapOnRow(IndexPath{0, 5});
  EXPECT_EQ(source_.log, (Log{"willSelect 5"}));
  EXPECT_EQ(table_->indexPathForSelectedRow(), (IndexPath{0, 3}));
}

TEST_F(TableViewTest, TapInAWindowReachesTheRow) {
  auto controller = std::make_shared<ViewController>();
  showInWindow(controller);
  controller->view()->addSubview(table_);
  table_->layoutIfNeeded();
  // y = 44 * 4 + 10 = 186 falls inside row 4 (176-220) of the table placed at the top left of the
  // controller's view.
  window_->tapAt(Point{100, 44 * 4 + 10});
  EXPECT_EQ(source_.log, (Log{"willSelect 4", "didSelect 4"}));
}

TEST_F(TableViewTest, InsertAndDeleteRowsMustMatchTheDataSource) {
  source_.rows = {5};
  table_->reloadData();
  auto third = table_->cellForRowAtIndexPath(IndexPath{0, 2});
  source_.cellsAsked.clear();

  source_.rows = {6};
  // Inserting row 0 asks only for the new row; existing cells shift down one index and keep their
  // objects.
  table_->insertRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Automatic);
  EXPECT_EQ(table_->numberOfRowsInSection(0), 6);
  EXPECT_EQ(table_->cellForRowAtIndexPath(IndexPath{0, 3}), third);  // moved down, not asked again
  EXPECT_EQ(source_.cellsAsked, (std::vector<IndexPath>{{0, 0}}));

  source_.rows = {4};
  table_->beginUpdates();
  // Deleting rows 0 and 1 inside begin/endUpdates moves the cell that was at index 3 to index 1.
  table_->deleteRowsAtIndexPaths({{0, 0}, {0, 1}}, TableViewRowAnimation::Fade);
  table_->endUpdates();
  EXPECT_EQ(table_->numberOfRowsInSection(0), 4);
  EXPECT_EQ(table_->cellForRowAtIndexPath(IndexPath{0, 1}), third);

  source_.rows = {9};
  // The data source now reports 9 rows, but 4 rows less one deletion would be 3, so the mismatch
  // throws.
  EXPECT_THROW(table_->deleteRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Fade), Exception);
}

}  // namespace
}  // namespace talvenor::platform::testing
