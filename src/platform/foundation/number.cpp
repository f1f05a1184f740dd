/*
 * Implements a tagged number: integer kinds live in a signed or unsigned 64-bit slot, Float and
 * Double in a double, and Decimal as normalized text plus a double approximation. Decimal text
 * first goes through a one-pass parser for plain notation. Text it declines goes to a general
 * parser that also takes a '+' sign and an exponent. The double is derived from the resulting
 * canonical text. Conversions and comparison branch on the kind, so large integers stay exact.
 */
#include "platform/foundation/number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace talvenor::platform {
namespace {

// Normalizes decimal text ([-]digits[.digits][e[+-]digits]) to plain
// notation without needless zeros. Returns empty when the text is malformed.
std::string normalizeDecimal(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  // A leading '+' is accepted and skipped; only '-' sets negative.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::string digits;
  // pointPos counts the digits before the point, with -1 meaning no point seen yet. A second point
  // stops the scan, and the end-of-text check then rejects what is left.
  long pointPos = -1;
  bool any = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
      any = true;
    } else if (c == '.' && pointPos < 0) {
      pointPos = static_cast<long>(digits.size());
    } else {
      break;
    }
  }
  if (!any) return {};
  if (pointPos < 0) pointPos = static_cast<long>(digits.size());
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) expNegative = text[i++] == '-';
    bool expAny = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      expAny = true;
      // Once the exponent reaches 100000 it stops growing, so a long run of exponent digits cannot
      // overflow. Any such value is rejected by the 400 cap below.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (!expAny) return {};
    if (expNegative) exponent = -exponent;
  }
  if (i != text.size()) return {};
  // Cap absurd exponents so the text stays bounded.
  if (exponent > 400 || exponent < -400) return {};
  // The exponent only shifts the point. For "-1.50e2" the digits are "150" and the point moves
  // from 1 to 3, giving "-150".
  pointPos += exponent;
  // Place the point: integer part and fraction part as digit strings.
  std::string intPart, fracPart;
  // For "1e-3" the point lands at -2, so two zeros go before the digits: the fraction is "001" and
  // the integer part "0".
  if (pointPos <= 0) {
    intPart = "0";
    fracPart = std::string(static_cast<std::size_t>(-pointPos), '0') + digits;
  } else if (pointPos >= static_cast<long>(digits.size())) {
    intPart = digits + std::string(static_cast<std::size_t>(pointPos) - digits.size(), '0');
  } else {
    intPart = digits.substr(0, static_cast<std::size_t>(pointPos));
    fracPart = digits.substr(static_cast<std::size_t>(pointPos));
  }
  std::size_t firstNonZero = intPart.find_first_not_of('0');
  intPart = firstNonZero == std::string::npos ? "0" : intPart.substr(firstNonZero);
  while (!fracPart.empty() && fracPart.back() == '0') fracPart.pop_back();
  std::string result;
  // A value that normalizes to zero loses its sign, so "-0.00" gives "0".
  if (negative && !(intPart == "0" && fracPart.empty())) result.push_back('-');
  result += intPart;
  if (!fracPart.empty()) {
    result.push_back('.');
    result += fracPart;
  }
  return result;
}

// The normalized text of a decimal in plain notation ([-]digits[.digits],
// digits on both sides of the point), as replies write nearly all their
// numbers, in one pass; false for any other text, which normalizeDecimal
// then reads. Answers what normalizeDecimal answers for the same text.
bool normalizePlainDecimal(std::string_view text, std::string& out) {
  // Only '-' counts as a sign here. Text such as "+5", "5.", ".5" or anything with an exponent
  // fails this path and goes to normalizeDecimal.
  std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
  const bool negative = i == 1;
  const std::size_t intStart = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  const std::size_t intEnd = i;
  if (intEnd == intStart) return false;
  std::size_t fracStart = i, fracEnd = i;
  if (i < text.size()) {
    if (text[i] != '.') return false;
    fracStart = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    fracEnd = i;
    if (fracEnd == fracStart || i != text.size()) return false;
  }
  std::size_t firstNonZero = intStart;
  while (firstNonZero < intEnd && text[firstNonZero] == '0') ++firstNonZero;
  while (fracEnd > fracStart && text[fracEnd - 1] == '0') --fracEnd;
  // For "-007.2500" this keeps "7" and "25" and gives "-7.25". For "-0.000" the value is zero, so
  // the sign is dropped.
  const bool zero = firstNonZero == intEnd && fracEnd == fracStart;
  out.clear();
  if (negative && !zero) out.push_back('-');
  if (firstNonZero == intEnd) {
    out.push_back('0');
  } else {
    out.append(text.substr(firstNonZero, intEnd - firstNonZero));
  }
  if (fracEnd > fracStart) {
    out.push_back('.');
    out.append(text.substr(fracStart, fracEnd - fracStart));
  }
  return true;
}

