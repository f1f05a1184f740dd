/*
 * Scans a range of text once per enabled kind with a regular expression, hands each match to a
 * reader that checks it and builds its result, and keeps only results that overlap none already
 * kept. Kinds run in a fixed order, so an earlier kind wins any overlap, and the results are
 * sorted by location at the end. The static factories fill a TextCheckingResult with its type, its
 * range and the one value its kind uses.
 */
#include "platform/foundation/data_detector.h"

#include <algorithm>
#include <functional>

#include "platform/foundation/calendar.h"
#include "platform/foundation/regex.h"

namespace talvenor::platform {

TextCheckingResult TextCheckingResult::linkCheckingResult(Range range, URL url) {
  TextCheckingResult result;
  result.resultType = kTextCheckingTypeLink;
  result.range = range;
  result.url = std::move(url);
  return result;
}

TextCheckingResult TextCheckingResult::addressCheckingResult(Range range,
                                                             std::map<std::string, std::string> components) {
  TextCheckingResult result;
  result.resultType = kTextCheckingTypeAddress;
  result.range = range;
  result.addressComponents = std::move(components);
  return result;
}

TextCheckingResult TextCheckingResult::phoneNumberCheckingResult(Range range, std::string number) {
  TextCheckingResult result;
  result.resultType = kTextCheckingTypePhoneNumber;
  result.range = range;
  result.phoneNumber = std::move(number);
  return result;
}

TextCheckingResult TextCheckingResult::dateCheckingResult(Range range, Date date) {
  // A plain date has no time zone of its own and a zero duration.
  return dateCheckingResult(range, date, std::nullopt, 0);
}

TextCheckingResult TextCheckingResult::dateCheckingResult(Range range, Date date, std::optional<TimeZone> zone,
                                                          double duration) {
  TextCheckingResult result;
  result.resultType = kTextCheckingTypeDate;
  result.range = range;
  result.date = date;
  result.timeZone = std::move(zone);
  result.duration = duration;
  return result;
}

namespace {

constexpr const char* kLinkPattern = R"((?:https?://|www\.)[A-Za-z0-9\-._~:/?#\[\]@!$&'()*+,;=%]+)";
constexpr const char* kDatePattern = R"((?<!\d)\d{4}-\d{2}-\d{2}(?!\d)|(?<!\d)\d{4}年\d{1,2}月\d{1,2}日)";
constexpr const char* kAddressPattern = R"(\p{Han}{1,12}(?:路|街|道|巷|胡同)\d{1,5}号)";
constexpr const char* kPhonePattern =
    R"((?<![\d+])(?:(?:\+\d{1,3}[ -]?)?(?:\(\d{2,4}\)[ -]?)?\d{2,5}(?:[ -]\d{2,8})+|\d{7,15})(?!\d))";

// Builds the result of one match; nullopt rejects it.
using Reader = std::function<std::optional<TextCheckingResult>(Range range, const std::string& text)>;

std::optional<TextCheckingResult> readLink(Range range, const std::string& text) {
  // Punctuation closing a sentence is not part of the address.
  std::string address = text;
  // Strips a whole run of trailing punctuation, so "a.b)." ends at "a.b".
  while (!address.empty() && std::string_view(".,;:!?)'").find(address.back()) != std::string_view::npos) {
    address.pop_back();
  }
  // A candidate with neither a dot nor "//" is not taken as a link.
  if (address.find('.') == std::string::npos && address.find("//") == std::string::npos) return std::nullopt;
  range.length = address.size();  // ASCII only: bytes are UTF-16 units
  bool schemeless = address.size() >= 4 && (address.compare(0, 4, "www.") == 0 || address.compare(0, 4, "WWW.") == 0);
  std::optional<URL> url = URL::URLWithString(schemeless ? "http://" + address : address);
  if (!url) return std::nullopt;
  return TextCheckingResult::linkCheckingResult(range, *url);
}

std::vector<int> numbersIn(const std::string& text) {
  std::vector<int> numbers;
  // -1 marks that no digit run is open; each non-digit closes the open run and the end of the loop
  // closes the last, so "ab12c3" gives {12, 3}.
  int current = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      current = (current < 0 ? 0 : current * 10) + (c - '0');
    } else if (current >= 0) {
      numbers.push_back(current);
      current = -1;
    }
  }
  if (current >= 0) numbers.push_back(current);
  return numbers;
}

