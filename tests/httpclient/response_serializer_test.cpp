// The HTTP and JSON response serializers on replies made in memory:
// validation and its error chain, reading options, null removal, bodies
// that are not what they claim, copying and archiving.
#include <gtest/gtest.h>

#include <string>

#include "httpclient/HcJSONResponseSerializer.h"
#include "httpclient/response_test_support.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/net/url_loading_archive.h"

namespace talvenor {
namespace {

using platform::ErrorRef;
using platform::Value;
using testing::archived;
using testing::bytes;
using testing::httpReply;
using testing::json;
using testing::unarchived;

// The reply fails on both counts: status 500 and type text/plain against {"text/html"}. The status
// error (-1011) ends up on top, with the content-type error (-1016) underneath it, the same codes
// the later test gets for each refusal alone.
TEST(HcHTTPResponseSerializerTest, ValidationErrorsNameTheReply) {
  auto serializer = HcHTTPResponseSerializer::serializer();
  serializer->setAcceptableContentTypes(HcHTTPResponseSerializer::ContentTypes{"text/html"});
  const auto reply = httpReply(500, "text/plain", "http://example.test/a?b=1");
  ErrorRef error;
  const Value object = serializer->responseObjectForResponse(reply, bytes("body"), &error);
  // Validation failing does not withhold the body: the data comes back as the object.
  EXPECT_EQ(object, Value(bytes("body"))) << "the data comes back whatever the outcome";
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), -1011);
  // The failing URL keeps its query text.
  EXPECT_EQ(error->userInfo()->objectForKey(platform::NSURLErrorFailingURLErrorKey),
            Value("http://example.test/a?b=1"));
  // The reply travels in userInfo in archived form, so it must be restored before its status can
  // be read.
  auto carried = platform::URLResponseFromArchivedValue(
      error->userInfo()->objectForKey(HcNetworkingOperationFailingURLResponseErrorKey));
  ASSERT_TRUE(carried);
  EXPECT_EQ(std::dynamic_pointer_cast<const platform::HTTPURLResponse>(carried)->statusCode(), 500);
  ASSERT_TRUE(error->underlyingError());
  EXPECT_EQ(error->underlyingError()->code(), -1016);

  // Absent sets accept anything; a reply that is not HTTP is valid.
  serializer->setAcceptableContentTypes(std::nullopt);
  serializer->setAcceptableStatusCodes(std::nullopt);
  EXPECT_TRUE(serializer->validateResponse(reply, bytes("body"), nullptr));
  // A reply that is not HTTP skips validation, even under the JSON serializer's content types. A
  // null reply with absent data passes too.
  auto plain = std::make_shared<platform::URLResponse>(platform::URL::URLWithString("file:///x").value(), "text/plain",
                                                       4, std::nullopt);
  auto strict = HcJSONResponseSerializer::serializer();
  EXPECT_TRUE(strict->validateResponse(plain, bytes("body"), nullptr));
  EXPECT_TRUE(strict->validateResponse(nullptr, std::nullopt, nullptr));
}

// A null error returns the underlying error, and a null underlying returns the error. An error
// that already has an underlying error is returned as it is (middle keeps bottom, and top is
// dropped). Otherwise a new error with top's code wraps middle.
TEST(HcHTTPResponseSerializerTest, ChainingKeepsAnExistingUnderlyingError) {
  auto bottom = platform::Error::make("D", 1);
  auto middle = platform::Error::make("D", 2, "", bottom);
  auto top = platform::Error::make("D", 3);
  EXPECT_EQ(HcErrorWithUnderlyingError(nullptr, bottom), bottom);
  EXPECT_EQ(HcErrorWithUnderlyingError(top, nullptr), top);
  EXPECT_EQ(HcErrorWithUnderlyingError(middle, top), middle);
  auto chained = HcErrorWithUnderlyingError(top, middle);
  EXPECT_EQ(chained->code(), 3);
  EXPECT_EQ(chained->underlyingError(), middle);
  // The search follows the whole chain: code 1 sits two levels down, in bottom under middle. The
  // domain must match as well.
  EXPECT_TRUE(HcErrorOrUnderlyingErrorHasCodeInDomain(chained, 1, "D"));
  EXPECT_FALSE(HcErrorOrUnderlyingErrorHasCodeInDomain(chained, 1, "E"));
}

