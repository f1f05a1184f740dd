/*
 * Keeps credentials in a vector of entries, one per protection space, each mapping user names to
 * credentials and naming at most one default user. Every public member takes the mutex and goes
 * through find, a linear search by space equality. A stored credential must have a user and a
 * persistence other than None, and an entry is dropped when its last credential is removed.
 */
#include "platform/net/url_credential_storage.h"

#include <strings.h>

#include <algorithm>

namespace talvenor::platform {

// Host names compare without regard to case, so "Example.org" and "example.org" are one space;
// every other field, realm included, must match exactly.
bool URLProtectionSpace::operator==(const URLProtectionSpace& other) const {
  return strcasecmp(host_.c_str(), other.host_.c_str()) == 0 && port_ == other.port_ &&
         protocol_ == other.protocol_ && isProxy_ == other.isProxy_ && realm_ == other.realm_ &&
         method_ == other.method_;
}

URLCredentialStorage& URLCredentialStorage::sharedCredentialStorage() {
  static URLCredentialStorage* storage = new URLCredentialStorage();  // lives until the process ends
  return *storage;
}

// Callers hold mutex_; the returned pointer points into entries_ and is good only until that
// vector changes.
URLCredentialStorage::Entry* URLCredentialStorage::find(const URLProtectionSpace& space) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.space == space; });
  return it == entries_.end() ? nullptr : &*it;
}

const URLCredentialStorage::Entry* URLCredentialStorage::find(const URLProtectionSpace& space) const {
  // Shares the non-const lookup; nothing is changed through it.
  return const_cast<URLCredentialStorage*>(this)->find(space);
}

std::map<std::string, URLCredentialRef> URLCredentialStorage::credentialsForProtectionSpace(
    const URLProtectionSpace& space) const {
  std::lock_guard lock(mutex_);
  const Entry* entry = find(space);
  return entry ? entry->credentials : std::map<std::string, URLCredentialRef>{};
}

void URLCredentialStorage::setCredential(const URLCredentialRef& credential, const URLProtectionSpace& space) {
  if (!credential || !credential->user() || credential->persistence() == URLCredentialPersistence::None) return;
  std::lock_guard lock(mutex_);
  Entry* entry = find(space);
  if (!entry) {
    entries_.push_back(Entry{space, {}, {}, false});
    entry = &entries_.back();
  }
  // A second credential for the same user replaces the first in place and leaves the entry's
  // default as it was.
  entry->credentials[*credential->user()] = credential;
  if (!entry->hasDefault) {
    entry->defaultUser = *credential->user();
    entry->hasDefault = true;
  }
}

void URLCredentialStorage::setDefaultCredential(const URLCredentialRef& credential, const URLProtectionSpace& space) {
  setCredential(credential, space);
  // The checks repeat because setCredential returns silently; when they pass, setCredential has
  // just stored the entry that find looks up here.
  if (!credential || !credential->user() || credential->persistence() == URLCredentialPersistence::None) return;
  std::lock_guard lock(mutex_);
  Entry* entry = find(space);
  entry->defaultUser = *credential->user();
  entry->hasDefault = true;
}

URLCredentialRef URLCredentialStorage::defaultCredentialForProtectionSpace(const URLProtectionSpace& space) const {
  std::lock_guard lock(mutex_);
  const Entry* entry = find(space);
  if (!entry || !entry->hasDefault) return nullptr;
  // nullptr when the space has no default, as after its default user's credential was removed.
  auto it = entry->credentials.find(entry->defaultUser);
  return it == entry->credentials.end() ? nullptr : it->second;
}

void URLCredentialStorage::removeCredential(const URLCredentialRef& credential, const URLProtectionSpace& space) {
  if (!credential || !credential->user()) return;
  std::lock_guard lock(mutex_);
  Entry* entry = find(space);
  if (!entry) return;
  entry->credentials.erase(*credential->user());
  // Removing the default leaves no default even if other users remain; the next setCredential then
  // makes its user the default.
  if (entry->hasDefault && entry->defaultUser == *credential->user()) entry->hasDefault = false;
  if (entry->credentials.empty()) {
    // Erased by space, not through the entry pointer; no entry is kept once it has no credentials.
    std::erase_if(entries_, [&](const Entry& e) { return e.space == space; });
  }
}

std::vector<URLProtectionSpace> URLCredentialStorage::allProtectionSpaces() const {
  std::lock_guard lock(mutex_);
  std::vector<URLProtectionSpace> out;
  for (const auto& entry : entries_) out.push_back(entry.space);
  return out;
}

void URLCredentialStorage::removeAllCredentials() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace talvenor::platform
