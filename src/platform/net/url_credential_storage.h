// The shared credential store: credentials by protection space, with one
// default per space. Credentials with no persistence are not stored;
// session and permanent ones are kept for the life of the process.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/url_credential.h"
#include "platform/net/url_protection_space.h"

namespace talvenor::platform {

class URLCredentialStorage final {
 public:
  static URLCredentialStorage& sharedCredentialStorage();

  URLCredentialStorage() = default;
  URLCredentialStorage(const URLCredentialStorage&) = delete;
  URLCredentialStorage& operator=(const URLCredentialStorage&) = delete;

  // The space's credentials by user name.
  std::map<std::string, URLCredentialRef> credentialsForProtectionSpace(const URLProtectionSpace& space) const;
  // Stores the credential; the first one stored for a space becomes its
  // default.
  void setCredential(const URLCredentialRef& credential, const URLProtectionSpace& space);
  void setDefaultCredential(const URLCredentialRef& credential, const URLProtectionSpace& space);
  URLCredentialRef defaultCredentialForProtectionSpace(const URLProtectionSpace& space) const;
  void removeCredential(const URLCredentialRef& credential, const URLProtectionSpace& space);
  // Every space with stored credentials.
  std::vector<URLProtectionSpace> allProtectionSpaces() const;
  void removeAllCredentials();

 private:
  struct Entry {
    URLProtectionSpace space;
    std::map<std::string, URLCredentialRef> credentials;
    std::string defaultUser;
    bool hasDefault = false;
  };
  Entry* find(const URLProtectionSpace& space);
  const Entry* find(const URLProtectionSpace& space) const;

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace talvenor::platform
