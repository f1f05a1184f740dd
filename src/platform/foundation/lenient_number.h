// The platform's lenient reading of numbers from text (integerValue,
// intValue, longLongValue, floatValue, doubleValue, boolValue of strings):
// leading blanks are skipped, an optional sign and digits are read, reading
// stops at the first other character, and text that holds no number gives 0.
#pragma once

#include <string_view>

namespace talvenor::platform {

// Saturates at the range of long long.
long long lenientLongLong(std::string_view text);
// intValue: saturates at the range of int.
int lenientInt(std::string_view text);
// Decimal digits with an optional fraction and exponent; no hex, no "inf".
double lenientDouble(std::string_view text);
// YES for a leading "Y", "y", "T", "t" or a non-zero digit (after blanks, a
// sign and leading zeros), NO otherwise.
bool lenientBool(std::string_view text);

}  // namespace talvenor::platform
