// The catalogue's views that no screen creates, against the in-process
// stand-in where they send requests: the category list of groups, the
// older search box, the attributed and three-bank cells with the bank
// list's operations for them, and the styled-text row.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "shell/Unity.h"
#include "catalogue/AttributedTableViewCell.h"
#include "catalogue/MyNewTableViewCell.h"
#include "catalogue/OneClassityView.h"
#include "catalogue/STBookTableItemView.h"
#include "catalogue/STBookTableView.h"
#include "catalogue/SearchView.h"
#include "catalogue/SearchViewNew.h"
#include "catalogue/UserKey.h"
#include "catalogue/choice_fixture.h"
#include "platform/foundation/text.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/driver.h"
#include "platform/ui/string_drawing.h"

namespace talvenor::testing {
namespace {

using platform::Rect;
using serving::CannedReply;
using serving::Knob;

// Drives catalogue views directly, outside any screen, against the fixture's in-process server.
// Each view is attached under the root view through show() and detached again in TearDown, so a
// test can create as many as it needs. Requests are read back from server_->requests() and bent
// with Knob entries that drop or stall replies on a path prefix. Delegates are small recorders
// that only collect what the views report, so each test checks both the layout it reads off the
// views and the calls that reach the host. Book-list searches post to kBookListPath.
constexpr const char* kBookListPath = "/api/v1/book_list.php";

// Builds a category whose children are named after it plus their index and have no children of
// their own, so category("会计", 4) yields children 会计0 to 会计3, the titles the grid test expects.
std::shared_ptr<ST_Book_Class_Item> category(std::string shortName, std::size_t children = 0) {
  auto item = std::make_shared<ST_Book_Class_Item>();
  item->item_shortName = std::move(shortName);
  for (std::size_t i = 0; i < children; ++i) {
    item->itemArray.push_back(category(item->item_shortName + std::to_string(i)));
  }
  return item;
}

// Keeps every tag the list reports, in the order of the taps.
class TagRecorder final : public OneClassityViewDelegate {
 public:
  void OneClassitySeleteBtnNew(int tag) override { tags.push_back(tag); }
  std::vector<int> tags;
};

// Collects finished searches as keyword and reply pairs and counts cancels and handed-over
// searches; takesSearch decides what answersBeginSearch tells the box, which is how a test makes
// the host take the search instead of the server.
class SearchRecorder final : public SearchViewDelegate {
 public:
  void SearchFinish(const std::string& keyword, const std::string& replyText) override {
    finished.push_back({keyword, replyText});
  }
  void SearchCancle() override { ++cancels; }
  bool answersBeginSearch() const override { return takesSearch; }
  void beginSearch() override { ++begun; }
  std::vector<std::pair<std::string, std::string>> finished;
  int cancels = 0;
  int begun = 0;
  bool takesSearch = false;
};

// Only item choices are recorded, with the type the list passes; the other callbacks do nothing.
class ListRecorder final : public STBookTableViewDelegate {
 public:
  void SeleteItem(const std::shared_ptr<STBookTableItem>& item, int type) override { chosen.push_back({item, type}); }
  void gotoTommorowFreeBooksController() override {}
  void gotoTopicController(const platform::DictionaryRef&) override {}
  void freeBookClicked(const std::shared_ptr<ST_Book_List_Item>&) override {}
  void pullDownRefresh() override {}
  std::vector<std::pair<std::shared_ptr<STBookTableItem>, int>> chosen;
};

class OlderViewsTest : public ChoiceTest {
 protected:
  // Shown views come off the root view before the base teardown, and queued messages are dropped
  // and the loop settled, so views and messages from one test are not seen by the next.
  void TearDown() override {
    for (const auto& view : shown_) view->removeFromSuperview();
    shown_.clear();
    dropMessages();
    settle();
    ChoiceTest::TearDown();
  }
  template <typename View>
  std::shared_ptr<View> show(std::shared_ptr<View> view) {
    root_->view()->addSubview(view);
    shown_.push_back(view);
    return view;
  }
  // Finds the wait indicator on the key window by its tag; non-null while one is shown.
  std::shared_ptr<platform::View> waitView() const {
    return platform::Application::sharedApplication()->keyWindow()->viewWithTag(kWaitIndicatorTag);
  }
  std::vector<std::shared_ptr<platform::View>> shown_;
};

// ---- OneClassityView ----

TEST_F(OlderViewsTest, GroupsLayOutTitlesAndGridsTaggedByGroupAndATapReportsItsTag) {
  auto list = show(OneClassityView::create(Rect(0, 0, 320, 400)));
  // The scroll view takes the whole frame and has a fixed content height of 2000 whatever the
  // groups.
  EXPECT_EQ(list->myScrollView()->frame(), Rect(0, 0, 320, 400));
  EXPECT_EQ(list->myScrollView()->contentSize().height, 2000);
  EXPECT_FALSE(list->myScrollView()->bounces());
  auto recorder = std::make_shared<TagRecorder>();
  list->setDelegate(recorder);
  // Without groups a tap reaches nobody.
  list->tempBtnPressed(1000);
  EXPECT_TRUE(recorder->tags.empty());

  // Buttons are tagged 1000 times the group's 1-based number plus the child's index and laid out
  // three to a row at x 20, 120 and 220, 90 by 36, rows 46 apart; for tag 1004, index 4 is row 1,
  // column 1, so x 120 and y 40 + 46 = 86. A short last row is padded with filler buttons, and the
  // next group starts 40 below the last row: 86 + 36 + 40 = 162.
  list->updateViewData({category("会计", 4), category("外语", 3)});
  struct Expected {
    int tag;
    const char* title;
    Rect frame;
  } buttons[] = {
      {1000, "会计0", Rect(20, 40, 90, 36)},  {1002, "会计2", Rect(220, 40, 90, 36)},
      {1003, "会计3", Rect(20, 86, 90, 36)},  {1004, kOneClassFillerTitle, Rect(120, 86, 90, 36)},
      {1005, kOneClassFillerTitle, Rect(220, 86, 90, 36)}, {2000, "外语0", Rect(20, 162, 90, 36)},
      {2002, "外语2", Rect(220, 162, 90, 36)},
  };
  for (const Expected& e : buttons) {
    SCOPED_TRACE(e.tag);
    auto button = std::dynamic_pointer_cast<platform::Button>(list->myScrollView()->viewWithTag(e.tag));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->titleForState(platform::kControlStateNormal), e.title);
    EXPECT_EQ(button->frame(), e.frame);
  }
  // The second group's three children fill one row exactly, so it gets no filler and no tag 2003.
  EXPECT_FALSE(list->myScrollView()->viewWithTag(2003));
  std::vector<std::string> titles;
  // Only the group titles are labels: each shows its short name in brackets, in red.
  for (const auto& view : list->myScrollView()->subviews()) {
    if (auto label = std::dynamic_pointer_cast<platform::Label>(view)) {
      titles.push_back(label->text().value_or(""));
      EXPECT_EQ(label->textColor(), platform::Color::redColor());
    }
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"[会计]", "[外语]"}));

  // Filler buttons report their tag like any other, and the delegate hears the taps in order.
  std::static_pointer_cast<platform::Control>(list->myScrollView()->viewWithTag(2001))
      ->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  std::static_pointer_cast<platform::Control>(list->myScrollView()->viewWithTag(1004))
      ->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  EXPECT_EQ(recorder->tags, (std::vector<int>{2001, 1004}));

  // The second group's buttons take new titles; rows past its buttons
  // change nothing.
  list->refreshTheBtns({category("新0"), category("新1"), category("新2"), category("新3")}, 1);
  // The group index counts from 0, so 1 picks the tags from 2000 on; tag 1001 of the first group
  // keeps its title.
  EXPECT_EQ(std::static_pointer_cast<platform::Button>(list->myScrollView()->viewWithTag(2001))
                ->titleForState(platform::kControlStateNormal),
            "新1");
  EXPECT_EQ(std::static_pointer_cast<platform::Button>(list->myScrollView()->viewWithTag(1001))
                ->titleForState(platform::kControlStateNormal),
            "会计1");

  // The older layout: the groups themselves as one grid.
  list->loadListContent();
  // The older layout replaces the scroll view's subviews with one button per group, so the two
  // groups leave exactly two, tagged from 1000.
  ASSERT_EQ(list->myScrollView()->subviews().size(), 2u);
  auto first = std::static_pointer_cast<platform::Button>(list->myScrollView()->viewWithTag(1000));
  EXPECT_EQ(first->titleForState(platform::kControlStateNormal), "会计");
  // The button shows the group's short name and turns red when highlighted.
  EXPECT_EQ(first->titleColorForState(platform::kControlStateHighlighted), platform::Color::redColor());
}

