/*
 * Lays out a scrolling list of sections and rows that a data source supplies and an optional
 * delegate sizes. measure turns those answers into a cached table of section tops, header and
 * footer heights, and row tops and heights, and sets the content size; the rect methods read only
 * that cache. layoutVisible then makes sure a cell exists for each row that intersects the visible
 * rect, recycles the others into per-identifier pools that dequeueReusableCellWithIdentifier draws
 * from, and does the same for header and footer views. Nothing is measured until the first
 * layoutSubviews or reloadData sets loaded_. Row inserts and deletes made between beginUpdates and
 * endUpdates are checked against the data source and applied by remapping visible cells.
 */
#include "platform/ui/table_view.h"

#include <algorithm>
#include <set>

#include "platform/foundation/error.h"
#include "platform/foundation/format.h"
#include "platform/ui/touch.h"

namespace talvenor::platform {

namespace {
constexpr const char* kInconsistency = "NSInternalInconsistencyException";
}  // namespace

TableView::TableView(Rect frame, TableViewStyle style) : ScrollView(frame), style_(style) {
  setAlwaysBounceVertical(true);
}

void TableView::setDelegate(TableViewDelegate* delegate) {
  tableDelegate_ = delegate;
  // The same object is kept as the table delegate and also passed on as the scroll delegate.
  ScrollView::setDelegate(delegate);
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
  if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(view);
  if (tableHeaderView_) addSubview(tableHeaderView_);
  // Before the first load there is no geometry yet, and the first reloadData measures with the new
  // view.
  if (loaded_) {
    measure();
    layoutVisible();
  }
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(view);
  if (tableFooterView_) addSubview(tableFooterView_);
  if (loaded_) {
    measure();
    layoutVisible();
  }
}

void TableView::setEditing(bool on, bool) { editing_ = on; }

long TableView::numberOfRowsInSection(long section) const {
  // Reads the measured cache, not the data source, so counts lag the data source until the next
  // measure.
  if (section < 0 || section >= numberOfSections()) return 0;
  return static_cast<long>(sections_[static_cast<std::size_t>(section)].rowHeights.size());
}

// ---- Measuring and layout ----

void TableView::measure() {
  // Rebuilds all geometry from scratch; for example, a 44-high table header puts the first section
  // at y 44, a 22-high titled header starts its rows at 66, two 44-high rows take tops 66 and 110,
  // and with no footers the content height ends at 154.
  sections_.clear();
  double width = bounds().width();
  double y = 0;
  if (tableHeaderView_) {
    tableHeaderView_->setFrame(Rect(0, 0, width, tableHeaderView_->frame().height()));
    y = tableHeaderView_->frame().height();
  }
  if (dataSource_) {
    // Negative counts from the data source are treated as zero, here and for rows.
    long count = std::max(0L, dataSource_->numberOfSectionsInTableView(*this));
    for (long s = 0; s < count; ++s) {
      Section section;
      section.top = y;
      section.headerTitle = dataSource_->tableViewTitleForHeaderInSection(*this, s);
      section.footerTitle = dataSource_->tableViewTitleForFooterInSection(*this, s);
      std::optional<double> header = tableDelegate_ ? tableDelegate_->tableViewHeightForHeaderInSection(*this, s)
                                                    : std::nullopt;
      std::optional<double> footer = tableDelegate_ ? tableDelegate_->tableViewHeightForFooterInSection(*this, s)
                                                    : std::nullopt;
      bool grouped = style_ == TableViewStyle::Grouped;
      // A delegate height wins; otherwise the default height applies when the section has a title
      // or the style is grouped, and a plain untitled section gets no header space.
      section.headerHeight = header.value_or(section.headerTitle || grouped ? sectionHeaderHeight_ : 0);
      section.footerHeight = footer.value_or(section.footerTitle || grouped ? sectionFooterHeight_ : 0);
      y += section.headerHeight;
      long rows = std::max(0L, dataSource_->tableViewNumberOfRowsInSection(*this, s));
      for (long r = 0; r < rows; ++r) {
        double h = rowHeight_;
        // Row heights default to rowHeight_ unless the delegate answers one.
        if (tableDelegate_) h = tableDelegate_->tableViewHeightForRowAtIndexPath(*this, IndexPath{s, r}).value_or(h);
        section.rowTops.push_back(y);
        section.rowHeights.push_back(h);
        y += h;
      }
      y += section.footerHeight;
      sections_.push_back(std::move(section));
    }
  }
  if (tableFooterView_) {
    tableFooterView_->setFrame(Rect(0, y, width, tableFooterView_->frame().height()));
    y += tableFooterView_->frame().height();
  }
  setContentSize(Size{width, y});
}

void TableView::recycle(const IndexPath& indexPath) {
  auto it = visible_.find(indexPath);
  if (it == visible_.end()) return;
  auto cell = it->second;
  visible_.erase(it);
  cell->removeFromSuperview();
  // Cells without a reuse identifier are removed from the view and kept out of the pools.
  if (cell->reuseIdentifier()) reusable_[*cell->reuseIdentifier()].push_back(cell);
}

std::shared_ptr<View> TableView::makeSupplementary(long section, bool header) {
  std::shared_ptr<View> view;
  if (tableDelegate_) {
    view = header ? tableDelegate_->tableViewViewForHeaderInSection(*this, section)
                  : tableDelegate_->tableViewViewForFooterInSection(*this, section);
  }
  // A view from the delegate takes priority over the title label.
  if (view) return view;
  const Section& s = sections_[static_cast<std::size_t>(section)];
  const std::optional<std::string>& title = header ? s.headerTitle : s.footerTitle;
  // With neither a view nor a title the section shows nothing here, and layoutVisible skips it.
  if (!title) return nullptr;
  auto holder = std::make_shared<View>();
  // The label is inset 15 points on each side and is as tall as the measured header or footer.
  auto label = std::make_shared<Label>(Rect(15, 0, std::max(0.0, bounds().width() - 30),
                                            header ? s.headerHeight : s.footerHeight));
  label->setText(*title);
  label->setFont(header && style_ == TableViewStyle::Plain ? Font::boldSystemFontOfSize(17)
                                                           : Font::systemFontOfSize(header ? 14 : 13));
  label->setNumberOfLines(0);
  label->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  holder->addSubview(label);
  return holder;
}

void TableView::layoutVisible() {
  // laying_ blocks re-entry when work done here, such as frame changes or data-source calls,
  // triggers another layout.
  if (laying_ || !loaded_) return;
  laying_ = true;
  auto keep = self<TableView>();
  // The visible rect is the bounds moved to the content offset; rows of zero height never count as
  // shown.
  Rect visibleRect(contentOffset(), bounds().size);
  auto shows = [&](const Rect& r) { return r.height() > 0 && r.intersects(visibleRect); };

  std::set<IndexPath> needed;
  for (long s = 0; s < numberOfSections(); ++s) {
    for (long r = 0; r < numberOfRowsInSection(s); ++r) {
      if (shows(rectForRowAtIndexPath(IndexPath{s, r}))) needed.insert(IndexPath{s, r});
    }
  }
  std::vector<IndexPath> gone;
  for (auto& [ip, cell] : visible_) {
    if (!needed.count(ip)) gone.push_back(ip);
  }
  // Off-screen cells are recycled before any new cell is requested, so the data source can dequeue
  // them in the same pass.
  for (auto& ip : gone) recycle(ip);

  for (const IndexPath& ip : needed) {
    auto it = visible_.find(ip);
    std::shared_ptr<TableViewCell> cell;
    if (it != visible_.end()) {
      cell = it->second;
      cell->setFrame(rectForRowAtIndexPath(ip));
      // Cells already on screen only get their frame refreshed and are not requested again.
      continue;
    }
    cell = dataSource_ ? dataSource_->tableViewCellForRowAtIndexPath(*this, ip) : nullptr;
    if (!cell) {
      // The guard is cleared before throwing so that a later layout can still run.
      laying_ = false;
      throw Exception(kInconsistency, "UITableView dataSource must return a cell from tableView:cellForRowAtIndexPath:");
    }
    cell->setFrame(rectForRowAtIndexPath(ip));
    cell->setSelected(selected_ == ip);
    // Index 0 keeps cells below headers, footers and the table header and footer views.
    insertSubviewAtIndex(cell, 0);
    cell->layoutIfNeeded();
    visible_[ip] = cell;
    if (tableDelegate_) tableDelegate_->tableViewWillDisplayCell(*this, *cell, ip);
  }

  // Pass 0 places section headers and pass 1 places footers, adding, moving or removing views as
  // their rects enter or leave the visible rect.
  for (int pass = 0; pass < 2; ++pass) {
    bool header = pass == 0;
    auto& shown = header ? headers_ : footers_;
    for (long s = 0; s < numberOfSections(); ++s) {
      Rect r = header ? rectForHeaderInSection(s) : rectForFooterInSection(s);
      auto it = shown.find(s);
      if (!shows(r)) {
        if (it != shown.end()) {
          it->second->removeFromSuperview();
          shown.erase(it);
        }
        continue;
      }
      if (it == shown.end()) {
        auto view = makeSupplementary(s, header);
        // Sections without a view or title stay out of the map and are tried again on the next
        // layout.
        if (!view) continue;
        addSubview(view);
        it = shown.emplace(s, view).first;
      }
      it->second->setFrame(r);
    }
  }
  laying_ = false;
}

void TableView::reloadData() {
  auto keep = self<TableView>();
  std::vector<IndexPath> all;
  for (auto& [ip, cell] : visible_) all.push_back(ip);
  for (auto& ip : all) recycle(ip);
  for (auto& [s, v] : headers_) v->removeFromSuperview();
  for (auto& [s, v] : footers_) v->removeFromSuperview();
  headers_.clear();
  footers_.clear();
  // Reloading clears the selection, so it does not carry over to whatever the data source now puts
  // at that index.
  selected_.reset();
  measure();
  // loaded_ is set after measuring and before layoutVisible, which returns early until it is true.
  loaded_ = true;
  layoutVisible();
}

void TableView::layoutSubviews() {
  // The first layout pass does the initial load; later passes only fill the visible rect.
  if (!loaded_) {
    reloadData();
  } else {
    layoutVisible();
  }
}

void TableView::contentOffsetDidChange() { layoutVisible(); }

void TableView::boundsSizeDidChange(Size) {
  if (!loaded_) return;
  // Row, header and footer widths follow the bounds, so a size change remeasures.
  measure();
  layoutVisible();
}

// ---- Geometry ----

Rect TableView::rectForRowAtIndexPath(const IndexPath& ip) const {
  // An out-of-range section or row gives an empty rect rather than failing.
  if (ip.section < 0 || ip.section >= numberOfSections()) return Rect();
  const Section& s = sections_[static_cast<std::size_t>(ip.section)];
  if (ip.row < 0 || ip.row >= static_cast<long>(s.rowHeights.size())) return Rect();
  std::size_t r = static_cast<std::size_t>(ip.row);
  return Rect(0, s.rowTops[r], bounds().width(), s.rowHeights[r]);
}

Rect TableView::rectForHeaderInSection(long section) const {
  if (section < 0 || section >= numberOfSections()) return Rect();
  const Section& s = sections_[static_cast<std::size_t>(section)];
  return Rect(0, s.top, bounds().width(), s.headerHeight);
}

Rect TableView::rectForFooterInSection(long section) const {
  if (section < 0 || section >= numberOfSections()) return Rect();
  const Section& s = sections_[static_cast<std::size_t>(section)];
  double rows = 0;
  // Row heights are summed on each call because the footer's top is not cached.
  for (double h : s.rowHeights) rows += h;
  return Rect(0, s.top + s.headerHeight + rows, bounds().width(), s.footerHeight);
}

Rect TableView::rectForSection(long section) const {
  Rect header = rectForHeaderInSection(section), footer = rectForFooterInSection(section);
  // Spans from the header's top to the footer's bottom, so it covers both.
  return Rect(0, header.minY(), bounds().width(), footer.maxY() - header.minY());
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) const {
  for (long s = 0; s < numberOfSections(); ++s) {
    for (long r = 0; r < numberOfRowsInSection(s); ++r) {
      // A linear scan over all rows; the first row whose rect contains the point is returned.
      if (rectForRowAtIndexPath(IndexPath{s, r}).containsPoint(point)) return IndexPath{s, r};
    }
  }
  return std::nullopt;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position, bool animated) {
  Rect row = rectForRowAtIndexPath(ip);
  if (position == TableViewScrollPosition::None) {
    scrollRectToVisible(row, animated);
    return;
  }
  double y = row.minY();
  // For example, a row at y 500, 44 high, in a 400-high view gives 522 - 200 = 322 for Middle and
  // 544 - 400 = 144 for Bottom, before clamping to the scrollable range.
  if (position == TableViewScrollPosition::Middle) y = row.midY() - bounds().height() / 2;
  if (position == TableViewScrollPosition::Bottom) y = row.maxY() - bounds().height();
  y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
  setContentOffset(Point{contentOffset().x, y}, animated);
}

// ---- Cells ----

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
  auto it = reusable_.find(identifier);
  // Returns null when this identifier's pool is empty, leaving the data source to make a new cell.
  if (it == reusable_.end() || it->second.empty()) return nullptr;
  // The cell recycled last is handed out first, after prepareForReuse.
  auto cell = it->second.back();
  it->second.pop_back();
  cell->prepareForReuse();
  return cell;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& ip) const {
  auto it = visible_.find(ip);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
  std::vector<std::shared_ptr<TableViewCell>> out;
  for (auto& [ip, cell] : visible_) out.push_back(cell);
  return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  std::vector<IndexPath> out;
  for (auto& [ip, cell] : visible_) out.push_back(ip);
  return out;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
  for (auto& [ip, c] : visible_) {
    if (c.get() == cell) return ip;
  }
  return std::nullopt;
}

