/*
 * Builds the Pim settings from two environment variables, each falling back to its built-in
 * default, and checks whether a pasteboard prefix ends in the dot that separates it from a scheme.
 */
#include "sdk/IraveziOpenApi_IOS/PimAppSettings.h"

#include <cstdlib>

namespace talvenor {

namespace {

std::string settingOr(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}

}  // namespace

// "com.iravezi." passes, while "com.iravezi" and the empty text fail.
bool PimAppSettings::isPasteboardPrefix(std::string_view text) { return text.ends_with('.'); }

// The environment is read again on every call and nothing is cached.
PimAppSettings PimAppSettings::current() {
  return PimAppSettings{settingOr(kAppIdVariable, kDefaultAppId),
                        settingOr(kPasteboardPrefixVariable, kDefaultPasteboardPrefix)};
}

}  // namespace talvenor
