// Finds links of four kinds in text, each by a simple documented pattern,
// and hands them out as text-checking results (a type, a UTF-16 range and
// the value of its kind). Nothing found is fetched or opened.
//   - link: "http://…", "https://…" or "www.…" up to a blank, quote or angle
//     bracket, without trailing punctuation; "www." addresses get "http://";
//   - phone number: digit groups joined by blanks or hyphens, optionally
//     led by "+<country>" and an area code in brackets, 7 to 15 digits in
//     all; or a run of 7 to 15 digits on its own;
//   - address: a street name (1 to 12 Han characters) ending in 路, 街, 道,
//     巷 or 胡同, then a house number and 号 ("…路12号"); the whole match is
//     its "Street" component;
//   - date: "yyyy-MM-dd" or "yyyy年M月d日" naming a real day, at midnight in
//     the device's time zone (no time zone or duration of its own).
// Where matches of several kinds overlap, the first found wins in the
// order link, date, address, phone number.
//
// Thread safety: a detector is immutable; its const members may be called
// from several threads at once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/text.h"
#include "platform/foundation/time_zone.h"
#include "platform/foundation/url.h"

namespace talvenor::platform {

// The platform's text-checking type bits.
enum TextCheckingType : std::uint64_t {
  kTextCheckingTypeDate = 8,
  kTextCheckingTypeAddress = 16,
  kTextCheckingTypeLink = 32,
  kTextCheckingTypePhoneNumber = 2048,
};

struct TextCheckingResult {
  std::uint64_t resultType = 0;
  Range range;
  std::optional<URL> url;                                 // links
  std::map<std::string, std::string> addressComponents;  // addresses
  std::string phoneNumber;                                // phone numbers
  std::optional<Date> date;                               // dates
  std::optional<TimeZone> timeZone;                       // dates
  double duration = 0;                                    // dates, seconds

  static TextCheckingResult linkCheckingResult(Range range, URL url);
  static TextCheckingResult addressCheckingResult(Range range, std::map<std::string, std::string> components);
  static TextCheckingResult phoneNumberCheckingResult(Range range, std::string number);
  static TextCheckingResult dateCheckingResult(Range range, Date date);
  static TextCheckingResult dateCheckingResult(Range range, Date date, std::optional<TimeZone> zone,
                                               double duration);
};

class DataDetector final {
 public:
  // A detector of the kinds among `types` (other bits are ignored).
  explicit DataDetector(std::uint64_t types) : types_(types) {}

  std::uint64_t checkingTypes() const { return types_; }
  // The matches inside `range` of the text (clamped to it), in text order.
  std::vector<TextCheckingResult> matchesInString(std::string_view text, Range range) const;

 private:
  std::uint64_t types_;
};

}  // namespace talvenor::platform
