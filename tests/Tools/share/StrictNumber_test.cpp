/*
 * Tests the strict readers for whole numbers, decimal numbers and byte-count settings. The two
 * bounded readers give either a value or a refusal sentence that names the setting. They accept
 * only the whole word: no sign '+', no blanks, no hex and no trailing text.
 */
#include "Tools/share/StrictNumber.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

namespace talvenor {
namespace {

TEST(StrictNumberTest, WholeNumbersAreTheWholeWordWithinTheBounds) {
  // A case has a value exactly when its refusal is empty.
  struct Case {
    const char* word;
    long long min, max;
    std::optional<long long> value;
    const char* refusal;
  };
  // Leading zeros are accepted. Below a minimum of 0 the refusal says "must not be negative", and
  // otherwise it says "at least". A 20-digit word that overflows is reported as past the bound on
  // its side.
  const Case cases[] = {
      {"12", 0, 100, 12, ""},
      {"0", 0, 100, 0, ""},
      {"-3", -10, 10, -3, ""},
      {"007", 0, 100, 7, ""},
      {"9223372036854775807", LLONG_MIN, LLONG_MAX, LLONG_MAX, ""},
      {"", 0, 100, std::nullopt, "no tag given"},
      {"abc", 0, 100, std::nullopt, "\"abc\" is not a whole number"},
      {"12abc", 0, 100, std::nullopt, "\"12abc\" is not a whole number"},
      {"12 ", 0, 100, std::nullopt, "\"12 \" is not a whole number"},
      {" 12", 0, 100, std::nullopt, "\" 12\" is not a whole number"},
      {"+12", 0, 100, std::nullopt, "\"+12\" is not a whole number"},
      {"1.5", 0, 100, std::nullopt, "\"1.5\" is not a whole number"},
      {"1e3", 0, 10000, std::nullopt, "\"1e3\" is not a whole number"},
      {"0x10", 0, 100, std::nullopt, "\"0x10\" is not a whole number"},
      {"nan", 0, 100, std::nullopt, "\"nan\" is not a whole number"},
      {"101", 0, 100, std::nullopt, "the tag must be at most 100"},
      {"-1", 0, 100, std::nullopt, "the tag must not be negative"},
      {"0", 1, 100, std::nullopt, "the tag must be at least 1"},
      {"99999999999999999999", 0, 100, std::nullopt, "the tag must be at most 100"},
      {"-99999999999999999999", 1, 100, std::nullopt, "the tag must be at least 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const auto read = readWholeNumber(c.word, "tag", c.min, c.max);
    EXPECT_EQ(read.value, c.value);
    EXPECT_EQ(read.refusal, c.refusal);
  }
}

TEST(StrictNumberTest, NumbersAreTheWholeWordFiniteAndWithinTheBounds) {
  // The largest double, used as a bound that nothing finite passes.
  constexpr double kAny = std::numeric_limits<double>::max();
  struct Case {
    const char* word;
    double min, max;
    std::optional<double> value;
    const char* refusal;
  };
  // A leading '.' and a decimal exponent are accepted. A hex float is refused as not a number,
  // 1e999 as out of range, and nan or inf as not finite.
  const Case cases[] = {
      {"12", 0, kAny, 12.0, ""},
      {"0.5", 0, kAny, 0.5, ""},
      {"-2.25", -kAny, kAny, -2.25, ""},
      {"2e3", 0, kAny, 2000.0, ""},
      {".5", 0, kAny, 0.5, ""},
      {"", 0, kAny, std::nullopt, "no seconds given"},
      {"abc", 0, kAny, std::nullopt, "\"abc\" is not a number"},
      {"12abc", 0, kAny, std::nullopt, "\"12abc\" is not a number"},
      {"1,5", 0, kAny, std::nullopt, "\"1,5\" is not a number"},
      {"+1", 0, kAny, std::nullopt, "\"+1\" is not a number"},
      {"0x1p3", 0, kAny, std::nullopt, "\"0x1p3\" is not a number"},
      {"1e999", 0, kAny, std::nullopt, "\"1e999\" is out of range"},
      {"nan", 0, kAny, std::nullopt, "\"nan\" is not a finite number"},
      {"inf", 0, kAny, std::nullopt, "\"inf\" is not a finite number"},
      {"-infinity", -kAny, kAny, std::nullopt, "\"-infinity\" is not a finite number"},
      {"-1", 0, kAny, std::nullopt, "the seconds must not be negative"},
      {"-0.5", -0.25, 1, std::nullopt, "the seconds must be at least -0.25"},
      {"86401", 0, 86400, std::nullopt, "the seconds must be at most 86400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const auto read = readNumber(c.word, "seconds", c.min, c.max);
    EXPECT_EQ(read.value, c.value);
    EXPECT_EQ(read.refusal, c.refusal);
  }
}

// Byte settings: decimal digits only, above 0, within 63 bits; anything
// the lenient reading would bend is refused.
TEST(StrictNumberTest, AByteCountSettingIsDecimalDigitsNamingANumberAbove0) {
  // 2^63 − 1 is the largest accepted count; 2^63 and anything longer are refused, and so is 0.
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"1", 1},
      {"65536", 65536},
      {"007", 7},
      {"9223372036854775807", 9223372036854775807u},
      {"9223372036854775808", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"0", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"10MB", std::nullopt},
      {"0x10", std::nullopt},
      {"1e6", std::nullopt},
  };
  // The text is printed in quotes so that blanks show in a failure message.
  for (const auto& [text, number] : cases) EXPECT_EQ(byteCountSetting(text), number) << '"' << text << '"';
}

}  // namespace
}  // namespace talvenor
