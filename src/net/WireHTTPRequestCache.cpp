// WireHTTPRequest: the download cache — answering from a stored response
// when the cache policy allows, asking the server whether a stale entry
// changed, and storing a finished response.
#include <cstdlib>
#include <mutex>

#include "net/WireCacheDelegate.h"
#include "net/WireConnectionPool.h"
#include "net/WireContentType.h"
#include "net/WireHTTPRequest.h"

namespace talvenor {

// Returns true only when the request was answered from the cache. False means the request goes to
// the network, perhaps carrying conditional headers added here.
bool WireHTTPRequest::consultDownloadCache() {
  auto cache = downloadCache();
  if (!cache) return false;
  // The default policy is replaced by the cache's own before the cache is asked.
  if (cachePolicy() == WireUseDefaultCachePolicy) setCachePolicy(cache->defaultCachePolicy());
  if (cache->canUseCachedDataForRequest(*this)) {
    useDataFromCache();
    return true;
  }
  // If either revalidating bit is set, the stored validators are sent so the server can confirm
  // the entry. For example, a stored Etag of "abc" becomes "If-None-Match: abc".
  const int revalidating = WireAskServerIfModifiedWhenStaleCachePolicy | WireAskServerIfModifiedCachePolicy;
  if ((cachePolicy() & revalidating) != 0 && url_) {
    if (auto stored = cache->cachedResponseHeadersForURL(*url_)) {
      if (auto etag = stored->objectForKey("Etag"); etag.isString()) {
        addRequestHeader("If-None-Match", etag.stringValue());
      }
      if (auto modified = stored->objectForKey("Last-Modified"); modified.isString()) {
        addRequestHeader("If-Modified-Since", modified.stringValue());
      }
    }
  }
  return false;
}

bool WireHTTPRequest::cacheCanServe(int requiredBit) {
  auto cache = downloadCache();
  if (!cache) return false;
  // A requiredBit of 0 skips the policy check; otherwise the policy must contain that bit.
  if (requiredBit != 0 && (cachePolicy() & requiredBit) == 0) return false;
  return cache->canUseCachedDataForRequest(*this);
}

// When there is a main request, the results are written into it and both requests finish.
// Otherwise this request is its own target.
void WireHTTPRequest::useDataFromCache() {
  auto cache = downloadCache();
  auto target = mainRequest();
  const bool isHEADCompanion = target != nullptr;
  if (!target) target = self();

  platform::DictionaryRef headers;
  std::optional<std::string> bodyPath;
  if (cache && url_) {
    headers = cache->cachedResponseHeadersForURL(*url_);
    bodyPath = cache->pathToCachedResponseDataForURL(*url_);
  }
  // Headers and body are used only if both are stored. Without them the target is still marked
  // complete below, but with no cached data.
  if (headers && bodyPath) {
    responseStatusCode_ = 200;
    target->responseStatusCode_ = 200;
    didUseCachedResponse_ = true;
    target->didUseCachedResponse_ = true;
    target->responseHeaders_.store(headers);
    // With a download destination, the target is pointed at the cached file; otherwise the cached
    // bytes are loaded into memory.
    if (!target->downloadDestinationPath().empty()) {
      target->setDownloadDestinationPath(*bodyPath);
    } else if (auto body = cache->cachedResponseDataForURL(*url_)) {
      target->rawResponseData_.store(std::make_shared<platform::Data>(std::move(*body)));
    }
    const auto length = headers->objectForKey("Content-Length");
    const std::uint64_t contentLength =
        length.isString() ? std::strtoull(length.stringValue().c_str(), nullptr, 10) : 0;
    target->contentLength_ = contentLength;
    target->totalBytesRead_ = contentLength;
    // The default encoding stays unless parseMimeType finds one in Content-Type.
    std::uint32_t encoding = target->defaultResponseEncoding_;
    const auto contentType = headers->objectForKey("Content-Type");
    if (contentType.isString()) parseMimeType(nullptr, &encoding, contentType.stringValue());
    target->responseEncoding_ = encoding;
    target->applyResponseCookies(headers);
  }

  target->complete_ = true;
  target->downloadComplete_ = true;
  // originalURL_ is recorded only when no redirect has happened.
  if (target->redirectCount_ == 0) target->originalURL_.store(target->url());
  target->updateProgressIndicators();
  target->requestFinished();
  target->markAsFinished();
  if (isHEADCompanion) {
    complete_ = true;
    markAsFinished();
  }
}

void WireHTTPRequest::storeResponseInCache() {
  if (auto cache = downloadCache()) {
    cache->storeResponseForRequest(*this, secondsToCache());
  }
}

void WireHTTPRequest::releaseStreamAnsweredFromCache() {
  // The request is finished, so no later stream event would close the
  // exchange; the connection is not reused since the rest of the answer
  // was never read.
  {
    // The connection is detached from this request and removed from the shared pool while holding
    // the pool's lock. The read stream is destroyed only after that.
    std::lock_guard lock(WireConnectionPool::connectionsLock());
    unscheduleReadStream();
    if (connectionInfo_) {
      connectionInfo_->request.reset();
      WireConnectionPool::shared().remove(connectionInfo_);
      connectionInfo_.reset();
    }
  }
  connectionCanBeReused_ = false;
  destroyReadStream();
}

}  // namespace talvenor
