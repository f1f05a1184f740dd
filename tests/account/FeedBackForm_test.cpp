// The feedback form: the recent screenshots it offers from the photo
// library, attaching and detaching from the strip and the picker with the
// five-picture limit, library pictures past the image limits, the send and
// its outcomes against the stand-in, enlarging a picture, the two layouts
// and leaving.
#include <gtest/gtest.h>

#include "account/IssueFeedBackViewController.h"
#include "account/account_fixture.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/locale.h"
#include "account/IssueFeedBackPost.h"
#include "codec/image/image_decoding.h"
#include "net/WireHTTPRequest.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread.h"
#include "platform/ui/driver.h"
#include "platform/ui/photo_library.h"
#include "platform/ui/screen_dump.h"
#include "platform/ui/scroll_view.h"
#include "store/TalvenorClient.h"
#include "support/hostile_images.h"

namespace talvenor::testing {
namespace {

using platform::Date;
using platform::PhotoLibrary;
using platform::PictureOptions;
using platform::Rect;

constexpr const char* kFeedbackPath = "/virude/Ajax/AppManagement.ashx";
constexpr const char* kTallNib = "IssueFeedBackViewController";
constexpr const char* kShortNib = "IssueFeedBackViewController-4";
// Thumbnails of the tall layout: (300 - 20) / 5 wide, the strip's 60 high,
// one every 61 points.
constexpr double kThumbnail = 56;
constexpr double kStep = 61;

class FeedBackFormTest : public AccountTest {
 protected:
  ~FeedBackFormTest() override { platform::Locale::setPreferredLanguages({"en"}); }

  // A screenshot taken `age` seconds ago whose width tells it apart.
  static platform::URL screenshot(int width, double age, PictureOptions options = {}) {
    return PhotoLibrary::addPicture(PhotoLibrary::generatedPicture(width, 20, static_cast<unsigned>(width)),
                                    Date::now().dateByAddingTimeInterval(-age), options);
  }

  // Opens the form and waits for its first read of the screenshots.
  std::shared_ptr<IssueFeedBackViewController> openForm(const char* nib = kTallNib) {
    auto screen = open(std::make_shared<IssueFeedBackViewController>(nib));
    EXPECT_TRUE(runUntil([&] { return readDone(*screen, 1); }));
    return screen;
  }
  // Whether `reads` reads have begun and the last one has placed and
  // received everything it found.
  static bool readDone(const IssueFeedBackViewController& screen, unsigned reads) {
    return screen.screenshotReads() >= reads && !screen.isReadingScreenshots();
  }
  // The transient message on the window now, "" when none shows.
  std::string shownMessage() const {
    auto message = std::dynamic_pointer_cast<STProgressView>(window_->viewWithTag(kMessageIndicatorTag));
    return message ? message->myLabel()->text().value_or("") : "";
  }
  static void removeMessages() { Unity::removeSTPFromSuperview(); }

  // The image views of a strip, in order.
  static std::vector<std::shared_ptr<platform::ImageView>> strip(platform::View& view) {
    std::vector<std::shared_ptr<platform::ImageView>> images;
    for (const auto& subview : view.subviews()) {
      if (auto image = std::dynamic_pointer_cast<platform::ImageView>(subview)) images.push_back(image);
    }
    return images;
  }
  static std::vector<int> widths(const std::vector<std::shared_ptr<platform::Image>>& pictures) {
    std::vector<int> found;
    for (const auto& picture : pictures) found.push_back(picture ? picture->pixelWidth() : 0);
    return found;
  }
  // The screenshot strip as "width@tag" from left to right; "-@tag" for an
  // empty place.
  static std::vector<std::string> offered(IssueFeedBackViewController& screen) {
    std::vector<std::string> found;
    for (const auto& image : strip(*screen.addFromScreenView)) {
      found.push_back((image->image() ? std::to_string(image->image()->pixelWidth()) : "-") + "@" +
                      std::to_string(image->tag()));
    }
    return found;
  }

