// The document reader: the bank file list read as the catalogue reads it,
// text trimming, name lookups, parse failures and the borrowing rule.
#include "codec/xml/dom_xml_document.h"

#include <gtest/gtest.h>

#include <string>

#include "codec/xml/xml_read_options.h"
#include "support/text_repeat.h"

namespace talvenor {
namespace {

using platform::Data;
using platform::ErrorRef;
using testing::repeated;

// Copies the characters into Data with no terminating NUL, so empty text gives empty bytes.
Data bytes(const std::string& text) {
  return Data(text.begin(), text.end());
}

// A bank's file list: three parts, each with a version and an entry whose
// path uses backslashes, one value padded with spaces and a line break.
const char* const kUpdateXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<root>\n"
    "  <file version=\"3\" entry=\"\\41.db\"/>\n"
    "  <file version=\" 2 \n\" entry=\"\\media\\a.jpg\"/>\n"
    "  <file version=\"1\" entry=\"\\update.xml\"/>\n"
    "</root>\n";

TEST(DomXMLDocument, ReadsTheUpdateFileAsTheCatalogueDoes) {
  auto document = DomXMLDocument::initWithData(bytes(kUpdateXml), 0, nullptr);
  ASSERT_TRUE(document);
  DomXMLElementRef root = document->rootElement();
  ASSERT_TRUE(root);
  DomXMLElementList files = root->elementsForName("file");
  ASSERT_EQ(files.size(), 3u);
  // The line breaks and indentation between the elements add no children, so childAtIndex(i) and
  // files[i] refer to the same element.
  ASSERT_EQ(root->childCount(), 3u);

  struct Part {
    const char* version;
    const char* entry;
  };
  const Part expected[] = {{"3", "\\41.db"}, {"2", "\\media\\a.jpg"}, {"1", "\\update.xml"}};
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    DomXMLNodeRef child = root->childAtIndex(i);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->kind(), DomXMLElementKind);
    // The wrapper from childAtIndex and the one from elementsForName compare equal and wrap the
    // same underlying node.
    EXPECT_TRUE(child->isEqual(*files[i]));
    EXPECT_EQ(child->XMLNode(), files[i]->XMLNode());
    const DomXMLNodeList& attributes = std::static_pointer_cast<DomXMLElement>(child)->attributes();
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0]->name(), "version");
    // The padded version " 2 " followed by a line break reads as "2", because stringValue trims
    // both ends.
    EXPECT_EQ(attributes[0]->stringValue(), expected[i].version);
    EXPECT_EQ(attributes[1]->stringValue(), expected[i].entry);
    EXPECT_EQ(files[i]->attributeForName("entry")->stringValue(), expected[i].entry);
  }
}

TEST(DomXMLDocument, ParseFailuresGiveNothingAndCodeMinusOne) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty bytes", ""},
      {"malformed", "<root><file></root>"},
      {"no element", "<?xml version=\"1.0\"?>"},
      {"undeclared entity", "<root>&nothing;</root>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorRef error;
    // Every failure gives no document, an error in kDomXMLErrorDomain with code -1, and a null
    // out-parameter is accepted too.
    EXPECT_FALSE(DomXMLDocument::initWithData(bytes(c.text), 0, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), kDomXMLErrorDomain);
    EXPECT_EQ(error->code(), -1);
    EXPECT_FALSE(DomXMLDocument::initWithData(bytes(c.text), 0, nullptr));
  }
  // A success clears an error left in the out-parameter.
  ErrorRef error = platform::Error::make("stale", 1);
  EXPECT_TRUE(DomXMLDocument::initWithXMLString("<a/>", 0, &error));
  EXPECT_FALSE(error);
}