// ---- SearchView ----

TEST_F(OlderViewsTest, TheOlderSearchBoxPostsTheKeywordAndTheUserKeyToTheBookList) {
  // Stored before searching so the request can carry it as user_key.
  platform::UserDefaults::standardUserDefaults()->setObject(platform::Value("k-123"), kUserKeyDefault);
  auto box = show(SearchView::create(Rect(0, 0, 320, 48)));
  auto recorder = std::make_shared<SearchRecorder>();
  box->setDelegate(recorder);
  // Quotes and a space check that the keyword reaches the server's field unchanged.
  const std::string keyword = R"(等级"考试' 1)";
  box->searchFiled()->setText(keyword);
  box->searchBtnPressed();
  // The wait view is up as soon as the search starts, before any reply.
  EXPECT_TRUE(waitView());
  // The delegate hears the reply only after the request completes; settling then lets the wait
  // view come off.
  ASSERT_TRUE(runUntil([&] { return !recorder->finished.empty(); }));
  settle();
  EXPECT_FALSE(waitView());

  // Exactly one POST carries the keyword, user key and cv; the class, order and paging fields are
  // not sent at all.
  const auto sent = server_->requests().to(kBookListPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].field("key_word"), keyword);
  EXPECT_EQ(sent[0].field("user_key"), "k-123");
  EXPECT_EQ(sent[0].field("cv"), "1.0.1");
  for (const char* left : {"book_class_id", "order", "item_start", "item_count"}) {
    EXPECT_FALSE(sent[0].field(left).has_value()) << left;
  }
  EXPECT_EQ(recorder->finished[0].first, keyword);
  // The delegate receives the raw reply text, here an answer with run_number 1.
  EXPECT_NE(recorder->finished[0].second.find("\"run_number\":1"), std::string::npos);

  // A keyword the stand-in knows: its banks come back.
  box->searchFiled()->setText("等级考试");
  // search() takes the same path as the button.
  box->search();
  ASSERT_TRUE(runUntil([&] { return recorder->finished.size() == 2; }));
  EXPECT_NE(recorder->finished[1].second.find("计算机练习题库"), std::string::npos);
  settle();
  EXPECT_FALSE(waitView());
}

