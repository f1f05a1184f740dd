/*
 * Tests percent-encoding and decoding of strings, and parsing JSON replies into platform values.
 */
#include "Tools/share/POAEncoding.h"

#include <gtest/gtest.h>

#include "platform/foundation/collections.h"

namespace talvenor {
namespace {

struct EscapeCase {
  const char* name;
  const char* text;
  const char* escaped;
};

TEST(POAEncodingTest, URLEncodedStringLeavesOnlyTheUnreservedCharacters) {
  // Only letters, digits and -_.~ pass through. Everything else is escaped byte by byte as %XX in
  // upper-case hex, braces, blanks and each UTF-8 byte included.
  const EscapeCase cases[] = {
      {"plain word", "abcXYZ019-_.~", "abcXYZ019-_.~"},
      {"reserved set", "!*'();:@&=+$,/?%#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
      {"braces escaped", "{a}", "%7Ba%7D"},
      {"space and quote", "a b\"", "a%20b%22"},
      {"UTF-8 bytes", "题", "%E9%A2%98"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(URLEncodedString(c.text), c.escaped) << c.name;
  }
}

TEST(POAEncodingTest, URLDecodedStringReversesEscapes) {
  // '+' decodes to a plus, not a blank, and a malformed escape gives nullopt instead of a partial
  // string.
  EXPECT_EQ(URLDecodedString("a%20b%E9%A2%98+"), std::optional<std::string>("a b题+"));
  EXPECT_EQ(URLDecodedString(URLEncodedString("k=v&x={1}")), std::optional<std::string>("k=v&x={1}"));
  EXPECT_EQ(URLDecodedString("%zz"), std::nullopt);
}

TEST(POAEncodingTest, JSONCodecValueParsesRepliesWithUnescapedChineseText) {
  platform::Value reply = JSONCodecValue(R"({"status":1,"info":"加载成功","data":[{"name":"考研全套"}]})");
  auto dict = reply.asDictionary();
  ASSERT_TRUE(dict);
  EXPECT_EQ(dict->objectForKey("status").intValue(), 1);
  EXPECT_EQ(dict->stringForKey("info"), "加载成功");
  auto data = dict->objectForKey("data").asArray();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->objectAtIndex(0).asDictionary()->stringForKey("name"), "考研全套");
}

TEST(POAEncodingTest, JSONCodecValueIsAbsentForTextThatIsNotJSON) {
  // Truncated, empty or non-JSON text gives an absent value, not a null one.
  EXPECT_TRUE(JSONCodecValue("{\"a\":").isAbsent());
  EXPECT_TRUE(JSONCodecValue("").isAbsent());
  EXPECT_TRUE(JSONCodecValue("<html>").isAbsent());
}

}  // namespace
}  // namespace talvenor
