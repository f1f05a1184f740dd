// Strict readings of the numbers a person types as words of a command (the
// runner's commands, and those of the stand-in and the simulated peer
// applications it plays): the whole word must be the number, in decimal,
// with no blank, no "+" and nothing after it ("12", "-3", "0.5", "2e3"),
// finite and within the bounds the caller gives. Anything else is refused
// with the reason in plain words, so that a mistyped argument is reported
// instead of read as 0. The application's own values keep the platform's
// lenient reading (platform/foundation/lenient_number.h).
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvenor {

// A word read as a number, or why it is not one.
template <typename Number>
struct StrictReading {
  std::optional<Number> value;  // none when the word is refused
  std::string refusal;          // why, in plain words; empty when read
};

// `name` names the quantity in the refusals: "no tag given", "\"4x\" is not
// a whole number", "the tag must be at most 2147483647", "the seconds must
// not be negative". REQUIRES: min <= max.
StrictReading<long long> readWholeNumber(std::string_view word, std::string_view name, long long min, long long max);
StrictReading<double> readNumber(std::string_view word, std::string_view name, double min, double max);

// A setting's count of bytes: decimal digits only, naming a number from 1
// to 2^63 - 1; nullopt for anything else. The readers of byte settings and
// the launch's check of them both read through it, so the two agree.
std::optional<std::uint64_t> byteCountSetting(std::string_view text);

}  // namespace talvenor
