/*
 * Tests the markup side of TagTextView. Tag-marked text is parsed into a processed string, a tree
 * of TagTextNode ranges and a map of link URLs, then converted into attributed text whose
 * attributes come from the registered styles. Each test builds its own view, mostly through
 * makeView, sets text, and then calls processText or reads attributedString. The conversion tests
 * show that attributedString parses on demand. Results are compared through NodeSeen, which keeps
 * only a node's style name and range, so tree shape is checked through the depth-first order of
 * nodesOf.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "ui/TagTextNode.h"
#include "ui/TagTextStyle.h"
#include "ui/TagTextView.h"

namespace talvenor {
namespace {

using platform::Color;
using platform::Range;

// A node as the tests compare it: style name and range.
struct NodeSeen {
  std::string style;
  Range range;
  // Defaulted equality compares name, then range, so EXPECT_EQ on whole vectors of NodeSeen works.
  bool operator==(const NodeSeen&) const = default;
};

// Lets gtest print a mismatching node as its name and its range, formatted by stringFromRange.
std::ostream& operator<<(std::ostream& out, const NodeSeen& n) {
  return out << n.style << " " << stringFromRange(n.range);
}

// The nodes below the root, depth first.
std::vector<NodeSeen> nodesOf(TagTextView& view) {
  std::vector<NodeSeen> out;
  // A view that has never parsed successfully has a null root, as the fresh view in
  // AFailedParseKeepsThePreviousResult shows, so there is nothing to list.
  if (!view.rootNode()) return out;
  for (const auto& node : view.rootNode()->allSubnodes()) {
    // allSubnodes lists the node it is called on first: root plus four descendants gives five
    // entries in NodesKnowTheirPlaceInTheTree. Skipping the root leaves only tag nodes.
    if (node == view.rootNode()) continue;
    out.push_back({node->style().name(), node->styleRange()});
  }
  return out;
}

// Registers four styles on a 200 by 100 view. b is red 14-point bold, i is green and underlined, h
// has a paragraph inset, and br appends a line break. EdgeInsets read top, left, bottom, right:
// the h inset shows up later as a 10-point spacing line, head indent 4 and paragraph spacing 6.
std::shared_ptr<TagTextView> makeView() {
  auto view = TagTextView::create(platform::Rect(0, 0, 200, 100));
  TagTextStyle bold = TagTextStyle::styleWithName("b");
  bold.setColor(Color::redColor());
  bold.setFont(platform::Font::boldSystemFontOfSize(14));
  view->addStyle(bold);
  TagTextStyle italic = TagTextStyle::styleWithName("i");
  italic.setColor(Color::greenColor());
  italic.setUnderlined(true);
  view->addStyle(italic);
  TagTextStyle heading = TagTextStyle::styleWithName("h");
  heading.setParagraphInset(platform::EdgeInsets{10, 4, 6, 8});
  view->addStyle(heading);
  TagTextStyle lineBreak = TagTextStyle::styleWithName("br");
  lineBreak.setAppendedCharacter("\n");
  view->addStyle(lineBreak);
  return view;
}

// Each case checks four things: the text with tags removed, the nodes below the root, the URLs
// keyed by range string, and that the root spans the whole processed text.
TEST(TagTextMarkupTest, TheParseTakesTagsOutAndTreesTheirRanges) {
  struct Case {
    const char* name;
    const char* text;
    const char* processed;
    std::vector<NodeSeen> nodes;
    std::vector<std::pair<std::string, std::string>> urls;
  };
  const Case cases[] = {
      {"a styled word", "a<b>c</b>d", "acd", {{"b", {1, 1}}}, {}},
      {"an unstyled name closes its default-styled element", "a<x y=1>c</x>d", "acd", {{"_default", {1, 1}}}, {}},
      {"a link without a scheme", "go <_link>example.com/x|here</_link>!", "go here!", {{"_link", {3, 4}}},
       {{"{3, 4}", "http://example.com/x"}}},
      {"a link with https", "<_link> https://a.org/p |A</_link>", "A", {{"_link", {0, 1}}},
       {{"{0, 1}", "https://a.org/p"}}},
      {"a link without a bar", "<_link>example.com</_link>", "example.com", {{"_link", {0, 11}}},
       {{"{0, 11}", "http://example.com"}}},
      {"a bullet", "<_bullet>item</_bullet>", "•\titem", {{"_default", {0, 6}}, {"_TagBulletStyle", {0, 2}}}, {}},
      {"a top inset after text", "text<h>Head</h>", "text\nHead",
       {{"_TagTopSpacingStyle_h", {4, 1}}, {"h", {5, 4}}}, {}},
      {"a self-closing tag with an appended line break", "a<br/>b<br />c", "a\nb\nc",
       {{"br", {1, 1}}, {"br", {3, 1}}}, {}},
      {"a missing image keeps its name", "<_image>no-such-picture</_image>", "no-such-picture",
       {{"_default", {0, 15}}}, {}},
      {"an image becomes a line of its own", "x<_image>blueArrow</_image>y", "x\ny", {{"_default", {1, 1}}}, {}},
      {"nested elements", "<b>x<i>y</i>z</b>", "xyz", {{"b", {0, 3}}, {"i", {1, 1}}}, {}},
      {"text outside the tags only", "plain 中文 text", "plain 中文 text", {}, {}},
      {"an empty tag is a tag of the default style", "a<>b</>c", "abc", {{"_default", {1, 1}}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = makeView();
    // The std::string wrapping selects the string overload of setText.
    view->setText(std::string(c.text));
    view->processText();
    EXPECT_EQ(view->processedString(), c.processed);
    EXPECT_EQ(nodesOf(*view), c.nodes);
    std::vector<std::pair<std::string, std::string>> urls;
    // URLs are copied into pairs so that order and the absolute string form are both compared.
    for (const auto& [range, url] : view->URLs()) urls.emplace_back(range, url.absoluteString());
    EXPECT_EQ(urls, c.urls);
    // Lengths are in UTF-16 units. "plain 中文 text" counts each CJK character once, giving a root
    // range of {0, 13}.
    EXPECT_EQ(view->rootNode()->styleRange(), (Range{0, platform::utf16Length(c.processed)}));
  }
}

// Only images that load are collected: "missing" stays out and leaves one entry. The collected
// image's style gets a leading of 40, which the test name ties to the image's height.
TEST(TagTextMarkupTest, ImagesAreCollectedWithTheirHeightAsLeading) {
  auto view = makeView();
  view->setText(std::string("x<_image>blueArrow</_image>y<_image>missing</_image>"));
  view->processText();
  ASSERT_EQ(view->images().size(), 1u);
  EXPECT_EQ(view->images()[0]->imageName(), "blueArrow");
  EXPECT_TRUE(view->images()[0]->isImage());
  EXPECT_EQ(view->images()[0]->style().leading(), 40);
}

// A failing parse leaves processedString and the root node as they were after "good <b>text</b>".
// The URL map is not kept, though: it holds what the failed parse gathered before it stopped. That
// is one link in the "left open" case, because the link closed before the unclosed b.
TEST(TagTextMarkupTest, AFailedParseKeepsThePreviousResult) {
  struct Case {
    const char* name;
    const char* text;
    std::size_t urls;  // what the failed parse collected
  };
  const Case cases[] = {
      {"a mismatched closing tag", "a<b>c</i>d", 0},
      {"an opening tag inside a link", "<_link>u|<b>d</b></_link>", 0},
      {"an element left open", "<_link>u|d</_link><b>open", 1},
      {"a closing tag with nothing open", "a</b>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = makeView();
    view->setText(std::string("good <b>text</b>"));
    view->processText();
    auto root = view->rootNode();
    view->setText(std::string(c.text));
    view->processText();
    EXPECT_EQ(view->processedString(), "good text");
    EXPECT_EQ(view->rootNode(), root);
    EXPECT_EQ(view->URLs().size(), c.urls);
  }
  // With no earlier success there is nothing to keep, so the processed string, root and attributed
  // string all stay empty.
  auto fresh = makeView();
  fresh->setText(std::string("<b>never closed"));
  fresh->processText();
  EXPECT_EQ(fresh->processedString(), std::nullopt);
  EXPECT_EQ(fresh->rootNode(), nullptr);
  EXPECT_EQ(fresh->attributedString(), std::nullopt);
}

// A style with a closure and an appended character turns a self-closing tag into that character
// and calls the closure once per tag.
TEST(TagTextMarkupTest, SelfClosingTagsCallTheirStylesClosure) {
  auto view = makeView();
  std::vector<std::string> components;
  std::string range;
  TagTextStyle picture = TagTextStyle::styleWithName("pic");
  picture.setAppendedCharacter("*");
  // The closure receives a dictionary holding the tag split at blanks ("<pic", "src=x.png", "/>")
  // and the range of the appended "*" as a string. "ab" comes before it, so the range is {2, 1}.
  picture.setBlock([&](const platform::DictionaryRef& info) {
    for (const auto& part : *info->objectForKey("components").asArray()) components.push_back(*part.asString());
    range = *info->objectForKey("range").asString();
  });
  view->addStyle(picture);
  view->setText(std::string("ab<pic src=x.png />c"));
  view->processText();
  EXPECT_EQ(view->processedString(), "ab*c");
  EXPECT_EQ(components, (std::vector<std::string>{"<pic", "src=x.png", "/>"}));
  EXPECT_EQ(range, "{2, 1}");

  // An appended character holding markup is not read again.
  TagTextStyle echo = TagTextStyle::styleWithName("echo");
  // The appended text is inserted literally. The "<echo/>" it contains is not parsed again, so
  // there is no recursion.
  echo.setAppendedCharacter("<echo/>");
  view->addStyle(echo);
  view->setText(std::string("x<echo/>y"));
  view->processText();
  EXPECT_EQ(view->processedString(), "x<echo/>y");

  // A closure that takes every style away, its own included, while it is
  // called: the parse goes on with the styles left.
  TagTextStyle sweeping = TagTextStyle::styleWithName("sweep");
  sweeping.setAppendedCharacter("!");
  TagTextView* target = view.get();
  int calls = 0;
  // The raw pointer is used inside the closure because the view owns the style that holds it.
  sweeping.setBlock([target, &calls](const platform::DictionaryRef&) {
    target->removeAllStyles();
    ++calls;  // the closure's own state, read after the styles went
  });
  view->addStyle(sweeping);
  view->setText(std::string("a<sweep/>b<sweep/>c"));
  view->processText();
  // After the first sweep removes every style, the second <sweep/> has no style and no closure, so
  // it adds nothing. That gives one call and "a!bc".
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(view->processedString(), "a!bc");
}

TEST(TagTextMarkupTest, DefaultTagsCanBeRenamedButNotInvented) {
  auto view = makeView();
  EXPECT_EQ(view->defaultTagNameForKey(kTagTextLinkTag), "_link");
  // Renaming maps the link key to "a", so <a> now parses with link rules: target before the bar,
  // label after.
  view->changeDefaultTag(kTagTextLinkTag, "a");
  view->setText(std::string("<a>u.org|go</a>"));
  view->processText();
  EXPECT_EQ(view->processedString(), "go");
  ASSERT_EQ(view->URLs().size(), 1u);
  try {
    // Only the five built-in keys can be renamed. Any other key throws NSInvalidArgumentException
    // with this exact reason.
    view->changeDefaultTag("_video", "v");
    FAIL() << "no exception";
  } catch (const platform::Exception& e) {
    EXPECT_EQ(e.name(), platform::NSInvalidArgumentException);
    EXPECT_EQ(e.reason(), "_video is not a default tag of TagTextView. Use the constant TagTextTag constants.");
  }
}

TEST(TagTextMarkupTest, PagesStripsAndWrapping) {
  // Splits at <_page/> with or without a blank before the slash. Tags inside a page, such as
  // <b>w</b>, are kept verbatim.
  EXPECT_EQ(TagTextView::pagesFromText("one<_page/>t<b>w</b>o<_page />three"),
            (std::vector<std::string>{"one", "t<b>w</b>o", "three"}));
  EXPECT_EQ(TagTextView::pagesFromText("single"), std::vector<std::string>{"single"});
  // Stripping drops every tag and keeps only a link's label ("c", not "u"). Unbalanced markup
  // yields nullopt instead of partial text.
  EXPECT_EQ(TagTextView::stripTagsForString("a<x>b</x><_link>u|c</_link>"), "abc");
  EXPECT_EQ(TagTextView::stripTagsForString("a<x>b"), std::nullopt);
  EXPECT_EQ(stringByAppendingTagName("关键词", "colored"), "<colored>关键词</colored>");
}

// The attributes over one character of the converted text.
platform::TextAttributes at(TagTextView& view, std::size_t index) {
  // Dereferences the optional without checking it, so callers first ASSERT that the conversion
  // succeeded.
  return view.attributedString()->attributesAtIndex(index);
}

TEST(TagTextMarkupTest, ConversionLetsInnerElementsWin) {
  auto view = makeView();
  // No processText call here: attributedString parses and converts by itself. Index 0 is x inside
  // b, 1 is y inside i inside b, 2 is z back in b, and 3 is w outside.
  view->setText(std::string("<b>x<i>y</i>z</b>w"));
  ASSERT_NE(view->attributedString(), std::nullopt);
  EXPECT_EQ(view->attributedString()->string(), "xyzw");
  EXPECT_EQ(at(*view, 0).foregroundColor, Color::redColor());
  EXPECT_EQ(at(*view, 0).font, platform::Font::boldSystemFontOfSize(14));
  EXPECT_EQ(at(*view, 0).named.at(kTagTextDataName), "b");
  // The inner i replaces b's color and adds underline 1. Back in b at index 2, the underline
  // returns to 0.
  EXPECT_EQ(at(*view, 1).foregroundColor, Color::greenColor());
  EXPECT_EQ(at(*view, 1).underlineStyle, 1);
  EXPECT_EQ(at(*view, 1).named.at(kTagTextDataName), "i");
  EXPECT_EQ(at(*view, 2).foregroundColor, Color::redColor());
  EXPECT_EQ(at(*view, 2).underlineStyle, 0);
  // Outside every tag: the default style, 12-point black system text.
  EXPECT_EQ(at(*view, 3).foregroundColor, Color::blackColor());
  EXPECT_EQ(at(*view, 3).font, platform::Font::systemFontOfSize(12));
  EXPECT_EQ(at(*view, 3).named.at(kTagTextDataName), "_default");
}

TEST(TagTextMarkupTest, ParagraphRulesForBulletsSpacingAndPlainStyles) {
  auto view = makeView();
  TagTextStyle bullet = TagTextStyle::styleWithName(kTagTextBulletTag);
  bullet.setParagraphInset(platform::EdgeInsets{0, 15, 3, 2});
  // With paragraph styling off, a bullet still gets its paragraph attributes, as the item and
  // marker checks below show.
  bullet.setApplyParagraphStyling(false);  // bullets keep their paragraph all the same
  bullet.setBulletColor(Color::grayColor());
  view->addStyle(bullet);
  TagTextStyle loose = TagTextStyle::styleWithName("loose");
  loose.setApplyParagraphStyling(false);
  view->addStyle(loose);
  view->setText(std::string("<_bullet>item</_bullet><h>T<loose>n</loose></h>"));
  ASSERT_NE(view->attributedString(), std::nullopt);
  // Indices: 0 "•", 1 "\t", 2 to 5 "item", 6 the "\n" inserted before h, 7 "T", 8 "n".
  EXPECT_EQ(view->attributedString()->string(), "•\titem\nTn");

  auto marker = at(*view, 0);
  EXPECT_EQ(marker.named.at(kTagTextDataName), kTagTextBulletStyleName);
  EXPECT_EQ(marker.foregroundColor, Color::grayColor());
  ASSERT_TRUE(marker.paragraphStyle);
  // The marker's tab stop sits at the bullet's left inset of 15. The marker itself has no indent
  // or spacing, so only the item text is indented.
  EXPECT_EQ(marker.paragraphStyle->tabStops, std::vector<double>{15});
  EXPECT_EQ(marker.paragraphStyle->firstLineHeadIndent, 0);
  EXPECT_EQ(marker.paragraphStyle->headIndent, 0);
  EXPECT_EQ(marker.paragraphStyle->paragraphSpacing, 0);

  auto item = at(*view, 2);
  ASSERT_TRUE(item.paragraphStyle);
  EXPECT_EQ(item.paragraphStyle->headIndent, 15);
  EXPECT_EQ(item.paragraphStyle->firstLineHeadIndent, 15);
  EXPECT_EQ(item.paragraphStyle->tailIndent, 2);
  EXPECT_EQ(item.paragraphStyle->paragraphSpacing, 3);
  EXPECT_TRUE(item.paragraphStyle->tabStops.empty());

  // The inserted line is 10 points tall, equal to h's top inset, because its minimum and maximum
  // line heights are both set to that inset.
  auto spacing = at(*view, 6);  // the "\n" before the heading
  EXPECT_EQ(spacing.named.at(kTagTextDataName), "_TagTopSpacingStyle_h");
  ASSERT_TRUE(spacing.paragraphStyle);
  EXPECT_EQ(spacing.paragraphStyle->minimumLineHeight, 10);
  EXPECT_EQ(spacing.paragraphStyle->maximumLineHeight, 10);

  auto heading = at(*view, 7);
  ASSERT_TRUE(heading.paragraphStyle);
  EXPECT_EQ(heading.paragraphStyle->headIndent, 4);
  EXPECT_EQ(heading.paragraphStyle->paragraphSpacing, 6);

  // Paragraph styling off: the heading's paragraph stays on the inner text.
  ASSERT_TRUE(at(*view, 8).paragraphStyle);
  EXPECT_EQ(at(*view, 8).named.at(kTagTextDataName), "loose");
  EXPECT_EQ(at(*view, 8).paragraphStyle->headIndent, 4);
}

// Two bullets in a row. The first has nothing before it and gets no top spacing. The second gets a
// spacing "\n" at 3, after "•\ta". The spacing node's name joins "_TagTopSpacingStyle_" and
// "_bullet", which gives the double underscore.
TEST(TagTextMarkupTest, BulletsGetTheirTopSpacingOnlyAfterABullet) {
  auto view = makeView();
  TagTextStyle bullet = TagTextStyle::styleWithName(kTagTextBulletTag);
  bullet.setParagraphInset(platform::EdgeInsets{5, 0, 0, 0});
  view->addStyle(bullet);
  view->setText(std::string("<_bullet>a</_bullet><_bullet>b</_bullet>"));
  view->processText();
  EXPECT_EQ(view->processedString(), "•\ta\n•\tb");
  std::vector<NodeSeen> expected = {{"_bullet", {0, 3}},
                                    {"_TagBulletStyle", {0, 2}},
                                    {"_TagTopSpacingStyle__bullet", {3, 1}},
                                    {"_bullet", {4, 3}},
                                    {"_TagBulletStyle", {4, 2}}};
  EXPECT_EQ(nodesOf(*view), expected);
}

TEST(TagTextMarkupTest, ChangesBringAFreshConversion) {
  auto view = makeView();
  view->setText(std::string("<b>one</b>"));
  // setText marks the view changed. Converting clears that flag and sets updatedAttrString.
  EXPECT_TRUE(view->textChangesMade());
  EXPECT_EQ(view->attributedString()->string(), "one");
  EXPECT_TRUE(view->updatedAttrString());
  EXPECT_FALSE(view->textChangesMade());
  view->setText(std::string("<i>two</i>"));
  // A new text resets updatedAttrString until the next conversion, which is run by the read on the
  // following line.
  EXPECT_FALSE(view->updatedAttrString());
  EXPECT_EQ(view->attributedString()->string(), "two");
  EXPECT_EQ(at(*view, 0).foregroundColor, Color::greenColor());
  TagTextStyle italic = *view->styleForName("i");
  italic.setColor(Color::blueColor());
  // Adding a style under an existing name replaces it, and the next read converts again with blue.
  view->addStyle(italic);
  EXPECT_EQ(at(*view, 0).foregroundColor, Color::blueColor());
  // removeAllStyles also drops the built-in _default and _link styles. The conversion then falls
  // back to black text.
  view->removeAllStyles();
  EXPECT_TRUE(view->styles().empty());
  EXPECT_EQ(at(*view, 0).foregroundColor, Color::blackColor());  // no style at all: the defaults
}

// A freshly created view holds only the two built-in styles. Each of the five default tag keys
// starts mapped to itself.
TEST(TagTextMarkupTest, TheViewStartsWithTwoStylesAndFiveDefaultTags) {
  auto view = TagTextView::create(platform::Rect(0, 0, 10, 10));
  ASSERT_EQ(view->styles().size(), 2u);
  EXPECT_EQ(view->styleForName("_link")->color(), Color::blueColor());
  EXPECT_EQ(view->styleForName("_default")->font(), platform::Font::systemFontOfSize(12));
  for (const char* key : {"_default", "_link", "_image", "_page", "_bullet"}) {
    EXPECT_EQ(view->defaultTagNameForKey(key), key);
  }
  EXPECT_TRUE(view->verbose());
  EXPECT_TRUE(view->highlightTouch());
  EXPECT_FALSE(view->isOpaque());
  EXPECT_EQ(view->contentMode(), platform::ContentMode::Redraw);
}

TEST(TagTextMarkupTest, StylesCopyEveryFieldAndFallBack) {
  TagTextStyle style = TagTextStyle::styleWithName("s");
  // An unset bullet font and bullet color follow the style's own font and color. The bullet
  // character defaults to "•".
  EXPECT_EQ(style.bulletFont(), style.font());
  EXPECT_EQ(style.bulletColor(), style.color());
  EXPECT_EQ(style.bulletCharacter(), "•");
  EXPECT_TRUE(style.applyParagraphStyling());
  // spaceBetweenParagraphs and the bottom paragraph inset are one value: setting 7 shows up as
  // inset bottom 7.
  style.setSpaceBetweenParagraphs(7);
  EXPECT_EQ(style.paragraphInset().bottom, 7);
  style.setColor(Color::redColor());
  // A copy is independent. Renaming it leaves the original "s" while it keeps the color and
  // spacing.
  TagTextStyle copy = style;
  copy.setName("t");
  EXPECT_EQ(style.name(), "s");
  EXPECT_EQ(copy.color(), Color::redColor());
  EXPECT_EQ(copy.spaceBetweenParagraphs(), 7);
  EXPECT_EQ(TagTextStyle().name(), "_default");
}

TEST(TagTextMarkupTest, NodesKnowTheirPlaceInTheTree) {
  auto root = TagTextNode::create(TagTextStyle::styleWithName("root"));
  auto a = TagTextNode::create(TagTextStyle::styleWithName("a"));
  auto b = TagTextNode::create(TagTextStyle::styleWithName("b"));
  auto c = TagTextNode::create(TagTextStyle::styleWithName("c"));
  auto d = TagTextNode::create(TagTextStyle::styleWithName("d"));
  root->addSubnode(a);
  // An index past the end still adds c, as the last child. b is then placed before c, giving a, b,
  // c.
  root->insertSubnode(c, 99);
  root->insertSubnodeBeforeNode(b, c.get());
  b->addSubnode(d);
  // nodeIndex is the position among siblings. The root has no supernode and reports kNotFound.
  EXPECT_EQ(b->nodeIndex(), 1u);
  EXPECT_EQ(root->nodeIndex(), TagTextNode::kNotFound);
  EXPECT_EQ(b->previousNode(), a);
  EXPECT_EQ(b->nextNode(), c);
  EXPECT_EQ(a->previousNode(), nullptr);
  EXPECT_EQ(c->nextNode(), nullptr);
  EXPECT_EQ(root->subnodeAtIndex(5), nullptr);
  // d's parents are b and root, hence 2. allSubnodes goes depth first: root, a, b, d, c.
  EXPECT_EQ(d->numberOfParents(), 2u);
  EXPECT_EQ(d->supernode(), b);
  auto all = root->allSubnodes();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[2], b);
  EXPECT_EQ(all[3], d);

  a->setStyleRange(Range{0, 2});
  b->setStyleRange(Range{2, 3});
  d->setStyleRange(Range{3, 1});
  c->setStyleRange(Range{5, 0});
  // Nodes starting at or after location 2 move right by the length 1, and their lengths stay the
  // same: b goes from {2, 3} to {3, 3} and d from {3, 1} to {4, 1}. The shift reaches nested d and
  // the empty c.
  root->adjustStylesAndSubstylesRangesByRange(Range{2, 1});
  EXPECT_EQ(a->styleRange(), (Range{0, 2}));  // ends at 2: stays
  EXPECT_EQ(b->styleRange(), (Range{3, 3}));
  EXPECT_EQ(d->styleRange(), (Range{4, 1}));
  EXPECT_EQ(c->styleRange(), (Range{6, 0}));

  // One line per node: the tree of five nodes has five newlines and indents by depth. The path
  // from d to the root covers d, b and root, giving three.
  EXPECT_NE(b->description().find("\t-\tb - \t{3, 3}"), std::string::npos);
  std::string tree = root->descriptionOfTree();
  EXPECT_NE(tree.find("\n\t\t<TagTextNode"), std::string::npos);  // d, two levels down
  EXPECT_EQ(std::count(tree.begin(), tree.end(), '\n'), 5);
  std::string up = d->descriptionToRoot();
  EXPECT_EQ(std::count(up.begin(), up.end(), '\n'), 3);
}

TEST(TagTextMarkupTest, OddAndHugeMarkupNeitherCrashesNorSpins) {
  auto view = makeView();
  // These cases only have to return without crashing or hanging. Their results are not checked.
  const char* odd[] = {"<", ">", "<<>>", "a < b > c", "</>", "<//>", "< / >", "<b\n>x</b>", "<b>x</b  >",
                       "<_image></_image>", "<_link>|</_link>", "<_bullet></_bullet>", "<h></h>"};
  for (const char* text : odd) {
    SCOPED_TRACE(text);
    view->setText(std::string(text));
    view->attributedString();
  }
  std::string huge;
  // Each repetition adds "word " to the text, five UTF-16 units, so 5000 repetitions convert to
  // 25000.
  for (int i = 0; i < 5000; ++i) huge += "w<b>o<i>r</i>d</b> ";
  view->setText(huge);
  ASSERT_NE(view->attributedString(), std::nullopt);
  EXPECT_EQ(view->attributedString()->length(), 5000u * 5);
  view->setText(std::string());
  view->processText();
}

}  // namespace
}  // namespace talvenor

namespace talvenor {
namespace {

// Sizing uses the 12-point metrics: 6.6 points a character and 15-point lines.
TEST(TagTextViewSizingTest, SuggestedSizesFollowTheTextAndRoundUp) {
  auto view = TagTextView::create(platform::Rect(5, 6, 100, 10));
  // With no text the suggested size is zero.
  EXPECT_EQ(view->suggestedSizeConstrainedToSize(platform::Size{100, 100}), (platform::Size{}));
  view->setText(std::string("<_link>u.org|abcd</_link>"));
  // Four characters of 12-point system text: 26.4 wide, one 15-point line.
  EXPECT_EQ(view->suggestedSizeConstrainedToSize(platform::Size{100, 1000}), (platform::Size{27, 15}));
  view->setText(std::string("aa bb"));
  view->attributedString();  // asked before any layout: the layout still follows
  EXPECT_TRUE(view->updatedAttrString());
  // Converting text does not rebuild the framesetter. Only the size request on the next line does.
  EXPECT_FALSE(view->updatedFramesetter());
  // At width 20, "aa" (13.2 → 14) fits a line and "bb" wraps to a second one, so the result is 14
  // wide and 2 × 15 = 30 high.
  EXPECT_EQ(view->suggestedSizeConstrainedToSize(platform::Size{20, 1000}), (platform::Size{14, 30}));
  EXPECT_TRUE(view->updatedFramesetter());
  ASSERT_TRUE(view->framesetter());
  EXPECT_EQ(view->framesetter()->string(), "aa bb");
  view->setFrame(platform::Rect(5, 6, 20, 10));
  // Keeps the origin and width and sets the height to the 30 suggested for width 20.
  view->fitToSuggestedHeight();
  EXPECT_EQ(view->frame(), platform::Rect(5, 6, 20, 30));
}

TEST(TagTextViewSizingTest, NodeLookUpsWalkTheParseTree) {
  auto view = TagTextView::create(platform::Rect(0, 0, 100, 100));
  // Before any parse, node look-ups give null and an empty path.
  EXPECT_EQ(view->getNodeThatContainLocationFormNSRange(Range{0, 0}), nullptr);
  EXPECT_EQ(view->getNodeIndexThatContainLocationFormNSRange(Range{0, 0}), "");
  // Processed text "axyzwv". b, i and c are not registered here, so every node uses the _default
  // style.
  view->setText(std::string("a<b>x<i>y</i>z</b>w<c>v</c>"));
  view->processText();
  struct Case {
    std::size_t location;
    const char* style;
    const char* path;
    std::size_t correct;
  };
  // path lists the child index at each level from the root ("0"). correct is the location minus
  // the start of the node found: z at 3 lies in b, which starts at 1, giving 2. v at 5 is the
  // start of c, giving 0. A location past the end, 99, falls back to the root and stays 99.
  const Case cases[] = {
      {0, "_default", "0", 0}, {1, "_default", "0/0", 0}, {2, "_default", "0/0/0", 0},
      {3, "_default", "0/0", 2}, {4, "_default", "0", 4}, {5, "_default", "0/1", 0},
      {99, "_default", "0", 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    auto node = view->getNodeThatContainLocationFormNSRange(Range{c.location, 0});
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->style().name(), c.style);
    EXPECT_EQ(view->getNodeIndexThatContainLocationFormNSRange(Range{c.location, 0}), c.path);
    EXPECT_EQ(view->getCorrectLocationFromNSRange(Range{c.location, 0}), c.correct);
  }
}

}  // namespace
}  // namespace talvenor
