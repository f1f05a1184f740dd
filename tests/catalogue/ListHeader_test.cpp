// The recommended list's header on the virtual clock: the clock of the two
// free windows, the banner's steps and its pause while dragged, the topic
// taps, today's free tiles and the height they give the header, odd
// replies, and timers that end with the header.
#include "catalogue/STTabelViewHeaderView.h"

#include <gtest/gtest.h>

#include "shell/app_fixture.h"
#include "codec/json/rd_json_categories.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/time_zone.h"
#include "ui/CyclingLabel.h"
#include "ui/DotPageControl.h"
#include "ui/ScrollingLabel.h"

namespace talvenor::testing {
namespace {

using platform::Rect;

// Records what the header hands on; heads a table of its own.
class RecordingHeaderDelegate final : public STTabelViewHeaderViewDelegate {
 public:
  // Each method only records its call, so a test can check what the header handed on and how many
  // times.
  void freeGetBookBtnClicked(const std::shared_ptr<ST_Book_List_Item>& item) override { banks.push_back(item); }
  void gotoTommorowFreeBooksController() override { ++tomorrowCalls; }
  void gotoTopicController(const platform::DictionaryRef& topic) override { topics.push_back(topic); }
  // The table the header is set on; the free-tiles test checks that after every refresh this
  // table's tableHeaderView is the header.
  std::shared_ptr<platform::TableView> tableViewForHeader() override { return table; }

  std::vector<std::shared_ptr<ST_Book_List_Item>> banks;
  std::vector<platform::DictionaryRef> topics;
  int tomorrowCalls = 0;
  // A 320 by 460 plain table owned by the delegate, so it lives as long as the fixture's delegate
  // does.
  std::shared_ptr<platform::TableView> table =
      std::make_shared<platform::TableView>(Rect(0, 0, 320, 460), platform::TableViewStyle::Plain);
};

// Builds a free-offer reply of banks entries whose ids run from 40, download counts from 100 and
// sizes of 1048576 bytes; for example offerReply(2) gives ids "40" and "41" with counts "100" and
// "101". A null notice leaves the "Notice" key out.
std::string offerReply(int banks, const char* notice = "今日限免") {
  std::string entries;
  for (int i = 0; i < banks; ++i) {
    // The comma goes only between entries, so zero banks gives an empty "BookInfo" array.
    if (i) entries += ",";
    entries += R"({"id":")" + std::to_string(40 + i) + R"(","name":"题库)" + std::to_string(i) +
               R"(","pic":"","downNum":")" + std::to_string(100 + i) + R"(","size":"1048576"})";
  }
  std::string text = "{";
  // The notice carries its own trailing comma, so the text stays valid JSON with or without it.
  if (notice) text += R"("Notice":")" + std::string(notice) + R"(",)";
  return text + R"("BookInfo":[)" + entries + "]}";
}

class ListHeaderTest : public AppTest {
 protected:
  // The local zone is saved, then set to GMT before the header is built, so the clock's hours are
  // read in GMT whatever zone the machine has; TearDown puts the saved zone back.
  void SetUp() override {
    savedZone_ = platform::TimeZone::localTimeZone();
    platform::TimeZone::setLocalTimeZone(platform::TimeZone::GMT());
    // The header starts at the base list header height; free tiles add to it later.
    header_ = STTabelViewHeaderView::create(Rect(0, 0, 320, kListHeaderHeight));
    // Set before any tick or refresh, so every call the header makes reaches the recorder.
    header_->setDelegate(delegate_);
  }
  void TearDown() override { platform::TimeZone::setLocalTimeZone(savedZone_); }

