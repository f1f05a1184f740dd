// The Tribu query serializer and the two reply parsers.
#include "sdk/social/TribUtility.h"

#include <gtest/gtest.h>

namespace talvenor {
namespace {

// Checks TribUtility's three query helpers against tables of cases. serializeURL builds a request
// address, parseURLParams splits a reply body into pairs, and getParamValueFromUrl pulls one value
// out of a redirect address. Each failing row is logged with its input.
TEST(TribUtilityTest, SerializeURLChoosesTheSeparatorAndEscapesValuesOnly) {
  struct Case {
    const char* base;
    TribQuery params;
    const char* expected;
  };
  const Case cases[] = {
      {"http://h/p", {{"a", "1"}}, "http://h/p?a=1"},
      {"http://h/p?x=1", {{"a", "1"}}, "http://h/p?x=1&a=1"},
      {"http://h/p", {{"s", "a b&c"}}, "http://h/p?s=a%20b%26c"},
      {"http://h/p", {{"s", "!*'();:@&=+$,/?%#[]"}},
       "http://h/p?s=%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
      {"http://h/p", {{"k y", "\xE4\xB8\xAD"}}, "http://h/p?k y=%E4%B8%AD"},
      {"http://h/p", {{"b", "2"}, {"a", "1"}}, "http://h/p?b=2&a=1"},
      {"http://h/p", {}, "http://h/p?"},
      {"http://h/p?", {}, "http://h/p?&"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TribUtility::serializeURL(c.base, c.params), c.expected) << c.base;
  }
}

TEST(TribUtilityTest, ParseURLParamsSplitsPiecesAndUnescapesValues) {
  struct Case {
    const char* text;
    TribQuery expected;
  };
  // Values are unescaped, but a "+" stays a plus. With a repeated key the later value wins, so
  // "a=1&a=2" gives a = 2.
  const Case cases[] = {
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"s=a%20b%26c", {{"s", "a b&c"}}},
      {"scope=read+write", {{"scope", "read+write"}}},
      {"k%20=v", {{"k%20", "v"}}},             // keys stay as written
      {"a=1=2", {{"a", "1"}}},                 // text after a second "=" is dropped
      {"flag&a=1", {{"flag", ""}, {"a", "1"}}},  // no "=": a key without value
      {"=v&a=1", {{"a", "1"}}},                // an empty key is skipped
      {"a=%zz&b=%&c=%E4", {}},                 // broken escapes, cut UTF-8: left out
      {"a=1&a=2", {{"a", "2"}}},
      {"", {}},
      {"&&", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TribUtility::parseURLParams(c.text), c.expected) << c.text;
  }
}

TEST(TribUtilityTest, GetParamValueFromUrlTakesOnlyTheFirstOccurrence) {
  struct Case {
    const char* url;
    const char* name;
    std::optional<std::string> expected;
  };
  // A trailing "=" in the name changes nothing, and the value may sit in a fragment or in a string
  // with no "?". In the error_code row, the first match of "code=" lies inside "error_code=", so
  // the lookup gives nothing instead of reading on to the later code.
  const Case cases[] = {
      {"http://h/p?code=abc&x=1", "code", "abc"},
      {"http://h/p?x=1&code=a%20b", "code=", "a b"},
      {"http://h/p#code=abc", "code", "abc"},
      {"code=abc", "code", "abc"},
      {"http://h/p?error_code=5&code=abc", "code", std::nullopt},
      {"http://h/p?x=1", "code", std::nullopt},
      {"http://h/p?code=", "code", ""},
      {"http://h/p?code=%zz", "code", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TribUtility::getParamValueFromUrl(c.url, c.name), c.expected) << c.url;
  }
}

}  // namespace
}  // namespace talvenor