TEST(DomXMLDocument, ExternalEntitiesAreNeitherLoadedNorSubstituted) {
  const std::string text =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE root [<!ENTITY secret SYSTEM \"file:///etc/passwd\">"
      "<!ENTITY remote SYSTEM \"http://127.0.0.1:1/x\">]>\n"
      "<root>&secret;&remote;</root>";
  auto document = DomXMLDocument::initWithXMLString(text, 0, nullptr);
  ASSERT_TRUE(document);
  // Neither entity's target is read or substituted: the root's text is empty.
  EXPECT_EQ(document->rootElement()->stringValue(), "");
}

// A document whose internal entities are referenced `references` times in
// the root's text, the entity holding `length` characters.
std::string documentReferencing(int length, int references) {
  // The entity e holds `length` x characters and the root refers to it `references` times, so its
  // text expands to length × references characters.
  return "<!DOCTYPE root [<!ENTITY e \"" + std::string(static_cast<std::size_t>(length), 'x') + "\">]>\n<root>" +
         repeated("&e;", references) + "</root>";
}

// Entities l1 ... l`levels`, each referring ten times to the one before,
// l0 holding `innermost`; the root refers to the last.
std::string nestedEntities(const std::string& innermost, int levels) {
  // Level n expands to 10^n copies of l0; at five levels that is 100000 copies, 300000 characters
  // when l0 holds three.
  std::string text = "<!DOCTYPE root [<!ENTITY l0 \"" + innermost + "\">";
  for (int level = 1; level <= levels; ++level) {
    text += "<!ENTITY l" + std::to_string(level) + " \"" + repeated("&l" + std::to_string(level - 1) + ";", 10) + "\">";
  }
  return text + "]>\n<root>&l" + std::to_string(levels) + ";</root>";
}

// Entity references stay in the tree and would be expanded by every read:
// a document whose references expand beyond the limit is refused with an
// error naming that, whatever way it nests or where the references sit.
TEST(DomXMLDocument, RefusesDocumentsWhoseEntitiesExpandBeyondTheLimit) {
  const std::string laughs = nestedEntities("lol", 5);
  const std::string emptyLaughs = nestedEntities("", 5);
  struct Case {
    const char* name;
    std::string text;
    bool refused;
  };
  // Each reference counts its expanded characters plus one for its node: 64 × 1023 + 64 = 65536 is
  // exactly the limit and passes, and the one extra empty &f; gives 65537 and is refused; 4000 ×
  // 10000 gives 40 million characters.
  const Case cases[] = {
      {"4000 characters referenced 10000 times (26 KB giving 40 MB)", documentReferencing(4000, 10000), true},
      {"nested ten times at five levels (300 K characters)", laughs, true},
      {"references in an attribute value",
       "<!DOCTYPE root [<!ENTITY e \"" + std::string(4000, 'x') + "\">]><root a=\"" + repeated("&e;", 100) +
           "\"/>",
       true},
      {"references spread over many elements",
       "<!DOCTYPE root [<!ENTITY e \"" + std::string(4000, 'x') + "\">]><root>" + repeated("<i>&e;</i>", 100) +
           "</root>",
       true},
      {"empty entities nested ten times at five levels (100000 references)", emptyLaughs, true},
      {"a few short references", documentReferencing(10, 5), false},
      {"exactly the limit: 64 references of 1023 characters", documentReferencing(1023, 64), false},
      {"one reference past the limit", "<!DOCTYPE root [<!ENTITY e \"" + std::string(1023, 'x') +
                                           "\"><!ENTITY f \"\">]><root>" + repeated("&e;", 64) + "&f;</root>",
       true},
  };
  // The case numbers assume the default limit of 65536, so a changed default stops the test here.
  ASSERT_EQ(XmlReadLimits::maxEntityExpansion(), 64u * 1024);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorRef error;
    auto document = DomXMLDocument::initWithXMLString(c.text, 0, &error);
    EXPECT_EQ(!document, c.refused);
    if (c.refused) {
      ASSERT_TRUE(error);
      EXPECT_EQ(error->code(), -1);
      EXPECT_NE(error->localizedDescription().find("entity references expand"), std::string::npos);
      // The element reader refuses the same texts.
      EXPECT_FALSE(DomXMLElement::initWithXMLString(c.text, nullptr));
    }
  }
  auto small = DomXMLDocument::initWithXMLString(documentReferencing(3, 2), 0, nullptr);
  ASSERT_TRUE(small);
  // Under the limit the entity is expanded into the text: two references of three characters give
  // six.
  EXPECT_EQ(small->rootElement()->stringValue(), "xxxxxx");

  // The limit is a setting.
  XmlReadLimits::setMaxEntityExpansion(100);
  EXPECT_FALSE(DomXMLDocument::initWithXMLString(documentReferencing(9, 11), 0, nullptr));
  EXPECT_TRUE(DomXMLDocument::initWithXMLString(documentReferencing(9, 10), 0, nullptr));
  // References count even when they hold nothing: each is a node.
  XmlReadLimits::setMaxEntityExpansion(1000);
  auto emptyReferences = [](int count) {
    return "<!DOCTYPE root [<!ENTITY e \"\"><!ENTITY f \"" + repeated("&e;", count) + "\">]><root>&f;</root>";
  };
  // With a limit of 1000, f's 1000 empty references plus the root's &f; make 1001 nodes and are
  // refused, while 999 + 1 = 1000 pass.
  EXPECT_FALSE(DomXMLDocument::initWithXMLString(emptyReferences(1000), 0, nullptr));
  EXPECT_TRUE(DomXMLDocument::initWithXMLString(emptyReferences(999), 0, nullptr));
  XmlReadLimits::setMaxEntityExpansion(XmlReadLimits::kDefaultMaxEntityExpansion);
}

