/*
 * Drives RemoteImageManager against a local test HTTP server, with a fresh cache and downloader in
 * a sandbox for each test. Tests check what each load reports, where its result is stored and how
 * many requests reach the server. Every callback of a load is gathered in a Reports list. Answers
 * that must be synchronous are checked right after downloadWithURL returns, and asynchronous ones
 * are awaited with runUntil. A Gate holds chosen responses before their headers or partway through
 * the body, so that cancellation, timeouts and progressive output can be observed.
 * RemoteImageFailedURLs, the bounded list of URLs that fail without a request, is also covered.
 */
#include "ui/RemoteImageManager.h"

#include <gtest/gtest.h>

#include <mutex>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/thread.h"
#include "platform/net/network_errors.h"
#include "remote_image_fixtures.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

using platform::Data;
using platform::ErrorRef;
using platform::Image;
using platform::URL;
using test::Gate;
using test::TestHttpServer;
using test::TestResponse;

// Every response is typed image/png; textOf turns the bytes into the string body the server sends.
TestResponse imageResponse(const Data& bytes) {
  TestResponse response;
  response.body = testing::textOf(bytes);
  response.header("Content-Type", "image/png");
  return response;
}

// Every report a manager load made, in order (reports arrive on the main
// thread).
struct Reports {
  struct Report {
    std::shared_ptr<Image> image;
    ErrorRef error;
    RemoteImageCacheType cacheType;
    bool finished;
  };
  std::vector<Report> all;

  // The callback captures this, so the Reports object must outlive the load it is given to. Each
  // call also checks that it runs on the main thread.
  RemoteImageCompletedWithFinishedBlock block() {
    return [this](std::shared_ptr<Image> image, ErrorRef error, RemoteImageCacheType type, bool finished) {
      EXPECT_TRUE(platform::Thread::isMainThread());
      all.push_back(Report{image, error, type, finished});
    };
  }
  // A load counts as done when its latest report is marked finished; progressive partial reports
  // carry finished false.
  bool finished() const { return !all.empty() && all.back().finished; }
  const Report& last() const { return all.back(); }
};

class RemoteImageManagerTest : public testing::SandboxTest {
 protected:
  std::optional<URL> url(const std::string& path) { return URL::URLWithString(server.url(path)); }
  // Called before disk checks, so that writes queued earlier on the cache's IO queue have had
  // their turn.
  void drainIO() { cache->ioQueue()->sync([] {}); }
  bool onDisk(const std::string& key) {
    return platform::FileManager::defaultManager().fileExistsAtPath(cache->defaultCachePathForKey(key));
  }

  Gate gate;
  TestHttpServer server;
  std::shared_ptr<RemoteImageCache> cache = RemoteImageCache::create();
  std::shared_ptr<RemoteImageManager> manager = RemoteImageManager::create(cache, RemoteImageDownloader::create());

  // TearDown runs before members are destroyed, so a response still held at the gate is let go
  // before the server goes away.
  void TearDown() override { gate.open(); }
};

// The image is stored under the URL's absolute string, which is the manager's default key. The
// callback records isRunning while it reports: the load still counts as running then and stops
// counting once the call returns. Cancelling after the answer adds no report.
TEST_F(RemoteImageManagerTest, AnswersAMemoryHitBeforeTheCallReturns) {
  auto image = testing::solidImage(2, 2);
  cache->storeImage(image, url("/in-memory.png")->absoluteString(), false);
  // The delegate is asked as for any load; the load runs while its caller
  // hears of it, and has answered by the time the call returns.
  struct Asked final : RemoteImageManagerDelegate {
    int asked = 0;
    std::optional<bool> imageManagerShouldDownloadImageForURL(RemoteImageManager&, const URL&) override {
      ++asked;
      // Returns no decision; it only counts that the delegate is consulted even for a memory hit.
      return std::nullopt;
    }
  };
  auto delegate = std::make_shared<Asked>();
  manager->setDelegate(delegate);
  Reports reports;
  bool runningWhileReported = false;
  auto report = reports.block();
  auto operation = manager->downloadWithURL(
      url("/in-memory.png"), 0, nullptr,
      [&](std::shared_ptr<Image> shown, ErrorRef error, RemoteImageCacheType type, bool finished) {
        runningWhileReported = manager->isRunning();
        report(shown, error, type, finished);
      });
  ASSERT_TRUE(operation);
  ASSERT_EQ(reports.all.size(), 1u);
  EXPECT_EQ(reports.last().image, image);
  EXPECT_EQ(reports.last().cacheType, RemoteImageCacheType::Memory);
  EXPECT_TRUE(reports.last().finished);
  EXPECT_TRUE(runningWhileReported);
  EXPECT_TRUE(operation->hasAnswered());
  EXPECT_EQ(delegate->asked, 1);
  EXPECT_FALSE(manager->isRunning());
  EXPECT_EQ(server.requestCount(), 0u);
  operation->cancel();  // nothing left to stop
  EXPECT_EQ(reports.all.size(), 1u);
}

