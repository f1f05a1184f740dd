/*
 * Answers every query with a new ICU GregorianCalendar in the calendar's zone, so a Calendar holds
 * only its TimeZone. Each method threads one UErrorCode through all its ICU calls and returns the
 * default value or nullopt if any of them failed.
 */
#include "platform/foundation/calendar.h"

#include <unicode/gregocal.h>

#include <cmath>
#include <memory>

#include "platform/foundation/icu_time.h"

namespace talvenor::platform {

namespace {

std::unique_ptr<icu::GregorianCalendar> calendarIn(const TimeZone& zone) {
  UErrorCode status = U_ZERO_ERROR;
  // The calendar adopts the released ICU zone and deletes it.
  auto calendar = std::make_unique<icu::GregorianCalendar>(icu_time::zoneFor(zone).release(),
                                                           icu::Locale("en_US_POSIX"), status);
  if (U_FAILURE(status)) return nullptr;
  return calendar;
}

}  // namespace

DateComponents Calendar::components(Date date) const {
  DateComponents out;
  auto calendar = calendarIn(zone_);
  if (!calendar) return out;
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(icu_time::toUDate(date), status);
  auto field = [&](UCalendarDateFields f) { return calendar->get(f, status); };
  out.era = field(UCAL_ERA);
  out.year = field(UCAL_YEAR);
  // ICU counts months from 0.
  out.month = field(UCAL_MONTH) + 1;
  out.day = field(UCAL_DATE);
  out.hour = field(UCAL_HOUR_OF_DAY);
  out.minute = field(UCAL_MINUTE);
  out.second = field(UCAL_SECOND);
  out.weekday = field(UCAL_DAY_OF_WEEK);
  out.dayOfYear = field(UCAL_DAY_OF_YEAR);
  const double seconds = date.timeIntervalSince1970();
  // floor keeps the fraction positive before 1970: -0.25 s gives 0.75, so 750000000 ns.
  const double fraction = seconds - std::floor(seconds);
  // The remainder turns a fraction that rounds up to a whole second into 0 rather than 1000000000.
  out.nanosecond = static_cast<int>(std::lround(fraction * 1e9)) % 1000000000;
  if (U_FAILURE(status)) return DateComponents{};
  return out;
}

std::optional<Date> Calendar::dateFromComponents(const DateComponents& c) const {
  auto calendar = calendarIn(zone_);
  if (!calendar) return std::nullopt;
  // clear() drops the time the calendar was made with, so no field left unset here comes from it;
  // lenient lets month 13 or day 32 roll into the next year or month.
  calendar->clear();
  calendar->setLenient(true);
  calendar->set(UCAL_ERA, c.era);
  calendar->set(c.year, c.month - 1, c.day, c.hour, c.minute, c.second);
  UErrorCode status = U_ZERO_ERROR;
  const UDate millis = calendar->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return icu_time::fromUDate(millis).dateByAddingTimeInterval(c.nanosecond / 1e9);
}

std::optional<Date> Calendar::nextDateWithTime(Date from, int hour, int minute, int second) const {
  DateComponents wanted = components(from);
  wanted.hour = hour;
  wanted.minute = minute;
  wanted.second = second;
  wanted.nanosecond = 0;
  auto date = dateFromComponents(wanted);
  // A time equal to `from` is kept; only an earlier one moves a day on.
  if (date && date->timeIntervalSince1970() < from.timeIntervalSince1970()) {
    ++wanted.day;  // rolls over into the next month or year
    date = dateFromComponents(wanted);
  }
  return date;
}

DateDifference Calendar::difference(Date from, Date to) const {
  DateDifference out;
  auto calendar = calendarIn(zone_);
  if (!calendar) return out;
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(icu_time::toUDate(from), status);
  const UDate target = icu_time::toUDate(to);
  // Each step moves the calendar by the whole units it counted, so the
  // next, smaller unit counts only the remainder.
  out.years = calendar->fieldDifference(target, UCAL_YEAR, status);
  // Example: from 10:00 to 12:30 the next day gives 0 years, 0 months, 1 day, 2 hours and 30
  // minutes.
  out.months = calendar->fieldDifference(target, UCAL_MONTH, status);
  out.days = calendar->fieldDifference(target, UCAL_DATE, status);
  out.hours = calendar->fieldDifference(target, UCAL_HOUR_OF_DAY, status);
  out.minutes = calendar->fieldDifference(target, UCAL_MINUTE, status);
  out.seconds = calendar->fieldDifference(target, UCAL_SECOND, status);
  if (U_FAILURE(status)) return DateDifference{};
  return out;
}

}  // namespace talvenor::platform
