/*
 * Keeps a map of items for each origin with a running count of key and value bytes, checked
 * against the quota before every write. setItem works out the new total as the old total minus the
 * replaced item plus the new one, so shrinking a value succeeds even near the quota. An origin
 * entry is made on first write and erased when a refused write leaves it empty; removeItem leaves
 * an emptied origin in place.
 */
#include "platform/ui/local_storage.h"

namespace talvenor::platform {

LocalStorage& LocalStorage::shared() {
  static LocalStorage storage;
  return storage;
}

std::optional<std::string> LocalStorage::getItem(const std::string& origin, const std::string& key) const {
  auto found = origins_.find(origin);
  if (found == origins_.end()) return std::nullopt;
  auto item = found->second.items.find(key);
  if (item == found->second.items.end()) return std::nullopt;
  return item->second;
}

bool LocalStorage::setItem(const std::string& origin, const std::string& key, std::string value) {
  // operator[] makes the origin; the refusal below undoes that when it holds nothing.
  Origin& stored = origins_[origin];
  auto item = stored.items.find(key);
  const std::size_t replaced = item == stored.items.end() ? 0 : key.size() + item->second.size();
  // With 100 bytes stored, replacing key "k" holding "abc" by "abcdef" gives 100 - 4 + 1 + 6 =
  // 103.
  const std::size_t bytes = stored.bytes - replaced + key.size() + value.size();
  const bool added = item == stored.items.end();
  // The item count limits only new keys; replacing a value still works at 10000 items.
  if (bytes > kMaximumBytes || (added && stored.items.size() >= kMaximumItems)) {
    if (stored.items.empty()) origins_.erase(origin);
    return false;
  }
  stored.bytes = bytes;
  if (added) {
    stored.items.emplace(key, std::move(value));
  } else {
    item->second = std::move(value);
  }
  return true;
}

void LocalStorage::removeItem(const std::string& origin, const std::string& key) {
  auto found = origins_.find(origin);
  if (found == origins_.end()) return;
  auto item = found->second.items.find(key);
  if (item == found->second.items.end()) return;
  // Subtracts exactly the key and value sizes that setItem added.
  found->second.bytes -= key.size() + item->second.size();
  found->second.items.erase(item);
}

// Drops the origin entry, items and byte count together.
void LocalStorage::clear(const std::string& origin) { origins_.erase(origin); }

}  // namespace talvenor::platform