  // Runs the read again and waits for it.
  static void reread(IssueFeedBackViewController& screen) {
    const unsigned reads = screen.screenshotReads() + 1;
    screen.readPicturesInfoFromPhone();
    ASSERT_TRUE(runUntil([&] { return readDone(screen, reads); }));
  }
};

TEST_F(FeedBackFormTest, TheStripOffersTheRecentScreenshotsOfTheSavedPhotos) {
  platform::Clock::setVirtual(true);
  struct Case {
    const char* name;
    std::function<void()> fill;
    std::vector<int> offered;  // widths, left to right
    std::vector<std::string> languages = {"en"};
  };
  const Case cases[] = {
      {"30, 119 and 121 s old", [] { screenshot(101, 30); screenshot(102, 119); screenshot(103, 121); }, {101, 102}},
      {"seven recent: the first five met",
       [] {
         for (int i = 0; i < 7; ++i) screenshot(101 + i, 10);
       },
       {101, 102, 103, 104, 105}},
      {"a device in Chinese", [] { screenshot(101, 10); }, {101}, {"zh-Hans"}},
      {"albums and videos are not offered",
       [] {
         screenshot(101, 10, PictureOptions{"Holiday", false, 0});
         screenshot(102, 10, PictureOptions{"", true, 0});
         screenshot(103, 10);
       },
       {103}},
      {"assets without an image, a date or pixels are skipped",
       [] {
         PhotoLibrary::addPicture(nullptr, Date::now());
         PhotoLibrary::addPicture(PhotoLibrary::generatedPicture(8, 8, 1), std::nullopt);
         PhotoLibrary::addPicture(platform::Image::imageWithPixels(0, 0, {}), Date::now());
         screenshot(104, 10);
       },
       {104}},
      {"nothing recent", [] { screenshot(101, 500); }, {}},
  };
  for (const Case& c : cases) {
    ScopedSandbox fresh;
    platform::Locale::setPreferredLanguages(c.languages);
    c.fill();
    auto screen = openForm();
    EXPECT_EQ(widths(screen->addScreenPicsArr()), c.offered) << c.name;
    EXPECT_EQ(widths(screen->picturesArrAlterable()), c.offered) << c.name;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < c.offered.size(); ++i) {
      expected.push_back(std::to_string(c.offered[i]) + "@" + std::to_string(2000 + i));
      const Rect frame = strip(*screen->addFromScreenView)[i]->frame();
      EXPECT_EQ(frame, Rect(kStep * static_cast<double>(i), 0, kThumbnail, 60)) << c.name << " " << i;
    }
    EXPECT_EQ(offered(*screen), expected) << c.name;
    EXPECT_EQ(screen->refreshScreenCount(), static_cast<int>(c.offered.size())) << c.name;
    screen->leftBtnPressed(*screen->navigationBar->leftBtn());
    runFor(1);
  }
}

TEST_F(FeedBackFormTest, FetchesCompletingOutOfOrderKeepEachThumbnailWithItsPicture) {
  platform::Clock::setVirtual(true);
  screenshot(101, 10, PictureOptions{"", false, 0.6});
  screenshot(102, 10, PictureOptions{"", false, 0.2});
  screenshot(103, 10, PictureOptions{"", false, 0.4});
  auto screen = open(std::make_shared<IssueFeedBackViewController>(kTallNib));
  // Placed before the pictures arrive: three empty places.
  ASSERT_TRUE(runUntil([&] { return screen->screenshotReads() == 1 && screen->screenshotsOnTheirWay() == 3; }));
  EXPECT_EQ(offered(*screen), (std::vector<std::string>{"-@2000", "-@2001", "-@2002"}));
  // A tap on an empty place does nothing.
  ASSERT_TRUE(platform::Driver().tapTag(2001));
  EXPECT_TRUE(screen->addPhonePicsArr().empty());
  ASSERT_TRUE(runUntil([&] { return screen->screenshotsOnTheirWay() == 2; }));
  EXPECT_EQ(offered(*screen), (std::vector<std::string>{"102@2000", "-@2001", "-@2002"}));
  ASSERT_TRUE(runUntil([&] { return screen->screenshotsOnTheirWay() == 0; }));
  EXPECT_EQ(offered(*screen), (std::vector<std::string>{"102@2000", "103@2001", "101@2002"}));
  // The tag names the picture that is attached.
  ASSERT_TRUE(platform::Driver().tapTag(2001));
  EXPECT_EQ(widths(screen->addPhonePicsArr()), (std::vector<int>{103}));
  EXPECT_EQ(offered(*screen), (std::vector<std::string>{"102@2000", "101@2001"}));
}

TEST_F(FeedBackFormTest, RefusedAccessAFailingEnumerationOrAVanishedAssetLeaveTheStripWithoutThem) {
  platform::Clock::setVirtual(true);
  screenshot(101, 10);
  PhotoLibrary::setAccessRefused(true);
  auto screen = openForm();
  EXPECT_TRUE(screen->addScreenPicsArr().empty());
  EXPECT_FALSE(window_->viewWithTag(kMessageIndicatorTag)) << "a refusal is not announced";
  PhotoLibrary::setAccessRefused(false);
  PhotoLibrary::setEnumerationFails(true);
  reread(*screen);
  EXPECT_TRUE(screen->addScreenPicsArr().empty());
  PhotoLibrary::setEnumerationFails(false);
  // An asset removed between the enumeration and its fetch.
  const platform::URL vanishing = screenshot(102, 10, PictureOptions{"", false, 0.3});
  screen->readPicturesInfoFromPhone();
  ASSERT_TRUE(runUntil([&] { return screen->screenshotsOnTheirWay() == 2; }));
  PhotoLibrary::removeAsset(vanishing);
  ASSERT_TRUE(runUntil([&] { return screen->screenshotsOnTheirWay() == 0; }));
  EXPECT_EQ(offered(*screen), (std::vector<std::string>{"101@2000"}));
}

TEST_F(FeedBackFormTest, AttachingFromBothSourcesUpToFiveAndDetaching) {
  platform::Clock::setVirtual(true);
  for (int width = 101; width <= 105; ++width) screenshot(width, 10);
  // The library picture chosen in the picker: photo 6.
  PhotoLibrary::addPicture(PhotoLibrary::generatedPicture(200, 20, 9), Date::now().dateByAddingTimeInterval(-3600));
  auto screen = openForm();
  ASSERT_EQ(screen->addScreenPicsArr().size(), 5u);
  const double addButtonY = screen->addButton->frame().origin.y;

  auto pickFromLibrary = [&] {
    screen->selectIssueScrrenshotsFromPhone();
    auto picker = platform::ImagePickerController::presentedPicker();
    if (!picker) return;
    EXPECT_TRUE(picker->pickPicture(6));
    runFor(0.5);
  };
  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<int> attached;
    std::vector<int> offered;
    const char* message = "";
  };
  const Step steps[] = {
      {"first from the strip", [] { platform::Driver().tapTag(2000); }, {101}, {102, 103, 104, 105}},
      {"the third on offer", [] { platform::Driver().tapTag(2001); }, {101, 103}, {102, 104, 105}},
      {"a library picture", pickFromLibrary, {101, 103, 200}, {102, 104, 105}},
      {"two more from the strip",
       [] {
         platform::Driver().tapTag(2000);
         platform::Driver().tapTag(2000);
       },
       {101, 103, 200, 102, 104},
       {105}},
      {"a sixth from the strip", [] { platform::Driver().tapTag(2000); }, {101, 103, 200, 102, 104}, {105},
       "最多添加五张截图！"},
      {"a sixth from the picker", pickFromLibrary, {101, 103, 200, 102, 104}, {105}, "最多添加五张截图！"},
      {"the library picture detached", [] { platform::Driver().tapTag(5002); }, {101, 103, 102, 104}, {105}},
      {"a screenshot detached returns to the end", [] { platform::Driver().tapTag(5000); }, {103, 102, 104},
       {105, 101}},
  };
  for (const Step& step : steps) {
    removeMessages();
    step.act();
    runFor(0.1);
    EXPECT_EQ(widths(screen->addPhonePicsArr()), step.attached) << step.name;
    EXPECT_EQ(widths(screen->addScreenPicsArr()), step.offered) << step.name;
    EXPECT_EQ(widths(screen->picturesArrAlterable()), step.offered) << step.name;
    EXPECT_EQ(shownMessage(), step.message) << step.name;
    EXPECT_FALSE(platform::ImagePickerController::presentedPicker()) << step.name;
    // The attached strip: thumbnails 1000 + i in order, their delete
    // buttons 5000 + i on the screen's view, centred on the badges.
    const auto thumbnails = strip(*screen->addFromPhoneView);
    ASSERT_EQ(thumbnails.size(), step.attached.size()) << step.name;
    for (std::size_t i = 0; i < thumbnails.size(); ++i) {
      EXPECT_EQ(thumbnails[i]->tag(), 1000 + static_cast<long>(i)) << step.name;
      EXPECT_EQ(thumbnails[i]->frame(), Rect(kStep * static_cast<double>(i), 0, kThumbnail, 60)) << step.name;
      EXPECT_EQ(thumbnails[i]->image()->pixelWidth(), step.attached[i]) << step.name;
      auto remove = screen->view()->viewWithTag(5000 + static_cast<int>(i));
      ASSERT_TRUE(remove) << step.name << " delete button " << i;
      EXPECT_EQ(remove->superview(), screen->view()) << step.name;
      // Strip at (10, 266) in a base view 20 points down; badge centre 5
      // points left of the thumbnail's right edge, level with its top.
      EXPECT_EQ(remove->frame(), Rect(10 + kStep * static_cast<double>(i) + kThumbnail - 5 - 20, 266, 40, 40))
          << step.name;
    }
    EXPECT_FALSE(screen->view()->viewWithTag(5000 + static_cast<int>(thumbnails.size()))) << step.name;
    EXPECT_EQ(screen->addButton->frame().origin.x, kStep * static_cast<double>(step.attached.size())) << step.name;
    EXPECT_EQ(screen->addButton->frame().origin.y, addButtonY) << step.name;
    EXPECT_EQ(screen->hintLabel->isHidden(), !step.attached.empty()) << step.name;
  }
  // The screenshot markers follow the attached pictures: library ones none.
  ASSERT_EQ(screen->yetAddThePicsUrl().size(), 3u);
  for (const auto& marker : screen->yetAddThePicsUrl()) EXPECT_TRUE(marker);
}

