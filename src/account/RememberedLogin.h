// RememberedLogin: what the login screen remembers between visits, and how
// it reads it back.
//
// Two files in Documents, written through TalvenorClient: "adverLoginauto.plist"
// ({"user_name"}: the name to fill in) and "adverLoginAUTOLOGIN.plist"
// ({"auto": "autologin"}). The user record carries the checkboxes' last
// states ("remeberMe", "autoLogin": "YES" or "NO"). No file holds a
// password: the record's and the remembered one lie in the keychain
// (AccountKeychain). Files written by earlier versions that still hold a
// password ("password" in the record, "pass_word" in the "auto" file) are
// migrated when the screen loads: the password moves to the keychain and
// the file is rewritten without it.
//
// Thread safety: class operations; main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/collections.h"

namespace talvenor {

class RememberedLogin final {
 public:
  RememberedLogin() = delete;

  static constexpr const char* kAutoRecord = "auto";
  static constexpr const char* kAutoLoginRecord = "AUTOLOGIN";

  struct Credentials {
    std::string userName;
    std::string password;  // "" when the keychain has none for the name
  };
  struct Boxes {
    bool rememberMe = true;
    bool autoLogin = true;
  };

  // Moves plain-text passwords out of the record and the "auto" file.
  static void migratePlainPasswords();

  // The record's name and password when its "remeberMe" is "YES".
  static std::optional<Credentials> fromRecord();
  // Whether the record's "autoLogin" is "YES".
  static bool recordAsksForAutomaticLogin();
  // The "auto" file's name and password when it has entries.
  static std::optional<Credentials> fromAutoRecord();

  // The checkboxes' last states: the record's flags, else whether the two
  // files hold entries; both ticked when nothing was ever stored.
  static Boxes storedBoxes();

  // After a successful password login: clears both files, then writes the
  // "auto" file (and remembers the password) when remember-me is ticked,
  // else forgets the remembered password, and writes "AUTOLOGIN" when
  // auto-login is ticked. Answers the "auto" dictionary written, or null.
  static platform::DictionaryRef rememberAfterLogin(const std::string& userName, const std::string& password,
                                                    bool rememberMe, bool autoLogin);
  // Writes the "AUTOLOGIN" file as {"auto": "autologin"}.
  static void rememberAutomaticLogin();
};

}  // namespace talvenor
