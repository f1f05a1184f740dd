// The avatar screen and its kit: the picture's geometry, the nickname's
// truncation, the square cut out and handed over, the answers and their
// notices, the reports as the report service got them, and the kit's
// windows.
#include "sdk/PimApi/SetHeadImageViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "peers_fixture.h"
#include "platform/foundation/collections.h"
#include "platform/net/network_reachability.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/driver.h"
#include "platform/ui/window.h"
#include "sdk/PimApi/APIResponse.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/PimApi/SetUserHeaderImageUiKit.h"
#include "support/scoped_environment.h"

namespace talvenor::testing {
namespace {

using platform::Image;
using platform::Point;
using platform::Rect;
using platform::Size;
using Screen = SetHeadImageViewController;

// A picture whose every pixel tells where it is: red and green the low
// bytes of x and y, blue their high bytes.
std::shared_ptr<Image> testPattern(int width, int height, double scale = 1) {
  // The size is multiplied in size_t so that large patterns such as 4000 x 2000 cannot overflow
  // int; there are four bytes per pixel, row after row.
  std::vector<std::uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      pixel[0] = static_cast<std::uint8_t>(x & 0xff);
      pixel[1] = static_cast<std::uint8_t>(y & 0xff);
      // The high nibble holds x's bits above the low byte and the low nibble holds y's, so
      // coordinates up to 4095 decode exactly. For example, x = 637 gives red 125 and a high
      // nibble of 2, which read back as 2 * 256 + 125.
      pixel[2] = static_cast<std::uint8_t>(((x >> 8) << 4) | (y >> 8));
      pixel[3] = 0xff;
    }
  }
  // The scale is passed through, so a pattern with scale 0.1 is ten times larger in points than in
  // pixels.
  return Image::imageWithPixels(width, height, std::move(rgba), scale);
}

// Where a pixel of a test pattern came from.
Point originOf(const Image& image, int x, int y) {
  // This reads the pixel at row-major offset (y * width + x) * 4 and undoes the packing of
  // testPattern, so a square's pixel reports the source pixel it was cut from.
  const std::uint8_t* pixel = &image.rgba()[(static_cast<size_t>(y) * image.pixelWidth() + x) * 4];
  return Point{static_cast<double>(pixel[0] | ((pixel[2] >> 4) << 8)),
               static_cast<double>(pixel[1] | ((pixel[2] & 0x0f) << 8))};
}

// Stands for the sign-in facade: answers the queued sequence numbers (7
// when none is queued) and records what it is handed and asked.
class RecordingOwner final : public setHeadImageDelegate {
 public:
  // Returning nullopt when takesSquares is false records nothing. Otherwise the image, which may
  // be null, and the file name are kept in call order.
  std::optional<std::int32_t> didFinishedSetUserLocalPic(SetHeadImageViewController&,
                                                         const std::shared_ptr<Image>& image,
                                                         const std::string& fileName) override {
    if (!takesSquares) return std::nullopt;
    squares.push_back(image);
    fileNames.push_back(fileName);
    // With the queue empty, every hand-over gets 7. This is why a fresh screen's seq() becomes 7.
    if (answers.empty()) return 7;
    const std::int32_t answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // Every cancel is recorded with its sequence number and always answered true.
  std::optional<bool> didCancelled(std::int32_t seq) override {
    cancelled.push_back(seq);
    return true;
  }

  bool takesSquares = true;
  std::deque<std::int32_t> answers;
  std::vector<std::shared_ptr<Image>> squares;
  std::vector<std::string> fileNames;
  std::vector<std::int32_t> cancelled;
};

// When ret is absent, no JSON body is set at all; this is the "no reply" case below. Otherwise the
// body is {"ret": ret}.
std::shared_ptr<APIResponse> answer(std::int32_t retCode, platform::Value ret) {
  auto response = std::make_shared<APIResponse>();
  response->setRetCode(retCode);
  if (!ret.isAbsent()) response->setJsonResponse(platform::Dictionary::make({{"ret", ret}}));
  return response;
}

class AvatarScreenTest : public PeersTest {
 protected:
  // The application and main screen are reset before the report host is pointed at the fixture's
  // server. Each test therefore starts online, with a fresh owner and no windows from earlier
  // tests.
  void SetUp() override {
    PeersTest::SetUp();
    platform::Application::reset();
    platform::Screen::mainScreen().resetToDefaults();
    environment_.set(PeerHosts::kPimReportHostVariable, server_->origin());
    setOnline(true);
    owner_ = std::make_shared<RecordingOwner>();
  }
  // The screen and window are dropped before the application is reset, and the simulated
  // reachability is cleared so later tests see the real flags.
  void TearDown() override {
    screen_ = nullptr;
    window_ = nullptr;
    platform::Application::reset();
    platform::NetworkReachability::setSimulatedFlags(std::nullopt);
    PeersTest::TearDown();
  }

