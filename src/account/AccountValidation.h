// The checks the sign-in and sign-up screens make of what the user typed,
// each a whole-text match ("SELF MATCHES") against a fixed pattern.
//
// Thread safety: stateless; any thread.
#pragma once

#include <string_view>

namespace talvenor {

// An eleven-digit mobile number: 130-139, 147, 150-159 but 154, 180 or
// 185-189, then eight digits. The class after "18" lists its digits
// without a separator, so a comma is never taken for one.
inline constexpr const char* kMobileNumberPattern = "^((13[0-9])|(147)|(15[^4,\\D])|(18[05-9]))\\d{8}$";

// A sign-up name: an optional leading 0 and an eleven-digit number
// beginning 130-159, 170 or 180-189; or an e-mail address whose domain
// ends in a label of two or three letters or digits.
inline constexpr const char* kSignUpNamePattern =
    "(^0{0,1}(13[0-9]|14[0-9]|15[0-9]|17[0]|18[0-9])[0-9]{8}$)|"
    "(^[_a-zA-Z0-9._%+-]+@([_a-zA-Z0-9]+\\.)+[a-zA-Z0-9]{2,3}$)";

bool isMobileNumber(std::string_view text);
bool isSignUpName(std::string_view text);

}  // namespace talvenor
