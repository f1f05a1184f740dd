// WireCacheDelegate: what the request engine asks of a download cache —
// whether a stored response may answer a request under its cache policy,
// the stored headers and body for a URL, storing a finished response, and
// clearing the session's entries. WireDownloadCache is the implementation.
//
// Cache policies are bit sets (WireCachePolicy); a storage policy of 0 keeps
// an entry for the session, any other value permanently.
//
// Thread safety: implementations may be called from any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor {

class WireHTTPRequest;

// The bits of a request's cachePolicy.
enum WireCachePolicy : int {
  WireUseDefaultCachePolicy = 0,
  WireDoNotReadFromCacheCachePolicy = 1,
  WireDoNotWriteToCacheCachePolicy = 2,
  WireAskServerIfModifiedWhenStaleCachePolicy = 4,
  WireAskServerIfModifiedCachePolicy = 8,
  WireOnlyLoadIfNotCachedCachePolicy = 16,
  WireDontLoadCachePolicy = 32,
  WireFallbackToCacheIfLoadFailsCachePolicy = 64,
};

// A request's cacheStoragePolicy.
enum WireCacheStoragePolicy : int {
  WireCacheForSessionDurationCacheStoragePolicy = 0,
  WireCachePermanentlyCacheStoragePolicy = 1,
};

class WireCacheDelegate {
 public:
  virtual ~WireCacheDelegate() = default;

  virtual int defaultCachePolicy() const = 0;
  virtual void removeCachedDataForRequest(WireHTTPRequest& request) = 0;
  virtual bool isCachedDataCurrentForRequest(WireHTTPRequest& request) = 0;
  virtual bool canUseCachedDataForRequest(WireHTTPRequest& request) = 0;
  // maxAge in seconds; 0 for none.
  virtual void storeResponseForRequest(WireHTTPRequest& request, double maxAge) = 0;
  virtual platform::DictionaryRef cachedResponseHeadersForURL(const platform::URL& url) = 0;
  virtual std::optional<platform::Data> cachedResponseDataForURL(const platform::URL& url) = 0;
  virtual std::optional<std::string> pathToCachedResponseDataForURL(const platform::URL& url) = 0;
  virtual std::optional<std::string> pathToCachedResponseHeadersForURL(const platform::URL& url) = 0;
  virtual void clearCachedResponsesForStoragePolicy(int storagePolicy) = 0;
};

}  // namespace talvenor
