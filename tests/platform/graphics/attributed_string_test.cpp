// Attributed text keeps its runs in order, covering the text, with no two
// equal neighbours, whatever order attributes are added or set in.
#include "platform/graphics/attributed_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/error.h"

namespace talvenor::platform {
namespace {

// The only named entry is "style", so runs can be told apart by that one text.
TextAttributes named(const std::string& name) {
  TextAttributes attributes;
  attributes.named["style"] = name;
  return attributes;
}

// The runs as "location+length:style" texts, "-" for no style.
std::vector<std::string> describe(const AttributedString& text) {
  std::vector<std::string> out;
  for (const auto& run : text.runs()) {
    auto it = run.attributes.named.find("style");
    // For example, a run at 2 of length 3 styled b gives "2+3:b".
    out.push_back(std::to_string(run.range.location) + "+" + std::to_string(run.range.length) + ":" +
                  (it == run.attributes.named.end() ? "-" : it->second));
  }
  return out;
}

// One attribute change, applied to the ten-character text "0123456789".
struct Step {
  bool set;  // set replaces, add merges
  Range range;
  const char* style;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> runs;
};

TEST(AttributedStringTest, RunsStayInOrderCoveringTheTextWithoutEqualNeighbours) {
  // Every case starts from one unstyled run covering 0+10. Adding inside a run splits it in three.
  // Touching or gap-filling runs with equal attributes merge, so "0+3:b" followed by "3+3:b" gives
  // "0+6:b". Setting empty attributes back over a styled run makes all three runs equal, and they
  // collapse into one.
  const Case cases[] = {
      {"inside one run", {{false, {2, 3}, "b"}}, {"0+2:-", "2+3:b", "5+5:-"}},
      {"at the start", {{false, {0, 4}, "b"}}, {"0+4:b", "4+6:-"}},
      {"at the end", {{false, {6, 4}, "b"}}, {"0+6:-", "6+4:b"}},
      {"the whole text", {{true, {0, 10}, "b"}}, {"0+10:b"}},
      {"empty range changes nothing", {{false, {3, 0}, "b"}}, {"0+10:-"}},
      {"touching equal runs merge", {{false, {0, 3}, "b"}, {false, {3, 3}, "b"}}, {"0+6:b", "6+4:-"}},
      {"a gap filled merges three", {{false, {0, 3}, "b"}, {false, {6, 4}, "b"}, {false, {3, 3}, "b"}}, {"0+10:b"}},
      {"nested in text order",
       {{false, {0, 10}, "p"}, {false, {2, 2}, "c"}, {false, {6, 2}, "c"}},
       {"0+2:p", "2+2:c", "4+2:p", "6+2:c", "8+2:p"}},
      {"set back to the neighbours' style merges", {{false, {2, 3}, "b"}, {true, {2, 3}, ""}}, {"0+10:-"}},
      {"over several runs", {{false, {1, 2}, "a"}, {false, {5, 2}, "c"}, {true, {2, 4}, "x"}},
       {"0+1:-", "1+1:a", "2+4:x", "6+1:c", "7+3:-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AttributedString text("0123456789");
    for (const Step& step : c.steps) {
      // An empty style text stands for no attributes at all.
      TextAttributes attributes = std::string(step.style).empty() ? TextAttributes{} : named(step.style);
      if (step.set) {
        text.setAttributes(attributes, step.range);
      } else {
        text.addAttributes(attributes, step.range);
      }
    }
    EXPECT_EQ(describe(text), c.runs);
  }
}

TEST(AttributedStringTest, AppendMergesOnlyEqualRunsAtTheJunction) {
  AttributedString text("abc", named("b"));
  text.append(AttributedString("de", named("b")));
  text.append(AttributedString("f", named("c")));
  EXPECT_EQ(describe(text), (std::vector<std::string>{"0+5:b", "5+1:c"}));
  // Appending empty text must leave the runs unchanged.
  text.append(AttributedString());
  EXPECT_EQ(describe(text), (std::vector<std::string>{"0+5:b", "5+1:c"}));
}

TEST(AttributedStringTest, RangesPastTheTextAreRefused) {
  AttributedString text("abc");
  // Range 2+2 ends at 4, past the three-character text. A zero-length range at 4 is refused too
  // because its start is past the end, and the refused calls leave the runs as they were.
  EXPECT_THROW(text.addAttributes(named("b"), Range{2, 2}), Exception);
  EXPECT_THROW(text.setAttributes(named("b"), Range{4, 0}), Exception);
  EXPECT_EQ(describe(text), (std::vector<std::string>{"0+3:-"}));
}

// Many small styled pieces in text order, as a marked-up page makes them.
TEST(AttributedStringTest, ManyPiecesInTextOrder) {
  // Pieces at even offsets alternate between a and b, with an unstyled character between each
  // pair, so no neighbours merge. That gives 2 × 20000 = 40000 runs, the last being the unstyled
  // character at 39999.
  constexpr std::size_t kPieces = 20000;
  AttributedString text(std::string(kPieces * 2, 'x'));
  for (std::size_t i = 0; i < kPieces; ++i) text.addAttributes(named(i % 2 ? "a" : "b"), Range{i * 2, 1});
  ASSERT_EQ(text.runs().size(), kPieces * 2);
  EXPECT_EQ(text.runs().back().range.location, kPieces * 2 - 1);
}

}  // namespace
}  // namespace talvenor::platform
