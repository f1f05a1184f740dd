/*
 * Tests the remote image prefetcher against a local HTTP server. "Held" routes block on a shared
 * gate, so loads can be kept in flight and counted, while "free" routes answer at once and one
 * route returns 404. The handlers update atomic counters for arrivals, current load and peak load,
 * and the tests read these from their own thread while run loops spin. The fixture opens the gate
 * in its destructor, so no handler is left waiting. The tests cover the concurrency cap and
 * progress order, empty input, a second run replacing a first, failures, the shared instance and
 * the annotation view helper.
 */
#include "ui/RemoteImagePrefetcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "remote_image_fixtures.h"
#include "support/http_server/gate.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"
#include "ui/AnnotationViewRemoteImage.h"

namespace talvenor {
namespace {

using test::Gate;
using test::RecordedRequest;
using test::TestHttpServer;
using test::TestResponse;

// The PNG is always 2 pixels high and as wide as the argument, so a test can tell which route
// answered from pixelWidth; for example, route index 4 answers with width 5.
TestResponse imageResponse(int width) {
  TestResponse response;
  response.body = testing::textOf(testing::pngBytes(width, 2));
  response.header("Content-Type", "image/png");
  return response;
}

// What a prefetcher told its delegate, in order.
class Listener final : public RemoteImagePrefetcherDelegate {
 public:
  // For example "…/held/9.png 10/10" for the tenth of ten.
  std::vector<std::string> prefetched;  // "url finished/total"
  // The failure test expects (1, 3) for four URLs with three skipped, so the first value counts
  // only the loads that did not fail.
  std::vector<std::pair<unsigned, unsigned>> finished;  // (total, skipped)
  void imagePrefetcherDidPrefetchURL(RemoteImagePrefetcher&, const std::string& url, unsigned done,
                                     unsigned total) override {
    prefetched.push_back(url + " " + std::to_string(done) + "/" + std::to_string(total));
  }
  void imagePrefetcherDidFinishWithTotalCount(RemoteImagePrefetcher&, unsigned total, unsigned skipped) override {
    finished.emplace_back(total, skipped);
  }
};

class RemoteImagePrefetcherTest : public testing::SandboxTest {
 protected:
  RemoteImagePrefetcherTest() {
    // Held images wait at the gate; the others answer at once.
    for (int i = 0; i < 10; ++i) {
      server.route("GET", "/held/" + std::to_string(i) + ".png", [this, i](const RecordedRequest&) {
        // The loop raises mostInFlight to now; a failed compare-exchange reloads seen, and the
        // loop stops once seen is already at least now, so concurrent handlers never lower the
        // peak.
        const int now = ++inFlight;
        for (int seen = mostInFlight; now > seen && !mostInFlight.compare_exchange_weak(seen, now);) {
        }
        // Counted before waiting, so a test can see requests that are still blocked at the gate.
        ++arrived;
        gate.wait();
        --inFlight;
        // Held route i answers with width i + 1, the same as the free route with that index.
        return imageResponse(i + 1);
      });
      server.route("GET", "/free/" + std::to_string(i) + ".png", imageResponse(i + 1));
    }
    server.route("GET", "/missing.png", TestResponse::errorPage(404));
    // Set before any run, so every delegate report of every test is recorded.
    prefetcher->setDelegate(listener);
  }
  // The destructor body runs before members are destroyed, so blocked handlers are released before
  // the server goes away.
  ~RemoteImagePrefetcherTest() override { gate.open(); }

  // Indices run from 0 to count − 1, so count must not exceed the ten registered routes.
  std::vector<std::string> urls(const std::string& kind, int count) {
    std::vector<std::string> list;
    for (int i = 0; i < count; ++i) list.push_back(server.url("/" + kind + "/" + std::to_string(i) + ".png"));
    return list;
  }

