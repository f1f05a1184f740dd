// WireDownloadCache: folders, storing, lookups and the policy decisions.
#include "net/WireDownloadCache.h"

#include <cctype>
#include <cstdlib>

#include "net/WireHTTPDates.h"
#include "net/WireHTTPRequest.h"
#include "platform/foundation/error.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/format.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/text.h"
#include "platform/security/digest.h"

namespace talvenor {

namespace {

// The two folders under the storage path: session-duration entries go in the first, entries of
// every other storage policy in the second.
constexpr const char* kSessionStore = "SessionStore";
constexpr const char* kPermanentStore = "PermanentStore";
// Header files are named <key>.cachedheaders and sit beside the body file <key>.<extension>.
constexpr const char* kHeadersExtension = "cachedheaders";
// Stamped into each stored header set with the time of storing; max-age freshness is measured from
// this date.
constexpr const char* kFetchDateHeader = "X-WireHTTPRequest-Fetch-date";

// Header names compare without regard to case, as HTTP has them.
std::optional<std::string> findHeader(const platform::DictionaryRef& headers, const std::string& name) {
  if (!headers) return std::nullopt;
  // The exact spelling is tried first and only then every key is scanned, so "etag" still finds a
  // stored "ETag"; the first case-insensitive match wins.
  if (headers->containsKey(name)) return headers->objectForKey(name).stringValue();
  for (const auto& key : headers->allKeys()) {
    if (platform::caseInsensitiveCompare(key, name) == 0) return headers->objectForKey(key).stringValue();
  }
  return std::nullopt;
}

std::string headerValue(const platform::DictionaryRef& headers, const std::string& name) {
  // An absent header reads as "", so callers that must tell absence from an empty value use
  // hasHeader.
  return findHeader(headers, name).value_or("");
}

bool hasHeader(const platform::DictionaryRef& headers, const std::string& name) {
  return findHeader(headers, name).has_value();
}

// Removes the header under any spelling of its name.
void removeHeader(const platform::DictionaryRef& headers, const std::string& name) {
  // Every key is checked, so "Expires" and "expires" would both be removed.
  for (const auto& key : headers->allKeys()) {
    if (platform::caseInsensitiveCompare(key, name) == 0) headers->removeObjectForKey(key);
  }
}

// The number after "max-age=" in a lower-cased Cache-Control value.
std::optional<double> maxAgeIn(const std::string& cacheControl) {
  // Takes the first "max-age", allows spaces around '=' and reads the number with strtod: "public,
  // max-age = 3600" gives 3600, while "max-age" with no '=' or no digits gives nothing.
  const auto at = cacheControl.find("max-age");
  if (at == std::string::npos) return std::nullopt;
  std::size_t i = at + 7;
  while (i < cacheControl.size() && cacheControl[i] == ' ') ++i;
  if (i >= cacheControl.size() || cacheControl[i] != '=') return std::nullopt;
  ++i;
  while (i < cacheControl.size() && cacheControl[i] == ' ') ++i;
  const char* start = cacheControl.c_str() + i;
  char* end = nullptr;
  const double seconds = std::strtod(start, &end);
  if (end == start) return std::nullopt;
  return seconds;
}

// The body file's extension: the URL path's, or "html".
std::string bodyExtension(const platform::URL& url) {
  // E.g. "/img/logo.png" gives "png" and "/index" gives "html", so the body file name depends on
  // the URL path as well as on the key.
  std::string extension = platform::pathExtension(url.path());
  return extension.empty() ? "html" : extension;
}

}  // namespace

WireDownloadCache::WireDownloadCache() = default;

std::shared_ptr<WireDownloadCache> WireDownloadCache::sharedCache() {
  // Built once on first use. If setStoragePath throws, the exception leaves this call and, by the
  // rules for function-local statics, the next call tries the setup again.
  static const std::shared_ptr<WireDownloadCache> shared = [] {
    auto cache = std::make_shared<WireDownloadCache>();
    cache->setStoragePath(
        platform::stringByAppendingPathComponent(platform::Sandbox::current()->caches(), "WireHTTPRequestCache"));
    return cache;
  }();
  return shared;
}

// ---- Settings ----

std::optional<std::string> WireDownloadCache::storagePath() const {
  std::lock_guard lock(accessLock_);
  return storagePath_;
}

void WireDownloadCache::setStoragePath(const std::string& path) {
  std::unique_lock lock(accessLock_);
  // Runs before storagePath_ changes, so it empties the session store under the old path.
  clearCachedResponsesForStoragePolicy(WireCacheForSessionDurationCacheStoragePolicy);
  storagePath_ = path;
  auto& files = platform::FileManager::defaultManager();
  for (const std::string& folder : {path, platform::stringByAppendingPathComponent(path, kSessionStore),
                                    platform::stringByAppendingPathComponent(path, kPermanentStore)}) {
    bool isDirectory = false;
    const bool exists = files.fileExistsAtPath(folder, &isDirectory);
    // A plain file where a folder should be is an error; a folder that already exists is reused.
    if (exists && !isDirectory) {
      lock.unlock();
      throw platform::Exception(
          "FileExistsAtCachePath",
          platform::format("Cannot create a directory for the cache at '%@', because a file already exists", folder));
    }
    if (!exists) {
      files.createDirectoryAtPath(folder, false);
      // The result of the create call is not relied on alone: the folder is checked again, and
      // anything but a directory throws.
      if (!files.fileExistsAtPath(folder, &isDirectory) || !isDirectory) {
        lock.unlock();
        throw platform::Exception("FailedToCreateCacheDirectory",
                                  platform::format("Failed to create a directory for the cache at '%@'", folder));
      }
    }
  }
  // Empties the session store at the new path, so session entries do not carry over a path change.
  clearCachedResponsesForStoragePolicy(WireCacheForSessionDurationCacheStoragePolicy);
}

int WireDownloadCache::defaultCachePolicy() const {
  std::lock_guard lock(accessLock_);
  return defaultCachePolicy_;
}

void WireDownloadCache::setDefaultCachePolicy(int policy) {
  std::lock_guard lock(accessLock_);
  // Passing WireUseDefaultCachePolicy stores WireAskServerIfModifiedWhenStaleCachePolicy instead,
  // so a default set here is never the use-default value.
  defaultCachePolicy_ = policy == WireUseDefaultCachePolicy ? WireAskServerIfModifiedWhenStaleCachePolicy : policy;
}

// ---- Paths ----

std::optional<std::string> WireDownloadCache::storeFolder(int storagePolicy) const {
  // Reads storagePath_ without locking; every caller in this file holds accessLock_. Gives nothing
  // until a storage path is set.
  if (!storagePath_) return std::nullopt;
  return platform::stringByAppendingPathComponent(
      *storagePath_, storagePolicy == WireCacheForSessionDurationCacheStoragePolicy ? kSessionStore : kPermanentStore);
}

std::optional<std::string> WireDownloadCache::pathInStores(const std::string& fileName) {
  std::lock_guard lock(accessLock_);
  auto& files = platform::FileManager::defaultManager();
  // The session store is searched before the permanent one, so a URL stored under both policies
  // resolves to its session copy.
  for (int policy : {WireCacheForSessionDurationCacheStoragePolicy, WireCachePermanentlyCacheStoragePolicy}) {
    auto folder = storeFolder(policy);
    if (!folder) return std::nullopt;
    const std::string path = platform::stringByAppendingPathComponent(*folder, fileName);
    if (files.fileExistsAtPath(path)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> WireDownloadCache::pathToCachedResponseDataForURL(const platform::URL& url) {
  return pathInStores(platform::stringByAppendingPathExtension(keyForURL(url), bodyExtension(url)));
}

std::optional<std::string> WireDownloadCache::pathToCachedResponseHeadersForURL(const platform::URL& url) {
  return pathInStores(platform::stringByAppendingPathExtension(keyForURL(url), kHeadersExtension));
}

// Unlike the lookups, the store paths ignore whether a file exists and take the folder from the
// request's storage policy.
std::optional<std::string> WireDownloadCache::pathToStoreCachedResponseDataForRequest(WireHTTPRequest& request) {
  std::lock_guard lock(accessLock_);
  auto folder = storeFolder(request.cacheStoragePolicy());
  auto url = request.url();
  if (!folder || !url) return std::nullopt;
  return platform::stringByAppendingPathComponent(
      *folder, platform::stringByAppendingPathExtension(keyForURL(*url), bodyExtension(*url)));
}

std::optional<std::string> WireDownloadCache::pathToStoreCachedResponseHeadersForRequest(WireHTTPRequest& request) {
  std::lock_guard lock(accessLock_);
  auto folder = storeFolder(request.cacheStoragePolicy());
  auto url = request.url();
  if (!folder || !url) return std::nullopt;
  return platform::stringByAppendingPathComponent(
      *folder, platform::stringByAppendingPathExtension(keyForURL(*url), kHeadersExtension));
}

// ---- Storing and finding ----

void WireDownloadCache::storeResponseForRequest(WireHTTPRequest& request, double maxAge) {
  std::lock_guard lock(accessLock_);
  auto responseHeaders = request.responseHeaders();
  // Only an error-free 200 response is stored, and only when the request's policy lacks the
  // do-not-write bit; a 304 or 206, for example, is never written.
  if (request.error() || !responseHeaders || request.responseStatusCode() != 200 ||
      (request.cachePolicy() & WireDoNotWriteToCacheCachePolicy)) {
    return;
  }
  // With cache-control respected, a server's no-cache or no-store stops the write before any file
  // is touched.
  if (shouldRespectCacheControlHeaders() && !serverAllowsResponseCachingForRequest(request)) return;

  auto headersPath = pathToStoreCachedResponseHeadersForRequest(request);
  auto dataPath = pathToStoreCachedResponseDataForRequest(request);
  if (!headersPath || !dataPath) return;

  auto headers = responseHeaders->mutableCopy();
  const bool arrivedCompressed = platform::lowercaseString(headerValue(headers, "Content-Encoding")) == "gzip";
  // The stored body is the inflated one (the request inflates it once,
  // within its cap); a compressed body that does not inflate is not kept.
  auto body = arrivedCompressed ? request.responseData() : request.rawResponseData();
  // A compressed response with no inflated body in memory is still stored when it went to a
  // download file, which is copied below.
  if (arrivedCompressed && !body && request.downloadDestinationPath().empty()) return;
  if (arrivedCompressed) removeHeader(headers, "Content-Encoding");
  // Cookies are the cookie store's business; a session's secrets are
  // never written to the cache on disk.
  removeHeader(headers, "Set-Cookie");
  // A positive maxAge overrides the server's expiry: both expiry headers are removed and
  // "max-age=N" takes their place with N truncated, e.g. 90.7 gives "max-age=90".
  if (maxAge > 0) {
    removeHeader(headers, "Expires");
    removeHeader(headers, "Cache-Control");
    headers->setObject(platform::format("max-age=%i", static_cast<int>(maxAge)), "Cache-Control");
  }
  // Written with the same RFC 1123 GMT formatter that isCachedDataCurrentForRequest uses to read
  // it back.
  headers->setObject(rfc1123DateFormatter().stringFromDate(platform::Date::now()), kFetchDateHeader);
  // Write failures leave an incomplete entry, which lookups treat as none.
  platform::writePropertyListFile(platform::Value(headers), *headersPath, false);

  auto& files = platform::FileManager::defaultManager();
  // A body in memory is written as it is; otherwise the downloaded file is copied in, after any
  // older body file is removed, unless the download already sits at the store path.
  if (body) {
    files.writeData(*body, *dataPath, false);
  } else if (const std::string destination = request.downloadDestinationPath();
             !destination.empty() && destination != *dataPath) {
    files.removeItemAtPath(*dataPath);
    files.copyItemAtPath(destination, *dataPath);
  }
}

platform::DictionaryRef WireDownloadCache::cachedResponseHeadersForURL(const platform::URL& url) {
  std::lock_guard lock(accessLock_);
  // Looks in both stores, session first.
  auto path = pathToCachedResponseHeadersForURL(url);
  if (!path) return nullptr;
  return platform::dictionaryWithContentsOfFile(*path);
}

std::optional<platform::Data> WireDownloadCache::cachedResponseDataForURL(const platform::URL& url) {
  std::lock_guard lock(accessLock_);
  auto path = pathToCachedResponseDataForURL(url);
  if (!path) return std::nullopt;
  return platform::FileManager::defaultManager().contentsAtPath(*path);
}

void WireDownloadCache::removeCachedDataForRequest(WireHTTPRequest& request) {
  std::lock_guard lock(accessLock_);
  auto url = request.url();
  if (!url) return;
  auto headersPath = pathToCachedResponseHeadersForURL(*url);
  auto dataPath = pathToCachedResponseDataForURL(*url);
  // Both files must be found before either is removed.
  if (!headersPath || !dataPath) return;
  auto& files = platform::FileManager::defaultManager();
  files.removeItemAtPath(*headersPath);
  files.removeItemAtPath(*dataPath);
}

void WireDownloadCache::clearCachedResponsesForStoragePolicy(int storagePolicy) {
  std::unique_lock lock(accessLock_);
  auto folder = storeFolder(storagePolicy);
  // A missing storage path or store folder is not an error; there is simply nothing to clear.
  if (!folder) return;
  auto& files = platform::FileManager::defaultManager();
  bool isDirectory = false;
  if (!files.fileExistsAtPath(*folder, &isDirectory) || !isDirectory) return;
  platform::ErrorRef error;
  const auto entries = files.contentsOfDirectoryAtPath(*folder, &error);
  if (error) {
    lock.unlock();
    throw platform::Exception("FailedToTraverseCacheDirectory",
                              platform::format("Listing cache directory failed at path '%@'", *folder));
  }
  // The first file that cannot be removed stops the loop with an exception, and the remaining
  // entries stay in place.
  for (const auto& entry : entries) {
    if (!files.removeItemAtPath(platform::stringByAppendingPathComponent(*folder, entry))) {
      lock.unlock();
      throw platform::Exception("FailedToRemoveCacheFile",
                                platform::format("Failed to remove cached data at path '%@'", *folder));
    }
  }
}

// ---- Decisions ----

bool WireDownloadCache::serverAllowsResponseCachingForRequest(const WireHTTPRequest& request) {
  auto headers = request.responseHeaders();
  const std::string cacheControl = platform::lowercaseString(headerValue(headers, "Cache-Control"));
  const std::string pragma = platform::lowercaseString(headerValue(headers, "Pragma"));
  return cacheControl != "no-cache" && cacheControl != "no-store" && pragma != "no-cache";
}

bool WireDownloadCache::isCachedDataCurrentForRequest(WireHTTPRequest& request) {
  std::lock_guard lock(accessLock_);
  auto url = request.url();
  // Nothing counts as current without a storage path, a URL, the stored headers and the body file.
  if (!storagePath_ || !url) return false;
  auto cached = cachedResponseHeadersForURL(*url);
  if (!cached || !pathToCachedResponseDataForURL(*url)) return false;

  // Response headers on the request mean a revalidation reply: a 304 confirms the entry outright;
  // otherwise both validators must match the stored ones.
  if (auto fresh = request.responseHeaders()) {
    if (request.responseStatusCode() == 304) return true;
    // A header missing from the new response counts as different.
    for (const char* name : {"Etag", "Last-Modified"}) {
      if (!hasHeader(fresh, name) || headerValue(fresh, name) != headerValue(cached, name)) return false;
    }
  }
  if (!shouldRespectCacheControlHeaders()) return true;

  // Max-age is checked before Expires: fetched at 12:00:00 with max-age=60, the entry stays
  // current until 12:01:00, and a missing or unreadable fetch date makes it stale.
  if (auto maxAge = maxAgeIn(platform::lowercaseString(headerValue(cached, "Cache-Control")))) {
    auto fetched = dateFromRFC1123String(headerValue(cached, kFetchDateHeader));
    if (!fetched) return false;
    return fetched->dateByAddingTimeInterval(*maxAge).timeIntervalSinceDate(platform::Date::now()) >= 0;
  }
  if (hasHeader(cached, "Expires")) {
    auto expires = dateFromRFC1123String(headerValue(cached, "Expires"));
    // A date that cannot be read does not count as past.
    if (!expires) return true;
    return expires->timeIntervalSinceDate(platform::Date::now()) >= 0;
  }
  // A stored response with neither max-age nor Expires is treated as stale.
  return false;
}

bool WireDownloadCache::canUseCachedDataForRequest(WireHTTPRequest& request) {
  std::lock_guard lock(accessLock_);
  int policy = request.cachePolicy();
  if (policy == WireUseDefaultCachePolicy) policy = defaultCachePolicy_;
  // The bits are tested in a fixed order, so earlier ones win: do-not-read refuses even with other
  // bits set, and dont-load accepts without checking that an entry exists.
  if (policy & WireDoNotReadFromCacheCachePolicy) return false;
  if (policy & WireDontLoadCachePolicy) return true;
  auto url = request.url();
  // Every answer after this point needs both the stored headers and the body file.
  if (!url || !cachedResponseHeadersForURL(*url) || !pathToCachedResponseDataForURL(*url)) return false;
  if (policy & WireOnlyLoadIfNotCachedCachePolicy) return true;
  // The fallback bit counts only once the request has completed its own load.
  if (request.complete() && (policy & WireFallbackToCacheIfLoadFailsCachePolicy)) return true;
  const bool askWhenStale = policy & WireAskServerIfModifiedWhenStaleCachePolicy;
  // Ask-if-modified counts only when the request already holds response headers to compare against
  // the stored ones.
  const bool askWithHeaders = (policy & WireAskServerIfModifiedCachePolicy) && request.responseHeaders();
  return (askWhenStale || askWithHeaders) && isCachedDataCurrentForRequest(request);
}

std::string WireDownloadCache::keyForURL(const platform::URL& url) {
  std::string text = url.absoluteString();
  if (!text.empty() && text.back() == '/') text.pop_back();
  return platform::digestHex(platform::DigestAlgorithm::MD5, std::string_view(text), platform::HexCase::Upper);
}

const platform::DateFormatter& WireDownloadCache::rfc1123DateFormatter() {
  // One formatter per thread. The POSIX locale and GMT keep the day and month names English and
  // the time zone fixed, whatever the user's settings.
  thread_local const platform::DateFormatter formatter("EEE, dd MMM yyyy HH:mm:ss 'GMT'",
                                                       platform::Locale("en_US_POSIX"), platform::TimeZone::GMT());
  return formatter;
}

}  // namespace talvenor
