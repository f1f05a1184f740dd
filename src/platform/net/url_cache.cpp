/*
 * Keeps cached responses in memory, in insertion order, keyed by the request URL's absolute
 * string, with one process-wide shared instance guarded by its own mutex. Storing replaces any
 * entry with the same key, then evicts the oldest entries until usage fits the memory capacity.
 * Disk capacity is kept and returned but takes no part in eviction. isCachedResponseFresh decides
 * from the Cache-Control, Date and Expires headers whether an HTTP response may still be used.
 */
#include "platform/net/url_cache.h"

#include <strings.h>

#include <cstdlib>
#include <ctime>

namespace talvenor::platform {
namespace {

std::mutex sharedMutex;
// Never deleted, so the shared cache outlives static destruction.
std::shared_ptr<URLCache>* sharedCache = nullptr;  // guarded by sharedMutex; lives until the process ends

std::string keyFor(const URLRequest& request) {
  return request.url() ? request.url()->absoluteString() : std::string();
}

// Counts 512 bytes on top of the data; for example, a 1000-byte body counts as 1512.
std::size_t sizeOf(const CachedURLResponse& response) { return response.data().size() + 512; }

std::optional<double> httpDate(const std::string& text) {
  std::tm parts{};
  // The trailing zone name isn't read, and timegm takes the fields as UTC.
  if (!strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S", &parts)) return std::nullopt;
  return static_cast<double>(timegm(&parts));
}

}  // namespace

URLCache::URLCache(std::size_t memoryCapacity, std::size_t diskCapacity, std::string diskPath)
    : memoryCapacity_(memoryCapacity), diskCapacity_(diskCapacity), diskPath_(std::move(diskPath)) {}

std::shared_ptr<URLCache> URLCache::sharedURLCache() {
  std::lock_guard lock(sharedMutex);
  // 4 << 20 is 4 MiB of memory and 20 << 20 is 20 MiB of disk; the default is made only if nothing
  // was ever set.
  if (!sharedCache) sharedCache = new std::shared_ptr<URLCache>(std::make_shared<URLCache>(4 << 20, 20 << 20));
  return *sharedCache;
}

void URLCache::setSharedURLCache(std::shared_ptr<URLCache> cache) {
  std::lock_guard lock(sharedMutex);
  // A null cache set here is returned as is by sharedURLCache, because the holder then already
  // exists.
  if (!sharedCache) sharedCache = new std::shared_ptr<URLCache>();
  *sharedCache = std::move(cache);
}

CachedURLResponseRef URLCache::cachedResponseForRequest(const URLRequest& request) {
  std::lock_guard lock(mutex_);
  std::string key = keyFor(request);
  // A linear scan; reads do not move an entry, so eviction order stays the storing order.
  for (const auto& entry : entries_) {
    if (entry.key == key) return entry.response;
  }
  return nullptr;
}

void URLCache::storeCachedResponse(const CachedURLResponseRef& response, const URLRequest& request) {
  if (!response || response->storagePolicy() == URLCacheStoragePolicy::NotAllowed) return;
  std::string key = keyFor(request);
  if (key.empty()) return;
  std::lock_guard lock(mutex_);
  // Responses above a twentieth of the memory capacity are not stored; at 4 MiB the limit is
  // 209715, so bodies over 209203 bytes are skipped.
  if (sizeOf(*response) > memoryCapacity_ / 20) return;
  // The old entry for the key goes first, so usage isn't counted twice and the new one lands at
  // the back.
  std::erase_if(entries_, [&](const Entry& entry) {
    if (entry.key != key) return false;
    usage_ -= sizeOf(*entry.response);
    return true;
  });
  entries_.push_back({key, response});
  usage_ += sizeOf(*response);
  trimLocked();
}

void URLCache::removeCachedResponseForRequest(const URLRequest& request) {
  std::string key = keyFor(request);
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry& entry) {
    if (entry.key != key) return false;
    usage_ -= sizeOf(*entry.response);
    return true;
  });
}

void URLCache::removeAllCachedResponses() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  usage_ = 0;
}

void URLCache::trimLocked() {
  // Evicts from the front, that is, the entries stored longest ago.
  while (usage_ > memoryCapacity_ && !entries_.empty()) {
    usage_ -= sizeOf(*entries_.front().response);
    entries_.pop_front();
  }
}

std::size_t URLCache::memoryCapacity() const {
  std::lock_guard lock(mutex_);
  return memoryCapacity_;
}

void URLCache::setMemoryCapacity(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  memoryCapacity_ = bytes;
  trimLocked();
}

std::size_t URLCache::diskCapacity() const {
  std::lock_guard lock(mutex_);
  return diskCapacity_;
}

void URLCache::setDiskCapacity(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  diskCapacity_ = bytes;
}

std::size_t URLCache::currentMemoryUsage() const {
  std::lock_guard lock(mutex_);
  return usage_;
}

bool isCachedResponseFresh(const CachedURLResponse& cached, double now) {
  auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(cached.response());
  if (!http) return true;  // not an HTTP answer (a subclass made it up)
  auto control = http->valueForHTTPHeaderField("Cache-Control");
  if (control) {
    std::string lowered;
    for (char c : *control) lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Plain substring search, so "no-cache" anywhere in the lower-cased value makes the response
    // stale.
    if (lowered.find("no-cache") != std::string::npos || lowered.find("no-store") != std::string::npos) return false;
    auto at = lowered.find("max-age=");
    if (at != std::string::npos) {
      // For example, max-age=60 with a Date 30 s before now is fresh; a missing or unreadable Date
      // makes it stale.
      double maxAge = std::atof(lowered.c_str() + at + 8);
      auto date = http->valueForHTTPHeaderField("Date");
      std::optional<double> sent = date ? httpDate(*date) : std::nullopt;
      return sent && now - *sent < maxAge;
    }
  }
  // Reached only when Cache-Control has no max-age.
  if (auto expires = http->valueForHTTPHeaderField("Expires")) {
    auto when = httpDate(*expires);
    return when && *when > now;
  }
  // No freshness information at all counts as stale.
  return false;
}

}  // namespace talvenor::platform
