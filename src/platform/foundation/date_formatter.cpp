/*
 * Keeps a pattern, locale and time zone and builds an ICU SimpleDateFormat from them lazily, on
 * the first format or parse after a change; each setter discards the built engine. Both directions
 * go through engine(), and a formatter whose pattern is empty or refused formats to an empty
 * string and parses nothing.
 */
#include "platform/foundation/date_formatter.h"

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>

#include "platform/foundation/icu_time.h"

namespace talvenor::platform {

struct DateFormatter::Engine {
  // Null when the pattern is empty or ICU refuses it.
  std::unique_ptr<icu::SimpleDateFormat> format;
};

// The empty pattern leaves the engine without a format, so this formatter outputs empty strings
// until setDateFormat is called.
DateFormatter::DateFormatter() : DateFormatter(std::string_view()) {}

DateFormatter::DateFormatter(std::string_view pattern, std::optional<Locale> locale, std::optional<TimeZone> zone)
    : pattern_(pattern),
      locale_(locale ? *locale : Locale::currentLocale()),
      zone_(zone ? *zone : TimeZone::localTimeZone()) {}

DateFormatter::~DateFormatter() = default;
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

void DateFormatter::setDateFormat(std::string_view pattern) {
  pattern_ = std::string(pattern);
  engine_.reset();
}

void DateFormatter::setLocale(const Locale& locale) {
  locale_ = locale;
  engine_.reset();
}

void DateFormatter::setTimeZone(const TimeZone& zone) {
  zone_ = zone;
  engine_.reset();
}

DateFormatter::Engine& DateFormatter::engine() const {
  if (engine_) return *engine_;
  // The engine is stored before the checks, so a failure is cached too and is not retried until a
  // setter resets it.
  engine_ = std::make_unique<Engine>();
  if (pattern_.empty()) return *engine_;
  const icu::Locale icuLocale(locale_.localeIdentifier().c_str());
  UErrorCode status = U_ZERO_ERROR;
  auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern_), icuLocale, status);
  if (U_FAILURE(status)) return *engine_;
  // Always the Gregorian calendar, whatever the locale prefers.
  auto calendar = std::make_unique<icu::GregorianCalendar>(icu_time::zoneFor(zone_).release(), icuLocale, status);
  if (U_FAILURE(status)) return *engine_;
  format->adoptCalendar(calendar.release());
  // Non-lenient parsing rejects out-of-range fields instead of rolling them over.
  format->setLenient(false);
  engine_->format = std::move(format);
  return *engine_;
}

std::string DateFormatter::stringFromDate(Date date) const {
  Engine& e = engine();
  if (!e.format) return {};
  icu::UnicodeString text;
  e.format->format(icu_time::toUDate(date), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::optional<Date> DateFormatter::dateFromString(std::string_view text) const {
  Engine& e = engine();
  if (!e.format || text.empty()) return std::nullopt;
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  icu::ParsePosition position(0);
  const UDate millis = e.format->parse(source, position);
  // A parse that stops early, with text left unread, is rejected just like one that fails.
  if (position.getErrorIndex() >= 0 || position.getIndex() != source.length()) return std::nullopt;
  return icu_time::fromUDate(millis);
}

}  // namespace talvenor::platform
