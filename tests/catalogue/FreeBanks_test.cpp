// Tomorrow's free banks against the in-process stand-in: the countdown on
// the virtual clock, the description's plate, the tiles (all reachable),
// the cover fitting, opening a bank, leaving, the screen's own request, and
// the home tab's route to the screen.
#include "catalogue/TommorowFreeBooksViewController.h"

#include <gtest/gtest.h>

#include "catalogue/STMainViewController.h"
#include "catalogue/STTabelViewHeaderView.h"
#include "catalogue/VC_ThridType.h"
#include "catalogue/choice_fixture.h"
#include "codec/json/rd_json_categories.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/time_zone.h"
#include "platform/ui/image.h"

namespace talvenor::testing {
namespace {

using platform::Rect;
using serving::CannedReply;
using serving::Knob;

// The free-bank requests of both the screen and the home tab go to this path, so knobs and request
// records are matched by it.
constexpr const char* kFreeBanksPath = "/Virude/ajax/AppFreeEbook.ashx";

// Banks get ids from 41 upward, download counts of 7 times their index and the same size; the
// picture address is empty unless given.
std::string offerJson(int banks, const std::string& description, const std::string& pic = "") {
  std::string entries;
  for (int i = 0; i < banks; ++i) {
    if (i) entries += ",";
    entries += R"({"id":")" + std::to_string(41 + i) + R"(","name":"明日题库)" + std::to_string(i) + R"(","pic":")" +
               pic + R"(","downNum":")" + std::to_string(7 * i) + R"(","size":"2097152"})";
  }
  return R"({"Description":")" + description + R"(","BookInfo":[)" + entries + "]}";
}

// Twelve repeats of a sentence make a text far taller than the plate allows.
std::string longDescription() {
  std::string text;
  for (int i = 0; i < 12; ++i) text += "明天这些题库免费下载，请记得按时来领取。";
  return text;
}

class FreeBanksTest : public ChoiceTest {
 protected:
  void SetUp() override {
    ChoiceTest::SetUp();
    savedZone_ = platform::TimeZone::localTimeZone();
    // The test clock and the screen's countdown are read in GMT, so the hours below mean the same
    // in both; the saved zone is restored in TearDown so other tests are not affected.
    platform::TimeZone::setLocalTimeZone(platform::TimeZone::GMT());
  }
  void TearDown() override {
    if (screen_ && screen_->isViewLoaded()) screen_->view()->removeFromSuperview();
    screen_.reset();
    platform::TimeZone::setLocalTimeZone(savedZone_);
    ChoiceTest::TearDown();
  }
  // The screen with the offer handed over, its view on the root view.
  void open(const std::string& offer) {
    screen_ = std::make_shared<TommorowFreeBooksViewController>();
    screen_->setRootDict(JSONValue(offer));
    root_->addChildViewController(screen_);
    root_->view()->addSubview(screen_->view());
  }
  void clockReads(int hour, int minute, int second) {
    // The clock is moved to the next moment with this time of day, then run for half a tick so the
    // screen's timer fires and rewrites the labels.
    auto date = platform::Calendar::currentCalendar().nextDateWithTime(platform::Date::now(), hour, minute, second);
    ASSERT_TRUE(date);
    platform::Clock::advanceTo(date->timeIntervalSince1970());
    runFor(kClockTickSeconds / 2);
  }
  std::string countdown() const {
    return screen_->dayLabel()->text().value_or("") + " " + screen_->hourLabel()->text().value_or("") + " " +
           screen_->minuteLabel()->text().value_or("") + " " + screen_->secondLabel()->text().value_or("");
  }
  // Serves the given body for the free-bank path the given number of times.
  void answer(std::string body, int times = 1) {
    Knob knob;
    knob.pathPrefix = kFreeBanksPath;
    knob.reply = CannedReply{200, "text/html; charset=utf-8", std::move(body)};
    knob.times = times;
    server_->knobs().add(std::move(knob));
  }

  platform::TimeZone savedZone_ = platform::TimeZone::GMT();
  std::shared_ptr<TommorowFreeBooksViewController> screen_;
};

