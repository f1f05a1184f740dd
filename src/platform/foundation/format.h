// The one printf-style formatter of the program. It takes its arguments as
// Values, so "%@" prints any value's description ("(null)" for an absent
// one) and the numeric conversions read any number, boolean or string.
//
// Conversions: %@ (description), %d %i (signed), %u %x %X %o (unsigned),
// %f %F %e %E %g %G %a %A (floating point), %c (a byte), %C (a character
// code), %s (text), %p (an address-like hex number) and %%. Flags
// "-+ #0", widths and precisions (also given as "*"), and the length
// modifiers hh h l ll q z t j L are understood. A length modifier picks the
// width the integer is cut to, as C would ("%d" keeps 32 bits, "%hhd" 8,
// "%ld" and "%lld" 64). A floating point value given to an integer
// conversion loses its fraction.
//
// Bad input never fails: a missing argument reads as absent ("(null)" or
// 0), an unknown conversion is copied as it stands.
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/foundation/value.h"

namespace talvenor::platform {

// Formats with the arguments given as a list of Values.
std::string formatValues(std::string_view format, std::span<const Value> args);

namespace format_detail {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
Value toValue(T&& arg) {
  using Plain = std::remove_cvref_t<T>;
  if constexpr (IsOptional<Plain>::value) {
    return arg ? Value(*arg) : Value();
  } else {
    static_assert(!std::is_pointer_v<Plain> || std::is_same_v<Plain, const char*> ||
                      std::is_same_v<Plain, char*>,
                  "pass objects to format as Values, not raw pointers");
    return Value(std::forward<T>(arg));
  }
}

inline Value toValue(std::nullptr_t) { return Value(); }

}  // namespace format_detail

// format("%@ has %d items", name, count): each argument is turned into a
// Value (an empty std::optional or nullptr gives absent).
template <typename... Args>
std::string format(std::string_view fmt, Args&&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return formatValues(fmt, {});
  } else {
    const std::array<Value, sizeof...(Args)> values{format_detail::toValue(std::forward<Args>(args))...};
    return formatValues(fmt, values);
  }
}

}  // namespace talvenor::platform
