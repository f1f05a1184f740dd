// Drawing, images, touches and line look-ups of TagTextView, with numbers
// from the metrics model: 12-point system text advances 6.6 points a
// character, in 15-point lines with ascent 11.52 and descent 2.88.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/touch.h"
#include "ui/TagTextView.h"

namespace talvenor {
namespace {

using platform::Color;
using platform::DrawOperation;
using platform::Point;
using platform::Range;
using platform::Rect;

constexpr double kAscent = 11.52;
constexpr double kDescent = 2.88;
constexpr double kAdvance = 6.6;

// Keeps only the text draws, in drawing order, so fills and images don't shift indices.
std::vector<DrawOperation> textOperations(const std::vector<DrawOperation>& operations) {
  std::vector<DrawOperation> out;
  for (const DrawOperation& op : operations) {
    if (op.kind == DrawOperation::Kind::Text) out.push_back(op);
  }
  return out;
}

// Keeps the rectangles of image draws only, in drawing order.
std::vector<Rect> imageRects(const std::vector<DrawOperation>& operations) {
  std::vector<Rect> out;
  for (const DrawOperation& op : operations) {
    if (op.kind == DrawOperation::Kind::Image) out.push_back(op.rect);
  }
  return out;
}

// Records what the view reports. answersTouches lets a test turn touch reporting off, to check
// that the view asks before reporting.
class RecordingDelegate final : public TagTextViewDelegate {
 public:
  bool answersReceivedTouchOnData() const override { return answersTouches; }
  void tagTextViewReceivedTouchOnData(TagTextView&, const platform::DictionaryRef& data) override {
    touches.push_back(data);
  }
  bool answersFinishedRendering() const override { return true; }
  // Counts each finished rendering. Drawing calls it once per pass, even when there is no text.
  void tagTextViewfinishedRendering(TagTextView&) override { ++renderings; }

  bool answersTouches = true;
  std::vector<platform::DictionaryRef> touches;
  int renderings = 0;
};

std::shared_ptr<platform::Touch> touchAt(Point point) {
  // Only the point changes between touches built here. The other arguments stay fixed.
  return std::make_shared<platform::Touch>(nullptr, nullptr, point, 1, 0);
}

TEST(TagTextViewDrawingTest, DefaultStylesDrawBlackTextAndBlueLinksOnTheirBaselines) {
  auto view = TagTextView::create(Rect(0, 0, 200, 100));
  view->setText(std::string("see <_link>example.com|site</_link> now"));
  // Text is drawn in runs split at style changes, so the link in the middle makes three runs.
  std::vector<DrawOperation> texts = textOperations(view->drawnOperations());
  ASSERT_EQ(texts.size(), 3u);
  const char* shown[] = {"see ", "site", " now"};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].text, shown[i]);
    EXPECT_EQ(texts[i].font, platform::Font::systemFontOfSize(12)) << i;
    EXPECT_EQ(texts[i].fillColor, i == 1 ? Color::blueColor() : Color::blackColor()) << i;
    EXPECT_TRUE(texts[i].atBaseline);
    // Drawn flipped: the baseline lands a line height less the descent
    // below the view's top.
    EXPECT_NEAR(texts[i].transform.apply(texts[i].point).y, 15 - kDescent, 1e-9) << i;
    EXPECT_FALSE(texts[i].shadow.color.has_value());
  }
  // "site" follows the four characters "see ", so it starts at 4 × 6.6 = 26.4.
  EXPECT_NEAR(texts[1].point.x, 4 * kAdvance, 1e-9);
}

TEST(TagTextViewDrawingTest, AskingForTheAttributedTextFirstDoesNotStopTheRebuild) {
  auto view = TagTextView::create(Rect(0, 0, 200, 100));
  view->setText(std::string("first"));
  ASSERT_TRUE(view->attributedString().has_value());
  // Reading attributedString before drawing must not leave the drawing on stale text. The second
  // setText below checks that the new text is drawn.
  EXPECT_EQ(textOperations(view->drawnOperations()).at(0).text, "first");
  view->setText(std::string("second"));
  ASSERT_EQ(view->attributedString()->string(), "second");
  EXPECT_EQ(textOperations(view->drawnOperations()).at(0).text, "second");
}

