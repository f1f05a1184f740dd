#include "Tools/share/PAdditions.h"

#include <gtest/gtest.h>

namespace talvenor {
namespace {

TEST(PAdditionsTest, QueryParsingSkipsBarePiecesAndKeepsTheLastValue) {
  // "b" has no '=', "a" appears twice and 2 wins, and c is percent-decoded from UTF-8, which
  // leaves two keys.
  platform::DictionaryRef query = parseURLQueryString("a=1&b&c=%E9%A2%98&a=2");
  ASSERT_TRUE(query);
  EXPECT_FALSE(query->isMutable());
  EXPECT_EQ(query->count(), 2u);
  EXPECT_EQ(query->stringForKey("a"), "2");
  EXPECT_EQ(query->stringForKey("c"), "题");
  EXPECT_FALSE(query->containsKey("b"));
}

TEST(PAdditionsTest, QueryParsingTable) {
  struct Case {
    const char* name;
    const char* query;
    std::vector<std::pair<std::string, std::string>> pairs;
  };
  const Case cases[] = {
      {"empty query", "", {}},
      {"two equals signs", "a=b=c&d=1", {{"d", "1"}}},
      {"empty value kept", "a=", {{"a", ""}}},
      {"malformed escape skipped", "a=%zz&b=2", {{"b", "2"}}},
      {"plus stays a plus", "q=a+b", {{"q", "a+b"}}},
  };
  for (const auto& c : cases) {
    platform::DictionaryRef query = parseURLQueryString(c.query);
    ASSERT_TRUE(query) << c.name;
    EXPECT_EQ(query->count(), c.pairs.size()) << c.name;
    for (const auto& [key, value] : c.pairs) EXPECT_EQ(query->stringForKey(key), value) << c.name;
  }
}

TEST(PAdditionsTest, ForgivingURLTable) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<std::string> url;
  };
  // A url of nullopt means no URL is expected.
  const Case cases[] = {
      {"bare word with blanks", "  example.com\t", "http://example.com"},
      {"http kept", "http://a.b/c?d=1", "http://a.b/c?d=1"},
      {"HTTPS in capitals", " HTTPS://a.b/ ", "HTTPS://a.b/"},
      {"ftp refused", "ftp://a.b/", std::nullopt},
      {"only blanks", "   ", std::nullopt},
      {"empty", "", std::nullopt},
      {"not a URL", "a b", std::nullopt},
  };
  for (const auto& c : cases) {
    auto url = smartURLForString(c.text);
    if (!c.url) {
      EXPECT_FALSE(url) << c.name;
      continue;
    }
    ASSERT_TRUE(url) << c.name;
    // The scheme keeps the capitals it was typed with.
    EXPECT_EQ(url->absoluteString(), *c.url) << c.name;
  }
}

}  // namespace
}  // namespace talvenor