// The bytes on disk must equal the PNG as served, not a re-encoding of the decoded image. Once
// memory is cleared, the second load comes from disk with no new request.
TEST_F(RemoteImageManagerTest, DownloadsWhatTheCacheLacksAndStoresTheBytesAsTheyCame) {
  Data png = testing::pngBytes(5, 3);
  server.route("GET", "/fresh.png", imageResponse(png));
  Reports reports;
  manager->downloadWithURL(server.url("/fresh.png"), 0, nullptr, reports.block());
  EXPECT_TRUE(manager->isRunning());
  ASSERT_TRUE(testing::runUntil([&] { return reports.finished(); }));
  ASSERT_EQ(reports.all.size(), 1u);
  ASSERT_TRUE(reports.last().image);
  EXPECT_EQ(reports.last().image->pixelWidth(), 5);
  EXPECT_EQ(reports.last().cacheType, RemoteImageCacheType::None);
  EXPECT_FALSE(reports.last().error);
  // The finished report can arrive before the manager stops running, so the two conditions are
  // awaited separately.
  ASSERT_TRUE(testing::runUntil([&] { return !manager->isRunning(); }));

  std::string key = url("/fresh.png")->absoluteString();
  EXPECT_EQ(cache->imageFromMemoryCacheForKey(key), reports.last().image);
  drainIO();
  EXPECT_EQ(platform::FileManager::defaultManager().contentsAtPath(cache->defaultCachePathForKey(key)), png);

  cache->clearMemory();
  Reports fromDisk;
  manager->downloadWithURL(url("/fresh.png"), 0, nullptr, fromDisk.block());
  ASSERT_TRUE(testing::runUntil([&] { return fromDisk.finished(); }));
  EXPECT_EQ(fromDisk.last().cacheType, RemoteImageCacheType::Disk);
  EXPECT_EQ(server.requestCount(), 1u);
}

// CacheMemoryOnly keeps the decoded image in memory and writes nothing to the disk cache. drainIO
// lets any queued write land before the file check.
TEST_F(RemoteImageManagerTest, KeepsAMemoryOnlyResultOffTheDisk) {
  server.route("GET", "/memory.png", imageResponse(testing::pngBytes(2, 2)));
  Reports reports;
  manager->downloadWithURL(url("/memory.png"), RemoteImageOptions::CacheMemoryOnly, nullptr, reports.block());
  ASSERT_TRUE(testing::runUntil([&] { return reports.finished() && !manager->isRunning(); }));
  std::string key = url("/memory.png")->absoluteString();
  EXPECT_TRUE(cache->imageFromMemoryCacheForKey(key));
  drainIO();
  EXPECT_FALSE(onDisk(key));
}

