/*
 * Wraps a zone name that ICU accepts: named zones are checked through ICU when made, fixed offsets
 * become "GMT±hhmm" names, and each offset or abbreviation query turns the stored name back into
 * an ICU zone on demand. The process-wide local zone lives in a function-local optional guarded by
 * its own mutex. It is filled lazily from TZ on the first read and replaced whole by
 * setLocalTimeZone.
 */
#include "platform/foundation/time_zone.h"

#include <unicode/smpdtfmt.h>

#include <cstdlib>
#include <mutex>

#include "platform/foundation/format.h"
#include "platform/foundation/icu_time.h"

namespace talvenor::platform {

namespace {

std::mutex& localZoneMutex() {
  static std::mutex mutex;
  return mutex;
}

// The zone the process starts with: TZ when it names a known zone, else UTC.
TimeZone initialLocalZone() {
  if (const char* tz = std::getenv("TZ")) {
    std::string_view name(tz);
    // A TZ value may begin with ':', which is dropped so ":Europe/Paris" is looked up as
    // "Europe/Paris"; an empty or unknown value falls through to UTC.
    if (!name.empty() && name.front() == ':') name.remove_prefix(1);
    if (auto zone = TimeZone::timeZoneWithName(name)) return *zone;
  }
  return *TimeZone::timeZoneWithName("UTC");
}

std::optional<TimeZone>& localZoneSetting() {
  static std::optional<TimeZone> zone;
  return zone;
}

}  // namespace

namespace icu_time {

std::unique_ptr<icu::TimeZone> zoneFor(const TimeZone& zone) {
  std::unique_ptr<icu::TimeZone> icuZone(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.name())));
  // ICU gives its unknown zone rather than null for a name it does not know, so both cases map to
  // GMT and later queries report offset 0 instead of failing.
  if (!icuZone || *icuZone == icu::TimeZone::getUnknown()) {
    icuZone.reset(icu::TimeZone::getGMT()->clone());
  }
  return icuZone;
}

}  // namespace icu_time

std::optional<TimeZone> TimeZone::timeZoneWithName(std::string_view name) {
  // Empty names and names over 64 bytes are refused before ICU is consulted.
  if (name.empty() || name.size() > 64) return std::nullopt;
  std::unique_ptr<icu::TimeZone> zone(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), name.size()))));
  if (!zone || *zone == icu::TimeZone::getUnknown()) return std::nullopt;
  // The name kept is the ID ICU reports for the zone it built, and that ID is what equality
  // compares.
  icu::UnicodeString id;
  zone->getID(id);
  std::string canonical;
  id.toUTF8String(canonical);
  return TimeZone(canonical);
}

TimeZone TimeZone::timeZoneForSecondsFromGMT(int seconds) {
  if (seconds == 0) return GMT();
  // Seconds are truncated to whole minutes and capped at 18 hours. For example, -19800 gives 330
  // minutes and "GMT-0530", 100000 is capped to "GMT+1800", and 59 gives "GMT+0000" rather than
  // "GMT".
  const int magnitude = seconds < 0 ? -seconds : seconds;
  // Offsets are whole minutes; the platform limits them to 18 hours.
  const int minutes = std::min(magnitude / 60, 18 * 60);
  return TimeZone(format("GMT%c%02d%02d", seconds < 0 ? '-' : '+', minutes / 60, minutes % 60));
}

TimeZone TimeZone::GMT() { return TimeZone("GMT"); }

TimeZone TimeZone::localTimeZone() {
  std::lock_guard lock(localZoneMutex());
  auto& zone = localZoneSetting();
  // Filled under the lock, so concurrent first readers evaluate TZ only once and all see the same
  // zone.
  if (!zone) zone = initialLocalZone();
  return *zone;
}

void TimeZone::setLocalTimeZone(const TimeZone& zone) {
  std::lock_guard lock(localZoneMutex());
  localZoneSetting() = zone;
}

int TimeZone::secondsFromGMTForDate(Date date) const {
  auto zone = icu_time::zoneFor(*this);
  int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  // Passing false means the date is taken as a UTC instant, not local wall time; raw is the
  // standard offset and dst the daylight saving, both in milliseconds.
  zone->getOffset(icu_time::toUDate(date), false, raw, dst, status);
  // An ICU failure reports 0, the same as GMT.
  return U_FAILURE(status) ? 0 : (raw + dst) / 1000;
}

std::string TimeZone::abbreviationForDate(Date date) const {
  UErrorCode status = U_ZERO_ERROR;
  // The "z" pattern formats only the short zone name, and the fixed locale keeps the text the same
  // on every device locale.
  icu::SimpleDateFormat formatter(icu::UnicodeString(u"z"), icu::Locale("en_US"), status);
  if (U_FAILURE(status)) return name_;
  // adoptTimeZone takes ownership, hence release rather than get.
  formatter.adoptTimeZone(icu_time::zoneFor(*this).release());
  icu::UnicodeString text;
  formatter.format(icu_time::toUDate(date), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace talvenor::platform
