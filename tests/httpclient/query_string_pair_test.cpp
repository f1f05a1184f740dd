// How parameters become query text: the order of nested pairs, what each
// kind of value writes, and the escaping of fields and values.
#include "httpclient/HcQueryStringPair.h"

#include <gtest/gtest.h>

#include "platform/foundation/collections.h"
#include "platform/foundation/value_set.h"

namespace talvenor {
namespace {

using platform::Array;
using platform::Dictionary;
using platform::Set;
using platform::Value;

// The encoding identifiers these tests pass. The table also uses 999, which is none of them.
constexpr std::uint32_t kUTF8 = 4;
constexpr std::uint32_t kASCII = 1;
constexpr std::uint32_t kLatin1 = 5;

// Worked trace of the first case: the keys sort to a before b. Inside a, x sorts before y, so the
// null x writes the bare field a[x], and each element of y writes a[y][]=p and then a[y][]=q.
// Finally b=1 is written. Sorting is case-sensitive, so B comes before a. A set is ordered by its
// elements' text, giving 3, a, b.
TEST(HcQueryStringPairTest, GoldenQueries) {
  struct Case {
    const char* name;
    Value parameters;
    std::uint32_t encoding;
    std::string expected;
  };
  const Case cases[] = {
      {"nested dictionary, array and null",
       Value(Dictionary::make({{"b", 1},
                               {"a", Dictionary::make({{"y", Array::make({"p", "q"})}, {"x", Value::null()}})}})),
       kUTF8, "a[x]&a[y][]=p&a[y][]=q&b=1"},
      {"set sorted by text under its own field", Value(Dictionary::make({{"s", Set::make({"b", 3, "a"})}})), kUTF8,
       "s=3&s=a&s=b"},
      {"null value is the bare field", Value(Dictionary::make({{"k", Value::null()}})), kUTF8, "k"},
      {"numbers and booleans as their text",
       Value(Dictionary::make({{"i", 12}, {"d", 1.5}, {"neg", -3}, {"flag", true}})), kUTF8,
       "d=1.5&flag=1&i=12&neg=-3"},
      {"keys sorted case-sensitively", Value(Dictionary::make({{"b", 1}, {"B", 2}, {"a", 3}})), kUTF8,
       "B=2&a=3&b=1"},
      {"array of dictionaries", Value(Dictionary::make({{"list", Array::make({Dictionary::make({{"id", 1}}),
                                                                            Dictionary::make({{"id", 2}})})}})),
       kUTF8, "list[][id]=1&list[][id]=2"},
      {"field keeps brackets, value escapes them", Value(Dictionary::make({{"a[b]", "a[b]"}})), kUTF8,
       "a[b]=a%5Bb%5D"},
      {"dots stay in both", Value(Dictionary::make({{"a.b", "c.d"}})), kUTF8, "a.b=c.d"},
      {"keyword in Chinese with a space", Value(Dictionary::make({{"keyword", "数学 1"}})), kUTF8,
       "keyword=%E6%95%B0%E5%AD%A6%201"},
      {"reserved characters escaped, unreserved kept",
       Value(Dictionary::make({{"q", ":/?&=;+!@#$()',*{} ~-_.\"%<>|"}})), kUTF8,
       "q=%3A%2F%3F%26%3D%3B%2B%21%40%23%24%28%29%27%2C%2A%7B%7D%20~-_.%22%25%3C%3E%7C"},
      {"field escapes all but brackets and dots", Value(Dictionary::make({{"a b&c=[d]", "1"}})), kUTF8,
       "a%20b%26c%3D[d]=1"},
      {"NUL inside a field", Value(Dictionary::make({{std::string("a\0b", 3), "v"}})), kUTF8, "a%00b=v"},
      {"empty dictionary", Value(Dictionary::make()), kUTF8, ""},
      {"Latin-1 bytes", Value(Dictionary::make({{"name", "café"}})), kLatin1, "name=caf%E9"},
      {"pair the encoding cannot hold is left out", Value(Dictionary::make({{"a", "数学"}, {"b", "x"}})), kASCII,
       "b=x"},
      {"unknown encoding writes nothing", Value(Dictionary::make({{"a", "x"}})), 999, ""},
  };
  // Streaming the case name identifies which golden row differs.
  for (const auto& c : cases) {
    EXPECT_EQ(queryStringFromParameters(c.parameters, c.encoding), c.expected) << c.name;
  }
}

TEST(HcQueryStringPairTest, PairsKeepTheirFieldsAndValues) {
  // An absent key with a dictionary value makes top-level fields. The empty dictionary under b
  // yields no pair at all, which leaves exactly two pairs.
  auto pairs = queryPairsForKeyAndValue(
      Value(), Value(Dictionary::make({{"a", Array::make({"p", Value::null()})}, {"b", Dictionary::make()}})));
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].field(), Value("a[]"));
  EXPECT_EQ(pairs[0].value(), Value("p"));
  EXPECT_EQ(pairs[1].field(), Value("a[]"));
  // A null array element is still a pair, with field a[] and a null value.
  EXPECT_TRUE(pairs[1].value().isNull());

  // An absent value encodes as the bare field, like a null one in the golden queries.
  EXPECT_EQ(HcQueryStringPair(Value("f"), Value()).URLEncodedStringValueWithEncoding(kUTF8), "f");
  // nullopt here matches the golden case where a pair the encoding cannot hold is left out of the
  // query.
  EXPECT_EQ(HcQueryStringPair(Value("f"), Value("数")).URLEncodedStringValueWithEncoding(kASCII), std::nullopt);
}

TEST(HcQueryStringPairTest, BadTextGivesADefinedResult) {
  const std::string invalidUTF8 = "\xff\xfe";
  // Each of the two invalid bytes comes out as the escaped UTF-8 replacement character, never as
  // an error.
  EXPECT_EQ(percentEscapedQueryValue(invalidUTF8, kUTF8), "%EF%BF%BD%EF%BF%BD");
  const std::string longText(50000, 'x');
  // Letters need no escaping, so even a 50000-character field keeps its length. The result is
  // optional and is dereferenced here.
  EXPECT_EQ(percentEscapedQueryField(longText, kUTF8)->size(), longText.size());
}

}  // namespace
}  // namespace talvenor
