// The category requests of the choice against the in-process stand-in:
// what is sent, and how each kind of reply or failure is answered.
#include <gtest/gtest.h>

#include "catalogue/choice_fixture.h"
#include "platform/ui/table_view.h"

namespace talvenor::testing {
namespace {

using serving::CannedReply;
using serving::Knob;

class CategoryRequestsTest : public ChoiceTest {
 protected:
  // Answers the next request to `path` with the body and content type.
  void answerNext(const std::string& path, std::string body, std::string contentType = "text/html; charset=utf-8") {
    // The reply always carries status 200, so a failure must come from the content type or the
    // body.
    Knob knob;
    // Matching by prefix lets "/app/GetClassType.ashx" cover both the top-level and the
    // sub-category targets, whatever their query strings.
    knob.pathPrefix = path;
    knob.reply = CannedReply{200, std::move(contentType), std::move(body)};
    // One use only, so each loop case below scripts the next request and leaves the following ones
    // alone.
    knob.times = 1;
    server_->knobs().add(std::move(knob));
  }

  // Returns null when no search overlay came up, so callers ASSERT_TRUE before using it; back()
  // takes the topmost if several are stacked.
  std::shared_ptr<FirstSearchViewController> openSearch() {
    chooser_->searchBtnClicked();
    settle();
    auto searches = overlaysOver<FirstSearchViewController>(chooser_->view());
    return searches.empty() ? nullptr : searches.back();
  }

  void search(const std::shared_ptr<FirstSearchViewController>& screen, const std::string& keyword) {
    screen->searchField()->setText(keyword);
    screen->beginSearch();
    // EXPECT rather than ASSERT, so a search that never ends is reported but settle() still runs.
    EXPECT_TRUE(runUntil([&] { return !loadingOverlay(screen->view()); }));
    settle();
  }
};

// Checks the three requests in order: the top-level list when the chooser opens, the
// sub-categories when a category is drilled into, then the keyword search.
TEST_F(CategoryRequestsTest, TheRequestsAsTheServiceReceivesThem) {
  auto chooser = openChooser();
  auto sub = drillFromChooser(1);  // 外语类
  ASSERT_TRUE(sub);
  auto search = openSearch();
  ASSERT_TRUE(search);
  this->search(search, "会计实务");

  const auto all = server_->requests().all();
  // An exact count shows that opening the chooser, drilling and searching send no other requests.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].method, "GET");
  EXPECT_EQ(all[0].target, "/app/GetClassType.ashx?type=typeOne");
  EXPECT_EQ(all[1].method, "GET");
  EXPECT_EQ(all[1].target, "/app/GetClassType.ashx?type=getType_three&typeid=3");
  EXPECT_EQ(all[2].method, "GET");
  // The keyword from the search above reaches the service percent-encoded in the query.
  EXPECT_EQ(all[2].target, "/app/SearchByKeyword.ashx?keyword=%E4%BC%9A%E8%AE%A1%E5%AE%9E%E5%8A%A1");
  EXPECT_EQ(sub->dataArr()->count(), 2u);
  EXPECT_EQ(search->searchResultDataArr()->count(), 4u);
}

// Every case must end on the same network-error message, even a well-formed JSON body sent under a
// JSON content type.
TEST_F(CategoryRequestsTest, RepliesOfAnotherTypeAndRefusedConnectionsTakeTheFailurePath) {
  auto chooser = openChooser();
  struct Case {
    const char* name;
    const char* contentType;  // nullptr: the connection is refused
    const char* body;
  };
  const Case cases[] = {
      {"JSON as application/json", "application/json", R"({"status":1,"data":[{"typeID":"1"}]})"},
      {"an empty reply of another type", "text/plain", ""},
      {"an empty reply without type", "", ""},
      {"a refused connection", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the message first, so each case is checked against its own message and not the
    // previous case's.
    clearMessage();
    if (c.contentType) {
      answerNext("/app/GetClassType.ashx", c.body, c.contentType);
    } else {
      setenv("TALVENOR_BANK_SERVICE_HOST", "http://127.0.0.1:1", 1);
    }
    EXPECT_FALSE(drillFromChooser(0));
    EXPECT_EQ(shownMessage(), "网络连接错误，请稍后再试。");
    unsetenv("TALVENOR_BANK_SERVICE_HOST");
  }
}

// An empty sub-category list brings the data-error message, not the network one.
TEST_F(CategoryRequestsTest, EmptyDataOpensNothing) {
  auto chooser = openChooser();
  EXPECT_FALSE(drillFromChooser(2));  // 计算机类 has no sub-categories
  EXPECT_EQ(shownMessage(), "数据出错，请稍后再试！");
  // Two GetClassType requests: the top-level list and the refused drill.
  EXPECT_EQ(server_->requests().to("/app/GetClassType.ashx").size(), 2u);
}

TEST_F(CategoryRequestsTest, AnEmptyKeywordSendsNothingAndNoMatchKeepsTheEarlierResults) {
  auto chooser = openChooser();
  auto screen = openSearch();
  ASSERT_TRUE(screen);
  search(screen, "");
  EXPECT_EQ(shownMessage(), "搜索关键字不能为空！");
  EXPECT_TRUE(server_->requests().to("/app/SearchByKeyword.ashx").empty());

  search(screen, "英语");
  ASSERT_EQ(screen->searchResultDataArr()->count(), 2u);
  EXPECT_EQ(screen->searchResultTableView()->alpha(), 1);
  clearMessage();
  // A keyword with no match clears the field but keeps the two earlier results, both in the data
  // and in the table rows.
  search(screen, "xyz");
  EXPECT_EQ(shownMessage(), "没有该关键字的分类，请换个关键字试试！");
  EXPECT_EQ(screen->searchField()->text(), "");
  EXPECT_EQ(screen->searchResultDataArr()->count(), 2u);
  EXPECT_EQ(screen->searchResultTableView()->numberOfRowsInSection(0), 2);
  // Two searches reached the service: "英语" and "xyz". The empty keyword did not.
  EXPECT_EQ(server_->requests().to("/app/SearchByKeyword.ashx").size(), 2u);

  // A found category is followed under its shown name.
  screen->searchResultTableView()->simulateTapOnRow(platform::IndexPath{0, 1});
  // The followed record takes the tapped row's shown title and its id.
  settle();
  auto followed = readFollowedCategories();
  ASSERT_EQ(followed->count(), 1u);
  EXPECT_EQ(followed->objectAtIndex(0).asDictionary()->stringForKey("title"), "大学英语六级");
  EXPECT_EQ(followed->objectAtIndex(0).asDictionary()->stringForKey("id"), "302");

  // The small close button empties the field and the results.
  screen->searchField()->setText("英语");
  // Clears the field, removes every row and hides the table by setting its alpha to 0.
  screen->smallCloseBtnClicked();
  settle();
  EXPECT_EQ(screen->searchField()->text(), "");
  EXPECT_EQ(screen->searchResultTableView()->numberOfRowsInSection(0), 0);
  EXPECT_EQ(screen->searchResultTableView()->alpha(), 0);
}

// Each bad reply still opens a chooser that shows the two followed rows from followMany(2). Only
// the category count changes.
TEST_F(CategoryRequestsTest, BadTopLevelRepliesLeaveAnEmptyGridAndThePanel) {
  const std::string longName(5000, 'x');
  struct Case {
    const char* name;
    std::string body;
    std::size_t categories;
  };
  const Case cases[] = {
      {"not JSON", "<html>oops</html>", 0},
      {"status 0", R"({"status":0,"data":[{"typeID":"2","ShowName":"a","TikuNum":1}]})", 0},
      {"status as text", R"({"status":"1","data":[{"typeID":"2","ShowName":"a","TikuNum":1}]})", 1},
      {"without data", R"({"status":1})", 0},
      {"data not an array", R"({"status":1,"data":{"typeID":"2"}})", 0},
      {"entries not dictionaries", R"({"status":1,"data":[1,"two",null,[3]]})", 0},
      {"records lacking keys or holding nulls",
       R"({"status":1,"data":[{},{"typeID":null,"ShowName":null,"TikuNum":null}]})", 2},
      {"a name of thousands of characters", R"({"status":1,"data":[{"typeID":"2","ShowName":")" + longName +
                                                R"(","TikuNum":1}]})",
       1},
  };
  // Followed before the loop, so every chooser's panel should list these two.
  followMany(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answerNext("/app/GetClassType.ashx", c.body);
    // A new chooser each case, so each one reads its own scripted top-level reply.
    auto chooser = openChooser();
    EXPECT_EQ(chooser->dataArr()->count(), c.categories);
    // A grid with any categories always has two subviews, whether it holds one category or two.
    EXPECT_EQ(chooser->contentClassView()->subviews().size(), c.categories == 0 ? 0u : 2u);
    EXPECT_EQ(panelRows(*chooser).size(), 2u);
    // Taken out of the view tree, so the next case does not find the earlier chooser.
    chooser->view()->removeFromSuperview();
  }
}

