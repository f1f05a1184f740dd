// WireDownloadCache in a temporary sandbox folder, filled from real
// responses of the embedded test server: keys, folders, the session and
// permanent stores, what is (not) stored, freshness from the headers and
// the cache-policy bits.
#include "net/WireDownloadCache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "net/WireHTTPRequest.h"
#include "platform/foundation/error.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/text.h"
#include "support/http_server/test_http_server.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

using platform::URL;
using test::TestHttpServer;
using test::TestResponse;

// Fixture giving each test a fresh cache rooted at a "cache" folder inside the sandbox caches
// directory, plus an embedded server. The cache gets its storage path in the constructor, so every
// test body can store and look up responses right away.
class WireDownloadCacheTest : public testing::SandboxTest {
 protected:
  WireDownloadCacheTest()
      : root(platform::stringByAppendingPathComponent(sandbox().caches(), "cache")),
        cache(std::make_shared<WireDownloadCache>()) {
    // This call also creates the SessionStore and PermanentStore folders, which the folder test
    // checks without calling it again.
    cache->setStoragePath(root);
  }

  // Fetches the path from the server with the given response, ready to be
  // stored.
  WireHTTPRequestRef fetch(const std::string& path, TestResponse response, int storagePolicy = 0) {
    // The route is registered before the request is built. Re-routing a path makes later fetches
    // see the new response, which the validator test relies on when it fetches "/v" three times.
    server.route("GET", path, std::move(response));
    auto request = WireHTTPRequest::requestWithURL(URL::URLWithString(server.url(path)));
    // Storage policy 0 files the entry under SessionStore and 1 under PermanentStore, as the
    // session test shows.
    request->setCacheStoragePolicy(storagePolicy);
    request->startSynchronous();
    // EXPECT rather than ASSERT, because ASSERT_* only compiles in functions returning void. A
    // failed fetch is reported, and the request is still returned.
    EXPECT_FALSE(request->error());
    return request;
  }
  // A fetched response stored in the cache.
  WireHTTPRequestRef stored(const std::string& path, TestResponse response, int storagePolicy = 0,
                            double maxAge = 0) {
    // A maxAge of 0 leaves freshness to the response headers. A non-zero maxAge overrides them: in
    // the freshness table, 3600 here beats an Expires in 1970.
    auto request = fetch(path, std::move(response), storagePolicy);
    cache->storeResponseForRequest(*request, maxAge);
    return request;
  }
  // Rebuilds the same URL that fetch used, so lookups hit the key that storeResponseForRequest
  // wrote.
  URL urlFor(const std::string& path) const { return *URL::URLWithString(server.url(path)); }

  // The server is declared first, so it is constructed before root and cache and destroyed after
  // them.
  TestHttpServer server;
  std::string root;
  std::shared_ptr<WireDownloadCache> cache;
};

// A trailing slash must not change the key, so "dir" and "dir/" share one cache entry.
TEST_F(WireDownloadCacheTest, KeysAreTheUpperCaseMD5OfTheURLWithoutATrailingSlash) {
  EXPECT_EQ(WireDownloadCache::keyForURL(*URL::URLWithString("http://example.com/dir")),
            "45810560B0A363B460449D6FD6DED078");
  EXPECT_EQ(WireDownloadCache::keyForURL(*URL::URLWithString("http://example.com/dir/")),
            "45810560B0A363B460449D6FD6DED078");
}

// A new cache has no storage path, default policy 4 and respects cache headers. Setting 0 leaves 4
// in place, while 16 is accepted.
TEST_F(WireDownloadCacheTest, SettingsAfterInit) {
  auto fresh = std::make_shared<WireDownloadCache>();
  EXPECT_FALSE(fresh->storagePath());
  EXPECT_EQ(fresh->defaultCachePolicy(), 4);
  EXPECT_TRUE(fresh->shouldRespectCacheControlHeaders());
  fresh->setDefaultCachePolicy(0);
  EXPECT_EQ(fresh->defaultCachePolicy(), 4);
  fresh->setDefaultCachePolicy(16);
  EXPECT_EQ(fresh->defaultCachePolicy(), 16);
}

