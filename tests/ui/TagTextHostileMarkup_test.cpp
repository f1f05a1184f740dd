// Hostile tag markup: huge, deep, unclosed or malformed texts are parsed
// in one pass, in time linear in the text, and nest no deeper than the
// view's cap, so that neither the parse nor the walks and destruction of
// the tree can exhaust the stack or spin.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/text.h"
#include "support/text_repeat.h"
#include "ui/TagTextNode.h"
#include "ui/TagTextStyle.h"
#include "ui/TagTextView.h"

namespace talvenor {
namespace {

using testing::repeated;

// The text as the view keeps it: each malformed UTF-8 sequence replaced.
std::string cleaned(const std::string& text) { return platform::fromUtf16(platform::toUtf16(text)); }

std::shared_ptr<TagTextView> makeView() {
  auto view = TagTextView::create(platform::Rect(0, 0, 320, 100));
  view->addStyle(TagTextStyle::styleWithName("b"));
  TagTextStyle heading = TagTextStyle::styleWithName("h");
  heading.setParagraphInset(platform::EdgeInsets{10, 0, 0, 0});
  view->addStyle(heading);
  TagTextStyle lineBreak = TagTextStyle::styleWithName("br");
  lineBreak.setAppendedCharacter("\n");
  view->addStyle(lineBreak);
  return view;
}

struct TreeShape {
  std::size_t nodes = 0;  // below the root
  std::size_t depth = 0;  // of the deepest node below the root
};

TreeShape shapeOf(const TagTextNode& root) {
  TreeShape shape;
  for (const auto& node : const_cast<TagTextNode&>(root).allSubnodes()) {
    if (node.get() == &root) continue;
    ++shape.nodes;
    shape.depth = std::max(shape.depth, node->numberOfParents());
  }
  return shape;
}

// Shows the text as a label does: parsed and converted.
std::shared_ptr<TagTextView> shown(const std::string& text) {
  auto view = makeView();
  view->setText(text);
  view->attributedString();
  return view;
}

struct HostileCase {
  const char* name;
  std::string text;
  std::optional<std::string> processed;  // nullopt: the parse fails
  TreeShape shape;
};

void expectShown(const HostileCase& c) {
  SCOPED_TRACE(c.name);
  auto view = shown(c.text);
  EXPECT_EQ(view->processedString().has_value(), c.processed.has_value());
  if (!c.processed || !view->processedString()) return;
  EXPECT_TRUE(*view->processedString() == *c.processed);
  ASSERT_TRUE(view->attributedString());
  EXPECT_EQ(view->attributedString()->length(), platform::utf16Length(*c.processed));
  const TreeShape shape = shapeOf(*view->rootNode());
  EXPECT_EQ(shape.nodes, c.shape.nodes);
  EXPECT_EQ(shape.depth, c.shape.depth);
}

// Texts that took minutes or crashed before: the parse rescanned a line
// for every "<" and moved the rest of the text for every tag, found an
// element's place among its siblings from the first one, a spacing line
// copied every run of the text, and the tree was built, walked and
// destroyed by recursion at any depth.
TEST(TagTextHostileMarkupTest, HostileTextsParseInOnePassWithinTheNestingCap) {
  constexpr std::size_t kCap = TagTextView::kMaxNestingDepth;
  const std::string half(128u << 10, '<');
  const HostileCase cases[] = {
      {"256 KB of \"<\" without \">\"", std::string(256u << 10, '<'), std::string(256u << 10, '<'), {}},
      {"\">\" only after a line break", half + "\n>" + half, half + "\n>" + half, {}},
      {"150,000 sibling elements", repeated("<b></b>", 150000), std::string(), {150000, 1}},
      {"12,000 sibling elements with a top inset", repeated("<h>x</h>", 12000), repeated("\nx", 12000),
       {24000, 1}},
      {"tags nested 100,000 deep", repeated("<b>", 100000) + "x" + repeated("</b>", 100000),
       repeated("<b>", 100000 - kCap) + "x" + repeated("</b>", 100000 - kCap), {kCap, kCap}},
      {"headings nested 100,000 deep", repeated("<h>", 100000) + "x" + repeated("</h>", 100000),
       std::string(kCap, '\n') + repeated("<h>", 100000 - kCap) + "x" + repeated("</h>", 100000 - kCap),
       {2 * kCap, kCap}},
      {"a million unclosed tags", repeated("<b>", 1000000), std::nullopt, {}},
  };
  for (const HostileCase& c : cases) expectShown(c);
}

// Malformed texts, and tags of any size, stay within the same bounds.
TEST(TagTextHostileMarkupTest, MalformedTextsAndHugeTagsAreShownAsFarAsTheyParse) {
  const std::string value(10u << 20, 'v');
  const HostileCase cases[] = {
      {"an unclosed tag", "a<b>b", std::nullopt, {}},
      {"a tag left without its \">\"", "a<b b", std::string("a<b b"), {}},
      {"20,000 self-closing tags", repeated("<br/>", 20000), std::string(20000, '\n'), {20000, 1}},
      {"a 10 MB attribute value", "<b title=\"" + value + "\">x</b>", std::string("x"), {1, 1}},
      {"NUL bytes", std::string("a\0<b>c\0</b>d", 12), std::string("a\0c\0d", 5), {1, 1}},
      {"invalid UTF-8", "\xff<b>\xc3(</b>\xed\xa0\x80",
       cleaned("\xff") + cleaned("\xc3(") + cleaned("\xed\xa0\x80"), {1, 1}},
  };
  for (const HostileCase& c : cases) expectShown(c);
}

// The tree's own walks and its destruction hold at any depth, whoever
// built it.
TEST(TagTextHostileMarkupTest, DeepTreesAreWalkedAndFreedWithoutRecursion) {
  const std::size_t depth = 100000;
  auto root = TagTextNode::create(TagTextStyle::styleWithName("root"));
  std::shared_ptr<TagTextNode> bottom = root;
  for (std::size_t i = 0; i < depth; ++i) {
    auto node = TagTextNode::create();
    node->setStyleRange(platform::Range{i, 1});
    bottom->addSubnode(node);
    bottom = node;
  }
  auto all = root->allSubnodes();
  ASSERT_EQ(all.size(), depth + 1);
  EXPECT_EQ(all.back(), bottom);
  all.clear();
  root->adjustStylesAndSubstylesRangesByRange(platform::Range{0, 2});
  EXPECT_EQ(bottom->styleRange(), (platform::Range{depth + 1, 1}));
  EXPECT_EQ(bottom->numberOfParents(), depth);
  // A node that someone else holds keeps its subtree when its tree goes.
  auto middle = root->subnodeAtIndex(0)->subnodeAtIndex(0);
  std::weak_ptr<TagTextNode> watched = bottom;
  bottom.reset();
  root.reset();
  ASSERT_TRUE(middle);
  EXPECT_EQ(middle->supernode(), nullptr);
  EXPECT_FALSE(watched.expired());
  middle.reset();
  EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace talvenor
