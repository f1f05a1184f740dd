// Bridges from this layer's time types to ICU's, shared by the time-zone,
// calendar and date-format code. Internal to the foundation library.
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <unicode/timezone.h>

#include <memory>

#include "platform/foundation/date.h"
#include "platform/foundation/time_zone.h"

namespace talvenor::platform::icu_time {

// ICU's zone for a TimeZone (GMT when ICU no longer knows its name).
std::unique_ptr<icu::TimeZone> zoneFor(const TimeZone& zone);

// ICU dates are milliseconds since 1970.
inline UDate toUDate(Date date) { return date.timeIntervalSince1970() * 1000.0; }
inline Date fromUDate(UDate date) { return Date::dateWithTimeIntervalSince1970(date / 1000.0); }

}  // namespace talvenor::platform::icu_time