// A 404 puts the URL into failedURLs. A later plain load then fails before the call returns, with
// code -1100 in the URL error domain and no request. RetryFailed goes past the list.
TEST_F(RemoteImageManagerTest, FailsAtOnceForAURLThatFailedUnlessToldToRetry) {
  Reports first;
  manager->downloadWithURL(url("/missing.png"), 0, nullptr, first.block());
  ASSERT_TRUE(testing::runUntil([&] { return first.finished() && !manager->isRunning(); }));
  ASSERT_TRUE(first.last().error);
  EXPECT_EQ(first.last().error->code(), 404);
  ASSERT_EQ(manager->failedURLs().size(), 1u);
  EXPECT_EQ(manager->failedURLs()[0], *url("/missing.png"));

  Reports again;
  manager->downloadWithURL(url("/missing.png"), 0, nullptr, again.block());
  ASSERT_EQ(again.all.size(), 1u);  // before the call returned
  EXPECT_EQ(again.last().error->domain(), platform::NSURLErrorDomain);
  EXPECT_EQ(again.last().error->code(), -1100);
  EXPECT_TRUE(again.last().finished);
  EXPECT_FALSE(manager->isRunning());
  EXPECT_EQ(server.requestCount(), 1u);

  // Routing the path to a real image makes the retried request succeed, showing that RetryFailed
  // reaches the server.
  server.route("GET", "/missing.png", imageResponse(testing::pngBytes(1, 1)));
  Reports retried;
  manager->downloadWithURL(url("/missing.png"), RemoteImageOptions::RetryFailed, nullptr, retried.block());
  ASSERT_TRUE(testing::runUntil([&] { return retried.finished(); }));
  EXPECT_TRUE(retried.last().image);
  EXPECT_EQ(server.requestCount(), 2u);
}

// A VirtualClock stands in for real time. Once the request is held, moving it just past
// kDefaultDownloadTimeout makes the download time out, and the URL then fails at once, as after a
// 404.
TEST_F(RemoteImageManagerTest, FailsAtOnceForAURLThatTimedOut) {
  testing::VirtualClock clock;
  TestResponse stalled = imageResponse(testing::pngBytes(1, 1));
  stalled.stallBeforeHeaders = &gate;
  server.route("GET", "/stalled.png", stalled);
  Reports first;
  manager->downloadWithURL(url("/stalled.png"), 0, nullptr, first.block());
  // Waiting until the gate has a waiter ensures the request reached the server before the clock
  // moves.
  ASSERT_TRUE(testing::runUntil([&] { return gate.hasWaiters(); }));
  clock.advance(RemoteImageDownloader::kDefaultDownloadTimeout + 1);
  ASSERT_TRUE(testing::runUntil([&] { return first.finished() && !manager->isRunning(); }));
  ASSERT_TRUE(first.last().error);
  EXPECT_EQ(first.last().error->code(), platform::NSURLErrorTimedOut);

  Reports again;
  manager->downloadWithURL(url("/stalled.png"), 0, nullptr, again.block());
  ASSERT_EQ(again.all.size(), 1u);
  EXPECT_EQ(again.last().error->code(), -1100);
  EXPECT_EQ(server.requestCount(), 1u);
}

// An empty or unparsable string still returns an operation. It reports -1100 synchronously with
// cache type None, and an empty optional URL does the same.
TEST_F(RemoteImageManagerTest, ReportsAMissingURLWithTheFailedURLError) {
  for (const char* text : {"", "not a url with spaces"}) {
    Reports reports;
    EXPECT_TRUE(manager->downloadWithURL(std::string(text), 0, nullptr, reports.block()));
    ASSERT_EQ(reports.all.size(), 1u) << text;
    EXPECT_EQ(reports.last().error->code(), -1100) << text;
    EXPECT_EQ(reports.last().cacheType, RemoteImageCacheType::None) << text;
  }
  Reports none;
  manager->downloadWithURL(std::optional<URL>(), 0, nullptr, none.block());
  ASSERT_EQ(none.all.size(), 1u);
  EXPECT_EQ(none.last().error->code(), -1100);
}