// A body that is not JSON counts as a network error. Parsed JSON with a missing or malformed data
// array counts as a data error.
TEST_F(CategoryRequestsTest, BadSubCategoryRepliesShowAMessageAndOpenNothing) {
  auto chooser = openChooser();
  struct Case {
    const char* name;
    const char* body;
    const char* message;
  };
  const Case cases[] = {
      {"not JSON", "not json", "网络连接错误，请稍后再试。"},
      {"without data", R"({"status":1})", "数据出错，请稍后再试！"},
      {"data not an array", R"({"status":1,"data":"x"})", "数据出错，请稍后再试！"},
      {"entries not dictionaries", R"({"status":1,"data":[1,2]})", "数据出错，请稍后再试！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearMessage();
    answerNext("/app/GetClassType.ashx", c.body);
    EXPECT_FALSE(drillFromChooser(0));
    EXPECT_EQ(shownMessage(), c.message);
  }
  // Records with nulls open, show as texts and are followed as texts.
  answerNext("/app/GetClassType.ashx",
             R"({"status":1,"data":[{"typeName":null,"TikuNum":null,"typeID":77,"is_cun":null}]})");
  auto sub = drillFromChooser(0);
  ASSERT_TRUE(sub);
  sub->myTableView()->simulateTapOnRow(platform::IndexPath{0, 0});
  settle();
  EXPECT_EQ(followedIds(), std::vector<std::string>{"77"});
}

}  // namespace
}  // namespace talvenor::testing
