/*
 * Splits the login screen's memory between the user record and two files (through TalvenorClient)
 * for names and flags, and the keychain (AccountKeychain) for passwords, so no file keeps one.
 * migratePlainPasswords moves any password still left in a file into the keychain and rewrites the
 * file without it. The readers then take a name from a file and look its password up in the
 * keychain by that name. rememberAfterLogin clears both files before writing, so an unticked box
 * leaves its file cleared.
 */
#include "account/RememberedLogin.h"

#include "account/AccountKeychain.h"
#include "store/TalvenorClient.h"

namespace talvenor {

namespace {

using platform::Dictionary;
using platform::DictionaryRef;
using platform::Value;

constexpr const char* kRecordPassword = "password";
constexpr const char* kAutoPassword = "pass_word";

// Answers "" when the dictionary is null, the key is missing or its value is not a string, so
// callers compare with "YES" or test emptiness without checking for null.
std::string textOf(const DictionaryRef& info, const char* key) {
  const std::string* text = info ? info->objectForKey(key).asString() : nullptr;
  return text ? *text : std::string();
}

bool hasEntries(const DictionaryRef& info) { return info && info->count() > 0; }

}  // namespace

void RememberedLogin::migratePlainPasswords() {
  if (DictionaryRef record = TalvenorClient::readUserinfo(); record && record->objectForKey(kRecordPassword)) {
    const std::string password = textOf(record, kRecordPassword);
    // An empty password is not put in the keychain, but the key is still removed and the file
    // rewritten, so each file is migrated at most once.
    if (!password.empty()) {
      AccountKeychain::setPassword(AccountKeychain::Purpose::UserRecord, textOf(record, "user_name"), password);
    }
    record->removeObjectForKey(kRecordPassword);
    TalvenorClient::setUserinfo(record);
  }
  if (DictionaryRef remembered = TalvenorClient::readAdverinfo(kAutoRecord);
      remembered && remembered->objectForKey(kAutoPassword)) {
    const std::string password = textOf(remembered, kAutoPassword);
    if (!password.empty()) {
      AccountKeychain::setPassword(AccountKeychain::Purpose::RememberedLogin, textOf(remembered, "user_name"),
                                   password);
    }
    remembered->removeObjectForKey(kAutoPassword);
    TalvenorClient::setAdverLogininfo(remembered, kAutoRecord);
  }
}

std::optional<RememberedLogin::Credentials> RememberedLogin::fromRecord() {
  DictionaryRef record = TalvenorClient::readUserinfo();
  // Only the exact text "YES" counts; "NO", a missing key or a non-string value all give nullopt.
  if (textOf(record, "remeberMe") != "YES") return std::nullopt;
  Credentials credentials{textOf(record, "user_name"), ""};
  credentials.password =
      AccountKeychain::password(AccountKeychain::Purpose::UserRecord, credentials.userName).value_or("");
  return credentials;
}

bool RememberedLogin::recordAsksForAutomaticLogin() {
  return textOf(TalvenorClient::readUserinfo(), "autoLogin") == "YES";
}

std::optional<RememberedLogin::Credentials> RememberedLogin::fromAutoRecord() {
  DictionaryRef remembered = TalvenorClient::readAdverinfo(kAutoRecord);
  if (!hasEntries(remembered)) return std::nullopt;
  Credentials credentials{textOf(remembered, "user_name"), ""};
  credentials.password =
      AccountKeychain::password(AccountKeychain::Purpose::RememberedLogin, credentials.userName).value_or("");
  return credentials;
}

RememberedLogin::Boxes RememberedLogin::storedBoxes() {
  DictionaryRef record = TalvenorClient::readUserinfo();
  DictionaryRef remembered = TalvenorClient::readAdverinfo(kAutoRecord);
  DictionaryRef automatic = TalvenorClient::readAdverinfo(kAutoLoginRecord);
  const std::string rememberFlag = textOf(record, "remeberMe");
  const std::string autoFlag = textOf(record, "autoLogin");
  // A file that exists but is empty counts as stored. Example: no flags, an empty "auto"
  // dictionary and no "AUTOLOGIN" file give Boxes{false, false}, not both ticked.
  const bool everStored = !rememberFlag.empty() || !autoFlag.empty() || remembered || automatic;
  if (!everStored) return Boxes{};
  // A flag in the record wins; a file decides only when its flag is absent or not a string.
  return Boxes{rememberFlag.empty() ? hasEntries(remembered) : rememberFlag == "YES",
               autoFlag.empty() ? hasEntries(automatic) : autoFlag == "YES"};
}

DictionaryRef RememberedLogin::rememberAfterLogin(const std::string& userName, const std::string& password,
                                                  bool rememberMe, bool autoLogin) {
  TalvenorClient::clearAdverInfo(kAutoRecord);
  TalvenorClient::clearAdverInfo(kAutoLoginRecord);
  DictionaryRef written;
  if (rememberMe) {
    written = Dictionary::make({{"user_name", Value(userName)}});
    TalvenorClient::setAdverLogininfo(written, kAutoRecord);
    AccountKeychain::setPassword(AccountKeychain::Purpose::RememberedLogin, userName, password);
  } else {
    // forget takes only the purpose, not the user name.
    AccountKeychain::forget(AccountKeychain::Purpose::RememberedLogin);
  }
  if (autoLogin) rememberAutomaticLogin();
  return written;
}

void RememberedLogin::rememberAutomaticLogin() {
  TalvenorClient::setAdverLogininfo(Dictionary::make({{"auto", Value("autologin")}}), kAutoLoginRecord);
}

}  // namespace talvenor
