#include "sdk/PimApi/PimApiURLCoding.h"

#include <gtest/gtest.h>

#include "sdk/PimApi/PimOpenApiUtility.h"

namespace talvenor::testing {
namespace {

using platform::Data;
using platform::Dictionary;
using platform::URL;
using platform::Value;

TEST(PimApiURLEncoder, BuildsTheTextAsWrittenWithoutEscaping) {
  // A url of std::nullopt means urlWithScheme must return no URL at all. The "pairs in order" row
  // expects z before a, so the query follows the dictionary's insertion order rather than sorted
  // keys.
  struct Case {
    const char* label;
    std::optional<std::string> scheme, host, path;
    platform::DictionaryRef query;
    std::optional<std::string> url;
  } cases[] = {
      {"no pairs", "x", "h", "/p", Dictionary::make(), "x://h/p"},
      {"no dictionary", "x", "h", "/p", nullptr, "x://h/p"},
      {"one pair", "x", "h", "/p", Dictionary::make({{"a", Value(1)}}), "x://h/p?a=1"},
      {"pairs in order", "mpimapi", "share", "/to", Dictionary::make({{"z", Value("2")}, {"a", Value("b")}}),
       "mpimapi://share/to?z=2&a=b"},
      {"no host or path", "x", std::nullopt, std::nullopt, nullptr, "x://"},
      {"no scheme", std::nullopt, "h", "/p", nullptr, std::nullopt},
      {"not a URL once written", "x", "h", "/p", Dictionary::make({{"a", Value("two words")}}), std::nullopt},
  };
  for (const Case& c : cases) {
    // A null query dictionary and an empty one both produce no "?" in the text.
    auto url = PimApiURLEncoder::urlWithScheme(c.scheme, c.host, c.path, c.query);
    // The URL is mapped to an optional string so that an absent URL compares equal to an expected
    // std::nullopt.
    EXPECT_EQ(url ? std::optional<std::string>(url->absoluteString()) : std::nullopt, c.url) << c.label;
  }
}

TEST(PimApiURLDecoder, SplitsPairsAtTheFirstEqualsSignAndSkipsBarePieces) {
  // Trace of the query: "a=1=2" splits at its first "=", and "b" has no "=" so it is dropped.
  // "a=4%20" later replaces a's value, "=e" yields the empty key, and the trailing empty piece is
  // dropped.
  auto decoder = PimApiURLDecoder::decoderWithUrl(URL::URLWithString("x://h/p?a=1=2&b&c=3&a=4%20&=e&"));
  ASSERT_TRUE(decoder);
  EXPECT_EQ(decoder->scheme(), "x");
  EXPECT_EQ(decoder->host(), "h");
  EXPECT_EQ(decoder->path(), "/p");
  // The key list is {"a", "c", ""}, so the replaced a keeps the first position it was given.
  EXPECT_EQ(decoder->queryItem()->allKeys(), (std::vector<std::string>{"a", "c", ""}));
  EXPECT_EQ(decoder->queryItem()->stringForKey("a"), "4%20") << "a later key replaces; nothing unescaped";
  EXPECT_EQ(decoder->queryItem()->stringForKey("c"), "3");

  // A second decoder is used because the first one's a was overwritten by the later pair.
  auto firstRule = PimApiURLDecoder::decoderWithUrl(URL::URLWithString("x://h/p?a=1=2&b&c=3"));
  EXPECT_EQ(firstRule->queryItem()->stringForKey("a"), "1=2");
  EXPECT_FALSE(firstRule->queryItem()->containsKey("b"));

  // A missing URL gives no decoder.
  EXPECT_FALSE(PimApiURLDecoder::decoderWithUrl(std::nullopt));
  // A URL without a query still gives a decoder, with an empty dictionary rather than a null one.
  auto bare = PimApiURLDecoder::decoderWithUrl(URL::URLWithString("x://h"));
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->queryItem()->empty());
}

TEST(PimOpenApiUtility, Base64FollowsThePimDecodingRules) {
  struct Case {
    const char* text;
    // A bytes value of std::nullopt means decoding must fail, as it does for empty text.
    std::optional<Data> bytes;
  } cases[] = {
      {"", std::nullopt},
      {"QUJ", std::nullopt},                     // three alphabet characters
      {"QQ==", Data{'A'}},                       // two characters and "=="
      {"QUI=", Data{'A', 'B'}},
      {"QUJD", Data{'A', 'B', 'C'}},
      {"Q U\nJ-D*", Data{'A', 'B', 'C'}},        // characters outside the alphabet are skipped
      {"QU=D", Data{'A'}},                       // "=" counts as 0; the third is "=", two bytes go
      {"QUJDRA==", Data{'A', 'B', 'C', 'D'}},
      {"@@@@", std::nullopt},
      {"QQ=", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PimOpenApiUtility::dataWithBase64EncodedString(c.text), c.bytes) << c.text;

  struct Encoding {
    Data bytes;
    const char* text;
  } encodings[] = {{{}, ""}, {{'A'}, "QQ=="}, {{'A', 'B'}, "QUI="}, {{'A', 'B', 'C'}, "QUJD"}};
  for (const Encoding& e : encodings) EXPECT_EQ(PimOpenApiUtility::base64EncodedStringWithData(e.bytes), e.text);
  // 100 bytes encode to 136 characters, which is longer than the line width at which common
  // encoders wrap, so any wrapping would show here. The round trip also checks that the output
  // decodes back to the same bytes.
  const Data long_(100, 0xFF);
  const std::string longText = PimOpenApiUtility::base64EncodedStringWithData(long_);
  EXPECT_EQ(longText.find('\n'), std::string::npos) << "no line breaks";
  EXPECT_EQ(PimOpenApiUtility::dataWithBase64EncodedString(longText), long_);

  EXPECT_EQ(PimOpenApiUtility::base64EncodedStringWithUTF8String("你好"), "5L2g5aW9");
  // A missing input string gives no encoding rather than an empty one.
  EXPECT_FALSE(PimOpenApiUtility::base64EncodedStringWithUTF8String(std::nullopt));
  EXPECT_EQ(PimOpenApiUtility::UTF8StringWithBase64String("5L2g5aW9"), "你好");
  EXPECT_FALSE(PimOpenApiUtility::UTF8StringWithBase64String("/w=="));  // 0xFF is no UTF-8
}

}  // namespace
}  // namespace talvenor::testing
