// A request with a download cache: answering from the cache without the
// network when the policy allows, asking the server with the stored
// validators and taking the stored body on 304, storing a finished load,
// and going to the network when told not to read from the cache.
#include <gtest/gtest.h>

#include <atomic>

#include "net/WireDownloadCache.h"
#include "net/WireHTTPRequest.h"
#include "platform/foundation/string_path.h"
#include "support/http_server/test_http_server.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

using platform::URL;
using test::TestHttpServer;
using test::TestResponse;

// Each test gets a new cache object whose storage lies under the sandbox's caches folder.
class WireRequestCacheTest : public testing::SandboxTest {
 protected:
  WireRequestCacheTest() : cache(std::make_shared<WireDownloadCache>()) {
    cache->setStoragePath(platform::stringByAppendingPathComponent(sandbox().caches(), "cache"));
  }

  // The policy is a bit set; callers can combine flags with |, as the last test does.
  WireHTTPRequestRef load(const std::string& path, int policy) {
    auto request = WireHTTPRequest::requestWithURL(URL::URLWithString(server.url(path)), cache, policy);
    request->startSynchronous();
    EXPECT_FALSE(request->error());
    return request;
  }
  // A missing response string becomes "", so a comparison fails as a mismatch rather than on an
  // empty optional.
  std::string bodyOf(const WireHTTPRequestRef& request) { return request->responseString().value_or(""); }

  TestHttpServer server;
  std::shared_ptr<WireDownloadCache> cache;
};

TEST_F(WireRequestCacheTest, AFinishedLoadIsStoredAndAnswersTheNextRequestWithoutTheServer) {
  server.route("GET", "/page", TestResponse::text("stored body"));
  auto first = load("/page", WireOnlyLoadIfNotCachedCachePolicy);
  EXPECT_FALSE(first->didUseCachedResponse());
  // Reads the stored body straight from the cache, checking that the finished load was written.
  const auto data = cache->cachedResponseDataForURL(*URL::URLWithString(server.url("/page")));
  ASSERT_TRUE(data);
  EXPECT_EQ(std::string(data->begin(), data->end()), "stored body");

  auto second = load("/page", WireOnlyLoadIfNotCachedCachePolicy);
  EXPECT_TRUE(second->didUseCachedResponse());
  EXPECT_EQ(second->responseStatusCode(), 200);
  EXPECT_EQ(bodyOf(second), "stored body");
  // Only one request reached the server, so the second body came from the cache.
  EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(WireRequestCacheTest, AStaleEntryAsksTheServerAndANotModifiedAnswerGivesTheStoredBody) {
  const std::string modified = "Sat, 12 Dec 2026 10:00:00 GMT";
  // The server answers 304 only when the stored Etag comes back in If-None-Match; any other
  // request gets the full body with both validators.
  server.route("GET", "/page", [&](const test::RecordedRequest& seen) {
    if (seen.header("If-None-Match") == "\"v1\"") {
      TestResponse notModified;
      notModified.status = 304;
      notModified.header("Etag", "\"v1\"").header("Last-Modified", modified);
      return notModified;
    }
    return TestResponse::text("first body").header("Etag", "\"v1\"").header("Last-Modified", modified);
  });
  // Fills the cache with the body and both validators.
  load("/page", WireAskServerIfModifiedWhenStaleCachePolicy);

  auto second = load("/page", WireAskServerIfModifiedWhenStaleCachePolicy);
  ASSERT_EQ(server.requestCount(), 2u);
  const auto seen = server.lastRequest();
  EXPECT_EQ(seen.header("If-None-Match"), "\"v1\"");
  EXPECT_EQ(seen.header("If-Modified-Since"), modified);
  // A 304 is reported as the stored 200 response with the stored body.
  EXPECT_TRUE(second->didUseCachedResponse());
  EXPECT_EQ(second->responseStatusCode(), 200);
  EXPECT_EQ(bodyOf(second), "first body");
}

TEST_F(WireRequestCacheTest, NotReadingFromTheCacheGoesToTheNetwork) {
  // Atomic because the route runs on the server's side, not the test thread.
  std::atomic<int> served{0};
  server.route("GET", "/page", [&](const test::RecordedRequest&) {
    return TestResponse::text("answer " + std::to_string(++served));
  });
  load("/page", WireOnlyLoadIfNotCachedCachePolicy);

  // With do-not-read set, the cached entry is ignored even alongside only-load-if-not-cached;
  // "answer 2" shows the server answered a second time.
  auto fresh = load("/page", WireDoNotReadFromCacheCachePolicy | WireOnlyLoadIfNotCachedCachePolicy);
  EXPECT_FALSE(fresh->didUseCachedResponse());
  EXPECT_EQ(bodyOf(fresh), "answer 2");
  EXPECT_EQ(server.requestCount(), 2u);
}

}  // namespace
}  // namespace talvenor
