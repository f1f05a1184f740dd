/*
 * Reads numbers from the front of text the lenient way: each reader skips leading blanks with
 * skipBlanks, takes an optional sign and then digits, and stops at the first other character,
 * giving 0 when no digits come. lenientInt narrows the saturated result of lenientLongLong.
 * lenientDouble only finds the longest decimal prefix and leaves the conversion to strtod. No
 * state is shared between calls.
 */
#include "platform/foundation/lenient_number.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace talvenor::platform {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::size_t skipBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  return i;
}

}  // namespace

long long lenientLongLong(std::string_view text) {
  std::size_t i = skipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  unsigned long long magnitude = 0;
  bool overflow = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    unsigned digit = static_cast<unsigned>(text[i] - '0');
    // The test comes before the multiply, so magnitude never wraps; once overflow is set, later
    // digits are still consumed but no longer added, e.g. twenty nines saturate.
    if (magnitude > (ULLONG_MAX - digit) / 10) {
      overflow = true;
    } else {
      magnitude = magnitude * 10 + digit;
    }
  }
  if (negative) {
    // A negative value may reach one past LLONG_MAX in magnitude, since LLONG_MIN is one further
    // from zero than LLONG_MAX.
    if (overflow || magnitude > static_cast<unsigned long long>(LLONG_MAX) + 1) return LLONG_MIN;
    // Negating LLONG_MAX + 1 as a long long would overflow, so "-9223372036854775808" maps to
    // LLONG_MIN directly.
    return magnitude == static_cast<unsigned long long>(LLONG_MAX) + 1 ? LLONG_MIN : -static_cast<long long>(magnitude);
  }
  if (overflow || magnitude > static_cast<unsigned long long>(LLONG_MAX)) return LLONG_MAX;
  return static_cast<long long>(magnitude);
}

int lenientInt(std::string_view text) {
  long long value = lenientLongLong(text);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

double lenientDouble(std::string_view text) {
  std::size_t i = skipBlanks(text);
  std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digitsStart = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  bool anyDigits = i > digitsStart;
  if (i < text.size() && text[i] == '.') {
    ++i;
    std::size_t fracStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    anyDigits = anyDigits || i > fracStart;
  }
  // A lone sign or "." holds no digits, so it reads as 0 without calling strtod.
  if (!anyDigits) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t expStart = i++;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t expDigits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    // An exponent marker without digits is dropped from the span, so strtod sees only "1" of
    // "1e+".
    if (i == expDigits) i = expStart;  // "1e" reads as 1
  }
  // The prefix is copied because a string_view need not end in a zero byte, and strtod reads until
  // one.
  std::string number(text.substr(start, i - start));
  return std::strtod(number.c_str(), nullptr);
}

bool lenientBool(std::string_view text) {
  std::size_t i = skipBlanks(text);
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i >= text.size()) return false;
  char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

}  // namespace talvenor::platform