TEST_F(OlderViewsTest, TheOlderSearchBoxStopsForItsHostAnEmptyFieldAndFailures) {
  auto box = show(SearchView::create(Rect(0, 0, 320, 48)));
  auto recorder = std::make_shared<SearchRecorder>();
  box->setDelegate(recorder);

  box->search();  // empty field
  // An empty field stops the search with a message instead of a request.
  EXPECT_EQ(takeMessage(), kSearchEmptyFieldMessage);

  // A host that answers beginSearch takes the search: nothing is sent.
  recorder->takesSearch = true;
  box->searchFiled()->setText("题库");
  box->search();
  EXPECT_EQ(recorder->begun, 1);
  // Return in the field also hands the search to the host.
  box->textFieldShouldReturn(*box->searchFiled());
  EXPECT_EQ(recorder->begun, 2);
  // No wait view when the host takes the search, and after settling no request has reached the
  // book list.
  EXPECT_FALSE(waitView());
  settle();
  EXPECT_TRUE(server_->requests().to(kBookListPath).empty());

  // A failure only takes the wait view away.
  recorder->takesSearch = false;
  // The knob drops the connection before any byte of the reply, so the request fails.
  Knob knob;
  knob.pathPrefix = kBookListPath;
  knob.dropAfterBytes = 0;
  server_->knobs().add(std::move(knob));
  box->search();
  EXPECT_TRUE(waitView());
  ASSERT_TRUE(runUntil([&] { return !waitView(); }));
  // A failed search never reaches the delegate.
  EXPECT_TRUE(recorder->finished.empty());

  // The clear button hides exactly when a change removes nothing.
  platform::TextField& field = *box->searchFiled();
  // Replacing the range 0 to 1 with nothing removes a character, so the clear button shows.
  box->textFieldShouldChangeCharactersInRange(field, platform::Range{0, 1}, "");
  EXPECT_FALSE(box->mycancleBtn()->isHidden());
  // An insertion of length 0 removes nothing, so the button hides again.
  box->textFieldShouldChangeCharactersInRange(field, platform::Range{2, 0}, "x");
  EXPECT_TRUE(box->mycancleBtn()->isHidden());
  // The cancel button empties the field and tells the delegate once.
  box->canlceBtnPressed();
  EXPECT_EQ(field.text(), "");
  EXPECT_EQ(recorder->cancels, 1);
}

