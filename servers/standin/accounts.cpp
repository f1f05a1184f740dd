/*
 * Keeps name-registered accounts with their digests and key-made accounts in two maps under one
 * mutex, numbering both from one counter that starts at 1001.
 */
#include "standin/accounts.h"

#include "platform/security/digest.h"

namespace talvenor::standin {

std::string Accounts::passwordDigest(const std::string& password) {
  return platform::digestHex(platform::DigestAlgorithm::MD5, password, platform::HexCase::Upper);
}

std::optional<Account> Accounts::registerAccount(const std::string& userName, const std::string& digest,
                                                 const std::string& email) {
  std::lock_guard lock(mutex_);
  if (auto found = byName_.find(userName); found != byName_.end()) {
    // The same name with another digest is refused; the same digest returns the stored account
    // without taking a new id.
    if (found->second.digest != digest) return std::nullopt;
    return found->second.account;
  }
  Entry entry{Account{std::to_string(nextId_++), userName, email}, digest};
  byName_.emplace(userName, entry);
  return entry.account;
}

std::optional<Account> Accounts::login(const std::string& userName, const std::string& digest) const {
  std::lock_guard lock(mutex_);
  auto found = byName_.find(userName);
  if (found == byName_.end() || found->second.digest != digest) return std::nullopt;
  return found->second.account;
}

std::optional<Account> Accounts::signInWithKey(const std::string& key, const std::string& userName) {
  if (key.empty()) return std::nullopt;
  std::lock_guard lock(mutex_);
  // try_emplace makes an entry only for a new key, so a later sign-in under another name keeps the
  // first name and id.
  auto [found, made] = byKey_.try_emplace(key);
  if (made) found->second = Account{std::to_string(nextId_++), userName, ""};
  return found->second;
}

}  // namespace talvenor::standin
