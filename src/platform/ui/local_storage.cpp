#include "platform/ui/local_storage.h"

namespace talvenor::platform {

LocalStorage& LocalStorage::shared() {
  static LocalStorage storage;
  return storage;
}

std::optional<std::string> LocalStorage::getItem(const std::string& origin, const std::string& key) const {
  auto items = items_.find(origin);
  if (items == items_.end()) return std::nullopt;
  auto item = items->second.find(key);
  if (item == items->second.end()) return std::nullopt;
  return item->second;
}

void LocalStorage::setItem(const std::string& origin, const std::string& key, std::string value) {
  items_[origin][key] = std::move(value);
}

void LocalStorage::removeItem(const std::string& origin, const std::string& key) {
  auto items = items_.find(origin);
  if (items != items_.end()) items->second.erase(key);
}

void LocalStorage::clear(const std::string& origin) { items_.erase(origin); }

}  // namespace talvenor::platform
