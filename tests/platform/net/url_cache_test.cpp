// The URL cache as URL loading uses it: what is stored, when it answers
// instead of the network, and a cache of a program's own.
#include "platform/net/url_cache.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/foundation/collections.h"
#include "platform/net/network_errors.h"
#include "platform/net/url_connection.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"

namespace talvenor::platform {
namespace {

using test::TestHttpServer;
using test::TestResponse;

std::string httpDateNow() {
  std::time_t now = std::time(nullptr);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", std::gmtime(&now));
  return text;
}

class Recorder final : public URLConnectionDelegate {
 public:
  std::vector<std::string> calls;
  std::string body;
  ErrorRef error;
  bool done = false;
  bool refuseCaching = false;
  void connectionDidReceiveResponse(URLConnection&, const URLResponseRef&) override { calls.push_back("response"); }
  void connectionDidReceiveData(URLConnection&, const Data& data) override { body.append(data.begin(), data.end()); }
  CachedURLResponseRef connectionWillCacheResponse(URLConnection&, const CachedURLResponseRef& proposed) override {
    calls.push_back("cache");
    return refuseCaching ? nullptr : proposed;
  }
  void connectionDidFinishLoading(URLConnection&) override {
    calls.push_back("finish");
    done = true;
  }
  void connectionDidFailWithError(URLConnection&, const ErrorRef& e) override {
    error = e;
    done = true;
  }
};

std::shared_ptr<Recorder> load(const std::string& url, URLRequestCachePolicy policy, bool refuseCaching = false) {
  auto recorder = std::make_shared<Recorder>();
  recorder->refuseCaching = refuseCaching;
  URLConnection::create(URLRequest(URL::URLWithString(url), policy), recorder);
  EXPECT_TRUE(testing::runUntil([&] { return recorder->done; }));
  return recorder;
}

struct URLCacheTest : ::testing::Test {
  void SetUp() override { URLCache::setSharedURLCache(std::make_shared<URLCache>(1 << 20, 0)); }
  void TearDown() override { URLCache::setSharedURLCache(std::make_shared<URLCache>(4 << 20, 20 << 20)); }
};

TEST_F(URLCacheTest, AFreshResponseIsAnsweredFromTheCache) {
  TestHttpServer server;
  TestResponse fresh = TestResponse::text("cached body");
  fresh.header("Cache-Control", "max-age=600").header("Date", httpDateNow());
  server.route("GET", "/fresh", fresh);
  auto first = load(server.url("/fresh"), URLRequestCachePolicy::UseProtocolCachePolicy);
  EXPECT_EQ(first->calls, (std::vector<std::string>{"response", "cache", "finish"}));
  auto second = load(server.url("/fresh"), URLRequestCachePolicy::UseProtocolCachePolicy);
  EXPECT_EQ(second->calls, (std::vector<std::string>{"response", "finish"}));  // not offered again
  EXPECT_EQ(second->body, "cached body");
  EXPECT_EQ(server.requestCount(), 1u);

  load(server.url("/fresh"), URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
  EXPECT_EQ(server.requestCount(), 2u);
  URLCache::sharedURLCache()->removeAllCachedResponses();
  load(server.url("/fresh"), URLRequestCachePolicy::UseProtocolCachePolicy);
  EXPECT_EQ(server.requestCount(), 3u);
}

TEST_F(URLCacheTest, PoliciesDecideOnStaleEntries) {
  TestHttpServer server;
  server.route("GET", "/stale", TestResponse::text("stale body"));
  load(server.url("/stale"), URLRequestCachePolicy::UseProtocolCachePolicy);
  load(server.url("/stale"), URLRequestCachePolicy::UseProtocolCachePolicy);
  EXPECT_EQ(server.requestCount(), 2u);  // no freshness information: asked again

  auto elseLoad = load(server.url("/stale"), URLRequestCachePolicy::ReturnCacheDataElseLoad);
  EXPECT_EQ(elseLoad->body, "stale body");
  EXPECT_EQ(server.requestCount(), 2u);

  auto missing = load(server.url("/never"), URLRequestCachePolicy::ReturnCacheDataDontLoad);
  ASSERT_TRUE(missing->error);
  EXPECT_EQ(missing->error->code(), NSURLErrorResourceUnavailable);
}

TEST_F(URLCacheTest, OnlyWhatTheDelegateAgreesToIsStored) {
  TestHttpServer server;
  server.route("GET", "/page", TestResponse::text("page"));
  TestResponse secret = TestResponse::text("secret");
  secret.header("Cache-Control", "no-store");
  server.route("GET", "/secret", secret);
  load(server.url("/page"), URLRequestCachePolicy::UseProtocolCachePolicy, /*refuseCaching=*/true);
  load(server.url("/secret"), URLRequestCachePolicy::UseProtocolCachePolicy);
  auto cache = URLCache::sharedURLCache();
  EXPECT_FALSE(cache->cachedResponseForRequest(URLRequest(URL::URLWithString(server.url("/page")))));
  EXPECT_FALSE(cache->cachedResponseForRequest(URLRequest(URL::URLWithString(server.url("/secret")))));
  EXPECT_EQ(cache->currentMemoryUsage(), 0u);
}

// A cache that answers one address itself, as a program may install.
class FixedAnswerCache final : public URLCache {
 public:
  FixedAnswerCache() : URLCache(1 << 20, 0) {}
  CachedURLResponseRef cachedResponseForRequest(const URLRequest& request) override {
    if (request.url() && request.url()->absoluteString() == "http://scripts.invalid/lib.js") {
      auto response = std::make_shared<URLResponse>(*request.url(), std::string("text/javascript"), 9, std::nullopt);
      return std::make_shared<CachedURLResponse>(response, Data{'v', 'a', 'r', ' ', 'x', '=', '1', ';', '\n'});
    }
    return URLCache::cachedResponseForRequest(request);
  }
};

TEST_F(URLCacheTest, AnInstalledCacheCanAnswerForTheNetwork) {
  URLCache::setSharedURLCache(std::make_shared<FixedAnswerCache>());
  auto script = load("http://scripts.invalid/lib.js", URLRequestCachePolicy::UseProtocolCachePolicy);
  EXPECT_FALSE(script->error);
  EXPECT_EQ(script->body, "var x=1;\n");
}

}  // namespace
}  // namespace talvenor::platform
