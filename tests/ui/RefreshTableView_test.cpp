/*
 * Tests a table view with pull-to-refresh at the top and pull-to-load-more at the bottom. It
 * covers the state views above and below the content, how offsets past a 60-point trigger change
 * their state, how releasing starts a refresh or a load and opens the content inset, and how
 * finishing stamps a last-update time, closes the inset and flashes a message. The table learns of
 * scrolling only through its owner, which forwards the scroll-view events as a screen would, and
 * the table tells its pulling delegate what starts. Each test runs on a virtual clock in a fixed
 * time zone, so animations and date wording repeat exactly.
 */
#include "ui/RefreshTableView.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/time_zone.h"
#include "platform/ui/table_view_cell.h"
#include "support/run_until.h"

namespace talvenor {
namespace {

using platform::EdgeInsets;
using platform::Point;
using platform::Rect;

constexpr double kTableHeight = 400;
// The row height these tests count with: 20 rows make 880 points of content.
constexpr double kRowHeight = 44;

// The owner of a list: its data source and table delegate, forwarding the
// scroll events as the screens do, and the refresh delegate logging what
// it is told.
class Owner final : public RefreshTableViewDelegate,
                    public platform::TableViewDataSource,
                    public platform::TableViewDelegate {
 public:
  // Weak, so the owner never keeps the table alive.
  std::weak_ptr<RefreshTableView> table;
  // When off, the table hears nothing of scrolling; the launch-refreshing test uses this.
  bool forwardsScrolling = true;
  long rows = 20;
  std::vector<std::string> calls;
  // Returned when the table asks for a finish date; empty means the delegate has none.
  std::optional<platform::Date> refreshingDate;
  std::optional<platform::Date> loadingDate;

  void pullingTableViewDidStartRefreshing(RefreshTableView&) override { calls.push_back("refresh"); }
  void pullingTableViewDidStartLoading(RefreshTableView&) override { calls.push_back("load"); }
  std::optional<platform::Date> pullingTableViewRefreshingFinishedDate() override { return refreshingDate; }
  std::optional<platform::Date> pullingTableViewLoadingFinishedDate() override { return loadingDate; }

  long tableViewNumberOfRowsInSection(platform::TableView&, long) override { return rows; }
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView& view,
                                                                         const platform::IndexPath& ip) override {
    // Cells are reused by identifier and only made when the table has none to give.
    auto cell = view.dequeueReusableCellWithIdentifier("Row");
    if (!cell) cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "Row");
    cell->textLabel()->setText("Bank " + std::to_string(ip.row));
    return cell;
  }
  void scrollViewDidScroll(platform::ScrollView& scrollView) override {
    // Both handlers forward only while the table still exists and forwarding is on.
    if (auto t = table.lock(); t && forwardsScrolling) t->tableViewDidScroll(scrollView);
  }
  void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool) override {
    if (auto t = table.lock(); t && forwardsScrolling) t->tableViewDidEndDragging(scrollView);
  }
};

// A delegate that answers only the one required method.
class MinimalDelegate final : public RefreshTableViewDelegate {
 public:
  int refreshes = 0;
  void pullingTableViewDidStartRefreshing(RefreshTableView&) override { ++refreshes; }
};

class RefreshTableViewTest : public ::testing::Test {
 protected:
  // Fixing the local zone makes the clock times in the date label independent of the machine.
  RefreshTableViewTest() : savedZone_(platform::TimeZone::localTimeZone()) {
    platform::TimeZone::setLocalTimeZone(*platform::TimeZone::timeZoneWithName("Asia/Shanghai"));
    owner_ = std::make_shared<Owner>();
    makeTable();
  }
  ~RefreshTableViewTest() override {
    // The data source and delegate were given as plain pointers to the owner, so they are unset
    // before the fixture's members are destroyed.
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
    // Restores the zone saved in the constructor, so other tests see the machine's own zone.
    platform::TimeZone::setLocalTimeZone(savedZone_);
  }

