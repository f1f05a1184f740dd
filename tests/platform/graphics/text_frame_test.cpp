// Text laid out over an area: which lines fit, their bottom-up origins,
// the suggested size and what drawing records.
#include "platform/graphics/text_frame.h"

#include <gtest/gtest.h>

#include <limits>

namespace talvenor::platform {
namespace {

// The expected numbers below use this font's 12-point line height, a baseline 2.4 above the line's
// bottom and 5.5 points per character.
const Font kTen = Font::systemFontOfSize(10);

TEST(TextFrameTest, AreasHoldWholeLinesWithBottomUpOrigins) {
  AttributedString text("a\nb\nc", TextAttributes{kTen, {}, 0, {}});
  struct Case {
    const char* name;
    Rect area;
    std::size_t lines;
  } cases[] = {
      {"room for two lines", Rect(0, 0, 100, 30), 2},
      {"room for all", Rect(5, 7, 100, 300), 3},
      {"zero height", Rect(0, 0, 100, 0), 0},
      {"zero width", Rect(0, 0, 0, 100), 0},
      {"negative size read standardized", Rect(100, 30, -100, -30), 2},
  };
  for (const Case& c : cases) {
    TextFrame frame = TextFrame::make(text, c.area);
    EXPECT_EQ(frame.lines().size(), c.lines) << c.name;
    EXPECT_EQ(frame.lineOrigins().size(), c.lines) << c.name;
  }
  TextFrame frame = TextFrame::make(text, Rect(0, 0, 100, 30));
  std::vector<Point> origins = frame.lineOrigins();
  // Origins are measured from the area's bottom. The first baseline sits 12 − 2.4 = 9.6 below the
  // top, at y 20.4, and the second one line lower, at 30 − 21.6 = 8.4.
  EXPECT_NEAR(origins[0].y, 30 - (12 - 2.4), 1e-9);
  EXPECT_NEAR(origins[1].y, 30 - (24 - 2.4), 1e-9);

  BezierPath path = BezierPath::pathWithRect(Rect(0, 0, 100, 30));
  EXPECT_EQ(TextFrame::make(text, path).lines().size(), 2u);
  // An empty path gives no area and so no lines.
  EXPECT_TRUE(TextFrame::make(text, BezierPath()).lines().empty());
}

TEST(TextFrameTest, SuggestedSizeWithinConstraints) {
  AttributedString text("aaaa bbbb", TextAttributes{kTen, {}, 0, {}});
  struct Case {
    const char* name;
    Size constraints;
    Size size;
  } cases[] = {
      {"unlimited", {0, 0}, {49.5, 12}},
      {"narrow wraps", {40, 0}, {22, 24}},
      {"a low limit keeps the first line", {40, 5}, {22, 12}},
      {"largest float is no limit", {40, std::numeric_limits<float>::max()}, {22, 24}},
  };
  for (const Case& c : cases) {
    Size size = TextFrame::suggestFrameSize(text, c.constraints);
    EXPECT_NEAR(size.width, c.size.width, 1e-9) << c.name;
    EXPECT_NEAR(size.height, c.size.height, 1e-9) << c.name;
  }
  // Empty text suggests a zero size.
  EXPECT_EQ(TextFrame::suggestFrameSize(AttributedString(), {100, 100}), (Size{0, 0}));
}

TEST(TextFrameTest, DrawingRecordsEachRunAtItsBaseline) {
  AttributedString text("ab cd", TextAttributes{kTen, {}, 0, {}});
  // Colour and underline are added to "cd" only, which splits the line into two runs.
  text.addAttributes(TextAttributes{{}, Color::blueColor(), 1, {}}, Range{3, 2});
  TextFrame frame = TextFrame::make(text, Rect(10, 20, 100, 50));
  DrawingContext context(Size{200, 200});
  context.setShadowWithColor(Size{1, 2}, 0, Color::grayColor());
  context.setTextMatrix(AffineTransform());
  context.translateCTM(0, 50);
  context.scaleCTM(1, -1);
  frame.draw(context);
  ASSERT_EQ(context.operations().size(), 2u);
  const DrawOperation& plain = context.operations()[0];
  const DrawOperation& link = context.operations()[1];
  EXPECT_EQ(plain.text, "ab ");
  EXPECT_EQ(link.text, "cd");
  EXPECT_TRUE(link.atBaseline);
  EXPECT_NEAR(plain.point.x, 10, 1e-9);
  // "cd" starts after three characters of 5.5 each. Its baseline is 9.6 below the area's top at 20
  // + 50.
  EXPECT_NEAR(link.point.x, 10 + 3 * 5.5, 1e-9);
  EXPECT_NEAR(link.point.y, 20 + 50 - (12 - 2.4), 1e-9);
  // A run with no colour of its own draws in black.
  EXPECT_EQ(plain.fillColor, Color::blackColor());
  EXPECT_EQ(link.fillColor, Color::blueColor());
  EXPECT_EQ(link.underlineStyle, 1);
  EXPECT_EQ(plain.underlineStyle, 0);
  EXPECT_EQ(link.font, kTen);
  EXPECT_EQ(link.shadow, (Shadow{Size{1, 2}, 0, Color::grayColor()}));
  // The flip is in force for what the frame draws.
  EXPECT_EQ(link.transform.apply(Point{0, 0}).y, 50);
}

TEST(TextFrameTest, TruncatedLinesFollowTheirMode) {
  ParagraphStyle wrapping;  // the cut ignores the text's own break mode
  AttributedString text("hello world foo", TextAttributes{kTen, Color::blueColor(), 0, wrapping});
  struct Case {
    const char* name;
    double width;
    LineBreakMode mode;
    const char* shown;
  } cases[] = {
      {"tail", 50, LineBreakMode::TruncatingTail, "hello wo\xE2\x80\xA6"},
      {"head", 50, LineBreakMode::TruncatingHead, "\xE2\x80\xA6orld foo"},
      {"middle", 50, LineBreakMode::TruncatingMiddle, "hell\xE2\x80\xA6 foo"},
      {"other modes cut the tail", 50, LineBreakMode::WordWrap, "hello wo\xE2\x80\xA6"},
      {"wide enough: whole", 100, LineBreakMode::TruncatingTail, "hello world foo"},
      {"no room: the token", 0, LineBreakMode::TruncatingTail, "\xE2\x80\xA6"},
  };
  for (const Case& c : cases) {
    TextLine line = TextFrame::truncatedLine(text, c.width, c.mode);
    EXPECT_EQ(line.text, c.shown) << c.name;
    EXPECT_EQ(line.origin, (Point{0, 0})) << c.name;
  }
  // The token takes the attributes of the text it cuts, here blue.
  EXPECT_EQ(TextFrame::truncatedLine(text, 50, LineBreakMode::TruncatingTail).runs.back().attributes.foregroundColor,
            Color::blueColor());
  EXPECT_TRUE(TextFrame::truncatedLine(AttributedString(), 50, LineBreakMode::TruncatingTail).runs.empty());
}

TEST(TextFrameTest, RaisedAndLoweredRunsMoveTheirBaseline) {
  AttributedString text("abc", TextAttributes{kTen, {}, 0, {}});
  TextAttributes up, down;
  up.superscript = 1;
  down.superscript = -1;
  text.addAttributes(up, Range{1, 1});
  text.addAttributes(down, Range{2, 1});
  DrawingContext context;
  TextFrame::make(text, Rect(0, 0, 100, 20)).draw(context);
  ASSERT_EQ(context.operations().size(), 3u);
  const double baseline = context.operations()[0].point.y;
  // The raised run moves up by 0.47 of the 9.6 baseline distance and the lowered run moves down by
  // 0.25 of it, both measured from the first run's baseline.
  EXPECT_NEAR(context.operations()[1].point.y, baseline + 9.6 * 0.47, 1e-9);
  EXPECT_NEAR(context.operations()[2].point.y, baseline - 9.6 * 0.25, 1e-9);
  // The third argument caps the text at two lines: one character gives a width of 5.5, and two
  // lines give a height of 2 × 12 = 24.
  EXPECT_EQ(TextFrame::suggestFrameSize(AttributedString("a\nb\nc", TextAttributes{kTen, {}, 0, {}}), {}, 2),
            (Size{5.5, 24}));
}

TEST(DrawingContextShadowTest, ShadowIsPartOfTheSavedState) {
  DrawingContext context;
  context.saveGState();
  context.setShadowWithColor(Size{0, -1}, 3, Color::redColor());
  context.fillRect(Rect(0, 0, 1, 1));
  context.restoreGState();
  context.fillRect(Rect(0, 0, 1, 1));
  // The shadow set inside the saved state applies only to the first fill; after the restore the
  // shadow colour is unset.
  EXPECT_EQ(context.operations()[0].shadow.color, Color::redColor());
  EXPECT_EQ(context.operations()[0].shadow.blur, 3);
  EXPECT_FALSE(context.operations()[1].shadow.color.has_value());
}

}  // namespace
}  // namespace talvenor::platform
