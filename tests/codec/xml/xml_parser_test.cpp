// The event-driven reader: the tree it builds, text joining and trimming,
// collecting by name, broken input and depth bookkeeping.
#include "codec/xml/xml_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace talvenor {
namespace {

using platform::Data;

// Copies the text's bytes into a Data buffer.
Data bytes(const std::string& text) {
  return Data(text.begin(), text.end());
}

// Collects each node's value, with "(null)" standing for a missing one.
std::vector<std::string> values(const XMLNodeList& nodes) {
  std::vector<std::string> out;
  for (const auto& node : nodes) out.push_back(node->nodeValue().value_or("(null)"));
  return out;
}

TEST(XMLParser, DataWithoutAnElementGivesNothing) {
  // Empty input, bare text and a lone declaration all give no root and an empty search result.
  for (const char* text : {"", "just text", "<?xml version=\"1.0\"?>"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(XMLParser::xmlNode(bytes(text)));
    EXPECT_TRUE(XMLParser::findXMLNodesWithNodeName(bytes(text), "a").empty());
  }
}

TEST(XMLParser, BuildsTheTreeWithAttributesAndDepths) {
  XMLNodeRef root = XMLParser::xmlNode(bytes("<root v=\"1\"><a k=\"x\" j=\"y\"><b>leaf</b></a><a/></root>"));
  ASSERT_TRUE(root);
  EXPECT_EQ(root->nodeName(), "root");
  EXPECT_EQ(root->nodeDepth(), 0u);
  EXPECT_FALSE(root->nodeParent());
  EXPECT_EQ(root->nodeAttributesDict()->stringForKey("v"), "1");
  ASSERT_EQ(root->children().size(), 2u);
  XMLNodeRef a = root->children()[0];
  EXPECT_EQ(a->nodeParent(), root);
  // Attribute keys keep document order, k before j.
  EXPECT_EQ(a->nodeAttributesDict()->allKeys(), (std::vector<std::string>{"k", "j"}));
  XMLNodeRef b = a->children()[0];
  // Depth counts from 0 at the root: root, a, b gives 2.
  EXPECT_EQ(b->nodeDepth(), 2u);
  EXPECT_EQ(b->nodeValue(), "leaf");
  EXPECT_TRUE(b->children().empty());
}

TEST(XMLParser, TextSplitByChildrenIsJoinedWithoutLineBreaks) {
  XMLNodeRef root = XMLParser::xmlNode(bytes("<p>one<b/>\n  two\n<i/>three</p>"));
  ASSERT_TRUE(root);
  // Text around the children is joined into the parent's value, with the line breaks dropped but
  // the spaces kept: "one" + "  two" + "three".
  EXPECT_EQ(root->nodeValue(), "one  twothree");
}

TEST(XMLParser, CollectsByNameInStartOrderAndFindsLevelByLevel) {
  const std::string text = "<r><x>1<x>2</x></x><y><x>3</x></y><x>4</x></r>";
  // The static search lists matches by start tag, so the outer x with 1 comes before the nested 2.
  EXPECT_EQ(values(XMLParser::findXMLNodesWithNodeName(bytes(text), "x")),
            (std::vector<std::string>{"1", "2", "3", "4"}));
  XMLNodeRef root = XMLParser::xmlNode(bytes(text));
  // Searching the built tree goes level by level: 1 and 4 are direct children of r, then 2 and 3
  // one level deeper.
  EXPECT_EQ(values(root->findNodesWithNodeName("x")), (std::vector<std::string>{"1", "4", "2", "3"}));
  EXPECT_TRUE(XMLParser::findXMLNodesWithNodeName(bytes(text), "").empty());
}

TEST(XMLParser, BrokenDocumentsGiveWhatCameBeforeTheError) {
  // The mismatched </y> inside the third x ends the parse, yet all three x elements started before
  // it are kept.
  const std::string text = "<r><x>1</x><x>2</x><x>3</y></r>";
  XMLNodeRef root = XMLParser::xmlNode(bytes(text));
  ASSERT_TRUE(root);
  EXPECT_EQ(root->children().size(), 3u);
  EXPECT_EQ(XMLParser::findXMLNodesWithNodeName(bytes(text), "x").size(), 3u);
  // An unknown entity is an error too; nothing is fetched or expanded.
  XMLNodeRef entity = XMLParser::xmlNode(bytes("<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>a&e;b</r>"));
  ASSERT_TRUE(entity);
  // value_or("") lets a missing value pass the search rather than fail on nullopt.
  EXPECT_EQ(entity->nodeValue().value_or("").find("root:"), std::string::npos);
}

TEST(XMLParser, TextEntryPointsUseTheEncoding) {
  XMLNodeRef root = XMLParser::xmlNodeWithEncoding("<r>题库</r>", platform::Encoding::UTF8);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->nodeValue(), "题库");
  EXPECT_EQ(XMLParser::findXMLNodesWithNodeName("<r><a/><a/></r>", "a", platform::Encoding::UTF8).size(), 2u);
}

TEST(XMLParser, MovingASubtreeRenumbersItsDepths) {
  XMLNodeRef root = XMLParser::xmlNode(bytes("<r><a><b><c/></b></a><z/></r>"));
  XMLNodeRef b = root->children()[0]->children()[0];
  XMLNodeRef c = b->children()[0];
  EXPECT_EQ(c->nodeDepth(), 3u);
  // Detaching b makes it a root at depth 0 and renumbers c to 1. Reattaching b under z, which is
  // at depth 1, puts c back at 3.
  b->setNodeParent(nullptr);
  EXPECT_EQ(b->nodeDepth(), 0u);
  EXPECT_EQ(c->nodeDepth(), 1u);
  b->setNodeParent(root->children()[1]);
  EXPECT_EQ(c->nodeDepth(), 3u);
}

TEST(XMLParser, DescriptionIndentsByDepth) {
  XMLNodeRef root = XMLParser::xmlNode(bytes("<r k=\"v\"><a>t</a></r>"));
  // Each element's text opens with its indentation, then a line break and
  // the indentation again.
  EXPECT_EQ(root->description(), "\r\n<r \"k\"=\"v\"> \r\n <a>t</a>\r\n</r>");
  // A node made with no name describes itself as the empty string.
  XMLNodeRef unnamed = XMLNode::make();
  EXPECT_EQ(unnamed->description(), "");
  // clear drops both the name and the children.
  root->clear();
  EXPECT_FALSE(root->nodeName());
  EXPECT_TRUE(root->children().empty());
}

}  // namespace
}  // namespace talvenor
