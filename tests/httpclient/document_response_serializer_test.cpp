// The XML, property-list and compound response serializers on replies made
// in memory: the validation gate, reader errors over validation errors,
// hostile documents, the compound's order and fallback, copies and
// archives.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "codec/xml/xml_event_parser.h"
#include "httpclient/HcCompoundResponseSerializer.h"
#include "httpclient/HcJSONResponseSerializer.h"
#include "httpclient/HcPropertyListResponseSerializer.h"
#include "httpclient/HcXMLParserResponseSerializer.h"
#include "httpclient/response_test_support.h"
#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/property_list.h"
#include "support/binary_plist_builder.h"

namespace talvenor {
namespace {

using platform::ErrorRef;
using platform::Value;
using testing::archived;
using testing::bytes;
using testing::httpReply;
using testing::unarchived;

// Records the events of a parse as text.
struct EventLog : XMLEventDelegate {
  std::string events;
  ErrorRef error;
  void parserDidStartElement(const std::string& name, const std::optional<std::string>&,
                             const std::optional<std::string>&, const platform::DictionaryRef&) override {
    events += "<" + name + ">";
  }
  void parserFoundCharacters(const std::string& characters) override { events += characters; }
  void parserDidEndElement(const std::string& name, const std::optional<std::string>&,
                           const std::optional<std::string>&) override {
    events += "</" + name + ">";
  }
  void parserParseErrorOccurred(const ErrorRef& e) override { error = e; }
};

// A 404 with an acceptable type still hands back a parser, with the status refusal (-1011) in the
// error slot. The parser is built but not run: events reach the delegate only once parse() is
// called. Attributes never show in the log, because EventLog records element names alone.
TEST(HcXMLParserResponseSerializerTest, AnUnstartedParserUnlessTheTypeIsRefused) {
  auto serializer = HcXMLParserResponseSerializer::serializer();
  const std::string body = "<a x=\"1\">text<b/></a>";

  ErrorRef error;
  auto parser = serializer->responseObjectForResponse(httpReply(404, "text/xml"), bytes(body), &error)
                    .asObjectOf<XMLEventParser>();
  ASSERT_TRUE(parser);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), -1011);
  EventLog log;
  parser->setDelegate(&log);
  // setDelegate alone must not drive the parser; if it did, events would already be logged before
  // parse().
  EXPECT_TRUE(log.events.empty()) << "the parser is not started";
  EXPECT_TRUE(parser->parse());
  EXPECT_EQ(log.events, "<a>text<b></b></a>");

  error = nullptr;
  // A refused content type gives no parser at all, and its code (-1016) differs from the status
  // code above.
  EXPECT_FALSE(serializer->responseObjectForResponse(httpReply(200, "text/html"), bytes(body), &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), -1016);
  EXPECT_FALSE(serializer->responseObjectForResponse(httpReply(404, "text/xml"), bytes(body), nullptr));
}

TEST(HcXMLParserResponseSerializerTest, HostileDocumentsReadNothingFromOutside) {
  // Entity a holds 10 characters, and each of b through j holds ten references to the one before
  // it. So b expands to 100 characters, c to 1000, and j to 10^10. Only a parser that does not
  // expand entities keeps the log small.
  std::string lol = "<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">";
  const char* previous = "a";
  const std::vector<std::string> names{"b", "c", "d", "e", "f", "g", "h", "i", "j"};
  for (const auto& name : names) {
    lol += "<!ENTITY " + name + " \"";
    for (int i = 0; i < 10; ++i) lol += std::string("&") + previous + ";";
    lol += "\">";
    // This points at the string owned by `names`, which outlives the loop, so `previous` never
    // dangles.
    previous = name.c_str();
  }
  lol += "]><l>&j;</l>";
  struct Case {
    const char* name;
    std::string body;
  };
  const Case cases[] = {
      {"a billion laughs", lol},
      {"an external file entity", "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>"},
      {"an external DTD over the network", "<!DOCTYPE r SYSTEM \"http://127.0.0.1:1/r.dtd\"><r>ok</r>"},
      {"truncated", "<r><s>"},
      {"not XML", "\x89PNG\r\n"},
  };
  auto serializer = HcXMLParserResponseSerializer::serializer();
  // Every hostile or broken body still yields a parser under a 200 and an XML type. Any harm can
  // show only when parse() runs, so the checks follow the parse.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parser = serializer->responseObjectForResponse(httpReply(200, "application/xml"), bytes(c.body), nullptr)
                      .asObjectOf<XMLEventParser>();
    ASSERT_TRUE(parser);
    EventLog log;
    parser->setDelegate(&log);
    // The result is ignored here; only the events and the error reporting are checked.
    parser->parse();
    // The expanded j alone would be 10^10 characters, so 64 allows for element tags and short text
    // but not for any expansion.
    EXPECT_LT(log.events.size(), 64u) << "entities must not expand";
    // None of the external file's text may reach the log, so the SYSTEM entity is not resolved.
    EXPECT_EQ(log.events.find("root:"), std::string::npos);
    // Whenever the parser reports an error, the delegate must have received it too, and a clean
    // parse leaves both empty.
    EXPECT_EQ(static_cast<bool>(parser->parserError()), static_cast<bool>(log.error));
  }
}

