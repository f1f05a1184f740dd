/*
 * Checks the regular-expression helpers against fixed inputs: textMatchesPattern for whole-text
 * answers, and RegularExpression::make with firstMatch and matchesWholeString for located matches
 * and options. Each table row pairs a pattern and a text with the expected answer, and the scoped
 * trace reports both when a row fails.
 */
#include "platform/foundation/regex.h"

#include <gtest/gtest.h>

namespace talvenor::platform {
namespace {

constexpr const char* kMobile = "^((13[0-9])|(147)|(15[^4,\\D])|(18[0,5-9]))\\d{8}$";
constexpr const char* kEmail = "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}";
constexpr const char* kSpacedEmail = "(^\\s*([A-Za-z0-9_-]+(\\.\\w+)*@(\\w+\\.)+\\w{2,5})\\s*$)";

TEST(RegexTest, WholeStringMatchingTable) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {kMobile, "13812345678", true},
      {kMobile, "15412345678", false},  // 154 is excluded
      {kMobile, "15012345678", true},
      {kMobile, "18,12345678", true},   // the class after 18 admits a comma
      {kMobile, "1381234567", false},   // ten digits
      {kMobile, "138123456789", false},  // twelve digits
      {kEmail, "user.name@example.com", true},
      {kEmail, "user@example.com trailing", false},  // the whole text must match
      {kEmail, "no-at-sign.com", false},
      {kSpacedEmail, "  a_b@mail.example.org ", true},
      {"\\d+", "\xEF\xBC\x91\xEF\xBC\x92", true},  // full-width digits are digits
      {"(unclosed", "(unclosed", false},          // invalid pattern matches nothing
      {"", "", true},
      {".*", "any\xFFtext", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    EXPECT_EQ(textMatchesPattern(c.text, c.pattern), c.matches);
  }
}

TEST(RegexTest, FirstMatchAndOptions) {
  auto tag = RegularExpression::make("<(/){0,1}.*?( /){0,1}>");
  ASSERT_TRUE(tag);
  // A Range is a location, then a length. "<b>" starts at position 2 and spans 3 because the lazy
  // .*? stops at the first closing bracket. With a start of 3 the search passes that tag and finds
  // "</b>" at 6, four long.
  EXPECT_EQ(tag->firstMatch("ab<b>x</b>"), (Range{2, 3}));
  EXPECT_EQ(tag->firstMatch("ab<b>x</b>", 3), (Range{6, 4}));
  // The four bytes before the tag count as two positions, so ranges are not byte offsets.
  EXPECT_EQ(tag->firstMatch("\xF0\x9F\x98\x80<i>"), (Range{2, 3}));
  EXPECT_FALSE(tag->firstMatch("<a\nb>").found());  // the dot stops at a line break
  EXPECT_FALSE(tag->firstMatch("<b>", 99).found());
  auto dotAll = RegularExpression::make("<.*?>", RegularExpression::kDotMatchesLineSeparators);
  EXPECT_TRUE(dotAll->firstMatch("<a\nb>").found());
  auto caseless = RegularExpression::make("abc", RegularExpression::kCaseInsensitive);
  EXPECT_TRUE(caseless->matchesWholeString("ABC"));
  // A reversed class range is an invalid pattern, so make returns an empty result.
  EXPECT_FALSE(RegularExpression::make("[z-a]"));
}

}  // namespace
}  // namespace talvenor::platform
