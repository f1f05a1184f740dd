// The image cache's memory level: decoded images by key, each with a cost,
// under a total cost limit. When the limit (0: none) is exceeded, the
// entries stored longest ago leave first. Nothing outlives the process.
//
// The platform offers no such cache, so this small one stands in for it.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/ui/image.h"

namespace talvenor {

class RemoteImageMemoryCache final {
 public:
  RemoteImageMemoryCache() = default;
  RemoteImageMemoryCache(const RemoteImageMemoryCache&) = delete;
  RemoteImageMemoryCache& operator=(const RemoteImageMemoryCache&) = delete;

  std::string name() const;
  void setName(std::string name);

  // Sum of the costs the cache keeps at most; 0 means no limit.
  std::size_t totalCostLimit() const;
  void setTotalCostLimit(std::size_t limit);
  std::size_t totalCost() const;

  // Stores the image under the key, replacing an earlier entry.
  void setObject(const std::string& key, std::shared_ptr<platform::Image> image, std::size_t cost);
  std::shared_ptr<platform::Image> objectForKey(const std::string& key) const;
  void removeObjectForKey(const std::string& key);
  void removeAllObjects();

 private:
  struct Entry {
    std::string key;
    std::shared_ptr<platform::Image> image;
    std::size_t cost;
  };
  // Drops the oldest entries until the limit holds. REQUIRES: mutex_ held.
  void evictLocked();

  mutable std::mutex mutex_;
  std::string name_;
  std::size_t limit_ = 0;
  std::size_t totalCost_ = 0;
  std::list<Entry> entries_;  // oldest first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace talvenor