TEST(HcPropertyListResponseSerializerTest, ReaderErrorsSitOverValidationErrors) {
  auto serializer = HcPropertyListResponseSerializer::serializer();
  auto dictionary = platform::Dictionary::make({{"k", Value("v")}, {"n", Value(2)}});
  const auto binary = platform::PropertyListSerialization::dataWithPropertyList(Value(dictionary),
                                                                                platform::PropertyListFormat::Binary);
  ASSERT_TRUE(binary);

  ErrorRef error;
  // A clean read with status 200 and a plist type returns the dictionary and leaves the error slot
  // untouched.
  EXPECT_EQ(serializer->responseObjectForResponse(httpReply(200, "application/x-plist"), *binary, &error),
            Value(dictionary));
  EXPECT_FALSE(error);

  // Any format reads, whatever `format` says; refused only for its status:
  // read, with the status error kept.
  EXPECT_EQ(serializer->responseObjectForResponse(httpReply(500, "application/x-plist"), *binary, &error),
            Value(dictionary));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), -1011);

  // The slot is cleared because the call above left the status error in it.
  error = nullptr;
  EXPECT_FALSE(serializer->responseObjectForResponse(httpReply(404, "application/x-plist"), bytes("no plist"), &error));
  ASSERT_TRUE(error);
  // When reading fails, the reader's corrupt-list error sits on top and the status error (-1011)
  // becomes its underlying error.
  EXPECT_EQ(error->domain(), platform::NSCocoaErrorDomain);
  EXPECT_EQ(error->code(), platform::NSPropertyListReadCorruptError);
  ASSERT_TRUE(error->underlyingError());
  EXPECT_EQ(error->underlyingError()->code(), -1011);

  error = nullptr;
  // A refused content type is checked before reading, so even valid binary data gives no object.
  // The error is the type refusal, not a reader error.
  EXPECT_FALSE(serializer->responseObjectForResponse(httpReply(200, "text/plain"), *binary, &error));
  EXPECT_EQ(error->code(), -1016);

  // Only this option makes the returned dictionary mutable. The default serializer is not checked
  // for this.
  auto mutableReader = HcPropertyListResponseSerializer::serializerWithFormat(200, HcPropertyListMutableContainers);
  auto read = mutableReader->responseObjectForResponse(httpReply(200, "application/x-plist"), *binary, nullptr);
  ASSERT_TRUE(read.asDictionary());
  EXPECT_TRUE(read.asDictionary()->isMutable());
}

