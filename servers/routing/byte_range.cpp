/*
 * Parses a single "bytes=" Range header against a body length and formats the matching
 * Content-Range value. readRange fills the ByteRange only when it answers kPartial.
 */
#include "routing/byte_range.h"

#include <charconv>
#include <optional>

namespace talvenor::serving {

namespace {

// Only a whole run of decimal digits counts: empty text, signs, blanks, trailing characters and
// overflow give nullopt.
std::optional<size_t> number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  size_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

RangeAnswer readRange(std::string_view header, size_t total, ByteRange* range) {
  constexpr std::string_view kUnit = "bytes=";
  if (header.substr(0, kUnit.size()) != kUnit) return RangeAnswer::kWholeBody;
  const std::string_view rangeSet = header.substr(kUnit.size());
  if (rangeSet.find(',') != std::string_view::npos) return RangeAnswer::kWholeBody;
  const auto dash = rangeSet.find('-');
  if (dash == std::string_view::npos) return RangeAnswer::kWholeBody;
  const auto first = number(rangeSet.substr(0, dash));
  const auto last = number(rangeSet.substr(dash + 1));
  // With total 1000, "-200" gives 800 to 999 and "-2000" gives 0 to 999, while "-0" falls back to
  // the whole body.
  if (!first) {
    // A suffix: the last N bytes.
    if (!last || *last == 0) return RangeAnswer::kWholeBody;
    if (total == 0) return RangeAnswer::kUnsatisfiable;
    range->first = *last >= total ? 0 : total - *last;
    range->last = total - 1;
    return RangeAnswer::kPartial;
  }
  if (rangeSet.size() > dash + 1 && !last) return RangeAnswer::kWholeBody;
  if (last && *last < *first) return RangeAnswer::kWholeBody;
  if (*first >= total) return RangeAnswer::kUnsatisfiable;
  range->first = *first;
  // A last byte past the end is clipped, so "0-5000" on 1000 bytes gives 0 to 999. "1000-" was
  // already answered as unsatisfiable.
  range->last = last && *last < total ? *last : total - 1;
  return RangeAnswer::kPartial;
}

std::string contentRangeValue(const ByteRange& range, size_t total) {
  return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" + std::to_string(total);
}

}  // namespace talvenor::serving
