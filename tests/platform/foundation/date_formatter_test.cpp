/*
 * Checks DateFormatter, TimeZone, Locale and Calendar against one fixed moment, kSample. Formatter
 * cases print the moment in a pattern, locale and zone, parse the text back and print again, so
 * each pattern must round-trip. Some tests change process-wide settings, the local time zone and
 * the current locale, and set them back at the end; the checks in between are EXPECTs, which do
 * not stop the test, so the restore still runs after a failure. Calendar tests cover splitting a
 * date into components per zone, rebuilding it, rolling over out-of-range fields, finding the next
 * time of day and counting whole units between dates.
 */
#include "platform/foundation/date_formatter.h"

#include <gtest/gtest.h>

#include "platform/foundation/calendar.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/time_zone.h"

namespace talvenor::platform {
namespace {

// 1994-11-06 08:49:37 GMT, a Sunday.
const Date kSample = Date::dateWithTimeIntervalSince1970(784111777);

// A failed lookup is recorded and GMT returned, so the remaining cases still run.
TimeZone zoneNamed(const char* name) {
  auto zone = TimeZone::timeZoneWithName(name);
  EXPECT_TRUE(zone) << name;
  return zone ? *zone : TimeZone::GMT();
}

TEST(DateFormatterTest, EveryPatternFormatsAndReadsBackInTwoZones) {
  struct Case {
    const char* pattern;
    const char* locale;
    const char* zone;
    const char* text;
    double readBack;  // seconds since 1970 of what the text reads as
  };
  // Patterns without seconds read back 37 seconds early: 784111777 - 37 = 784111740. A bare date
  // reads as local midnight: GMT midnight is 784080000, minus 28800 for Shanghai gives 784051200,
  // plus 18000 for New York gives 784098000. zzz prints "GMT+8" for Shanghai but "EST" for New
  // York. A quoted 'GMT' is printed as-is beside Shanghai local time, and the text still reads
  // back as kSample because the formatter's zone governs.
  const Case cases[] = {
      {"yyyy-MM-dd HH:mm:ss", "en_US", "Asia/Shanghai", "1994-11-06 16:49:37", 784111777},
      {"yyyy-MM-dd HH:mm:ss", "en_US", "America/New_York", "1994-11-06 03:49:37", 784111777},
      {"yyyy-MM-dd HH:mm", "en_US", "Asia/Shanghai", "1994-11-06 16:49", 784111740},
      {"yyyy-MM-dd HH:mm", "en_US", "America/New_York", "1994-11-06 03:49", 784111740},
      {"yyyy-MM-dd", "en_US", "Asia/Shanghai", "1994-11-06", 784051200},
      {"yyyy-MM-dd", "en_US", "America/New_York", "1994-11-06", 784098000},
      {"EEE, dd MMM yyyy HH:mm:ss zzz", "en_US_POSIX", "GMT", "Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      {"EEE, dd MMM yyyy HH:mm:ss zzz", "en_US_POSIX", "Asia/Shanghai", "Sun, 06 Nov 1994 16:49:37 GMT+8",
       784111777},
      {"dd MMM yyyy HH:mm:ss zzz", "en_US_POSIX", "GMT", "06 Nov 1994 08:49:37 GMT", 784111777},
      {"dd MMM yyyy HH:mm:ss zzz", "en_US_POSIX", "America/New_York", "06 Nov 1994 03:49:37 EST", 784111777},
      {"EEE, dd MMM yyyy HH:mm zzz", "en_US_POSIX", "GMT", "Sun, 06 Nov 1994 08:49 GMT", 784111740},
      {"EEE, dd MMM yyyy HH:mm zzz", "en_US_POSIX", "Asia/Shanghai", "Sun, 06 Nov 1994 16:49 GMT+8", 784111740},
      {"dd MMM yyyy HH:mm zzz", "en_US_POSIX", "GMT", "06 Nov 1994 08:49 GMT", 784111740},
      {"dd MMM yyyy HH:mm zzz", "en_US_POSIX", "Asia/Shanghai", "06 Nov 1994 16:49 GMT+8", 784111740},
      {"EEE, dd MMM yyyy HH:mm:ss 'GMT'", "en_US_POSIX", "GMT", "Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      {"EEE, dd MMM yyyy HH:mm:ss 'GMT'", "en_US_POSIX", "Asia/Shanghai", "Sun, 06 Nov 1994 16:49:37 GMT",
       784111777},
      {"MMddHHmmss", "en_US", "Asia/Shanghai", "1106164937", 0},
      {"HHmmss", "en_US", "GMT", "084937", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " in " + c.zone);
    DateFormatter formatter(c.pattern, Locale(c.locale), zoneNamed(c.zone));
    EXPECT_EQ(formatter.stringFromDate(kSample), c.text);
    auto read = formatter.dateFromString(c.text);
    ASSERT_TRUE(read);
    // Patterns with no year cannot read back kSample's moment, so a readBack of 0 skips that check
    // and only the reprint is compared.
    if (c.readBack != 0) {
      EXPECT_DOUBLE_EQ(read->timeIntervalSince1970(), c.readBack);
    }
    EXPECT_EQ(formatter.stringFromDate(*read), c.text);
  }
}

TEST(DateFormatterTest, ReadsRfc1123FromAnyZoneName) {
  DateFormatter formatter("EEE, dd MMM yyyy HH:mm:ss zzz", Locale("en_US_POSIX"), zoneNamed("Asia/Shanghai"));
  // A zone named in the text overrides the formatter's zone: a Shanghai formatter reads 08:49:37
  // GMT as kSample, not eight hours earlier.
  auto read = formatter.dateFromString("Sun, 06 Nov 1994 08:49:37 GMT");
  ASSERT_TRUE(read);
  EXPECT_DOUBLE_EQ(read->timeIntervalSince1970(), 784111777);
}

TEST(DateFormatterTest, MalformedTextReadsAsNothing) {
  // The whole text must fit the pattern: a missing time, trailing words, a T separator, month 13,
  // invalid UTF-8 and an oversized year all read as nothing. Month 13 fails here even though
  // dateFromComponents below rolls such fields over.
  const char* bad[] = {
      "",
      "garbage",
      "1994-11-06",
      "1994-11-06 16:49:37 and more",
      "1994-13-45 10:00:00",
      "1994-11-06T16:49:37",
      "\xFF\xFE",
      "99999999999999999999-11-06 16:49:37",
  };
  DateFormatter formatter("yyyy-MM-dd HH:mm:ss", Locale("en_US"), TimeZone::GMT());
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_EQ(formatter.dateFromString(text), std::nullopt);
  }
  // With no pattern, a formatter prints an empty string and reads no date.
  DateFormatter empty;
  EXPECT_EQ(empty.stringFromDate(kSample), "");
  EXPECT_EQ(empty.dateFromString("1994"), std::nullopt);
}

TEST(DateFormatterTest, ChangingSettingsRebuildsTheFormat) {
  DateFormatter formatter("yyyy-MM-dd HH:mm", Locale("en_US"), TimeZone::GMT());
  EXPECT_EQ(formatter.stringFromDate(kSample), "1994-11-06 08:49");
  // Each setter applies to the next call: one hour east moves 08:49 to 09:49.
  formatter.setTimeZone(TimeZone::timeZoneForSecondsFromGMT(3600));
  EXPECT_EQ(formatter.stringFromDate(kSample), "1994-11-06 09:49");
  formatter.setDateFormat("HH:mm:ss");
  EXPECT_EQ(formatter.stringFromDate(kSample), "09:49:37");
  formatter.setLocale(Locale("zh_CN"));
  // EEE prints the weekday name in the locale set just before.
  formatter.setDateFormat("EEE");
  EXPECT_EQ(formatter.stringFromDate(kSample), "\xE5\x91\xA8\xE6\x97\xA5");
}

TEST(TimeZoneTest, NamesOffsetsAndLocalSetting) {
  EXPECT_EQ(TimeZone::timeZoneWithName("No/Such_Zone"), std::nullopt);
  EXPECT_EQ(TimeZone::timeZoneWithName(""), std::nullopt);
  EXPECT_EQ(TimeZone::GMT().name(), "GMT");
  EXPECT_EQ(TimeZone::GMT().secondsFromGMTForDate(kSample), 0);
  EXPECT_EQ(zoneNamed("Asia/Shanghai").secondsFromGMTForDate(kSample), 8 * 3600);
  EXPECT_EQ(zoneNamed("America/New_York").secondsFromGMTForDate(kSample), -5 * 3600);
  EXPECT_EQ(zoneNamed("America/New_York").abbreviationForDate(kSample), "EST");
  EXPECT_EQ(zoneNamed("Asia/Shanghai").abbreviationForDate(kSample), "GMT+8");
  // A fixed-offset zone is named GMT+HHMM: 5 * 3600 + 1800 = 19800 seconds gives "GMT+0530".
  const TimeZone east = TimeZone::timeZoneForSecondsFromGMT(5 * 3600 + 1800);
  EXPECT_EQ(east.name(), "GMT+0530");
  EXPECT_EQ(east.secondsFromGMTForDate(kSample), 5 * 3600 + 1800);
  EXPECT_EQ(TimeZone::timeZoneForSecondsFromGMT(-3600).secondsFromGMTForDate(kSample), -3600);

  // The saved zone is put back at the end, since other tests rely on the local zone.
  const TimeZone saved = TimeZone::localTimeZone();
  TimeZone::setLocalTimeZone(zoneNamed("Asia/Tokyo"));
  EXPECT_EQ(TimeZone::localTimeZone().name(), "Asia/Tokyo");
  // A formatter built without a zone uses the local one: Tokyo's +9 hours turns 08:49 into 17:49.
  EXPECT_EQ(DateFormatter("HH:mm").stringFromDate(kSample), "17:49");
  TimeZone::setLocalTimeZone(saved);
}

TEST(LocaleTest, CurrentLocaleIsADeviceSetting) {
  // Assumes the test environment starts at en_US; preferredLanguages follows the current locale's
  // language.
  EXPECT_EQ(Locale::currentLocale().localeIdentifier(), "en_US");
  EXPECT_EQ(Locale::currentLocale().languageCode(), "en");
  EXPECT_EQ(Locale::currentLocale().countryCode(), "US");
  EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string>{"en"});
  Locale::setCurrentLocaleIdentifier("zh_CN");
  EXPECT_EQ(Locale::currentLocale().languageCode(), "zh");
  EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string>{"zh"});
  Locale::setCurrentLocaleIdentifier("en_US");
  EXPECT_EQ(Locale("en_US_POSIX").languageCode(), "en");
  // An empty identifier gives an empty language code rather than failing.
  EXPECT_EQ(Locale("").languageCode(), "");
}

