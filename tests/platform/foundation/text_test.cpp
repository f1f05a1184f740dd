#include "platform/foundation/text.h"

#include <gtest/gtest.h>

#include "platform/foundation/error.h"
#include "platform/foundation/utf8.h"

namespace talvenor::platform {
namespace {

TEST(TextTest, Utf16LengthTable) {
  struct Case {
    const char* name;
    const char* text;
    std::size_t length;
    bool valid;
  };
  const Case cases[] = {
      {"empty", "", 0, true},
      {"ascii", "abc", 3, true},
      {"two-byte", "\xC3\xA9", 1, true},
      {"CJK", "\xE4\xB8\xAD\xE6\x96\x87", 2, true},
      {"first and last three-byte characters", "\xE0\xA0\x80\xEF\xBF\xBF", 2, true},
      {"outside the BMP counts two", "\xF0\x9F\x98\x80", 2, true},
      {"mixed", "a\xF0\x9F\x98\x80" "b\xE4\xB8\xAD", 5, true},
      {"invalid byte reads as one replacement", "a\xFF" "b", 3, false},
      {"truncated sequence", "\xE4\xB8", 2, false},
      {"overlong three-byte form, a replacement per byte", "\xE0\x80\x80", 3, false},
      {"surrogate, a replacement per byte", "\xED\xA0\x80", 3, false},
      {"three-byte lead before a plain letter", "\xE4" "A\xAD", 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf16Length(c.text), c.length);
    EXPECT_EQ(toUtf16(c.text).size(), c.length);
    EXPECT_EQ(utf8::isValid(c.text), c.valid);
  }
}

TEST(TextTest, SubstringsCountUtf16Units) {
  const std::string picture = "photo\xF0\x9F\x98\x80.png";  // 5 + 2 + 4 units
  EXPECT_EQ(utf16Length(picture), 11u);
  // Insert before the last four characters, as picture names do.
  const std::size_t cut = utf16Length(picture) - 4;
  EXPECT_EQ(substringToIndex(picture, cut) + "_h" + substringFromIndex(picture, cut),
            "photo\xF0\x9F\x98\x80_h.png");
  EXPECT_EQ(substringWithRange(picture, {5, 2}), "\xF0\x9F\x98\x80");
  EXPECT_EQ(substringWithRange(picture, {5, 1}), "\xEF\xBF\xBD");  // half a pair
  EXPECT_EQ(characterAtIndex("a\xC3\xA9", 1), u'\u00E9');
  EXPECT_THROW(substringWithRange("abc", {2, 2}), Exception);
  EXPECT_THROW(substringFromIndex("abc", 4), Exception);
  EXPECT_THROW(characterAtIndex("abc", 3), Exception);
  EXPECT_THROW(substringWithRange("abc", {Range::kNotFound, 1}), Exception);
  EXPECT_EQ(substringFromIndex("abc", 3), "");
}

TEST(TextTest, RangeOfStringTable) {
  struct Case {
    const char* name;
    const char* text;
    const char* target;
    unsigned options;
    Range expected;
  };
  const Case cases[] = {
      {"found", "text/html; charset=utf-8", "charset=", 0, {11, 8}},
      {"not found", "abc", "x", 0, {}},
      {"empty target", "abc", "", 0, {}},
      {"empty text", "", "a", 0, {}},
      {"case differs", "Content-Type", "content", 0, {}},
      {"case insensitive", "Content-Type", "content", kCaseInsensitiveSearch, {0, 7}},
      {"case insensitive non-ASCII", "\xC3\x89T\xC3\x89", "\xC3\xA9t", kCaseInsensitiveSearch, {0, 2}},
      {"backwards finds last", "a/b/c", "/", kBackwardsSearch, {3, 1}},
      {"anchored at start", "http://x", "http", kAnchoredSearch, {0, 4}},
      {"anchored misses", "xhttp", "http", kAnchoredSearch, {}},
      {"anchored backwards is suffix", "a.zip", ".zip", kAnchoredSearch | kBackwardsSearch, {1, 4}},
      {"after wide char", "\xF0\x9F\x98\x80://", "://", 0, {2, 3}},
      {"target longer than text", "ab", "abc", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rangeOfString(c.text, c.target, c.options), c.expected);
  }
  EXPECT_EQ(rangeOfString("a-a-a", "a", 0, Range{1, 3}), (Range{2, 1}));
  EXPECT_EQ(rangeOfString("a-a-a", "a", 0, Range{1, 100}), (Range{2, 1}));
}

// A plain search over the whole text answers as the search within a range
// does (which compares UTF-16 units), whatever the characters.
TEST(TextTest, RangeOfStringOverTheWholeTextAgreesWithTheUnitSearch) {
  const char* const texts[] = {"aaa", "中[x]中[x]", "a\xF0\x9F\x98\x80" "b\xF0\x9F\x98\x80", "[考研全套]题库[免费下载]",
                               "a\xFF" "b\xFF", "\xE4\xB8", ""};
  const char* const targets[] = {"aa", "[x]", "\xF0\x9F\x98\x80", "b", "[免费下载]", "\xFF", "\xB8", "中", "a"};
  for (const char* text : texts) {
    for (const char* target : targets) {
      for (const unsigned options : {0u, static_cast<unsigned>(kBackwardsSearch), static_cast<unsigned>(kLiteralSearch)}) {
        SCOPED_TRACE(std::string(text) + " / " + target + " / " + std::to_string(options));
        EXPECT_EQ(rangeOfString(text, target, options), rangeOfString(text, target, options, Range{0, Range::kNotFound}));
      }
    }
  }
  EXPECT_EQ(rangeOfString("中[x]中[x]", "[x]", kBackwardsSearch), (Range{5, 3}));
  EXPECT_EQ(rangeOfString("aaa", "aa", kBackwardsSearch), (Range{1, 2}));
  EXPECT_EQ(rangeOfString("a\xF0\x9F\x98\x80" "b", "b", 0), (Range{3, 1}));
}

TEST(TextTest, PrefixSuffixAndReplacement) {
  EXPECT_TRUE(hasPrefix("MenuAdd1", "MenuAdd"));
  EXPECT_FALSE(hasPrefix("abc", ""));
  EXPECT_TRUE(hasSuffix("a.zip", ".zip"));
  EXPECT_FALSE(hasSuffix("abc", ""));
  EXPECT_EQ(stringByReplacingOccurrencesOfString("{\"a\":null,\"b\":null}", "null", "\"\""),
            "{\"a\":\"\",\"b\":\"\"}");
  EXPECT_EQ(stringByReplacingOccurrencesOfString("aaa", "aa", "b"), "ba");
  EXPECT_EQ(stringByReplacingOccurrencesOfString("abc", "", "x"), "abc");
  EXPECT_EQ(stringByReplacingOccurrencesOfString("a%20b%20", "%20", " "), "a b ");
  EXPECT_EQ(stringByReplacingOccurrencesOfString("NULL or Null", "null", "-", kCaseInsensitiveSearch), "- or -");
}

TEST(TextTest, ComponentsTable) {
  struct Case {
    const char* name;
    const char* text;
    const char* separator;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"plain", "a|b|c", "|", {"a", "b", "c"}},
      {"empty pieces count", "a,,b", ",", {"a", "", "b"}},
      {"empty text", "", ",", {""}},
      {"trailing separator", "dir/file/", "/", {"dir", "file", ""}},
      {"leading separator", "/dir", "/", {"", "dir"}},
      {"no separator", "abc", "=", {"abc"}},
      {"multi-character separator", "http://host://x", "://", {"http", "host", "x"}},
      {"empty separator", "abc", "", {"abc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pieces = componentsSeparatedByString(c.text, c.separator);
    EXPECT_EQ(pieces, c.pieces);
    if (*c.separator) {
      EXPECT_EQ(componentsJoinedByString(pieces, c.separator), c.text);
    }
  }
}

TEST(TextTest, TrimmingTable) {
  struct Case {
    const char* name;
    const char* text;
    CharacterSet set;
    const char* expected;
  };
  const Case cases[] = {
      {"blanks", "  a b  ", CharacterSet::Whitespace, "a b"},
      {"whitespace keeps newlines", "\n a \n", CharacterSet::Whitespace, "\n a \n"},
      {"ideographic space is whitespace", "\xE3\x80\x80" "a\xE3\x80\x80", CharacterSet::Whitespace, "a"},
      {"newlines too", "\r\n\ta\t\n", CharacterSet::WhitespaceAndNewline, "a"},
      {"ideographic space U+3000", "\xE3\x80\x80" "a\xE3\x80\x80", CharacterSet::WhitespaceAndNewline, "a"},
      {"next line U+0085", "\xC2\x85" "a\xC2\x85", CharacterSet::WhitespaceAndNewline, "a"},
      {"no-break space", "\xC2\xA0" "a", CharacterSet::WhitespaceAndNewline, "a"},
      {"all white", " \n ", CharacterSet::WhitespaceAndNewline, ""},
      {"control characters", "\x01\x1F" "a\x7F", CharacterSet::ControlCharacters, "a"},
      {"format character U+200B", "\xE2\x80\x8B" "a\xEF\xBB\xBF", CharacterSet::ControlCharacters, "a"},
      {"controls keep blanks", " a ", CharacterSet::ControlCharacters, " a "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stringByTrimmingCharactersInSet(c.text, c.set), c.expected);
  }
}

TEST(TextTest, CaseMappingAndComparison) {
  EXPECT_EQ(lowercaseString("ABC\xC3\x89"), "abc\xC3\xA9");
  EXPECT_EQ(uppercaseString("stra\xC3\x9F" "e"), "STRASSE");
  EXPECT_EQ(lowercaseString("IDEA"), "idea");  // no Turkish dotless i
  // Every ASCII character maps alone as it maps inside text that needs the
  // full mapping (a trailing "É" makes it so).
  std::string ascii;
  for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
  EXPECT_EQ(lowercaseString(ascii) + "\xC3\xA9", lowercaseString(ascii + "\xC3\x89"));
  EXPECT_EQ(uppercaseString(ascii) + "\xC3\x89", uppercaseString(ascii + "\xC3\xA9"));
  EXPECT_EQ(lowercaseString("@AZ[`az{"), "@az[`az{");
  EXPECT_EQ(uppercaseString("@AZ[`az{"), "@AZ[`AZ{");
  EXPECT_EQ(caseInsensitiveCompare("apple", "APPLE"), 0);
  EXPECT_EQ(caseInsensitiveCompare("a", "B"), -1);
  EXPECT_EQ(caseInsensitiveCompare("b", "A"), 1);
  EXPECT_EQ(caseInsensitiveCompare("AB", "abc"), -1);
  EXPECT_EQ(caseInsensitiveCompare("QuestionID", "QUESTIONID"), 0);
  EXPECT_EQ(caseInsensitiveCompare("A_", "a["), 1);  // folded to lower case: '_' sorts after '['
  // Every pair of ASCII characters compares alone as it compares inside
  // text that needs the full folding (a trailing "é" makes it so).
  for (int x = 1; x < 0x80; ++x) {
    for (int y = 1; y < 0x80; ++y) {
      const std::string a(1, static_cast<char>(x)), b(1, static_cast<char>(y));
      ASSERT_EQ(caseInsensitiveCompare(a, b), caseInsensitiveCompare(a + "\xC3\xA9", b + "\xC3\xA9")) << x << " " << y;
    }
  }
  EXPECT_EQ(compare("a", "B"), 1);  // ordinal: "B" sorts first
  EXPECT_EQ(compare("abc", "abc"), 0);
  EXPECT_EQ(compare("ab", "abc"), -1);
  // UTF-16 order puts U+FF5E after a supplementary character's surrogates.
  EXPECT_EQ(compare("\xEF\xBD\x9E", "\xF0\x9F\x98\x80"), 1);
}

}  // namespace
}  // namespace talvenor::platform