// Checks the two folders the fixture's setStoragePath created. It then expects setStoragePath to
// throw a platform::Exception named FileExistsAtCachePath when a plain file already sits at the
// path.
TEST_F(WireDownloadCacheTest, TheStoragePathGetsBothFoldersAndAFileInTheWayIsRefused) {
  auto& files = platform::FileManager::defaultManager();
  bool isDirectory = false;
  EXPECT_TRUE(files.fileExistsAtPath(root + "/SessionStore", &isDirectory) && isDirectory);
  EXPECT_TRUE(files.fileExistsAtPath(root + "/PermanentStore", &isDirectory) && isDirectory);

  const std::string blocked = platform::stringByAppendingPathComponent(sandbox().caches(), "blocked");
  // The temporary stream writes one byte and closes at the end of this statement, so the file
  // exists before setStoragePath runs.
  std::ofstream(blocked) << "x";
  try {
    std::make_shared<WireDownloadCache>()->setStoragePath(blocked);
    // Only reached if setStoragePath returned without throwing.
    FAIL() << "no exception";
  } catch (const platform::Exception& e) {
    EXPECT_EQ(e.name(), "FileExistsAtCachePath");
    EXPECT_EQ(e.reason(), "Cannot create a directory for the cache at '" + blocked +
                              "', because a file already exists");
  }
}

// Set-Cookie must be missing both from the returned headers and from the headers file on disk,
// while the body is still stored.
TEST_F(WireDownloadCacheTest, SetCookieIsNeverWrittenToTheCache) {
  stored("/login", TestResponse::text("hello").header("Set-Cookie", "sid=secret-session; Path=/"));
  const URL url = urlFor("/login");
  auto headers = cache->cachedResponseHeadersForURL(url);
  ASSERT_TRUE(headers);
  // Names are compared lower-cased, so any spelling of Set-Cookie counts as a leak.
  for (const auto& key : headers->allKeys()) EXPECT_NE(platform::lowercaseString(key), "set-cookie");
  auto path = cache->pathToCachedResponseHeadersForURL(url);
  ASSERT_TRUE(path);
  std::ifstream in(*path);
  // Reads the whole headers file, so the cookie value must not appear anywhere in it, not only
  // under its own header.
  const std::string onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(onDisk.find("secret-session"), std::string::npos);
  EXPECT_EQ(cache->cachedResponseDataForURL(url), (platform::Data{'h', 'e', 'l', 'l', 'o'}));
}

// A session entry is filed under its key. Data and headers come back, and the cache adds an RFC
// 1123 fetch-date header in GMT.
TEST_F(WireDownloadCacheTest, AStoredResponseIsServedBackWithItsFetchDate) {
  auto request = stored("/page", TestResponse::text("hello").header("ETag", "\"v1\""));
  const URL url = urlFor("/page");
  auto path = cache->pathToCachedResponseDataForURL(url);
  ASSERT_TRUE(path);
  // "/page" has no extension, yet the data file gets ".html", while "/kept.txt" in the next test
  // keeps ".txt".
  EXPECT_EQ(*path, root + "/SessionStore/" + WireDownloadCache::keyForURL(url) + ".html");
  EXPECT_EQ(cache->cachedResponseDataForURL(url), (platform::Data{'h', 'e', 'l', 'l', 'o'}));
  auto headers = cache->cachedResponseHeadersForURL(url);
  ASSERT_TRUE(headers);
  EXPECT_EQ(headers->objectForKey("ETag").stringValue(), "\"v1\"");
  const std::string fetched = headers->objectForKey("X-WireHTTPRequest-Fetch-date").stringValue();
  EXPECT_TRUE(WireDownloadCache::rfc1123DateFormatter().dateFromString(fetched)) << fetched;
  EXPECT_EQ(fetched.substr(fetched.size() - 4), " GMT");

  // Removing by request deletes both files, so both the data path and the headers lookup then come
  // back empty.
  cache->removeCachedDataForRequest(*request);
  EXPECT_FALSE(cache->pathToCachedResponseDataForURL(url));
  EXPECT_FALSE(cache->cachedResponseHeadersForURL(url));
}

