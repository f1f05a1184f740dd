/*
 * Checks percent-escaping in both directions against tables of cases. addingPercentEscapes takes
 * the text, a set of characters to leave as they are, and a set to escape even where they would be
 * legal. removingPercentEscapes returns no value for a malformed escape or for a result that is
 * not complete UTF-8. percentDecodedBytes decodes without that check. A sweep of every single byte
 * compares the escaper with a reference, and a round trip ties the two directions together.
 */
#include "platform/foundation/percent_escape.h"

#include <gtest/gtest.h>

#include <string>

#include "support/query_escaping.h"

namespace talvenor::platform {
namespace {

constexpr const char* kReservedWithBraces = "!*'();:@&=+$,/?%#[]{}";
constexpr const char* kReserved = "!*'();:@&=+$,/?%#[]";
// This set also holds '~', so the "only unreserved remain" case turns "a-._~" into "a-._%7E".
constexpr const char* kEverythingButUnreserved = ":/?#[]@!$ &'()*+,;=\"<>%{}|\\^~`";

// By default "!*'();:@&=+$,/?#" pass as they are, while space, quotes, angle brackets, '%',
// brackets, '|', '\', '^', '`' and braces are escaped. The leave set wins over that, as "[]." does
// for "items[0].name". In the typographic quote case the also set holds a multi-byte quote instead
// of the apostrophe and has no '@', so only the space is escaped.
TEST(PercentEscapeTest, EscapingTable) {
  struct Case {
    const char* name;
    const char* text;
    const char* leave;
    const char* also;
    const char* expected;
  };
  const Case cases[] = {
      {"legal characters stay", "a-b_c.d~e!*'();:@&=+$,/?#", "", "", "a-b_c.d~e!*'();:@&=+$,/?#"},
      {"illegal characters escaped", " \"<>%[]|\\^`", "", "", "%20%22%3C%3E%25%5B%5D%7C%5C%5E%60"},
      {"braces are never legal", "{\"a\":\"b{c}\"}", "", "", "%7B%22a%22:%22b%7Bc%7D%22%7D"},
      {"braces can still be left as they are", "a{b}", "{}", "", "a{b}"},
      {"UTF-8 bytes upper-case hex", "\xE4\xB8\xAD", "", "", "%E4%B8%AD"},
      {"control character", "a\nb", "", "", "a%0Ab"},
      {"reserved with braces", "a b&c={d}[e]/f", "", kReservedWithBraces, "a%20b%26c%3D%7Bd%7D%5Be%5D%2Ff"},
      {"reserved without braces named", "a b&c={d}[e]/f", "", kReserved, "a%20b%26c%3D%7Bd%7D%5Be%5D%2Ff"},
      {"reserved set on all its own characters", "!*'();:@&=+$,/?%#[]", "", kReserved,
       "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
      {"typographic quote set keeps apostrophe and at", "it's a@b", "", "!*\xE2\x80\x99();:&=+$,/?%#[]",
       "it's%20a@b"},
      {"only unreserved remain", "a-._~ b/\xC3\xA9", "", kEverythingButUnreserved, "a-._%7E%20b%2F%C3%A9"},
      {"field keeps brackets", "items[0].name", "[].", ":/?&=;+!@#$()',*", "items[0].name"},
      {"invalid byte escaped alone", "a\xFF", "", "", "a%FF"},
      {"empty", "", "", kReserved, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(addingPercentEscapes(c.text, c.leave, c.also), c.expected);
  }
}

// With the reserved set escaped too, every byte but RFC 3986's unreserved
// characters comes out as "%XY", whatever it is: the query value escaping
// the OAuth 1.0 signature base strings need.
TEST(PercentEscapeTest, EveryByteButTheUnreservedIsEscapedWithTheReservedSet) {
  // Covers 0 and every byte from 0x80 up, each as a one-character string, none of which is valid
  // UTF-8 on its own.
  for (int byte = 0; byte <= 0xFF; ++byte) {
    SCOPED_TRACE(byte);
    const std::string text(1, static_cast<char>(byte));
    EXPECT_EQ(addingPercentEscapes(text, "", kReserved), testing::rfc3986Escaped(text));
  }
}

// '+' is never turned into a space, and lower-case hex is accepted. A truncated, lone or non-hex
// escape, or bytes that stop partway through a UTF-8 character, give std::nullopt.
TEST(PercentEscapeTest, UnescapingTable) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"plain", "abc", "abc"},
      {"space", "a%20b", "a b"},
      {"UTF-8 character", "%E4%B8%AD", "\xE4\xB8\xAD"},
      {"lower-case hex", "%c3%a9", "\xC3\xA9"},
      {"plus stays", "a+b", "a+b"},
      {"escaped plus", "%2B", "+"},
      {"invalid UTF-8 gives none", "%FF", std::nullopt},
      {"truncated escape", "abc%4", std::nullopt},
      {"lone percent", "%", std::nullopt},
      {"non-hex escape", "%zz", std::nullopt},
      {"half a character", "%E4%B8", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(removingPercentEscapes(c.text), c.expected);
  }
  // The same input that gives no value above yields its raw byte here.
  EXPECT_EQ(percentDecodedBytes("%FF"), std::string("\xFF"));
}

TEST(PercentEscapeTest, RoundTrip) {
  // The text holds a multi-byte character, a space, '&', braces and a literal '%'. Escaping with
  // braces included and then decoding must give back exactly the same bytes.
  const std::string text = "key=\xE5\x80\xBC & {x} 100%";
  EXPECT_EQ(removingPercentEscapes(addingPercentEscapes(text, "", kReservedWithBraces)), text);
}

}  // namespace
}  // namespace talvenor::platform
