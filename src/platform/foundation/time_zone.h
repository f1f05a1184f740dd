// Time zones by name (the tz database names, "GMT", "UTC"), by offset, and
// the device's local zone. The local zone is a device setting: it starts as
// the zone the TZ environment variable names, or UTC, and tests and the
// runner may change it. Offsets and names come from ICU.
//
// Thread safety: TimeZone values are immutable and may be shared; the
// local-zone setting may be read and changed from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/date.h"

namespace talvenor::platform {

class TimeZone final {
 public:
  // The zone with a tz database name or "GMT"/"UTC"; nullopt when ICU
  // knows no zone by that name.
  static std::optional<TimeZone> timeZoneWithName(std::string_view name);
  // A fixed offset east of Greenwich, named "GMT+0800"-style.
  static TimeZone timeZoneForSecondsFromGMT(int seconds);
  static TimeZone GMT();

  // The device's zone.
  static TimeZone localTimeZone();
  static void setLocalTimeZone(const TimeZone& zone);

  // "Asia/Shanghai", "GMT", "GMT+0800".
  const std::string& name() const { return name_; }
  // The offset from GMT at a moment, daylight saving included.
  int secondsFromGMTForDate(Date date) const;
  int secondsFromGMT() const { return secondsFromGMTForDate(Date::now()); }
  // The short name at a moment in "en_US" ("GMT", "GMT+8", "PST").
  std::string abbreviationForDate(Date date) const;

  bool operator==(const TimeZone&) const = default;

 private:
  explicit TimeZone(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

}  // namespace talvenor::platform