TEST(TagTextViewDrawingTest, ShadowAndFinishedRendering) {
  auto view = TagTextView::create(Rect(0, 0, 200, 100));
  auto delegate = std::make_shared<RecordingDelegate>();
  view->setDelegate(delegate);
  view->setText(std::string("shade"));
  view->setShadowColor(Color::grayColor());
  view->setShadowOffset({2, 3});
  std::vector<DrawOperation> operations = view->drawnOperations();
  // Each pass begins by filling with clear color, so the non-opaque view draws no background.
  EXPECT_EQ(operations.front().kind, DrawOperation::Kind::FillRect);
  EXPECT_EQ(operations.front().fillColor, Color::clearColor());
  ASSERT_EQ(textOperations(operations).size(), 1u);
  // The shadow takes the set offset and color, with blur 0.
  EXPECT_EQ(textOperations(operations)[0].shadow, (platform::Shadow{{2, 3}, 0, Color::grayColor()}));
  EXPECT_EQ(delegate->renderings, 1);
  // A second draw sends a second finished-rendering call.
  view->drawnOperations();
  EXPECT_EQ(delegate->renderings, 2);
}

TEST(TagTextViewDrawingTest, NothingDrawnWithoutTextOrArea) {
  auto view = TagTextView::create(Rect(0, 0, 200, 100));
  auto delegate = std::make_shared<RecordingDelegate>();
  view->setDelegate(delegate);
  EXPECT_TRUE(textOperations(view->drawnOperations()).empty());
  EXPECT_EQ(delegate->renderings, 1);
  view->setText(std::string("a\nb\nc"));
  // A path 20 points high fits one 15-point line of the three.
  view->setPath(platform::BezierPath::pathWithRect(Rect(0, 0, 200, 20)));
  EXPECT_EQ(textOperations(view->drawnOperations()).size(), 1u);  // one line fits
  // An empty path leaves no area, so no text is drawn. nullopt returns to drawing in the full
  // frame.
  view->setPath(platform::BezierPath());
  EXPECT_TRUE(textOperations(view->drawnOperations()).empty());
  view->setPath(std::nullopt);
  EXPECT_EQ(textOperations(view->drawnOperations()).size(), 3u);
}

TEST(TagTextViewDrawingTest, ImagesDrawBelowTheLineOfTheirBreak) {
  // blueArrow is 20 x 40. Its "\n" line is followed by 40 points of line
  // spacing, and the image fills them: the line after starts at 70.
  struct Case {
    const char* name;
    double viewWidth;
    // Alignment 0 is left, 1 right and 2 centred, matching the case names.
    std::uint8_t alignment;
    platform::EdgeInsets inset;
    Rect drawn;
  } cases[] = {
      {"left, at the left inset", 200, 0, {0, 5, 0, 0}, Rect(5, 70.6 - 40, 20, 40)},
      {"centred in the view's width", 200, 2, {0, 5, 0, 9}, Rect(90, 70.6 - 40, 20, 40)},
      {"right, before the right inset", 200, 1, {0, 0, 0, 7}, Rect(173, 70.6 - 40, 20, 40)},
      // The top inset adds a 10-point spacing line before the image and
      // moves the image down by the inset.
      {"centred, moved by the top inset", 200, 2, {10, 0, 0, 0}, Rect(90, 80.6 - 40 + 10, 20, 40)},
      {"wider than the view less its insets", 30, 0, {0, 6, 0, 6}, Rect(6, 70.6 - 40, 30, 40)},
  };
  for (const Case& c : cases) {
    auto view = TagTextView::create(Rect(0, 0, c.viewWidth, 120));
    TagTextStyle image = TagTextStyle::styleWithName("_image");
    image.setTextAlignment(c.alignment);
    image.setParagraphInset(c.inset);
    view->addStyle(image);
    view->setText(std::string("a\n<_image>blueArrow</_image>b"));
    std::vector<Rect> drawn = imageRects(view->drawnOperations());
    ASSERT_EQ(drawn.size(), 1u) << c.name;
    // Both sides are compared after integral(), so fractional positions like 30.6 are rounded by
    // the same rule.
    EXPECT_EQ(drawn[0], c.drawn.integral()) << c.name;
  }
}

TEST(TagTextViewDrawingTest, EveryImageFindsTheLineAfterIt) {
  auto view = TagTextView::create(Rect(0, 0, 200, 400));
  view->setText(std::string("a\n<_image>blueArrow</_image>b\n<_image>blueArrow</_image>c"));
  std::vector<Rect> drawn = imageRects(view->drawnOperations());
  ASSERT_EQ(view->images().size(), 2u);
  ASSERT_EQ(drawn.size(), 2u);
  // The second image is looked up from its own line break, so it lies wholly below the first.
  EXPECT_LT(drawn[0].maxY(), drawn[1].minY());
}

class TagTextViewTouchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The frame's origin (10, 20) lets the touch tests check that reported data frames add the
    // view's x.
    view = TagTextView::create(Rect(10, 20, 200, 100));
    view->setDelegate(delegate);
    view->setText(std::string("see <_link>example.com|site</_link> now"));
  }
  // A tap is a begin and an end at the same point with no move in between, which is the only
  // sequence that reports data.
  void tap(Point point) {
    view->touchesBegan({touchAt(point)}, nullptr);
    view->touchesEnded({touchAt(point)}, nullptr);
  }

  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<TagTextView> view;
  // The line's box: from 15 - descent - ascent, ascent + descent high.
  const double top = 15 - kDescent - kAscent;
};

TEST_F(TagTextViewTouchTest, ALinkTouchReportsItsDataAndHighlightsTheLink) {
  // (35, 8) lies inside "site", which spans x 26.4 to 52.8, and inside the first line, which spans
  // y 0.6 to 15.
  view->touchesBegan({touchAt({35, 8})}, nullptr);
  ASSERT_EQ(view->selectionsViews().size(), 1u);
  const auto& highlight = view->selectionsViews()[0];
  EXPECT_EQ(highlight->superview(), view);
  // The highlight reaches one point past the link on each side: 26.4 − 1 = 25.4, with width 26.4 +
  // 2 = 28.4.
  EXPECT_NEAR(highlight->frame().minX(), 4 * kAdvance - 1, 1e-9);
  EXPECT_NEAR(highlight->frame().width(), 4 * kAdvance + 2, 1e-9);
  EXPECT_NEAR(highlight->frame().minY(), top, 1e-9);
  EXPECT_NEAR(highlight->frame().height(), kAscent + kDescent, 1e-9);
  EXPECT_EQ(highlight->layer().cornerRadius(), 3);
  EXPECT_TRUE(highlight->clipsToBounds());
  EXPECT_EQ(highlight->backgroundColor(), Color::blackColor().withAlpha(0.25));
  // Touching down only highlights. Data goes to the delegate on touchesEnded.
  EXPECT_TRUE(delegate->touches.empty());

  view->touchesEnded({touchAt({35, 8})}, nullptr);
  ASSERT_EQ(delegate->touches.size(), 1u);
  const auto& data = delegate->touches[0];
  EXPECT_EQ(data->stringForKey("url"), "http://example.com");
  auto frame = platform::rectFromString(data->stringForKey("TagTextDataFrame"));
  ASSERT_TRUE(frame.has_value());
  // 10 + 26.4 = 36.4. The frame is reported in the superview's coordinates, unlike the highlight's
  // frame.
  EXPECT_NEAR(frame->minX(), 10 + 4 * kAdvance, 1e-9);  // the view's frame x added
  EXPECT_NEAR(frame->width(), 4 * kAdvance, 1e-9);
  EXPECT_NEAR(frame->height(), kAscent + kDescent, 1e-9);
  auto attributes = data->objectForKey("TagTextDataAttributes").asDictionary();
  ASSERT_TRUE(attributes);
  EXPECT_EQ(attributes->stringForKey("TagTextDataName"), "_link");
  EXPECT_EQ(attributes->stringForKey("NSColor"), Color::blueColor().hexString());
  // Ending the touch removes the highlight view and clears the touched data.
  EXPECT_TRUE(view->selectionsViews().empty());
  EXPECT_TRUE(view->subviews().empty());
  EXPECT_FALSE(view->touchedData());
}

TEST_F(TagTextViewTouchTest, WithoutHighlightTheDataStillComes) {
  view->setHighlightTouch(false);
  view->touchesBegan({touchAt({35, 8})}, nullptr);
  EXPECT_TRUE(view->selectionsViews().empty());
  view->touchesEnded({touchAt({35, 8})}, nullptr);
  ASSERT_EQ(delegate->touches.size(), 1u);
  EXPECT_EQ(delegate->touches[0]->stringForKey("url"), "http://example.com");
}

TEST_F(TagTextViewTouchTest, TouchesThatHitNothingReportNothing) {
  const Point misses[] = {{35, 50}, {-5, 8}, {35, -100}, {1e9, 1e9}, {-1e9, 8}};
  for (Point p : misses) {
    // A miss returns an empty dictionary, not null, and a tap there neither highlights nor
    // reports.
    EXPECT_TRUE(view->dataForPoint(p)->empty()) << p.x << "," << p.y;
    tap(p);
    EXPECT_TRUE(view->selectionsViews().empty());
  }
  EXPECT_TRUE(delegate->touches.empty());
}

