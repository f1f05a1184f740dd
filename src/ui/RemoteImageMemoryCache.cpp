/*
 * Keeps images in a list in storage order, with a hash index from key to list position, so lookup,
 * replacement and removal take constant time and eviction takes from the list front. Storing a key
 * again moves it to the back; reading does not change its place. totalCost_ always equals the sum
 * of the present entries' costs.
 */
#include "ui/RemoteImageMemoryCache.h"

namespace talvenor {

std::string RemoteImageMemoryCache::name() const {
  std::lock_guard lock(mutex_);
  return name_;
}

void RemoteImageMemoryCache::setName(std::string name) {
  std::lock_guard lock(mutex_);
  name_ = std::move(name);
}

std::size_t RemoteImageMemoryCache::totalCostLimit() const {
  std::lock_guard lock(mutex_);
  return limit_;
}

void RemoteImageMemoryCache::setTotalCostLimit(std::size_t limit) {
  std::lock_guard lock(mutex_);
  limit_ = limit;
  // Lowering the limit evicts at once.
  evictLocked();
}

std::size_t RemoteImageMemoryCache::totalCost() const {
  std::lock_guard lock(mutex_);
  return totalCost_;
}

void RemoteImageMemoryCache::setObject(const std::string& key, std::shared_ptr<platform::Image> image,
                                       std::size_t cost) {
  // A null image removes the key instead of storing it.
  if (!image) {
    removeObjectForKey(key);
    return;
  }
  std::lock_guard lock(mutex_);
  if (auto found = index_.find(key); found != index_.end()) {
    totalCost_ -= found->second->cost;
    entries_.erase(found->second);
    index_.erase(found);
  }
  entries_.push_back(Entry{key, std::move(image), cost});
  index_[key] = std::prev(entries_.end());
  totalCost_ += cost;
  evictLocked();
}

std::shared_ptr<platform::Image> RemoteImageMemoryCache::objectForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto found = index_.find(key);
  return found == index_.end() ? nullptr : found->second->image;
}

void RemoteImageMemoryCache::removeObjectForKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto found = index_.find(key);
  if (found == index_.end()) return;
  totalCost_ -= found->second->cost;
  entries_.erase(found->second);
  index_.erase(found);
}

void RemoteImageMemoryCache::removeAllObjects() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  index_.clear();
  totalCost_ = 0;
}

void RemoteImageMemoryCache::evictLocked() {
  // Example: limit 100 with entries of cost 60 then 50 gives a total of 110, so the 60 entry
  // leaves and 50 remains.
  while (limit_ > 0 && totalCost_ > limit_ && !entries_.empty()) {
    totalCost_ -= entries_.front().cost;
    index_.erase(entries_.front().key);
    entries_.pop_front();
  }
}

}  // namespace talvenor
