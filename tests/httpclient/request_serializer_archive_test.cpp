// Archiving and copying request serializers: what survives a keyed-archive
// round trip and a copy, and how damaged archives are refused.
#include <gtest/gtest.h>

#include "httpclient/HcJSONRequestSerializer.h"
#include "httpclient/HcPropertyListRequestSerializer.h"
#include "httpclient/device_settings.h"
#include "platform/foundation/collections.h"

namespace talvenor {
namespace {

using platform::Dictionary;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::Value;

// On failure it records a test failure with the error text but still returns empty Data, so the
// caller's unarchive fails instead of crashing.
platform::Data archive(const std::shared_ptr<HcHTTPRequestSerializer>& serializer) {
  platform::ErrorRef error;
  auto data = KeyedArchiver::archivedDataWithRootObject(Value(serializer), &error);
  EXPECT_TRUE(data) << (error ? error->description() : "");
  return data.value_or(platform::Data{});
}

Value unarchive(const platform::Data& data, platform::ErrorRef* error) {
  // Registration runs before every decode. allowedClasses limits which classes the unarchiver may
  // build to the serializer's archive class names. error may be null.
  HcHTTPRequestSerializer::registerArchiveClasses();
  platform::UnarchiveOptions options;
  options.allowedClasses = HcHTTPRequestSerializer::archiveClassNames();
  return KeyedUnarchiver::unarchiveObjectWithData(data, options, error);
}

class HcRequestSerializerArchiveTest : public ::testing::Test {
 protected:
  testing::ScopedDeviceSettings settings_;
};

// Headers, query style, class and subclass options survive. The timeout is not archived and comes
// back as 0, and the URI method set comes back as the default set.
TEST_F(HcRequestSerializerArchiveTest, RoundTripsKeepHeadersStyleAndOptions) {
  auto form = HcHTTPRequestSerializer::serializer();
  auto json = HcJSONRequestSerializer::serializerWithWritingOptions(HcJSONWritingPrettyPrinted);
  auto plist = HcPropertyListRequestSerializer::serializerWithFormat(HcPropertyListBinaryFormat, 7);
  // SCOPED_TRACE tags each failure with the serializer's class name.
  for (const auto& serializer : std::vector<std::shared_ptr<HcHTTPRequestSerializer>>{form, json, plist}) {
    SCOPED_TRACE(serializer->className());
    serializer->setValue("yes", "X-Custom");
    serializer->setQueryStringSerializationWithStyle(3);
    serializer->setTimeoutInterval(20);  // not archived

    platform::ErrorRef error;
    auto decoded = unarchive(archive(serializer), &error).asObjectOf<HcHTTPRequestSerializer>();
    ASSERT_TRUE(decoded) << (error ? error->description() : "");
    EXPECT_EQ(decoded->className(), serializer->className());
    EXPECT_TRUE(decoded->HTTPRequestHeaders()->isEqualToDictionary(*serializer->HTTPRequestHeaders()));
    EXPECT_EQ(decoded->queryStringSerializationStyle(), 3u);
    // After decoding, no changed key paths are recorded, even though the source had its timeout
    // set.
    EXPECT_TRUE(decoded->mutableObservedChangedKeyPaths().empty());
    EXPECT_EQ(decoded->timeoutInterval(), 0);
    EXPECT_EQ(decoded->HTTPMethodsEncodingParametersInURI(), (std::set<std::string>{"GET", "HEAD", "DELETE"}));
    // This shows the decoded headers are a mutable dictionary, not a frozen copy.
    decoded->setValue("again", "X-Custom");  // the decoded headers can still change
    EXPECT_EQ(decoded->HTTPRequestHeaders()->stringForKey("X-Custom"), "again");
  }
  // Decodes a second time with a null error pointer to check the fields only the subclasses
  // archive.
  auto decodedJSON = unarchive(archive(json), nullptr).asObjectOf<HcJSONRequestSerializer>();
  ASSERT_TRUE(decodedJSON);
  EXPECT_EQ(decodedJSON->writingOptions(), HcJSONWritingPrettyPrinted);
  auto decodedPlist = unarchive(archive(plist), nullptr).asObjectOf<HcPropertyListRequestSerializer>();
  ASSERT_TRUE(decodedPlist);
  EXPECT_EQ(decodedPlist->format(), HcPropertyListBinaryFormat);
  EXPECT_EQ(decodedPlist->writeOptions(), 7u);
  EXPECT_TRUE(HcHTTPRequestSerializer::supportsSecureCoding());
}

// Writes chosen values under the serializer's archive keys, archived under
// the serializer's class name, to stand for a damaged or forged archive.
class ForgedSerializer final : public platform::Object, public platform::Archivable {
 public:
  // Left absent, this makes encodeWithCoder write no headers key, which gives the headers-missing
  // case.
  Value headers;
  // nullopt writes no style key, which gives the style-missing case.
  std::optional<long long> style;
  std::string className() const override { return "ForgedSerializer"; }
  void encodeWithCoder(KeyedArchiver& coder) const override {
    if (!headers.isAbsent()) coder.encodeObject(headers, "mutableHTTPRequestHeaders");
    if (style) coder.encodeInteger(*style, "queryStringSerializationStyle");
  }
  // Always refuses to decode. The forged archive records the serializer's class name in its place,
  // so the unarchiver builds that class instead.
  bool initWithCoder(KeyedUnarchiver&) override { return false; }
};

// Registers ForgedSerializer so the archiver can encode it. The archive is rooted under "root",
// and empty Data is returned if encoding fails.
platform::Data forge(Value headers, std::optional<long long> style) {
  auto forged = std::make_shared<ForgedSerializer>();
  forged->headers = std::move(headers);
  forged->style = style;
  platform::ArchiveClassRegistry::shared().registerArchivable<ForgedSerializer>("ForgedSerializer");
  KeyedArchiver archiver;
  archiver.setClassName("HcHTTPRequestSerializer", "ForgedSerializer");
  archiver.encodeObject(Value(forged), "root");
  return archiver.finishEncoding().value_or(platform::Data{});
}

// Each case must yield an absent value and a non-null error. The well-formed forgery at the end
// does decode, which shows the refusals come from the bad values and not from the forging itself.
TEST_F(HcRequestSerializerArchiveTest, DamagedArchivesAreRefusedWithAnError) {
  struct Case {
    const char* name;
    platform::Data data;
  };
  auto good = archive(HcHTTPRequestSerializer::serializer());
  const Case cases[] = {
      {"truncated", platform::Data(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
      {"empty", platform::Data{}},
      {"headers are text", forge(Value("Accept: */*"), 0)},
      {"a header value is a number", forge(Value(Dictionary::make({{"X", 1}})), 0)},
      {"headers missing", forge(Value(), 0)},
      {"style missing", forge(Value(Dictionary::make({{"X", "y"}})), std::nullopt)},
  };
  for (const auto& c : cases) {
    platform::ErrorRef error;
    EXPECT_TRUE(unarchive(c.data, &error).isAbsent()) << c.name;
    EXPECT_TRUE(error) << c.name;
  }
  platform::ErrorRef error;
  // Headers as a string-to-string dictionary plus an integer style are enough for a forged archive
  // to decode as the serializer.
  auto forged = unarchive(forge(Value(Dictionary::make({{"X", "y"}})), 2), &error);
  auto decoded = forged.asObjectOf<HcHTTPRequestSerializer>();
  ASSERT_TRUE(decoded) << (error ? error->description() : "");
  EXPECT_EQ(decoded->HTTPRequestHeaders()->stringForKey("X"), "y");
  EXPECT_EQ(decoded->queryStringSerializationStyle(), 2u);
}

// A copy keeps its class, writing options, headers and query block. The string encoding, the URI
// method set, the timeout and the observed key paths go back to their defaults.
TEST_F(HcRequestSerializerArchiveTest, CopiesCarryHeadersStyleAndBlockOnly) {
  auto source = HcJSONRequestSerializer::serializerWithWritingOptions(HcJSONWritingSortedKeys);
  source->setValue("yes", "X-Custom");
  source->setStringEncoding(5);
  source->setHTTPMethodsEncodingParametersInURI({"POST"});
  source->setTimeoutInterval(20);
  source->setQueryStringSerializationWithBlock(
      [](const platform::URLRequest&, const Value&, platform::ErrorRef*) -> std::optional<std::string> {
        return "from-block";
      });

  auto copy = source->copy();
  auto json = std::dynamic_pointer_cast<HcJSONRequestSerializer>(copy);
  ASSERT_TRUE(json);
  EXPECT_NE(copy.get(), source.get());
  EXPECT_EQ(json->writingOptions(), HcJSONWritingSortedKeys);
  EXPECT_TRUE(copy->HTTPRequestHeaders()->isEqualToDictionary(*source->HTTPRequestHeaders()));
  // The copy reports 4, not the 5 set on the source.
  EXPECT_EQ(copy->stringEncoding(), 4u);
  EXPECT_EQ(copy->HTTPMethodsEncodingParametersInURI(), (std::set<std::string>{"GET", "HEAD", "DELETE"}));
  EXPECT_TRUE(copy->mutableObservedChangedKeyPaths().empty());
  // GET is in the restored default method set, so the parameters go into the URL through the
  // copied block. The block's text replaces the whole query.
  auto request = copy->requestWithMethod("GET", "http://e.com/x", Value(Dictionary::make({{"a", 1}})));
  EXPECT_EQ(request->url()->absoluteString(), "http://e.com/x?from-block");
  // The copied serializer does not apply the source's 20-second timeout to the requests it builds.
  EXPECT_EQ(request->timeoutInterval(), platform::URLRequest::kDefaultTimeoutInterval);

  copy->setValue("changed", "X-Custom");  // the copy's headers are its own
  EXPECT_EQ(source->HTTPRequestHeaders()->stringForKey("X-Custom"), "yes");

  // A property-list copy keeps both its format and its write options.
  auto plist = HcPropertyListRequestSerializer::serializerWithFormat(HcPropertyListBinaryFormat, 3)->copy();
  auto plistCopy = std::dynamic_pointer_cast<HcPropertyListRequestSerializer>(plist);
  ASSERT_TRUE(plistCopy);
  EXPECT_EQ(plistCopy->format(), HcPropertyListBinaryFormat);
  EXPECT_EQ(plistCopy->writeOptions(), 3u);
}

}  // namespace
}  // namespace talvenor