TEST_F(OlderViewsTest, AnOlderSearchsReplyThatArrivesAfterANewerOneIsDropped) {
  auto box = show(SearchView::create(Rect(0, 0, 320, 48)));
  auto recorder = std::make_shared<SearchRecorder>();
  box->setDelegate(recorder);
  // Stalls the first book-list reply before any byte; times = 1 lets the second search through.
  Knob stall;
  stall.pathPrefix = kBookListPath;
  stall.stallAfterBytes = 0;
  stall.times = 1;
  server_->knobs().add(std::move(stall));
  box->searchFiled()->setText("会计");
  box->search();
  // Waits until the server holds the first request, so the second is surely the newer one.
  ASSERT_TRUE(runUntil([&] { return server_->knobs().stalledCount() == 1; }));
  box->searchFiled()->setText("等级考试");
  box->search();
  // The newer search finishes first.
  ASSERT_TRUE(runUntil([&] { return recorder->finished.size() == 1; }));
  server_->knobs().releaseStalls();
  // Both requests have reached the server and the wait view is gone once the stalled reply has
  // been taken.
  ASSERT_TRUE(runUntil([&] { return server_->requests().to(kBookListPath).size() == 2 && !waitView(); }));
  settle();
  // Still one result, the newer one: the late reply of the older search is dropped rather than
  // delivered.
  ASSERT_EQ(recorder->finished.size(), 1u);
  EXPECT_EQ(recorder->finished[0].first, "等级考试");
}

// ---- AttributedTableViewCell ----

TEST_F(OlderViewsTest, TheAttributedCellsHeightIsItsTextsWrappedHeightRoundedUpPlusTwenty) {
  // Each text, the empty one included, is measured with the system font at 16 in a 280-wide box of
  // unbounded height; the cell height is that height rounded up plus 20, so a measured 19.2 gives
  // 20 + 20 = 40.
  const platform::Font font = platform::Font::systemFontOfSize(16);
  const std::string longText(400, 'w');
  for (const std::string& text : {std::string(), std::string("一行"), longText}) {
    SCOPED_TRACE(text.size());
    const double height = platform::sizeWithFont(text, font, platform::Size{280, std::numeric_limits<double>::max()})
                              .height;
    EXPECT_EQ(AttributedTableViewCell::heightForCellWithText(text), std::ceil(height) + 20);
  }
  // Four hundred characters wrap onto more lines than a short text, so they add more than one line
  // height.
  EXPECT_GT(AttributedTableViewCell::heightForCellWithText(longText),
            AttributedTableViewCell::heightForCellWithText("一行") + font.lineHeight());

  auto cell = AttributedTableViewCell::create(std::string("cell"));
  // The summary label is inset 20 left and right and 10 top and bottom: 320 - 40 = 280 wide, 80 -
  // 20 = 60 high.
  cell->setFrame(Rect(0, 0, 320, 80));
  cell->layoutSubviews();
  EXPECT_EQ(cell->summaryLabel()->frame(), Rect(20, 10, 280, 60));
  EXPECT_TRUE(cell->textLabel()->isHidden());
  EXPECT_EQ(cell->summaryLabel()->verticalAlignment(), 2);
  EXPECT_TRUE(cell->layer().shouldRasterize());
}

