/*
 * Checks the request helpers used to sign, build and read URLs: signature text, call ids from the
 * clock, URL serialisation and form escaping, query and callback parsing, expiry dates from second
 * counts, and picture watermarking. Most tests are tables of rows run through one call and
 * compared with a literal result. Each row's name is streamed into the failure message. Tests that
 * depend on the clock install a virtual clock first, so the current time can be moved to exact
 * fractions of a second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/date.h"
#include "platform/ui/image.h"
#include "platform/ui/string_drawing.h"
#include "sdk/tribuold/RORequest.h"
#include "sdk/tribuold/ROUtility.h"
#include "support/run_until.h"

namespace talvenor {
namespace {

using platform::Dictionary;

// The signed text joins each string entry as key=value with no separator between entries, ordered
// by key ignoring case, so "api_key" comes before "Format" and "Format" before "v". The secret is
// appended and the whole string is hashed.
TEST(ROUtilityTest, SignsTheStringPairsInCaseInsensitiveKeyOrderThenTheSecret) {
  struct Row {
    const char* name;
    platform::DictionaryRef params;
    std::string signedText;
  };
  auto withPicture = Dictionary::make({{"method", "photos.upload"}, {"caption", "hi"}});
  // A data value and a number sit beside the strings so the second row can show that both are left
  // out of the signed text.
  withPicture->setObject(platform::Data{1, 2, 3}, "upload");
  withPicture->setObject(42, "count");
  const Row rows[] = {
      {"Format sorts between api_key and v",
       Dictionary::make({{"v", "3.0"}, {"Format", "json"}, {"api_key", "k"}}), "api_key=kFormat=jsonv=3.0"},
      {"pictures and numbers are not signed", withPicture, "caption=himethod=photos.upload"},
      {"values are signed as they are, unescaped", Dictionary::make({{"q", "a b&c=d"}}), "q=a b&c=d"},
      {"no entries sign the secret alone", Dictionary::make(), ""},
  };
  // Comparing with md5HexDigest of the expected text makes the rows check only ordering and
  // filtering, while the last line pins the digest itself.
  for (const auto& row : rows) {
    EXPECT_EQ(ROUtility::generateSig(row.params, "s3cret"), ROUtility::md5HexDigest(row.signedText + "s3cret"))
        << row.name;
  }
  // Fixes the digest to the standard MD5 of "abc", written as 32 lowercase hex digits.
  EXPECT_EQ(ROUtility::md5HexDigest("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(ROUtilityTest, CallIdIsTheClockRoundedToAWholeSecond) {
  testing::VirtualClock clock;
  // Taking the next whole second puts second + 0.6 ahead of the current time, so both advances
  // move the virtual clock forward.
  const long long second = static_cast<long long>(std::floor(platform::Clock::now())) + 1;
  platform::Clock::advanceTo(static_cast<double>(second) + 0.6);
  // 0.6 past the second rounds up to second + 1, while 10.2 below rounds down to second + 10, so
  // the id is rounded rather than truncated.
  EXPECT_EQ(ROUtility::generateCallId(), std::to_string(second + 1));
  platform::Clock::advanceTo(static_cast<double>(second) + 10.2);
  EXPECT_EQ(ROUtility::generateCallId(), std::to_string(second + 10));
}

}  // namespace
}  // namespace talvenor

namespace talvenor {
namespace {

using platform::Dictionary;

// Builds parameters with one string entry beside a data value and a one-pixel image, so
// serialisation can be seen keeping only "c=3".
platform::DictionaryRef withBinaryValues() {
  auto params = Dictionary::make({{"c", "3"}});
  params->setObject(platform::Data{0xFF, 0x00}, "blob");
  params->setObject(platform::Image::imageWithPixels(1, 1, {0, 0, 0, 255}), "upload");
  return params;
}

// A base URL that already holds a query gets & before the parameters and any other base gets ?.
// The separator is written even when no entries follow.
TEST(ROUtilityTest, SerializesURLsWithTheRightSeparatorAndEscapes) {
  struct Row {
    const char* name;
    std::string base;
    platform::DictionaryRef params;
    std::string method;
    std::string expected;
  };
  const Row rows[] = {
      {"a base without a query takes ?", "http://h/p", Dictionary::make({{"a", "1"}, {"b", "x y"}}), "GET",
       "http://h/p?a=1&b=x%20y"},
      {"a base with a query takes &", "http://h/p?z=1", Dictionary::make({{"a", "1"}}), "GET", "http://h/p?z=1&a=1"},
      {"no entries leave the separator", "http://h/p", Dictionary::make(), "GET", "http://h/p?"},
      {"reserved characters are escaped", "http://h/p", Dictionary::make({{"q", "a&b=c/d?e#f+g"}}), "GET",
       "http://h/p?q=a%26b%3Dc%2Fd%3Fe%23f%2Bg"},
      {"text outside ASCII as UTF-8", "http://h/p", Dictionary::make({{"n", "部落"}}), "GET",
       "http://h/p?n=%E9%83%A8%E8%90%BD"},
      {"numbers by their digits", "http://h/p", Dictionary::make({{"n", 42}}), "GET", "http://h/p?n=42"},
      {"pictures and data are left out", "http://h/p", withBinaryValues(), "GET", "http://h/p?c=3"},
      {"whatever the method", "http://h/p", withBinaryValues(), "POST", "http://h/p?c=3"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(RORequest::serializeURL(row.base, row.params, row.method), row.expected) << row.name;
  }
}

TEST(ROUtilityTest, GeneratesURLsOnlyWhenThereAreParameters) {
  // Unlike serializeURL, a null or empty dictionary returns the base untouched, with no trailing
  // ?.
  EXPECT_EQ(ROUtility::generateURL("http://h/p", nullptr), "http://h/p");
  EXPECT_EQ(ROUtility::generateURL("http://h/p", Dictionary::make()), "http://h/p");
  EXPECT_EQ(ROUtility::generateURL("http://h/p", Dictionary::make({{"a", "x y"}, {"b", "1/2"}})),
            "http://h/p?a=x%20y&b=1%2F2");
}

// Each reserved character in the table becomes its fixed percent escape and unreserved characters
// pass through. "%" itself becomes "%25", so text that is already escaped gets escaped a second
// time.
TEST(ROUtilityTest, EscapesFormValuesWithEveryFixedReplacement) {
  const std::pair<const char*, const char*> rows[] = {
      {"&", "%26"}, {"+", "%2B"}, {",", "%2C"}, {"/", "%2F"},  {":", "%3A"},  {";", "%3B"},
      {"=", "%3D"}, {"?", "%3F"}, {"@", "%40"}, {"#", "%23"},  {"<", "%3C"},  {">", "%3E"},
      {"\"", "%22"}, {"\n", "%0A"}, {"\t", "%09"},
      // The standard escaping comes first, so a blank is already "%20".
      {" ", "%20"}, {"%", "%25"}, {"中", "%E4%B8%AD"}, {"a-b_c.d~e", "a-b_c.d~e"},
      {"user@tribu.test:p/w", "user%40tribu.test%3Ap%2Fw"},
  };
  for (const auto& [text, expected] : rows) EXPECT_EQ(ROUtility::encodeString(text), expected) << text;
}

// Each &-separated piece must split on = into exactly two parts. Only the value is
// percent-decoded, and a piece whose value fails to decode is dropped rather than kept raw.
TEST(ROUtilityTest, ParsesQueryPiecesOfExactlyTwoParts) {
  struct Row {
    const char* name;
    const char* query;
    std::vector<std::pair<std::string, std::string>> expected;
  };
  const Row rows[] = {
      {"values are unescaped", "a=1&b=x%20y", {{"a", "1"}, {"b", "x y"}}},
      {"keys stay as sent", "a%20b=1", {{"a%20b", "1"}}},
      {"a piece without = is skipped", "a&b=2", {{"b", "2"}}},
      {"a piece with two = is skipped", "a=1=2&b=3", {{"b", "3"}}},
      {"a later key wins", "a=1&a=2", {{"a", "2"}}},
      {"+ stays", "a=1+2", {{"a", "1+2"}}},
      {"a broken escape is skipped", "a=%ZZ&b=1", {{"b", "1"}}},
      {"bytes that are not UTF-8 are skipped", "a=%FF%FE&b=1", {{"b", "1"}}},
      {"an empty value", "a=", {{"a", ""}}},
      {"nothing", "", {}},
  };
  for (const auto& row : rows) {
    const auto parsed = ROUtility::parseURLParams(row.query);
    std::vector<std::pair<std::string, std::string>> pairs;
    // Collects entries in the order forEach yields them, which the expected vectors then have to
    // match.
    parsed->forEach([&](const std::string& key, const platform::Value& value) { pairs.emplace_back(key, value.stringValue()); });
    EXPECT_EQ(pairs, row.expected) << row.name;
  }
}

// The value is found where name= first appears, in the fragment or the query, and ends at the next
// &. It is then percent-decoded.
TEST(ROUtilityTest, ReadsAValueFromAURLUpToTheNextAmpersand) {
  struct Row {
    const char* url;
    const char* name;
    std::optional<std::string> expected;
  };
  // A repeated name returns its first value. A missing name or a value that fails to decode gives
  // nullopt, while a value that is present but empty gives an empty string.
  const Row rows[] = {
      {"http://w/callback.html#access_token=abc%7C1&expires_in=3600", "access_token", "abc|1"},
      {"http://w/callback.html#access_token=abc&expires_in=3600", "expires_in", "3600"},
      {"http://w/callback.html?flag=success&flag=cancel", "flag", "success"},
      {"http://w/callback.html?n=%E9%83%A8", "n", "部"},
      {"http://w/callback.html?flag=success", "error", std::nullopt},
      {"http://w/callback.html?error=%ZZ", "error", std::nullopt},
      {"http://w/callback.html?error=", "error", ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ROUtility::getValueStringFromUrl(row.url, row.name), row.expected) << row.url << " " << row.name;
  }
}

// A missing string gives no date, and "0" or text with no number both mean never expiring.
// Otherwise the leading count of seconds is added to now, with a leading blank and trailing
// letters tolerated, as in " 60s".
TEST(ROUtilityTest, ExpiryDatesFromSecondsWithZeroMeaningNever) {
  testing::VirtualClock clock;
  const platform::Date now = platform::Date::now();
  EXPECT_EQ(ROUtility::getDateFromString(std::nullopt), std::nullopt);
  EXPECT_EQ(ROUtility::getDateFromString("0"), platform::Date::distantFuture());
  EXPECT_EQ(ROUtility::getDateFromString("never"), platform::Date::distantFuture());
  EXPECT_EQ(ROUtility::getDateFromString("3600"), now.dateByAddingTimeInterval(3600));
  EXPECT_EQ(ROUtility::getDateFromString(" 60s"), now.dateByAddingTimeInterval(60));
}

// The watermarked copy keeps the 200 × 100 size and records two drawing steps: the picture across
// the full width, then the watermark text.
TEST(ROUtilityTest, WatermarksAPictureAtItsFullSize) {
  const auto picture = platform::Image::imageWithPixels(200, 100, std::vector<std::uint8_t>(200 * 100 * 4, 255));
  const auto marked = ROUtility::getImageWithWatermark(*picture);
  ASSERT_TRUE(marked);
  EXPECT_EQ(marked->size().width, 200);
  EXPECT_EQ(marked->size().height, 100);
  const auto& drawn = marked->drawnOperations();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].kind, platform::DrawOperation::Kind::Image);
  EXPECT_EQ(drawn[0].rect.size.width, 200);
  EXPECT_EQ(drawn[1].kind, platform::DrawOperation::Kind::Text);
  EXPECT_EQ(drawn[1].text, ROUtility::kWatermarkText);
  // Right-aligned in the strip from x 10 to 190, 40 points above the bottom.
  const double width = platform::sizeWithFont(ROUtility::kWatermarkText, platform::Font::systemFontOfSize(17)).width;
  // The text's right edge is its x plus its width measured in the 17-point system font, and it
  // must land within one point of 190.
  EXPECT_NEAR(drawn[1].point.x + width, 190, 1);
  // A y from 60 up to 90 places the text no higher than 40 points above the bottom edge of the
  // 100-point-high picture.
  EXPECT_GE(drawn[1].point.y, 60);
  EXPECT_LT(drawn[1].point.y, 90);
}

}  // namespace
}  // namespace talvenor