// A library picture far past the image limits in a file of a few dozen
// kilobytes is never decoded: the strip's read leaves it out, the picker's
// grid has no image for it, and picking it says so and attaches nothing.
// The grid holds thumbnails of the others; a pick attaches the picture.
TEST_F(FeedBackFormTest, ALibraryPicturePastTheImageLimitsIsRefusedAndTheGridHoldsThumbnails) {
  platform::Clock::setVirtual(true);
  const platform::Data huge = uniformPNG(20000, 20000);
  ASSERT_LT(huge.size(), 64u * 1024);
  screenshot(101, 10);
  PhotoLibrary::addPictureFile(huge, Date::now().dateByAddingTimeInterval(-10));
  PhotoLibrary::addPicture(PhotoLibrary::generatedPicture(1200, 600, 7), Date::now().dateByAddingTimeInterval(-3600));
  auto screen = openForm();
  EXPECT_EQ(widths(screen->addScreenPicsArr()), (std::vector<int>{101}));
  EXPECT_EQ(offered(*screen), (std::vector<std::string>{"101@2000"}));

  // Cells of 75 points: thumbnails of at most 150 pixels on this screen.
  auto presentPicker = [&] {
    EXPECT_TRUE(platform::Driver().tap(screen->addButton));
    auto picker = platform::ImagePickerController::presentedPicker();
    EXPECT_TRUE(picker);
    return picker;
  };
  auto picker = presentPicker();
  ASSERT_TRUE(picker);
  std::vector<std::string> grid;
  for (const auto& cell : strip(*picker->view())) {
    grid.push_back(cell->image() ? std::to_string(cell->image()->pixelWidth()) + "x" +
                                       std::to_string(cell->image()->pixelHeight())
                                 : "none");
  }
  EXPECT_EQ(grid, (std::vector<std::string>{"101x20", "none", "150x75"}));

  ASSERT_TRUE(platform::Driver().tap(strip(*picker->view())[1]));
  EXPECT_EQ(transientMessage(), IssueFeedBackViewController::kPictureRefused);
  EXPECT_TRUE(screen->addPhonePicsArr().empty());
  EXPECT_TRUE(strip(*screen->addFromPhoneView).empty());
  EXPECT_FALSE(platform::ImagePickerController::presentedPicker());

  removeMessages();
  picker = presentPicker();
  ASSERT_TRUE(picker);
  ASSERT_TRUE(platform::Driver().tap(strip(*picker->view())[2]));
  EXPECT_EQ(widths(screen->addPhonePicsArr()), (std::vector<int>{1200}));
  EXPECT_EQ(shownMessage(), "");
}

