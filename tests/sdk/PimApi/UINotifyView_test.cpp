// The SDK's notice and crop frame: the notice's parts and layout, its fade
// in, hold and fade out on the virtual clock, the delayed block it rests
// on, and the frame's drawing.
#include "sdk/PimApi/UINotifyView.h"

#include <gtest/gtest.h>

#include "platform/foundation/run_loop.h"
#include "platform/ui/layer.h"
#include "sdk/PimApi/DestRectView.h"
#include "sdk/PimApi/PerformBlockAfterDelay.h"
#include "sdk/PimApi/SdkResourceBundle.h"
#include "support/run_until.h"

namespace talvenor::testing {
namespace {

using platform::Rect;

// Four bytes per pixel, every byte 0xff; only the picture's size matters to these tests.
std::shared_ptr<platform::Image> picture(int width, int height) {
  return platform::Image::imageWithPixels(width, height, std::vector<std::uint8_t>(width * height * 4, 0xff));
}

// A fresh notice is 280×45, and its roundness of 10 is mirrored on the background layer. Its
// target opacity is 0.75 while the current one is 0. The subviews stack background, picture,
// label, and picture and label stay at alpha 0 until shown.
TEST(UINotifyViewTest, ANewNoticeHasItsDefaultsAndItsPartsInOrder) {
  auto notice = UINotifyView::notifyViewWithImage(picture(40, 40), std::string("设置成功"));
  EXPECT_EQ(notice->frame(), Rect(0, 0, 280, 45));
  EXPECT_EQ(notice->roundness(), 10);
  EXPECT_EQ(notice->backgroundView()->layer().cornerRadius(), 10);
  EXPECT_EQ(notice->backgroundView()->layer().borderWidth(), 1);
  EXPECT_EQ(notice->borderColor(), platform::Color::clearColor());
  EXPECT_FLOAT_EQ(notice->destinationOpacity(), 0.75f);
  EXPECT_FLOAT_EQ(notice->currentOpacity(), 0);
  EXPECT_FALSE(notice->isAnimating());
  ASSERT_EQ(notice->subviews().size(), 3u);
  EXPECT_EQ(notice->subviews()[0], notice->backgroundView());
  EXPECT_EQ(notice->subviews()[1], notice->imageView());
  EXPECT_EQ(notice->subviews()[2], notice->textLabel());
  EXPECT_EQ(notice->textLabel()->font(), platform::Font::boldSystemFontOfSize(14));
  EXPECT_EQ(notice->textLabel()->numberOfLines(), 0);
  EXPECT_EQ(notice->imageView()->alpha(), 0);
  EXPECT_EQ(notice->textLabel()->alpha(), 0);
}

// Picture and label form one block: the label starts where the picture ends, and the gap left of
// the picture equals the gap right of the label within 280 points. The picture's centre sits at
// 22.5, half of 45, and the label spans the full height.
TEST(UINotifyViewTest, PictureAndTextAreCentredTogetherAsOneLine) {
  struct Case {
    const char* name;
    std::shared_ptr<platform::Image> image;
    std::optional<std::string> text;
    double imageWidth;  // half the picture's pixels
  };
  const Case cases[] = {
      {"picture and short text", picture(40, 40), std::string("设置成功"), 20},
      {"picture and long text", picture(40, 30), std::string("网络有问题，检查一下网络再重试:)"), 20},
      {"text alone", nullptr, std::string("设置成功"), 0},
      {"picture alone", picture(40, 40), std::nullopt, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto notice = UINotifyView::notifyViewWithImage(c.image, c.text);
    const Rect image = notice->imageView()->frame();
    const Rect label = notice->textLabel()->frame();
    EXPECT_DOUBLE_EQ(image.width(), c.imageWidth);
    EXPECT_DOUBLE_EQ(label.minX(), image.maxX());
    // The same margin on both sides of the pair.
    EXPECT_NEAR(image.minX(), 280 - label.maxX(), 1e-9);
    EXPECT_DOUBLE_EQ(image.midY(), 22.5);
    EXPECT_EQ(label.minY(), 0);
    EXPECT_EQ(label.height(), 45);
  }
  // A new text lays the pair out again.
  auto notice = UINotifyView::notifyViewWithImage(picture(40, 40), std::string("a"));
  notice->setText(std::string("设置出错了"));
  EXPECT_NEAR(notice->imageView()->frame().minX(), 280 - notice->textLabel()->frame().maxX(), 1e-9);
}

// Any nonzero opacity shows picture and label fully (alpha 1, not 0.3) and tints the background
// black at that alpha; only 0 hides them again. Roundness and border colour pass straight to the
// background layer.
TEST(UINotifyViewTest, OpacityShowsThePartsAndDarkensTheBackground) {
  auto notice = UINotifyView::notifyViewWithImage(picture(40, 40), std::string("x"));
  notice->setCurrentOpacity(0.3f);
  EXPECT_EQ(notice->imageView()->alpha(), 1);
  EXPECT_EQ(notice->textLabel()->alpha(), 1);
  EXPECT_EQ(notice->backgroundView()->backgroundColor(), platform::Color::blackColor().withAlpha(0.3f));
  notice->setCurrentOpacity(0);
  EXPECT_EQ(notice->imageView()->alpha(), 0);
  EXPECT_EQ(notice->textLabel()->alpha(), 0);
  notice->setRoundness(4);
  notice->setBorderColor(platform::Color::whiteColor());
  EXPECT_EQ(notice->backgroundView()->layer().cornerRadius(), 4);
  EXPECT_EQ(notice->backgroundView()->layer().borderColor(), platform::Color::whiteColor());
}

// Fading in for 0.5 s and holding for 1.0 s ends at 0.5 + 1.0 + 0.5 = 2.0 s. At 1.9 s the notice
// is still fading out and the completion has not run; at 2.1 s it has run once, and opacity and
// label alpha are back to 0. Right after presenting, currentOpacity already reads the 0.75 target.
TEST(UINotifyViewTest, PresentedItFadesInHoldsAndFadesOutOnTheClock) {
  VirtualClock clock;
  auto host = std::make_shared<platform::View>(Rect(0, 0, 320, 568));
  auto notice = UINotifyView::notifyViewWithImage(picture(40, 40), std::string("设置成功"));
  int completed = 0;
  notice->presentWithDuration(1.0, 0.5, host, [&] { ++completed; });
  EXPECT_EQ(notice->superview(), host);
  EXPECT_TRUE(notice->isAnimating());
  EXPECT_FLOAT_EQ(notice->currentOpacity(), 0.75f);
  runFor(1.9);  // fade in 0.5 s, hold 1.0 s, fading out
  EXPECT_TRUE(notice->isAnimating());
  EXPECT_EQ(completed, 0);
  runFor(0.2);
  EXPECT_FALSE(notice->isAnimating());
  EXPECT_EQ(completed, 1);
  EXPECT_FLOAT_EQ(notice->currentOpacity(), 0);
  EXPECT_EQ(notice->textLabel()->alpha(), 0);
}

// Host and notice are both released 0.6 s in, during the hold. The following 2 s cover the rest of
// the timeline, and the completion must not run.
TEST(UINotifyViewTest, ADroppedNoticeFadesNothingLater) {
  VirtualClock clock;
  int completed = 0;
  {
    auto host = std::make_shared<platform::View>(Rect(0, 0, 320, 568));
    auto notice = UINotifyView::notifyViewWithImage(nullptr, std::string("x"));
    notice->presentWithDuration(1.0, 0.5, host, [&] { ++completed; });
    runFor(0.6);
  }
  runFor(2);
  EXPECT_EQ(completed, 0);
}

// Blocks are keyed by the receiver's address. A 0.5 s block has not run at 0.4 s, runs at 0.6 s
// and never again; cancelling requests for that address drops the second block before its delay
// ends.
TEST(PerformBlockAfterDelayTest, TheBlockRunsOnceAfterTheDelayAndCanBeCancelled) {
  VirtualClock clock;
  int ran = 0;
  const int receiver = 0;
  performBlockAfterDelay(&receiver, [&] { ++ran; }, 0.5);
  runFor(0.4);
  EXPECT_EQ(ran, 0);
  runFor(0.2);
  EXPECT_EQ(ran, 1);
  runFor(1);
  EXPECT_EQ(ran, 1);

  performBlockAfterDelay(&receiver, [&] { ++ran; }, 0.5);
  platform::RunLoop::cancelPreviousPerformRequests(&receiver);
  runFor(1);
  EXPECT_EQ(ran, 1);
  fireBlockAfterDelay({});  // an empty block does nothing
}

// The view sits at y 124, yet its single stroke uses its own bounds from 0,0.
TEST(DestRectViewTest, DrawsAWhiteOnePointFrameAlongItsBounds) {
  DestRectView frame(Rect(0, 124, 320, 320));
  const auto operations = frame.drawnOperations();
  ASSERT_EQ(operations.size(), 1u);
  EXPECT_EQ(operations[0].kind, platform::DrawOperation::Kind::StrokeRect);
  EXPECT_EQ(operations[0].rect, Rect(0, 0, 320, 320));
  EXPECT_EQ(operations[0].strokeColor, platform::Color::whiteColor());
  EXPECT_EQ(operations[0].lineWidth, 1);
}

// Each named picture must load with a nonzero width. An unknown name gives nothing, and the
// public_key.der path must resolve.
TEST(SdkResourceBundleTest, TheScreensPicturesAreInTheResourceBundle) {
  for (const char* name : {kPimIconImage, kSuccessImage, kErrorImage}) {
    SCOPED_TRACE(name);
    auto image = sdkResourceImage(name);
    ASSERT_TRUE(image);
    EXPECT_GT(image->pixelWidth(), 0);
  }
  EXPECT_FALSE(sdkResourceImage("no such picture"));
  EXPECT_TRUE(sdkResourcePath("public_key", "der"));
}

}  // namespace
}  // namespace talvenor::testing