  // Moves the clock on to the next h:m:s of the local day and lets the
  // clock's timer tick there (at once, and again half a second later).
  void clockReads(int hour, int minute, int second) {
    // The calendar's next date with that time of day, counted from now, so a time earlier than the
    // clock's lands on the following day and the clock only moves forward.
    auto date = platform::Calendar::currentCalendar().nextDateWithTime(platform::Date::now(), hour, minute, second);
    ASSERT_TRUE(date);
    platform::Clock::advanceTo(date->timeIntervalSince1970());
    // Runs the virtual loop for one clock tick so the header's timer fires at the new time.
    runFor(kClockTickSeconds);
  }
  std::string digitsShown() const {
    std::string shown;
    // Joins the four digit texts in order, minutes' tens, minutes' ones, seconds' tens, seconds'
    // ones, with "?" for a digit that has no text.
    for (const auto& digit : header_->digits()) shown += digit->text().value_or("?");
    return shown;
  }
  std::vector<unsigned> digitLabelIndexes() const {
    std::vector<unsigned> indexes;
    // A digit's current label index changes when it is given a new text, which lets a test tell a
    // redrawn digit from a kept one.
    for (const auto& digit : header_->digits()) indexes.push_back(digit->currentLabelIndex());
    return indexes;
  }

  // Only a starting value; SetUp overwrites it with the zone in force.
  platform::TimeZone savedZone_ = platform::TimeZone::GMT();
  std::shared_ptr<RecordingHeaderDelegate> delegate_ = std::make_shared<RecordingHeaderDelegate>();
  std::shared_ptr<STTabelViewHeaderView> header_;
};

// Rows are in time order because clockReads only moves forward: within 12:00 to 13:00 and 18:00 to
// 19:00 the digits show 59 minus the minutes and 59 minus the seconds, so 12:30:00 gives "2959"
// and 18:50:51 gives "0908"; after 19:00 the day is over, and midnight starts the next day at
// 12:00 again.
TEST_F(ListHeaderTest, TheClockShowsTheNextWindowOrTheTimeLeftInIt) {
  struct Row {
    int hour, minute, second;
    bool countdown;          // the countdown shows, the panel hides
    const char* beginTime;   // the panel's texts when it shows
    const char* today;
    // True only once the day's windows are over, when the begin time is also empty.
    bool beginLabelHidden;
    const char* digits;      // when the countdown shows
  };
  const Row rows[] = {
      {9, 0, 0, false, "12:00", "今日：", false, nullptr},
      {11, 59, 59, false, "12:00", "今日：", false, nullptr},
      {12, 0, 0, true, nullptr, nullptr, false, "5959"},
      {12, 30, 0, true, nullptr, nullptr, false, "2959"},
      {12, 59, 59, true, nullptr, nullptr, false, "0000"},
      {13, 0, 0, false, "18:00", "今日：", false, nullptr},
      {18, 50, 51, true, nullptr, nullptr, false, "0908"},
      {19, 0, 0, false, "", "已结束", true, nullptr},
      {23, 59, 59, false, "", "已结束", true, nullptr},
      {0, 0, 0, false, "12:00", "今日：", false, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.hour << ":" << row.minute << ":" << row.second);
    clockReads(row.hour, row.minute, row.second);
    // The countdown and the begin-time panel show one at a time, never both.
    EXPECT_EQ(header_->countDownView()->isHidden(), !row.countdown);
    EXPECT_EQ(header_->beginTimeView()->isHidden(), row.countdown);
    if (row.countdown) {
      EXPECT_EQ(digitsShown(), row.digits);
      // In a countdown row the panel's texts are not checked.
      continue;
    }
    EXPECT_EQ(header_->beginTimeLabel()->text().value_or(""), row.beginTime);
    EXPECT_EQ(header_->todayLabel()->text().value_or(""), row.today);
    EXPECT_EQ(header_->beginLabel()->isHidden(), row.beginLabelHidden);
  }
}

TEST_F(ListHeaderTest, OnlyTheDigitsThatDifferAreGivenNewTexts) {
  // Before any tick the four digits hold "1212".
  EXPECT_EQ(digitsShown(), "1212");
  clockReads(12, 0, 0);
  EXPECT_EQ(digitsShown(), "5959");
  // Snapshot at 59:59, to compare with the next second.
  const auto before = digitLabelIndexes();
  // Two ticks within the next second: only the last digit changes, once.
  clockReads(12, 0, 1);
  EXPECT_EQ(digitsShown(), "5958");
  const auto after = digitLabelIndexes();
  // From 59:59 to 59:58 only the seconds' ones differs, so the other three keep their current
  // label.
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[1]);
  EXPECT_EQ(after[2], before[2]);
  EXPECT_NE(after[3], before[3]);
  // From 12:00:50 (59:09) to 12:01:00 (58:59) the minutes' ones and the
  // seconds' tens change; the two others keep their texts.
  clockReads(12, 0, 50);
  const auto atFifty = digitLabelIndexes();
  clockReads(12, 1, 0);
  EXPECT_EQ(digitsShown(), "5859");
  const auto atMinute = digitLabelIndexes();
  EXPECT_EQ(atMinute[0], atFifty[0]) << "the minutes' tens stays 5";
  EXPECT_NE(atMinute[1], atFifty[1]);
  EXPECT_NE(atMinute[2], atFifty[2]);
  // The seconds' ones is 9 at both times, so it keeps its label although a minute has passed.
  EXPECT_EQ(atMinute[3], atFifty[3]);
}

