// The URL cache: responses kept for requests, consulted by URL loading as
// the request's cache policy says, and filled with the responses its
// clients agree to cache. One shared instance serves the process; a
// program may install its own (a subclass can answer chosen requests from
// elsewhere).
//
// Entries live in memory, within the memory capacity (oldest dropped
// first). The disk capacity is recorded but nothing is written to disk.
//
// Thread safety: every member may be called from any thread; subclasses
// must keep that promise.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/url_request.h"
#include "platform/net/url_response.h"

namespace talvenor::platform {

class URLCache {
 public:
  URLCache(std::size_t memoryCapacity, std::size_t diskCapacity, std::string diskPath = {});
  virtual ~URLCache() = default;
  URLCache(const URLCache&) = delete;
  URLCache& operator=(const URLCache&) = delete;

  // The process's cache (4 MB in memory, 20 MB on disk unless replaced).
  static std::shared_ptr<URLCache> sharedURLCache();
  static void setSharedURLCache(std::shared_ptr<URLCache> cache);

  // The entry for the request's URL, or nullptr.
  virtual CachedURLResponseRef cachedResponseForRequest(const URLRequest& request);
  // Keeps the response for the request unless its storage policy forbids
  // it or it is larger than a twentieth of the memory capacity.
  virtual void storeCachedResponse(const CachedURLResponseRef& response, const URLRequest& request);
  virtual void removeCachedResponseForRequest(const URLRequest& request);
  virtual void removeAllCachedResponses();

  std::size_t memoryCapacity() const;
  void setMemoryCapacity(std::size_t bytes);
  std::size_t diskCapacity() const;
  void setDiskCapacity(std::size_t bytes);
  std::size_t currentMemoryUsage() const;
  std::size_t currentDiskUsage() const { return 0; }

 private:
  struct Entry {
    std::string key;
    CachedURLResponseRef response;
  };
  void trimLocked();

  mutable std::mutex mutex_;
  std::size_t memoryCapacity_;
  std::size_t diskCapacity_;
  std::string diskPath_;
  std::list<Entry> entries_;  // oldest first
  std::size_t usage_ = 0;
};

// Whether a cached response may be used without asking the server: its
// "Cache-Control: max-age" or "Expires" says it is still fresh.
bool isCachedResponseFresh(const CachedURLResponse& cached, double now);

}  // namespace talvenor::platform