TEST_F(FeedBackFormTest, OutcomesOfTheSend) {
  TalvenorClient::setUserinfo(platform::Dictionary::make({{"user_name", platform::Value("reader@talvenor.cn")}}));
  screenshot(101, 10);
  struct Case {
    const char* name;
    std::function<void()> knob;
    bool delivered;
  };
  const Case cases[] = {
      {"200", [] {}, true},
      {"200 with a body that is not JSON", [] { answerWith(kFeedbackPath, "<html>ok</html>"); }, true},
      {"500", [] { server_->knobs().add(standin::Knob::errorPage(kFeedbackPath, 500)); }, false},
      {"a dropped connection", [] { answerWith(kFeedbackPath, nullptr); }, false},
  };
  for (const Case& c : cases) {
    server_->knobs().clear();
    server_->requests().clear();
    c.knob();
    auto screen = openForm();
    ASSERT_TRUE(platform::Driver().tapTag(2000)) << c.name;
    ASSERT_TRUE(platform::Driver().typeText(screen->myTextViewContent, "第3题答案有误")) << c.name;
    ASSERT_TRUE(platform::Driver().typeText(screen->myTextFieldConnectStyle, "tel 555-0142")) << c.name;
    screen->rightBtnPressed(*screen->navigationBar->rightBtn());
    EXPECT_EQ(overlaysWithTag(IssueFeedBackViewController::kOverlayTag), 1) << c.name;
    EXPECT_FALSE(screen->myTextViewContent->isFirstResponder()) << c.name;
    EXPECT_FALSE(screen->myTextFieldConnectStyle->isFirstResponder()) << c.name;
    ASSERT_TRUE(runUntil([&] { return !screen->pendingPost(); })) << c.name;
    EXPECT_EQ(overlaysWithTag(IssueFeedBackViewController::kOverlayTag), 0) << c.name;
    EXPECT_EQ(transientMessage(), c.delivered ? "提交成功！" : "提交失败！请重试！") << c.name;
    // A dropped connection may be tried once more by the request engine.
    const auto sent = server_->requests().to(kFeedbackPath);
    ASSERT_FALSE(sent.empty()) << c.name;
    EXPECT_EQ(sent[0].field("feedContent"), "第3题答案有误") << c.name;
    EXPECT_EQ(sent[0].field("userContactWay"), "tel 555-0142") << c.name;
    EXPECT_EQ(sent[0].field("userName"), "reader@talvenor.cn") << c.name;
    EXPECT_TRUE(sent[0].field("img1.jpeg")) << c.name;
    EXPECT_FALSE(sent[0].field("img2.jpeg")) << c.name;
    if (c.delivered) {
      EXPECT_EQ(screen->myTextViewContent->text(), "") << c.name;
      EXPECT_EQ(screen->myTextFieldConnectStyle->text(), "") << c.name;
      EXPECT_EQ(screen->connetStyleLabel->text(), IssueFeedBackViewController::kPlaceholder) << c.name;
      EXPECT_TRUE(screen->addPhonePicsArr().empty()) << c.name;
      EXPECT_TRUE(screen->yetAddThePicsUrl().empty()) << c.name;
      EXPECT_TRUE(strip(*screen->addFromPhoneView).empty()) << c.name;
      // The strip is read again: the sent screenshot is still recent.
      ASSERT_TRUE(runUntil([&] { return screen->addScreenPicsArr().size() == 1; })) << c.name;
    } else {
      EXPECT_EQ(screen->myTextViewContent->text(), "第3题答案有误") << c.name;
      EXPECT_EQ(screen->myTextFieldConnectStyle->text(), "tel 555-0142") << c.name;
      EXPECT_EQ(widths(screen->addPhonePicsArr()), (std::vector<int>{101})) << c.name;
      EXPECT_TRUE(screen->addScreenPicsArr().empty()) << c.name;
    }
    screen->leftBtnPressed(*screen->navigationBar->leftBtn());
    ASSERT_TRUE(runUntil([&] { return isClosed(*screen); })) << c.name;
    removeMessages();
  }
}