// showClockAt draws the clock for a given date directly, so a time earlier than the last tick can
// be shown.
TEST_F(ListHeaderTest, AClockThatJumpsBackShowsTheEarlierTime) {
  clockReads(19, 30, 0);
  ASSERT_EQ(header_->todayLabel()->text().value_or(""), "已结束");
  auto calendar = platform::Calendar::currentCalendar();
  // Today's components at 19:30:00, changed to 12:10:00 and then 8:10:00 below.
  auto components = calendar.components(platform::Date::now());
  components.hour = 12;
  components.minute = 10;
  header_->showClockAt(*calendar.dateFromComponents(components));
  EXPECT_FALSE(header_->countDownView()->isHidden());
  // 12:10:00 is inside the first window, leaving 49 minutes 59 seconds.
  EXPECT_EQ(digitsShown(), "4959");
  components.hour = 8;
  // 8:10, before the first window, brings back the 12:00 announcement with the begin label shown
  // again.
  header_->showClockAt(*calendar.dateFromComponents(components));
  EXPECT_EQ(header_->beginTimeLabel()->text().value_or(""), "12:00");
  EXPECT_EQ(header_->todayLabel()->text().value_or(""), "今日：");
  EXPECT_FALSE(header_->beginLabel()->isHidden());
}

TEST_F(ListHeaderTest, TheBannerVisitsEveryPageAndPausesWhileDragged) {
  auto banner = header_->imagesScrollView();
  EXPECT_EQ(banner->tag(), kBannerTag);
  // Five placeholder pages of 320 by 150 side by side.
  EXPECT_EQ(banner->contentSize(), (platform::Size{5 * 320, 150}));
  EXPECT_EQ(header_->pageControl()->numberOfPages(), 5);
  // Each step moves one page right and the fifth wraps to page 0, so tick 5 is back at offset 0
  // and tick 6 at 320.
  for (int tick = 1; tick <= 6; ++tick) {
    runFor(kBannerStepSeconds);
    const int page = tick % 5;
    EXPECT_EQ(banner->contentOffset().x, 320.0 * page) << tick;
    EXPECT_EQ(header_->pageControl()->currentPage(), page) << tick;
  }
  ASSERT_EQ(banner->contentOffset().x, 320);

  // Dragging pauses; the end of the drag lets it go on 3 s later.
  header_->scrollViewWillBeginDragging(*banner);
  runFor(30);
  EXPECT_EQ(banner->contentOffset().x, 320);
  header_->scrollViewDidEndDragging(*banner, false);
  // Checking 0.1 s on either side of one full step shows the next step comes exactly one step
  // after the drag ends.
  runFor(kBannerStepSeconds - 0.1);
  EXPECT_EQ(banner->contentOffset().x, 320);
  runFor(0.2);
  EXPECT_EQ(banner->contentOffset().x, 640);
}

