// Reading XML never reaches the network: a loopback server that records
// every connection stands where a document's DTD and external entities
// point, and stays untouched.
#include <gtest/gtest.h>

#include <string>

#include "codec/xml/dom_xml_document.h"
#include "codec/xml/xml_parser.h"
#include "codec/xml/xml_read_options.h"
#include "support/http_server/test_http_server.h"

namespace talvenor {
namespace {

using test::TestHttpServer;
using test::TestResponse;

class XmlNetworkTest : public ::testing::Test {
 protected:
  XmlNetworkTest() {
    server.route("GET", "/doc.dtd", TestResponse::text("<!ENTITY remote \"fetched\">", "application/xml-dtd"));
    server.route("GET", "/entity.txt", TestResponse::text("fetched", "text/plain"));
    document = "<?xml version=\"1.0\"?>\n<!DOCTYPE root SYSTEM \"" + server.url("/doc.dtd") +
               "\" [<!ENTITY outside SYSTEM \"" + server.url("/entity.txt") + "\">]>\n<root>&outside;</root>";
  }

  // libxml2 reading the document with the given options, as a program
  // that asks for loading and substitution would.
  void readWithLibxml2(int options) {
    xmlDocPtr parsed = xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr, options);
    if (parsed) xmlFreeDoc(parsed);
  }

  TestHttpServer server;
  std::string document;
};

TEST_F(XmlNetworkTest, TheListenerSeesALibraryThatIsAllowedToFetch) {
  readWithLibxml2(XML_PARSE_DTDLOAD | XML_PARSE_NOENT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  EXPECT_GT(server.connectionCount(), 0);
}

TEST_F(XmlNetworkTest, NoReaderConnectsAnywhere) {
  auto read = DomXMLDocument::initWithXMLString(document, 0, nullptr);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->rootElement()->stringValue(), "");
  EXPECT_TRUE(DomXMLElement::initWithXMLString(document, nullptr));
  XMLParser::xmlNode(platform::Data(document.begin(), document.end()));
  // The reading options keep the network closed even with loading and
  // substitution turned on.
  readWithLibxml2(kXmlReadOptions | XML_PARSE_DTDLOAD | XML_PARSE_NOENT);
  EXPECT_EQ(server.connectionCount(), 0);
}

}  // namespace
}  // namespace talvenor