TEST(CalendarTest, ComponentsInTwoZones) {
  struct Case {
    const char* zone;
    DateComponents expected;
  };
  // Sunday reads as weekday 1; Honolulu's -10 hours moves the moment back to 22:49:37 on Saturday,
  // weekday 7. The last value follows the day of the year: 304 days from January to October plus 6
  // gives 310, and 309 for November 5.
  const Case cases[] = {
      {"GMT", {1, 1994, 11, 6, 8, 49, 37, 0, 1, 310}},
      {"Asia/Shanghai", {1, 1994, 11, 6, 16, 49, 37, 0, 1, 310}},
      {"Pacific/Honolulu", {1, 1994, 11, 5, 22, 49, 37, 0, 7, 309}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    Calendar calendar(zoneNamed(c.zone));
    EXPECT_EQ(calendar.components(kSample), c.expected);
    // Rebuilding from the same components must give back the exact moment.
    EXPECT_EQ(calendar.dateFromComponents(c.expected), kSample);
  }
  Calendar gmt(TimeZone::GMT());
  // A quarter second appears as 250000000 nanoseconds.
  EXPECT_EQ(gmt.components(kSample.dateByAddingTimeInterval(0.25)).nanosecond, 250000000);
  // Out-of-range fields roll over.
  DateComponents rolled{1, 1994, 12, 32, 0, 0, 0, 0, 0, 0};
  // December 32 of 1994 rolls over to January 1 of 1995.
  EXPECT_EQ(gmt.components(*gmt.dateFromComponents(rolled)).day, 1);
  EXPECT_EQ(gmt.components(*gmt.dateFromComponents(rolled)).year, 1995);
}

TEST(CalendarTest, NextDateWithATimeOfDay) {
  Calendar shanghai(zoneNamed("Asia/Shanghai"));
  // kSample reads 16:49:37 in Shanghai on 1994-11-06.
  struct Case {
    const char* name;
    int hour, minute, second;
    DateComponents expected;
  };
  // A target equal to the current time gives that same moment; an earlier time moves to the next
  // day, November 7, weekday 2, day 311.
  const Case cases[] = {
      {"later the same day", 18, 0, 0, {1, 1994, 11, 6, 18, 0, 0, 0, 1, 310}},
      {"the very moment", 16, 49, 37, {1, 1994, 11, 6, 16, 49, 37, 0, 1, 310}},
      {"earlier: the next day", 12, 30, 0, {1, 1994, 11, 7, 12, 30, 0, 0, 2, 311}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto next = shanghai.nextDateWithTime(kSample, c.hour, c.minute, c.second);
    ASSERT_TRUE(next);
    EXPECT_EQ(shanghai.components(*next), c.expected);
  }
  // The last day of a year rolls into the next.
  Calendar gmt(TimeZone::GMT());
  const Date newYearsEve = *gmt.dateFromComponents({1, 1999, 12, 31, 23, 0, 0, 0, 0, 0});
  // From 23:00 on 1999-12-31, the next 00:00:01 falls in the year 2000.
  EXPECT_EQ(gmt.components(*gmt.nextDateWithTime(newYearsEve, 0, 0, 1)).year, 2000);
}

TEST(CalendarTest, WholeUnitsBetweenDates) {
  Calendar gmt(TimeZone::GMT());
  const Date birth = *gmt.dateFromComponents({1, 1990, 3, 15, 12, 0, 0, 0, 0, 0});
  struct Case {
    const char* name;
    DateComponents to;
    long years, months, days, hours;
  };
  // Day before birthday: 9 years reach 1999-03-15, 11 months reach 2000-02-15, and 28 days reach
  // 2000-03-14, because February 2000 has 29 days. Going back in time gives negative counts.
  const Case cases[] = {
      {"day before birthday", {1, 2000, 3, 14, 12, 0, 0, 0, 0, 0}, 9, 11, 28, 0},
      {"on birthday", {1, 2000, 3, 15, 12, 0, 0, 0, 0, 0}, 10, 0, 0, 0},
      {"an hour later", {1, 1990, 3, 15, 13, 0, 0, 0, 0, 0}, 0, 0, 0, 1},
      {"backwards", {1, 1989, 3, 15, 12, 0, 0, 0, 0, 0}, -1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DateDifference d = gmt.difference(birth, *gmt.dateFromComponents(c.to));
    EXPECT_EQ(d.years, c.years);
    EXPECT_EQ(d.months, c.months);
    EXPECT_EQ(d.days, c.days);
    EXPECT_EQ(d.hours, c.hours);
  }
}

}  // namespace
}  // namespace talvenor::platform