TEST_F(ListHeaderTest, TopicsGiveOnePageEachAndATapOpensTheTopic) {
  // Three topics, the second without ImgUrl or PageContent, still give three pages.
  header_->refreshTopic(JSONValue(std::string(
      R"([{"ImgUrl":"","Title":"一","PageContent":"http://127.0.0.1:9/1.html"},)"
      R"({"Title":"二 without a picture"},)"
      R"({"ImgUrl":"","Title":"三"}])")));
  auto banner = header_->imagesScrollView();
  EXPECT_EQ(header_->topicItemsNum(), 3);
  EXPECT_EQ(header_->pageControl()->numberOfPages(), 3);
  EXPECT_EQ(banner->contentSize(), (platform::Size{3 * 320, 150}));
  for (int m = 0; m < 3; ++m) {
    auto page = banner->viewWithTag(kTopicImageTagBase + m);
    ASSERT_TRUE(page) << m;
    // Each page is inset by 2 from its 320-wide slot at the left and top, so topic 1 sits at x 322
    // with width 316 and height 148.
    EXPECT_EQ(page->frame(), Rect(m * 320 + 2, 2, 316, 148)) << m;
  }
  // The tag minus the base picks the topic, so base + 1 hands the second topic's dictionary to the
  // delegate.
  header_->scrollImagesClicked(kTopicImageTagBase + 1);
  ASSERT_EQ(delegate_->topics.size(), 1u);
  EXPECT_EQ(delegate_->topics[0]->stringForKey("Title"), "二 without a picture");
  // Three topics have indexes 0 to 2, so this tag is out of range and nothing is handed on.
  header_->scrollImagesClicked(kTopicImageTagBase + 3);  // no such topic
  EXPECT_EQ(delegate_->topics.size(), 1u);

  // One topic: the banner stays on its page.
  header_->refreshTopic(JSONValue(std::string(R"([{"ImgUrl":"","Title":"一"}])")));
  runFor(3 * kBannerStepSeconds);
  // With a single page the banner never steps, even over three steps' time.
  EXPECT_EQ(banner->contentOffset().x, 0);
  EXPECT_EQ(banner->subviews().size(), 1u);
}

TEST_F(ListHeaderTest, FreeBanksGrowTheHeaderAndTheHeadingGoesUnderThem) {
  struct Case {
    int banks;
    double height, heading;
  };
  // Height is the base 234 plus 119 per tile, so 2 gives 472, 3 gives 591 and 0 gives 234; the
  // heading sits 25 above the bottom, at 447, 566 and 209. The 0 case comes last to show that a
  // refresh drops the tiles of the one before.
  for (const Case& c : {Case{2, 472, 447}, Case{3, 591, 566}, Case{0, 234, 209}}) {
    SCOPED_TRACE(c.banks);
    header_->refreshTodayBooks(JSONValue(offerReply(c.banks)));
    ASSERT_EQ(header_->tiles().size(), static_cast<std::size_t>(c.banks));
    for (int i = 0; i < c.banks; ++i) {
      // Tiles stack from y 204 in rows of 119, so a third tile starts at 442.
      EXPECT_EQ(header_->tiles()[i]->frame(), Rect(0, 204 + 119 * i, 320, 119));
      // Button tags count up from 879 by position in the reply.
      EXPECT_EQ(header_->tiles()[i]->freeGetBookBtn()->tag(), 879 + i);
      EXPECT_FALSE(header_->tiles()[i]->freeGetLabel()->isHidden());
      EXPECT_EQ(header_->tiles()[i]->superview().get(), header_.get());
    }
    EXPECT_EQ(header_->frame().height(), c.height);
    EXPECT_EQ(header_->heavyRecommendLabel()->frame().origin.y, c.heading);
    // After each refresh the header is set again as the table's header, now with its new height.
    EXPECT_EQ(delegate_->table->tableHeaderView(), header_);
  }
  EXPECT_EQ(header_->subviews().size(), 7u) << "earlier tiles were removed";

  header_->refreshTodayBooks(JSONValue(offerReply(2)));
  EXPECT_EQ(header_->marqueeLabel()->text().value_or(""), "今日限免");
  auto name = header_->tiles()[1]->bookNameLabel();
  // The name label's attributed text puts fixed texts before and after the bank's name.
  EXPECT_EQ(name->attributedText().string(), "[3Zor]题库1[免费下载]");
  // 1048576 bytes is shown as 1.00 megabytes.
  EXPECT_EQ(header_->tiles()[1]->bookSizeLabel()->text().value_or(""), "大小：1.00M");
  // Tile 1 is the second entry, whose count is 100 + 1.
  EXPECT_EQ(header_->tiles()[1]->bookDownCntLabel()->attributedText().string(), "下载：101次");
  // Tapping the second tile's button hands the delegate the record with id 40 + 1.
  header_->tiles()[1]->freeGetBookBtn()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  ASSERT_EQ(delegate_->banks.size(), 1u);
  EXPECT_EQ(delegate_->banks[0]->item_Id, "41");
  EXPECT_EQ(delegate_->banks[0]->item_Name, "题库1");

  // The tomorrow button only calls the delegate.
  header_->tomorrowButton()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  EXPECT_EQ(delegate_->tomorrowCalls, 1);
}