TEST_F(FreeBanksTest, TheCountdownRunsToNoonOfTheNextDay) {
  open(offerJson(1, "明天"));
  struct Row {
    int hour, minute, second;
    const char* shown;  // days hours minutes seconds
  };
  // The countdown always ends at noon of the day after the clock's day, shown one second under the
  // exact remainder: from 13:30:15, 22:29:45 remain and "0 22 29 44" is shown; at noon itself, the
  // end is a full day away.
  const Row rows[] = {
      {13, 30, 15, "0 22 29 44"}, {0, 0, 0, "1 11 59 59"}, {11, 0, 0, "1 0 59 59"},
      {12, 0, 0, "0 23 59 59"},   {23, 59, 59, "0 12 0 0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shown);
    clockReads(row.hour, row.minute, row.second);
    EXPECT_EQ(countdown(), row.shown);
  }
}

TEST_F(FreeBanksTest, TheDescriptionSitsOnAPlateOfAtMost115Points) {
  open(offerJson(0, longDescription()));
  // The plate stops at 115 points and the label at 95, 20 points less; plate and label are both
  // centred on y 47, here -10.5 + 57.5 and -0.5 + 47.5.
  EXPECT_EQ(screen_->bgImageView()->frame().origin.y, -10.5);
  EXPECT_EQ(screen_->bgImageView()->frame().height(), 115);
  EXPECT_EQ(screen_->contentLabel()->frame().origin.y, -0.5);
  EXPECT_EQ(screen_->contentLabel()->frame().height(), 95);
  EXPECT_EQ(screen_->contentLabel()->text().value_or(""), longDescription());

  // One line of 17 points: a plate of 37.
  screen_->refreshTodayBooks(JSONValue(offerJson(0, "明天免费")));
  // A single line of 17 points gives a plate of 17 + 20 = 37, still centred on y 47: 28.5 + 18.5.
  EXPECT_EQ(screen_->bgImageView()->frame().height(), 37);
  EXPECT_EQ(screen_->bgImageView()->frame().origin.y, 28.5);
  EXPECT_EQ(screen_->contentLabel()->frame().origin.y, 38.5);
  EXPECT_EQ(screen_->contentLabel()->frame().height(), 17);
}

TEST_F(FreeBanksTest, EveryTileCanBeReachedAndEachOpensItsBank) {
  struct Case {
    int banks;
    double contentHeight;
  };
  // Tiles are 119 points high below y 198, and the content is at least 436 high: three tiles need
  // 198 + 357 = 555, while two tiles, at exactly 436, and none both get 436.
  for (const Case& c : {Case{3, 198 + 3 * 119}, Case{2, 436}, Case{0, 436}}) {
    SCOPED_TRACE(c.banks);
    open(offerJson(c.banks, "明天"));
    ASSERT_EQ(screen_->tiles().size(), static_cast<std::size_t>(c.banks));
    for (int i = 0; i < c.banks; ++i) {
      const auto& tile = screen_->tiles()[i];
      EXPECT_EQ(tile->frame(), Rect(0, 198 + 119 * i, 320, 119));
      EXPECT_LE(tile->frame().maxY(), screen_->bgScrollView()->contentSize().height) << "tile " << i << " reachable";
      EXPECT_TRUE(tile->freeGetLabel()->isHidden());
      EXPECT_TRUE(tile->freeGetBookImageView()->isHidden());
      // Each tile's button is tagged 879 plus its index, so the tap handler can find the bank by
      // index.
      EXPECT_EQ(tile->freeGetBookBtn()->tag(), 879 + i);
      EXPECT_EQ(tile->bookNameLabel()->attributedText().string(), "[3Zor]明日题库" + std::to_string(i) + "[免费下载]");
    }
    EXPECT_EQ(screen_->bgScrollView()->contentSize().height, c.contentHeight);
    screen_->view()->removeFromSuperview();
  }

  open(offerJson(3, "明天"));
  // The second tile carries id 42 and name index 1, and its bank opens as a child detail page.
  tap(screen_->tiles()[1]->freeGetBookBtn());
  std::shared_ptr<VC_ThridType> detail;
  for (const auto& child : screen_->childViewControllers()) {
    if (auto page = std::dynamic_pointer_cast<VC_ThridType>(child)) detail = page;
  }
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->str_questionID, "42");
  EXPECT_EQ(detail->str_tittle, "明日题库1");
}

