// Keyword search against the in-process stand-in: the box, the result list
// with its paging, the search screen and the home tab's search page.
#include <gtest/gtest.h>

#include <numbers>

#include "shell/STDialogView.h"
#include "catalogue/STMainViewController.h"
#include "catalogue/SearchResultCell.h"
#include "catalogue/SearchResultViewNew.h"
#include "catalogue/SearchViewController.h"
#include "catalogue/VC_ThridType.h"
#include "catalogue/choice_fixture.h"
#include "platform/graphics/affine_transform.h"
#include "platform/ui/driver.h"
#include "platform/ui/image.h"
#include "store/SGSaveFile.h"

namespace talvenor::testing {
namespace {

using platform::Rect;
using serving::CannedReply;
using serving::Knob;

// Path of every keyword search request; searches() filters the server's recorded requests by it.
constexpr const char* kSearchPath = "/app/GetEbookForOrder.ashx";
// Path of the bank check made before a bank's detail page opens; the tests count and inspect
// requests sent to it.
constexpr const char* kDetailPath = "/api/v1/book_detail.php";
// With pages of ten, this keyword yields pages of 10, 10 and 5 rows, so the third page reaches the
// end of the list.
constexpr const char* kTwentyFiveHits = "等级考试";  // the authors of banks 1001 to 1025
// A host where nothing listens: the connection is refused.
constexpr const char* kRefusingHost = "http://127.0.0.1:1";
// With seventy hits, two pages still leave the list far from its end, so reachedTheEnd stays false
// after a further load.
constexpr const char* kSeventyHits = "计算机练习";   // the names of banks 1001 to 1070

// Each test opens the search screen, the home tab's search page, or neither. TearDown detaches
// whichever one was opened.
class SearchTest : public ChoiceTest {
 protected:
  // Views are detached before the pointers are dropped and before the base teardown, so no view
  // from one test stays under root_ for the next test.
  void TearDown() override {
    if (screen_) screen_->view()->removeFromSuperview();
    if (page_) page_->removeFromSuperview();
    screen_.reset();
    page_.reset();
    ChoiceTest::TearDown();
  }

  // Settles after attaching so that the screen's initial layout and any work it starts are
  // finished before the test touches the box.
  std::shared_ptr<SearchViewController> openScreen() {
    screen_ = std::make_shared<SearchViewController>();
    root_->view()->addSubview(screen_->view());
    settle();
    return screen_;
  }
  // The 320x460 frame is what TheBoxHasThePatternBackground's list height (460 - 48 - 30) is
  // derived from. Unlike openScreen, this does not settle.
  std::shared_ptr<SearchResultViewNew> openPage() {
    page_ = SearchResultViewNew::create(Rect(0, 0, 320, 460));
    page_->setDelegate(root_);
    root_->view()->addSubview(page_);
    return page_;
  }
  // Types the keyword into the box's field and presses the search button.
  static void searchFor(SearchViewNew& box, const std::string& keyword) {
    box.searchFiled()->setText(keyword);
    box.searchBtnPressed();
    settle();
  }
  // Simulates a pull-up by calling the table delegate method directly, then settles so the reply
  // is applied before the caller checks the rows.
  static void loadMore(SearchResultView& list) {
    list.pullingTableViewDidStartLoading(*list.myTableView());
    settle();
  }
  // The search requests in the order they were sent. Each call copies the current record, so
  // counts taken at different times can differ.
  std::vector<serving::RecordedRequest> searches() const { return server_->requests().to(kSearchPath); }
  // A request without an itemstart field shows up as "<absent>", so a missing offset fails the
  // comparison visibly instead of looking like an empty value.
  std::vector<std::string> itemStarts() const {
    std::vector<std::string> starts;
    for (const auto& request : searches()) starts.push_back(request.field("itemstart").value_or("<absent>"));
    return starts;
  }
  // times = 1 makes the canned reply answer only the next request on the path. Later requests
  // reach the server's normal handler again.
  void answerNext(const std::string& path, std::string body) {
    Knob knob;
    knob.pathPrefix = path;
    knob.reply = CannedReply{200, "text/html; charset=utf-8", std::move(body)};
    knob.times = 1;
    server_->knobs().add(std::move(knob));
  }
  // The next answer on the path stalls until the test releases it.
  void stallNext(const std::string& path) {
    Knob knob;
    knob.pathPrefix = path;
    knob.stallAfterBytes = 0;
    knob.times = 1;
    server_->knobs().add(std::move(knob));
  }
  // The platform alert shown (its message), dismissed; "" when none.
  static std::string takeMessage() {
    // Only the front alert is read. Pressing its button dismisses it, so a second call sees the
    // next alert or returns "".
    auto& alerts = platform::Application::sharedApplication()->presentedAlerts();
    auto front = alerts.front();
    if (!front) return "";
    const std::string message = front->promptMessage();
    alerts.pressButton("确定");
    return message;
  }
  // The item ids of the list's rows, in display order.
  static std::vector<std::string> rowIds(const SearchResultView& list) {
    std::vector<std::string> ids;
    for (const auto& row : list.myDataArray()) ids.push_back(row->dataItem->item_Id);
    return ids;
  }
  // The UTF-16 ranges drawn in red.
  static std::vector<platform::Range> redRanges(const platform::AttributedString& text) {
    std::vector<platform::Range> ranges;
    for (const auto& run : text.runs()) {
      if (run.attributes.foregroundColor == platform::Color::redColor()) ranges.push_back(run.range);
    }
    return ranges;
  }