  // A fresh table of the owner's rows, the owner forwarding its scrolling.
  void makeTable() {
    // A new table each time, so a case starts with fresh state views and no inset.
    table_ = RefreshTableView::create(Rect(0, 0, 320, kTableHeight), owner_);
    owner_->table = table_;
    table_->setDataSource(owner_.get());
    table_->setDelegate(owner_.get());
    // Loading the rows sets the content size that pastBottom and the footer position depend on.
    table_->reloadData();
  }

  // With 20 rows this is 880, so pastBottom(70) is 880 - 400 + 70 = 550.
  double contentHeight() const { return table_->contentSize().height; }
  // The offset that pulls the content `distance` points past its bottom.
  double pastBottom(double distance) const { return contentHeight() - kTableHeight + distance; }
  void scrollTo(double y) { table_->setContentOffset(Point{0, y}); }
  // Ends a drag by calling the table directly, with the table itself as the scroll view.
  void release() { table_->tableViewDidEndDragging(*table_); }
  // Each pull starts from the top, as a user's drag does.
  void startRefresh() {
    // Going through 0 first clears any earlier offset, so the jump to 70 past the edge, beyond the
    // 60-point trigger, is seen from rest.
    scrollTo(0);
    scrollTo(-70);
    release();
  }
  void startLoad() {
    scrollTo(0);
    scrollTo(pastBottom(70));
    release();
  }
  // Serves the main loop until every animation of the table has ended.
  void settle() { talvenor::testing::runFor(3); }

  // Declared first, so the virtual clock exists before the constructor makes the table.
  talvenor::testing::VirtualClock clock_;
  platform::TimeZone savedZone_;
  std::shared_ptr<Owner> owner_;
  std::shared_ptr<RefreshTableView> table_;
};

TEST_F(RefreshTableViewTest, StateViewsSitAboveAndBelowTheContentWithTheirWording) {
  const auto& header = table_->headerView();
  const auto& footer = table_->footerView();
  // The header is a table-high view sitting wholly above the content, so whatever a pull reveals
  // is its bottom part.
  EXPECT_EQ(header->frame(), Rect(0, -kTableHeight, 320, kTableHeight));
  EXPECT_TRUE(header->isAtTop());
  EXPECT_FALSE(footer->isAtTop());
  EXPECT_EQ(header->superview(), table_);
  EXPECT_EQ(header->stateLabel()->text(), "下拉刷新");
  EXPECT_EQ(footer->stateLabel()->text(), "上拉加载");
  // The header's labels sit 50 and 30 points above its bottom, and the footer's state label 10
  // points below its top, each starting at x 80.
  EXPECT_EQ(header->stateLabel()->frame(), Rect(80, kTableHeight - 50, 320, 20));
  EXPECT_EQ(header->dateLabel()->frame(), Rect(80, kTableHeight - 30, 320, 20));
  EXPECT_EQ(footer->stateLabel()->frame(), Rect(80, 10, 320, 20));
  EXPECT_EQ(header->arrow()->frame(), Rect(20, kTableHeight - 50, 20, 40));
  EXPECT_EQ(footer->arrow()->frame(), Rect(20, 10, 20, 40));
  // The spinner is centred on the arrow's own box: 30 across and 370 down.
  EXPECT_EQ(header->activityView()->center(), (Point{30, kTableHeight - 30}));
  EXPECT_EQ(header->arrow()->contentsGravity(), platform::kGravityResizeAspect);
  ASSERT_NE(header->arrow()->contents(), nullptr);
  EXPECT_EQ(header->arrow()->contents()->name(), "blueArrow.png");
  ASSERT_NE(footer->arrow()->contents(), nullptr);
  EXPECT_EQ(footer->arrow()->contents()->name(), "blueArrowDown.png");
  EXPECT_EQ(header->arrow()->superlayer(), &header->layer());
  EXPECT_EQ(header->stateLabel()->textColor(), platform::Color::fromRGB255(177, 0, 0));
  EXPECT_EQ(header->dateLabel()->text(), std::nullopt);  // empty until the first finish
  // Ten rows of 44 points: the footer follows the content's bottom.
  EXPECT_EQ(footer->frame().origin.y, 20 * kRowHeight);
}

