#include "account/AccountValidation.h"

#include "platform/foundation/regex.h"

namespace talvenor {

// Each check passes the text and its fixed pattern from the header to the platform's whole-text
// pattern match.
bool isMobileNumber(std::string_view text) { return platform::textMatchesPattern(text, kMobileNumberPattern); }

bool isSignUpName(std::string_view text) { return platform::textMatchesPattern(text, kSignUpNamePattern); }

}  // namespace talvenor
