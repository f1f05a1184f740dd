// The application's Tribu registration: app id, API key and secret key,
// read from the process environment (TALVENOR_TRIBU_APP_ID,
// TALVENOR_TRIBU_API_KEY, TALVENOR_TRIBU_SECRET_KEY) with the
// application's own values as defaults. The keys are secrets: nothing
// logs or shows them.
//
// Thread safety: a plain value; current() reads the environment.
#pragma once

#include <string>

namespace talvenor {

struct TribuAppKeys {
  static constexpr const char* kAppIdVariable = "TALVENOR_TRIBU_APP_ID";
  static constexpr const char* kApiKeyVariable = "TALVENOR_TRIBU_API_KEY";
  static constexpr const char* kSecretKeyVariable = "TALVENOR_TRIBU_SECRET_KEY";

  std::string appId;
  std::string apiKey;
  std::string secretKey;

  static TribuAppKeys current();
};

}  // namespace talvenor