// Setting the same path again empties SessionStore but leaves PermanentStore intact. Only
// clearCachedResponsesForStoragePolicy(1) removes the permanent entry.
TEST_F(WireDownloadCacheTest, SessionEntriesGoWhenThePathIsSetAgainPermanentOnesStay) {
  stored("/session.txt", TestResponse::text("s"), 0);
  stored("/kept.txt", TestResponse::text("p"), 1);
  EXPECT_EQ(*cache->pathToCachedResponseDataForURL(urlFor("/kept.txt")),
            root + "/PermanentStore/" + WireDownloadCache::keyForURL(urlFor("/kept.txt")) + ".txt");
  cache->setStoragePath(root);
  EXPECT_FALSE(cache->cachedResponseDataForURL(urlFor("/session.txt")));
  EXPECT_EQ(cache->cachedResponseDataForURL(urlFor("/kept.txt")), platform::Data{'p'});
  cache->clearCachedResponsesForStoragePolicy(1);
  EXPECT_FALSE(cache->cachedResponseDataForURL(urlFor("/kept.txt")));
}

TEST_F(WireDownloadCacheTest, ResponsesTheServerOrTheRequestForbidAreNotStored) {
  struct Case {
    const char* name;
    TestResponse response;
    int cachePolicy;
  };
  const std::vector<Case> cases = {
      {"status 404", TestResponse::errorPage(404, "missing"), 0},
      {"Cache-Control no-store", TestResponse::text("x").header("Cache-Control", "no-store"), 0},
      {"Cache-Control NO-CACHE", TestResponse::text("x").header("Cache-Control", "NO-CACHE"), 0},
      {"Pragma no-cache", TestResponse::text("x").header("Pragma", "no-cache"), 0},
      {"policy bit 2", TestResponse::text("x"), 2},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own path, so one case can never pass by reading another case's missing
    // entry.
    const std::string path = "/forbidden" + std::to_string(n++);
    server.route("GET", path, c.response);
    auto request = WireHTTPRequest::requestWithURL(URL::URLWithString(server.url(path)));
    request->setCachePolicy(c.cachePolicy);
    request->startSynchronous();
    // Storing is attempted on every case, so the refusal has to come from the cache itself.
    cache->storeResponseForRequest(*request, 0);
    EXPECT_FALSE(cache->cachedResponseHeadersForURL(urlFor(path)));
  }
  // Several directives together do not forbid caching.
  stored("/listed", TestResponse::text("x").header("Cache-Control", "no-cache, max-age=5"));
  EXPECT_TRUE(cache->cachedResponseHeadersForURL(urlFor("/listed")));
}

// 3000 'z' bytes are sent gzipped. The stored body must equal the inflated bytes, and
// Content-Encoding is dropped, so the stored headers match the stored data.
TEST_F(WireDownloadCacheTest, ACompressedResponseIsStoredInflated) {
  TestResponse response = TestResponse::text(std::string(3000, 'z'));
  response.gzip = true;
  stored("/zipped", response);
  EXPECT_EQ(cache->cachedResponseDataForURL(urlFor("/zipped")), platform::Data(3000, 'z'));
  EXPECT_FALSE(cache->cachedResponseHeadersForURL(urlFor("/zipped"))->containsKey("Content-Encoding"));
}