// Counts a node and all its descendants by recursion; this ends only because a reference's
// children stop at the entity it names.
std::size_t countNodes(const DomXMLNodeRef& node) {
  std::size_t count = 1;
  for (const auto& child : node->children()) count += countNodes(child);
  return count;
}

// An entity reference's one child is the entity it names; the other
// declarations of the DTD are not its children, so walking the tree ends.
TEST(DomXMLDocument, AnEntityReferenceHasTheEntityAsItsOnlyChild) {
  auto document = DomXMLDocument::initWithXMLString(
      "<!DOCTYPE r [<!ENTITY a \"xx\"><!ENTITY b \"&a;&a;&#73;\"><!ENTITY c \"z\">]><r>&b;&a;</r>", 0, nullptr);
  ASSERT_TRUE(document);
  DomXMLElementRef root = document->rootElement();
  // The root's two children are the references &b; and &a;; no separate text node stands for what
  // they expand to.
  ASSERT_EQ(root->childCount(), 2u);
  const DomXMLNodeRef& reference = root->children()[1];
  EXPECT_EQ(reference->childCount(), 1u);
  ASSERT_EQ(reference->children().size(), 1u);
  EXPECT_EQ(reference->children()[0]->kind(), DomXMLEntityDeclarationKind);
  // r; &b; with b (two &a; each with a and its text, and "I"); &a; with a
  // and its text.
  EXPECT_EQ(countNodes(root), 1u + (2 + 2 * 3 + 1) + 3);
  // The text expands every reference: b gives its two a's and the character reference, then the
  // root's own &a; follows.
  EXPECT_EQ(root->stringValue(), "xxxxIxx");
}

TEST(DomXMLDocument, StringValuesAreTrimmedAtBothEndsOnly) {
  auto document = DomXMLDocument::initWithXMLString(
      "<root a=\"  inner  spaces \n\">\n  <p> one <b>two</b>\n three </p><![CDATA[ <raw> ]]></root>", 0, nullptr);
  ASSERT_TRUE(document);
  DomXMLElementRef root = document->rootElement();
  // Spaces inside the value are kept, and only its ends are trimmed.
  EXPECT_EQ(root->attributeForName("a")->stringValue(), "inner  spaces");
  // The text of p takes in its b child and keeps the inner line break; only the outer spaces go.
  EXPECT_EQ(root->elementsForName("p")[0]->stringValue(), "one two\n three");
  // CDATA reads as ordinary text.
  ASSERT_EQ(root->childCount(), 2u);
  EXPECT_EQ(root->childAtIndex(1)->kind(), DomXMLTextKind);
  EXPECT_EQ(root->childAtIndex(1)->stringValue(), "<raw>");
  // Text nodes report the name "text".
  EXPECT_EQ(root->childAtIndex(1)->name(), "text");
}

TEST(DomXMLDocument, EmptyAnswersAreNothing) {
  auto document = DomXMLDocument::initWithXMLString("<root><file><file/></file><other/></root>", 0, nullptr);
  DomXMLElementRef root = document->rootElement();
  EXPECT_TRUE(root->elementsForName("missing").empty());
  // Grandchildren are never returned.
  EXPECT_EQ(root->elementsForName("file").size(), 1u);
  // An element without attributes gives an empty list.
  EXPECT_TRUE(root->attributes().empty());
  // An index equal to the count gives nothing rather than reading past the end.
  EXPECT_FALSE(root->childAtIndex(root->childCount()));
  EXPECT_TRUE(root->elementsForName("other")[0]->children().empty());
  EXPECT_EQ(root->elementsForName("other")[0]->stringValue(), "");
}

