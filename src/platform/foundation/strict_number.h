// The strict reading of a whole number from text, for settings whose value
// must be exactly a number: where the lenient reading (lenient_number.h)
// skips blanks, takes a sign and stops at the first other character, this
// one takes decimal digits only and refuses anything else.
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace talvenor::platform {

// The number when `text` is decimal digits only (no blank, sign or other
// character) naming a number above 0 that fits 64 bits; nullopt otherwise.
std::optional<std::uint64_t> positiveWholeNumber(std::string_view text);

}  // namespace talvenor::platform
