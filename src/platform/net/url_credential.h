// A credential: a user name and password kept for a time (none, the
// session, permanently), or the acceptance of a server's trust.
//
// Thread safety: immutable after creation; may be shared.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/security/trust.h"

namespace talvenor::platform {

enum class URLCredentialPersistence { None = 0, ForSession = 1, Permanent = 2, Synchronizable = 3 };

class URLCredential final {
 public:
  static std::shared_ptr<const URLCredential> credentialWithUser(std::string user, std::string password,
                                                                 URLCredentialPersistence persistence) {
    auto credential = std::shared_ptr<URLCredential>(new URLCredential());
    credential->user_ = std::move(user);
    credential->password_ = std::move(password);
    credential->persistence_ = persistence;
    return credential;
  }
  // Accepting this trust for the connection it came from.
  static std::shared_ptr<const URLCredential> credentialForTrust(std::shared_ptr<Trust> trust) {
    auto credential = std::shared_ptr<URLCredential>(new URLCredential());
    credential->trust_ = std::move(trust);
    return credential;
  }

  const std::optional<std::string>& user() const { return user_; }
  const std::optional<std::string>& password() const { return password_; }
  bool hasPassword() const { return password_.has_value(); }
  URLCredentialPersistence persistence() const { return persistence_; }
  const std::shared_ptr<Trust>& trust() const { return trust_; }

  bool operator==(const URLCredential& other) const {
    return user_ == other.user_ && password_ == other.password_ && trust_ == other.trust_;
  }

 private:
  URLCredential() = default;
  std::optional<std::string> user_;
  std::optional<std::string> password_;
  URLCredentialPersistence persistence_ = URLCredentialPersistence::None;
  std::shared_ptr<Trust> trust_;
};

using URLCredentialRef = std::shared_ptr<const URLCredential>;

}  // namespace talvenor::platform