TEST_F(RefreshTableViewTest, ScrollOffsetsMoveTheStateViews) {
  struct Case {
    const char* name;
    long rows;
    std::optional<double> before;  // an earlier offset
    bool endReached;
    double y;                      // offset, or distance past the bottom when pastBottom
    bool pastBottom;
    int header;
    int footer;
  };
  // The header pulls past 60 points above the top and returns to normal under that, and at exactly
  // 60 the earlier state stands. The footer does the same past the bottom, which is offset 480 for
  // 20 rows. With 2 rows, 88 points, the content is shorter than the table and the footer counts
  // from offset 0, so 61 pulls it. Once the end is reached the footer keeps state 3.
  const Case cases[] = {
      {"exactly the trigger distance changes nothing", 20, -70, false, -60, false, 1, 0},
      {"just past the trigger distance pulls", 20, std::nullopt, false, -60.5, false, 1, 0},
      {"back under the trigger distance is normal", 20, -70, false, -30, false, 0, 0},
      {"far past the bottom pulls the footer", 20, std::nullopt, false, 61, true, 0, 1},
      {"a little past the bottom is normal", 20, 61, false, 30, true, 0, 0},
      {"exactly the trigger distance past the bottom changes nothing", 20, 61, false, 60, true, 0, 1},
      {"content shorter than the table counts from the top", 2, std::nullopt, false, 61, false, 0, 1},
      {"the end reached keeps its text", 20, std::nullopt, true, 90, true, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owner_->rows = c.rows;
    makeTable();
    // Set before any scrolling, so the footer never reaches the pulling state.
    if (c.endReached) table_->setReachedTheEnd(true);
    // Maps a case's value to an offset, counting from past the bottom when the case asks.
    auto at = [&](double v) { return c.pastBottom ? pastBottom(v) : v; };
    if (c.before) scrollTo(at(*c.before));
    scrollTo(at(c.y));
    EXPECT_EQ(table_->headerView()->state(), c.header);
    EXPECT_EQ(table_->footerView()->state(), c.footer);
    if (c.endReached) {
      EXPECT_EQ(table_->footerView()->stateLabel()->text(), "没有了哦");
      EXPECT_TRUE(table_->footerView()->arrow()->isHidden());
    }
  }
}

TEST_F(RefreshTableViewTest, ThePulledArrowTurnsInATransactionOfItsOwn) {
  auto arrow = table_->headerView()->arrow();
  // 61 points pulls the header: the arrow turns half a turn about z, which puts -1 on the
  // diagonal.
  scrollTo(-61);
  EXPECT_EQ(arrow->transform(), platform::Transform3D::makeRotation(std::numbers::pi, 0, 0, 1));
  EXPECT_EQ(arrow->transform().m[0][0], -1);
  ASSERT_NE(arrow->animationForKey("transform"), nullptr);
  EXPECT_DOUBLE_EQ(arrow->animationForKey("transform")->duration, kLoadingViewArrowTurnDuration);
  EXPECT_EQ(table_->headerView()->stateLabel()->text(), "释放刷新");
  // Back under the trigger, the turn is undone.
  scrollTo(-10);
  EXPECT_TRUE(arrow->transform().isIdentity());
  EXPECT_EQ(table_->headerView()->stateLabel()->text(), "下拉刷新");

  // Not animated: the turn is at once, with no animation left on the layer.
  settle();
  // Counts the animations so far, so any animation added by the unanimated turn would show.
  std::size_t before = arrow->animationHistory().size();
  // false asks for the state change without animation.
  table_->headerView()->setState(kLoadingViewStatePulling, false);
  EXPECT_EQ(arrow->transform().m[1][1], -1);
  EXPECT_EQ(arrow->animationHistory().size(), before);
}

TEST_F(RefreshTableViewTest, ReleaseStartsWhatTheStateViewsShow) {
  struct Case {
    const char* name;
    bool headerOnly;
    bool footerOnly;
    bool endReached;
    bool loadRunning;
    bool pullHeader;  // else the footer
    std::vector<std::string> calls;
    EdgeInsets inset;
  };
  // A pulled end that starts work opens 60 points of inset on its own side. Footer-only hides the
  // header and header-only hides the footer, and a pull on the hidden side then calls nothing.
  // While a load is running, a header pull is ignored, so only the load is recorded.
  const Case cases[] = {
      {"pulled header refreshes", false, false, false, false, true, {"refresh"}, EdgeInsets{60, 0, 0, 0}},
      {"pulled footer loads", false, false, false, false, false, {"load"}, EdgeInsets{0, 0, 60, 0}},
      {"footer-only never refreshes", false, true, false, false, true, {}, EdgeInsets{}},
      {"header-only never loads", true, false, false, false, false, {}, EdgeInsets{}},
      {"the end reached loads nothing", false, false, true, false, false, {}, EdgeInsets{}},
      {"no refresh while a load runs", false, false, false, true, true, {"load"}, EdgeInsets{0, 0, 60, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeTable();
    owner_->calls.clear();
    table_->setHeaderOnly(c.headerOnly);
    table_->setFooterOnly(c.footerOnly);
    if (c.endReached) table_->setReachedTheEnd(true);
    // The running load comes from a first pull of the footer on the same table.
    if (c.loadRunning) startLoad();
    if (c.pullHeader) {
      startRefresh();
    } else {
      startLoad();
    }
    EXPECT_EQ(owner_->calls, c.calls);
    EXPECT_EQ(table_->contentInset(), c.inset);
    if (!c.calls.empty()) {
      const platform::LayerAnimation* opening = table_->layer().animationForKey("contentInset");
      ASSERT_NE(opening, nullptr);
      // Checked right after release, the inset is opening under an animation keyed on
      // contentInset.
      EXPECT_DOUBLE_EQ(opening->duration, kRefreshInsetOpenDuration);
    }
    if (c.loadRunning) {
      // Scrolling while loading changes no state.
      EXPECT_EQ(table_->headerView()->state(), kLoadingViewStateNormal);
      EXPECT_EQ(table_->footerView()->state(), kLoadingViewStateLoading);
    }
    EXPECT_EQ(table_->footerView()->isHidden(), c.headerOnly);
    EXPECT_EQ(table_->headerView()->isHidden(), c.footerOnly);
    // Runs this case's animations out before the next case begins.
    settle();
  }
}

TEST_F(RefreshTableViewTest, LoadingShowsTheSpinnerInPlaceOfTheArrow) {
  startRefresh();
  const auto& header = table_->headerView();
  EXPECT_TRUE(header->isLoading());
  EXPECT_TRUE(header->arrow()->isHidden());
  EXPECT_FALSE(header->activityView()->isHidden());
  EXPECT_TRUE(header->activityView()->isAnimating());
  EXPECT_EQ(header->stateLabel()->text(), "正在刷新");
  // States 0 and 1 are only stored while loading.
  header->setState(kLoadingViewStatePulling);
  // The pulling state is stored, but the loading wording and the hidden arrow stay.
  EXPECT_EQ(header->state(), kLoadingViewStatePulling);
  EXPECT_EQ(header->stateLabel()->text(), "正在刷新");
  EXPECT_TRUE(header->arrow()->isHidden());
}

TEST_F(RefreshTableViewTest, FinishingStampsTheLastUpdateByWholeElapsedDays) {
  platform::DateFormatter reader("yyyy-MM-dd HH:mm:ss");
  platform::Date now = *reader.dateFromString("2031-03-15 10:30:00");
  // Moves the clock so that now is the parsed instant.
  platform::Clock::advanceTo(now.timeIntervalSince1970());
  struct Case {
    const char* name;
    std::optional<std::string> date;  // none: the delegate has no date
    const char* text;
  };
  // Days are whole 24-hour periods back from now, not calendar days. 24.5 hours back is yesterday,
  // 11.5 hours back (the previous evening) is still today, 49.5 hours is two days, and 73.5 hours
  // shows the full date. A time ahead of now counts as today. With no date from the delegate, the
  // stamp is now.
  const Case cases[] = {
      {"earlier today", "2031-03-15 08:05:00", "最后更新: 今天 08:05"},
      {"one whole day back", "2031-03-14 10:00:00", "最后更新: 昨天 10:00"},
      {"yesterday evening is less than a day", "2031-03-14 23:00:00", "最后更新: 今天 23:00"},
      {"two whole days back", "2031-03-13 09:00:00", "最后更新: 前天 09:00"},
      {"three days back shows the date", "2031-03-12 09:00:00", "最后更新: 2031-03-12 09:00"},
      {"a month back shows the date", "2031-02-13 09:00:00", "最后更新: 2031-02-13 09:00"},
      {"a future day counts as today", "2031-03-17 11:00:00", "最后更新: 今天 11:00"},
      {"no date from the delegate: now", std::nullopt, "最后更新: 今天 10:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owner_->refreshingDate = c.date ? reader.dateFromString(*c.date) : std::nullopt;
    // Each round refreshes and finishes on the same table, and the delegate's date is read at the
    // finish.
    startRefresh();
    table_->tableViewDidFinishedLoading();
    EXPECT_EQ(table_->headerView()->dateLabel()->text(), c.text);
    EXPECT_FALSE(table_->headerView()->isLoading());
    EXPECT_EQ(table_->headerView()->state(), kLoadingViewStateNormal);
    settle();
  }
  // 24 hours and 31 minutes back, so yesterday.
  owner_->loadingDate = reader.dateFromString("2031-03-14 09:59:00");
  startLoad();
  table_->tableViewDidFinishedLoading();
  EXPECT_EQ(table_->footerView()->dateLabel()->text(), "最后更新: 昨天 09:59");
  // After a finished load the footer wording asks for more.
  EXPECT_EQ(table_->footerView()->stateLabel()->text(), "上拉加载更多");
}

TEST_F(RefreshTableViewTest, FinishingClosesTheInsetAndFlashesTheMessage) {
  struct Case {
    const char* name;
    bool refresh;  // else a load
    std::optional<std::string> message;
    double duration;
    const char* timing;
    bool flashes;
  };
  // A refresh closes the inset with its own duration and ease-out, a load with its own duration
  // and ease-in-ease-out. A missing or empty message flashes nothing.
  const Case cases[] = {
      {"refresh with a message", true, "已更新10条", kRefreshInsetCloseDuration, platform::kTimingEaseOut, true},
      {"load with a message", false, "已加载", kLoadInsetCloseDuration, platform::kTimingEaseInEaseOut, true},
      {"refresh without a message", true, std::nullopt, kRefreshInsetCloseDuration, platform::kTimingEaseOut, false},
      {"an empty message shows nothing", true, "", kRefreshInsetCloseDuration, platform::kTimingEaseOut, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.refresh) {
      startRefresh();
    } else {
      startLoad();
    }
    // Sets the offset the list is held at when the finish arrives.
    scrollTo(c.refresh ? -60 : 0);
    table_->tableViewDidFinishedLoadingWithMessage(c.message);
    // The inset's value is zero at once; only its animation is still running.
    EXPECT_EQ(table_->contentInset(), EdgeInsets{});
    const platform::LayerAnimation* closing = table_->layer().animationForKey("contentInset");
    ASSERT_NE(closing, nullptr);
    EXPECT_DOUBLE_EQ(closing->duration, c.duration);
    EXPECT_EQ(closing->timingFunction, c.timing);
    EXPECT_EQ(table_->messageLabel(), nullptr);  // only once the inset has closed
    // Waits for the close animation to end, then one more short tick lets the message appear after
    // it.
    ASSERT_TRUE(talvenor::testing::runUntil([&] { return !table_->layer().animationForKey("contentInset"); }));
    talvenor::testing::runFor(0.01);
    if (c.flashes) {
      auto label = table_->messageLabel();
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->text(), c.message);
      EXPECT_EQ(label->superview(), table_);
      // Slid down to the top edge of what shows.
      EXPECT_EQ(label->frame(), Rect(0, table_->contentOffset().y, 320, kFlashMessageHeight));
      EXPECT_EQ(label->backgroundColor(), platform::Color::fromRGB255(177, 0, 0));
      // The label takes itself out of the table when its time is up.
      ASSERT_TRUE(talvenor::testing::runUntil([&] { return table_->messageLabel() == nullptr; }));
      EXPECT_EQ(label->superview(), nullptr);
    } else {
      settle();
      EXPECT_EQ(table_->messageLabel(), nullptr);
    }
  }
}

TEST_F(RefreshTableViewTest, FinishingWithNothingLoadingDoesNothing) {
  // With no refresh or load running, a finish neither flashes a message, stamps a date nor
  // animates the inset.
  table_->tableViewDidFinishedLoadingWithMessage(std::string("已更新"));
  settle();
  EXPECT_EQ(table_->messageLabel(), nullptr);
  EXPECT_EQ(table_->headerView()->dateLabel()->text(), std::nullopt);
  EXPECT_EQ(table_->layer().animationForKey("contentInset"), nullptr);
}

TEST_F(RefreshTableViewTest, ASecondFlashReusesTheLabel) {
  table_->flashMessage("第一条");
  auto label = table_->messageLabel();
  ASSERT_NE(label, nullptr);
  // 0.2 seconds into the first flash.
  talvenor::testing::runFor(0.2);
  // Scrolling first shows that the second flash is placed at the new top of what shows, y 100.
  scrollTo(100);
  table_->flashMessage("第二条");
  EXPECT_EQ(table_->messageLabel(), label);
  EXPECT_EQ(label->text(), "第二条");
  EXPECT_EQ(label->frame().origin.y, 100);
  int labels = 0;
  // The label is in the table's subviews once; it is not added a second time.
  for (const auto& view : table_->subviews()) labels += view == label ? 1 : 0;
  EXPECT_EQ(labels, 1);
  // Shown for its own full time from the second slide on.
  talvenor::testing::runFor(0.4 + 1.2 + 0.1);
  // The wait adds up to 1.7 seconds, more than the first flash had left after its first 0.2.
  EXPECT_EQ(table_->messageLabel(), label);
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return table_->messageLabel() == nullptr; }));
  EXPECT_EQ(label->superview(), nullptr);
}

