/*
 * Reads command words as bounded numbers with std::from_chars, which takes only a complete decimal
 * spelling with no leading "+" or blank, and turns each way a word can fail into a refusal in
 * plain words. Both readers check in the same order: an empty word, then text that does not parse
 * or has something after the number, then a result too large for the type, then the caller's
 * bounds. byteCountSetting reuses readWholeNumber with the bounds 1 to LLONG_MAX and keeps only
 * the value.
 */
#include "Tools/share/StrictNumber.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <system_error>

namespace talvenor {

namespace {

template <typename Number>
StrictReading<Number> refused(std::string refusal) {
  // A refusal carries no value, only its reason.
  return {std::nullopt, std::move(refusal)};
}

std::string quoted(std::string_view word) {
  return "\"" + std::string(word) + "\"";
}

// A bound as a person writes it: "86400", "0.5", never "8.64e+04".
std::string written(double bound) {
  char text[64];
  // Fixed notation writes 86400.0 as "86400" and 0.5 as "0.5". A bound whose fixed text does not
  // fit in 64 characters, such as 1e300, falls back to std::to_string.
  const auto [end, error] = std::to_chars(text, text + sizeof text, bound, std::chars_format::fixed);
  return error == std::errc() ? std::string(text, end) : std::to_string(bound);
}
std::string written(long long bound) {
  return std::to_string(bound);
}

// Why a number beyond [min, max] is refused; a lower bound of 0 reads as
// "must not be negative".
template <typename Number>
std::string outOfBounds(bool above, std::string_view name, Number min, Number max) {
  const std::string quantity = "the " + std::string(name);
  if (above) return quantity + " must be at most " + written(max);
  // For example, readNumber("-1", "seconds", 0, 60) is refused with "the seconds must not be
  // negative".
  if (min == 0) return quantity + " must not be negative";
  return quantity + " must be at least " + written(min);
}

}  // namespace

StrictReading<long long> readWholeNumber(std::string_view word, std::string_view name, long long min, long long max) {
  if (word.empty()) return refused<long long>("no " + std::string(name) + " given");
  long long value = 0;
  const char* end = word.data() + word.size();
  const auto [at, error] = std::from_chars(word.data(), end, value);
  // On failure from_chars leaves `at` at the start, so at != end catches "+4", " 4" and "4x"
  // alike; only an out-of-range result goes on to the next step.
  if (at != end || (error != std::errc() && error != std::errc::result_out_of_range)) {
    return refused<long long>(quoted(word) + " is not a whole number");
  }
  // Beyond what the type holds is beyond the bounds, on the side of its sign.
  if (error == std::errc::result_out_of_range)
    return refused<long long>(outOfBounds(word.front() != '-', name, min, max));
  if (value < min || value > max) return refused<long long>(outOfBounds(value > max, name, min, max));
  return {value, {}};
}

std::optional<std::uint64_t> byteCountSetting(std::string_view text) {
  // The bounds reject zero, negatives and anything past LLONG_MAX, so the cast to uint64_t only
  // sees values from 1 to 2^63 - 1.
  const auto bytes = readWholeNumber(text, "bytes", 1, LLONG_MAX).value;
  return bytes ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(*bytes)) : std::nullopt;
}

StrictReading<double> readNumber(std::string_view word, std::string_view name, double min, double max) {
  if (word.empty()) return refused<double>("no " + std::string(name) + " given");
  double value = 0;
  const char* end = word.data() + word.size();
  const auto [at, error] = std::from_chars(word.data(), end, value);
  if (at != end || (error != std::errc() && error != std::errc::result_out_of_range)) {
    return refused<double>(quoted(word) + " is not a number");
  }
  // Unlike the whole-number reader, an out-of-range real number is refused without saying which
  // bound it passed.
  if (error == std::errc::result_out_of_range) return refused<double>(quoted(word) + " is out of range");
  // from_chars accepts "inf" and "nan" without error, so they are refused here instead of reaching
  // the bounds check.
  if (!std::isfinite(value)) return refused<double>(quoted(word) + " is not a finite number");
  if (value < min || value > max) return refused<double>(outOfBounds(value > max, name, min, max));
  return {value, {}};
}

}  // namespace talvenor
