/*
 * Keeps one remembered password per purpose in the application's keychain file. Each purpose has
 * its own service name, and the item's account is the user name. Writing deletes the purpose's
 * items before adding the new one, so at most one user per purpose remains. Reading matches both
 * service and account, so an item stored for another user gives nothing.
 */
#include "account/AccountKeychain.h"

#include "platform/security/keychain.h"

namespace talvenor {

namespace {

// Every purpose other than UserRecord maps to the remembered-login service.
const char* serviceOf(AccountKeychain::Purpose purpose) {
  return purpose == AccountKeychain::Purpose::UserRecord ? "talvenor.userinfo" : "talvenor.adverLogin.auto";
}

platform::KeychainQuery queryFor(AccountKeychain::Purpose purpose) {
  platform::KeychainQuery query;
  query.service = serviceOf(purpose);
  return query;
}

}  // namespace

bool AccountKeychain::setPassword(Purpose purpose, const std::string& userName, const std::string& password) {
  platform::Keychain keychain(platform::applicationKeychainPath());
  // The query names no account, so this removes the purpose's item whatever user it belongs to; if
  // the add below then fails, the purpose is left with no password at all.
  keychain.deleteItems(queryFor(purpose));
  platform::KeychainItem item;
  item.service = serviceOf(purpose);
  item.account = userName;
  item.data.assign(password.begin(), password.end());
  return keychain.add(item) == platform::errSecSuccess;
}

std::optional<std::string> AccountKeychain::password(Purpose purpose, const std::string& userName) {
  platform::KeychainQuery query = queryFor(purpose);
  query.account = userName;
  platform::KeychainItem item;
  if (platform::Keychain(platform::applicationKeychainPath()).copyMatching(query, &item) !=
      platform::errSecSuccess) {
    return std::nullopt;
  }
  return std::string(item.data.begin(), item.data.end());
}

void AccountKeychain::forget(Purpose purpose) {
  platform::Keychain(platform::applicationKeychainPath()).deleteItems(queryFor(purpose));
}

}  // namespace talvenor
