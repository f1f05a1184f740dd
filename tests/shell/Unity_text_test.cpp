/*
 * Tests for Unity's static text helpers: the named colours and font, parsing colours from
 * hexadecimal text, the password and e-mail checks, boolean and blank-text checks, URL escaping,
 * the bracketed titles and their colour ranges, mapping system versions to codes, date texts and
 * label measuring. Most tests need no fixture. The version and measuring tests change the shared
 * current device's system version, so each ends with resetToDefaults; without that, later tests
 * would run under the last version set here.
 */
#include <gtest/gtest.h>

#include "Tools/share/POAEncoding.h"
#include "shell/Unity.h"
#include "shell/app_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Color;

// Each colour getter must equal the listed 0 to 255 RGB triple, and the font name and size are
// fixed values.
TEST(UnityColoursTest, NamedColoursTable) {
  // Each row pairs a getter's result with the triple it must match; the name only labels a failing
  // row.
  const struct {
    const char* name;
    Color colour;
    int r, g, b;
  } cases[] = {
      {"white", Unity::getWhiteColor(), 255, 255, 255},
      {"green", Unity::getGreenColor(), 0, 140, 137},
      {"red", Unity::getRedColor(), 177, 0, 0},
      {"back", Unity::getBackColor(), 245, 245, 245},
      {"selected", Unity::getTableItemSeleteColor(), 229, 229, 229},
      {"text", Unity::getTextColor(), 49, 43, 34},
      {"prefix", Unity::getPrefixColor(), 240, 29, 29},
      {"postfix", Unity::getPostFixColor(), 0, 66, 124},
      {"middle", Unity::getMiddleColor(), 51, 51, 51},
  };
  // Streaming the name into the expectation makes a failure report which row broke, since all rows
  // share this one line.
  for (const auto& c : cases) EXPECT_EQ(c.colour, Color::fromRGB255(c.r, c.g, c.b)) << c.name;
  EXPECT_EQ(Unity::getFontName(), "HelveticaNeue");
  EXPECT_EQ(Unity::getFontSize(), 14.0);
}

// Each accepted spelling must give the same colour. For "0a8c89", 0a is 10, 8c is 140 and 89 is
// 137. Blanks around the text, upper or lower case, a 0x or 0X prefix, a hash or no prefix are all
// accepted. Three, five or seven digits, or a non-hexadecimal digit, are rejected.
TEST(UnityColoursTest, ColourFromHexadecimalText) {
  const Color digits = Color::fromRGB255(10, 140, 137);
  const struct {
    const char* name;
    const char* text;
    Color colour;
  } cases[] = {
      {"hash with blanks around", "  #0a8c89 \n", digits},
      {"upper case", "#0A8C89", digits},
      {"behind 0X", "0X0A8C89", digits},
      {"behind 0x, lower case", "0x0a8c89", digits},
      {"bare digits", "0a8c89", digits},
      {"hash and three digits", "#abc", Color::blackColor()},
      {"too short", "12345", Color::blackColor()},
      {"not hexadecimal", "#GG0000", Color::blackColor()},
      {"seven digits", "#1234567", Color::blackColor()},
  };
  // A rejected text gives blackColor rather than an empty result, so a caller cannot tell a failed
  // parse from real black.
  for (const auto& c : cases) EXPECT_EQ(Unity::getColor(c.text), c.colour) << c.name;
}

// Passwords pass from 6 to 18 characters, both ends included; 5 and 19 characters fail. E-mails
// need a dotted domain ("user@host" fails), and blanks around the address are tolerated.
TEST(UnityValidatorsTest, PasswordLengthsAndEmails) {
  EXPECT_FALSE(Unity::verfierPwd("12345"));
  EXPECT_TRUE(Unity::verfierPwd("123456"));
  EXPECT_TRUE(Unity::verfierPwd("123456789012345678"));
  EXPECT_FALSE(Unity::verfierPwd("1234567890123456789"));
  EXPECT_TRUE(Unity::verfierEmail("user_1@mail.example.com"));
  EXPECT_TRUE(Unity::verfierEmail("  a-b.c@d.org "));
  EXPECT_FALSE(Unity::verfierEmail("user@host"));
  EXPECT_FALSE(Unity::verfierEmail("not an address"));
}

// strToBool is true for "1" and for " 1abc", so leading blanks are skipped and text after the 1 is
// ignored; "2", "false" and an absent value are false. isBlankString treats a default Value, a
// null Value and whitespace-only text as blank.
TEST(UnityValidatorsTest, BooleansAndBlankTexts) {
  EXPECT_TRUE(Unity::strToBool(std::string("1")));
  EXPECT_TRUE(Unity::strToBool(std::string(" 1abc")));
  EXPECT_FALSE(Unity::strToBool(std::string("2")));
  EXPECT_FALSE(Unity::strToBool(std::string("false")));
  EXPECT_FALSE(Unity::strToBool(std::nullopt));
  EXPECT_TRUE(Unity::isBlankString(platform::Value()));
  EXPECT_TRUE(Unity::isBlankString(platform::Value::null()));
  EXPECT_TRUE(Unity::isBlankString(platform::Value(" \n\t ")));
  EXPECT_FALSE(Unity::isBlankString(platform::Value(" x ")));
  // A negative number keeps its minus sign.
  EXPECT_EQ(Unity::intToString(-42), "-42");
}

