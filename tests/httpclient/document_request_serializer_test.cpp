// The JSON and property-list request serializers: parameters as a document
// in the body, the content type they name, and writer failures.
#include <gtest/gtest.h>

#include <string>

#include "httpclient/HcJSONRequestSerializer.h"
#include "httpclient/HcPropertyListRequestSerializer.h"
#include "httpclient/device_settings.h"
#include "httpclient/request_text.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/property_list.h"

namespace talvenor {
namespace {

using platform::Dictionary;
using platform::URLRequest;
using platform::Value;
using testing::bodyText;
using testing::urlText;

// The content type is set under a lowercase header name. The "keeps the caller's type" cases read
// it back as "Content-Type", so header lookup ignores case.
URLRequest requestFor(const char* method, const char* contentType = nullptr) {
  URLRequest request(platform::URL::URLWithString("http://example.com/x"));
  request.setHTTPMethod(method);
  if (contentType) request.setValue(contentType, "content-type");
  return request;
}

class HcDocumentRequestSerializerTest : public ::testing::Test {
 protected:
  // Restores the device facts the serializers read after each test.
  testing::ScopedDeviceSettings settings_;
};

TEST_F(HcDocumentRequestSerializerTest, JSONAndPropertyListBodies) {
  const Value one(Dictionary::make({{"a", 1}}));
  // Holds both data and a null value. JSON refuses the data and property lists refuse the null.
  const Value unwritable(Dictionary::make({{"a", platform::Data{1, 2}}, {"n", Value::null()}}));
  const char* json = "application/json; charset=utf-8";
  const char* plist = "application/x-plist; charset=utf-8";

  struct Case {
    const char* name;
    std::shared_ptr<HcHTTPRequestSerializer> serializer;
    URLRequest request;
    Value parameters;
    std::string expectedURL;
    std::optional<std::string> expectedType;
    std::string expectedBody;  // "<no body>" for none; a prefix for property lists
    bool expectError;
  };
  // GET and DELETE, in any case, put parameters in the query with no body or type. POST and PUT
  // write a body and set a type unless the caller set one. No parameters means no body and no
  // type. A writer failure still sets the type but leaves no body and reports an error.
  const Case cases[] = {
      {"JSON GET puts parameters in the query", HcJSONRequestSerializer::serializer(), requestFor("GET"), one,
       "http://example.com/x?a=1", std::nullopt, "<no body>", false},
      {"JSON DELETE too", HcJSONRequestSerializer::serializer(), requestFor("delete"), one,
       "http://example.com/x?a=1", std::nullopt, "<no body>", false},
      {"JSON POST writes compact JSON", HcJSONRequestSerializer::serializer(), requestFor("POST"), one,
       "http://example.com/x", json, "{\"a\":1}", false},
      {"JSON PUT keeps the caller's type", HcJSONRequestSerializer::serializer(), requestFor("PUT", "text/x-mine"),
       one, "http://example.com/x", "text/x-mine", "{\"a\":1}", false},
      {"JSON POST without parameters", HcJSONRequestSerializer::serializer(), requestFor("POST"), Value(),
       "http://example.com/x", std::nullopt, "<no body>", false},
      {"JSON cannot hold data", HcJSONRequestSerializer::serializer(), requestFor("POST"), unwritable,
       "http://example.com/x", json, "<no body>", true},
      {"JSON pretty printed", HcJSONRequestSerializer::serializerWithWritingOptions(HcJSONWritingPrettyPrinted),
       requestFor("POST"), Value(Dictionary::make({{"a", 1}, {"b", 2}})), "http://example.com/x", json,
       "{\n  \"a\" : 1,\n  \"b\" : 2\n}", false},
      {"plist GET puts parameters in the query", HcPropertyListRequestSerializer::serializer(), requestFor("GET"),
       one, "http://example.com/x?a=1", std::nullopt, "<no body>", false},
      {"plist POST writes XML", HcPropertyListRequestSerializer::serializer(), requestFor("POST"), one,
       "http://example.com/x", plist, "<?xml", false},
      {"plist POST writes binary",
       HcPropertyListRequestSerializer::serializerWithFormat(HcPropertyListBinaryFormat, 0), requestFor("POST"), one,
       "http://example.com/x", plist, "bplist00", false},
      {"plist keeps the caller's type", HcPropertyListRequestSerializer::serializer(),
       requestFor("POST", "application/xml"), one, "http://example.com/x", "application/xml", "<?xml", false},
      {"plist POST without parameters", HcPropertyListRequestSerializer::serializer(), requestFor("POST"), Value(),
       "http://example.com/x", std::nullopt, "<no body>", false},
      {"plist cannot hold the null value", HcPropertyListRequestSerializer::serializer(), requestFor("POST"),
       unwritable, "http://example.com/x", plist, "<no body>", true},
      {"plist format that cannot be written",
       HcPropertyListRequestSerializer::serializerWithFormat(HcPropertyListOpenStepFormat, 0), requestFor("POST"), one,
       "http://example.com/x", plist, "<no body>", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ErrorRef error;
    auto serialized = c.serializer->requestBySerializingRequest(c.request, c.parameters, &error);
    // A request is returned even when writing the body failed; only the error tells the cases
    // apart.
    ASSERT_TRUE(serialized);
    EXPECT_EQ(serialized->url()->absoluteString(), c.expectedURL);
    EXPECT_EQ(serialized->valueForHTTPHeaderField("Content-Type"), c.expectedType);
    // Every case, including failing ones, gets a User-Agent header.
    EXPECT_TRUE(serialized->valueForHTTPHeaderField("User-Agent"));
    // Only the expected body's length is compared, so property-list cases check just the "<?xml"
    // or "bplist00" header.
    EXPECT_EQ(bodyText(*serialized).substr(0, c.expectedBody.size()), c.expectedBody);
    EXPECT_EQ(error != nullptr, c.expectError);
  }
}

TEST_F(HcDocumentRequestSerializerTest, WriterErrorLeavesNoBodyOnABodyTheRequestHad) {
  URLRequest request = requestFor("POST");
  // The request already has a body, to show that a failed write clears it rather than leaving it
  // in place.
  request.setHTTPBody(platform::Data{'o', 'l', 'd'});
  platform::ErrorRef error;
  auto serialized = HcJSONRequestSerializer::serializer()->requestBySerializingRequest(
      request, Value(Dictionary::make({{"d", platform::Data{1}}})), &error);
  ASSERT_TRUE(serialized && error);
  EXPECT_FALSE(serialized->HTTPBody());
  // The writer error carries a non-empty localized description.
  EXPECT_FALSE(error->localizedDescription().empty());
}

TEST_F(HcDocumentRequestSerializerTest, PropertyListBodyReadsBack) {
  auto serialized = HcPropertyListRequestSerializer::serializer()->requestWithMethod(
      "POST", "http://example.com/x", Value(Dictionary::make({{"a", 1}, {"s", "数学"}})));
  ASSERT_TRUE(serialized && serialized->HTTPBody());
  // Reading the body back as an immutable property list gives the same dictionary, including the
  // non-ASCII string.
  auto read = platform::PropertyListSerialization::propertyListWithData(*serialized->HTTPBody(),
                                                                        platform::PropertyListMutability::Immutable);
  EXPECT_EQ(read, Value(Dictionary::make({{"a", 1}, {"s", "数学"}})));
}

}  // namespace
}  // namespace talvenor
