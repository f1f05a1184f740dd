// Formats dates as text and reads them back with the platform's pattern
// language ("yyyy-MM-dd HH:mm:ss", "EEE, dd MMM yyyy HH:mm:ss zzz"), in a
// locale and a time zone. The work is done by ICU's date formats, whose
// pattern letters are the platform's.
//
// Reading is strict: the whole text must match the pattern, or the result
// is nullopt.
//
// Thread safety: none; even the const members change internal state (the
// ICU format is built on first use and keeps a working calendar). Give
// each thread its own formatter, as the platform's callers keep one per
// thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/date.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/time_zone.h"

namespace talvenor::platform {

class DateFormatter final {
 public:
  // A formatter in the device's locale and zone with an empty pattern.
  DateFormatter();
  // A formatter with a pattern, in the given or the device's locale and zone.
  explicit DateFormatter(std::string_view pattern, std::optional<Locale> locale = std::nullopt,
                         std::optional<TimeZone> zone = std::nullopt);
  ~DateFormatter();
  DateFormatter(DateFormatter&&) noexcept;
  DateFormatter& operator=(DateFormatter&&) noexcept;
  DateFormatter(const DateFormatter&) = delete;
  DateFormatter& operator=(const DateFormatter&) = delete;

  const std::string& dateFormat() const { return pattern_; }
  void setDateFormat(std::string_view pattern);
  const Locale& locale() const { return locale_; }
  void setLocale(const Locale& locale);
  const TimeZone& timeZone() const { return zone_; }
  void setTimeZone(const TimeZone& zone);

  std::string stringFromDate(Date date) const;
  // nullopt when the text does not match the pattern in full.
  std::optional<Date> dateFromString(std::string_view text) const;

 private:
  struct Engine;
  Engine& engine() const;  // built on first use after a change

  std::string pattern_;
  Locale locale_;
  TimeZone zone_;
  mutable std::unique_ptr<Engine> engine_;
};

}  // namespace talvenor::platform