TEST_F(FeedBackFormTest, NothingToSendAsksForContentAndSendsNothing) {
  auto screen = openForm();
  screen->rightBtnPressed(*screen->navigationBar->rightBtn());
  auto shown = dialog();
  ASSERT_TRUE(shown);
  EXPECT_EQ(platform::ScreenDump::dump(*shown).find("请填写反馈内容或添加问题截图!") != std::string::npos, true);
  EXPECT_FALSE(screen->pendingPost());
  EXPECT_EQ(overlaysWithTag(IssueFeedBackViewController::kOverlayTag), 0);
  runFor(0.3);
  EXPECT_EQ(requestsTo(kFeedbackPath), 0u);
  // Pictures alone, or text alone (URL-encoded), go.
  ASSERT_TRUE(platform::Driver().typeText(screen->myTextViewContent, "x"));
  screen->rightBtnPressed(*screen->navigationBar->rightBtn());
  ASSERT_TRUE(runUntil([&] { return !screen->pendingPost(); }));
  ASSERT_EQ(requestsTo(kFeedbackPath), 1u);
  EXPECT_EQ(server_->requests().to(kFeedbackPath)[0].header("Content-Type").rfind("application/x-www-form-urlencoded", 0),
            0u);
}

TEST_F(FeedBackFormTest, APostThatNeverAnswersFailsAtItsTimeOut) {
  stallAnswers();
  auto screen = openForm();
  ASSERT_TRUE(platform::Driver().typeText(screen->myTextViewContent, "x"));
  platform::Clock::setVirtual(true);
  screen->rightBtnPressed(*screen->navigationBar->rightBtn());
  ASSERT_TRUE(runUntil([&] { return requestsTo(kFeedbackPath) == 1; }));
  // The loop holds virtual time while the request is in flight: the test
  // moves it, and lets the network thread see each move.
  auto advance = [&](double seconds) {
    clock_.advance(seconds);
    auto network = WireHTTPRequest::threadForRequest(nullptr);
    platform::performOnThread(network, [] {}, true);
    platform::performOnThread(network, [] {}, true);
    platform::RunLoop::main()->runOnce(platform::kDefaultRunLoopMode, 0);
  };
  advance(0.25);  // the body is sent
  // Once its body is sent a request waits half as long again for the reply.
  advance(IssueFeedBackPost::kTimeout * 1.5 - 1);
  EXPECT_TRUE(screen->pendingPost()) << "failed before its time";
  advance(1.5);
  ASSERT_TRUE(runUntil([&] { return !screen->pendingPost(); }));
  EXPECT_EQ(overlaysWithTag(IssueFeedBackViewController::kOverlayTag), 0);
  EXPECT_EQ(transientMessage(), "提交失败！请重试！");
  EXPECT_EQ(screen->myTextViewContent->text(), "x");
  server_->knobs().clear();
}