// Null removal drops null-valued keys at any depth, including the c inside an array's dictionary,
// but keeps null array elements. The top dictionary, the array and the nested dictionary are
// mutable exactly when mutable containers is asked for, whether or not nulls are removed.
TEST(HcJSONResponseSerializerTest, ReadingOptionsAndNullRemoval) {
  const std::string body = R"({"a":null,"b":[{"c":null},null,1],"d":"x"})";
  const auto reply = httpReply(200, "application/json");
  struct Case {
    const char* name;
    unsigned options;
    bool removeNulls;
    const char* expected;
    bool mutableContainers;
  };
  const Case cases[] = {
      {"kept as read", 0, false, R"({"a":null,"b":[{"c":null},null,1],"d":"x"})", false},
      {"nulls removed", 0, true, R"({"b":[{},null,1],"d":"x"})", false},
      {"nulls removed, mutable", HcJSONReadingMutableContainers, true, R"({"b":[{},null,1],"d":"x"})", true},
      {"mutable as read", HcJSONReadingMutableContainers, false, R"({"a":null,"b":[{"c":null},null,1],"d":"x"})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto serializer = HcJSONResponseSerializer::serializerWithReadingOptions(c.options);
    serializer->setRemovesKeysWithNullValues(c.removeNulls);
    ErrorRef error;
    const Value object = serializer->responseObjectForResponse(reply, bytes(body), &error);
    EXPECT_FALSE(error);
    EXPECT_EQ(object, json(c.expected)) << object.description();
    ASSERT_TRUE(object.asDictionary());
    EXPECT_EQ(object.asDictionary()->isMutable(), c.mutableContainers);
    const auto array = object.asDictionary()->objectForKey("b").asArray();
    ASSERT_TRUE(array);
    EXPECT_EQ(array->isMutable(), c.mutableContainers);
    EXPECT_EQ(array->objectAtIndex(0).asDictionary()->isMutable(), c.mutableContainers);
  }
}

// Without the fragments option, a bare string fails. With it, surrounding spaces are allowed and
// null reads as a null value, which is distinct from the absent Value() the failing cases return.
// Two top-level values still fail.
TEST(HcJSONResponseSerializerTest, FragmentsOnlyWhenAllowed) {
  const auto reply = httpReply(200, "application/json");
  struct Case {
    const char* body;
    unsigned options;
    Value expected;
    bool fails;
  };
  const Case cases[] = {
      {"\"text\"", 0, Value(), true},
      {"\"text\"", HcJSONReadingAllowFragments, Value("text"), false},
      {" 12 ", HcJSONReadingAllowFragments, Value(12), false},
      {"null", HcJSONReadingAllowFragments, Value::null(), false},
      {"1, 2", HcJSONReadingAllowFragments, Value(), true},
      {"1] [2", HcJSONReadingAllowFragments, Value(), true},
      {"[1]", HcJSONReadingAllowFragments, json("[1]"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto serializer = HcJSONResponseSerializer::serializerWithReadingOptions(c.options);
    ErrorRef error;
    const Value object = serializer->responseObjectForResponse(reply, bytes(c.body), &error);
    EXPECT_EQ(object, c.expected) << object.description();
    EXPECT_EQ(static_cast<bool>(error), c.fails);
  }
}

// Deep nesting, a lone surrogate escape, truncation and a trailing NUL must each give an error and
// an empty object. Invalid UTF-8 inside a string and an unknown charset must give no error.
TEST(HcJSONResponseSerializerTest, BadBodiesGiveAnErrorOrNothingNeverACrash) {
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  struct Case {
    const char* name;
    std::string contentType;
    std::string body;
    bool error;
  };
  const Case cases[] = {
      {"nested far too deep", "application/json", deep, true},
      {"not UTF-8", "application/json; charset=utf-8", "{\"a\":\"\xff\xfe\"}", false},
      {"an unknown charset reads as UTF-8", "application/json; charset=x-unknown", "{\"a\":1}", false},
      {"a lone surrogate escape", "application/json", R"({"a":"\ud800"})", true},
      {"truncated", "application/json", R"({"a":[1,2)", true},
      {"NUL inside", "application/json", std::string("{\"a\":1}\0", 8), true},
  };
  auto serializer = HcJSONResponseSerializer::serializer();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorRef error;
    const Value object = serializer->responseObjectForResponse(httpReply(200, c.contentType), bytes(c.body), &error);
    EXPECT_EQ(static_cast<bool>(error), c.error) << (error ? error->description() : "");
    if (c.error) {
      EXPECT_FALSE(object);
    }
  }
  // The unknown-charset case checked for its parsed value as well, not just for having no error.
  ErrorRef error;
  EXPECT_EQ(serializer->responseObjectForResponse(httpReply(200, "application/json; charset=x-unknown"),
                                                  bytes("{\"a\":1}"), &error),
            json("{\"a\":1}"));
}

TEST(HcJSONResponseSerializerTest, ARefusedTypeIsNeverParsedAndNoErrorOutMeansNothing) {
  auto serializer = HcJSONResponseSerializer::serializer();
  ErrorRef error;
  // A type outside the accepted set is never parsed, so nothing comes back, along with the
  // content-type error.
  EXPECT_FALSE(serializer->responseObjectForResponse(httpReply(200, "text/html"), bytes("{\"a\":1}"), &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), -1016);
  // Refused for its status only: parsed, but only when the caller can see
  // the status error.
  EXPECT_EQ(serializer->responseObjectForResponse(httpReply(404, "application/json"), bytes("{\"a\":1}"), &error),
            json("{\"a\":1}"));
  EXPECT_EQ(error->code(), -1011);
  // Without an error pointer, the caller cannot learn of the status failure, so the parsed object
  // is withheld.
  EXPECT_FALSE(serializer->responseObjectForResponse(httpReply(404, "application/json"), bytes("{\"a\":1}"), nullptr));
}

// Status codes, content types and reading options survive a round trip. The string encoding comes
// back as 4 rather than 5, and null removal reverts to false, so neither one is archived as set.
TEST(HcResponseSerializerArchiveTest, RoundTripsKeepCodedFieldsOnly) {
  auto plain = HcHTTPResponseSerializer::serializer();
  plain->setAcceptableStatusCodes(HcHTTPResponseSerializer::StatusCodes{200, 304});
  plain->setAcceptableContentTypes(HcHTTPResponseSerializer::ContentTypes{"text/html", "text/plain"});
  plain->setStringEncoding(5);
  auto decodedPlain = unarchived<HcHTTPResponseSerializer>(archived(plain));
  ASSERT_TRUE(decodedPlain);
  EXPECT_EQ(decodedPlain->acceptableStatusCodes(), plain->acceptableStatusCodes());
  EXPECT_EQ(decodedPlain->acceptableContentTypes(), plain->acceptableContentTypes());
  EXPECT_EQ(decodedPlain->stringEncoding(), 4u);

  auto any = HcHTTPResponseSerializer::serializer();
  any->setAcceptableStatusCodes(std::nullopt);
  auto decodedAny = unarchived<HcHTTPResponseSerializer>(archived(any));
  ASSERT_TRUE(decodedAny);
  // Absent sets stay absent. A plain serializer with no content types set also decodes with none.
  EXPECT_FALSE(decodedAny->acceptableStatusCodes());
  EXPECT_FALSE(decodedAny->acceptableContentTypes());

  auto json = HcJSONResponseSerializer::serializerWithReadingOptions(5);
  json->setRemovesKeysWithNullValues(true);
  auto decodedJSON = unarchived<HcJSONResponseSerializer>(archived(json));
  ASSERT_TRUE(decodedJSON);
  EXPECT_EQ(decodedJSON->readingOptions(), 5u);
  EXPECT_FALSE(decodedJSON->removesKeysWithNullValues());
  EXPECT_EQ(decodedJSON->acceptableContentTypes(), json->acceptableContentTypes());

  ErrorRef error;
  auto data = archived(json);
  // Half an archive must give an empty result and an error.
  data.resize(data.size() / 2);
  EXPECT_FALSE(unarchived<HcJSONResponseSerializer>(data, &error));
  EXPECT_TRUE(error);
}

// A plain copy is a new object with equal sets. A JSON copy keeps only its reading options: its
// content types go back to the JSON default and null removal to false.
TEST(HcResponseSerializerCopyTest, PlainCopiesKeepTheSetsJSONCopiesOnlyTheOptions) {
  auto plain = HcHTTPResponseSerializer::serializer();
  plain->setAcceptableContentTypes(HcHTTPResponseSerializer::ContentTypes{"text/html"});
  plain->setAcceptableStatusCodes(HcHTTPResponseSerializer::StatusCodes{201});
  auto plainCopy = plain->copy();
  EXPECT_NE(plainCopy, plain);
  EXPECT_EQ(plainCopy->acceptableContentTypes(), plain->acceptableContentTypes());
  EXPECT_EQ(plainCopy->acceptableStatusCodes(), plain->acceptableStatusCodes());

  auto json = HcJSONResponseSerializer::serializerWithReadingOptions(HcJSONReadingMutableContainers);
  json->setAcceptableContentTypes(HcHTTPResponseSerializer::ContentTypes{"text/html"});
  json->setRemovesKeysWithNullValues(true);
  auto jsonCopy = std::dynamic_pointer_cast<HcJSONResponseSerializer>(json->copy());
  ASSERT_TRUE(jsonCopy);
  EXPECT_EQ(jsonCopy->readingOptions(), static_cast<unsigned>(HcJSONReadingMutableContainers));
  EXPECT_EQ(jsonCopy->acceptableContentTypes(), HcJSONResponseSerializer::serializer()->acceptableContentTypes());
  EXPECT_FALSE(jsonCopy->removesKeysWithNullValues());
}

}  // namespace
}  // namespace talvenor
