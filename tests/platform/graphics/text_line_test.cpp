// Paragraph styles, glyph runs and caret look-ups of the line layout, as
// relations of the metrics model (10-point system text: 5.5 points a Latin
// character, 10 a CJK one, 12-point lines with ascent 9.6 and descent 2.4).
#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/text_layout.h"

namespace talvenor::platform {
namespace {

// Every case measures with this one 10-point font, so the advances and line values in the header
// comment hold throughout.
const Font kTen = Font::systemFontOfSize(10);

// Gives the whole text one attribute set: kTen, the default colour, no underline and the given
// paragraph style, so only the style varies between cases.
AttributedString styled(const char* text, const ParagraphStyle& style) {
  return AttributedString(text, TextAttributes{kTen, {}, 0, style});
}

TEST(TextLineTest, ParagraphStylesPlaceLines) {
  struct Case {
    const char* name;
    const char* text;
    double width;
    ParagraphStyle style;
    std::vector<std::string> lines;
    std::vector<Point> origins;
    Size size;
  };
  // Starts from a default ParagraphStyle and applies one edit, so each case states only the fields
  // it changes.
  auto with = [](auto change) {
    ParagraphStyle style;
    change(style);
    return style;
  };
  // Line values trace from 12-point lines. A 20-point minimum puts line two at 20 and the height
  // at 40. Spacing before adds 5 above each paragraph, giving origins 5 and 5 + 12 + 5 = 22 and a
  // height of 34. Spacing after adds 7 only between paragraphs, so the height is 31 rather than
  // 38. A 1.5 multiple gives 18-point lines.
  const Case cases[] = {
      {"no paragraph values", "ab\ncd", 100, {}, {"ab", "cd"}, {{0, 0}, {0, 12}}, {11, 24}},
      {"minimum line height raises each line", "ab\ncd", 100, with([](auto& s) { s.minimumLineHeight = 20; }),
       {"ab", "cd"}, {{0, 0}, {0, 20}}, {11, 40}},
      {"maximum line height lowers each line", "ab\ncd", 100, with([](auto& s) { s.maximumLineHeight = 8; }),
       {"ab", "cd"}, {{0, 0}, {0, 8}}, {11, 16}},
      {"spacing before every paragraph", "ab\ncd", 100, with([](auto& s) { s.paragraphSpacingBefore = 5; }),
       {"ab", "cd"}, {{0, 5}, {0, 22}}, {11, 34}},
      {"spacing after separates paragraphs only", "ab\ncd", 100, with([](auto& s) { s.paragraphSpacing = 7; }),
       {"ab", "cd"}, {{0, 0}, {0, 19}}, {11, 31}},
      {"line spacing between lines", "ab\ncd", 100, with([](auto& s) { s.lineSpacing = 3; }), {"ab", "cd"},
       {{0, 0}, {0, 15}}, {11, 27}},
      {"line height multiple", "ab\ncd", 100, with([](auto& s) { s.lineHeightMultiple = 1.5; }), {"ab", "cd"},
       {{0, 0}, {0, 18}}, {11, 36}},
      {"first-line and head indents", "aaaa bbbb", 40, with([](auto& s) {
         // At width 40 the first line has 30 points after its indent, so "aaaa b" (33) does not
         // fit. The size's width, 32, is 10 + 22, the indent plus four letters, so the trailing
         // space does not widen it.
         s.firstLineHeadIndent = 10;
         s.headIndent = 4;
       }),
       {"aaaa ", "bbbb"}, {{10, 0}, {4, 12}}, {32, 24}},
      {"without a tail indent one line", "aaaa bbbb", 50, {}, {"aaaa bbbb"}, {{0, 0}}, {49.5, 12}},
      {"a tail indent narrows the line", "aaaa bbbb", 50, with([](auto& s) { s.tailIndent = 10; }),
       {"aaaa ", "bbbb"}, {{0, 0}, {0, 12}}, {22, 24}},
      {"right alignment stops at the tail indent", "ab", 50, with([](auto& s) {
         // The tail indent moves the right edge to 40, so "ab" (11 points) starts at 29; the size
         // stays 11 because the alignment shift is not counted.
         s.alignment = TextAlignment::Right;
         s.tailIndent = 10;
       }),
       {"ab"}, {{29, 0}}, {11, 12}},
      {"centre alignment within the indents", "ab", 50, with([](auto& s) {
         // Centring happens within 10 to 50, giving x = 24.5; the size counts the head indent but
         // not the shift, so it is 10 + 11 = 21.
         s.alignment = TextAlignment::Center;
         s.firstLineHeadIndent = 10;
       }),
       {"ab"}, {{10 + (40 - 11) / 2.0, 0}}, {21, 12}},
  };
  for (const Case& c : cases) {
    TextLayoutOptions options;
    options.width = c.width;
    TextLayout layout = TextLayout::layout(styled(c.text, c.style), options);
    std::vector<std::string> lines;
    std::vector<Point> origins;
    for (const TextLine& line : layout.lines()) {
      lines.push_back(line.text);
      origins.push_back(line.origin);
    }
    EXPECT_EQ(lines, c.lines) << c.name;
    ASSERT_EQ(origins.size(), c.origins.size()) << c.name;
    for (std::size_t i = 0; i < origins.size(); ++i) {
      EXPECT_NEAR(origins[i].x, c.origins[i].x, 1e-9) << c.name << " line " << i;
      EXPECT_NEAR(origins[i].y, c.origins[i].y, 1e-9) << c.name << " line " << i;
    }
    EXPECT_NEAR(layout.size().width, c.size.width, 1e-9) << c.name;
    EXPECT_NEAR(layout.size().height, c.size.height, 1e-9) << c.name;
  }
}

// Range{3, 2} covers only "cd" after the newline, so only the second paragraph gets the 30-point
// minimum, and that line starts at y 12.
TEST(TextLineTest, EachParagraphFollowsItsOwnStyle) {
  AttributedString text("ab\ncd", TextAttributes{kTen, {}, 0, {}});
  ParagraphStyle tall;
  tall.minimumLineHeight = 30;
  TextAttributes second;
  second.paragraphStyle = tall;
  text.addAttributes(second, Range{3, 2});
  TextLayout layout = TextLayout::layout(text, {});
  ASSERT_EQ(layout.lines().size(), 2u);
  EXPECT_EQ(layout.lines()[0].height, 12);
  EXPECT_EQ(layout.lines()[1].height, 30);
  // The extra height sits above the text: the baseline stays a descent
  // above the box's bottom.
  EXPECT_NEAR(layout.lines()[1].baseline(), 12 + 30 - 2.4, 1e-9);
}

// Index 2 falls just after the leading character and the tab. The stop puts it at 30, and the line
// ends four letters later at 52. Without stops, both leading characters measure 5.5, giving 11.
TEST(TextLineTest, TabStopsMoveTextToTheStop) {
  ParagraphStyle style;
  style.tabStops = {30};
  TextLayout layout = TextLayout::layout(styled("\xE2\x80\xA2\titem", style), {});
  ASSERT_EQ(layout.lines().size(), 1u);
  const TextLine& line = layout.lines()[0];
  EXPECT_DOUBLE_EQ(line.offsetForStringIndex(2), 30);
  EXPECT_DOUBLE_EQ(line.width, 30 + 4 * 5.5);
  // Without stops a tab is one more character.
  TextLayout plain = TextLayout::layout(styled("\xE2\x80\xA2\titem", {}), {});
  EXPECT_DOUBLE_EQ(plain.lines()[0].offsetForStringIndex(2), 11);
}

// Doubling the font on "cd" doubles its advances and ascent. Each run's offset is the sum of the
// widths before it (0, 11, 33), and the line takes the largest ascent and descent, 19.2 and 4.8,
// for a height of 24.
TEST(TextLineTest, RunsFollowAttributesWithTheirOffsetsAndExtents) {
  AttributedString text("abcdef", TextAttributes{kTen, {}, 0, {}});
  text.addAttributes(TextAttributes{Font::systemFontOfSize(20), Color::redColor(), 1, {}}, Range{2, 2});
  TextLayout layout = TextLayout::layout(text, {});
  ASSERT_EQ(layout.lines().size(), 1u);
  const TextLine& line = layout.lines()[0];
  ASSERT_EQ(line.runs.size(), 3u);
  struct Expected {
    Range range;
    const char* text;
    double offset, width, ascent;
  } expected[] = {{{0, 2}, "ab", 0, 11, 9.6}, {{2, 2}, "cd", 11, 22, 19.2}, {{4, 2}, "ef", 33, 11, 9.6}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(line.runs[i].range, expected[i].range) << i;
    EXPECT_EQ(line.runs[i].text, expected[i].text) << i;
    EXPECT_NEAR(line.runs[i].offset, expected[i].offset, 1e-9) << i;
    EXPECT_NEAR(line.runs[i].width, expected[i].width, 1e-9) << i;
    EXPECT_NEAR(line.runs[i].ascent, expected[i].ascent, 1e-9) << i;
  }
  EXPECT_EQ(line.runs[1].attributes.foregroundColor, Color::redColor());
  EXPECT_EQ(line.runs[1].attributes.underlineStyle, 1);
  EXPECT_NEAR(line.ascent, 19.2, 1e-9);
  EXPECT_NEAR(line.descent, 4.8, 1e-9);
  EXPECT_EQ(line.height, 24);
  EXPECT_EQ(line.glyphCount, 6u);
}

// An x maps to the nearest caret: 15.9 and 16.1 fall on either side of 16, the midpoint of 11 and
// 21, and 2.75 splits 0 from 5.5. Positions outside the line clamp to its first or last caret, and
// an index past the line's last character gives the end offset, 32.
TEST(TextLineTest, IndexForPositionAndOffsetForIndex) {
  TextLayout layout = TextLayout::layout(styled("ab\xE4\xBD\xA0" "cd\ncd", {}), {});
  ASSERT_EQ(layout.lines().size(), 2u);
  const TextLine& line = layout.lines()[0];  // a b 你 c d: carets 0 5.5 11 21 26.5 32
  struct {
    double x;
    std::size_t index;
  } positions[] = {{-5, 0}, {2, 0}, {3, 1}, {15.9, 2}, {16.1, 3}, {31, 5}, {500, 5}};
  for (const auto& p : positions) EXPECT_EQ(line.stringIndexForPosition(p.x), p.index) << p.x;
  struct {
    std::size_t index;
    double offset;
  } offsets[] = {{0, 0}, {2, 11}, {3, 21}, {5, 32}, {9, 32}};
  for (const auto& o : offsets) EXPECT_NEAR(line.offsetForStringIndex(o.index), o.offset, 1e-9) << o.index;
  const TextLine& second = layout.lines()[1];
  // Indices stay counted in the whole text: the second line starts at 6, after the newline, and
  // its clamped ends are 6 and 8.
  EXPECT_EQ(second.range, (Range{6, 2}));
  EXPECT_EQ(second.stringIndexForPosition(-1), 6u);
  EXPECT_EQ(second.stringIndexForPosition(100), 8u);
  EXPECT_NEAR(second.offsetForStringIndex(7), 5.5, 1e-9);
}

// The token carries the text's blue colour and sits after the eight kept characters, at 44. It
// covers no source characters but is counted in the glyph count, 8 + 1 = 9.
TEST(TextLineTest, TruncationTokenIsARunOfItsOwn) {
  TextLayoutOptions options;
  options.width = 50;
  options.maximumLines = 1;
  options.lineBreakMode = LineBreakMode::TruncatingTail;
  AttributedString text("hello world foo", TextAttributes{kTen, Color::blueColor(), 0, {}});
  TextLayout layout = TextLayout::layout(text, options);
  ASSERT_EQ(layout.lines().size(), 1u);
  const TextLine& line = layout.lines()[0];
  EXPECT_EQ(line.text, "hello wo\xE2\x80\xA6");
  ASSERT_EQ(line.runs.size(), 2u);
  EXPECT_EQ(line.runs[1].text, "\xE2\x80\xA6");
  EXPECT_EQ(line.runs[1].range.length, 0u);
  EXPECT_EQ(line.runs[1].attributes.foregroundColor, Color::blueColor());
  EXPECT_NEAR(line.runs[1].offset, 8 * 5.5, 1e-9);
  EXPECT_EQ(line.glyphCount, 9u);
}

TEST(TextLineTest, SubstringsKeepTheirAttributes) {
  AttributedString text("ab\xE4\xBD\xA0" "cd", TextAttributes{kTen, {}, 0, {}});
  text.addAttributes(TextAttributes{{}, Color::redColor(), 0, {}}, Range{1, 2});
  // Range{1, 3} covers b, the character after it, and c. The red range [1, 3) becomes [0, 2) in
  // the substring, and the plain c forms the second run.
  AttributedString middle = text.attributedSubstringFromRange(Range{1, 3});
  EXPECT_EQ(middle.string(), "b\xE4\xBD\xA0" "c");
  ASSERT_EQ(middle.runs().size(), 2u);
  EXPECT_EQ(middle.runs()[0].range, (Range{0, 2}));
  EXPECT_EQ(middle.runs()[0].attributes.foregroundColor, Color::redColor());
  // A range running past the end is cut at the end, and one starting past the end gives an empty
  // string; unlike addAttributes, neither throws.
  EXPECT_EQ(text.attributedSubstringFromRange(Range{3, 100}).string(), "cd");
  EXPECT_EQ(text.attributedSubstringFromRange(Range{9, 1}).length(), 0u);

  TextAttributes raised;
  raised.superscript = 1;
  // Attributes with only superscript set change index 0 alone.
  text.addAttributes(raised, Range{0, 1});
  EXPECT_EQ(text.attributesAtIndex(0).superscript, 1);
  EXPECT_EQ(text.attributesAtIndex(1).superscript, 0);
  EXPECT_DOUBLE_EQ(kTen.underlineThickness(), 10.0 / 12);
}

}  // namespace
}  // namespace talvenor::platform
