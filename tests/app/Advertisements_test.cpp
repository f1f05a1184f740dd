// Advertisements on the virtual clock: the list reply, minute-based
// scheduling, the shown count per advertisement, one overlay at a time,
// the limits, the stored fallback, the overlay's layout and the links it
// opens.
#include <gtest/gtest.h>

#include "app/TemporaryAccount.h"
#include "codec/json/rd_json_categories.h"
#include "launch_fixture.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/format.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/window.h"
#include "store/TalvenorClient.h"
#include "ui/RemoteImageManager.h"

namespace talvenor::testing {
namespace {

using platform::Dictionary;
using platform::Value;

// The list request's path; a knob on it answers every advertisement list the launch asks for.
constexpr const char* kAdvPath = "/index.php/Admin/index/adv";

// Every test starts with a stored user id of "42", which makes the launch skip the
// temporary-account registration, and with "NOT" stored under the first-launch defaults key.
class AdvertisementsTest : public LaunchTest {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    TalvenorClient::setUserinfo(Dictionary::make({{"user_id", Value("42")}}));
    platform::UserDefaults::standardUserDefaults()->setObject(Value("NOT"), kIsFirstDefaultsKey);
    // The picture every record points at; `record` puts it first in "PI_Content".
    imageURL_ = server_->origin() + "/images/adv/adv1.png";
  }

  // One list entry as JSON text. "PI_Sum" and "PI_DateInterval" are spliced without quotes, so
  // callers pass JSON values ("0", "\"soon\"", "null"). "PI_Content" joins the picture URL and the
  // link target with a comma. For example, record("5", "false|2", "0", "30") asks for a first
  // showing two minutes after launch and then one every 30 minutes.
  std::string record(const std::string& id, const std::string& pushDate, const std::string& sum,
                     const std::string& interval, const std::string& target = "http://example.test/page") const {
    return platform::format(R"({"PI_id":"%@","PI_Brand":0,"PI_PushDate":"%@","PI_Sum":%@,"PI_DateInterval":%@,)"
                            R"("PI_Content":"%@,%@"})",
                            id, pushDate, sum, interval, imageURL_, target);
  }

  // The knob has no `times` limit, so every GET of the list gets this reply. The records are
  // wrapped as {"status":1,"data":[...]}.
  void serveList(const std::string& records) {
    standin::Knob knob;
    knob.method = "GET";
    knob.pathPrefix = kAdvPath;
    knob.reply = standin::CannedReply{200, "application/json", R"({"status":1,"data":[)" + records + "]}"};
    server_->knobs().add(knob);
  }

  // Puts the advertisement picture in the memory cache.
  void cacheImage() {
    // The download can call back more than once. Only a call with `finished` set ends the wait.
    // The memory-only option leaves the picture where a tick can show it at once;
    // AnImageNotInMemoryIsShownAtALaterTick covers the other case.
    bool done = false;
    std::shared_ptr<platform::Image> image;
    RemoteImageManager::sharedManager()->downloadWithURL(
        imageURL_, RemoteImageOptions::CacheMemoryOnly, {},
        [&](std::shared_ptr<platform::Image> delivered, platform::ErrorRef, RemoteImageCacheType, bool finished) {
          image = std::move(delivered);
          done = finished;
        });
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_TRUE(image);
  }

  // Launches and waits until the delegate's list holds exactly `records` entries, so every record
  // has been read before the clock moves.
  void launchAndReadList(std::size_t records) {
    ASSERT_TRUE(app()->launch());
    ASSERT_TRUE(runUntil([&] {
      auto list = delegate_->arr_Advertising();
      return list && list->count() == records;
    }));
  }

  // A shown advertisement adds two window children, a dimming view and a container, so the tests
  // wait for 2 and expect 0 once it is closed.
  int overlays() const {
    int n = 0;
    for (const auto& view : delegate_->window()->subviews()) {
      n += view->tag() == kAdvertContainerTag || view->tag() == kAdvertDimmingTag;
    }
    return n;
  }
  // The window's own child with the tag: loading overlays deeper in the
  // window share the container's tag.
  std::shared_ptr<platform::View> windowChild(int tag) const {
    for (const auto& view : delegate_->window()->subviews()) {
      if (view->tag() == tag) return view;
    }
    return nullptr;
  }

  // Reads back the stored "PI_SUM" as text, or "(none)" when the advertisement has no stored
  // record. Tests compare it with `shownCount`.
  std::string storedCount(const std::string& id) const {
    auto stored = TalvenorClient::readAdverinfowith(id);
    return stored ? platform::format("%@", stored->objectForKey("PI_SUM")) : "(none)";
  }