TEST(HcPropertyListResponseSerializerTest, DamagedBinaryListsAreRefused) {
  auto array = platform::Array::make({Value("a"), Value(1), Value(true)});
  auto good =
      platform::PropertyListSerialization::dataWithPropertyList(Value(array), platform::PropertyListFormat::Binary)
          .value();
  // The trailer's last 8 bytes hold the offset table's position; point it
  // past the end, then into the header.
  auto pastEnd = good;
  // All eight offset bytes set to 0xff put the offset table far past the data's end.
  for (std::size_t i = pastEnd.size() - 8; i < pastEnd.size(); ++i) pastEnd[i] = 0xff;
  auto intoHeader = good;
  intoHeader[intoHeader.size() - 1] = 2;
  // The last byte is set to 2 and the seven before it to 0, so the offset reads as 2 and points
  // into the header.
  for (std::size_t i = intoHeader.size() - 8; i < intoHeader.size() - 1; ++i) intoHeader[i] = 0;
  auto truncated = good;
  // Cutting the list to half its size loses the trailer entirely.
  truncated.resize(good.size() / 2);
  auto serializer = HcPropertyListResponseSerializer::serializer();
  for (const auto& data : {pastEnd, intoHeader, truncated}) {
    ErrorRef error;
    // Each damaged list must fail with an error rather than read out of bounds or return a partial
    // array.
    EXPECT_FALSE(serializer->responseObjectForResponse(httpReply(200, "application/x-plist"), data, &error));
    EXPECT_TRUE(error);
  }
}

// An XML property list holding one value.
platform::Data xmlList(const std::string& value) {
  // The value goes between the plist tags as given, so a case can pass any text, including
  // malformed markup.
  return bytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + value + "</plist>");
}

// A binary property list of one object, its bytes as given.
platform::Data binaryList(std::vector<std::uint8_t> object) {
  testing::BinaryPlistBuilder list;
  // The object's bytes are encoded as given, with no checks, so values the reader must refuse can
  // be written.
  return list.bytes(list.encoded(std::move(object)));
}

// A binary property list of one date.
platform::Data binaryDateList(double secondsSinceReference) {
  testing::BinaryPlistBuilder list;
  return list.bytes(list.date(secondsSinceReference));
}

// A scalar whose text stands for no value of its kind, or for one the
// reader cannot hold, is a corrupt list: never a value nobody wrote.
TEST(HcPropertyListResponseSerializerTest, MalformedScalarsAreReadErrors) {
  struct Case {
    const char* name;
    platform::Data list;
  };
  std::vector<std::uint8_t> wideInteger(17, 0);
  wideInteger[0] = 0x14;
  wideInteger[8] = 1;  // 2^64 + 5
  wideInteger[16] = 5;
  // Every case is refused with the corrupt-list code, never read as a clamped, truncated or
  // default value. This holds also when the bad scalar sits deep inside containers or comes from a
  // binary list.
  const Case cases[] = {
      {"integer past 64 bits", xmlList("<integer>18446744073709551616</integer>")},
      {"integer far past 64 bits", xmlList("<integer>99999999999999999999999</integer>")},
      {"integer below the signed range", xmlList("<integer>-9223372036854775809</integer>")},
      {"hexadecimal integer past 64 bits", xmlList("<integer>0x1FFFFFFFFFFFFFFFF</integer>")},
      {"integer with letters after it", xmlList("<integer>12abc</integer>")},
      {"integer without digits", xmlList("<integer>-</integer>")},
      {"empty integer", xmlList("<integer></integer>")},
      {"integer as a reference", xmlList("<integer>&#52;2</integer>")},
      {"integer holding an element", xmlList("<dict><key>n</key><integer><string>1</string></integer></dict>")},
      {"real with letters", xmlList("<real>abc</real>")},
      {"real with letters after it", xmlList("<real>1.5x</real>")},
      {"empty real", xmlList("<real/>")},
      {"real too large for a double", xmlList("<real>1e400</real>")},
      {"data that is no Base64", xmlList("<data>!!!!</data>")},
      {"data short of a group", xmlList("<data>QUJDRA</data>")},
      {"data padded in the middle", xmlList("<data>QUJDRA==QUJD</data>")},
      {"date that is no date", xmlList("<date>9999-99-99T99:99:99Z</date>")},
      {"the thirtieth of February", xmlList("<date>2020-02-30T00:00:00Z</date>")},
      {"date without a time", xmlList("<date>2020-01-01</date>")},
      {"date with a fraction", xmlList("<date>2020-01-01T00:00:00.5Z</date>")},
      {"date before the range", xmlList("<date>1932-12-13T20:45:51Z</date>")},
      {"date after the range", xmlList("<date>2069-01-19T03:14:08Z</date>")},
      {"empty date", xmlList("<date></date>")},
      {"true with text", xmlList("<true>no</true>")},
      {"malformed scalar deep in a dictionary",
       xmlList("<dict><key>a</key><array><integer>1</integer><data>$$</data></array></dict>")},
      {"binary integer past 64 bits", binaryList(wideInteger)},
      {"binary date past the range", binaryDateList(1e300)},
      {"binary date that is no number", binaryDateList(std::nan(""))},
  };
  auto serializer = HcPropertyListResponseSerializer::serializer();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorRef error;
    EXPECT_FALSE(serializer->responseObjectForResponse(httpReply(200, "application/x-plist"), c.list, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), platform::NSCocoaErrorDomain);
    EXPECT_EQ(error->code(), platform::NSPropertyListReadCorruptError);
  }
}

