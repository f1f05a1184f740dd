// Namespaces, XPath and tree changes: prefix and URI lookups, the
// default-namespace prefix in XPath, grafting between documents, and the
// ownership of nodes made, copied, added and removed.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <string>

#include "codec/xml/dom_xml_document.h"
#include "platform/foundation/collections.h"

namespace talvenor {
namespace {

using platform::Dictionary;
using platform::ErrorRef;

// Parses with option 0 and no error out-parameter; a failed parse is reported along with the input
// text, but the null result is still returned to the caller.
std::shared_ptr<DomXMLDocument> parse(const std::string& text) {
  auto document = DomXMLDocument::initWithXMLString(text, 0, nullptr);
  EXPECT_TRUE(document) << text;
  return document;
}

// Turns each node into its name, with "(null)" standing for a missing name, so that lists of nodes
// compare as plain strings.
std::vector<std::string> names(const DomXMLNodeList& nodes) {
  std::vector<std::string> out;
  for (const auto& node : nodes) out.push_back(node->name().value_or("(null)"));
  return out;
}

// The default namespace is urn:atom, and m and x are bound as prefixes; x is declared but never
// used. The first entry holds both a prefixed m:id and an unprefixed id attribute. m:group is the
// only urn:media element directly under the root.
const char* const kFeed =
    "<feed xmlns=\"urn:atom\" xmlns:m=\"urn:media\" xmlns:x=\"urn:extra\">"
    "<entry m:id=\"7\" id=\"plain\"><m:thumb>t.jpg</m:thumb><title>One</title></entry>"
    "<entry><title>Two</title></entry>"
    "<m:group/>"
    "</feed>";

// An unprefixed element reports an empty prefix and the default URI. A prefixed one splits into
// its prefix and local name. The root's declarations come back in document order, with the default
// one named "".
TEST(DomXMLNamespaces, NamesPrefixesAndUris) {
  auto document = parse(kFeed);
  DomXMLElementRef feed = document->rootElement();
  EXPECT_EQ(feed->name(), "feed");
  EXPECT_EQ(feed->prefix(), "");
  EXPECT_EQ(feed->URI(), "urn:atom");
  DomXMLElementRef thumb = feed->elementsForName("entry")[0]->elementsForName("m:thumb")[0];
  EXPECT_EQ(thumb->name(), "m:thumb");
  EXPECT_EQ(thumb->localName(), "thumb");
  EXPECT_EQ(thumb->prefix(), "m");
  EXPECT_EQ(thumb->URI(), "urn:media");

  EXPECT_EQ(names(feed->namespaces()), (std::vector<std::string>{"", "m", "x"}));
  EXPECT_EQ(feed->namespaces()[1]->stringValue(), "urn:media");
  EXPECT_EQ(feed->namespaces()[1]->XMLString(), "xmlns:m=\"urn:media\"");
  // A namespace node has an empty prefix, no URI and no children of its own; its value is the
  // bound URI, and it serialises as its xmlns attribute.
  EXPECT_EQ(feed->namespaces()[1]->prefix(), "");
  EXPECT_EQ(feed->namespaces()[1]->URI(), std::nullopt);
  EXPECT_TRUE(feed->namespaces()[1]->children().empty());
  // The default namespace resolves to "" while an undeclared URI gives nullopt, so an empty prefix
  // and a missing one stay distinct.
  EXPECT_EQ(feed->resolvePrefixForNamespaceURI("urn:media"), "m");
  EXPECT_EQ(feed->resolvePrefixForNamespaceURI("urn:atom"), "");
  EXPECT_EQ(feed->resolvePrefixForNamespaceURI("urn:none"), std::nullopt);
}

TEST(DomXMLNamespaces, ElementLookupsByPrefixAndByUri) {
  auto document = parse(kFeed);
  DomXMLElementRef feed = document->rootElement();
  const struct {
    const char* name;
    std::size_t count;
  } byName[] = {{"entry", 2}, {"m:group", 1}, {"group", 0}, {"x:entry", 0}, {"q:entry", 0}};
  for (const auto& c : byName) EXPECT_EQ(feed->elementsForName(c.name).size(), c.count) << c.name;
  // Lookup by local name and URI resolves namespaces, so the unprefixed entries match urn:atom,
  // and group matches only under urn:media.
  EXPECT_EQ(feed->elementsForLocalName("entry", "urn:atom").size(), 2u);
  EXPECT_EQ(feed->elementsForLocalName("group", "urn:media").size(), 1u);
  EXPECT_EQ(feed->elementsForLocalName("group", "urn:atom").size(), 0u);
}

TEST(DomXMLNamespaces, AttributeLookups) {
  auto document = parse(kFeed);
  DomXMLElementRef entry = document->rootElement()->elementsForName("entry")[0];
  // Namespace declarations are not counted as attributes; only m:id and id are listed.
  ASSERT_EQ(entry->attributes().size(), 2u);
  EXPECT_EQ(entry->attributeForName("m:id")->stringValue(), "7");
  EXPECT_EQ(entry->attributeForName("id")->stringValue(), "7");  // exact name, any namespace, first
  // Matching by local name and URI picks m:id, because the unprefixed id is in no namespace.
  EXPECT_EQ(entry->attributeForLocalName("id", "urn:media")->stringValue(), "7");
  EXPECT_FALSE(entry->attributeForLocalName("id", "urn:other"));
  EXPECT_FALSE(entry->attributeForName("missing"));
  // The wrapper handed out is the one in the attributes list.
  EXPECT_EQ(entry->attributeForName("m:id"), entry->attributes()[0]);
}

// The document's default namespace is reachable in XPath under the prefix _def_ns. Prefixes such
// as m come from the document's own declarations, and an explicit dictionary binds extra prefixes
// such as a.
TEST(DomXMLNamespaces, XPathRegistersTheDefaultNamespaceUnderItsOwnPrefix) {
  auto document = parse(kFeed);
  ErrorRef error;
  auto titles = document->nodesForXPath("//_def_ns:entry/_def_ns:title", &error);
  ASSERT_TRUE(titles) << error->description();
  ASSERT_EQ(titles->size(), 2u);
  EXPECT_EQ((*titles)[1]->stringValue(), "Two");

  // The path is relative to the root element, so it starts at the root's entry children.
  auto thumbs = document->rootElement()->nodesForXPath("_def_ns:entry/m:thumb", &error);
  ASSERT_TRUE(thumbs);
  ASSERT_EQ(thumbs->size(), 1u);
  EXPECT_EQ((*thumbs)[0]->stringValue(), "t.jpg");

  auto custom = document->nodesForXPath("//a:title", Dictionary::make({{"a", "urn:atom"}}), &error);
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->size(), 2u);