  std::string imageURL_;
};

TEST_F(AdvertisementsTest, FirstAttemptAfterItsMinutesThenEveryIntervalUpToTheLimit) {
  VirtualClock clock;
  cacheImage();
  serveList(record("5", "false|2", "0", "30"));
  launchAndReadList(1);

  // With "false|2" the first attempt falls at 120 s. At 119 s, `runFor(0)` fires whatever is due
  // and nothing may show yet.
  clock.advance(119);
  runFor(0);
  EXPECT_EQ(overlays(), 0);
  // The last second reaches 120 s, and the overlay appears with a count of 1, both in memory and
  // on disk.
  clock.advance(1);
  ASSERT_TRUE(runUntil([&] { return overlays() == 2; }));
  EXPECT_EQ(delegate_->shownCount("5"), 1);
  EXPECT_EQ(storedCount("5"), "1");
  EXPECT_TRUE(delegate_->hasRepeatingTimer("5"));

  // Closing removes both views.
  delegate_->CloseWebView();
  EXPECT_EQ(overlays(), 0);
  // "PI_Sum" 0: shown once; the next tick empties the stored count and the
  // timer stops.
  clock.advance(30 * 60);
  runUntil([&] { return !delegate_->hasRepeatingTimer("5"); });
  EXPECT_EQ(overlays(), 0);
  EXPECT_FALSE(delegate_->hasRepeatingTimer("5"));
  auto stored = TalvenorClient::readAdverinfowith("5");
  EXPECT_TRUE(!stored || stored->count() == 0);
}

// adv2.png is not in the memory cache, so the first attempt at 60 s ("false|1") can only start its
// download. The repeating timer still exists, but nothing shows and the count stays 0.
TEST_F(AdvertisementsTest, AnImageNotInMemoryIsShownAtALaterTick) {
  VirtualClock clock;
  imageURL_ = server_->origin() + "/images/adv/adv2.png";
  serveList(record("6", "false|1", "3", "10"));
  launchAndReadList(1);
  clock.advance(60);
  runUntil([&] { return delegate_->hasRepeatingTimer("6"); });
  EXPECT_EQ(overlays(), 0);
  EXPECT_EQ(delegate_->shownCount("6"), 0);
  // The download started by the first attempt fills the memory cache. The
  // probe reads the cache itself: a probe that loaded the URL could leave a
  // download of its own in flight, which the clock's jump below would time
  // out, marking the URL as failed and so never shown.
  auto manager = RemoteImageManager::sharedManager();
  const std::string key = manager->cacheKeyForURL(*platform::URL::URLWithString(imageURL_));
  ASSERT_TRUE(runUntil([&] { return manager->imageCache()->imageFromMemoryCacheForKey(key) != nullptr; }));
  ASSERT_TRUE(runUntil([&] { return !manager->isRunning(); }));
  // One interval of 10 minutes later, the picture is in memory and the tick shows it.
  clock.advance(10 * 60);
  ASSERT_TRUE(runUntil([&] { return overlays() == 2; }));
  EXPECT_EQ(delegate_->shownCount("6"), 1);
}

// Both advertisements fall due in the same minute, yet only one overlay shows, so the two counts
// add up to 1. Which of the two shows is not fixed, so the later loop checks each stored count
// against that advertisement's own count.
TEST_F(AdvertisementsTest, OneOverlayAtATimeAndCountsPerAdvertisement) {
  VirtualClock clock;
  cacheImage();
  serveList(record("7", "false|1", "5", "30") + "," + record("8", "false|1", "5", "30"));
  launchAndReadList(2);
  clock.advance(60);
  ASSERT_TRUE(runUntil([&] { return delegate_->hasRepeatingTimer("7") && delegate_->hasRepeatingTimer("8"); }));
  EXPECT_EQ(overlays(), 2);
  EXPECT_EQ(delegate_->shownCount("7") + delegate_->shownCount("8"), 1);
  delegate_->CloseWebView();
  clock.advance(30 * 60);
  ASSERT_TRUE(runUntil([&] { return overlays() == 2; }));
  // Each advertisement keeps its own count; one never shown stores none.
  EXPECT_EQ(delegate_->shownCount("7") + delegate_->shownCount("8"), 2);
  for (const char* id : {"7", "8"}) {
    const int shown = delegate_->shownCount(id);
    EXPECT_EQ(storedCount(id), shown ? platform::format("%d", shown) : "(none)");
  }
}

// The intervals are zero, an empty string, text that is not a number, and null. Each record is
// otherwise valid, but none of them gets a repeating timer or an overlay.
TEST_F(AdvertisementsTest, RecordsWithoutAUsableIntervalAreSkipped) {
  VirtualClock clock;
  cacheImage();
  const char* intervals[] = {"0", "\"\"", "\"soon\"", "null"};
  std::string records;
  for (int i = 0; i < 4; ++i) {
    if (i) records += ",";
    records += record(std::to_string(20 + i), "false|1", "5", intervals[i]);
  }
  serveList(records);
  launchAndReadList(4);
  clock.advance(60);
  runFor(0);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(intervals[i]);
    EXPECT_FALSE(delegate_->hasRepeatingTimer(std::to_string(20 + i)));
  }
  EXPECT_EQ(overlays(), 0);
}