// With capacity 3, a not-connected error is not recorded at all. Of four recorded timeouts, the
// oldest is dropped, leaving 2, 3 and 4.
TEST(RemoteImageFailedURLsTest, SkipsOfflineFailuresAndForgetsTheOldestWhenFull) {
  RemoteImageFailedURLs failed(3);
  auto offline = platform::makeURLError(platform::NSURLErrorNotConnectedToInternet);
  auto timedOut = platform::makeURLError(platform::NSURLErrorTimedOut);
  failed.recordFailure(*URL::URLWithString("http://host/offline"), *offline);
  EXPECT_FALSE(failed.contains(*URL::URLWithString("http://host/offline")));
  for (const char* path : {"http://host/1", "http://host/2", "http://host/3", "http://host/4"}) {
    failed.recordFailure(*URL::URLWithString(path), *timedOut);
  }
  EXPECT_FALSE(failed.contains(*URL::URLWithString("http://host/1")));
  EXPECT_TRUE(failed.contains(*URL::URLWithString("http://host/2")));
  EXPECT_TRUE(failed.contains(*URL::URLWithString("http://host/4")));
  EXPECT_EQ(failed.all().size(), 3u);
  EXPECT_EQ(RemoteImageFailedURLs().capacity(), RemoteImageFailedURLs::kDefaultCapacity);
}

// With the IO queue suspended, the cache lookup cannot answer, so the load is cancelled at its
// cache stage. It must stop running at once, and after the queue resumes and drains, neither a
// report nor a request may follow.
TEST_F(RemoteImageManagerTest, ReportsNothingForALoadCancelledBeforeTheCacheAnswers) {
  server.route("GET", "/cancelled.png", imageResponse(testing::pngBytes(1, 1)));
  cache->ioQueue()->suspend();
  Reports reports;
  auto operation = manager->downloadWithURL(url("/cancelled.png"), 0, nullptr, reports.block());
  EXPECT_TRUE(operation->cacheOperation());
  operation->cancel();
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_FALSE(manager->isRunning());
  cache->ioQueue()->resume();
  drainIO();
  EXPECT_TRUE(reports.all.empty());
  EXPECT_EQ(server.requestCount(), 0u);
}

// Cancelling everything while the request is held marks the operation cancelled and stops the
// manager at once. The downloader's count reaches zero only later, so it is awaited. A cancelled
// load makes no report.
TEST_F(RemoteImageManagerTest, CancelsTheDownloadItStarted) {
  TestResponse stalled = imageResponse(testing::pngBytes(1, 1));
  stalled.stallBeforeHeaders = &gate;
  server.route("GET", "/slow.png", stalled);
  Reports reports;
  auto operation = manager->downloadWithURL(url("/slow.png"), 0, nullptr, reports.block());
  ASSERT_TRUE(testing::runUntil([&] { return gate.hasWaiters(); }));
  manager->cancelAll();
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_FALSE(manager->isRunning());
  ASSERT_TRUE(testing::runUntil([&] { return manager->imageDownloader()->currentDownloadCount() == 0; }));
  EXPECT_TRUE(reports.all.empty());
}

// RefreshCached first reports the cached image from memory, then the freshly fetched 3 x 3 image,
// so both reports are awaited.
TEST_F(RemoteImageManagerTest, RefreshesACachedImageAfterReportingIt) {
  auto cached = testing::solidImage(1, 1);
  cache->storeImage(cached, url("/refresh.png")->absoluteString(), false);
  server.route("GET", "/refresh.png", imageResponse(testing::pngBytes(3, 3)));
  Reports reports;
  auto operation =
      manager->downloadWithURL(url("/refresh.png"), RemoteImageOptions::RefreshCached, nullptr, reports.block());
  EXPECT_FALSE(operation->hasAnswered());  // the fetch is still to come
  ASSERT_TRUE(testing::runUntil([&] { return reports.all.size() == 2; }));
  EXPECT_EQ(reports.all[0].image, cached);
  EXPECT_EQ(reports.all[0].cacheType, RemoteImageCacheType::Memory);
  ASSERT_TRUE(reports.all[1].image);
  EXPECT_EQ(reports.all[1].image->pixelWidth(), 3);
  EXPECT_EQ(reports.all[1].cacheType, RemoteImageCacheType::None);
  EXPECT_EQ(server.lastRequest().path, "/refresh.png");
}