TEST_F(TagTextViewTouchTest, AMovingFingerCancelsTheReport) {
  view->touchesBegan({touchAt({35, 8})}, nullptr);
  ASSERT_EQ(view->selectionsViews().size(), 1u);
  // Any move, even one point, removes the highlight and cancels the report.
  view->touchesMoved({touchAt({36, 8})}, nullptr);
  EXPECT_TRUE(view->selectionsViews().empty());
  EXPECT_TRUE(view->subviews().empty());
  view->touchesEnded({touchAt({36, 8})}, nullptr);
  EXPECT_TRUE(delegate->touches.empty());
}

TEST_F(TagTextViewTouchTest, ADelegateThatDoesNotAnswerGetsNothing) {
  // The view asks answersReceivedTouchOnData before each report and skips both the highlight and
  // the data when it is false.
  delegate->answersTouches = false;
  tap({35, 8});
  EXPECT_TRUE(view->selectionsViews().empty());
  EXPECT_TRUE(delegate->touches.empty());
}

TEST_F(TagTextViewTouchTest, ALinkOverTwoLinesHighlightsEach) {
  view->setFrame(Rect(0, 0, 60, 100));
  // At width 60, "one two " fits in 8 × 6.6 = 52.8 and "three" wraps to a second line.
  view->setText(std::string("<_link>example.com|one two three</_link>"));
  std::vector<std::string> rects;
  // The second argument collects one rectangle string per line the link covers.
  auto data = view->dataForPoint({5, 8}, &rects);
  EXPECT_EQ(data->stringForKey("url"), "http://example.com");
  ASSERT_EQ(rects.size(), 2u);
  Rect first = *platform::rectFromString(rects[0]);
  Rect second = *platform::rectFromString(rects[1]);
  EXPECT_NEAR(first.minX(), -1, 1e-9);
  EXPECT_NEAR(first.width(), 7 * kAdvance + 2, 1e-9);  // "one two", its blank hanging
  EXPECT_NEAR(first.minY(), top, 1e-9);
  EXPECT_NEAR(second.minX(), -1, 1e-9);
  // "three" is 5 × 6.6 = 33, plus 2, and sits one 15-point line lower.
  EXPECT_NEAR(second.width(), 5 * kAdvance + 2, 1e-9);
  EXPECT_NEAR(second.minY(), top + 15, 1e-9);
  // The second line reports the same link.
  EXPECT_EQ(view->dataForPoint({5, 22})->stringForKey("url"), "http://example.com");
}

TEST(TagTextViewLookupTest, LinesByYAndByRange) {
  auto view = TagTextView::create(Rect(0, 0, 200, 100));
  view->addStyle(TagTextStyle::styleWithName("b"));
  // Processed text "ab\ncd": index 2 is the line break, so the second line starts at 3.
  view->setText(std::string("<b>ab</b>\ncd"));
  const double top = 15 - kDescent - kAscent;
  struct {
    double y;
    Range range;
    std::optional<std::string> node;
  } byY[] = {
      {5, {0, 2}, "0/0"}, {top + 15 + 1, {3, 2}, "0"}, {50, {Range::kNotFound, 0}, std::nullopt},
      {-3, {Range::kNotFound, 0}, std::nullopt},
  };
  for (const auto& c : byY) {
    EXPECT_EQ(view->getLineRangeForYCoordinate(c.y), c.range) << c.y;
    EXPECT_EQ(view->getNodeIndexYCoordinate(c.y), c.node) << c.y;
  }
  // Any range inside one line returns that whole line's text. A range that crosses the break at 2,
  // like {1, 3}, gives nullopt.
  EXPECT_EQ(view->getTextInLineByRange({3, 1}), "cd");
  EXPECT_EQ(view->getTextInLineByRange({0, 2}), "ab");
  EXPECT_EQ(view->getTextInLineByRange({1, 3}), std::nullopt);
  Rect line = view->getLineRectFromNSRange({0, 1});
  EXPECT_NEAR(line.minY(), top, 1e-9);
  // The rectangle covers the whole line "ab", 2 × 6.6 wide, even though the range has length 1.
  EXPECT_NEAR(line.width(), 2 * kAdvance, 1e-9);
  EXPECT_NEAR(line.height(), kAscent + kDescent, 1e-9);
  // A range past the text returns Rect(−1, −1, −1, −1) instead of an empty optional.
  EXPECT_EQ(view->getLineRectFromNSRange({10, 1}), Rect(-1, -1, -1, -1));
}

}  // namespace
}  // namespace talvenor