  // Null unless the test opened that view. TearDown checks both fields before detaching.
  std::shared_ptr<SearchViewController> screen_;
  std::shared_ptr<SearchResultViewNew> page_;
};

// Pages are requested with 1-based offsets that step by PageSize: 1, 11, 21. A pull after the end
// sends nothing. A new keyword restarts at offset 1 and replaces the rows instead of appending to
// them.
TEST_F(SearchTest, TwentyFiveHitsArePagedByTenAndANewKeywordStartsAgain) {
  openScreen();
  auto& box = *screen_->tempsearchview();
  auto& list = *screen_->mySearchResultView();
  searchFor(box, kTwentyFiveHits);
  ASSERT_EQ(searches().size(), 1u);
  // The exact fields, in the exact order, of a first-page request. There is no ids field because
  // no categories are followed yet.
  EXPECT_EQ(searches()[0].fields, (serving::RecordedRequest::Pairs{
                              {"order", "4"}, {"PageSize", "10"}, {"itemstart", "1"}, {"KeyWord", kTwentyFiveHits}}));
  EXPECT_EQ(list.myDataArray().size(), 10u);
  EXPECT_FALSE(list.myTableView()->reachedTheEnd());
  loadMore(list);
  EXPECT_EQ(list.myDataArray().size(), 20u);
  loadMore(list);
  EXPECT_EQ(list.myDataArray().size(), 25u);
  EXPECT_EQ(rowIds(list).back(), "1025");
  EXPECT_TRUE(list.myTableView()->reachedTheEnd());
  // This pull comes after the end has been reached. itemStarts below still has three entries,
  // which proves that no request went out.
  loadMore(list);
  EXPECT_EQ(itemStarts(), (std::vector<std::string>{"1", "11", "21"}));
  EXPECT_FALSE(list.isLoadingMore());

  searchFor(box, kSeventyHits);
  // Ten rows, not 35: the second keyword's first page replaces the earlier keyword's rows.
  EXPECT_EQ(list.myDataArray().size(), 10u);
  EXPECT_EQ(list.keyword(), kSeventyHits);
  EXPECT_FALSE(list.myTableView()->reachedTheEnd());
  loadMore(list);
  EXPECT_EQ(itemStarts(), (std::vector<std::string>{"1", "11", "21", "1", "11"}));
  // Row 10 is the first row of the new keyword's second page, appended after its first ten rows.
  EXPECT_EQ(rowIds(list)[10], "1011");
}

// The followed categories are saved between the first request and the second. Only the second
// request carries ids, so they are read each time a request is built, not once when the screen
// opens.
TEST_F(SearchTest, TheFollowedCategoriesAreReadWhenEachRequestIsMade) {
  openScreen();
  auto& box = *screen_->tempsearchview();
  searchFor(box, kTwentyFiveHits);
  Unity::saveAttentionClassesInfo(platform::Array::make({platform::Value(platform::Dictionary::make(
      {{"title", platform::Value("计算机类")}, {"id", platform::Value("4")}, {"num", platform::Value("1")}}))}));
  loadMore(*screen_->mySearchResultView());
  ASSERT_EQ(searches().size(), 2u);
  EXPECT_FALSE(searches()[0].field("ids"));
  EXPECT_EQ(searches()[1].field("ids"), "4");
}

// On the screen, both the button and the return key only raise the empty-field alert. On the home
// tab's page, a tap with an empty field does nothing: no alert, no request and no loading overlay.
TEST_F(SearchTest, AnEmptyFieldOnlyAsksForAKeyword) {
  openScreen();
  auto& box = *screen_->tempsearchview();
  box.searchBtnPressed();
  settle();
  EXPECT_EQ(takeMessage(), kSearchEmptyFieldMessage);
  box.searchFiled()->becomeFirstResponder();
  box.searchFiled()->pressReturn();
  settle();
  EXPECT_EQ(takeMessage(), kSearchEmptyFieldMessage);

  openPage();
  // While the page's list is hidden, the page accepts the tap gesture.
  EXPECT_TRUE(page_->gestureRecognizerShouldBegin(*std::make_shared<platform::TapGestureRecognizer>()));
  page_->tapBeginSearch();
  settle();
  EXPECT_EQ(takeMessage(), "");
  EXPECT_TRUE(searches().empty());
  EXPECT_FALSE(loadingOverlay(root_->view()));
}

// Device orientation and status bar orientation are set separately. The portrait case gets the
// identity transform even though its status bar is landscape.
TEST_F(SearchTest, InLandscapeTheSharedDialogIsTurnedToTheStatusBar) {
  struct Case {
    const char* name;
    platform::DeviceOrientation device;
    platform::InterfaceOrientation statusBar;
    platform::AffineTransform turn;
  };
  using platform::AffineTransform;
  const Case cases[] = {
      {"status bar 4", platform::DeviceOrientation::LandscapeLeft, platform::InterfaceOrientation::LandscapeLeft,
       AffineTransform::makeRotation(-std::numbers::pi / 2)},
      {"status bar 3", platform::DeviceOrientation::LandscapeRight, platform::InterfaceOrientation::LandscapeRight,
       AffineTransform::makeRotation(std::numbers::pi / 2)},
      {"portrait device", platform::DeviceOrientation::Portrait, platform::InterfaceOrientation::LandscapeLeft,
       AffineTransform::identity()},
  };
  openScreen();
  auto& box = *screen_->tempsearchview();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh dialog is shown in each iteration and removed at its end, so every case starts from
    // an untransformed dialog.
    Unity::showAlert("提示", "内容", "确定", "", nullptr);
    auto dialog = std::dynamic_pointer_cast<STDialogView>(window_->viewWithTag(kDialogTag));
    ASSERT_TRUE(dialog);
    platform::Device::currentDevice().setOrientation(c.device);
    platform::Application::sharedApplication()->setStatusBarOrientation(c.statusBar);
    // With the field empty, this press raises the empty-field alert, and the shared dialog's inner
    // view must then carry the case's rotation.
    box.searchBtnPressed();
    EXPECT_EQ(dialog->myDialogView()->transform(), c.turn);
    EXPECT_EQ(takeMessage(), kSearchEmptyFieldMessage);
    dialog->removeFromSuperview();
  }
  EXPECT_TRUE(searches().empty());
}

// Only the "found" case puts the title at y 0 in orange and shows the table. Every other case
// moves the title to y 5, shows the hint and hides the table. The title's color tells a reply that
// had no books (text color) apart from a refused or unparsable reply (black).
TEST_F(SearchTest, ResultTitlesHintsAndHighlights) {
  auto list = SearchResultView::create(Rect(0, 0, 320, 400));
  root_->view()->addSubview(list);
  struct Case {
    const char* name;
    const char* reply;
    std::size_t rows;
    double titleY;
    platform::Color titleColor;
    bool hintShown;
  };
  const Case cases[] = {
      {"found", R"({"query":{"run_number":1},"book":{"count":2,"item":[{"id":"1","name":"会计与会计"},
        {"id":"2","name":"经济法基础"}]}})", 2, 0, platform::Color::orangeColor(), false},
      {"nothing found", R"({"query":{"run_number":1},"book":{"count":0,"item":[]}})", 0, 5, Unity::getTextColor(),
       true},
      {"book of the wrong kind", R"({"query":{"run_number":1},"book":"x"})", 0, 5, Unity::getTextColor(), true},
      {"refused", R"({"query":{"run_number":0}})", 0, 5, platform::Color::blackColor(), true},
      {"not JSON", "<html>busy</html>", 0, 5, platform::Color::blackColor(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list->getPageData("会计", c.reply);
    EXPECT_EQ(list->myDataArray().size(), c.rows);
    EXPECT_EQ(list->myTitle()->frame(), Rect(10, c.titleY, 300, 30));
    EXPECT_EQ(list->myTitle()->textColor(), c.titleColor);
    EXPECT_EQ(list->myEmptyText()->isHidden(), !c.hintShown);
    EXPECT_EQ(list->myTableView()->isHidden(), c.hintShown);
    if (c.hintShown) {
      EXPECT_EQ(list->myTitle()->attributedText().string(), "暂无“会计”相关的题库。");
      // Red range {3, 2}: the prefix and the opening quote take three UTF-16 units, and the
      // two-character keyword follows them.
      EXPECT_EQ(redRanges(list->myTitle()->attributedText()), (std::vector<platform::Range>{{3, 2}}));
      EXPECT_EQ(list->myEmptyText()->text(), kSearchNothingFoundHint);
    } else {
      EXPECT_EQ(list->myTitle()->text(), kSearchFoundTitle);
    }
  }
  // The "found" reply is loaded again so that the table has rows to build cells from.
  list->getPageData("会计", cases[0].reply);
  auto& table = *list->myTableView();
  // The cell is built through the data-source method directly, without waiting for the table to
  // lay out.
  auto firstCell = std::dynamic_pointer_cast<SearchResultCell>(
      list->tableViewCellForRowAtIndexPath(table, platform::IndexPath{0, 0}));
  ASSERT_TRUE(firstCell);
  // Only the first occurrence is red.
  EXPECT_EQ(redRanges(firstCell->bookNameLabel()->attributedText()), (std::vector<platform::Range>{{0, 2}}));
  auto secondCell = std::dynamic_pointer_cast<SearchResultCell>(
      list->tableViewCellForRowAtIndexPath(table, platform::IndexPath{0, 1}));
  ASSERT_TRUE(secondCell);
  // The second row's name does not contain the keyword, so nothing in it is red.
  EXPECT_TRUE(redRanges(secondCell->bookNameLabel()->attributedText()).empty());
  EXPECT_EQ(list->tableViewHeightForRowAtIndexPath(table, platform::IndexPath{0, 0}), 123);
  list->removeFromSuperview();
}

