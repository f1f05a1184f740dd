// Reading the social SDKs' registration settings from the process
// environment.
//
// Thread safety: reads the environment (REQUIRES: nothing changes it
// while another thread reads it).
#pragma once

#include <cstdlib>
#include <string>

namespace talvenor {

// The variable's value, or `fallback` when it is unset or empty.
inline std::string socialSettingOr(const char* variable, const std::string& fallback) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

}  // namespace talvenor