  // Declared before the server, so it is destroyed after it; the held handlers reach it through
  // this.
  Gate gate;
  std::atomic<int> inFlight{0};
  std::atomic<int> mostInFlight{0};
  std::atomic<int> arrived{0};
  TestHttpServer server;
  // Each test gets its own instance, not the shared one.
  std::shared_ptr<RemoteImagePrefetcher> prefetcher = RemoteImagePrefetcher::create();
  std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(RemoteImagePrefetcherTest, TenURLsRunAtMostThreeAtATimeEachFinalReportStartingTheNext) {
  EXPECT_EQ(prefetcher->options(), RemoteImageOptions::LowPriority);
  EXPECT_EQ(prefetcher->maxConcurrentDownloads(), 3);
  std::vector<std::pair<unsigned, unsigned>> progress;
  int completions = 0;
  std::pair<unsigned, unsigned> completed;
  const auto list = urls("held", 10);
  prefetcher->prefetchURLs(
      list, [&](unsigned done, unsigned total) { progress.emplace_back(done, total); },
      [&](unsigned done, unsigned skipped) {
        ++completions;
        completed = {done, skipped};
      });
  // With ten held URLs only three requests arrive, even after a further 0.2 seconds, and no
  // progress is reported while all three stay held.
  ASSERT_TRUE(testing::runUntil([&] { return arrived == 3; }));
  testing::runFor(0.2);
  EXPECT_EQ(arrived, 3);
  EXPECT_EQ(prefetcher->requestedCount(), 3u);
  EXPECT_TRUE(progress.empty());

  // Once the gate is open, each finished load lets the next one start, until all ten have been
  // requested.
  gate.open();
  ASSERT_TRUE(testing::runUntil([&] { return completions == 1; }));
  EXPECT_LE(mostInFlight, 3);
  EXPECT_EQ(server.requestCount(), 10u);
  EXPECT_EQ(completed, (std::pair<unsigned, unsigned>{10, 0}));
  ASSERT_EQ(progress.size(), 10u);
  // Progress comes once per URL in order, as (1, 10) through (10, 10).
  for (unsigned i = 0; i < 10; ++i) EXPECT_EQ(progress[i], (std::pair<unsigned, unsigned>{i + 1, 10}));
  ASSERT_EQ(listener->prefetched.size(), 10u);
  EXPECT_TRUE(listener->prefetched.back().ends_with(" 10/10"));
  EXPECT_EQ(listener->finished, (std::vector<std::pair<unsigned, unsigned>>{{10, 0}}));
  // The extra wait checks that completion is not reported a second time.
  testing::runFor(0.2);
  EXPECT_EQ(completions, 1);
}

TEST_F(RemoteImagePrefetcherTest, AnEmptyListStartsAndReportsNothing) {
  int calls = 0;
  // An empty list yields no completion at all, not even one with zero counts.
  prefetcher->prefetchURLs(std::vector<std::string>{}, [&](unsigned, unsigned) { ++calls; }, [&](unsigned, unsigned) { ++calls; });
  testing::runFor(0.2);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_TRUE(listener->prefetched.empty());
  EXPECT_TRUE(listener->finished.empty());
}

TEST_F(RemoteImagePrefetcherTest, ASecondRunCancelsTheFirstsLoadsAndResetsTheCounters) {
  int firstCompletions = 0;
  // A null progress callback is accepted.
  prefetcher->prefetchURLs(urls("held", 5), nullptr, [&](unsigned, unsigned) { ++firstCompletions; });
  ASSERT_TRUE(testing::runUntil([&] { return arrived == 3; }));
  std::pair<unsigned, unsigned> completed;
  int completions = 0;
  // Starting a run while three of the first run's five loads are still held replaces the list at
  // once and resets the request count.
  prefetcher->prefetchURLs(urls("free", 2), nullptr, [&](unsigned done, unsigned skipped) {
    ++completions;
    completed = {done, skipped};
  });
  EXPECT_EQ(prefetcher->prefetchURLsList().size(), 2u);
  EXPECT_LE(prefetcher->requestedCount(), 2u);
  ASSERT_TRUE(testing::runUntil([&] { return completions == 1; }));
  EXPECT_EQ(completed, (std::pair<unsigned, unsigned>{2, 0}));
  // The first run's held responses are released only after the second run has finished.
  gate.open();
  testing::runFor(0.3);
  // The first run's completion never fires, and its late responses leave the finished count at the
  // second run's 2.
  EXPECT_EQ(firstCompletions, 0);
  EXPECT_EQ(prefetcher->finishedCount(), 2u);
  EXPECT_EQ(listener->finished, (std::vector<std::pair<unsigned, unsigned>>{{2, 0}}));
}

TEST_F(RemoteImagePrefetcherTest, FailuresCountAsFinishedAndSkipped) {
  std::vector<unsigned> progress;
  std::pair<unsigned, unsigned> completed;
  // Covers a 404, an unparseable string, an empty string and one good image; each counts toward
  // done.
  prefetcher->prefetchURLs({server.url("/missing.png"), "not a url at all", "", server.url("/free/1.png")},
                           [&](unsigned done, unsigned) { progress.push_back(done); },
                           [&](unsigned done, unsigned skipped) { completed = {done, skipped}; });
  // done reaches 4 because failures are counted as finished.
  ASSERT_TRUE(testing::runUntil([&] { return completed.first == 4; }));
  EXPECT_EQ(progress, (std::vector<unsigned>{1, 2, 3, 4}));
  EXPECT_EQ(completed.second, 3u);
  EXPECT_EQ(listener->finished, (std::vector<std::pair<unsigned, unsigned>>{{1, 3}}));
  EXPECT_EQ(prefetcher->skippedCount(), 3u);
}

TEST_F(RemoteImagePrefetcherTest, TheSharedPrefetcherIsOne) {
  EXPECT_EQ(RemoteImagePrefetcher::sharedImagePrefetcher(), RemoteImagePrefetcher::sharedImagePrefetcher());
  // The shared prefetcher is a single instance with a manager of its own, distinct from the shared
  // manager.
  EXPECT_NE(RemoteImagePrefetcher::sharedImagePrefetcher()->manager(), RemoteImageManager::sharedManager());
}

TEST_F(RemoteImagePrefetcherTest, AnAnnotationViewShowsThePlaceholderThenTheLastLoadsImageOnce) {
  auto view = platform::AnnotationView::create("pin");
  auto placeholder = testing::solidImage(3, 3);
  int firstCalls = 0;
  // The placeholder is shown at once while the held load waits at the gate.
  setImageWithURL(view, platform::URL::URLWithString(server.url("/held/0.png")), placeholder,
                  [&](ImageRef, platform::ErrorRef, RemoteImageCacheType) { ++firstCalls; });
  EXPECT_EQ(view->image(), placeholder);
  ASSERT_TRUE(testing::runUntil([&] { return arrived == 1; }));
  // A second load replaces the first, whose image never shows.
  std::vector<ImageRef> finals;
  // A null placeholder clears the image as the new load starts.
  setImageWithURL(view, platform::URL::URLWithString(server.url("/free/4.png")), nullptr,
                  [&](ImageRef image, platform::ErrorRef, RemoteImageCacheType) { finals.push_back(image); });
  EXPECT_FALSE(view->image());
  ASSERT_TRUE(testing::runUntil([&] { return finals.size() == 1; }));
  // The replaced first load can now finish, but its image must not show and its completion must
  // not run.
  gate.open();
  testing::runFor(0.3);
  ASSERT_TRUE(view->image());
  // Width 5 is the free route with index 4.
  EXPECT_EQ(view->image()->pixelWidth(), 5);
  EXPECT_EQ(finals.size(), 1u);
  EXPECT_EQ(firstCalls, 0);

  // No URL: the placeholder, and no completion.
  int noURLCalls = 0;
  // With no URL the placeholder is set and no completion runs.
  setImageWithURL(view, std::nullopt, placeholder, [&](ImageRef, platform::ErrorRef, RemoteImageCacheType) { ++noURLCalls; });
  testing::runFor(0.1);
  EXPECT_EQ(view->image(), placeholder);
  EXPECT_EQ(noURLCalls, 0);
}

}  // namespace
}  // namespace talvenor