TEST_F(FeedBackFormTest, LeavingWhileAPostIsInFlightLetsTheLateReplyReachNothing) {
  stallAnswers();
  std::weak_ptr<IssueFeedBackViewController> weak;
  {
    auto screen = openForm();
    weak = screen;
    ASSERT_TRUE(platform::Driver().typeText(screen->myTextViewContent, "x"));
    screen->rightBtnPressed(*screen->navigationBar->rightBtn());
    ASSERT_TRUE(screen->pendingPost());
    screen->leftBtnPressed(*screen->navigationBar->leftBtn());
    EXPECT_EQ(overlaysWithTag(IssueFeedBackViewController::kOverlayTag), 0);
  }
  ASSERT_TRUE(runUntil([&] { return weak.expired(); }));
  server_->knobs().clear();
  ASSERT_TRUE(runUntil([&] { return requestsTo(kFeedbackPath) == 1; }));
  runFor(0.3);
  EXPECT_EQ(transientMessage(1), "") << "the late reply was announced";
}

TEST_F(FeedBackFormTest, AnUnavailableLibraryIsSaidAndLargeOrEmptyPicturesDoNoHarm) {
  platform::Clock::setVirtual(true);
  auto screen = openForm();
  PhotoLibrary::setPhotoLibrarySourceAvailable(false);
  screen->selectIssueScrrenshotsFromPhone();
  EXPECT_FALSE(platform::ImagePickerController::presentedPicker());
  auto alert = alerts().front();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->promptTitle(), "访问图片库错误");
  EXPECT_EQ(alert->promptMessage(), "");
  EXPECT_EQ(alert->promptButtonTitles(), (std::vector<std::string>{"OK!"}));
  alerts().front()->pressButtonAtIndex(0);

  // A picker hands over a very large picture, then nothing usable.
  auto picker = std::make_shared<platform::ImagePickerController>(decodeOutsideImageFile);
  root_->presentViewController(picker, false);
  auto large = platform::Image::imageWithPixels(4096, 4096, std::vector<std::uint8_t>(4096u * 4096u * 4u, 0x40));
  screen->imagePickerControllerDidFinishPickingImage(*picker, large, nullptr);
  EXPECT_FALSE(root_->presentedViewController());
  root_->presentViewController(picker, false);
  screen->imagePickerControllerDidFinishPickingImage(*picker, nullptr, nullptr);
  EXPECT_FALSE(root_->presentedViewController());
  EXPECT_EQ(transientMessage(), IssueFeedBackViewController::kPictureRefused);
  ASSERT_EQ(screen->addPhonePicsArr().size(), 1u);
  EXPECT_EQ(screen->addPhonePicsArr()[0], large);
  EXPECT_EQ(strip(*screen->addFromPhoneView).size(), 1u);
}

