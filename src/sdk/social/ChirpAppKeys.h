// The application's Tarra Chirp registration: app key, app secret and the
// registered redirect address, read from the process environment
// (TALVENOR_CHIRP_APP_KEY, TALVENOR_CHIRP_APP_SECRET,
// TALVENOR_CHIRP_REDIRECT_URI). The key and secret default to the
// application's own values, the redirect address to the maker's web host
// followed by "/". The secret is never logged or shown. A redirect address
// that is no URL with a scheme stops the launch (LaunchSettings): the
// sign-in dialog could never recognise the redirect to it
// (isEndpointAddress).
//
// Thread safety: a plain value; current() reads the environment.
#pragma once

#include <string>

namespace talvenor {

struct ChirpAppKeys {
  static constexpr const char* kAppKeyVariable = "TALVENOR_CHIRP_APP_KEY";
  static constexpr const char* kAppSecretVariable = "TALVENOR_CHIRP_APP_SECRET";
  static constexpr const char* kRedirectURIVariable = "TALVENOR_CHIRP_REDIRECT_URI";

  std::string appKey;
  std::string appSecret;
  std::string redirectURI;

  static ChirpAppKeys current();
};

}  // namespace talvenor