TEST_F(RefreshTableViewTest, AfterALoadMoreTheNewContentIsNudgedIntoViewOnce) {
  startLoad();
  table_->tableViewDidFinishedLoading();
  // The offset as the load finishes, before the new rows arrive.
  double offset = table_->contentOffset().y;
  owner_->rows = 40;
  table_->reloadData();
  // Forty rows put the footer at 1760.
  EXPECT_EQ(table_->footerView()->frame().origin.y, 40 * kRowHeight);
  // The first reload after the load moves the offset down by the nudge.
  EXPECT_DOUBLE_EQ(table_->contentOffset().y, offset + kLoadMoreNudge);
  // Later changes of the content leave the offset alone.
  owner_->rows = 50;
  table_->reloadData();
  EXPECT_DOUBLE_EQ(table_->contentOffset().y, offset + kLoadMoreNudge);
}

TEST_F(RefreshTableViewTest, AfterALoadMoreWithAutomaticScrollOnePageFollows) {
  table_->setAutoScrollToNextPage(true);
  startLoad();
  table_->tableViewDidFinishedLoading();
  double offset = table_->contentOffset().y;
  owner_->rows = 40;
  table_->reloadData();
  // With automatic scrolling, the first reload moves the offset a whole table height, 400 points,
  // instead.
  EXPECT_DOUBLE_EQ(table_->contentOffset().y, offset + kTableHeight);
  // The move is animated under the layer's bounds key.
  const platform::LayerAnimation* scroll = table_->layer().animationForKey("bounds");
  ASSERT_NE(scroll, nullptr);
  EXPECT_DOUBLE_EQ(scroll->duration, kPageScrollDuration);
  EXPECT_EQ(scroll->timingFunction, platform::kTimingEaseOut);
  settle();
  owner_->rows = 50;
  table_->reloadData();
  EXPECT_DOUBLE_EQ(table_->contentOffset().y, offset + kTableHeight);
}