TEST_F(FeedBackFormTest, APictureEnlargesOverTheScreenAndShrinksBack) {
  platform::Clock::setVirtual(true);
  screenshot(101, 10);
  auto screen = openForm();
  ASSERT_TRUE(platform::Driver().tapTag(2000));
  ASSERT_TRUE(platform::Driver().tapTag(1000));
  const Rect from(10, 286, kThumbnail, 60);
  EXPECT_EQ(screen->tempRect(), from);
  auto big = std::dynamic_pointer_cast<platform::ImageView>(screen->view()->subviews().back());
  ASSERT_TRUE(big);
  EXPECT_EQ(big->image(), screen->addPhonePicsArr()[0]);
  runFor(IssueFeedBackViewController::kZoomSeconds + 0.1);
  EXPECT_EQ(big->frame(), screen->view()->bounds());
  ASSERT_TRUE(platform::Driver().tap(big));
  runFor(IssueFeedBackViewController::kZoomSeconds / 2);
  EXPECT_TRUE(big->superview()) << "removed before the shrinking ended";
  runFor(IssueFeedBackViewController::kZoomSeconds);
  EXPECT_FALSE(big->superview());
  EXPECT_EQ(big->frame(), from);
}

TEST_F(FeedBackFormTest, LayoutsInputsAndLeaving) {
  platform::Clock::setVirtual(true);
  host_->tabBar = platform::View::create(Rect(0, 519, 320, 49));
  host_->pageScroll = std::make_shared<platform::ScrollView>(Rect(0, 0, 320, 568));
  struct Case {
    const char* nib;
    Rect phoneStrip;
    Rect screenStrip;
    bool swipe;
  };
  for (const Case& c : {Case{kTallNib, Rect(10, 266, 300, 60), Rect(10, 360, 300, 60), false},
                        Case{kShortNib, Rect(10, 210, 300, 56), Rect(10, 296, 300, 56), true}}) {
    screenshot(101, 10);
    auto screen = openForm(c.nib);
    EXPECT_TRUE(host_->tabBar->isHidden()) << c.nib;
    EXPECT_FALSE(host_->pageScroll->isScrollEnabled()) << c.nib;
    EXPECT_EQ(screen->addFromPhoneView->frame(), c.phoneStrip) << c.nib;
    EXPECT_EQ(screen->addFromScreenView->frame(), c.screenStrip) << c.nib;
    EXPECT_EQ(screen->addButton->frame(), Rect(0, 0, 56, c.phoneStrip.size.height)) << c.nib;
    EXPECT_EQ(strip(*screen->addFromScreenView).at(0)->frame(), Rect(0, 0, 56, c.screenStrip.size.height)) << c.nib;
    EXPECT_EQ(screen->navigationBar->frame(), Rect(0, -20, 320, 68)) << c.nib;
    EXPECT_TRUE(platform::Driver().findByText("问题反馈")) << c.nib;
    // The placeholder goes while the text is edited and returns when it
    // ends empty.
    EXPECT_EQ(screen->connetStyleLabel->text(), IssueFeedBackViewController::kPlaceholder) << c.nib;
    ASSERT_TRUE(platform::Driver().typeText(screen->myTextViewContent, "")) << c.nib;
    EXPECT_EQ(screen->connetStyleLabel->text(), "") << c.nib;
    screen->handleTheClick();
    EXPECT_EQ(screen->connetStyleLabel->text(), IssueFeedBackViewController::kPlaceholder) << c.nib;
    ASSERT_TRUE(platform::Driver().typeText(screen->myTextFieldConnectStyle, "a\n")) << c.nib;
    EXPECT_FALSE(screen->myTextFieldConnectStyle->isFirstResponder()) << c.nib;

    if (c.swipe) {
      ASSERT_TRUE(platform::Driver().swipe(screen->view(), platform::kSwipeDirectionRight)) << c.nib;
    } else {
      screen->leftBtnPressed(*screen->navigationBar->leftBtn());
    }
    runFor(IssueFeedBackViewController::kTabBarReturnSeconds - 0.1);
    EXPECT_TRUE(host_->tabBar->isHidden()) << c.nib;
    runFor(0.2);
    EXPECT_FALSE(host_->tabBar->isHidden()) << c.nib;
    EXPECT_FALSE(host_->pageScroll->isScrollEnabled()) << c.nib << ": the pager stays still";
    ASSERT_TRUE(runUntil([&] { return isClosed(*screen); })) << c.nib;
  }
}

}  // namespace
}  // namespace talvenor::testing