// `CreateTimer` shows a cached advertisement at once. `OPenTheURl` then opens its target, and only
// http and https targets add to the opened URLs.
TEST_F(AdvertisementsTest, OnlyWebLinksAreOpened) {
  VirtualClock clock;
  cacheImage();
  struct Case {
    const char* target;
    bool opened;
  };
  const Case cases[] = {
      {"http://example.test/a", true}, {"https://example.test/b", true}, {"tel:123", false}, {"otherapp://run", false}};
  ASSERT_TRUE(app()->launch());
  int id = 30;
  std::size_t expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // Removes the previous case's overlay, so each case starts from none. Fresh ids 30 to 33 keep
    // the cases' counts apart.
    delegate_->CloseWebView();
    delegate_->CreateTimer(JSONValue(record(std::to_string(id++), "false|1", "5", "30", c.target)));
    ASSERT_EQ(overlays(), 2);
    delegate_->OPenTheURl();
    expected += c.opened;
    EXPECT_EQ(app()->openedURLs().size(), expected);
  }
}

// The stored record already has a count of "1". When the list request fails, the fallback shows
// the record, which raises the count to 2 in memory and on disk.
TEST_F(AdvertisementsTest, AFailedListFallsBackToStoredRecordsWithoutASecondTimer) {
  VirtualClock clock;
  cacheImage();
  auto stored = JSONValue(record("9", "false|1", "5", "30"));
  TalvenorClient::setadverinfo(Dictionary::make({{"PI_SUM", Value("1")}, {"adver", stored}}), "9");
  // `dropAfterBytes` 0 drops the connection, so the request fails in transport instead of
  // receiving the 500 page.
  auto knob = standin::Knob::errorPage(kAdvPath, 500);
  knob.dropAfterBytes = 0;
  server_->knobs().add(knob);
  ASSERT_TRUE(app()->launch());
  ASSERT_TRUE(runUntil([&] { return delegate_->hasRepeatingTimer("9"); }));
  EXPECT_EQ(delegate_->shownCount("9"), 2);
  EXPECT_EQ(storedCount("9"), "2");
  EXPECT_EQ(delegate_->repeatingTimerCount("9"), 1);
  // A second failure does not start another timer for it.
  delegate_->requestFailed(*delegate_->getAds_request());
  EXPECT_EQ(delegate_->repeatingTimerCount("9"), 1);
  EXPECT_EQ(delegate_->arr_Advertising()->count(), 2u);
}

// Only files for real advertisement records may enter the list, so it must end with the single
// record "9".
TEST_F(AdvertisementsTest, TheFallbackReadsOnlyAdvertisementRecords) {
  VirtualClock clock;
  cacheImage();
  const std::string documents = sandbox_.documents();
  TalvenorClient::setadverinfo(
      Dictionary::make({{"PI_SUM", Value("0")}, {"adver", JSONValue(record("9", "false|1", "5", "30"))}}), "9");
  // The sign-in screens' remembered login shares the "adver" prefix; even
  // one shaped like an advertisement is not one.
  TalvenorClient::setadverinfo(
      Dictionary::make({{"PI_SUM", Value("0")}, {"adver", JSONValue(record("Loginauto", "false|1", "5", "30"))}}),
      "Loginauto");
  // `setadverinfo` with id "Loginauto" writes adverLoginauto.plist, the same "adver" file prefix
  // that advertisement records use.
  ASSERT_TRUE(platform::FileManager::defaultManager().fileExistsAtPath(documents + "/adverLoginauto.plist"));
  // A stored count that is not a property list is passed over.
  const std::string garbage = "{\"PI_id\": 12";
  ASSERT_TRUE(platform::FileManager::defaultManager().writeData(platform::Data(garbage.begin(), garbage.end()),
                                                                documents + "/adver12.plist", true));
  // Fails the list request so the launch takes the stored fallback.
  auto knob = standin::Knob::errorPage(kAdvPath, 500);
  knob.dropAfterBytes = 0;
  server_->knobs().add(knob);
  ASSERT_TRUE(app()->launch());
  ASSERT_TRUE(runUntil([&] { return delegate_->hasRepeatingTimer("9"); }));
  runFor(0);
  ASSERT_TRUE(delegate_->arr_Advertising());
  EXPECT_EQ(delegate_->arr_Advertising()->count(), 1u);
  EXPECT_EQ(delegate_->repeatingTimerCount("Loginauto"), 0);
  EXPECT_EQ(delegate_->repeatingTimerCount("12"), 0);
  EXPECT_EQ(delegate_->shownCount("Loginauto"), 0);
}

