// The keychain stand-in: generic-password and key items kept in one file
// that only the owner may read or write (mode 0600). Every call reads the
// file and every change rewrites it whole, so a keychain reopened at the
// same path, or a second Keychain object on it, sees the same items.
//
// The file's contents are enciphered and authenticated (AES-256-GCM) with
// the device key (keychain_key.h) unless a key is given, so a copy of the
// file alone reveals no secret, and an altered file reads as errSecDecode.
// The application's own keychain lies at applicationKeychainPath().
//
// Thread safety: every method may be called from any thread at once; calls
// on keychains of the same process are serialized.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/security/keychain_item.h"
#include "platform/security/security_status.h"

namespace talvenor::platform {

// The application's own keychain file: "Keychains/application.keychain"
// in the Library folder of the current sandbox (not in Caches, which the
// system may empty, nor in Documents, which the user sees).
std::string applicationKeychainPath();

class Keychain final {
 public:
  // Nothing is read or created until the first call. Enciphered with the
  // device key, which is looked up at each call.
  explicit Keychain(std::string path) : path_(std::move(path)) {}
  // Enciphered with `key` (kSealedBoxKeySize bytes; any other size makes
  // every call answer errSecParam).
  Keychain(std::string path, Data key) : path_(std::move(path)), key_(std::move(key)) {}

  Keychain(const Keychain&) = delete;
  Keychain& operator=(const Keychain&) = delete;

  const std::string& path() const { return path_; }

  // Adds the item. errSecDuplicateItem when an item with the same identity
  // (see KeychainItem) exists.
  OSStatus add(const KeychainItem& item);

  // The first matching item, in the order items were added.
  // errSecItemNotFound when none matches.
  OSStatus copyMatching(const KeychainQuery& query, KeychainItem* item) const;

  // Every matching item, in the order they were added.
  // errSecItemNotFound when none matches.
  OSStatus copyAllMatching(const KeychainQuery& query, std::vector<KeychainItem>* items) const;

  // Applies the changes to every matching item. errSecItemNotFound when
  // none matches; errSecDuplicateItem (and nothing changed) when the
  // changes would give two items the same identity.
  OSStatus update(const KeychainQuery& query, const KeychainChanges& changes);

  // Removes every matching item. errSecItemNotFound when none matches.
  OSStatus deleteItems(const KeychainQuery& query);

  // Besides the results above, every call may answer errSecIO when the
  // file cannot be read or written, errSecDecode when it is not a
  // keychain file readable with the key (which is then left untouched),
  // and the device key's own failures (deviceKeychainKey).

 private:
  OSStatus resolveKey(Data* key) const;
  // The key and every item. REQUIRES: the file lock is held.
  OSStatus readItems(Data* key, std::vector<KeychainItem>* items) const;

  std::string path_;
  std::optional<Data> key_;  // unset: the device key
};

}  // namespace talvenor::platform
