// TribAccessToken: a Tribu access token ("bearer" or "mac") and where it
// is kept between runs.
//
// The saved record lies in the standard user defaults under
// "rr_trib_access_token" with the token's plain facts ("token_type",
// "access_scope", "mac_algorithm", "expires_in", "request_tim"); its
// secrets (the access token, the refresh token and the MAC key) lie in the
// application's enciphered keychain, never in the defaults. A record that
// an earlier run wrote with its secrets inside is moved over when read.
// The Tribu user id derived from the token lies under "rr_trib_uid",
// except when it is the whole access token, which then stays in the
// keychain too.
//
// Thread safety: TribAccessToken is a plain value; TribTokenStore's
// operations touch the shared defaults and keychain and belong to the main
// thread.
#pragma once

#include <optional>
#include <string>

namespace talvenor {

struct TribAccessToken {
  std::optional<std::string> tokenType;
  std::optional<std::string> accessToken;
  std::optional<std::string> refreshToken;
  std::optional<std::string> accessScope;
  std::optional<std::string> macKey;
  std::optional<std::string> macAlgorithm;
  int expiresIn = 0;
  double requestTime = 0;

  bool isMac() const { return tokenType == "mac"; }
  bool operator==(const TribAccessToken&) const = default;
};

class TribTokenStore final {
 public:
  TribTokenStore() = delete;

  static constexpr const char* kRecordKey = "rr_trib_access_token";
  static constexpr const char* kUidKey = "rr_trib_uid";

  // Replaces the saved token; nullopt removes it and the user id.
  static void save(const std::optional<TribAccessToken>& token);
  // The saved token, read anew; nullopt when no record is saved. A record
  // whose access token is missing from the keychain gives a token without
  // `accessToken` (not logged in).
  static std::optional<TribAccessToken> load();
  // The saved user id.
  static std::optional<std::string> uid();
  // The user id a token stands for: the second-to-last "."-separated part
  // of a "mac" token, the last "-"-separated part of any other.
  static std::optional<std::string> uidOf(const TribAccessToken& token);
};

}  // namespace talvenor
