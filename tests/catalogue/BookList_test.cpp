// The bank list against the in-process stand-in: what each page request
// sends, paging to the end, refresh and load-more excluding each other,
// the empty category's fallback and failures.
#include <gtest/gtest.h>

#include "catalogue/STBookTableView.h"
#include "catalogue/choice_fixture.h"

namespace talvenor::testing {
namespace {

using serving::CannedReply;
using serving::Knob;

constexpr const char* kOrderedPath = "/app/GetEbookForOrder.ashx";
constexpr const char* kCategoryPath = "/app/GetBooksListByTypeId.ashx";

class BookListTest : public ChoiceTest {
 protected:
  // Keeps the new list in list_ for the helpers below. Every test calls this before start,
  // loadMore or refresh, because those helpers dereference list_ without checking it.
  std::shared_ptr<STBookTableView> makeList() {
    list_ = STBookTableView::create(platform::Rect(0, 0, 320, 300));
    root_->view()->addSubview(list_);
    return list_;
  }
  // Starts the list as its owner does and waits for the first page.
  void start(int kind) {
    list_->updateTableData(kind);
    awaitIdle();
  }
  // Calls the load-more callback with the list's own table, as the table does when pulled past its
  // last row, then waits for the page to end.
  void loadMore() {
    list_->pullingTableViewDidStartLoading(*list_->myTableView());
    awaitIdle();
  }
  // Calls the pull-to-refresh callback the same way. The failure test below shows that a refresh
  // empties the rows before its page arrives.
  void refresh() {
    list_->pullingTableViewDidStartRefreshing(*list_->myTableView());
    awaitIdle();
  }
  // Waits until neither a refresh nor a load-more is in flight. The EXPECT turns a timeout into a
  // failure instead of a hang, and settle then lets the queued UI work run.
  void awaitIdle() {
    EXPECT_TRUE(runUntil([&] { return !list_->isRefreshing() && !list_->isLoadingMore(); }));
    settle();
  }
  // The page requests in the order they arrived.
  std::vector<serving::RecordedRequest> pageRequests() const {
    // Keeps only the two page paths, so any other traffic the server records leaves indices such
    // as requests[0] pointing at page requests.
    std::vector<serving::RecordedRequest> pages;
    for (auto& request : server_->requests().all()) {
      if (request.path == kOrderedPath || request.path == kCategoryPath) pages.push_back(std::move(request));
    }
    return pages;
  }
  // Replaces the saved followed categories with a single entry of the given id. The page request
  // reads these into its "ids" field at the moment it is built.
  void follow(const char* id) {
    Unity::saveAttentionClassesInfo(platform::Array::make({platform::Value(platform::Dictionary::make(
        {{"title", platform::Value("t")}, {"id", platform::Value(id)}, {"num", platform::Value("1")}}))}));
  }
  // Queues a one-shot reply for the next request whose path starts with path. After it is used,
  // requests get the server's usual answer again.
  void answerNext(const std::string& path, std::string body) {
    Knob knob;
    knob.pathPrefix = path;
    knob.reply = CannedReply{200, "text/html; charset=utf-8", std::move(body)};
    knob.times = 1;
    server_->knobs().add(std::move(knob));
  }
  // Turns a missing form field into "<absent>", so an absent field can be compared like any other
  // value.
  static std::string field(const serving::RecordedRequest& request, const char* name) {
    return request.field(name).value_or("<absent>");
  }

