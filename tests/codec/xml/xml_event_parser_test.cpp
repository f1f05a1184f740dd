// The event parser: events in document order with attributes, the error
// that ends a run reaching both the delegate and the parser, empty data,
// and documents that try to expand entities or read from outside.
#include "codec/xml/xml_event_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace talvenor {
namespace {

// Copies the text's bytes into a Data buffer.
platform::Data bytes(std::string_view text) {
  return platform::Data(text.begin(), text.end());
}

// Flattens the callbacks into one string and counts the errors. Start tags list their attributes
// as unquoted key=value, in allKeys order; the namespace arguments are ignored.
struct EventLog : XMLEventDelegate {
  std::string events;
  int errors = 0;
  void parserDidStartElement(const std::string& name, const std::optional<std::string>&,
                             const std::optional<std::string>&, const platform::DictionaryRef& attributes) override {
    events += "<" + name;
    for (const auto& key : attributes->allKeys()) events += " " + key + "=" + attributes->stringForKey(key);
    events += ">";
  }
  void parserFoundCharacters(const std::string& characters) override { events += characters; }
  void parserDidEndElement(const std::string& name, const std::optional<std::string>&,
                           const std::optional<std::string>&) override {
    events += "</" + name + ">";
  }
  void parserParseErrorOccurred(const platform::ErrorRef&) override { ++errors; }
};

TEST(XMLEventParser, ReadsOnlyWhenStartedAndReportsOneError) {
  struct Case {
    const char* name;
    std::string body;
    bool succeeds;
    std::string events;
  };
  // Each case gives the expected parse result and the events seen before a failure. Both entity
  // documents stop after <a>, with no text expanded, and empty data counts as a failure.
  const Case cases[] = {
      {"a document", "<a k=\"v\">x &amp; y<b/></a>", true, "<a k=v>x & y<b></b></a>"},
      {"unclosed", "<a><b>", false, "<a><b>"},
      {"garbage after the root", "<a/><b/>", false, "<a></a>"},
      {"empty", "", false, ""},
      {"an internal entity", "<!DOCTYPE a [<!ENTITY e \"boom\">]><a>&e;</a>", false, "<a>"},
      {"an external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><a>&e;</a>", false, "<a>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parser = XMLEventParser::parserWithData(bytes(c.body));
    EventLog log;
    parser->setDelegate(&log);
    EXPECT_EQ(parser->parse(), c.succeeds);
    EXPECT_EQ(log.events, c.events);
    // A failed run reports exactly one error to the delegate, and parserError is set exactly when
    // parse returned false.
    EXPECT_EQ(log.errors, c.succeeds ? 0 : 1);
    EXPECT_EQ(static_cast<bool>(parser->parserError()), !c.succeeds);
    if (parser->parserError()) {
      EXPECT_EQ(parser->parserError()->domain(), XMLParserErrorDomain);
    }
  }
}

}  // namespace
}  // namespace talvenor
