/*
 * Keeps the older client's session across runs by splitting it between the keychain and the
 * standard defaults. load reads the three secrets through readSecret and the expiry from the
 * defaults. save writes only the fields that are set, and erase clears both stores. Every keychain
 * item shares one service and differs only by account.
 */
#include "sdk/tribuold/TribuSessionStore.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/foundation/user_defaults.h"
#include "platform/security/keychain.h"

namespace talvenor {

namespace {

platform::Keychain applicationKeychain() { return platform::Keychain(platform::applicationKeychainPath()); }

// Without an account the query matches every item of the service, which erase uses to delete them
// all at once.
platform::KeychainQuery secretQuery(std::optional<std::string> account = std::nullopt) {
  platform::KeychainQuery query;
  query.service = TribuSessionStore::kKeychainService;
  query.account = std::move(account);
  return query;
}

std::optional<std::string> readSecret(const char* account) {
  platform::KeychainItem item;
  // Any status other than success, including no matching item, reads as unset.
  if (applicationKeychain().copyMatching(secretQuery(account), &item) != platform::errSecSuccess) return std::nullopt;
  return std::string(item.data.begin(), item.data.end());
}

void writeSecret(const char* account, const std::optional<std::string>& secret) {
  auto keychain = applicationKeychain();
  // Deleting before adding keeps one item per account; an unset secret stops after the delete, so
  // it is left removed.
  keychain.deleteItems(secretQuery(account));
  if (!secret) return;
  platform::KeychainItem item;
  item.service = TribuSessionStore::kKeychainService;
  item.account = account;
  item.data.assign(secret->begin(), secret->end());
  keychain.add(item);
}

// The latest date a property list holds (seconds since 2001 in 32 bits,
// early 2069). A session that never expires (the distant future) is
// stored as that date, which the defaults can keep.
platform::Date storableDate(const platform::Date& date) {
  const auto latest = platform::Date::dateWithTimeIntervalSinceReferenceDate(std::numeric_limits<int32_t>::max());
  // Earlier dates pass through unchanged; anything later becomes the int32 maximum interval.
  return std::min(date, latest);
}

}  // namespace

TribuSession TribuSessionStore::load() {
  TribuSession session;
  session.accessToken = readSecret(kAccessTokenKey);
  session.sessionKey = readSecret(kSessionKeyKey);
  session.secret = readSecret(kSecretKey);
  const platform::Value expiry = platform::UserDefaults::standardUserDefaults()->objectForKey(kExpirationDateKey);
  // A missing value, or one of another kind, leaves the expiry unset.
  if (const auto* date = expiry.asDate()) session.expirationDate = *date;
  return session;
}

void TribuSessionStore::save(const TribuSession& session) {
  const auto defaults = platform::UserDefaults::standardUserDefaults();
  if (session.accessToken) writeSecret(kAccessTokenKey, session.accessToken);
  if (session.expirationDate) defaults->setObject(storableDate(*session.expirationDate), kExpirationDateKey);
  // The secret is written only together with a session key, so a session without a key leaves both
  // stored ones as they were.
  if (session.sessionKey) {
    writeSecret(kSessionKeyKey, session.sessionKey);
    writeSecret(kSecretKey, session.secret);
  }
  defaults->synchronize();
}

void TribuSessionStore::erase() {
  const auto defaults = platform::UserDefaults::standardUserDefaults();
  // The secret keys are removed from the defaults too, so any values kept there under those names
  // go as well.
  for (const char* key : {kAccessTokenKey, kExpirationDateKey, kSessionKeyKey, kSecretKey, kUserIdKey}) {
    defaults->removeObjectForKey(key);
  }
  applicationKeychain().deleteItems(secretQuery());
  defaults->synchronize();
}

std::optional<std::string> TribuSessionStore::userId() {
  const platform::Value value = platform::UserDefaults::standardUserDefaults()->objectForKey(kUserIdKey);
  if (const auto* text = value.asString()) return *text;
  return std::nullopt;
}

void TribuSessionStore::setUserId(const std::string& userId) {
  const auto defaults = platform::UserDefaults::standardUserDefaults();
  defaults->setObject(userId, kUserIdKey);
  defaults->synchronize();
}

}  // namespace talvenor