// The count label takes downum as it is. The size 3145728 bytes is 3 × 1048576, which is shown as
// "3.0M" with one decimal.
TEST_F(SearchTest, TheCellShowsCountsAndSizeAndFitsTheCover) {
  auto list = SearchResultView::create(Rect(0, 0, 320, 400));
  root_->view()->addSubview(list);
  list->getPageData("会计", R"({"query":{"run_number":1},"book":{"count":1,"item":[{"id":"41","name":"会计",
      "downum":"12","size":"3145728","pic":""}]}})");
  auto cell = std::dynamic_pointer_cast<SearchResultCell>(
      list->tableViewCellForRowAtIndexPath(*list->myTableView(), platform::IndexPath{0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->bookDownLoadCntLabel()->text(), "下载: 12 次");
  EXPECT_EQ(cell->bookSizeLabel()->text(), "大小: 3.0M");
  list->removeFromSuperview();

  // The cover box is 100x100 at (5, 11). The image is scaled to fit inside it, keeping its aspect
  // ratio, and centred. Wide 200x100 becomes 100x50 at y = 11 + (100 - 50) / 2 = 36. Tall 100x200
  // becomes 50x100 at x = 5 + 25 = 30. A square fills the box.
  struct Case {
    const char* name;
    int width, height;
    Rect fitted;
  };
  const Case cases[] = {
      {"wide", 200, 100, Rect(5, 36, 100, 50)},
      {"tall", 100, 200, Rect(30, 11, 50, 100)},
      {"square", 300, 300, Rect(5, 11, 100, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ImageView cover(Rect(5, 11, 100, 100));
    // Zero-filled RGBA pixels, four bytes per pixel. Only the image's dimensions matter to the
    // fitting.
    auto image = platform::Image::imageWithPixels(c.width, c.height,
                                                  std::vector<std::uint8_t>(std::size_t(c.width) * c.height * 4));
    SearchResultView::handleTheImageViewSizeAccordingImageSize(cover, image.get());
    EXPECT_EQ(cover.frame(), c.fitted);
  }
  platform::ImageView untouched(Rect(5, 11, 100, 100));
  // With a null image, the view's frame is left unchanged.
  SearchResultView::handleTheImageViewSizeAccordingImageSize(untouched, nullptr);
  EXPECT_EQ(untouched.frame(), Rect(5, 11, 100, 100));
}

// The clear button and its image are shown together exactly while the field has text. This follows
// typed insertions and deletions, and the clear button empties the field and hides both again.
TEST_F(SearchTest, TheClearButtonFollowsTheFieldsText) {
  openScreen();
  auto& box = *screen_->tempsearchview();
  auto field = box.searchFiled();
  field->becomeFirstResponder();
  auto shown = [&] { return !box.mycancleBtn()->isHidden() && !box.MyCancleImageView()->isHidden(); };
  auto hidden = [&] { return box.mycancleBtn()->isHidden() && box.MyCancleImageView()->isHidden(); };
  EXPECT_TRUE(hidden());
  field->insertText("会");
  EXPECT_TRUE(shown());
  field->insertText("计");
  field->deleteBackward();
  EXPECT_TRUE(shown());
  field->deleteBackward();
  EXPECT_TRUE(hidden());
  EXPECT_EQ(field->text(), "");
  field->insertText("x");
  box.canlceBtnPressed();
  EXPECT_TRUE(hidden());
  EXPECT_EQ(field->text(), "");
  // The back view's highlight mirrors whether the field is still being edited after it is cleared.
  EXPECT_TRUE(box.mySearchBackView()->isHighlighted() == field->isEditing());
}

// The list stays hidden until the first search. While results are shown, the page refuses the tap
// gesture and a further tapBeginSearch sends nothing. Tapping a row checks the bank first, and
// only a known bank opens its detail page.
TEST_F(SearchTest, TheHomeTabsPageSearchesOnATapAndChecksTheBankBeforeOpeningIt) {
  SGSaveFile::saveObjectToSystem(platform::Value("u77"), "userid");
  openPage();
  auto& box = *page_->tempsearchview();
  auto& list = *page_->mySearchResultView();
  auto tap = std::make_shared<platform::TapGestureRecognizer>();
  EXPECT_TRUE(list.isHidden());
  box.searchFiled()->setText(kTwentyFiveHits);
  page_->tapBeginSearch();
  settle();
  EXPECT_FALSE(list.isHidden());
  EXPECT_EQ(list.myDataArray().size(), 10u);
  EXPECT_FALSE(page_->gestureRecognizerShouldBegin(*tap));
  page_->tapBeginSearch();
  settle();
  EXPECT_EQ(searches().size(), 1u);

  // A bank the service no longer knows, then one it knows.
  list.myDataArray()[1]->dataItem->item_Id = "99999";
  // The loading overlay appears at once when the row is tapped, before the check's reply is
  // processed by settle().
  list.myTableView()->simulateTapOnRow(platform::IndexPath{0, 1});
  EXPECT_TRUE(loadingOverlay(root_->view()));
  settle();
  EXPECT_FALSE(loadingOverlay(root_->view()));
  EXPECT_TRUE(overlaysOver<VC_ThridType>(root_->view()).empty());
  list.myTableView()->simulateTapOnRow(platform::IndexPath{0, 0});
  settle();
  auto opened = overlaysOver<VC_ThridType>(root_->view());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]->str_questionID, "1001");
  // The detail page takes its id and its title from the tapped row.
  EXPECT_EQ(opened[0]->str_tittle, "计算机练习题库1001");
  const auto checks = server_->requests().to(kDetailPath);
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[0].field("book_id"), "99999");
  EXPECT_EQ(checks[1].field("book_id"), "1001");
  // user_key is the userid saved at the start of the test.
  EXPECT_EQ(checks[1].field("user_key"), "u77");
  // The detail page is popped so it does not cover the page during the steps that follow.
  Unity::popViewController(opened[0]);
  settle();

  // The clear button empties and hides the list; the next tap searches.
  box.canlceBtnPressed();
  EXPECT_TRUE(list.isHidden());
  EXPECT_TRUE(list.myDataArray().empty());
  // Clearing also collapses the title's frame to an empty rect.
  EXPECT_EQ(list.myTitle()->frame(), Rect());
  EXPECT_TRUE(page_->gestureRecognizerShouldBegin(*tap));
  box.searchFiled()->setText("会计");
  page_->tapBeginSearch();
  settle();
  EXPECT_EQ(searches().size(), 2u);
  // The search after clearing goes out normally and returns the five hits for this keyword.
  EXPECT_EQ(list.myDataArray().size(), 5u);
}

