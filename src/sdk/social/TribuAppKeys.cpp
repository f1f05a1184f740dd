#include "sdk/social/TribuAppKeys.h"

#include <cstdlib>

namespace talvenor {

namespace {

std::string settingOr(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}

}  // namespace

TribuAppKeys TribuAppKeys::current() {
  return TribuAppKeys{
      settingOr(kAppIdVariable, "614372"),
      settingOr(kApiKeyVariable, "5b1e7c09d3a84f26b0c5e91a7d2f6048"),
      settingOr(kSecretKeyVariable, "c47d02e9a1b5463f8e6d19b0a2c7f358"),
  };
}

}  // namespace talvenor