TEST(HcPropertyListResponseSerializerTest, ExactScalarsReadAsWritten) {
  using platform::Date;
  struct Case {
    const char* name;
    platform::Data list;
    Value expected;
  };
  // These are the boundary and edge values that must read exactly, with no error.
  const Case cases[] = {
      {"largest unsigned integer", xmlList("<integer>18446744073709551615</integer>"),
       Value(18446744073709551615ull)},
      {"smallest signed integer", xmlList("<integer>-9223372036854775808</integer>"),
       Value(static_cast<long long>(-9223372036854775807ll - 1))},
      {"hexadecimal integer", xmlList("<integer>0x10</integer>"), Value(16)},
      {"integer between blanks", xmlList("<integer> 42\n</integer>"), Value(42)},
      {"integer around a comment", xmlList("<integer>4<!-- two -->2</integer>"), Value(42)},
      {"real", xmlList("<real>-2.5e3</real>"), Value(-2500.0)},
      {"data over lines", xmlList("<data>\n  QUJD\n  RA==\n</data>"), Value(bytes("ABCD"))},
      {"empty data", xmlList("<data/>"), Value(platform::Data())},
      {"first date of the range", xmlList("<date>1932-12-13T20:45:52Z</date>"),
       Value(Date::dateWithTimeIntervalSinceReferenceDate(-2147483648.0))},
      {"last date of the range", xmlList("<date>2069-01-19T03:14:07Z</date>"),
       Value(Date::dateWithTimeIntervalSinceReferenceDate(2147483647.0))},
      {"leap day", xmlList("<date>2024-02-29T12:00:00Z</date>"),
       Value(Date::dateWithTimeIntervalSinceReferenceDate(730900800.0))},
      {"a scalar's name inside a comment and a string",
       xmlList("<!-- <integer>x</integer> --><string>&lt;integer>y</string>"), Value("<integer>y")},
      {"binary date", binaryDateList(1.5), Value(Date::dateWithTimeIntervalSinceReferenceDate(1.5))},
  };
  auto serializer = HcPropertyListResponseSerializer::serializer();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorRef error;
    EXPECT_EQ(serializer->responseObjectForResponse(httpReply(200, "application/x-plist"), c.list, &error),
              c.expected);
    EXPECT_FALSE(error);
  }
}