  // A query that matches nothing still succeeds and returns an empty list, not null.
  auto none = document->nodesForXPath("//_def_ns:missing", &error);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  // The namespace axis yields the declaration as a namespace-kind node whose value is the URI.
  auto declarations = document->nodesForXPath("/_def_ns:feed/namespace::m", &error);
  ASSERT_TRUE(declarations);
  ASSERT_EQ(declarations->size(), 1u);
  EXPECT_EQ((*declarations)[0]->kind(), DomXMLNamespaceKind);
  EXPECT_EQ((*declarations)[0]->stringValue(), "urn:media");
}

// A syntax error gives an error in kDomXMLErrorDomain with a positive code and a string under
// "error". A loose namespace node cannot be queried at all and gives code -1 with "invalid node".
TEST(DomXMLNamespaces, XPathFailuresCarryTheCodeAndMessage) {
  auto document = parse(kFeed);
  ErrorRef error;
  EXPECT_FALSE(document->nodesForXPath("//[", &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), kDomXMLErrorDomain);
  EXPECT_GT(error->code(), 0);
  EXPECT_TRUE(error->userInfo()->objectForKey("error").isString());

  auto loose = DomXMLNode::namespaceWithName("p", "urn:p");
  EXPECT_FALSE(loose->nodesForXPath("*", &error));
  EXPECT_EQ(error->code(), -1);
  EXPECT_EQ(error->userInfo()->stringForKey("error"), "invalid node");
}

// An element with no document is queried inside a temporary document and detached again
// afterwards. Its doc and parent are null once more, and the found nodes stay readable.
TEST(DomXMLNamespaces, XPathOnAStandaloneElementUsesATemporaryDocument) {
  auto element = DomXMLElement::initWithXMLString("<a><b>1</b><b>2</b></a>", nullptr);
  auto found = element->nodesForXPath("b", nullptr);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->size(), 2u);
  // The element is back on its own afterwards.
  EXPECT_EQ(element->XMLNode()->doc, nullptr);
  EXPECT_EQ(element->XMLNode()->parent, nullptr);
  EXPECT_EQ((*found)[1]->stringValue(), "2");

