// The accounts the stand-in knows: made by the question-bank service's
// registration and by the administration service's older sign-up, and
// checked by the two login services; and the accounts of social-platform
// sign-ins, made at the first sign-in with a platform's user id (the
// "key") and found by it afterwards.
//
// Each account keeps its id, its name, its e-mail address and the digest
// the login services compare against: the MD5 of the password's UTF-8
// bytes in 32 upper-case hexadecimal digits, which is what the clients
// send when they log in. The plain password is never kept.
//
// Thread safety: every method may be called from any thread at once.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace talvenor::standin {

struct Account {
  std::string id;
  std::string userName;
  std::string email;
};

class Accounts final {
 public:
  // The upper-case MD5 of the text, as the login services expect it.
  static std::string passwordDigest(const std::string& password);

  // Registers the name with that password digest. A repeated registration
  // with the same digest (a reply that got lost) answers the same account;
  // a name already registered with another digest is refused (nullopt).
  std::optional<Account> registerAccount(const std::string& userName, const std::string& digest,
                                         const std::string& email = "");
  // The account when the name is registered with exactly that digest.
  std::optional<Account> login(const std::string& userName, const std::string& digest) const;
  // The account of a social-platform key; made with the name at the first
  // sign-in with that key. nullopt for an empty key.
  std::optional<Account> signInWithKey(const std::string& key, const std::string& userName);

 private:
  struct Entry {
    Account account;
    std::string digest;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Entry> byName_;
  std::map<std::string, Account> byKey_;
  long nextId_ = 1001;
};

}  // namespace talvenor::standin
