/*
 * Implements Keychain as whole-file cycles: each call takes the process-wide file lock, resolves
 * the key, and reads every item with readKeychainFile; changes edit that list in memory and
 * rewrite it with writeKeychainFile. Any failed step returns before writing, so the file keeps its
 * items.
 */
#include "platform/security/keychain.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/sandbox.h"
#include "platform/security/keychain_file.h"
#include "platform/security/keychain_key.h"
#include "platform/security/sealed_box.h"

namespace talvenor::platform {

std::string applicationKeychainPath() {
  return searchPathForDirectory(SearchPathDirectory::Library) + "/Keychains/application.keychain";
}

namespace {

// One lock for all keychains of the process: two Keychain objects on the
// same file must not interleave their read-modify-write cycles.
std::mutex& fileLock() {
  static std::mutex lock;
  return lock;
}

// Only these two classes can be encoded and read back, so add refuses any other with errSecParam.
bool isKnownClass(KeychainItemClass itemClass) {
  return itemClass == KeychainItemClass::GenericPassword || itemClass == KeychainItemClass::Key;
}

// Compares every pair, so three items give the pairs (0,1), (0,2) and (1,2).
bool hasDuplicateIdentities(const std::vector<KeychainItem>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (std::size_t j = i + 1; j < items.size(); ++j) {
      if (items[i].sameIdentity(items[j])) return true;
    }
  }
  return false;
}

}  // namespace

OSStatus Keychain::resolveKey(Data* key) const {
  // The device key is looked up on every call, so a changed setting takes effect without reopening
  // the keychain.
  if (!key_) return deviceKeychainKey(key);
  if (key_->size() != kSealedBoxKeySize) return errSecParam;
  *key = *key_;
  return errSecSuccess;
}

OSStatus Keychain::readItems(Data* key, std::vector<KeychainItem>* items) const {
  if (OSStatus status = resolveKey(key); status != errSecSuccess) return status;
  return readKeychainFile(path_, *key, items);
}

OSStatus Keychain::add(const KeychainItem& item) {
  if (!isKnownClass(item.itemClass)) return errSecParam;
  // Held across read and write so no other call can slip an item in between the duplicate check
  // and the rewrite.
  std::lock_guard<std::mutex> guard(fileLock());
  Data key;
  std::vector<KeychainItem> items;
  if (OSStatus status = readItems(&key, &items); status != errSecSuccess) return status;
  const bool duplicate =
      std::any_of(items.begin(), items.end(), [&](const KeychainItem& stored) { return stored.sameIdentity(item); });
  if (duplicate) return errSecDuplicateItem;
  items.push_back(item);
  return writeKeychainFile(path_, key, items);
}

OSStatus Keychain::copyMatching(const KeychainQuery& query, KeychainItem* item) const {
  if (item == nullptr) return errSecParam;
  std::vector<KeychainItem> matches;
  if (OSStatus status = copyAllMatching(query, &matches); status != errSecSuccess) return status;
  *item = std::move(matches.front());
  return errSecSuccess;
}

OSStatus Keychain::copyAllMatching(const KeychainQuery& query, std::vector<KeychainItem>* items) const {
  if (items == nullptr) return errSecParam;
  std::vector<KeychainItem> stored;
  {
    std::lock_guard<std::mutex> guard(fileLock());
    Data key;
    if (OSStatus status = readItems(&key, &stored); status != errSecSuccess) return status;
  }
  items->clear();
  std::copy_if(stored.begin(), stored.end(), std::back_inserter(*items),
               [&](const KeychainItem& candidate) { return query.matches(candidate); });
  return items->empty() ? errSecItemNotFound : errSecSuccess;
}

OSStatus Keychain::update(const KeychainQuery& query, const KeychainChanges& changes) {
  std::lock_guard<std::mutex> guard(fileLock());
  Data key;
  std::vector<KeychainItem> items;
  if (OSStatus status = readItems(&key, &items); status != errSecSuccess) return status;
  bool matched = false;
  for (KeychainItem& item : items) {
    if (!query.matches(item)) continue;
    changes.applyTo(item);
    matched = true;
  }
  if (!matched) return errSecItemNotFound;
  // Checked after all changes so that, for example, setting the same account on two items
  // differing only in account is refused; returning here skips the write and leaves the file
  // unchanged.
  if (hasDuplicateIdentities(items)) return errSecDuplicateItem;
  return writeKeychainFile(path_, key, items);
}

OSStatus Keychain::deleteItems(const KeychainQuery& query) {
  std::lock_guard<std::mutex> guard(fileLock());
  Data key;
  std::vector<KeychainItem> items;
  if (OSStatus status = readItems(&key, &items); status != errSecSuccess) return status;
  const auto removed =
      std::remove_if(items.begin(), items.end(), [&](const KeychainItem& item) { return query.matches(item); });
  // remove_if keeps unmatched items in order at the front; a boundary at end means nothing
  // matched.
  if (removed == items.end()) return errSecItemNotFound;
  items.erase(removed, items.end());
  return writeKeychainFile(path_, key, items);
}

}  // namespace talvenor::platform