std::shared_ptr<View> TableView::headerViewForSection(long section) const {
  auto it = headers_.find(section);
  return it == headers_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::footerViewForSection(long section) const {
  auto it = footers_.find(section);
  return it == footers_.end() ? nullptr : it->second;
}

// ---- Selection ----

void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& ip, bool animated,
                                     TableViewScrollPosition position) {
  if (selected_) {
    // The old cell is cleared only if it is on screen; an off-screen selected row is marked when
    // layoutVisible makes its cell.
    if (auto old = cellForRowAtIndexPath(*selected_)) old->setSelected(false, animated);
  }
  selected_ = ip;
  // Passing no index path only clears the selection.
  if (!ip) return;
  if (auto cell = cellForRowAtIndexPath(*ip)) cell->setSelected(true, animated);
  if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(*ip, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& ip, bool animated) {
  // Only the currently selected row can be deselected; other index paths are ignored.
  if (selected_ != ip) return;
  selected_.reset();
  if (auto cell = cellForRowAtIndexPath(ip)) cell->setSelected(false, animated);
}

void TableView::simulateTapOnRow(const IndexPath& ip) {
  if (!allowsSelection_) return;
  auto keep = self<TableView>();
  std::optional<IndexPath> target = ip;
  // The delegate may redirect the tap to another row, or cancel it by answering nothing.
  if (tableDelegate_) target = tableDelegate_->tableViewWillSelectRowAtIndexPath(*this, ip);
  if (!target) return;
  // The old row is deselected with a delegate call only when the target differs, so tapping the
  // selected row again still calls did-select without a did-deselect.
  if (selected_ && *selected_ != *target) {
    IndexPath old = *selected_;
    deselectRowAtIndexPath(old, false);
    if (tableDelegate_) tableDelegate_->tableViewDidDeselectRowAtIndexPath(*this, old);
  }
  selectRowAtIndexPath(*target, false, TableViewScrollPosition::None);
  if (tableDelegate_) tableDelegate_->tableViewDidSelectRowAtIndexPath(*this, *target);
}

void TableView::touchesEnded(const TouchSet& touches, const Event* event) {
  // Touches that end while scrolling go to the scroll view; otherwise the first touch is
  // hit-tested against the rows, and a touch outside every row does nothing.
  if (touches.empty() || isDragging() || isDecelerating()) {
    ScrollView::touchesEnded(touches, event);
    return;
  }
  if (auto ip = indexPathForRowAtPoint(touches.front()->locationInView(this))) simulateTapOnRow(*ip);
}

// ---- Updates ----

void TableView::beginUpdates() {
  // Only the outermost begin snapshots the row counts and clears pending changes; nested calls
  // only raise the depth.
  if (updateDepth_++ > 0) return;
  rowsBeforeUpdate_.clear();
  for (long s = 0; s < numberOfSections(); ++s) rowsBeforeUpdate_.push_back(numberOfRowsInSection(s));
  insertedRows_.clear();
  deletedRows_.clear();
}

void TableView::endUpdates() {
  // An end without a matching begin is ignored, and changes apply when the depth returns to zero.
  if (updateDepth_ == 0 || --updateDepth_ > 0) return;
  applyUpdates();
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation) {
  // Wrapping in begin and end applies a lone call at once, while inside an outer begin the rows
  // only accumulate.
  beginUpdates();
  for (auto& ip : indexPaths) insertedRows_[ip.section].push_back(ip.row);
  endUpdates();
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation) {
  beginUpdates();
  for (auto& ip : indexPaths) deletedRows_[ip.section].push_back(ip.row);
  endUpdates();
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation) {
  // Recycling the rows makes the next layout ask the data source for fresh cells at those paths.
  for (auto& ip : indexPaths) recycle(ip);
  if (loaded_) {
    measure();
    layoutVisible();
  }
}

void TableView::applyUpdates() {
  // Without a prior load or a data source there is nothing to reconcile, so the table reloads in
  // full.
  if (!loaded_ || !dataSource_) {
    reloadData();
    return;
  }
  auto keep = self<TableView>();
  long sections = dataSource_->numberOfSectionsInTableView(*this);
  // An update cannot add or remove sections; any change in their count throws.
  if (sections != static_cast<long>(rowsBeforeUpdate_.size())) {
    throw Exception(kInconsistency, format("Invalid update: invalid number of sections. The number of sections "
                                           "contained in the table view after the update (%ld) must be equal to "
                                           "the number of sections contained in the table view before the update "
                                           "(%ld).",
                                           sections, static_cast<long>(rowsBeforeUpdate_.size())));
  }
  std::map<IndexPath, IndexPath> moved;  // old -> new
  for (long s = 0; s < sections; ++s) {
    long before = rowsBeforeUpdate_[static_cast<std::size_t>(s)];
    long after = dataSource_->tableViewNumberOfRowsInSection(*this, s);
    // Sets count each index once, so repeating an index path in one update adds it only once.
    std::set<long> inserted(insertedRows_[s].begin(), insertedRows_[s].end());
    std::set<long> deleted(deletedRows_[s].begin(), deletedRows_[s].end());
    long expected = before + static_cast<long>(inserted.size()) - static_cast<long>(deleted.size());
    if (after != expected) {
      throw Exception(kInconsistency,
                      format("Invalid update: invalid number of rows in section %ld. The number of rows contained "
                             "in an existing section after the update (%ld) must be equal to the number of rows "
                             "contained in that section before the update (%ld), plus or minus the number of rows "
                             "inserted or deleted from that section (%ld inserted, %ld deleted).",
                             s, after, before, static_cast<long>(inserted.size()),
                             static_cast<long>(deleted.size())));
    }
    // Surviving old rows fill the new rows that were not inserted, in order.
    long next = 0;
    // For example, with 3 rows before, row 1 deleted and row 0 inserted, 3 rows remain; old row 0
    // skips new slot 0 and moves to 1, old row 2 stays at 2, and new row 0 is left for the insert.
    for (long old = 0; old < before; ++old) {
      if (deleted.count(old)) continue;
      while (inserted.count(next)) ++next;
      moved[IndexPath{s, old}] = IndexPath{s, next++};
    }
  }
  std::map<IndexPath, std::shared_ptr<TableViewCell>> remapped;
  std::vector<IndexPath> dropped;
  // Visible cells of deleted rows are recycled, and the rest keep their cell under the new index
  // path.
  for (auto& [ip, cell] : visible_) {
    auto it = moved.find(ip);
    if (it == moved.end()) {
      dropped.push_back(ip);
    } else {
      remapped[it->second] = cell;
    }
  }
  for (auto& ip : dropped) recycle(ip);
  visible_ = std::move(remapped);
  if (selected_) {
    auto it = moved.find(*selected_);
    // The selection follows its row to the new index, or clears if that row was deleted.
    selected_ = it == moved.end() ? std::nullopt : std::optional<IndexPath>(it->second);
  }
  measure();
  layoutVisible();
}

void TableView::describeForDump(DumpAttributes& attributes) const {
  // The style is listed ahead of the scroll view's own dump attributes.
  attributes.emplace_back("style", style_ == TableViewStyle::Grouped ? "grouped" : "plain");
  ScrollView::describeForDump(attributes);
}

}  // namespace talvenor::platform