TEST(HcCompoundResponseSerializerTest, TheFirstObjectWinsElseTheRawData) {
  // Members are tried in the order given: JSON first, then the property list.
  auto compound = HcCompoundResponseSerializer::compoundSerializerWithResponseSerializers(
      {HcJSONResponseSerializer::serializer(), HcPropertyListResponseSerializer::serializer()});
  auto plist = platform::PropertyListSerialization::dataWithPropertyList(Value(platform::Array::make({Value(1)})),
                                                                         platform::PropertyListFormat::XML)
                   .value();
  ErrorRef error;
  EXPECT_EQ(compound->responseObjectForResponse(httpReply(200, "application/json"), bytes("[1]"), &error),
            Value(platform::Array::make({Value(1)})));
  EXPECT_FALSE(error);
  EXPECT_EQ(compound->responseObjectForResponse(httpReply(200, "application/x-plist"), plist, &error),
            Value(platform::Array::make({Value(1)})));
  EXPECT_FALSE(error);
  // When no member accepts text/plain, the compound returns the body bytes as data.
  EXPECT_EQ(compound->responseObjectForResponse(httpReply(200, "text/plain"), bytes("raw"), &error),
            Value(bytes("raw")));
  EXPECT_FALSE(error) << "the compound itself accepts any type";

  // A member's error comes back over what the caller had.
  auto earlier = platform::Error::make("earlier", 1);
  // The caller's error is kept as the underlying error of the member's status error, not dropped.
  error = earlier;
  // The member's parsed object still comes back under a 404, alongside the -1011 error.
  EXPECT_TRUE(compound->responseObjectForResponse(httpReply(404, "application/json"), bytes("[1]"), &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), -1011);
  EXPECT_EQ(error->underlyingError(), earlier);
}

TEST(HcDocumentResponseSerializerTest, ArchivesRoundTripAndCopiesStartFromTheDefaults) {
  auto xml = HcXMLParserResponseSerializer::serializer();
  // A status set narrower than the default checks that the archive carries a changed value, not
  // just the defaults.
  xml->setAcceptableStatusCodes(HcHTTPResponseSerializer::StatusCodes{200});
  auto decodedXML = unarchived<HcXMLParserResponseSerializer>(archived(xml));
  ASSERT_TRUE(decodedXML);
  EXPECT_EQ(decodedXML->acceptableStatusCodes(), xml->acceptableStatusCodes());
  EXPECT_EQ(decodedXML->acceptableContentTypes(), xml->acceptableContentTypes());

  // The format is 200 and the read options are 2. Both are read back from the archive and the copy
  // below.
  auto plist = HcPropertyListResponseSerializer::serializerWithFormat(200, 2);
  plist->setAcceptableContentTypes(HcHTTPResponseSerializer::ContentTypes{"text/plain"});
  auto decodedPlist = unarchived<HcPropertyListResponseSerializer>(archived(plist));
  ASSERT_TRUE(decodedPlist);
  EXPECT_EQ(decodedPlist->format(), 200u);
  EXPECT_EQ(decodedPlist->readOptions(), 2u);
  EXPECT_EQ(decodedPlist->acceptableContentTypes(), plist->acceptableContentTypes());

  auto plistCopy = std::dynamic_pointer_cast<HcPropertyListResponseSerializer>(plist->copy());
  ASSERT_TRUE(plistCopy);
  EXPECT_EQ(plistCopy->format(), 200u);
  EXPECT_EQ(plistCopy->readOptions(), 2u);
  // The copy keeps the format and options but returns to the default content types, while the
  // archive above kept "text/plain".
  EXPECT_EQ(plistCopy->acceptableContentTypes(), HcHTTPResponseSerializer::ContentTypes{"application/x-plist"});

  auto compound = HcCompoundResponseSerializer::compoundSerializerWithResponseSerializers({plist, xml});
  // Members come back from the archive in their original order and classes, and each keeps its own
  // settings.
  auto decodedCompound = unarchived<HcCompoundResponseSerializer>(archived(compound));
  ASSERT_TRUE(decodedCompound);
  ASSERT_EQ(decodedCompound->responseSerializers().size(), 2u);
  auto first = std::dynamic_pointer_cast<HcPropertyListResponseSerializer>(decodedCompound->responseSerializers()[0]);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->format(), 200u);
  EXPECT_TRUE(std::dynamic_pointer_cast<HcXMLParserResponseSerializer>(decodedCompound->responseSerializers()[1]));
  auto compoundCopy = std::dynamic_pointer_cast<HcCompoundResponseSerializer>(compound->copy());
  ASSERT_TRUE(compoundCopy);
  // The copy's member list compares equal to the original's, in the same order.
  EXPECT_EQ(compoundCopy->responseSerializers(), compound->responseSerializers());
}

}  // namespace
}  // namespace talvenor