TEST_F(RefreshTableViewTest, AutomaticPageScrollStopsAtTheContentHeight) {
  owner_->rows = 12;  // 528 points
  table_->reloadData();
  scrollTo(300);
  table_->scrollToNextPage();
  // 300 + 400 would be 700, but the offset stops at the 528-point content height.
  EXPECT_DOUBLE_EQ(table_->contentOffset().y, 12 * kRowHeight);
}

TEST_F(RefreshTableViewTest, LaunchRefreshingReachesTheRefreshThroughTheOwnersScrollEvents) {
  // launchRefreshing reaches the refresh only through offsets the owner forwards.
  table_->launchRefreshing();
  EXPECT_EQ(owner_->calls, std::vector<std::string>{"refresh"});
  // Pulled to 61 points; the inset opened under it holds the list at its top edge.
  EXPECT_EQ(table_->contentOffset(), (Point{0, -60}));
  EXPECT_EQ(table_->headerView()->state(), kLoadingViewStateLoading);
  EXPECT_EQ(table_->contentInset(), (EdgeInsets{60, 0, 0, 0}));
  settle();

  // Finishing closes the inset and the list with it.
  table_->tableViewDidFinishedLoading();
  settle();
  EXPECT_EQ(table_->contentOffset(), (Point{0, 0}));

  // An owner that forwards nothing gets no refresh.
  owner_->calls.clear();
  owner_->forwardsScrolling = false;
  // Without forwarding, the header never sees the pull.
  table_->launchRefreshing();
  EXPECT_TRUE(owner_->calls.empty());
  EXPECT_EQ(table_->headerView()->state(), kLoadingViewStateNormal);
}