// ProgressiveDownload passes the complete PNG on as a report with finished false while the body is
// still held. The load keeps running and nothing is cached until the gate opens and the body
// completes.
TEST_F(RemoteImageManagerTest, PassesPartialImagesOnWithoutEndingTheLoad) {
  Data png = testing::pngBytes(6, 6);
  TestResponse response = imageResponse(png);
  // The 32 trailing bytes keep the transfer unfinished while the stall holds it right after
  // png.size() bytes.
  response.body += std::string(32, '\0');
  response.stallDuringBody = &gate;
  response.stallAfterBodyBytes = png.size();
  server.route("GET", "/progressive.png", response);
  Reports reports;
  manager->downloadWithURL(url("/progressive.png"), RemoteImageOptions::ProgressiveDownload, nullptr,
                           reports.block());
  ASSERT_TRUE(testing::runUntil([&] { return !reports.all.empty(); }));
  EXPECT_FALSE(reports.all[0].finished);
  EXPECT_TRUE(reports.all[0].image);
  EXPECT_TRUE(manager->isRunning());
  std::string key = url("/progressive.png")->absoluteString();
  EXPECT_FALSE(cache->imageFromMemoryCacheForKey(key));
  gate.open();
  ASSERT_TRUE(testing::runUntil([&] { return reports.finished(); }));
  EXPECT_TRUE(testing::runUntil([&] { return cache->imageFromMemoryCacheForKey(key) != nullptr; }));
}

// A delegate answering false ends the load with neither image nor error and sends no request. The
// key filter then keys a URL by its last path component, so a file of the same name in another
// directory hits the stored memory entry synchronously.
TEST_F(RemoteImageManagerTest, LetsTheDelegateRefuseADownloadAndTheFilterChooseKeys) {
  struct Refusing final : RemoteImageManagerDelegate {
    std::optional<bool> imageManagerShouldDownloadImageForURL(RemoteImageManager&, const URL&) override {
      return false;
    }
  };
  auto delegate = std::make_shared<Refusing>();
  manager->setDelegate(delegate);
  Reports refused;
  manager->downloadWithURL(url("/refused.png"), 0, nullptr, refused.block());
  ASSERT_TRUE(testing::runUntil([&] { return refused.finished(); }));
  EXPECT_FALSE(refused.last().image);
  EXPECT_FALSE(refused.last().error);
  EXPECT_EQ(server.requestCount(), 0u);

  manager->setCacheKeyFilter([](const URL& address) { return "key:" + address.lastPathComponent(); });
  EXPECT_EQ(manager->cacheKeyForURL(*url("/x/picture.png")), "key:picture.png");
  cache->storeImage(testing::solidImage(1, 1), std::string("key:picture.png"), false);
  Reports filtered;
  manager->downloadWithURL(url("/y/picture.png"), 0, nullptr, filtered.block());
  ASSERT_EQ(filtered.all.size(), 1u);
  EXPECT_EQ(filtered.last().cacheType, RemoteImageCacheType::Memory);
}

// The delegate's replacement, not the decoded 2 x 2 image, is what the caller receives and what
// the memory cache keeps. The cache write may land after the report, hence the wait.
TEST_F(RemoteImageManagerTest, StoresWhatTheDelegateMakesOfADownloadedImage) {
  struct Transforming final : RemoteImageManagerDelegate {
    std::shared_ptr<Image> replacement = testing::solidImage(9, 9);
    std::optional<std::shared_ptr<Image>> imageManagerTransformDownloadedImage(RemoteImageManager&,
                                                                             const std::shared_ptr<Image>&,
                                                                             const URL&) override {
      return replacement;
    }
  };
  auto delegate = std::make_shared<Transforming>();
  manager->setDelegate(delegate);
  server.route("GET", "/transformed.png", imageResponse(testing::pngBytes(2, 2)));
  Reports reports;
  manager->downloadWithURL(url("/transformed.png"), 0, nullptr, reports.block());
  ASSERT_TRUE(testing::runUntil([&] { return reports.finished(); }));
  EXPECT_EQ(reports.last().image, delegate->replacement);
  std::string key = url("/transformed.png")->absoluteString();
  ASSERT_TRUE(testing::runUntil([&] { return cache->imageFromMemoryCacheForKey(key) != nullptr; }));
  EXPECT_EQ(cache->imageFromMemoryCacheForKey(key), delegate->replacement);
}

}  // namespace
}  // namespace talvenor