TEST_F(ListHeaderTest, OddRepliesShowWhatTheyCan) {
  // No "Notice": the notice line is cleared.
  header_->refreshTodayBooks(JSONValue(offerReply(1, nullptr)));
  EXPECT_EQ(header_->marqueeLabel()->text().value_or(""), "");
  EXPECT_EQ(header_->tiles().size(), 1u);

  struct Case {
    const char* name;
    const char* offer;
    std::size_t tiles;
  };
  // Cases run in order, and the last one sets the records read after the loop.
  const Case cases[] = {
      {"not a dictionary", R"(["x"])", 0},
      {"BookInfo of the wrong kind", R"({"BookInfo":{"id":"1"}})", 0},
      {"entries that are not dictionaries", R"({"BookInfo":["a",3,{"name":"有"}]})", 1},
      {"no id, a text size", R"({"BookInfo":[{"name":"无编号","size":"大"}]})", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    header_->refreshTodayBooks(JSONValue(std::string(c.offer)));
    EXPECT_EQ(header_->tiles().size(), c.tiles);
    // Every reply, even one that makes no tiles, sets the height again from the tile count.
    EXPECT_EQ(header_->frame().height(), kListHeaderHeight + 119.0 * static_cast<double>(c.tiles));
  }
  ASSERT_EQ(header_->freeBooksArr().size(), 1u);
  EXPECT_EQ(header_->freeBooksArr()[0]->item_Id, "0");
  EXPECT_EQ(header_->freeBooksArr()[0]->item_size, 0);
  // A size of 0 bytes is shown as 0.00M.
  EXPECT_EQ(header_->tiles()[0]->bookSizeLabel()->text().value_or(""), "大小：0.00M");

  // Topics of the wrong kind leave the placeholder pages.
  header_->refreshTopic(JSONValue(std::string(R"({"ImgUrl":"x"})")));
  EXPECT_EQ(header_->topicItemsNum(), 5);
  // An array gives one page per entry, two here, even when its entries are not dictionaries.
  header_->refreshTopic(JSONValue(std::string(R"([3,"x"])")));
  EXPECT_EQ(header_->topicItemsNum(), 2);
  // The first page's entry is the number 3.
  header_->scrollImagesClicked(kTopicImageTagBase);
  EXPECT_TRUE(delegate_->topics.empty()) << "an entry that is not a topic opens nothing";
}

TEST_F(ListHeaderTest, TheTimersEndWithTheHeader) {
  // Weak pointers, so the test itself does not keep the timers alive.
  std::weak_ptr<platform::Timer> banner = header_->advTimer();
  std::weak_ptr<platform::Timer> clock = header_->clockTimer();
  ASSERT_TRUE(banner.lock()->isValid());
  ASSERT_TRUE(clock.lock()->isValid());
  std::weak_ptr<STTabelViewHeaderView> gone = header_;
  header_.reset();
  EXPECT_TRUE(gone.expired()) << "the timers do not hold the header";
  // Each timer has either been freed or invalidated along with the header.
  EXPECT_TRUE(banner.expired() || !banner.lock()->isValid());
  EXPECT_TRUE(clock.expired() || !clock.lock()->isValid());
  runFor(5);  // nothing fires into the header that has gone
}

TEST_F(ListHeaderTest, TheDefaultNoticeAndThePlaceholders) {
  // Before any reply the notice label shows the default notice.
  EXPECT_EQ(header_->marqueeLabel()->text().value_or(""), kDefaultNotice);
  EXPECT_EQ(header_->marqueeLabel()->tag(), kNoticeLabelTag);
  EXPECT_EQ(header_->imagesCount(), 5u);
  EXPECT_EQ(header_->imagesScrollView()->subviews().size(), 5u);
  // 25 above the base height of 234 when there are no tiles.
  EXPECT_EQ(header_->heavyRecommendLabel()->frame().origin.y, 209);
}

}  // namespace
}  // namespace talvenor::testing
