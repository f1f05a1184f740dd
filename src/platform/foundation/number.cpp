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
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::string digits;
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
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (!expAny) return {};
    if (expNegative) exponent = -exponent;
  }
  if (i != text.size()) return {};
  // Cap absurd exponents so the text stays bounded.
  if (exponent > 400 || exponent < -400) return {};
  pointPos += exponent;
  // Place the point: integer part and fraction part as digit strings.
  std::string intPart, fracPart;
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
  if (negative && !(intPart == "0" && fracPart.empty())) result.push_back('-');
  result += intPart;
  if (!fracPart.empty()) {
    result.push_back('.');
    result += fracPart;
  }
  return result;
}

template <typename T>
std::string shortest(T value) {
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
  std::string normalized = normalizeDecimal(text);
  n.double_ = normalized.empty() ? std::numeric_limits<double>::quiet_NaN() : std::strtod(normalized.c_str(), nullptr);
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
    if (std::isnan(d) || d <= 0) return d < 0 ? static_cast<unsigned long long>(static_cast<long long>(d)) : 0;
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
    case Kind::Float: return shortest(static_cast<float>(double_));
    case Kind::Double: return shortest(double_);
    case Kind::Decimal: return decimalText().empty() ? "NaN" : decimalText();
    default:
      return isUnsigned() ? std::to_string(unsigned_) : std::to_string(signed_);
  }
}

int Number::compare(const Number& other) const {
  if (!isFloatingPoint() && !other.isFloatingPoint()) {
    bool aNeg = !isUnsigned() && signed_ < 0;
    bool bNeg = !other.isUnsigned() && other.signed_ < 0;
    if (aNeg != bNeg) return aNeg ? -1 : 1;
    if (aNeg) return signed_ < other.signed_ ? -1 : (signed_ > other.signed_ ? 1 : 0);
    unsigned long long a = unsignedLongLongValue(), b = other.unsignedLongLongValue();
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  if (isDecimal() && other.isDecimal() && !decimalText().empty() && decimalText() == other.decimalText()) return 0;
  double a = doubleValue(), b = other.doubleValue();
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace talvenor::platform
