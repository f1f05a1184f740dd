// The list records read from replies, and the row cell laid out from them.
#include <gtest/gtest.h>

#include "shell/BundlePicture.h"
#include "catalogue/STBookTableView.h"
#include "catalogue/SearchResultCell.h"
#include "catalogue/ST_Book_List.h"
#include "catalogue/choice_fixture.h"
#include "codec/json/rd_json_categories.h"

namespace talvenor::testing {
namespace {

using platform::Rect;

TEST(BookListRecordTest, EntriesAreReadLeniently) {
  struct Case {
    const char* name;
    const char* entry;
    const char* id;
    const char* down;
    long long size;
  };
  // Ids and counts are accepted as text or as numbers. Text that is not a number, null and
  // containers all give "0" and 0. A leading number is kept ("12abc" gives "12", "3 times" gives
  // 3). An id beyond int range is clamped to 2147483647, while a negative downum stays -5.
  const Case cases[] = {
      {"id as text", R"({"id":"12","downum":"7","size":"1572864"})", "12", "7", 1572864},
      {"id as number", R"({"id":12,"downum":7,"size":1572864})", "12", "7", 1572864},
      {"id not a number", R"({"id":"x","downum":"many","size":"big"})", "0", "0", 0},
      {"id missing", R"({"name":"n"})", "0", "0", 0},
      {"nulls and lists", R"({"id":null,"downum":[1],"size":{"a":1}})", "0", "0", 0},
      {"a leading number", R"({"id":"12abc","downum":"3 times"})", "12", "3", 0},
      {"inflated", R"({"id":99999999999,"downum":-5})", "2147483647", "-5", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ST_Book_List_Item item;
    // Each case parses into a fresh item, so no field carries over from an earlier case.
    item.parseModelData(JSONValue(std::string_view(c.entry)));
    EXPECT_EQ(item.item_Id, c.id);
    EXPECT_EQ(item.item_down, c.down);
    EXPECT_EQ(item.item_size, c.size);
  }
}

TEST(BookListRecordTest, RepliesFillTheListAsFarAsTheyGo) {
  struct Case {
    const char* name;
    const char* reply;
    int runNumber;
    int count;
    std::size_t items;
  };
  // run_number is read even without a book, and non-JSON leaves everything 0. A book that is not
  // an object gives count 0 and no items. An item list that is not an array gives no items, and
  // non-object entries are skipped (one of three kept). A count given as text is read, a negative
  // count is kept, and 1e30 is clamped to int max.
  const Case cases[] = {
      {"a page", R"({"query":{"run_number":1},"book":{"count":75,"item":[{"id":"1"},{"id":"2"}]}})", 1, 75, 2},
      {"no book keeps run_number", R"({"query":{"run_number":1}})", 1, 0, 0},
      {"not JSON", "<html>", 0, 0, 0},
      {"book of the wrong kind", R"({"query":{"run_number":1},"book":[1,2]})", 1, 0, 0},
      {"item of the wrong kind", R"({"query":{"run_number":1},"book":{"count":3,"item":"x"}})", 1, 3, 0},
      {"entries not dictionaries", R"({"query":{"run_number":1},"book":{"count":3,"item":[1,"a",{"id":"9"}]}})", 1,
       3, 1},
      {"count as text", R"({"query":{"run_number":"1"},"book":{"count":"30"}})", 1, 30, 0},
      {"a negative count", R"({"query":{"run_number":1},"book":{"count":-4}})", 1, -4, 0},
      {"an inflated count", R"({"query":{"run_number":1},"book":{"count":1e30}})", 1, 2147483647, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ST_Book_List list;
    // The whole reply body is parsed at once, query and book together.
    list.parseModelData(std::string_view(c.reply));
    EXPECT_EQ(list.run_number, c.runNumber);
    EXPECT_EQ(list.count, c.count);
    EXPECT_EQ(list.itemArray.size(), c.items);
  }
}

class BookCellTest : public ChoiceTest {};

TEST_F(BookCellTest, ALongTitleIsCutToSeventyAndTheSecondLineSitsAt78) {
  auto list = STBookTableView::create(Rect(0, 0, 320, 300));
  root_->view()->addSubview(list);
  std::string name;
  // Twelve repeats of a seven-character phrase, long enough for the title to need the 70-point
  // cap.
  for (int i = 0; i < 12; ++i) name += "很长的题库名称";
  // The first entry has the long name, downum as text, a size of 1572864 bytes (shown as 1.5M,
  // since 1572864 / 1048576 = 1.5) and a cover on a port nothing answers. The second has a
  // one-character name and size 0.
  const std::string reply = R"({"query":{"run_number":1},"book":{"count":2,"item":[{"id":"1","name":")" + name +
                            R"(","downum":"88","size":1572864,"pic":"http://127.0.0.1:1/none.png"},)" +
                            R"({"id":"2","name":"短","downum":5,"size":0}]}})";
  serving::Knob knob;
  knob.pathPrefix = "/app/GetEbookForOrder.ashx";
  knob.reply = serving::CannedReply{200, "text/html; charset=utf-8", reply};
  knob.times = 1;
  server_->knobs().add(std::move(knob));
  // Kind 3 takes its page from the knob, and the run waits until both rows arrive.
  list->updateTableData(3);
  ASSERT_TRUE(runUntil([&] { return list->myTableDataArray().size() == 2; }));
  settle();
  // The header with today's free banks is taller than the table: the rows
  // are scrolled into view.
  list->myTableView()->setContentOffset(platform::Point{0, list->headerView()->frame().height()});
  list->myTableView()->layoutIfNeeded();
  auto longCell = std::dynamic_pointer_cast<SearchResultCell>(
      list->myTableView()->cellForRowAtIndexPath(platform::IndexPath{0, 0}));
  auto shortCell = std::dynamic_pointer_cast<SearchResultCell>(
      list->myTableView()->cellForRowAtIndexPath(platform::IndexPath{0, 1}));
  ASSERT_TRUE(longCell && shortCell);
  // The long title's label is capped at 70 points, and the second line's two labels both sit at y
  // 78.
  EXPECT_EQ(longCell->bookNameLabel()->frame().size.height, 70);
  EXPECT_EQ(longCell->bookDownLoadCntLabel()->frame().origin.y, 78);
  EXPECT_EQ(longCell->bookSizeLabel()->frame().origin.y, 78);
  EXPECT_EQ(longCell->bookSizeLabel()->text(), "大小：1.5M");
  EXPECT_EQ(longCell->bookDownLoadCntLabel()->text(), "下载：88 次");
  // The count in red, the rest in the text colour.
  const auto attributed = longCell->bookDownLoadCntLabel()->attributedText();
  // Index 3 is the first digit of "88", right after the three-character prefix, so it shows the
  // count's colour. Index 0 lies in the prefix.
  EXPECT_EQ(attributed.attributesAtIndex(3).foregroundColor, platform::Color::redColor());
  EXPECT_EQ(attributed.attributesAtIndex(0).foregroundColor, Unity::getTextColor());
  const double shortTitle = shortCell->bookNameLabel()->frame().size.height;
  EXPECT_LT(shortTitle, 70);
  // For a short title, the second line sits 10 points below the title's bottom, but never lower
  // than 78.
  EXPECT_EQ(shortCell->bookDownLoadCntLabel()->frame().origin.y,
            std::min(78.0, SearchResultCell::titleFrame().origin.y + shortTitle + 10));
  // The cover failed: the stand-in picture, fitted, and the labels follow it.
  ASSERT_TRUE(runUntil([&] { return longCell->bookImageView()->image() != nullptr; }));
  settle();
  // A failed cover load shows the bundled e_nopic.png picture.
  EXPECT_EQ(longCell->bookImageView()->image(), bundlePicture("e_nopic.png"));
  const Rect cover = longCell->bookImageView()->frame();
  // The labels start 8 points right of the fitted cover frame, so they move when the cover is
  // resized.
  EXPECT_EQ(longCell->bookNameLabel()->frame().origin.x, cover.origin.x + cover.size.width + 8);
  EXPECT_EQ(longCell->bookSizeLabel()->frame().origin.x, cover.origin.x + cover.size.width + 8);
}

TEST_F(BookCellTest, CoversAreFittedAndCentredInTheSquare) {
  struct Case {
    double width, height;
    Rect frame;
  };
  const Rect square = SearchResultCell::coverFrame();
  // The expected frames treat the square as 100 by 100. A 200 x 100 image becomes 100 x 50,
  // centred down by (100 - 50) / 2 = 25. A 50 x 100 image is offset 25 across. A 100 x 300 image
  // becomes 100/3 wide and is centred. A 40 x 40 image is enlarged to fill the square.
  const Case cases[] = {
      {200, 100, Rect(square.origin.x, square.origin.y + 25, 100, 50)},
      {50, 100, Rect(square.origin.x + 25, square.origin.y, 50, 100)},
      {100, 300, Rect(square.origin.x + (100 - 100.0 / 3) / 2, square.origin.y, 100.0 / 3, 100)},
      {40, 40, Rect(square.origin.x, square.origin.y, 100, 100)},
  };
  for (const Case& c : cases) {
    // A solid image of the case's size, 4 bytes per pixel all 255, at scale 1.
    auto image = platform::Image::imageWithPixels(static_cast<int>(c.width), static_cast<int>(c.height),
                                                  std::vector<std::uint8_t>(
                                                      static_cast<std::size_t>(c.width * c.height * 4), 255),
                                                  1);
    platform::ImageView view(square);
    STBookTableView::handleTheImageViewSizeAccordingImageSize(view, image.get());
    EXPECT_EQ(view.frame(), c.frame) << c.width << " x " << c.height;
  }
  platform::ImageView untouched(square);
  // A null image leaves the view's frame exactly as it was.
  STBookTableView::handleTheImageViewSizeAccordingImageSize(untouched, nullptr);
  EXPECT_EQ(untouched.frame(), square);
}

}  // namespace
}  // namespace talvenor::testing
