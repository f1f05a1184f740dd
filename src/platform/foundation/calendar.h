// The Gregorian calendar in a time zone: the components of a date (era,
// year, month 1-12, day, hour, minute, second, weekday 1 = Sunday, day of
// the year), dates from components, and the whole units between two dates.
//
// Thread safety: Calendar values are immutable and may be shared.
#pragma once

#include <optional>

#include "platform/foundation/date.h"
#include "platform/foundation/time_zone.h"

namespace talvenor::platform {

struct DateComponents {
  int era = 1;  // 1 = AD
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int nanosecond = 0;
  int weekday = 0;    // 1 = Sunday ... 7 = Saturday
  int dayOfYear = 0;  // 1-366
  bool operator==(const DateComponents&) const = default;
};

// The whole years, months, days, hours, minutes and seconds from one date
// to another, largest unit first, each negative when going back in time.
struct DateDifference {
  long years = 0;
  long months = 0;
  long days = 0;
  long hours = 0;
  long minutes = 0;
  long seconds = 0;
};

class Calendar final {
 public:
  explicit Calendar(TimeZone zone = TimeZone::localTimeZone()) : zone_(std::move(zone)) {}
  // The Gregorian calendar in the device's zone, as currentCalendar gives.
  static Calendar currentCalendar() { return Calendar(); }

  const TimeZone& timeZone() const { return zone_; }

  DateComponents components(Date date) const;
  // The date for year, month, day, hour, minute, second and nanosecond
  // (others ignored); out-of-range fields roll over as on the platform.
  // nullopt when ICU cannot compute it.
  std::optional<Date> dateFromComponents(const DateComponents& components) const;
  DateDifference difference(Date from, Date to) const;
  // The first date at or after `from` at which the calendar's clock reads
  // hour:minute:second (later the same day, else the next day); nullopt
  // when ICU cannot compute it.
  std::optional<Date> nextDateWithTime(Date from, int hour, int minute, int second) const;

 private:
  TimeZone zone_;
};

}  // namespace talvenor::platform
