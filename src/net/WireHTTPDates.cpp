#include "net/WireHTTPDates.h"

#include "platform/foundation/date_formatter.h"
#include "platform/foundation/format.h"
#include "platform/foundation/text.h"

namespace talvenor {

std::optional<platform::Date> dateFromRFC1123String(std::string_view text) {
  // The weekday is expected when the text has a comma; the seconds when it
  // has exactly two colons.
  const bool hasWeekday = text.empty() || text.find(',') != std::string_view::npos;
  const bool hasSeconds = platform::componentsSeparatedByString(text, ":").size() == 3;
  const std::string pattern =
      platform::format("%@dd MMM yyyy HH:mm%@ z", hasWeekday ? "EEE, " : "", hasSeconds ? ":ss" : "");
  platform::DateFormatter formatter(pattern, platform::Locale("en_US_POSIX"));
  return formatter.dateFromString(text);
}

}  // namespace talvenor