TEST_F(OlderViewsTest, TheAttributedCellColoursTheKeywordOrTheDetailByKind) {
  // Reads the foreground colour the summary label's attributed text has at a character index.
  auto colourAt = [](const AttributedTableViewCell& cell, std::size_t index) {
    return cell.summaryLabel()->attributedText()->attributesAtIndex(index).foregroundColor;
  };
  auto cell = AttributedTableViewCell::create(std::string("cell"));
  cell->keyWord = "-";
  cell->detailText = "ab";
  // Kind 4 colours the keyword red and the rest black; detailText plays no part in it.
  cell->tableType = 4;
  // Every occurrence, also where the part before it came earlier.
  cell->searchResluView("ab-ab-c");
  // The text is kept as summaryText; in "ab-ab-c" the keyword sits at 2 and 5.
  EXPECT_EQ(cell->summaryText, "ab-ab-c");
  for (std::size_t index : {2u, 5u}) EXPECT_EQ(colourAt(*cell, index), platform::Color::redColor()) << index;
  for (std::size_t index : {0u, 3u, 6u}) EXPECT_EQ(colourAt(*cell, index), platform::Color::blackColor()) << index;

  cell->keyWord = "考试";
  // A two-character keyword colours both its characters at each place: 0, 1 and 3, 4, with index 2
  // between them black; indices count characters here.
  cell->searchResluView("考试A考试");
  for (std::size_t index : {0u, 1u, 3u, 4u}) EXPECT_EQ(colourAt(*cell, index), platform::Color::redColor()) << index;
  EXPECT_EQ(colourAt(*cell, 2), platform::Color::blackColor());

  for (int kind : {1, 2}) {
    SCOPED_TRACE(kind);
    // Kinds 1 and 2 colour detailText light gray instead of the keyword, and only its first
    // occurrence: in "xab-ab" indices 1 and 2 turn gray while the "-" at 3 and the second "ab"
    // from 4 stay black.
    cell->tableType = kind;
    cell->searchResluView("xab-ab");
    EXPECT_EQ(colourAt(*cell, 1), platform::Color::lightGrayColor());
    EXPECT_EQ(colourAt(*cell, 2), platform::Color::lightGrayColor());
    EXPECT_EQ(colourAt(*cell, 4), platform::Color::blackColor());
    EXPECT_EQ(colourAt(*cell, 3), platform::Color::blackColor());
  }
  // Kind 3 colours nothing.
  cell->tableType = 3;
  cell->searchResluView("ab-ab");
  EXPECT_EQ(colourAt(*cell, 0), platform::Color::blackColor());
  EXPECT_EQ(colourAt(*cell, 2), platform::Color::blackColor());
}

// ---- The bank list's operations for these cells ----

class OlderListTest : public OlderViewsTest {
 protected:
  // Loads the first page of banks and waits until refreshing ends; EXPECT_TRUE is used because
  // ASSERT_TRUE cannot stand in a function that returns a value.
  std::shared_ptr<STBookTableView> loadList() {
    auto list = show(STBookTableView::create(Rect(0, 0, 320, 400)));
    list->setDelegate(recorder_);
    list->updateTableData(1);
    EXPECT_TRUE(runUntil([&] { return !list->isRefreshing(); }));
    settle();
    return list;
  }
  // One recorder for the fixture, set as delegate of every list loadList creates.
  std::shared_ptr<ListRecorder> recorder_ = std::make_shared<ListRecorder>();
};