// An empty search reply shows the page's empty-reply message but keeps the list visible. Bank
// checks that get non-JSON or a refused connection open nothing, remove the overlay and show
// neither a message nor an alert.
TEST_F(SearchTest, FailedChecksAndRepliesShowWhatThePageSays) {
  openPage();
  auto& box = *page_->tempsearchview();
  auto& list = *page_->mySearchResultView();
  answerNext(kSearchPath, "");
  box.searchFiled()->setText("会计");
  page_->tapBeginSearch();
  settle();
  EXPECT_EQ(shownMessage(), kSearchEmptyReplyMessage);
  EXPECT_FALSE(list.isHidden());
  clearMessage();

  // The one-shot empty reply has been used up, so this repeat of the same keyword gets its five
  // rows.
  box.searchBtnPressed();
  settle();
  ASSERT_EQ(list.myDataArray().size(), 5u);
  answerNext(kDetailPath, "<html>not JSON</html>");
  list.myTableView()->simulateTapOnRow(platform::IndexPath{0, 0});
  settle();
  // The variable stays set until after settle(), so the whole check is sent to the refusing host.
  setenv("TALVENOR_EBOOK_API_HOST", kRefusingHost, 1);
  list.myTableView()->simulateTapOnRow(platform::IndexPath{0, 0});
  settle();
  unsetenv("TALVENOR_EBOOK_API_HOST");
  EXPECT_TRUE(overlaysOver<VC_ThridType>(root_->view()).empty());
  EXPECT_FALSE(loadingOverlay(root_->view()));
  EXPECT_EQ(shownMessage(), "");
  EXPECT_EQ(takeMessage(), "");
}

