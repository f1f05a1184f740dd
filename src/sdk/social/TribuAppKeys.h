// The application's Tribu registration: app id, API key, secret key and
// the pay password that the pay service's result codes are made with,
// read from the process environment (TALVENOR_TRIBU_APP_ID,
// TALVENOR_TRIBU_API_KEY, TALVENOR_TRIBU_SECRET_KEY,
// TALVENOR_TRIBU_PAY_PASSWORD) with the application's own values as
// defaults. The keys and the password are secrets: nothing logs or shows
// them.
//
// Thread safety: a plain value; current() reads the environment.
#pragma once

#include <string>

namespace talvenor {

struct TribuAppKeys {
  static constexpr const char* kAppIdVariable = "TALVENOR_TRIBU_APP_ID";
  static constexpr const char* kApiKeyVariable = "TALVENOR_TRIBU_API_KEY";
  static constexpr const char* kSecretKeyVariable = "TALVENOR_TRIBU_SECRET_KEY";
  static constexpr const char* kPayPasswordVariable = "TALVENOR_TRIBU_PAY_PASSWORD";

  std::string appId;
  std::string apiKey;
  std::string secretKey;
  std::string payPassword;

  static TribuAppKeys current();
};

}  // namespace talvenor