TEST_F(OlderListTest, TheThreeBankRowsCoversAreTaggedByRowAndATapChoosesThatRow) {
  auto list = loadList();
  const std::size_t rows = list->myTableDataArray().size();
  ASSERT_EQ(rows, 30u);
  // Row r tags its three covers 3r, 3r + 1 and 3r + 2, one bank each; at row 10 only the first
  // cover takes a tag, 30, which lies past the 30 loaded banks, and the other two keep tag 0 and
  // no recognizer.
  struct Case {
    long row;
    std::vector<int> tags;  // -1: left untagged and untouchable
  } cases[] = {{0, {0, 1, 2}}, {3, {9, 10, 11}}, {9, {27, 28, 29}}, {10, {30, -1, -1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    auto cell = MyNewTableViewCell::create(std::string("three"));
    cell->setFrame(Rect(0, 0, 320, kThreeBankRowHeight));
    show(cell);
    // Lays out the cell so its three columns exist before the list tags them.
    cell->layoutIfNeeded();
    list->cellAddImageViewClickedTgr(c.row, *cell);
    for (std::size_t column = 0; column < 3; ++column) {
      const auto& image = cell->column(column).imageView;
      if (c.tags[column] < 0) {
        EXPECT_EQ(image->tag(), 0);
        EXPECT_TRUE(image->gestureRecognizers().empty());
        continue;
      }
      EXPECT_EQ(image->tag(), c.tags[column]);
      recorder_->chosen.clear();
      // The driver reports whether the tap reached the cover.
      EXPECT_TRUE(platform::Driver().tap(image));
      // A tag inside the data chooses that bank with type 1; tag 30 is past the end and chooses
      // nothing.
      if (static_cast<std::size_t>(c.tags[column]) < rows) {
        ASSERT_EQ(recorder_->chosen.size(), 1u);
        EXPECT_EQ(recorder_->chosen[0].first, list->myTableDataArray()[static_cast<std::size_t>(c.tags[column])]);
        EXPECT_EQ(recorder_->chosen[0].second, 1);
      } else {
        EXPECT_TRUE(recorder_->chosen.empty());
      }
    }
  }
}

TEST_F(OlderListTest, TheAttributedCellsInformationLabelsFollowTheKind) {
  ST_Book_List_Item bank;
  // 1572864 bytes are 1.5 times 1048576, shown as 1.50M.
  bank.item_size = 1572864;
  bank.item_Date = "2014-05-06";
  bank.item_down = "321";
  struct Case {
    int kind;
    const char* right;
  } cases[] = {{0, ""}, {1, ""}, {2, "时间:2014-05-06"}, {3, "下载:321"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto cell = AttributedTableViewCell::create(std::string("cell"));
    // The information labels are placed from the book label's frame: 8 + 40 + 5 = 53 down, the
    // left at x 110 and the right 100 further at 210.
    cell->bookLabel()->setFrame(Rect(110, 8, 200, 40));
    STBookTableView::loadCellInfoAccordingDownloadType(c.kind, *cell, bank);
    EXPECT_EQ(cell->bookInfoLeftLabel()->text(), "大小:1.50M");
    EXPECT_EQ(cell->bookInfoLeftLabel()->frame(), Rect(110, 53, 100, 30));
    EXPECT_EQ(cell->bookInfoRightLabel()->frame(), Rect(210, 53, 100, 30));
    // The right label is empty for kinds 0 and 1 and holds the date for 2 and the download count
    // for 3.
    EXPECT_EQ(cell->bookInfoRightLabel()->text().value_or(""), c.right);
    EXPECT_EQ(cell->bookInfoLeftLabel()->font().fontName(), "Arial");
    EXPECT_EQ(cell->bookInfoLeftLabel()->font().pointSize(), 15);
  }
}

// ---- STBookTableItemView ----

TEST_F(OlderViewsTest, TheStyledRowAddsItsStylesByKindAndShowsTheText) {
  struct Case {
    int kind;
    std::optional<platform::Color> colored;
  } cases[] = {{4, platform::Color::redColor()},
               {1, platform::Color::lightGrayColor()},
               {2, platform::Color::lightGrayColor()},
               {3, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto row = STBookTableItemView::create(Rect(0, 0, 320, 60));
    // Before any data the text view sits at (10, 0) and ignores touches.
    EXPECT_EQ(row->textView()->frame().origin, (platform::Point{10, 0}));
    EXPECT_FALSE(row->textView()->isUserInteractionEnabled());
    auto item = std::make_shared<STBookTableItem>();
    item->type = c.kind;
    item->itemFont = 14;
    item->itemWidth = 280;
    item->itemHeight = 44;
    // The row sizes the text view from the item's width and height at the same origin, and the
    // item's font size sets the default style.
    row->updateItemData(item);
    EXPECT_EQ(row->itemData(), item);
    EXPECT_EQ(row->textView()->frame(), Rect(10, 0, 280, 44));
    const TagTextStyle* plain = row->textView()->styleForName(kTagTextDefaultTag);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->font().pointSize(), 14);
    // The text is kept with its tags as given; how the tagged part looks depends on the styles
    // added by kind.
    row->setTextView("计算机<colored>练习</colored>题库");
    EXPECT_EQ(row->textView()->text(), "计算机<colored>练习</colored>题库");
    const TagTextStyle* colored = row->textView()->styleForName(kColoredTextStyle);
    // Kind 4 adds a red colored style, kinds 1 and 2 a light gray one, each at the item's font
    // size; kind 3 adds none.
    EXPECT_EQ(colored != nullptr, c.colored.has_value());
    if (colored) {
      EXPECT_EQ(colored->color(), *c.colored);
      EXPECT_EQ(colored->font().pointSize(), 14);
    }
  }
}

}  // namespace
}  // namespace talvenor::testing