// A refused later page keeps the rows, clears the loading state and leaves the end unreached, so
// the next pull asks for the same page again. A refused first page shows the network error and
// keeps the earlier rows.
TEST_F(SearchTest, FailuresOfTheFirstAndOfLaterPages) {
  openScreen();
  auto& box = *screen_->tempsearchview();
  auto& list = *screen_->mySearchResultView();
  searchFor(box, kTwentyFiveHits);
  setenv("TALVENOR_BANK_SERVICE_HOST", kRefusingHost, 1);
  loadMore(list);
  unsetenv("TALVENOR_BANK_SERVICE_HOST");
  EXPECT_EQ(list.myDataArray().size(), 10u);
  EXPECT_FALSE(list.isLoadingMore());
  EXPECT_FALSE(list.myTableView()->reachedTheEnd());
  // Pulling up again asks for the page that failed.
  loadMore(list);
  EXPECT_EQ(list.myDataArray().size(), 20u);
  EXPECT_EQ(rowIds(list)[10], "1011");
  // Only two offsets appear because the refused request never reached the server and so was not
  // recorded. The retry used offset 11 again.
  EXPECT_EQ(itemStarts(), (std::vector<std::string>{"1", "11"}));

  setenv("TALVENOR_BANK_SERVICE_HOST", kRefusingHost, 1);
  searchFor(box, "会计");
  unsetenv("TALVENOR_BANK_SERVICE_HOST");
  EXPECT_EQ(shownMessage(), "网络连接错误，请稍后再试！");
  EXPECT_EQ(list.myDataArray().size(), 20u);
  EXPECT_FALSE(loadingOverlay(root_->view()));
  // The screen ignores an empty reply.
  answerNext(kSearchPath, "");
  searchFor(box, "会计");
  EXPECT_EQ(list.myDataArray().size(), 20u);
}