// The value of normalized decimal text. An integer of up to 15 digits is
// exact in a double and needs no conversion call.
double decimalValue(const std::string& normalized) {
  // Malformed input normalizes to empty text, which is how a bad decimal ends up as NaN.
  if (normalized.empty()) return std::numeric_limits<double>::quiet_NaN();
  const std::size_t start = normalized[0] == '-' ? 1 : 0;
  // Fifteen digits stay below 2^53, so the accumulated integer is exact in a double. Text with a
  // point stops the loop early and falls through to strtod.
  if (normalized.size() - start <= 15) {
    long long magnitude = 0;
    std::size_t i = start;
    for (; i < normalized.size() && normalized[i] >= '0' && normalized[i] <= '9'; ++i)
      magnitude = magnitude * 10 + (normalized[i] - '0');
    if (i == normalized.size()) return start ? -static_cast<double>(magnitude) : static_cast<double>(magnitude);
  }
  return std::strtod(normalized.c_str(), nullptr);
}

template <typename T>
std::string shortest(T value) {
  // NaN and infinity get fixed words. For everything else, to_chars without a format writes the
  // shortest text that reads back to the same T.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

Number Number::decimal(std::string_view text) {
  Number n;
  n.kind_ = Kind::Decimal;
  std::string normalized;
  // A Decimal made from malformed text keeps empty text, which stringValue prints as "NaN".
  if (!normalizePlainDecimal(text, normalized)) normalized = normalizeDecimal(text);
  n.double_ = decimalValue(normalized);
  n.decimal_ = std::make_shared<const std::string>(std::move(normalized));
  return n;
}

const std::string& Number::decimalText() const {
  static const std::string kEmpty;
  return decimal_ ? *decimal_ : kEmpty;
}

const char* Number::objCType() const {
  switch (kind_) {
    case Kind::Char: return "c";
    case Kind::Short: return "s";
    case Kind::Int: return "i";
    case Kind::Long: return "l";
    case Kind::LongLong: return "q";
    case Kind::UChar: return "C";
    case Kind::UShort: return "S";
    case Kind::UInt: return "I";
    case Kind::ULong: return "L";
    case Kind::ULongLong: return "Q";
    case Kind::Float: return "f";
    case Kind::Double: return "d";
    case Kind::Decimal: return "d";
  }
  return "?";
}

bool Number::isUnsigned() const {
  switch (kind_) {
    case Kind::UChar:
    case Kind::UShort:
    case Kind::UInt:
    case Kind::ULong:
    case Kind::ULongLong:
      return true;
    default:
      return false;
  }
}

long long Number::longLongValue() const {
  if (isFloatingPoint()) {
    double d = double_;
    if (std::isnan(d)) return 0;
    // This constant is 2^63. Converting anything at or beyond it to long long is undefined, so it
    // saturates instead. Values in range truncate toward zero: 2.9 gives 2, and -2.9 gives -2.
    if (d >= 9.2233720368547758e18) return std::numeric_limits<long long>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<long long>::min();
    return static_cast<long long>(d);
  }
  if (isUnsigned()) return static_cast<long long>(unsigned_);
  return signed_;
}

unsigned long long Number::unsignedLongLongValue() const {
  if (isFloatingPoint()) {
    double d = double_;
    // A negative double passes through long long, so -1.0 gives 2^64 - 1, the same as a signed -1
    // gives below.
    if (std::isnan(d) || d <= 0) return d < 0 ? static_cast<unsigned long long>(static_cast<long long>(d)) : 0;
    // This constant is 2^64; values at or above it saturate at the maximum.
    if (d >= 1.8446744073709552e19) return std::numeric_limits<unsigned long long>::max();
    return static_cast<unsigned long long>(d);
  }
  if (isUnsigned()) return unsigned_;
  return static_cast<unsigned long long>(signed_);
}

double Number::doubleValue() const {
  if (isFloatingPoint()) return double_;
  if (isUnsigned()) return static_cast<double>(unsigned_);
  return static_cast<double>(signed_);
}

bool Number::boolValue() const {
  if (isFloatingPoint()) return double_ != 0 && !std::isnan(double_);
  return isUnsigned() ? unsigned_ != 0 : signed_ != 0;
}

std::string Number::stringValue() const {
  switch (kind_) {
    // Narrowing to float first keeps the text as short as a float needs: 0.1f prints "0.1", not
    // the double's longer digits.
    case Kind::Float: return shortest(static_cast<float>(double_));
    case Kind::Double: return shortest(double_);
    case Kind::Decimal: return decimalText().empty() ? "NaN" : decimalText();
    default:
      return isUnsigned() ? std::to_string(unsigned_) : std::to_string(signed_);
  }
}

int Number::compare(const Number& other) const {
  if (!isFloatingPoint() && !other.isFloatingPoint()) {
    // Signs are settled first because casting -1 to unsigned gives ULLONG_MAX, which would then
    // compare equal to a real ULLONG_MAX.
    bool aNeg = !isUnsigned() && signed_ < 0;
    bool bNeg = !other.isUnsigned() && other.signed_ < 0;
    if (aNeg != bNeg) return aNeg ? -1 : 1;
    if (aNeg) return signed_ < other.signed_ ? -1 : (signed_ > other.signed_ ? 1 : 0);
    unsigned long long a = unsignedLongLongValue(), b = other.unsignedLongLongValue();
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  // Two decimals with the same non-empty text are equal without going through their double
  // approximations.
  if (isDecimal() && other.isDecimal() && !decimalText().empty() && decimalText() == other.decimalText()) return 0;
  double a = doubleValue(), b = other.doubleValue();
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace talvenor::platform