TEST(DomXMLDocument, NameUtilities) {
  const struct {
    const char* name;
    const char* local;
    std::optional<std::string> prefix;
  } cases[] = {
      {"a:b", "b", "a"}, {"plain", "plain", std::nullopt}, {"a:", "a:", "a"}, {":b", "b", ""}, {"a:b:c", "b:c", "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DomXMLNode::localNameForName(c.name), c.local);
    EXPECT_EQ(DomXMLNode::prefixForName(c.name), c.prefix);
  }
}

TEST(DomXMLDocument, NameIsReadOnceAndServedFromTheCache) {
  auto document = DomXMLDocument::initWithXMLString("<root/>", 0, nullptr);
  DomXMLElementRef root = document->rootElement();
  const std::optional<std::string>& first = root->name();
  const std::optional<std::string>& second = root->name();
  // Both calls return a reference to the same cached value, not a fresh copy.
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(first, "root");
}

TEST(DomXMLDocument, BorrowedWrappersKeepTheirDocumentAlive) {
  DomXMLElementRef file;
  DomXMLNodeRef attribute;
  {
    auto document = DomXMLDocument::initWithData(bytes(kUpdateXml), 0, nullptr);
    // The second file element and its entry attribute are kept beyond the scope of the document
    // that made them.
    file = document->rootElement()->elementsForName("file")[1];
    attribute = file->attributes()[1];
  }
  // The document object is gone; the tree stays while wrappers use it.
  EXPECT_EQ(file->attributeForName("version")->stringValue(), "2");
  EXPECT_EQ(attribute->stringValue(), "\\media\\a.jpg");
  // The parser normalises the line break in the attribute to a space.
  EXPECT_EQ(file->XMLString(), "<file version=\" 2  \" entry=\"\\media\\a.jpg\"/>");
}

TEST(DomXMLDocument, SerialisesAndRebuildsAroundARootElement) {
  auto element = DomXMLElement::initWithXMLString("<list><item>one</item></list>", nullptr);
  ASSERT_TRUE(element);
  // An element parsed on its own owns its node and frees it.
  EXPECT_TRUE(element->shouldFreeXMLNode());
  auto document = DomXMLDocument::initWithRootElement(*element);
  document->setCharacterEncoding("UTF-8");
  std::optional<Data> data = document->XMLData();
  ASSERT_TRUE(data);
  // The output starts with a declaration carrying version 1.0 and the encoding that was set, and
  // ends with a line break.
  EXPECT_EQ(std::string(data->begin(), data->end()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list><item>one</item></list>\n");
  // Even with no version set, the document still writes out.
  document->setVersion(std::nullopt);
  EXPECT_TRUE(document->XMLData());

  auto parsed = DomXMLDocument::initWithXMLString("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", 0, nullptr);
  ASSERT_TRUE(parsed);
  parsed->setCharacterEncoding("UTF-8");
  parsed->setVersion("1.1");
  data = parsed->XMLData();
  // The parsed declaration's encoding and version give way to the values that were set.
  EXPECT_EQ(std::string(data->begin(), data->end()), "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n<a/>\n");
  // A description begins with the type name and then 0x.
  EXPECT_EQ(document->description().rfind("DomXMLDocument 0x", 0), 0u);
  // Empty text gives no element.
  EXPECT_FALSE(DomXMLElement::initWithXMLString("", nullptr));
}

TEST(DomXMLDocument, KindsByNodeType) {
  auto document =
      DomXMLDocument::initWithXMLString("<r xmlns:p=\"urn:p\" a=\"1\"><!--c--><?pi x?>text<e/></r>", 0, nullptr);
  DomXMLElementRef root = document->rootElement();
  EXPECT_EQ(root->kind(), DomXMLElementKind);
  EXPECT_EQ(root->attributes()[0]->kind(), DomXMLAttributeKind);
  // The xmlns:p declaration comes back from namespaces(), with the namespace kind.
  EXPECT_EQ(root->namespaces()[0]->kind(), DomXMLNamespaceKind);
  // The comment, processing instruction, text and element follow in document order, each with its
  // own kind.
  const unsigned expected[] = {DomXMLCommentKind, DomXMLProcessingInstructionKind, DomXMLTextKind, DomXMLElementKind};
  ASSERT_EQ(root->childCount(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(root->childAtIndex(i)->kind(), expected[i]) << i;
  EXPECT_EQ(root->childAtIndex(0)->name(), "comment");
  // Borrowing a null node gives a null wrapper.
  EXPECT_EQ(DomXMLNode::nodeBorrowingXMLNode(nullptr), nullptr);
}

TEST(DomXMLDocument, DescriptionShowsTypeNameAndMarkup) {
  auto document = DomXMLDocument::initWithXMLString("<root><file v=\"1\"/></root>", 0, nullptr);
  DomXMLElementRef file = document->rootElement()->elementsForName("file")[0];
  const std::string text = file->description();
  EXPECT_EQ(text.rfind("DomXMLElement 0x", 0), 0u);
  // After the address, the description shows the node type's number, the name and the element's
  // markup.
  EXPECT_NE(text.find(": {type:1 name:file xml:\"<file v=\"1\"/>\"}"), std::string::npos) << text;
}

}  // namespace
}  // namespace talvenor