// A reply that arrives for an earlier search is dropped, whether it is that search's first page or
// one of its later pages. Neither case shows a message or leaves the overlay behind.
TEST_F(SearchTest, OnlyTheLatestSearchIsShown) {
  openScreen();
  auto& box = *screen_->tempsearchview();
  auto& list = *screen_->mySearchResultView();
  // A first page that arrives after the next search's.
  stallNext(kSearchPath);
  box.searchFiled()->setText(kTwentyFiveHits);
  box.searchBtnPressed();
  // Waiting until the server holds the first request ensures that the second search is sent after
  // it.
  ASSERT_TRUE(runUntil([&] { return server_->knobs().stalledCount() == 1; }));
  box.searchFiled()->setText("会计");
  box.searchBtnPressed();
  ASSERT_TRUE(runUntil([&] { return list.keyword() == "会计"; }));
  server_->knobs().releaseStalls();
  settle();
  ASSERT_EQ(searches().size(), 2u);
  EXPECT_EQ(rowIds(list), (std::vector<std::string>{"41", "42", "43", "44", "45"}));
  EXPECT_EQ(list.keyword(), "会计");
  EXPECT_EQ(shownMessage(), "");
  EXPECT_FALSE(loadingOverlay(root_->view()));

  // A later page of the earlier keyword that arrives after a new search.
  searchFor(box, kTwentyFiveHits);
  stallNext(kSearchPath);
  list.pullingTableViewDidStartLoading(*list.myTableView());
  ASSERT_TRUE(runUntil([&] { return server_->knobs().stalledCount() == 1; }));
  box.searchFiled()->setText("会计");
  box.searchBtnPressed();
  ASSERT_TRUE(runUntil([&] { return list.keyword() == "会计"; }));
  // The new search ends the pending load-more at once, before the stalled reply is released.
  EXPECT_FALSE(list.isLoadingMore());
  server_->knobs().releaseStalls();
  settle();
  // The offsets in order: the stalled first page, the second keyword, the first keyword again, its
  // stalled page two, and the second keyword again.
  EXPECT_EQ(itemStarts(), (std::vector<std::string>{"1", "1", "1", "11", "1"}));
  EXPECT_EQ(rowIds(list), (std::vector<std::string>{"41", "42", "43", "44", "45"}));
  // Five hits are fewer than a page of ten, so the list has reached its end.
  EXPECT_TRUE(list.myTableView()->reachedTheEnd());
}

