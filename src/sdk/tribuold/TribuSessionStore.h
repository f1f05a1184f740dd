// Where the older Tribu client keeps its session between runs. The plain
// facts lie in the standard user defaults: the expiry date under
// "expiration_Date" and the signed-in user's id under "session_UserId".
// The secrets (the access token, the session key and the session secret)
// lie in the application's enciphered keychain (service
// "talvenor.tribu.session", accounts named after their old defaults keys
// "access_Token", "session_Key", "secret_Key"), never in the defaults.
//
// Values of the wrong kind read as unset. An expiry beyond what the
// defaults can hold (early 2069), such as the distant future of a session
// that never expires, is stored as the latest date they hold.
//
// Thread safety: main thread only (the shared defaults and keychain).
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/date.h"

namespace talvenor {

struct TribuSession {
  std::optional<std::string> accessToken;
  std::optional<platform::Date> expirationDate;
  std::optional<std::string> sessionKey;
  std::optional<std::string> secret;
};

class TribuSessionStore final {
 public:
  TribuSessionStore() = delete;

  static constexpr const char* kAccessTokenKey = "access_Token";
  static constexpr const char* kExpirationDateKey = "expiration_Date";
  static constexpr const char* kSessionKeyKey = "session_Key";
  static constexpr const char* kSecretKey = "secret_Key";
  static constexpr const char* kUserIdKey = "session_UserId";
  static constexpr const char* kKeychainService = "talvenor.tribu.session";

  static TribuSession load();
  // Writes the access token and the expiry when set; with a session key
  // writes it and, with it, the secret (an unset secret is removed).
  static void save(const TribuSession& session);
  // Removes every session value.
  static void erase();

  static std::optional<std::string> userId();
  static void setUserId(const std::string& userId);
};

}  // namespace talvenor
