/*
 * Persists a TribAccessToken across runs, split by sensitivity. The non-secret fields go as one
 * dictionary in user defaults, and the access token, refresh token and MAC key go as keychain
 * items under one service. The user id derived from the token goes in defaults, or in the keychain
 * when it is the whole token. save always wipes the old entry first, so saving nothing logs out;
 * load reassembles the token and moves any secrets found in the defaults record into the keychain.
 */
#include "sdk/social/TribAccessToken.h"

#include <array>
#include <vector>

#include "platform/foundation/collections.h"
#include "platform/foundation/user_defaults.h"
#include "platform/security/keychain.h"

namespace talvenor {

namespace {

constexpr const char* kKeychainService = "talvenor.tribu.token";

// The secrets: their record key (also the keychain account) and field.
struct Secret {
  const char* key;
  std::optional<std::string> TribAccessToken::*field;
};
// Member pointers let save and load each walk the three secret fields in a single loop.
constexpr std::array<Secret, 3> kSecrets{{
    {"access_token", &TribAccessToken::accessToken},
    {"refresh_token", &TribAccessToken::refreshToken},
    {"mac_key", &TribAccessToken::macKey},
}};
// The keychain account of a user id that is the whole access token.
constexpr const char* kUidAccount = "uid";

platform::Keychain applicationKeychain() { return platform::Keychain(platform::applicationKeychainPath()); }

platform::KeychainQuery secretQuery(std::optional<std::string> account = std::nullopt) {
  platform::KeychainQuery query;
  query.service = kKeychainService;
  query.account = std::move(account);
  return query;
}

void storeSecret(const std::string& account, const std::string& secret) {
  platform::KeychainItem item;
  item.service = kKeychainService;
  item.account = account;
  item.data.assign(secret.begin(), secret.end());
  applicationKeychain().add(item);
}

std::optional<std::string> readSecret(const std::string& account) {
  platform::KeychainItem item;
  // Any status other than success, a missing item included, reads as no secret.
  if (applicationKeychain().copyMatching(secretQuery(account), &item) != platform::errSecSuccess) {
    return std::nullopt;
  }
  return std::string(item.data.begin(), item.data.end());
}

std::optional<std::string> stringIn(const platform::Dictionary& record, const char* key) {
  const auto* text = record.objectForKey(key).asString();
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  // The last piece is pushed even when it is empty, so the result always has at least one element:
  // "" gives [""] and "a.b." gives ["a","b",""].
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

std::optional<std::string> TribTokenStore::uidOf(const TribAccessToken& token) {
  if (!token.accessToken) return std::nullopt;
  if (token.isMac()) {
    const auto parts = split(*token.accessToken, '.');
    // For example, "x.42.y" gives "42", and a token with no dot gives no uid.
    return parts.size() >= 2 ? std::optional<std::string>(parts[parts.size() - 2]) : std::nullopt;
  }
  // With no hyphen the split returns the whole token, so the uid is the token itself: "t-42" gives
  // "42" and "abc" gives "abc".
  return split(*token.accessToken, '-').back();
}

void TribTokenStore::save(const std::optional<TribAccessToken>& token) {
  const auto defaults = platform::UserDefaults::standardUserDefaults();
  defaults->removeObjectForKey(kRecordKey);
  defaults->removeObjectForKey(kUidKey);
  defaults->synchronize();
  // All secret items are removed before any are added, so storeSecret's add never meets an item
  // already stored under the same account.
  applicationKeychain().deleteItems(secretQuery());
  if (!token) return;

  auto record = platform::Dictionary::make();
  auto putString = [&record](const char* key, const std::optional<std::string>& value) {
    if (value) record->setObject(*value, key);
  };
  putString("token_type", token->tokenType);
  putString("access_scope", token->accessScope);
  putString("mac_algorithm", token->macAlgorithm);
  // Zero counts as unset for both numbers, so a zero value is never written to the record.
  if (token->expiresIn != 0) record->setObject(token->expiresIn, "expires_in");
  if (token->requestTime != 0) record->setObject(token->requestTime, "request_tim");
  for (const auto& secret : kSecrets) {
    if (const auto& value = (*token).*secret.field) storeSecret(secret.key, *value);
  }
  defaults->setObject(record, kRecordKey);

  if (const auto uid = uidOf(*token)) {
    // A uid equal to the whole token is itself a secret, so it goes to the keychain and not to
    // defaults.
    if (*uid == token->accessToken) {
      storeSecret(kUidAccount, *uid);
    } else {
      defaults->setObject(*uid, kUidKey);
    }
  }
  defaults->synchronize();
}

std::optional<TribAccessToken> TribTokenStore::load() {
  const auto defaults = platform::UserDefaults::standardUserDefaults();
  const auto record = defaults->objectForKey(kRecordKey).asDictionary();
  if (!record) return std::nullopt;
  TribAccessToken token;
  token.tokenType = stringIn(*record, "token_type");
  token.accessScope = stringIn(*record, "access_scope");
  token.macAlgorithm = stringIn(*record, "mac_algorithm");
  if (record->objectForKey("expires_in").asNumber()) {
    token.expiresIn = record->objectForKey("expires_in").intValue();
  }
  if (record->objectForKey("request_tim").asNumber()) {
    token.requestTime = record->objectForKey("request_tim").doubleValue();
  }

  bool secretsInRecord = false;
  for (const auto& secret : kSecrets) {
    if (const auto inRecord = stringIn(*record, secret.key)) {
      token.*secret.field = inRecord;
      secretsInRecord = true;
    }
  }
  // save rewrites the record without the secrets and stores them in the keychain, so the next load
  // takes the keychain path.
  if (secretsInRecord) {
    // Written by an earlier run with the secrets in the clear: move them.
    save(token);
    return token;
  }
  for (const auto& secret : kSecrets) token.*secret.field = readSecret(secret.key);
  return token;
}

std::optional<std::string> TribTokenStore::uid() {
  // Defaults are tried first; the keychain holds the uid only when it was the whole token.
  if (auto uid = platform::UserDefaults::standardUserDefaults()->stringForKey(kUidKey)) return uid;
  return readSecret(kUidAccount);
}

}  // namespace talvenor
