// The line that tells a person a setting of theirs is malformed, as the
// launch prints it to standard error: the variable, what it holds and what
// it must be, on one line whatever the value holds.
//
//   talvenor: TALVENOR_SERVICE_HOST is "ftp://x.example"; it must be <requirement>
//   talvenor: TALVENOR_KEYCHAIN_KEY is not <requirement> (its value is secret and not shown)
//
// A secret's value (a key, a password, a salt) is never part of the line,
// nor is the user part of a URL, which may hold a password.
//
// Thread safety: pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace talvenor {

// Characters of a value shown before it is cut with "…".
inline constexpr std::size_t kShownValueCharacters = 200;

// `value` in double quotes, readable on one line: a "\"", a backslash,
// control characters and line separators escaped (\n, \r, \t, else \xNN
// or \uNNNN), a byte that is no UTF-8 as \xNN, and the whole cut after
// kShownValueCharacters characters with "…" before the closing quote.
std::string quotedOnOneLine(std::string_view value);

// The line for `variable` holding `value` where it must be `requirement`
// (a phrase that follows "it must be" and "is not"); `secret` leaves the
// value out.
std::string settingProblemLine(std::string_view variable, std::string_view value, std::string_view requirement,
                               bool secret);

}  // namespace talvenor