TEST_F(WireDownloadCacheTest, FreshnessFollowsTheStoredHeaders) {
  struct Case {
    const char* name;
    TestResponse response;
    double maxAge;
    bool current;
  };
  // Traced outcomes: max-age=3600 is fresh. A store-time maxAge of 3600 beats an Expires in 1970.
  // A past Expires is stale, and one in 2100 is fresh. An unreadable Expires "soon" counts as
  // fresh. No caching headers at all is stale.
  const std::vector<Case> cases = {
      {"max-age in the future", TestResponse::text("x").header("Cache-Control", "max-age=3600"), 0, true},
      {"max-age given when storing", TestResponse::text("x").header("Expires", "Thu, 01 Jan 1970 00:00:00 GMT"),
       3600, true},
      {"Expires in the past", TestResponse::text("x").header("Expires", "Thu, 01 Jan 1970 00:00:00 GMT"), 0, false},
      {"Expires in the future", TestResponse::text("x").header("Expires", "Fri, 01 Jan 2100 00:00:00 GMT"), 0, true},
      {"unreadable Expires", TestResponse::text("x").header("Expires", "soon"), 0, true},
      {"no caching headers", TestResponse::text("x"), 0, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "/fresh" + std::to_string(n++);
    stored(path, c.response, 0, c.maxAge);
    // A new, unsent request asks about the stored entry, as a later load of the same URL would.
    auto next = WireHTTPRequest::requestWithURL(URL::URLWithString(server.url(path)));
    EXPECT_EQ(cache->isCachedDataCurrentForRequest(*next), c.current);
    // Under default policy 4, whether the cache may answer equals whether the entry is current.
    EXPECT_EQ(cache->canUseCachedDataForRequest(*next), c.current);  // default policy 4
  }
  // Without respecting the headers, any stored response is current.
  cache->setShouldRespectCacheControlHeaders(false);
  // "/fresh5" is the last case, with no caching headers and stale above. Once headers are ignored,
  // it counts as current.
  auto next = WireHTTPRequest::requestWithURL(URL::URLWithString(server.url("/fresh5")));
  EXPECT_TRUE(cache->isCachedDataCurrentForRequest(*next));
}

// Stored with max-age=3600. A new response with the same ETag and Last-Modified keeps it current.
// A changed ETag, or a missing Last-Modified even with the same ETag, makes it not current.
TEST_F(WireDownloadCacheTest, ANewResponseMustKeepTheValidators) {
  stored("/v", TestResponse::text("x").header("ETag", "\"1\"").header("Last-Modified", "Mon, 01 Jan 2024 00:00:00 GMT")
                   .header("Cache-Control", "max-age=3600"));
  auto same = fetch("/v", TestResponse::text("x").header("ETag", "\"1\"").header("Last-Modified",
                                                                                    "Mon, 01 Jan 2024 00:00:00 GMT"));
  EXPECT_TRUE(cache->isCachedDataCurrentForRequest(*same));
  auto changed = fetch("/v", TestResponse::text("y").header("ETag", "\"2\"").header("Last-Modified",
                                                                                       "Mon, 01 Jan 2024 00:00:00 GMT"));
  EXPECT_FALSE(cache->isCachedDataCurrentForRequest(*changed));
  auto missing = fetch("/v", TestResponse::text("y").header("ETag", "\"1\""));
  EXPECT_FALSE(cache->isCachedDataCurrentForRequest(*missing));
}

TEST_F(WireDownloadCacheTest, PolicyBitsDecideWhetherTheCacheAnswers) {
  // No caching headers, so it is stale, like "/fresh5" in the freshness test.
  stored("/stale", TestResponse::text("x"));  // never fresh
  struct Case {
    const char* path;
    int policy;
    bool answer;
  };
  // "/nothing" is never stored, so only policy 32 answers for it.
  const std::vector<Case> cases = {
      {"/stale", 1 | 16, false},    // never read beats everything
      {"/nothing", 32, true},       // answered without loading, stored or not
      {"/nothing", 16, false},      // nothing stored
      {"/stale", 16, true},         // stored is enough
      {"/stale", 4, false},         // stale
      {"/stale", 8, false},         // no response headers yet
      {"/stale", 64, false},        // the load has not failed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " policy " + std::to_string(c.policy));
    // Each request is new and unsent, which is why 8 (needs response headers) and 64 (needs a
    // failed load) both say no.
    auto request = WireHTTPRequest::requestWithURL(URL::URLWithString(server.url(c.path)));
    request->setCachePolicy(c.policy);
    EXPECT_EQ(cache->canUseCachedDataForRequest(*request), c.answer);
  }
}

}  // namespace
}  // namespace talvenor