TEST_F(FreeBanksTest, ACoverIsFittedIntoA105PointSquare) {
  Knob cover;
  cover.pathPrefix = "/covers/tall.png";
  // A 50 by 100 image served as PNG at the cover's address.
  const platform::Data png = *platform::ImagePNGRepresentation(
      *platform::Image::imageWithPixels(50, 100, std::vector<std::uint8_t>(50 * 100 * 4, 200)));
  cover.reply = CannedReply{200, "image/png", std::string(png.begin(), png.end())};
  server_->knobs().add(std::move(cover));
  open(offerJson(1, "明天", server_->origin() + "/covers/tall.png"));
  auto image = screen_->tiles()[0]->bookImageView();
  // The cover arrives asynchronously, so the frame is checked only once the image is set.
  ASSERT_TRUE(runUntil([&] { return image->image() != nullptr; }));
  const platform::Point corner = STTableViewHeaderView_BookView::coverCorner();
  // A 50 by 100 cover is scaled by 1.05 to 52.5 by 105 and centred across the 105-point square,
  // (105 - 52.5) / 2 = 26.25 in from its corner.
  EXPECT_EQ(image->frame(), Rect(corner.x + 26.25, corner.y, 52.5, 105));
}

TEST_F(FreeBanksTest, LeavingStopsTheTimerAndTheScreenGoes) {
  open(offerJson(1, "明天"));
  std::weak_ptr<platform::Timer> timer = screen_->myTimer();
  ASSERT_TRUE(timer.lock()->isValid());
  platform::Button back;
  screen_->leftBtnPressed(back);
  EXPECT_TRUE(screen_->isRelease());
  // Leaving invalidates the timer or lets it go, so it can no longer fire on a screen that has
  // left.
  EXPECT_FALSE(timer.lock() && timer.lock()->isValid());
  std::weak_ptr<TommorowFreeBooksViewController> gone = screen_;
  settle();
  screen_.reset();
  // Expiry after settling shows that no timer or pending work still holds the screen.
  EXPECT_TRUE(gone.expired()) << "nothing holds the screen once it has left";
}

TEST_F(FreeBanksTest, AnEmptyOfferShowsTheFirstTextAndTheCountdownRuns) {
  // An empty object, an array, and a BookInfo that is not a list all give no tiles, while the
  // countdown still runs.
  for (const char* offer : {"{}", "[1,2]", R"({"BookInfo":"none"})"}) {
    SCOPED_TRACE(offer);
    open(offer);
    EXPECT_TRUE(screen_->tiles().empty());
    clockReads(13, 30, 15);
    EXPECT_EQ(countdown(), "0 22 29 44");
    screen_->view()->removeFromSuperview();
  }
  open("{}");
  EXPECT_NE(screen_->contentLabel()->text().value_or("").find("每天限免两本书"), std::string::npos);
}