// With no stored user the launch registers first. The registration fails, and the stored
// advertisement "9" must not be scheduled.
TEST_F(AdvertisementsTest, AFailedRegistrationDoesNotFallBack) {
  VirtualClock clock;
  TalvenorClient::clearUserInfo();
  auto stored = JSONValue(record("9", "false|1", "5", "30"));
  TalvenorClient::setadverinfo(Dictionary::make({{"PI_SUM", Value("1")}, {"adver", stored}}), "9");
  auto knob = standin::Knob::errorPage("/app/MobileUserReg.ashx", 500);
  knob.dropAfterBytes = 0;
  server_->knobs().add(knob);
  ASSERT_TRUE(app()->launch());
  // A reported retry delay of 2 marks the first failed attempt. The next wait shows that the list
  // exists without the fallback having started a timer.
  ASSERT_TRUE(runUntil([&] { return delegate_->temporaryAccount()->nextRetryDelay() == 2; }));
  ASSERT_TRUE(runUntil([&] { return delegate_->arr_Advertising() != nullptr; }));
  EXPECT_FALSE(delegate_->hasRepeatingTimer("9"));
}

// On a 320×480 screen, the dimming view and the container cover the whole screen, and the dimming
// view has alpha 0.6. The picture is centred in 320×460. The close button is 30×30, 5 points right
// of the picture's width and 15 above its top. For a 280×150 picture that gives an image frame of
// (20, 155, 280, 150) and a button at (285, 140).
TEST_F(AdvertisementsTest, TheOverlayCoversTheSmallScreenWithTheImageCentred) {
  VirtualClock clock;
  platform::Screen::mainScreen().setSize(platform::Size{320, 480});
  cacheImage();
  ASSERT_TRUE(app()->launch());
  delegate_->CreateTimer(JSONValue(record("40", "false|1", "5", "30")));
  ASSERT_EQ(overlays(), 2);
  auto dimming = windowChild(kAdvertDimmingTag);
  auto container = windowChild(kAdvertContainerTag);
  EXPECT_EQ(dimming->frame(), platform::Rect(0, 0, 320, 480));
  EXPECT_DOUBLE_EQ(dimming->alpha(), 0.6);
  EXPECT_EQ(container->frame(), platform::Rect(0, 0, 320, 480));
  ASSERT_EQ(container->subviews().size(), 2u);
  auto image = std::dynamic_pointer_cast<platform::ImageView>(container->subviews()[0]);
  ASSERT_TRUE(image && image->image());
  const platform::Size shown = AppDelegate::updateTheImageSize(*image->image());
  const platform::Rect frame((320 - shown.width) / 2, (460 - shown.height) / 2, shown.width, shown.height);
  EXPECT_EQ(image->frame(), frame);
  EXPECT_EQ(container->subviews()[1]->frame(), platform::Rect(shown.width + 5, frame.origin.y - 15, 30, 30));
}

// On the small screen the 560×300 picture is halved to 280×150, and the 100×400 one is enlarged by
// 1.05 to 105×420. At the default screen size the same tall picture becomes 127×508.
TEST(AdvertisementLayoutTest, ImagesFitTheirBoxOnBothScreens) {
  platform::Screen::mainScreen().setSize(platform::Size{320, 480});
  auto wide = platform::Image::imageWithPixels(560, 300, std::vector<std::uint8_t>(560 * 300 * 4, 0xff));
  EXPECT_EQ(AppDelegate::updateTheImageSize(*wide), (platform::Size{280, 150}));
  auto tall = platform::Image::imageWithPixels(100, 400, std::vector<std::uint8_t>(100 * 400 * 4, 0xff));
  EXPECT_EQ(AppDelegate::updateTheImageSize(*tall), (platform::Size{105, 420}));
  // Restores the default screen size before the third check.
  platform::Screen::mainScreen().resetToDefaults();
  EXPECT_EQ(AppDelegate::updateTheImageSize(*tall), (platform::Size{127, 508}));
}

}  // namespace
}  // namespace talvenor::testing