  // Loose nodes of other kinds are their own top.
  for (const DomXMLNodeRef& loose : {DomXMLNode::attributeWithName("k", "v"), DomXMLNode::textWithStringValue("t")}) {
    // For a loose attribute or text node, "." returns that same libxml node, and the node is still
    // left without a document.
    auto self = loose->nodesForXPath(".", nullptr);
    ASSERT_TRUE(self);
    ASSERT_EQ(self->size(), 1u);
    EXPECT_EQ((*self)[0]->XMLNode(), loose->XMLNode());
    EXPECT_EQ(loose->XMLNode()->doc, nullptr);
  }
}

// The target root already binds m to the same URI, so the grafted copy carries no declaration of
// its own. Its attribute and descendants still resolve to urn:media.
TEST(DomXMLNamespaces, GraftingIntoADocumentThatDeclaresTheNamespaceDropsTheDuplicate) {
  auto source = parse("<s xmlns:m=\"urn:media\"><m:clip m:len=\"3\"><m:part/></m:clip></s>");
  auto target = parse("<t xmlns:m=\"urn:media\"/>");
  DomXMLElementRef clip = source->rootElement()->elementsForName("m:clip")[0];
  DomXMLElementRef root = target->rootElement();
  root->addChild(*clip);

  DomXMLElementRef added = root->elementsForName("m:clip")[0];
  EXPECT_TRUE(added->namespaces().empty());  // uses the target's declaration
  EXPECT_EQ(added->URI(), "urn:media");
  // Compares raw libxml pointers: the grafted element's ns is the target root's namespace
  // definition itself.
  EXPECT_EQ(added->XMLNode()->ns, root->XMLNode()->nsDef);
  EXPECT_EQ(added->attributeForLocalName("len", "urn:media")->stringValue(), "3");
  EXPECT_EQ(added->elementsForName("m:part")[0]->URI(), "urn:media");
  // The serialised target must contain exactly this text, with no extra xmlns on m:clip.
  const auto data = target->XMLData();
  EXPECT_NE(std::string(data->begin(), data->end())
                .find("<t xmlns:m=\"urn:media\"><m:clip m:len=\"3\"><m:part/></m:clip></t>"),
            std::string::npos);
  // The source keeps its own node.
  EXPECT_EQ(source->rootElement()->elementsForName("m:clip").size(), 1u);
}

// The target declares nothing, so the grafted element keeps an xmlns:m declaration of its own in
// the output.
TEST(DomXMLNamespaces, GraftingIntoADocumentWithoutTheNamespaceKeepsADeclaration) {
  auto source = parse("<s xmlns:m=\"urn:media\"><m:clip/></s>");
  auto target = parse("<t/>");
  target->rootElement()->addChild(*source->rootElement()->elementsForName("m:clip")[0]);
  DomXMLElementRef added = target->rootElement()->elementsForName("m:clip")[0];
  EXPECT_EQ(added->URI(), "urn:media");
  const auto data = target->XMLData();
  EXPECT_NE(std::string(data->begin(), data->end()).find("<m:clip xmlns:m=\"urn:media\"/>"), std::string::npos);
}

// An element made with a URI carries the placeholder name "{uri}:local" until it joins a tree that
// binds that URI. It then takes the prefix, here m:clip, and its URI-made attribute resolves too.
TEST(DomXMLNamespaces, PlaceholderNamesAreBoundWhenTheElementJoinsATree) {
  auto target = parse("<t xmlns:m=\"urn:media\"/>");
  DomXMLElementRef made = DomXMLNode::elementWithNameURI("m:clip", "urn:media");
  EXPECT_EQ(made->name(), "{urn:media}:clip");
  made->addAttribute(*DomXMLNode::attributeWithName("len", "urn:media", "9"));
  DomXMLElementRef root = target->rootElement();
  root->addChild(*made);
  // at(0) throws if the lookup finds nothing, so the test fails instead of reading past the end.
  DomXMLElementRef added = root->elementsForLocalName("clip", "urn:media").at(0);
  EXPECT_EQ(added->name(), "m:clip");
  EXPECT_EQ(added->attributeForLocalName("len", "urn:media")->stringValue(), "9");
  // Before grafting, the placeholder form is what the URI lookup matches.
  auto loose = DomXMLNode::elementWithName("holder");
  // No tree here declares urn:undeclared, yet the child still matches by local name and URI
  // through its placeholder form.
  loose->addChild(*DomXMLNode::elementWithNameURI("x", "urn:undeclared"));
  EXPECT_EQ(loose->elementsForLocalName("x", "urn:undeclared").size(), 1u);
}