// The keyword of the results, of their rows and of the next page's request is the one captured
// when the search started, not the text typed afterwards.
TEST_F(SearchTest, TextTypedWhileASearchRunsIsNotTheKeywordOfItsResults) {
  openScreen();
  auto& box = *screen_->tempsearchview();
  auto& list = *screen_->mySearchResultView();
  stallNext(kSearchPath);
  box.searchFiled()->setText(kTwentyFiveHits);
  box.searchBtnPressed();
  ASSERT_TRUE(runUntil([&] { return server_->knobs().stalledCount() == 1; }));
  ASSERT_TRUE(platform::Driver().typeText(box.searchFiled(), "会计"));
  server_->knobs().releaseStalls();
  settle();
  // The results are those of the word searched, and so is the next page.
  EXPECT_EQ(list.keyword(), kTwentyFiveHits);
  ASSERT_EQ(list.myDataArray().size(), 10u);
  EXPECT_EQ(list.myDataArray()[0]->keyword, kTwentyFiveHits);
  loadMore(list);
  ASSERT_EQ(searches().size(), 2u);
  EXPECT_EQ(searches()[1].field("KeyWord"), kTwentyFiveHits);
  EXPECT_EQ(rowIds(list).size(), 20u);
  EXPECT_EQ(rowIds(list)[10], "1011");
}

TEST_F(SearchTest, KeywordsAreSentFormEncodedAndShownAsTyped) {
  openScreen();
  auto& box = *screen_->tempsearchview();
  auto& list = *screen_->mySearchResultView();
  // Characters with meaning in form encoding, plus quotes and a trailing space, then repeated
  // until the keyword passes 5000 bytes. Each repeat adds 11 UTF-8 bytes.
  std::string keyword = "a&b=c\"d'e ";
  while (keyword.size() < 5000) keyword += "会计&=";
  searchFor(box, keyword);
  ASSERT_EQ(searches().size(), 1u);
  // The server decodes the field back to the exact keyword, so the reserved characters were
  // encoded instead of splitting the body.
  EXPECT_EQ(searches()[0].field("KeyWord"), keyword);
  EXPECT_EQ(searches()[0].field("order"), "4");
  EXPECT_EQ(list.myTitle()->attributedText().string(), "暂无“" + keyword + "”相关的题库。");
}

// The watcher calls beginSearch once after the text changes and does not call it again while the
// text stays the same. The return key also goes to such a host instead of starting a request. Once
// the box is destroyed, the watcher stops.
TEST_F(SearchTest, TheTextWatcherAsksOnlyAHostThatAnswers) {
  struct Host : SearchViewNewDelegate {
    bool answersBeginSearch() const override { return true; }
    void beginSearch() override { ++begun; }
    int begun = 0;
  };
  auto host = std::make_shared<Host>();
  auto box = SearchViewNew::create(Rect(0, 0, 320, 48));
  root_->view()->addSubview(box);
  box->setDelegate(host);
  box->watchOnTheTextChanging();
  runFor(2.5);
  EXPECT_EQ(host->begun, 0);
  box->searchFiled()->setText("会计");
  runFor(2);
  EXPECT_EQ(host->begun, 1);
  // textLength counts characters: 2 for this keyword, whose UTF-8 form is six bytes.
  EXPECT_EQ(box->textLength(), 2);
  runFor(4);
  EXPECT_EQ(host->begun, 1);
  // Return goes to a host that answers beginSearch instead of a search.
  box->searchFiled()->becomeFirstResponder();
  box->searchFiled()->pressReturn();
  settle();
  EXPECT_EQ(host->begun, 2);
  EXPECT_TRUE(searches().empty());
  // The check ends with the box.
  box->removeFromSuperview();
  // With the box removed and the last pointer to it dropped, no further beginSearch arrives during
  // the next four seconds.
  box.reset();
  runFor(4);
  EXPECT_EQ(host->begun, 2);
}