TEST_F(RefreshTableViewTest, TheEndReachedAndBackAgain) {
  table_->setReachedTheEnd(true);
  EXPECT_TRUE(table_->reachedTheEnd());
  EXPECT_EQ(table_->footerView()->state(), kLoadingViewStateReachedTheEnd);
  // With the end reached, a pull past the bottom starts no load.
  startLoad();
  EXPECT_TRUE(owner_->calls.empty());
  table_->setReachedTheEnd(false);
  // Leaving the end state returns the footer to normal, with the load-more wording.
  EXPECT_EQ(table_->footerView()->state(), kLoadingViewStateNormal);
  EXPECT_EQ(table_->footerView()->stateLabel()->text(), "上拉加载更多");
  startLoad();
  EXPECT_EQ(owner_->calls, std::vector<std::string>{"load"});
}

TEST_F(RefreshTableViewTest, TheSyncWordingChangesTheHeaderOnly) {
  // The third argument asks for the sync wording. It sets dontShowFooterView on the header only
  // and changes the header's wording for the normal, pulling and loading states.
  auto table = RefreshTableView::create(Rect(0, 0, 320, kTableHeight), owner_, true);
  const auto& header = table->headerView();
  EXPECT_TRUE(header->dontShowFooterView());
  EXPECT_FALSE(table->footerView()->dontShowFooterView());
  EXPECT_EQ(header->stateLabel()->text(), "下拉开始同步");
  EXPECT_EQ(table->footerView()->stateLabel()->text(), "上拉加载");
  header->setState(kLoadingViewStatePulling);
  EXPECT_EQ(header->stateLabel()->text(), "释放开始同步");
  header->setState(kLoadingViewStateNormal);
  EXPECT_EQ(header->stateLabel()->text(), "下拉开始同步");
  header->setState(kLoadingViewStateLoading);
  EXPECT_EQ(header->stateLabel()->text(), "正在同步");
}