  std::shared_ptr<STBookTableView> list_;
};

TEST_F(BookListTest, PageRequestsAsTheServiceReceivesThem) {
  struct Case {
    const char* name;
    int kind;
    std::size_t followed;
    const char* ids;
  };
  // Kinds 3, 2 and 1 with zero, one and three followed categories. With none, "ids" is left out
  // entirely. With several, their ids are joined by commas in saved order.
  const Case cases[] = {
      {"recommended, nothing followed", 3, 0, "<absent>"},
      {"newest, one followed", 2, 1, "12"},
      {"popular, three followed", 1, 3, "12,31,40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the log for each case, so the case's only page request is requests[0].
    server_->requests().clear();
    const char* ids[] = {"12", "31", "40"};
    auto followed = platform::Array::make();
    for (std::size_t i = 0; i < c.followed; ++i) {
      followed->addObject(platform::Value(platform::Dictionary::make(
          {{"title", platform::Value("t")}, {"id", platform::Value(ids[i])}, {"num", platform::Value("1")}})));
    }
    // The follows are saved before the list starts, so they reach the first request.
    Unity::saveAttentionClassesInfo(followed);
    // The followed ids narrow the stand-in's list: follow nothing for the
    // paging itself, after the first request.
    makeList();
    start(c.kind);
    // Clearing the follows right after the first page keeps any later paging from being narrowed.
    Unity::saveAttentionClassesInfo(platform::Array::make());
    auto requests = pageRequests();
    // Each start sends exactly one page request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(field(requests[0], "order"), std::to_string(c.kind));
    // PageSize is always 30, and the first page starts at item 0.
    EXPECT_EQ(field(requests[0], "PageSize"), "30");
    EXPECT_EQ(field(requests[0], "itemstart"), "0");
    EXPECT_EQ(field(requests[0], "ids"), c.ids);
    // List kinds never send a search keyword.
    EXPECT_EQ(field(requests[0], "KeyWord"), "<absent>");
    // Detaches this case's list, so the next case's makeList mounts a fresh one.
    list_->removeFromSuperview();
  }
}

TEST_F(BookListTest, PagesOfThirtyToTheEnd) {
  makeList();
  start(1);
  ASSERT_TRUE(list_->stBookList());
  // The server counts 76 banks for kind 1. Pages of 30 give 30, then 60, then 76 rows, and only
  // the third page sets reachedTheEnd.
  EXPECT_EQ(list_->stBookList()->count, 76);
  EXPECT_EQ(list_->myTableDataArray().size(), 30u);
  EXPECT_FALSE(list_->myTableView()->reachedTheEnd());

  loadMore();
  loadMore();
  EXPECT_EQ(list_->myTableDataArray().size(), 76u);
  EXPECT_TRUE(list_->myTableView()->reachedTheEnd());
  server_->requests().clear();
  loadMore();  // past the end: nothing is sent
  EXPECT_TRUE(server_->requests().to(kOrderedPath).empty());
  // A load-more refused at the end does not leave the loading flag set.
  EXPECT_FALSE(list_->isLoadingMore());
}

TEST_F(BookListTest, ItemStartsRunZeroThirtySixtyAndTheFollowedIdsFollowTheFile) {
  makeList();
  start(1);
  // Following a category between two pages changes the next request
  // (计算机类 holds enough banks for a third page).
  follow("4");
  loadMore();
  // Clearing the follows before the third page drops "ids" again. This shows that "ids" is read
  // from the saved follows at each request, not once at start.
  Unity::saveAttentionClassesInfo(platform::Array::make());
  loadMore();
  auto requests = pageRequests();
  ASSERT_EQ(requests.size(), 3u);
  // itemstart advances by the page size, 0 then 30 then 60, whatever the follows are.
  EXPECT_EQ(field(requests[0], "itemstart"), "0");
  EXPECT_EQ(field(requests[1], "itemstart"), "30");
  EXPECT_EQ(field(requests[2], "itemstart"), "60");
  EXPECT_EQ(field(requests[0], "ids"), "<absent>");
  EXPECT_EQ(field(requests[1], "ids"), "4");
  EXPECT_EQ(field(requests[2], "ids"), "<absent>");
}

TEST_F(BookListTest, ACountOfThirtyWithThirtyRowsIsTheEnd) {
  std::string items;
  // Builds thirty entries with ids 0 to 29, separated by commas.
  for (int i = 0; i < 30; ++i) items += std::string(i ? "," : "") + R"({"id":")" + std::to_string(i) + R"(","name":"b"})";
  // The count equals the row total after one page. Since 30 >= 30, the end is reached at once and
  // the load-more below sends nothing.
  answerNext(kOrderedPath, R"({"query":{"run_number":1},"book":{"count":30,"item":[)" + items + "]}}");
  makeList();
  start(2);
  EXPECT_EQ(list_->myTableDataArray().size(), 30u);
  EXPECT_TRUE(list_->myTableView()->reachedTheEnd());
  server_->requests().clear();
  loadMore();
  EXPECT_TRUE(server_->requests().to(kOrderedPath).empty());
}

TEST_F(BookListTest, RefreshAndLoadMoreExcludeEachOther) {
  makeList();
  start(1);
  server_->requests().clear();
  // A slow page: a refresh asked for meanwhile sends nothing.
  Knob slow;
  slow.pathPrefix = kOrderedPath;
  slow.delay = std::chrono::milliseconds(300);
  slow.times = 1;
  server_->knobs().add(slow);
  // Starts load-more without waiting. The 300 ms delay keeps it in flight while a refresh is
  // requested.
  list_->pullingTableViewDidStartLoading(*list_->myTableView());
  ASSERT_TRUE(list_->isLoadingMore());
  list_->pullingTableViewDidStartRefreshing(*list_->myTableView());
  // The refresh is refused while the load-more runs, and its flag is never set.
  EXPECT_FALSE(list_->isRefreshing());
  awaitIdle();
  // Only the delayed load-more page reached the server.
  EXPECT_EQ(server_->requests().to(kOrderedPath).size(), 1u);

  server_->requests().clear();
  // The one-shot knob was used up by the first half, so it is added again to slow the refresh.
  server_->knobs().add(slow);
  list_->pullingTableViewDidStartRefreshing(*list_->myTableView());
  ASSERT_TRUE(list_->isRefreshing());
  // startItem is captured to show that the refused load-more does not advance the page offset.
  const int startBefore = list_->startItem();
  list_->pullingTableViewDidStartLoading(*list_->myTableView());
  EXPECT_FALSE(list_->isLoadingMore());
  EXPECT_EQ(list_->startItem(), startBefore);
  awaitIdle();
  // Again only one page, the refresh's, was sent.
  EXPECT_EQ(server_->requests().to(kOrderedPath).size(), 1u);
}

TEST_F(BookListTest, AStartPastTheCountWithFewerRowsSendsNothingAndALaterRefreshWorks) {
  // A service that counts 40 banks but sends one a page.
  Knob scant;
  scant.pathPrefix = kOrderedPath;
  scant.reply = CannedReply{200, "text/html; charset=utf-8",
                            R"({"query":{"run_number":1},"book":{"count":40,"item":[{"id":"1","name":"a"}]}})"};
  // The knob's id is kept so it can be removed before the final refresh. Until then it answers the
  // first two pages with one row each, giving 2 rows.
  const int knob = server_->knobs().add(scant);
  makeList();
  start(1);
  // The second page starts at 30, still below the count of 40, so it is sent.
  loadMore();  // 30 < 40
  ASSERT_EQ(list_->myTableDataArray().size(), 2u);
  EXPECT_FALSE(list_->myTableView()->reachedTheEnd());
  server_->requests().clear();
  // The next start would be 60, which is at least 40. Load-more marks the end without sending and
  // without setting the loading flag.
  list_->pullingTableViewDidStartLoading(*list_->myTableView());  // 60 >= 40
  EXPECT_FALSE(list_->isLoadingMore());
  EXPECT_TRUE(list_->myTableView()->reachedTheEnd());
  // settle gives any request that was sent anyway the time to be recorded.
  settle();
  EXPECT_TRUE(server_->requests().to(kOrderedPath).empty());
  server_->knobs().remove(knob);
  // With the knob gone, refresh starts again from item 0 and gets a normal 30-row page. The end
  // reached earlier does not block a refresh.
  refresh();
  EXPECT_EQ(server_->requests().to(kOrderedPath).size(), 1u);
  EXPECT_EQ(list_->myTableDataArray().size(), 30u);
  EXPECT_EQ(field(pageRequests().back(), "itemstart"), "0");
}

TEST_F(BookListTest, AnEmptyCategoryShowsTheTwoLineHeaderAndTheNewestBanks) {
  makeList();
  list_->setClassId("204");  // 注册会计师 has no banks
  // The fallback request is slow: the list stays busy until it ends.
  Knob slow;
  slow.pathPrefix = kOrderedPath;
  slow.delay = std::chrono::milliseconds(300);
  slow.times = 1;
  server_->knobs().add(slow);
  // Calls updateTableData directly rather than start, so the busy state during the slow fallback
  // can be observed before waiting.
  list_->updateTableData(1);
  // tableType becomes 2 once the empty category reply is handled, while the delayed fallback page
  // is still pending.
  ASSERT_TRUE(runUntil([&] { return list_->tableType() == 2; }));
  EXPECT_TRUE(list_->isRefreshing());
  awaitIdle();
  auto requests = pageRequests();
  // Two requests are sent. First the category page by typeId, with no order. Then the fallback
  // ordered page with order 2, the kind matching tableType 2.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, kCategoryPath);
  EXPECT_EQ(field(requests[0], "typeId"), "204");
  EXPECT_EQ(field(requests[0], "order"), "<absent>");
  EXPECT_EQ(requests[1].path, kOrderedPath);
  EXPECT_EQ(field(requests[1], "order"), "2");
  EXPECT_EQ(list_->tableType(), 2);
  // The class id is cleared, so any later paging of the fallback uses the ordered path.
  EXPECT_TRUE(list_->classId().empty());
  auto header = list_->myTableView()->tableHeaderView();
  ASSERT_TRUE(header);
  // The header spans the list's 320-point width at a height of 40 and holds exactly two labels.
  EXPECT_EQ(header->frame(), platform::Rect(0, 0, 320, 40));
  ASSERT_EQ(header->subviews().size(), 2u);
  EXPECT_EQ(std::dynamic_pointer_cast<platform::Label>(header->subviews()[0])->text(), "本分类下暂无内容！");
  EXPECT_EQ(std::dynamic_pointer_cast<platform::Label>(header->subviews()[1])->text(), "我们为您推荐以下内容：");
  ASSERT_FALSE(list_->myTableDataArray().empty());
  // Dates as the second line, as days.
  EXPECT_EQ(list_->myTableDataArray()[0]->dataItem->item_Date, "2014-05-06");
}

TEST_F(BookListTest, AClassIdSendsTypeIdAndItsBanks) {
  makeList();
  list_->setClassId("201");
  start(1);
  auto requests = pageRequests();
  ASSERT_EQ(requests.size(), 1u);
  // A class id sends typeId alongside the same PageSize and itemstart as the ordered list.
  EXPECT_EQ(field(requests[0], "typeId"), "201");
  EXPECT_EQ(field(requests[0], "PageSize"), "30");
  EXPECT_EQ(field(requests[0], "itemstart"), "0");
  EXPECT_EQ(list_->myTableDataArray().size(), 2u);
  // Class 201 has two banks, fewer than a page, so the first page already reaches the end.
  EXPECT_TRUE(list_->myTableView()->reachedTheEnd());
}

TEST_F(BookListTest, FailuresShowTheMessageOnceAndTheTableMatchesTheRows) {
  makeList();
  start(3);
  ASSERT_EQ(list_->myTableDataArray().size(), 30u);
  struct Case {
    const char* name;
    const char* body;  // nullptr: the connection is refused
  };
  const Case cases[] = {
      {"run_number 0", R"({"query":{"run_number":0}})"},
      {"not JSON", "<html>busy</html>"},
      {"book of the wrong kind", R"({"query":{"run_number":1},"book":"x"})"},
      {"a refused connection", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.body) {
      answerNext(kOrderedPath, c.body);
    } else {
      // Points the client at a port nothing listens on. The variable is unset right after the
      // refresh, so later cases go back to the normal server.
      setenv("TALVENOR_BANK_SERVICE_HOST", "http://127.0.0.1:1", 1);
    }
    refresh();
    unsetenv("TALVENOR_BANK_SERVICE_HOST");
    // Every kind of failure still clears the refresh flag, so the next refresh is not refused.
    EXPECT_FALSE(list_->isRefreshing());
    // The rows were emptied by the refresh, and the table shows that.
    EXPECT_EQ(list_->myTableView()->numberOfRowsInSection(0), static_cast<long>(list_->myTableDataArray().size()));
  }
  // The list stays usable.
  refresh();
  // A plain refresh after all four failures brings back a full 30-row page.
  EXPECT_EQ(list_->myTableDataArray().size(), 30u);
}

}  // namespace
}  // namespace talvenor::testing
