#include "net/WireConnectionPool.h"

#include <algorithm>

namespace talvenor {

WireConnectionPool& WireConnectionPool::shared() {
  // Lives until the process ends: streams in it may still be closing while
  // other static objects go away.
  static auto* pool = new WireConnectionPool();
  return *pool;
}

std::recursive_mutex& WireConnectionPool::connectionsLock() {
  static auto* lock = new std::recursive_mutex();
  return *lock;
}

void WireConnectionPool::remove(const std::shared_ptr<WireConnectionRecord>& record) {
  records_.erase(std::remove(records_.begin(), records_.end(), record), records_.end());
}

std::shared_ptr<WireConnectionRecord> WireConnectionPool::lastIdleMatch(const std::string& host,
                                                                        const std::string& scheme, int port) const {
  std::shared_ptr<WireConnectionRecord> found;
  for (const auto& record : records_) {
    if (!record->request && record->matches(host, scheme, port)) found = record;
  }
  return found;
}

void WireConnectionPool::expire(platform::Date now) {
  std::vector<std::shared_ptr<WireConnectionRecord>> kept;
  for (auto& record : records_) {
    // A record that never had a keep-alive time set counts as expired.
    const bool over = !record->expires || *record->expires <= now;
    if (!record->request && over) {
      if (record->stream) record->stream->close();
    } else {
      kept.push_back(record);
    }
  }
  records_.swap(kept);
}

}  // namespace talvenor