// Each case starts from offset 640 with strip index 1. A right swipe leaves the screen to offset
// 1280 (index 3), a left swipe to 320 (index 0), and the back control returns to 640 (index 1). In
// every case the offset equals 320 × (index + 1).
TEST_F(SearchTest, TheSearchScreenOpensFromTheHomeTabAndSwipesBackToIt) {
  platform::UserDefaults::standardUserDefaults()->setObject(platform::Value("NOT"), kIsFirstLoadingDefaultsKey);
  auto home = std::make_shared<STMainViewController>();
  root_->view()->addSubview(home->view());
  settle();
  auto openedScreen = [&]() -> std::shared_ptr<SearchViewController> {
    for (const auto& child : home->childViewControllers()) {
      if (auto screen = std::dynamic_pointer_cast<SearchViewController>(child)) return screen;
    }
    return nullptr;
  };
  struct Case {
    const char* name;
    unsigned direction;  // 0: the back control
    double offset;
    int stripIndex;
  };
  const Case cases[] = {
      {"right swipe: all categories", platform::kSwipeDirectionRight, 1280, 3},
      {"left swipe: recommended", platform::kSwipeDirectionLeft, 320, 0},
      {"back control: where it was", 0, 640, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    home->getMainScrollView()->setContentOffset(platform::Point{640, 0});
    home->getTitleTabView()->newdateBtnPressed(std::string("1"));
    home->setIsGoingToSearchViewController(true);
    home->gotoSearchViewController();
    settle();
    auto screen = openedScreen();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->tempsearchview()->searchFiled()->isFirstResponder());
    // The notification takes the focus away from the field that was focused when the screen
    // opened.
    platform::NotificationCenter::defaultCenter()->postNotificationName(kHideSearchKeyboardNotification);
    EXPECT_FALSE(screen->tempsearchview()->searchFiled()->isFirstResponder());
    std::vector<unsigned> swipes;
    for (const auto& recognizer : screen->mySearchResultView()->myTableView()->gestureRecognizers()) {
      if (auto swipe = std::dynamic_pointer_cast<platform::SwipeGestureRecognizer>(recognizer))
        swipes.push_back(swipe->direction());
    }
    // The result table carries a right swipe and then a left swipe recognizer, in that order.
    EXPECT_EQ(swipes, (std::vector<unsigned>{platform::kSwipeDirectionRight, platform::kSwipeDirectionLeft}));
    if (c.direction == 0) {
      screen->tempsearchview()->searchViewBackBtnClick();
    } else {
      screen->swipeGestureExecute(c.direction);
    }
    // The test's reference is dropped so that openedScreen() checks only the home controller's
    // children.
    screen.reset();
    settle();
    EXPECT_FALSE(openedScreen());
    EXPECT_FALSE(home->isGoingToSearchViewController());
    EXPECT_EQ(home->getMainScrollView()->contentOffset().x, c.offset);
    EXPECT_EQ(home->getTitleTabView()->currIndex(), c.stripIndex);
    // The page shown is the one the strip marks.
    EXPECT_EQ(home->getMainScrollView()->contentOffset().x, 320.0 * (home->getTitleTabView()->currIndex() + 1));
  }
  home->view()->removeFromSuperview();
}

// The screen's box sits at y 0, while the page's box sits at y 5 and hides its back button and
// back image. The page's list starts at y 48 and is 460 - 48 - 30 = 382 points high.
TEST_F(SearchTest, TheBoxHasThePatternBackground) {
  openScreen();
  auto pattern = platform::patternImageOf(screen_->tempsearchview()->backgroundColor().value_or(platform::Color{}));
  ASSERT_TRUE(pattern);
  EXPECT_EQ(pattern->size(), (platform::Size{8, 48}));
  EXPECT_EQ(screen_->tempsearchview()->frame(), Rect(0, 0, 320, kSearchBoxHeight));
  EXPECT_EQ(screen_->tempsearchview()->searchFiled()->placeholder(), kSearchPlaceholder);
  // A plain color has no pattern image, so this returns null.
  EXPECT_FALSE(platform::patternImageOf(platform::Color::redColor()));
  openPage();
  EXPECT_EQ(page_->tempsearchview()->frame(), Rect(0, 5, 320, kSearchBoxHeight));
  EXPECT_TRUE(page_->tempsearchview()->viewWithTag(kSearchBackButtonTag)->isHidden());
  EXPECT_TRUE(page_->tempsearchview()->viewWithTag(kSearchBackImageTag)->isHidden());
  EXPECT_EQ(page_->mySearchResultView()->frame(), Rect(0, 48, 320, 460 - 48 - 30));
}

}  // namespace
}  // namespace talvenor::testing
