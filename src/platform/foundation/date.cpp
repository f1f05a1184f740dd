/*
 * Reads the current time from the platform clock and prints a date as its UTC calendar time.
 */
#include "platform/foundation/date.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/foundation/clock.h"

namespace talvenor::platform {

Date Date::now() { return Date(Clock::now()); }

std::string Date::description() const {
  // Floor rather than truncation, so a negative fraction such as -0.5 gives the second before the
  // epoch.
  std::time_t seconds = static_cast<std::time_t>(std::floor(seconds_));
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d +0000", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return buffer;
}

}  // namespace talvenor::platform