std::optional<TextCheckingResult> readDate(Range range, const std::string& text) {
  std::vector<int> numbers = numbersIn(text);
  // Exactly three digit runs are needed, read as year, month and day in that order, as both date
  // patterns write them.
  if (numbers.size() != 3) return std::nullopt;
  DateComponents wanted;
  wanted.year = numbers[0];
  wanted.month = numbers[1];
  wanted.day = numbers[2];
  Calendar calendar;
  std::optional<Date> date = calendar.dateFromComponents(wanted);
  if (!date) return std::nullopt;
  // Only real days: the calendar would roll "02-30" over into March.
  DateComponents got = calendar.components(*date);
  if (got.year != wanted.year || got.month != wanted.month || got.day != wanted.day) return std::nullopt;
  return TextCheckingResult::dateCheckingResult(range, *date);
}

std::optional<TextCheckingResult> readAddress(Range range, const std::string& text) {
  // There is no check beyond the pattern: every address match is kept, whole, as its street.
  return TextCheckingResult::addressCheckingResult(range, {{"Street", text}});
}

std::optional<TextCheckingResult> readPhoneNumber(Range range, const std::string& text) {
  // The pattern alone allows more digits in its groups, so the digits are counted again and a
  // total outside 7 to 15 rejects the match.
  std::size_t digits = std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits < 7 || digits > 15) return std::nullopt;
  return TextCheckingResult::phoneNumberCheckingResult(range, text);
}

}  // namespace

std::vector<TextCheckingResult> DataDetector::matchesInString(std::string_view text, Range range) const {
  std::vector<TextCheckingResult> found;
  const std::u16string all = toUtf16(text);
  // The range is in UTF-16 units, so the text is converted before clamping; a range not found, or
  // one starting at or past the end, yields no results, and a length reaching past the end is cut
  // there.
  if (!range.found() || range.location >= all.size()) return found;
  const std::u16string part = all.substr(range.location, std::min(range.length, all.size() - range.location));
  const std::string partText = fromUtf16(part);

  const struct {
    std::uint64_t type;
    const char* pattern;
    unsigned options;
    Reader read;
  } kinds[] = {
      {kTextCheckingTypeLink, kLinkPattern, RegularExpression::kCaseInsensitive, readLink},
      {kTextCheckingTypeDate, kDatePattern, RegularExpression::kNone, readDate},
      {kTextCheckingTypeAddress, kAddressPattern, RegularExpression::kNone, readAddress},
      {kTextCheckingTypePhoneNumber, kPhonePattern, RegularExpression::kNone, readPhoneNumber},
  };
  // Ranges are half-open: two results that only touch, one ending where the other starts, do not
  // overlap.
  auto overlaps = [&](Range r) {
    return std::any_of(found.begin(), found.end(), [&](const TextCheckingResult& other) {
      return r.location < other.range.end() && other.range.location < r.end();
    });
  };
  for (const auto& kind : kinds) {
    if (!(types_ & kind.type)) continue;
    std::optional<RegularExpression> expression = RegularExpression::make(kind.pattern, kind.options);
    // A pattern the regex engine refuses skips its kind instead of failing the whole call.
    if (!expression) continue;
    for (std::size_t from = 0; from < part.size();) {
      Range match = expression->firstMatch(partText, from);
      // A zero-length match would never move from forward, so it ends the scan of this kind.
      if (!match.found() || match.length == 0) break;
      // Scanning resumes after every match, kept or rejected, so the matches of one kind never
      // overlap each other.
      from = match.end();
      std::optional<TextCheckingResult> result =
          kind.read(Range{range.location + match.location, match.length},
                    fromUtf16(part.substr(match.location, match.length)));
      if (result && !overlaps(result->range)) found.push_back(std::move(*result));
    }
  }
  // Results arrive grouped by kind, so sorting restores text order.
  std::sort(found.begin(), found.end(),
            [](const TextCheckingResult& a, const TextCheckingResult& b) { return a.range.location < b.range.location; });
  return found;
}

}  // namespace talvenor::platform