TEST(DomXMLNamespaces, CreatingAndChangingNodes) {
  DomXMLElementRef list = DomXMLNode::elementWithName("list");
  DomXMLElementRef item = DomXMLNode::elementWithName("item", "a < b & c");
  list->addChild(*item);
  list->addChild(*DomXMLNode::textWithStringValue("tail"));
  list->addAttribute(*DomXMLNode::attributeWithName("n", "1"));
  list->addAttribute(*DomXMLNode::attributeWithName("n", "2"));  // already there: ignored
  // Text passed to elementWithName is escaped on output, and only the first n attribute is
  // present.
  EXPECT_EQ(list->XMLString(), "<list n=\"1\"><item>a &lt; b &amp; c</item>tail</list>");
  // The added wrapper is unaffected: its node was copied.
  EXPECT_EQ(item->XMLNode()->parent, nullptr);
  ASSERT_EQ(list->childCount(), 2u);

  // Child 0 is the copied item inside list, not the original item, so setting its value changes
  // the list's serialised form.
  DomXMLNodeRef child = list->childAtIndex(0);
  child->setStringValue("x & y");
  EXPECT_EQ(child->stringValue(), "x & y");

  // A declaration with the empty name is a default namespace, which gives list the URI urn:list.
  list->addNamespace(*DomXMLNode::namespaceWithName("", "urn:list"));
  EXPECT_EQ(list->URI(), "urn:list");
  // setNamespaces replaces the whole set of declarations. The xmlns:q declaration is serialised
  // before the n attribute.
  list->setNamespaces({DomXMLNode::namespaceWithName("q", "urn:q")});
  EXPECT_EQ(names(list->namespaces()), (std::vector<std::string>{"q"}));
  EXPECT_EQ(list->URI(), std::nullopt);  // its old declaration is gone
  EXPECT_EQ(list->XMLString(), "<list xmlns:q=\"urn:q\" n=\"1\"><item>x &amp; y</item>tail</list>");
}

// After removeChild, the borrowed wrapper of the removed node has a null node, no value and no
// children. A wrapper taken earlier from inside that subtree keeps working.
TEST(DomXMLNamespaces, RemovedBorrowedChildrenStaySafeToTouch) {
  auto document = parse("<r><a><deep>x</deep></a><b/></r>");
  DomXMLElementRef root = document->rootElement();
  DomXMLElementRef a = root->elementsForName("a")[0];
  DomXMLElementRef deep = a->elementsForName("deep")[0];
  root->removeChild(*a);
  EXPECT_EQ(root->childCount(), 1u);
  EXPECT_EQ(a->XMLNode(), nullptr);
  EXPECT_EQ(a->stringValue(), std::nullopt);
  EXPECT_EQ(a->childCount(), 0u);
  // A wrapper read from the removed subtree still reads its node.
  EXPECT_EQ(deep->stringValue(), "x");
  // Dropping both the document and the root still leaves deep readable.
  document.reset();
  root.reset();
  EXPECT_EQ(deep->stringValue(), "x");
}

// A wrapper read from a document does not free its node. A copy owns a new, equal node of the same
// class, and that node outlives the document; a copied attribute comes back as a plain DomXMLNode.
TEST(DomXMLNamespaces, CopiesAndConsumingWrappersOwnTheirNodes) {
  auto document = parse("<r><a k=\"v\">t</a></r>");
  DomXMLNodeRef a = document->rootElement()->childAtIndex(0);
  EXPECT_FALSE(a->shouldFreeXMLNode());
  DomXMLNodeRef copy = a->copy();
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->shouldFreeXMLNode());
  EXPECT_EQ(copy->className(), "DomXMLElement");
  EXPECT_NE(copy->XMLNode(), a->XMLNode());
  EXPECT_TRUE(copy->isEqual(*a));
  document.reset();
  a.reset();
  EXPECT_EQ(copy->XMLString(), "<a k=\"v\">t</a>");
  DomXMLNodeRef attribute = std::static_pointer_cast<DomXMLElement>(copy)->attributes()[0]->copy();
  EXPECT_EQ(attribute->stringValue(), "v");
  EXPECT_EQ(attribute->className(), "DomXMLNode");
}

}  // namespace
}  // namespace talvenor
