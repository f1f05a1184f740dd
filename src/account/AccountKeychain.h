// AccountKeychain: where the sign-in screens keep the passwords they
// remember. The user record ("userinfo.plist") and the remembered-login
// file ("adverLoginauto.plist") keep names and flags only; the password
// that goes with each lies in the application's keychain, one item per
// purpose, under the user name it belongs to.
//
// Reading never fails loudly: a keychain that cannot be read (missing key,
// altered file) or an item of another user simply remembers nothing.
//
// Thread safety: class operations; main thread only in the application,
// though the keychain itself may be used from any thread.
#pragma once

#include <optional>
#include <string>

namespace talvenor {

class AccountKeychain final {
 public:
  AccountKeychain() = delete;

  enum class Purpose {
    UserRecord,       // the password of the signed-in user's record
    RememberedLogin,  // the password the login screen fills in ("auto")
  };

  // Replaces the purpose's password (of whichever user) by this one.
  // false when the keychain cannot be written.
  static bool setPassword(Purpose purpose, const std::string& userName, const std::string& password);
  // The purpose's password when it belongs to `userName`.
  static std::optional<std::string> password(Purpose purpose, const std::string& userName);
  // Forgets the purpose's password.
  static void forget(Purpose purpose);
};

}  // namespace talvenor
