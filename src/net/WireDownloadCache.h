// WireDownloadCache: the request engine's on-disk HTTP response cache. It
// stores the body and the headers of successful responses under a key made
// from the URL, in a "SessionStore" folder (emptied whenever the storage
// path is set) or a "PermanentStore" folder; decides whether a stored
// response may stand in for a new request under the request's cache
// policy; and answers freshness from the stored caching headers.
//
// Thread safety: every operation holds the cache's recursive access lock,
// so the network thread and the main thread may use one cache together.
// Folder failures raise platform::Exception with the lock released.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "net/WireCacheDelegate.h"
#include "platform/foundation/date_formatter.h"

namespace talvenor {

class WireDownloadCache final : public WireCacheDelegate {
 public:
  // Respects caching headers, default policy 4, no storage path.
  WireDownloadCache();
  // The process-wide cache, stored in "WireHTTPRequestCache" inside the
  // user's caches folder (made on the first call).
  static std::shared_ptr<WireDownloadCache> sharedCache();

  // ---- Settings ----
  std::optional<std::string> storagePath() const;
  // Clears the old path's session folder, makes the new path with its two
  // folders and clears its session folder. Throws "FileExistsAtCachePath"
  // when a file stands where a folder should be, or
  // "FailedToCreateCacheDirectory".
  void setStoragePath(const std::string& path);
  int defaultCachePolicy() const override;
  // 0 stores 4.
  void setDefaultCachePolicy(int policy);
  bool shouldRespectCacheControlHeaders() const { return shouldRespectCacheControlHeaders_; }
  void setShouldRespectCacheControlHeaders(bool on) { shouldRespectCacheControlHeaders_ = on; }
  std::recursive_mutex& accessLock() const { return accessLock_; }

  // ---- Storing and finding ----
  void storeResponseForRequest(WireHTTPRequest& request, double maxAge) override;
  platform::DictionaryRef cachedResponseHeadersForURL(const platform::URL& url) override;
  std::optional<platform::Data> cachedResponseDataForURL(const platform::URL& url) override;
  // Looks in the session folder first, then in the permanent one.
  std::optional<std::string> pathToCachedResponseDataForURL(const platform::URL& url) override;
  std::optional<std::string> pathToCachedResponseHeadersForURL(const platform::URL& url) override;
  // Where the request's response would be stored, by its storage policy.
  std::optional<std::string> pathToStoreCachedResponseDataForRequest(WireHTTPRequest& request);
  std::optional<std::string> pathToStoreCachedResponseHeadersForRequest(WireHTTPRequest& request);
  // Deletes the stored headers and body, only when both exist.
  void removeCachedDataForRequest(WireHTTPRequest& request) override;
  // Deletes every entry of one storage policy's folder. Throws
  // "FailedToTraverseCacheDirectory" or "FailedToRemoveCacheFile".
  void clearCachedResponsesForStoragePolicy(int storagePolicy) override;

  // ---- Decisions ----
  bool isCachedDataCurrentForRequest(WireHTTPRequest& request) override;
  bool canUseCachedDataForRequest(WireHTTPRequest& request) override;
  // No when "Cache-Control" is exactly "no-cache" or "no-store", or
  // "Pragma" is exactly "no-cache" (compared in lower case).
  static bool serverAllowsResponseCachingForRequest(const WireHTTPRequest& request);
  // MD5 of the URL (less one trailing "/") as 32 upper-case hex digits.
  static std::string keyForURL(const platform::URL& url);
  // "EEE, dd MMM yyyy HH:mm:ss 'GMT'" in en_US_POSIX and GMT; one per
  // thread.
  static const platform::DateFormatter& rfc1123DateFormatter();

 private:
  // The entry's file in the folder for a storage policy.
  std::optional<std::string> storeFolder(int storagePolicy) const;
  std::optional<std::string> pathInStores(const std::string& fileName);

  mutable std::recursive_mutex accessLock_;
  std::optional<std::string> storagePath_;  // guarded by accessLock_
  int defaultCachePolicy_ = WireAskServerIfModifiedWhenStaleCachePolicy;  // guarded by accessLock_
  std::atomic<bool> shouldRespectCacheControlHeaders_{true};
};

}  // namespace talvenor