// Both escaping paths must give identical output. Every reserved character is escaped, including
// "/", "%" and "#", and a space becomes %20. Decoding turns "+" into a space and reads %E9%A2%98
// as the three UTF-8 bytes of one character.
TEST(UnityEscapingTest, EncodeURLAndTheStringCategoryBothEscapeBraces) {
  EXPECT_EQ(Unity::encodeURL("{a}[b] c/d"), "%7Ba%7D%5Bb%5D%20c%2Fd");
  EXPECT_EQ(URLEncodedString("{a}[b] c/d"), "%7Ba%7D%5Bb%5D%20c%2Fd");
  EXPECT_EQ(Unity::encodeURL("!*'();:@&=+$,/?%#"), "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23");
  EXPECT_EQ(Unity::decodeFromPercentEscapeString("a+b%20c%E9%A2%98"), std::optional<std::string>("a b c题"));
}

TEST(UnityTitlesTest, TitlesAndTheirColours) {
  // The flag chooses which bracketed prefix goes in front of the name; the same bracketed suffix
  // follows in both cases.
  EXPECT_EQ(Unity::getNewTitile("英语", true), "[考研全套]英语[免费下载]");
  EXPECT_EQ(Unity::getNewTitile("英语", false), "[3Zor]英语[免费下载]");

  // The label starts with other text so the test shows that the refresh replaces it.
  platform::Label label;
  label.setText(std::string("old"));
  // The given title already carries the suffix, and only the prefix for false is added in front,
  // as the expected text shows.
  Unity::refreshTheNewTypeTitle(label, "英语[免费下载]", false);
  EXPECT_EQ(label.text(), std::optional<std::string>("[3Zor]英语[免费下载]"));
  const platform::AttributedString title = label.attributedText();
  EXPECT_EQ(title.string(), "[3Zor]英语[免费下载]");
  // Indices count characters. "[3Zor]" fills 0 to 5, so index 0 is prefix-coloured. Index 6 is the
  // first character of the name, coloured as the middle. Index 8 is the suffix's opening bracket,
  // after the two-character name at 6 and 7.
  EXPECT_EQ(title.attributesAtIndex(0).foregroundColor, Unity::getPrefixColor());
  EXPECT_EQ(title.attributesAtIndex(6).foregroundColor, Unity::getMiddleColor());
  EXPECT_EQ(title.attributesAtIndex(8).foregroundColor, Unity::getPostFixColor());
}

// currentVersion maps the major system version: below 5 gives 3, 5 gives 0, 6 gives 1, and 7 or
// above gives 2. Minor parts such as ".1.4" do not matter.
TEST(UnityVersionTest, SystemVersionsTable) {
  const struct {
    const char* version;
    int expected;
  } cases[] = {{"4.3", 3}, {"5.1.1", 0}, {"6.0", 1}, {"6.1.4", 1}, {"7.0", 2}, {"8.2", 2}};
  for (const auto& c : cases) {
    platform::Device::currentDevice().setSystemVersion(c.version);
    EXPECT_EQ(Unity::currentVersion(), c.expected) << c.version;
  }
  // The loop left the shared device at "8.2"; resetting keeps later tests independent of this one.
  platform::Device::currentDevice().resetToDefaults();
}

// The full format is year-month-day then hours:minutes:seconds in the device's zone, and each
// formatter shown must reproduce its part of the parsed time.
TEST(UnityDatesTest, TextsRoundTripInTheDeviceZone) {
  auto time = Unity::stringToTime("2014-05-06 10:20:30");
  ASSERT_TRUE(time);
  EXPECT_EQ(Unity::timeToString(*time), "2014-05-06 10:20:30");
  EXPECT_EQ(Unity::dateToString(*time), "2014-05-06");
  EXPECT_EQ(Unity::timeToMMString(*time), "2014-05-06 10:20");
  // Parsing at minute precision drops the seconds, so the result is the full parse minus its 30
  // seconds.
  EXPECT_EQ(Unity::stringToTimeMM("2014-05-06 10:20"), time->dateByAddingTimeInterval(-30));
  EXPECT_TRUE(Unity::stringToDate("2014-05-06"));
  // The full-time parser rejects text without a time of day, while stringToDate accepts it.
  EXPECT_FALSE(Unity::stringToTime("2014-05-06"));
  // Only the length can be checked because the current time changes; it must match the "yyyy-MM-dd
  // HH:mm" pattern.
  EXPECT_EQ(Unity::systemTimeToMM().size(), std::string("yyyy-MM-dd HH:mm").size());
}

TEST(UnityMeasuringTest, HeightsFollowTheTextMetrics) {
  // System font 16: lines of 20 points, Latin letters 8.8 points wide.
  EXPECT_EQ(Unity::getLabelHeightWithWidth(100, 10, 16, "a"), 20);
  // The second argument acts as a floor: 60 beats the one-line height of 20.
  EXPECT_EQ(Unity::getLabelHeightWithWidth(100, 60, 16, "a"), 60);
  // Ten CJK characters do not fit in 100 points, so they wrap onto two 20-point lines, giving 40.
  EXPECT_EQ(Unity::getLabelHeightWithWidth(100, 10, 16, "一二三四五六七八九十"), 40);

  // The same text is measured under a 6.x and a 7.x system version; both must give two lines, and
  // the newer path must also keep the width within the 100-point limit.
  const platform::Font font = platform::Font::systemFontOfSize(16);
  platform::Device::currentDevice().setSystemVersion("6.1");
  const platform::Size older = Unity::getLabelRealSizeAccording(font, 100, "一二三四五六七八九十");
  platform::Device::currentDevice().setSystemVersion("7.0");
  const platform::Size newer = Unity::getLabelRealSizeAccording(font, 100, "一二三四五六七八九十");
  EXPECT_EQ(older.height, 40);
  EXPECT_EQ(newer.height, 40);
  EXPECT_LE(newer.width, 100);
  // The shared device version is restored so later tests see the defaults.
  platform::Device::currentDevice().resetToDefaults();
}

}  // namespace
}  // namespace talvenor::testing