  static void setOnline(bool online) {
    // Flags of 0 count as unreachable. That is how the offline test makes the screen show the
    // network notice.
    platform::NetworkReachability::setSimulatedFlags(online ? platform::kNetworkReachabilityFlagsReachable : 0);
  }

  // The screen as its own window's root, with the picture given.
  std::shared_ptr<Screen> show(const std::shared_ptr<Image>& picture,
                               std::optional<std::string> nick = std::nullopt) {
    // "101" is the value every report must carry as strValue, as checked in reports(). Each call
    // replaces screen_ and window_, so a test can show several screens in turn.
    screen_ = std::make_shared<Screen>(std::nullopt, owner_, std::string("101"));
    window_ = platform::Window::create(platform::Screen::mainScreen().bounds());
    window_->setRootViewController(screen_);
    window_->makeKeyAndVisible();
    // The nickname is set before the picture, and a null picture leaves the screen waiting with
    // its activity view.
    if (nick) screen_->setNick(nick);
    if (picture) screen_->setImage(picture);
    return screen_;
  }

  // Taps "选取" (or "重试") and lets the hand-over run.
  void choose() {
    // The tap goes by the button's current title, so the same helper works after a failure has
    // retitled it "重试". The assertion fails if no tappable text matches.
    ASSERT_TRUE(platform::Driver().tapText(screen_->selectBtn()->title()));
    runFor(0.02);
  }

  // The notice's text, or "" with none shown.
  std::string noticeText() const {
    // A notice that has been removed from its superview counts as gone. A shown notice with no
    // text reads "(none)", so it cannot be confused with no notice.
    return screen_->notify() && screen_->notify()->superview() ? screen_->notify()->text().value_or("(none)") : "";
  }

  // The action and "elt" of every report, once `count` have arrived,
  // sorted (each travels on a connection of its own).
  std::vector<std::string> reports(size_t count) {
    // EXPECT rather than ASSERT, so a timeout is reported but the reports that did arrive are
    // still returned and compared.
    EXPECT_TRUE(runUntil([&] { return server_->requests().to("/report/report").size() >= count; }));
    std::vector<std::string> seen;
    for (const auto& request : server_->requests().to("/report/report")) {
      // A report without nValue shows as "?". elt is appended only when present.
      std::string line = request.field("nValue").value_or("?");
      if (auto elt = request.field("elt")) line += " elt=" + *elt;
      EXPECT_EQ(request.field("strValue"), "101");
      EXPECT_EQ(request.field("qver"), "ios.SDK.1.8");
      seen.push_back(line);
    }
    // Sorting makes the comparison independent of which connection finished first.
    std::sort(seen.begin(), seen.end());
    return seen;
  }