TEST_F(RefreshTableViewTest, ADelegateAnsweringOnlyTheRequiredMethodOrNoneAtAll) {
  auto minimal = std::make_shared<MinimalDelegate>();
  table_->setPullingDelegate(minimal);
  startLoad();  // no load method: nothing to call, the footer still loads
  EXPECT_EQ(table_->footerView()->state(), kLoadingViewStateLoading);
  // A 5000-character message is accepted, and the footer's date is set even though this delegate
  // has no date method.
  table_->tableViewDidFinishedLoadingWithMessage(std::string(5000, 'x'));
  EXPECT_NE(table_->footerView()->dateLabel()->text(), std::nullopt);
  settle();
  startRefresh();
  EXPECT_EQ(minimal->refreshes, 1);
  table_->tableViewDidFinishedLoading();
  settle();

  // A delegate gone: the ends still move, nobody is told.
  minimal.reset();
  // With the test's own reference dropped, a pull still moves the header to loading and a finish
  // moves it back to normal.
  startRefresh();
  EXPECT_EQ(table_->headerView()->state(), kLoadingViewStateLoading);
  table_->tableViewDidFinishedLoading();
  EXPECT_EQ(table_->headerView()->state(), kLoadingViewStateNormal);
}

}  // namespace
}  // namespace talvenor
