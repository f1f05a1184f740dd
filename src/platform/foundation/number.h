// A number that keeps the kind it was made with, as the platform's number
// objects keep their type code: binding, JSON writing and text forms depend
// on it. The Decimal kind holds an exact decimal given as text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace talvenor::platform {

class Number {
 public:
  // The platform's type codes.
  enum class Kind : char {
    Char = 'c',
    Short = 's',
    Int = 'i',
    Long = 'l',
    LongLong = 'q',
    UChar = 'C',
    UShort = 'S',
    UInt = 'I',
    ULong = 'L',
    ULongLong = 'Q',
    Float = 'f',
    Double = 'd',
    Decimal = 'D',
  };

  Number() : Number(0) {}
  explicit Number(signed char v) : kind_(Kind::Char), signed_(v) {}
  explicit Number(short v) : kind_(Kind::Short), signed_(v) {}
  explicit Number(int v) : kind_(Kind::Int), signed_(v) {}
  explicit Number(long v) : kind_(Kind::Long), signed_(v) {}
  explicit Number(long long v) : kind_(Kind::LongLong), signed_(v) {}
  explicit Number(unsigned char v) : kind_(Kind::UChar), unsigned_(v) {}
  explicit Number(unsigned short v) : kind_(Kind::UShort), unsigned_(v) {}
  explicit Number(unsigned int v) : kind_(Kind::UInt), unsigned_(v) {}
  explicit Number(unsigned long v) : kind_(Kind::ULong), unsigned_(v) {}
  explicit Number(unsigned long long v) : kind_(Kind::ULongLong), unsigned_(v) {}
  explicit Number(float v) : kind_(Kind::Float), double_(v) {}
  explicit Number(double v) : kind_(Kind::Double), double_(v) {}

  // An exact decimal from its text ("-12.500", "1e-3"). Returns a Decimal
  // whose value is NaN when the text is not a decimal number.
  static Number decimal(std::string_view text);

  Kind kind() const { return kind_; }
  // The platform's one-letter type code ("c", "i", "q", "Q", "f", "d", ...).
  // A decimal answers "d", as the platform's decimal numbers do.
  const char* objCType() const;

  bool isFloatingPoint() const { return kind_ == Kind::Float || kind_ == Kind::Double || kind_ == Kind::Decimal; }
  bool isUnsigned() const;
  bool isDecimal() const { return kind_ == Kind::Decimal; }

  long long longLongValue() const;
  unsigned long long unsignedLongLongValue() const;
  int intValue() const { return static_cast<int>(longLongValue()); }
  long integerValue() const { return static_cast<long>(longLongValue()); }
  double doubleValue() const;
  float floatValue() const { return static_cast<float>(doubleValue()); }
  bool boolValue() const;

  // The exact text of a decimal, normalized: no exponent, no needless
  // zeros ("12.5", "-0.001", "100"). Empty for other kinds.
  const std::string& decimalText() const;

  // The description text: integers in decimal, floats with up to 7
  // significant digits, doubles with up to 17 (shortest round trip).
  std::string stringValue() const;

  // Compares by value across kinds.
  int compare(const Number& other) const;
  bool operator==(const Number& other) const { return compare(other) == 0; }

 private:
  // Kept small: a Number sits inside every Value, and parsed replies hold
  // many of them. Only the member that matches kind_ is meaningful; a
  // decimal keeps its exact text out of line and its approximation in
  // double_.
  Kind kind_;
  union {
    long long signed_ = 0;
    unsigned long long unsigned_;
    double double_;
  };
  std::shared_ptr<const std::string> decimal_;
};

}  // namespace talvenor::platform
