/*
 * Checks the text measurement model and the layouts built on it. Font answers advances, line
 * heights, and a family and weight read from the font name. TextLayout::layout takes plain or
 * attributed text with TextLayoutOptions and yields lines and a bounding size. AttributedString
 * keeps attribute runs that are merged or replaced over ranges. Expected numbers are sums of fixed
 * per-character advances, so each can be checked by hand, and one test lays out from several
 * threads at once to check that results do not vary.
 */
#include "platform/graphics/text_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/error.h"

namespace talvenor::platform {
namespace {

// Latin advances are 0.55 em, while CJK and full-width forms are one em, and bold scales an
// advance by 1.05. The heights 12, 18 and 21 for sizes 10, 15 and 17 each equal 1.2 × size rounded
// up to a whole point.
TEST(FontTest, MetricsModel) {
  Font font = Font::systemFontOfSize(10);
  EXPECT_DOUBLE_EQ(font.advanceOf('a'), 5.5);
  EXPECT_DOUBLE_EQ(font.advanceOf(U'你'), 10);
  EXPECT_DOUBLE_EQ(font.advanceOf(U'Ａ'), 10);  // full-width Latin
  EXPECT_DOUBLE_EQ(Font::boldSystemFontOfSize(10).advanceOf('a'), 5.5 * 1.05);
  EXPECT_EQ(Font::fontWithName("HelveticaNeue", 15).lineHeight(), 18);
  EXPECT_EQ(Font::fontWithName("Arial", 17).lineHeight(), 21);
  EXPECT_EQ(Font::fontWithName("HelveticaNeue-Bold", 14).familyName(), "HelveticaNeue");
  EXPECT_TRUE(Font::fontWithName("Arial-BoldMT", 14).isBold());
}

// Widths are sums of advances: "Hi你好" at 17 points is 2 × 9.35 + 2 × 17 = 52.7. A line breaks
// before the character that would pass the width: "hello world" needs 60.5 of 60, so the first
// line ends after "hello ", and adding 好 to "abc 你" (32) makes 42 of 40. Height is the line count
// times the line height, and 0 for empty text.
TEST(TextLayoutTest, NumbersOfTheMetricsModel) {
  struct Case {
    const char* name;
    const char* text;
    double fontSize;
    double width;
    Size size;
    std::vector<std::string> lines;
  } cases[] = {
      {"Latin, one line", "Hello", 17, INFINITY, {46.75, 21}, {"Hello"}},
      {"CJK, one line", "你好世界", 17, INFINITY, {68, 21}, {"你好世界"}},
      {"mixed, one line", "Hi你好", 17, INFINITY, {52.7, 21}, {"Hi你好"}},
      {"Latin, wrapped at a space", "hello world foo", 10, 60, {49.5, 24}, {"hello ", "world foo"}},
      {"CJK, wrapped between ideographs", "你好世界你好", 10, 35, {30, 24}, {"你好世", "界你好"}},
      {"mixed, wrapped", "abc 你好世界", 10, 40, {32, 24}, {"abc 你", "好世界"}},
      {"long word broken between characters", "abcdefghij", 10, 30, {27.5, 24}, {"abcde", "fghij"}},
      {"newline starts a line", "ab\ncd", 10, INFINITY, {11, 24}, {"ab", "cd"}},
      {"empty text", "", 10, 100, {0, 0}, {}},
  };
  for (const Case& c : cases) {
    TextLayoutOptions options;
    options.width = c.width;
    TextLayout layout = TextLayout::layout(c.text, Font::systemFontOfSize(c.fontSize), options);
    EXPECT_NEAR(layout.size().width, c.size.width, 1e-9) << c.name;
    EXPECT_EQ(layout.size().height, c.size.height) << c.name;
    std::vector<std::string> lines;
    for (const TextLine& line : layout.lines()) lines.push_back(line.text);
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

// At width 50 and 5.5 points a letter, the tail case keeps eight characters (44 points) before the
// token. Head and middle keep the end or both ends instead, and singleLine alone holds them to one
// line even with maximumLines 0. Clip with one line keeps the wrapped first line whole rather than
// cutting into "world".
TEST(TextLayoutTest, LineLimitsAndTruncation) {
  struct Case {
    const char* name;
    LineBreakMode mode;
    std::size_t maximumLines;
    bool singleLine;
    std::vector<std::string> lines;
  } cases[] = {
      {"tail", LineBreakMode::TruncatingTail, 1, false, {"hello wo…"}},
      {"head", LineBreakMode::TruncatingHead, 0, true, {"…orld foo"}},
      {"middle", LineBreakMode::TruncatingMiddle, 0, true, {"hell… foo"}},
      {"clip keeps whole first line", LineBreakMode::Clip, 1, false, {"hello "}},
      {"word wrap unlimited", LineBreakMode::WordWrap, 0, false, {"hello ", "world foo"}},
  };
  for (const Case& c : cases) {
    TextLayoutOptions options;
    options.width = 50;
    options.lineBreakMode = c.mode;
    options.maximumLines = c.maximumLines;
    options.singleLine = c.singleLine;
    TextLayout layout = TextLayout::layout("hello world foo", Font::systemFontOfSize(10), options);
    std::vector<std::string> lines;
    for (const TextLine& line : layout.lines()) lines.push_back(line.text);
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

// Lines of a text do not depend on what was laid out before it, on this
// thread or on others laying out at the same time.
TEST(TextLayoutTest, LinesDoNotDependOnEarlierLayoutsOrOtherThreads) {
  const std::vector<std::pair<std::string, double>> texts = {
      {"hello world foo", 60}, {"你好世界你好", 35}, {"abc 你好世界", 40}, {"", 100},
      {"abcdefghij", 30},      {"a b c d e f g h", 20}, {"第一部分 单项选择题（共四十题）", 45}};
  auto linesOf = [](const std::string& text, double width) {
    TextLayoutOptions options;
    options.width = width;
    const TextLayout layout = TextLayout::layout(text, Font::systemFontOfSize(10), options);
    std::vector<std::string> lines;
    for (const TextLine& line : layout.lines()) lines.push_back(line.text);
    return lines;
  };
  std::vector<std::vector<std::string>> expected;
  // Expected lines are built serially first, and the first of them is pinned, so the threaded
  // rounds compare against known results.
  for (const auto& [text, width] : texts) expected.push_back(linesOf(text, width));
  EXPECT_EQ(expected[0], (std::vector<std::string>{"hello ", "world foo"}));

  constexpr int kThreads = 4;
  // One counter per thread, written only by that thread, so no counter is shared between threads.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        // Each thread walks the texts in reverse over 20 rounds, so every text follows different
        // earlier layouts than when the expected lines were built.
        for (std::size_t i = texts.size(); i-- > 0;) {
          if (linesOf(texts[i].first, texts[i].second) != expected[i]) ++mismatches[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

// A height of 30 holds two 12-point lines; the third would end at 36, so it is dropped and the
// layout reports truncation. The centred second line starts at (100 − 5.5) / 2 = 47.25.
TEST(TextLayoutTest, HeightLimitKeepsWholeLinesAndAlignmentPlacesThem) {
  TextLayoutOptions options;
  options.width = 100;
  options.height = 30;  // room for two 12-point lines
  options.alignment = TextAlignment::Center;
  TextLayout layout = TextLayout::layout("a\nb\nc", Font::systemFontOfSize(10), options);
  ASSERT_EQ(layout.lines().size(), 2u);
  EXPECT_EQ(layout.size().height, 24);
  EXPECT_DOUBLE_EQ(layout.lines()[1].origin.x, (100 - 5.5) / 2);
  EXPECT_EQ(layout.lines()[1].origin.y, 12);
  EXPECT_TRUE(layout.isTruncated());
}

// The added colour and underline cover "b你" and split the text into three runs, while the unset
// font in the added attributes leaves the existing font in place. After a 20-point font is set on
// the last character alone, the width is 5.5 + 5.5 + 10 + 20 = 41. A range ending at 8 on a
// 4-character text throws.
TEST(AttributedStringTest, RunsMergeAndFontsChangeMeasures) {
  AttributedString text("ab你好", TextAttributes{Font::systemFontOfSize(10), {}, 0, {}});
  text.addAttributes(TextAttributes{{}, Color::redColor(), 1, {}}, Range{1, 2});
  ASSERT_EQ(text.runs().size(), 3u);
  Range run;
  TextAttributes at = text.attributesAtIndex(2, &run);
  EXPECT_EQ(run, (Range{1, 2}));
  EXPECT_EQ(at.foregroundColor, Color::redColor());
  EXPECT_EQ(at.font, Font::systemFontOfSize(10));
  text.setAttributes(TextAttributes{Font::systemFontOfSize(20), {}, 0, {}}, Range{3, 1});
  TextLayout layout = TextLayout::layout(text, {});
  EXPECT_NEAR(layout.size().width, 5.5 * 2 + 10 + 20, 1e-9);
  EXPECT_EQ(layout.size().height, 24);  // the larger font's line
  EXPECT_THROW(text.addAttributes({}, Range{3, 5}), Exception);

  ParagraphStyle style;
  style.lineSpacing = 5;
  AttributedString spaced("a\nb", TextAttributes{Font::systemFontOfSize(10), {}, 0, style});
  EXPECT_EQ(TextLayout::layout(spaced, {}).size().height, 12 + 5 + 12);
}

// Named attributes merge by key: the inner range's "style" replaces "b" and "extra" is added. The
// runs are [0,1) with none, [1,2) with b, [2,3) with i and extra, and [3,4) with none; the first
// and last runs stay apart because they do not touch.
TEST(AttributedStringTest, NamedAttributesMergeAndSplitRuns) {
  AttributedString text("abcd", TextAttributes{Font::systemFontOfSize(10), {}, 0, {}});
  TextAttributes tagged;
  tagged.named["style"] = "b";
  text.addAttributes(tagged, Range{1, 2});
  TextAttributes inner;
  inner.named["style"] = "i";
  inner.named["extra"] = "1";
  text.addAttributes(inner, Range{2, 1});
  ASSERT_EQ(text.runs().size(), 4u);
  EXPECT_TRUE(text.attributesAtIndex(0).named.empty());
  EXPECT_EQ(text.attributesAtIndex(1).named.at("style"), "b");
  EXPECT_EQ(text.attributesAtIndex(2).named.at("style"), "i");
  EXPECT_EQ(text.attributesAtIndex(2).named.at("extra"), "1");
  EXPECT_EQ(text.attributesAtIndex(2).font, Font::systemFontOfSize(10));
}

}  // namespace
}  // namespace talvenor::platform