TEST_F(FreeBanksTest, ItsOwnRequestShowsTheOfferOrAMessage) {
  open("{}");
  answer(R"({"query":{"run_number":1},"AppFreeEbook":)" + offerJson(2, "后天") + "}");
  screen_->getTodayFreeBooks();
  // The loading overlay shows while the request is pending and is gone once the reply is shown.
  EXPECT_TRUE(loadingOverlay(root_->view()));
  ASSERT_TRUE(runUntil([&] { return screen_->tiles().size() == 2; }));
  EXPECT_FALSE(loadingOverlay(root_->view()));
  const auto sent = server_->requests().to(kFreeBanksPath);
  ASSERT_EQ(sent.size(), 1u);
  // The screen's own request sends SpecialType 2; the home tab's route sends 1.
  EXPECT_EQ(sent[0].field("SpecialType"), "2");
  EXPECT_EQ(sent[0].field("Terrace"), "1");
  EXPECT_EQ(sent[0].field("time"), "2");

  Knob refused;
  refused.pathPrefix = kFreeBanksPath;
  // The connection is dropped before any byte of a reply, which shows the network failure message.
  refused.dropAfterBytes = 0;
  server_->knobs().add(std::move(refused));
  screen_->getTodayFreeBooks();
  ASSERT_TRUE(runUntil([&] { return !loadingOverlay(root_->view()); }));
  settle();
  EXPECT_EQ(takeMessage(), "网络连接失败！请检查网络连接情况！");
  // The refusing knob has no limit on its uses, so it is cleared to let the delayed reply below be
  // served.
  server_->knobs().clear();

  // A reply after the user has left is dropped.
  Knob late;
  late.pathPrefix = kFreeBanksPath;
  late.delay = std::chrono::milliseconds(200);
  late.reply = CannedReply{200, "text/html", R"({"query":{"run_number":1},"AppFreeEbook":)" + offerJson(3, "晚") + "}"};
  server_->knobs().add(std::move(late));
  screen_->getTodayFreeBooks();
  platform::Button back;
  screen_->leftBtnPressed(back);
  ASSERT_TRUE(runUntil([&] { return !loadingOverlay(root_->view()); }));
  settle();
  // The late reply is dropped: the two tiles of the earlier reply stay and no message is shown.
  EXPECT_EQ(screen_->tiles().size(), 2u);
  EXPECT_EQ(takeMessage(), "");
}

class TomorrowRouteTest : public ChoiceTest {
 protected:
  void TearDown() override {
    if (home_) home_->view()->removeFromSuperview();
    home_.reset();
    ChoiceTest::TearDown();
  }
  std::shared_ptr<TommorowFreeBooksViewController> pushedScreen() const {
    for (const auto& child : home_->childViewControllers()) {
      if (auto screen = std::dynamic_pointer_cast<TommorowFreeBooksViewController>(child)) return screen;
    }
    return nullptr;
  }
  std::shared_ptr<STMainViewController> home_;
};

TEST_F(TomorrowRouteTest, TheHomeTabFetchesTomorrowsOfferAndPushesTheScreen) {
  // Marking the chooser as shown keeps it from opening over the home tab.
  platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(std::string(kChooserShownValue)),
                                                           kIsFirstLoadingDefaultsKey);
  home_ = std::make_shared<STMainViewController>();
  root_->addChildViewController(home_);
  root_->view()->addSubview(home_->view());
  // The home tab asks for the free banks as it loads; that request is awaited and then cleared so
  // the count below holds only the route's own request.
  ASSERT_TRUE(runUntil([&] { return !server_->requests().to(kFreeBanksPath).empty(); }));
  settle();
  server_->requests().clear();

  home_->gotoTommorowFreeBooksController();
  auto overlay = loadingOverlay(root_->view());
  ASSERT_TRUE(overlay);
  ASSERT_TRUE(runUntil([&] { return pushedScreen() != nullptr; }));
  EXPECT_FALSE(loadingOverlay(root_->view()));
  const auto sent = server_->requests().to(kFreeBanksPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].fields, (serving::RecordedRequest::Pairs{{"SpecialType", "1"}, {"Terrace", "1"}, {"time", "2"}}));
  settle();
  auto screen = pushedScreen();
  EXPECT_FALSE(screen->tiles().empty()) << "the stand-in's offer for tomorrow is shown";

  // A web host that cannot be reached: no screen, the message.
  screen->view()->removeFromSuperview();
  screen->removeFromParentViewController();
  // Port 1 on the local host refuses connections; the variable is unset right after the call, so
  // the host is read when the request starts.
  setenv("TALVENOR_WEB_SITE_HOST", "http://127.0.0.1:1", 1);
  home_->gotoTommorowFreeBooksController();
  unsetenv("TALVENOR_WEB_SITE_HOST");
  ASSERT_TRUE(runUntil([&] { return !loadingOverlay(root_->view()); }));
  EXPECT_FALSE(pushedScreen());
  // The message appears a little after the overlay goes, so it is awaited.
  ASSERT_TRUE(runUntil([] { return !shownMessage().empty(); }));  // shown a moment later
  EXPECT_EQ(shownMessage(), "网络连接失败！请检查网络连接情况！");
}

}  // namespace
}  // namespace talvenor::testing