  VirtualClock clock_;
  ScopedEnvironment environment_;
  std::shared_ptr<RecordingOwner> owner_;
  std::shared_ptr<Screen> screen_;
  std::shared_ptr<platform::Window> window_;
};

// The cases fit these rules: the first zoom is 320 divided by the shorter side; the maximum is
// twice that, or exactly 1 once the minimum is at most 0.5; and the picture is centred over the
// 320-point square that sits 124 points down. For 320 x 480, the zoom is 1, the maximum is 2 and
// the y offset is (480 - 320) / 2 - 124.
TEST_F(AvatarScreenTest, ThePictureIsTakenInFittedUnderTheSquareAndZoomable) {
  struct Case {
    const char* name;
    std::shared_ptr<Image> picture;
    Size taken;      // after intake, in pixels
    Size display;    // the content size at the first zoom
    double minimum;  // the first zoom
    double maximum;
    Point offset;
  };
  const Case cases[] = {
      {"4000 x 2000 is reduced to 2048 x 1024", testPattern(4000, 2000), {2048, 1024}, {640, 320}, 0.3125, 1,
       {160, -124}},
      {"a square 200 x 200", testPattern(200, 200), {200, 200}, {320, 320}, 1.6, 3.2, {0, -124}},
      {"a minimum at most 0.5 gives a maximum of exactly 1", testPattern(1000, 3000, 1), {1000, 3000}, {320, 960},
       0.32, 1, {0, 320 - 124}},
      {"exactly 320 wide", testPattern(320, 480), {320, 480}, {320, 480}, 1, 2, {0, 80 - 124}},
      {"10000 x 10000 points is reduced to 2048 x 2048", testPattern(1000, 1000, 0.1), {2048, 2048}, {320, 320},
       0.15625, 1, {0, -124}},
      {"a single pixel", testPattern(1, 1), {1, 1}, {320, 320}, 320, 640, {0, -124}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case shows a new screen and window, replacing the previous one.
    show(c.picture);
    ASSERT_TRUE(screen_->image());
    // Intake caps the longer side at 2048 and keeps the aspect. It measures in points, so 1000
    // pixels at scale 0.1 (10000 points) come out as 2048 pixels.
    EXPECT_EQ(screen_->image()->pixelWidth(), c.taken.width);
    EXPECT_EQ(screen_->image()->pixelHeight(), c.taken.height);
    const auto& scroll = *screen_->scrollView();
    EXPECT_NEAR(scroll.contentSize().width, c.display.width, 1e-9);
    EXPECT_NEAR(scroll.contentSize().height, c.display.height, 1e-9);
    EXPECT_NEAR(scroll.zoomScale(), c.minimum, 1e-12);
    EXPECT_NEAR(scroll.minimumZoomScale(), c.minimum, 1e-12);
    EXPECT_NEAR(scroll.maximumZoomScale(), c.maximum, 1e-12);
    EXPECT_NEAR(scroll.contentOffset().x, c.offset.x, 1e-9);
    EXPECT_NEAR(scroll.contentOffset().y, c.offset.y, 1e-9);
    // The insets let the picture's edges be scrolled up to the square's edges: 124 above, and 125
    // below and 1 to the right.
    EXPECT_EQ(scroll.contentInset().top, 124);
    EXPECT_EQ(scroll.contentInset().bottom, 125);
    EXPECT_EQ(scroll.contentInset().right, 1);
    // Once a picture is in, the activity view is gone.
    EXPECT_FALSE(screen_->activityView());
  }
}

// On the default 320 x 568 screen, the dimmed bars take 124 points above and below the 320-point
// square. The toolbar fills the top bar's last 55 points, so its label centres at 27.5.
TEST_F(AvatarScreenTest, TheScreenIsLaidOutAroundTheSquare) {
  show(testPattern(640, 640), std::string("小明"));
  const auto& view = *screen_->view();
  EXPECT_EQ(screen_->topView()->frame(), Rect(0, 0, 320, 124));
  EXPECT_EQ(screen_->bottomView()->frame(), Rect(0, 444, 320, 124));
  EXPECT_EQ(screen_->topView()->alpha(), 0.6);
  EXPECT_EQ(screen_->destRectView()->frame(), Rect(0, 124, 320, 320));
  // The square's frame must not take touches, or it would block scrolling the picture beneath it.
  EXPECT_FALSE(screen_->destRectView()->isUserInteractionEnabled());
  EXPECT_EQ(screen_->toolbar()->frame(), Rect(0, 69, 320, 55));
  EXPECT_EQ(screen_->toolbar()->barStyle(), platform::BarStyle::BlackTranslucent);
  EXPECT_EQ(screen_->cancelBtn()->title(), "取消");
  EXPECT_EQ(screen_->cancelBtn()->width(), 60);
  EXPECT_EQ(screen_->cancelBtn()->tintColor(), platform::Color::blackColor());
  EXPECT_EQ(screen_->selectBtn()->title(), "选取");
  EXPECT_EQ(screen_->lable()->text(), "移动和缩放");
  EXPECT_EQ(screen_->lable()->center(), (Point{160, 27.5}));
  // Icon and nickname centred together, 3.5 points apart.
  const Rect icon = screen_->pimImage()->frame();
  const Rect nick = screen_->nickLabel()->frame();
  EXPECT_TRUE(screen_->pimImage()->image());
  EXPECT_EQ(icon.size, (Size{18, 20}));
  EXPECT_EQ(icon.minY(), 25);
  EXPECT_DOUBLE_EQ(nick.minX(), icon.maxX() + 3.5);
  // The icon's left margin equals the nickname's right margin plus 3.5, which is the test's
  // measure of the pair being centred with the gap counted.
  EXPECT_NEAR(icon.minX(), 320 - (nick.maxX() - 3.5), 1e-9);
  EXPECT_TRUE(platform::Application::sharedApplication()->isStatusBarHidden());
  // The orientation mask is compared as the raw value 2, and autorotation is off.
  EXPECT_EQ(screen_->supportedInterfaceOrientations(), 2u);
  EXPECT_FALSE(screen_->shouldAutorotate());
  (void)view;
}

TEST_F(AvatarScreenTest, NicknamesAreCutToTheLimitNeverInsideASurrogatePair) {
  // The cases fit a measure where a Latin letter counts 1, a Chinese character 2 and this emoji 4.
  // A text over 24 is cut to at most 23 and "…" is added: 11 Chinese characters (22) stay while 12
  // (24) would not; 20 letters plus the emoji would make 24, so the emoji goes, but 19 plus the
  // emoji (23) keeps it.
  const std::string emoji = "\xF0\x9F\x98\x80";  // one pair of UTF-16 units
  struct Case {
    const char* name;
    std::optional<std::string> nick;
    std::optional<std::string> shown;
  };
  std::string han12, han13, han11;
  for (int i = 0; i < 13; ++i) {
    if (i < 11) han11 += "名";
    if (i < 12) han12 += "名";
    han13 += "名";
  }
  const Case cases[] = {
      {"30 Latin letters", std::string(30, 'a'), std::string(23, 'a') + "…"},
      {"24 Latin letters fit", std::string(24, 'a'), std::string(24, 'a')},
      {"12 Chinese characters fit", han12, han12},
      {"13 Chinese characters", han13, han11 + "…"},
      {"an emoji at the cut goes whole", std::string(20, 'a') + emoji + "bcd", std::string(20, 'a') + "…"},
      {"an emoji before the cut stays", std::string(19, 'a') + emoji + "bcdef", std::string(19, 'a') + emoji + "…"},
      {"none", std::nullopt, std::nullopt},
      {"empty", std::string(), std::string()},
      {"thousands of characters", std::string(5000, 'x'), std::string(23, 'x') + "…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // It is a static function taking an optional: none gives none and empty gives empty.
    EXPECT_EQ(Screen::stringByIVOSDKTruncateWithDotAtLimit(24, c.nick), c.shown);
  }
  // Broken text (a lone surrogate written out, stray bytes) gives text
  // that is whole again.
  const auto broken = Screen::stringByIVOSDKTruncateWithDotAtLimit(24, std::string(22, 'a') + "\xED\xA0\x80\xFF\xFE" + emoji);
  ASSERT_TRUE(broken);
  // A round trip through UTF-16 that changes nothing shows the cut left no broken sequence behind.
  EXPECT_EQ(platform::fromUtf16(platform::toUtf16(*broken)), *broken);
}

TEST_F(AvatarScreenTest, TheSquareUnderTheFrameIsHandedOver) {
  // 320 divided by 640 gives the zoom of 0.5, and the offset's -124 is the top inset.
  show(testPattern(640, 640));  // zoom 0.5, offset (0, -124)
  choose();
  ASSERT_EQ(owner_->squares.size(), 1u);
  EXPECT_EQ(owner_->fileNames.front(), "pimPic");
  auto square = owner_->squares.front();
  ASSERT_TRUE(square);
  // ((0 + 1) / 0.5, (-124 + 124 + 1) / 0.5, 318 / 0.5, 318 / 0.5)
  EXPECT_EQ(square->pixelWidth(), 636);
  EXPECT_EQ(square->pixelHeight(), 636);
  EXPECT_EQ(originOf(*square, 0, 0), (Point{2, 2}));
  EXPECT_EQ(originOf(*square, 635, 635), (Point{637, 637}));
  // seq is the owner's answer, here its default 7. While it waits, the screen stays busy with the
  // button disabled and the spinner running.
  EXPECT_EQ(screen_->seq(), 7);
  EXPECT_TRUE(screen_->isSetUserPic());
  EXPECT_FALSE(screen_->selectBtn()->isEnabled());
  EXPECT_TRUE(screen_->activityView() && screen_->activityView()->isAnimating());

  // Moved and zoomed in: the square follows.
  screen_->setUserHeadPicResponse(nullptr);
  screen_->scrollView()->setZoomScale(1);
  // At zoom 1, offset (100, -24) gives an origin of (100 + 1, -24 + 124 + 1) = (101, 101) and a
  // side of 318 pixels.
  screen_->scrollView()->setContentOffset(Point{100, -24});
  choose();
  ASSERT_EQ(owner_->squares.size(), 2u);
  square = owner_->squares.back();
  EXPECT_EQ(square->pixelWidth(), 318);
  EXPECT_EQ(originOf(*square, 0, 0), (Point{101, 101}));
}

TEST_F(AvatarScreenTest, AZoomedOutSquareLargerThan640IsResampledTo640) {
  // 2000 is under the 2048 cap, so the zoom is 320 / 2000 = 0.16 and 318 / 0.16 = 1987.5 source
  // pixels. That is more than 640, so the square is scaled down.
  show(testPattern(2000, 2000));  // zoom 0.16: the square's side is 1987.5
  choose();
  ASSERT_EQ(owner_->squares.size(), 1u);
  ASSERT_TRUE(owner_->squares.front());
  EXPECT_EQ(owner_->squares.front()->pixelWidth(), 640);
  EXPECT_EQ(owner_->squares.front()->pixelHeight(), 640);
}

// The first refusal makes the screen hand over again with the centre square, so one tap reaches
// the owner twice.
TEST_F(AvatarScreenTest, AnOwnerRefusingTwiceGetsTheCentreSquareAndLeavesTheButtonEnabled) {
  owner_->answers = {-1, -1};
  show(testPattern(400, 600));
  choose();
  ASSERT_EQ(owner_->squares.size(), 2u);
  const auto& centre = owner_->squares.back();
  ASSERT_TRUE(centre);
  EXPECT_EQ(centre->pixelWidth(), 200);  // the shorter side halved
  // The centre square's origin lies at a quarter of each side: 100 of 400 and 150 of 600.
  EXPECT_EQ(originOf(*centre, 0, 0), (Point{100, 150}));
  EXPECT_TRUE(screen_->selectBtn()->isEnabled());
  EXPECT_EQ(noticeText(), "");
  // After the refusals, seq is the last answer (-1), the button is usable again and no notice is
  // shown.
  EXPECT_EQ(screen_->seq(), -1);
  // Still busy: coming back to the foreground tries again.
  EXPECT_TRUE(screen_->isSetUserPic());
  // Going to the background and back while still busy repeats the hand-over, which this time gets
  // the default answer 7.
  platform::Application::sharedApplication()->resignActive();
  platform::Application::sharedApplication()->becomeActive();
  runFor(0.02);
  EXPECT_EQ(owner_->squares.size(), 3u);
  EXPECT_EQ(screen_->seq(), 7);
}

// Going offline after the screen is shown means the check happens at the tap, not at intake.
TEST_F(AvatarScreenTest, OfflineTheNetworkNoticeShowsAndNothingIsHandedOver) {
  show(testPattern(640, 640));
  setOnline(false);
  choose();
  EXPECT_TRUE(owner_->squares.empty());
  EXPECT_EQ(noticeText(), Screen::kNetworkText);
  // Failure retitles the button "重试" and re-enables it. The busy flag is never set because nothing
  // was handed over.
  EXPECT_EQ(screen_->selectBtn()->title(), "重试");
  EXPECT_TRUE(screen_->selectBtn()->isEnabled());
  EXPECT_FALSE(screen_->isSetUserPic());
  // The notice is gone after 1.2 s, and going offline never cancels the screen.
  runFor(1.2);
  EXPECT_EQ(noticeText(), "");
  EXPECT_TRUE(owner_->cancelled.empty());
}

// An owner answering nullopt leaves the screen with the button disabled and seq at -1, unlike a
// refusal.
TEST_F(AvatarScreenTest, AnOwnerThatTakesNoSquaresLeavesTheButtonDisabled) {
  owner_->takesSquares = false;
  show(testPattern(640, 640));
  choose();
  EXPECT_FALSE(screen_->selectBtn()->isEnabled());
  EXPECT_EQ(screen_->seq(), -1);
}

// Only retCode 0 with ret 0 counts as success. A non-zero retCode or a missing body gives the
// network notice, and any other ret gives the refused notice. Every notice carries a picture.
TEST_F(AvatarScreenTest, EachAnswerShowsItsNoticeAndOnlySuccessClosesTheScreen) {
  struct Case {
    const char* name;
    std::shared_ptr<APIResponse> response;
    std::string notice;
    bool hasPicture;
    const char* report;  // nullptr: none
    bool closes;
  };
  const Case cases[] = {
      {"ret 0", answer(0, platform::Value(0)), Screen::kSuccessText, true, "10658", true},
      {"retCode not 0", answer(1, platform::Value(0)), Screen::kNetworkText, true, "10660", false},
      {"no reply", answer(0, platform::Value()), Screen::kNetworkText, true, "10660", false},
      {"ret 1", answer(0, platform::Value(1)), Screen::kRefusedText, true, "10660", false},
      {"ret not a number", answer(0, platform::Value("x")), Screen::kRefusedText, true, "10660", false},
  };
  size_t reportsSoFar = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owner_->cancelled.clear();
    show(testPattern(640, 640));
    // The baseline is taken after show(), so only reports from this tap and this answer are
    // counted.
    reportsSoFar = server_->requests().to("/report/report").size();
    choose();
    ++reportsSoFar;  // "10655"
    // setViewControllerResponse returns an optional bool; here a missing answer counts as failure.
    ASSERT_TRUE(screen_->setViewControllerResponse(c.response).value_or(false));
    EXPECT_EQ(noticeText(), c.notice);
    EXPECT_EQ(static_cast<bool>(screen_->notify()->image()), c.hasPicture);
    EXPECT_TRUE(screen_->selectBtn()->isEnabled());
    EXPECT_FALSE(screen_->isSetUserPic());
    EXPECT_FALSE(screen_->activityView());
    // The button is always re-enabled, but only success restores the "选取" title; every other
    // answer leaves "重试".
    EXPECT_EQ(screen_->selectBtn()->title(), c.closes ? "选取" : "重试");
    // The notice is still up at 1.0 s and gone at 1.2 s.
    runFor(1.0);
    EXPECT_EQ(noticeText(), c.notice);
    runFor(0.2);  // removed 1.1 s after it showed
    EXPECT_EQ(noticeText(), "");
    // Success closes the screen by cancelling with -1. A failure keeps it open and cancels
    // nothing.
    EXPECT_EQ(owner_->cancelled, c.closes ? std::vector<std::int32_t>{-1} : std::vector<std::int32_t>{});
    const auto got = reports(reportsSoFar + 1);
    EXPECT_NE(std::find(got.begin(), got.end(), c.report), got.end());
    server_->requests().clear();
  }
}

TEST_F(AvatarScreenTest, TinyAndMissingPicturesLeaveTheScreenUsable) {
  // A single-pixel picture still gives a 1-pixel square; the trim of 1 point at zoom 320 is under
  // a pixel.
  show(testPattern(1, 1));
  choose();
  ASSERT_EQ(owner_->squares.size(), 1u);
  ASSERT_TRUE(owner_->squares.front());
  EXPECT_EQ(owner_->squares.front()->pixelWidth(), 1);
  // A screen with no picture keeps its spinner, and tapping hands the owner a null image instead
  // of doing nothing.
  show(nullptr);
  EXPECT_TRUE(screen_->activityView());  // waiting for a picture
  choose();
  EXPECT_EQ(owner_->squares.size(), 2u);
  EXPECT_FALSE(owner_->squares.back());
}

TEST_F(AvatarScreenTest, NoResponseOrResponsesOfTheWrongKindLeaveTheScreenUsable) {
  show(testPattern(640, 640));
  // A null response is refused with false. A ret of the wrong type is taken as an answer and shows
  // the refused notice.
  EXPECT_EQ(screen_->setViewControllerResponse(nullptr), false);
  auto wrongKind = std::make_shared<APIResponse>();
  wrongKind->setJsonResponse(platform::Dictionary::make({{"ret", platform::Array::make({platform::Value(1)})}}));
  EXPECT_EQ(screen_->setViewControllerResponse(wrongKind), true);
  EXPECT_EQ(noticeText(), Screen::kRefusedText);
  // Nick data is accepted only as a non-empty string. A number, an empty string or no dictionary
  // all give false and leave the nick as it was.
  EXPECT_EQ(screen_->setViewControllerData(platform::Dictionary::make({{"nick", 5}})), false);
  EXPECT_EQ(screen_->setViewControllerData(platform::Dictionary::make({{"nick", ""}})), false);
  EXPECT_EQ(screen_->setViewControllerData(nullptr), false);
  EXPECT_EQ(screen_->setViewControllerData(platform::Dictionary::make({{"nick", "阿明"}})), true);
  EXPECT_EQ(screen_->nick(), "阿明");
  // The screen waits for the refused notice to go, then a tap still hands over one square.
  runFor(1.2);
  choose();
  EXPECT_EQ(owner_->squares.size(), 1u);
}

TEST_F(AvatarScreenTest, TheReportsReachTheServiceForEachStep) {
  show(testPattern(640, 640), std::string("阿明"));
  // The 3.7 s that pass before the first tap show up as elt=3 in its report.
  clock_.advance(3.7);
  choose();                                             // 10655 elt=3
  screen_->setUserHeadPicResponse(answer(0, platform::Value(1)));  // 10660
  runFor(1.2);
  choose();                                             // 10657
  screen_->scrollView()->simulateDrag(Point{10, 10});   // 10654
  clock_.advance(2);
  platform::Driver().tapText("取消");                    // 10656 elt=6
  // A memory warning sends the same action and elt as the cancel tap. Each of the two calls
  // reaches the owner's didCancelled, hence the two cancels.
  platform::Application::sharedApplication()->simulateMemoryWarning();  // 10656 again
  EXPECT_EQ(reports(6), (std::vector<std::string>{"10654", "10655 elt=3", "10656 elt=6", "10656 elt=6", "10657",
                                                  "10660"}));
  EXPECT_EQ(owner_->cancelled.size(), 2u);
}

// ---- The kit -------------------------------------------------------------------------

class AvatarKitTest : public AvatarScreenTest {
 protected:
  // The main window is full screen and key. offScreen_ already sits at x = -640, left of the
  // screen. The kit gets the same "101" as the screen tests.
  void SetUp() override {
    AvatarScreenTest::SetUp();
    main_ = platform::Window::create(platform::Screen::mainScreen().bounds());
    main_->setRootViewController(std::make_shared<platform::ViewController>());
    main_->makeKeyAndVisible();
    offScreen_ = platform::Window::create(Rect(-640, 0, 320, 568));
    offScreen_->setHidden(false);
    // The kit is created fresh for each test and dropped before the base teardown resets the
    // application.
    kit_ = std::make_shared<SetUserHeaderImageUiKit>(std::string("101"));
  }
  void TearDown() override {
    kit_ = nullptr;
    AvatarScreenTest::TearDown();
  }

  // This gives the screen only while the kit has a window, and null after doClose.
  std::shared_ptr<SetHeadImageViewController> kitScreen() const {
    return kit_->window() ? std::dynamic_pointer_cast<SetHeadImageViewController>(kit_->window()->rootViewController())
                          : nullptr;
  }

  std::shared_ptr<platform::Window> main_;
  std::shared_ptr<platform::Window> offScreen_;
  std::shared_ptr<SetUserHeaderImageUiKit> kit_;
};

TEST_F(AvatarKitTest, TheKitsWindowMovesTheOthersAsideAndBringsThemBack) {
  // A null picture opens nothing. Once a window is open, a second pop is refused until doClose.
  EXPECT_FALSE(kit_->popSetHeadImageViewWnd(owner_, nullptr, std::nullopt, std::nullopt));
  // The empty file name passed here ends up as "pimPic", as checked below.
  ASSERT_TRUE(kit_->popSetHeadImageViewWnd(owner_, testPattern(640, 640), std::string(""), std::string("阿明")));
  // The main window slides one screen width to the right, while the window already off screen
  // stays where it was.
  EXPECT_EQ(main_->frame().minX(), 320);
  EXPECT_EQ(offScreen_->frame().minX(), -640);
  EXPECT_EQ(platform::Application::sharedApplication()->keyWindow(), kit_->window());
  EXPECT_EQ(kit_->window()->frame(), platform::Screen::mainScreen().bounds());
  EXPECT_EQ(kit_->windowsArray().back(), kit_->window());
  EXPECT_FALSE(kit_->popSetHeadImageViewWnd(owner_, testPattern(10, 10), std::nullopt, std::nullopt));

  auto screen = kitScreen();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->fileName(), "pimPic");
  EXPECT_FALSE(screen->image());
  // The picture is set about 0.01 s after the window opens, and the kit's timer is gone once it
  // has been delivered.
  runFor(0.02);  // the picture arrives 0.01 s later
  EXPECT_TRUE(screen->image());
  EXPECT_EQ(screen->nick(), "阿明");
  EXPECT_FALSE(kit_->timer());

  // The kit forwards data and responses to its screen with the same acceptance rules as the screen
  // itself; the success answer is what adds a report below.
  EXPECT_TRUE(kit_->setViewControllerData(platform::Dictionary::make({{"nick", "小红"}})));
  EXPECT_FALSE(kit_->setViewControllerData(nullptr));
  EXPECT_FALSE(kit_->setViewControllerResponse(nullptr));
  EXPECT_TRUE(kit_->setViewControllerResponse(answer(0, platform::Value(0))));

  // Closing drops the kit's window, slides the main window back to 0 and makes it key again. A new
  // pop then succeeds.
  kit_->doClose();
  EXPECT_FALSE(kit_->window());
  EXPECT_EQ(main_->frame().minX(), 0);
  EXPECT_EQ(offScreen_->frame().minX(), -640);
  EXPECT_EQ(platform::Application::sharedApplication()->keyWindow(), main_);
  EXPECT_TRUE(kit_->popSetHeadImageViewWnd(owner_, testPattern(10, 10), std::nullopt, std::nullopt));
  kit_->doClose();
  // Each pop sends one report, so two opens give two, followed by the three from the answer and
  // the closes.
  EXPECT_EQ(reports(5), (std::vector<std::string>{"10653", "10653", "10658", "10659", "10661"}));
}

TEST_F(AvatarKitTest, APresentedScreenGetsItsPictureAMomentLater) {
  // A null picture yields no screen. A screen asked for this way gets no window of its own and is
  // presented by the caller.
  EXPECT_FALSE(kit_->getHeadImageViewController(owner_, nullptr, std::nullopt, std::nullopt));
  auto screen = kit_->getHeadImageViewController(owner_, testPattern(200, 200), std::string("me.png"), std::nullopt);
  ASSERT_TRUE(screen);
  EXPECT_FALSE(kit_->window());
  main_->rootViewController()->presentViewController(screen, false);
  // The picture has not been set by 0.05 s but has been by 0.11 s, and the given file name is kept
  // instead of "pimPic".
  runFor(0.05);
  EXPECT_FALSE(screen->image());
  runFor(0.06);
  EXPECT_TRUE(screen->image());
  EXPECT_EQ(screen->fileName(), "me.png");
  EXPECT_TRUE(kit_->setViewControllerResponse(answer(0, platform::Value(0))));
  kit_->doClose();
  // doClose also releases a presented screen.
  EXPECT_FALSE(kit_->headImageViewController());
  EXPECT_EQ(reports(2), (std::vector<std::string>{"10653", "10658"}));
}

TEST_F(AvatarKitTest, AMemoryWarningCancelsTheScreen) {
  ASSERT_TRUE(kit_->popSetHeadImageViewWnd(owner_, testPattern(64, 64), std::nullopt, std::nullopt));
  runFor(0.02);
  // A memory warning while the kit's screen is shown cancels it with seq -1, since nothing had
  // been handed over.
  platform::Application::sharedApplication()->simulateMemoryWarning();
  EXPECT_EQ(owner_->cancelled, (std::vector<std::int32_t>{-1}));
}

}  // namespace
}  // namespace talvenor::testing
