/*
 * Tests the remote image downloader against a local HTTP server whose replies can be stalled on a
 * Gate, either before the headers or after a set number of body bytes, so a test can inspect a
 * download while it is held. Each caller's completion is recorded by an Outcome, whose block may
 * run on any thread; tests then poll it with runUntil. The cases cover sharing one connection
 * among callers of a URL, request settings, error reporting, progress and partial images, the
 * concurrency limit and start order, cancellation, TLS trust, the encoded-size cap, challenge
 * answers and orientation mapping.
 */
#include "ui/RemoteImageDownloader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "codec/image/RemoteImageHeader.h"
#include "platform/foundation/notification_center.h"
#include "platform/net/network_errors.h"
#include "platform/net/url_connection.h"
#include "platform/security/policy.h"
#include "platform/security/trust.h"
#include "remote_image_fixtures.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"

namespace talvenor {
namespace {

using platform::Data;
using platform::ErrorRef;
using platform::Image;
using platform::URL;
using test::Gate;
using test::TestHttpServer;
using test::TestResponse;

namespace Options = RemoteImageDownloaderOptions;

// Serves bytes as the body with the given content type, PNG by default; textOf turns the bytes
// into the server's string body.
TestResponse imageResponse(const Data& bytes, const char* type = "image/png") {
  TestResponse response;
  response.body = testing::textOf(bytes);
  response.header("Content-Type", type);
  return response;
}

// What one caller of the downloader was told, recorded from any thread.
class Outcome final {
 public:
  // Calls with finished false are appended to partials in order. The final call stores image, data
  // and error and sets finished. The block captures this, so the Outcome must outlive any download
  // it is given. Every access locks because the downloader calls from its own threads.
  RemoteImageDownloaderCompletedBlock block() {
    return [this](std::shared_ptr<Image> image, std::shared_ptr<const Data> data, ErrorRef error, bool finished) {
      std::lock_guard lock(mutex_);
      if (!finished) {
        partials_.push_back(image);
        return;
      }
      image_ = image;
      data_ = data;
      error_ = error;
      finished_ = true;
    };
  }
  bool finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
  }
  bool waitForFinish() {
    return testing::runUntil([this] { return finished(); });
  }
  std::shared_ptr<Image> image() const {
    std::lock_guard lock(mutex_);
    return image_;
  }
  std::shared_ptr<const Data> data() const {
    std::lock_guard lock(mutex_);
    return data_;
  }
  ErrorRef error() const {
    std::lock_guard lock(mutex_);
    return error_;
  }
  std::vector<std::shared_ptr<Image>> partials() const {
    std::lock_guard lock(mutex_);
    return partials_;
  }

 private:
  // mutable so the const getters can lock it.
  mutable std::mutex mutex_;
  std::shared_ptr<Image> image_;
  std::shared_ptr<const Data> data_;
  ErrorRef error_;
  bool finished_ = false;
  std::vector<std::shared_ptr<Image>> partials_;
};

class RemoteImageDownloaderTest : public ::testing::Test {
 protected:
  std::optional<URL> url(const std::string& path) { return URL::URLWithString(server.url(path)); }

  // Paths in the order the server received them, which is how tests check start order.
  std::vector<std::string> requestedPaths() const {
    std::vector<std::string> paths;
    for (const auto& request : server.requests()) paths.push_back(request.path);
    return paths;
  }

  Gate gate;  // outlives the server, whose handlers may wait on it
  TestHttpServer server;
  std::shared_ptr<RemoteImageDownloader> downloader = RemoteImageDownloader::create();

  // Runs before the members are destroyed and opens the gate, so any handler still stalled returns
  // and the server can shut down.
  void TearDown() override { gate.open(); }
};

TEST_F(RemoteImageDownloaderTest, SharesOneConnectionBetweenCallersOfOneURL) {
  TestResponse stalled = imageResponse(testing::pngBytes(6, 4));
  // Holding the headers keeps the first download running while the second caller arrives.
  stalled.stallBeforeHeaders = &gate;
  server.route("GET", "/shared.png", stalled);

  Outcome first, second, third;
  auto operation = downloader->downloadImageWithURL(url("/shared.png"), 0, nullptr, first.block());
  EXPECT_TRUE(operation);
  // A second call for the same URL only adds its callbacks to the running operation and returns
  // none, which leaves two callback entries.
  EXPECT_FALSE(downloader->downloadImageWithURL(url("/shared.png"), 0, nullptr, second.block()));
  EXPECT_EQ(downloader->callbacksForURL(*url("/shared.png")).size(), 2u);
  // Waits until a server thread is actually held before releasing it.
  ASSERT_TRUE(testing::runUntil([&] { return gate.hasWaiters(); }));
  gate.open();
  ASSERT_TRUE(first.waitForFinish());
  ASSERT_TRUE(second.waitForFinish());
  // One request served both callers, who receive the same image object and the raw bytes.
  EXPECT_EQ(server.requestCount(), 1u);
  ASSERT_TRUE(first.image());
  EXPECT_EQ(first.image(), second.image());
  EXPECT_EQ(first.image()->pixelWidth(), 6);
  EXPECT_EQ(*first.data(), testing::pngBytes(6, 4));
  EXPECT_TRUE(downloader->callbacksForURL(*url("/shared.png")).empty());

  // Completion cleared the URL's callbacks, so a new call starts a fresh request.
  EXPECT_TRUE(downloader->downloadImageWithURL(url("/shared.png"), 0, nullptr, third.block()));
  ASSERT_TRUE(third.waitForFinish());
  EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(RemoteImageDownloaderTest, AsksForImagesWithTheRequestsSettings) {
  server.route("GET", "/plain.png", imageResponse(testing::pngBytes(1, 1)));
  // A timeout of 0 becomes 15 seconds in the request. With no options the request skips the local
  // cache, does not handle cookies and uses pipelining.
  downloader->setDownloadTimeout(0);
  downloader->setValue("yes", "X-Extra");
  // The filter receives the headers the downloader would send, and its result is what the server
  // sees.
  downloader->setHeadersFilter([](const URL&, const RemoteImageDownloader::HeaderFields& headers) {
    auto filtered = headers;
    filtered.emplace_back("X-Filtered", "1");
    return filtered;
  });
  Outcome outcome;
  auto operation = downloader->downloadImageWithURL(url("/plain.png"), 0, nullptr, outcome.block());
  ASSERT_TRUE(operation);
  EXPECT_EQ(operation->request().timeoutInterval(), 15);
  EXPECT_EQ(operation->request().cachePolicy(), platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
  EXPECT_FALSE(operation->request().HTTPShouldHandleCookies());
  EXPECT_TRUE(operation->request().HTTPShouldUsePipelining());
  ASSERT_TRUE(outcome.waitForFinish());
  auto seen = server.lastRequest();
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.header("Accept"), "image/webp,image/*;q=0.8");
  EXPECT_EQ(seen.header("X-Extra"), "yes");
  EXPECT_EQ(seen.header("X-Filtered"), "1");

  downloader->setDownloadTimeout(3);
  // Passing nullopt removes the header.
  downloader->setValue(std::nullopt, "X-Extra");
  EXPECT_FALSE(downloader->valueForHTTPHeaderField("X-Extra"));
  Outcome cached;
  // UseURLCache switches to the protocol's cache policy and HandleCookies turns cookies on; the
  // timeout of 3 is used as set.
  auto second = downloader->downloadImageWithURL(url("/plain.png"), Options::UseURLCache | Options::HandleCookies,
                                                 nullptr, cached.block());
  EXPECT_EQ(second->request().timeoutInterval(), 3);
  EXPECT_EQ(second->request().cachePolicy(), platform::URLRequestCachePolicy::UseProtocolCachePolicy);
  EXPECT_TRUE(second->request().HTTPShouldHandleCookies());
  ASSERT_TRUE(cached.waitForFinish());
}

TEST_F(RemoteImageDownloaderTest, ReportsFailuresWithTheirErrors) {
  server.route("GET", "/page.html", TestResponse::text("<html><body>hello</body></html>", "text/html"));
  server.route("GET", "/server-error.png", TestResponse::errorPage(500));
  struct Case {
    const char* path;
    std::string domain;
    long code;
    std::string description;
  };
  // HTTP 404 and 500 become errors in NSURLErrorDomain whose code is the status. An HTML page
  // downloads but decodes to no pixels, which gives the downloader's own domain with code 0.
  const Case cases[] = {
      {"/missing.png", std::string(platform::NSURLErrorDomain), 404, ""},
      {"/server-error.png", std::string(platform::NSURLErrorDomain), 500, ""},
      {"/page.html", kRemoteImageErrorDomain, 0, "Downloaded image has 0 pixels"},
  };
  for (const Case& c : cases) {
    Outcome outcome;
    downloader->downloadImageWithURL(url(c.path), 0, nullptr, outcome.block());
    ASSERT_TRUE(outcome.waitForFinish()) << c.path;
    EXPECT_FALSE(outcome.image()) << c.path;
    EXPECT_FALSE(outcome.data()) << c.path;
    ASSERT_TRUE(outcome.error()) << c.path;
    EXPECT_EQ(outcome.error()->domain(), c.domain) << c.path;
    EXPECT_EQ(outcome.error()->code(), c.code) << c.path;
    if (!c.description.empty()) {
      EXPECT_EQ(outcome.error()->localizedDescription(), c.description) << c.path;
    }
  }
}

TEST_F(RemoteImageDownloaderTest, AnswersAMissingURLAtOnce) {
  bool called = false;
  // With no URL the completion runs before the call returns, with everything empty and finished
  // false, and no operation is made.
  auto operation = downloader->downloadImageWithURL(std::nullopt, 0, nullptr,
                                                    [&](auto image, auto data, auto error, bool finished) {
                                                      called = true;
                                                      EXPECT_FALSE(image || data || error || finished);
                                                    });
  EXPECT_FALSE(operation);
  EXPECT_TRUE(called);
}

TEST_F(RemoteImageDownloaderTest, ReportsProgressAndPartialImagesBeforeTheEnd) {
  Data png = testing::pngBytes(12, 7);
  TestResponse response = imageResponse(png);
  response.body += std::string(64, '\0');  // more bytes promised than the picture needs
  response.stallDuringBody = &gate;
  // Stalling right after the PNG's own bytes means the whole picture has arrived while the load is
  // still open, so a partial image can be decoded and its size read before the end.
  response.stallAfterBodyBytes = png.size();
  server.route("GET", "/progressive.png", response);

  std::mutex mutex;
  std::vector<std::pair<long long, long long>> progress;
  Outcome outcome;
  auto operation = downloader->downloadImageWithURL(
      url("/progressive.png"), Options::ProgressiveDownload,
      [&](long long received, long long expected) {
        std::lock_guard lock(mutex);
        progress.emplace_back(received, expected);
      },
      outcome.block());
  ASSERT_TRUE(testing::runUntil([&] { return !outcome.partials().empty(); }));
  EXPECT_FALSE(outcome.finished());
  EXPECT_EQ(operation->width(), 12u);
  EXPECT_EQ(operation->height(), 7u);
  auto partial = outcome.partials().front();
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->pixelWidth(), 12);
  EXPECT_EQ(partial->pixelHeight(), 7);

  gate.open();
  ASSERT_TRUE(outcome.waitForFinish());
  ASSERT_TRUE(outcome.image());
  EXPECT_EQ(outcome.image()->pixelWidth(), 12);
  std::lock_guard lock(mutex);
  // The first report is (0, -1) because the length is unknown before the response. The second is
  // (0, total) once the headers give the length, padding included. The last is (total, total).
  ASSERT_GE(progress.size(), 3u);
  long long total = static_cast<long long>(response.body.size());
  EXPECT_EQ(progress[0], std::make_pair(0LL, -1LL));
  EXPECT_EQ(progress[1], std::make_pair(0LL, total));
  EXPECT_EQ(progress.back(), std::make_pair(total, total));
}

TEST_F(RemoteImageDownloaderTest, LearnsTheOrientationOfAPartialJPEG) {
  // Orientation value 6 must be learned from the partial bytes, while the body is still held.
  Data jpeg = testing::jpegWithOrientation(10, 8, 6);
  TestResponse response = imageResponse(jpeg, "image/jpeg");
  response.body += std::string(32, '\0');
  response.stallDuringBody = &gate;
  response.stallAfterBodyBytes = jpeg.size();
  server.route("GET", "/turned.jpg", response);
  Outcome outcome;
  auto operation =
      downloader->downloadImageWithURL(url("/turned.jpg"), Options::ProgressiveDownload, nullptr, outcome.block());
  // Polls on the width because the header is parsed off the test thread.
  ASSERT_TRUE(testing::runUntil([&] { return operation->width() == 10; }));
  EXPECT_EQ(operation->height(), 8u);
  EXPECT_EQ(operation->orientation(), RemoteImageOrientation::Right);
  gate.open();
  ASSERT_TRUE(outcome.waitForFinish());
  EXPECT_TRUE(outcome.image());
}

TEST_F(RemoteImageDownloaderTest, RunsTwoDownloadsAtATime) {
  Gate second;
  TestResponse a = imageResponse(testing::pngBytes(1, 1));
  a.stallBeforeHeaders = &gate;
  TestResponse b = a;
  b.stallBeforeHeaders = &second;
  server.route("GET", "/a.png", a);
  server.route("GET", "/b.png", b);
  server.route("GET", "/c.png", imageResponse(testing::pngBytes(1, 1)));

  Outcome oa, ob, oc;
  auto first = downloader->downloadImageWithURL(url("/a.png"), 0, nullptr, oa.block());
  downloader->downloadImageWithURL(url("/b.png"), 0, nullptr, ob.block());
  // With a limit of 2, a and b run held and c waits. The count of 3 includes the waiting one.
  auto third = downloader->downloadImageWithURL(url("/c.png"), 0, nullptr, oc.block());
  ASSERT_TRUE(testing::runUntil([&] { return gate.hasWaiters() && second.hasWaiters(); }));
  EXPECT_EQ(downloader->maxConcurrentDownloads(), 2);
  EXPECT_EQ(downloader->currentDownloadCount(), 3u);
  EXPECT_TRUE(first->isExecuting());
  EXPECT_FALSE(third->isExecuting());
  EXPECT_FALSE(third->isFinished());
  gate.open();
  second.open();
  // c can start only after a or b ends, so it finishes once the gates open.
  ASSERT_TRUE(oc.waitForFinish());
  ASSERT_TRUE(oa.waitForFinish());
  ASSERT_TRUE(ob.waitForFinish());
}

// With one slot and the first download held, 1, 2 and 3 all wait. FIFO starts them in submission
// order, LIFO starts the newest first.
TEST_F(RemoteImageDownloaderTest, StartsWaitingDownloadsInTheChosenOrder) {
  struct Case {
    RemoteImageDownloaderExecutionOrder order;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {RemoteImageDownloaderExecutionOrder::FIFO, {"/FIFO/first", "/FIFO/1", "/FIFO/2", "/FIFO/3"}},
      {RemoteImageDownloaderExecutionOrder::LIFO, {"/LIFO/first", "/LIFO/3", "/LIFO/2", "/LIFO/1"}},
  };
  for (const Case& c : cases) {
    Gate hold;
    // Each case uses a fresh downloader, but the server is shared, so the requested paths are
    // filtered by prefix.
    std::string prefix = c.order == RemoteImageDownloaderExecutionOrder::FIFO ? "/FIFO/" : "/LIFO/";
    TestResponse held = imageResponse(testing::pngBytes(1, 1));
    held.stallBeforeHeaders = &hold;
    server.route("GET", prefix + "first", held);
    for (const char* name : {"1", "2", "3"}) server.route("GET", prefix + name, imageResponse(testing::pngBytes(1, 1)));
    auto ordered = RemoteImageDownloader::create();
    ordered->setMaxConcurrentDownloads(1);
    ordered->setExecutionOrder(c.order);
    Outcome outcomes[4];
    ordered->downloadImageWithURL(url(prefix + "first"), 0, nullptr, outcomes[0].block());
    ASSERT_TRUE(testing::runUntil([&] { return hold.hasWaiters(); }));
    ordered->downloadImageWithURL(url(prefix + "1"), 0, nullptr, outcomes[1].block());
    ordered->downloadImageWithURL(url(prefix + "2"), 0, nullptr, outcomes[2].block());
    ordered->downloadImageWithURL(url(prefix + "3"), 0, nullptr, outcomes[3].block());
    hold.open();
    for (Outcome& outcome : outcomes) ASSERT_TRUE(outcome.waitForFinish());
    std::vector<std::string> paths;
    for (const std::string& path : requestedPaths()) {
      if (path.starts_with(prefix)) paths.push_back(path);
    }
    EXPECT_EQ(paths, c.expected);
  }
}

TEST_F(RemoteImageDownloaderTest, CancelsADownloadThatHasNotStarted) {
  int cancelCount = 0;
  bool completed = false;
  // Built directly rather than through the downloader so that start and cancel can be driven by
  // hand; the last block counts cancellations.
  auto operation = RemoteImageDownloaderOperation::initWithRequest(
      platform::URLRequest(url("/never.png")), 0, nullptr, [&](auto, auto, auto, bool) { completed = true; },
      [&] { ++cancelCount; });
  operation->cancel();
  EXPECT_EQ(cancelCount, 1);
  EXPECT_TRUE(operation->isCancelled());
  // Starting after cancel finishes the operation without executing it. A second cancel does not
  // call the block again, the completion never runs and no request is sent.
  operation->start();
  EXPECT_TRUE(operation->isFinished());
  EXPECT_FALSE(operation->isExecuting());
  operation->cancel();
  EXPECT_EQ(cancelCount, 1);
  EXPECT_FALSE(completed);
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(RemoteImageDownloaderTest, CancelsARunningDownloadForEveryCaller) {
  TestResponse stalled = imageResponse(testing::pngBytes(1, 1));
  stalled.stallBeforeHeaders = &gate;
  server.route("GET", "/slow.png", stalled);
  std::atomic<int> starts{0};
  std::atomic<const void*> stoppedWith{nullptr};
  auto startToken = platform::NotificationCenter::defaultCenter()->addObserver(
      kRemoteImageDownloadStartNotification, nullptr, [&](const platform::Notification&) { ++starts; });
  auto stopToken = platform::NotificationCenter::defaultCenter()->addObserver(
      kRemoteImageDownloadStopNotification, nullptr,
      [&](const platform::Notification& note) { stoppedWith = note.object.asObject().get(); });

  Outcome first, second;
  auto operation = downloader->downloadImageWithURL(url("/slow.png"), 0, nullptr, first.block());
  downloader->downloadImageWithURL(url("/slow.png"), 0, nullptr, second.block());
  ASSERT_TRUE(testing::runUntil([&] { return gate.hasWaiters() && starts == 1; }));
  // Cancelling a shared operation drops every caller's callbacks and reports nothing to either of
  // them.
  operation->cancel();
  ASSERT_TRUE(testing::runUntil([&] { return operation->isFinished(); }));
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_EQ(stoppedWith.load(), static_cast<const void*>(operation.get()));
  EXPECT_TRUE(downloader->callbacksForURL(*url("/slow.png")).empty());
  EXPECT_EQ(downloader->currentDownloadCount(), 0u);
  EXPECT_FALSE(first.finished());
  EXPECT_FALSE(second.finished());
}

TEST_F(RemoteImageDownloaderTest, AcceptsASelfSignedServerOnlyWhenAskedTo) {
  TestHttpServer::Options options;
  options.tlsCertificate = test::TestCertificate::makeSelfSigned();
  // A TLS server whose certificate is self-signed.
  TestHttpServer secure(options);
  secure.route("GET", "/secure.png", imageResponse(testing::pngBytes(2, 2)));
  auto secureURL = URL::URLWithString(secure.url("/secure.png"));

  Outcome refused;
  downloader->downloadImageWithURL(secureURL, 0, nullptr, refused.block());
  ASSERT_TRUE(refused.waitForFinish());
  ASSERT_TRUE(refused.error());
  // Trust fails before any request reaches the server.
  EXPECT_EQ(refused.error()->code(), platform::NSURLErrorServerCertificateUntrusted);
  EXPECT_EQ(secure.requestCount(), 0u);

  Outcome accepted;
  // AllowInvalidSSLCertificates makes the same server acceptable.
  downloader->downloadImageWithURL(secureURL, Options::AllowInvalidSSLCertificates, nullptr, accepted.block());
  ASSERT_TRUE(accepted.waitForFinish());
  EXPECT_FALSE(accepted.error());
  ASSERT_TRUE(accepted.image());
  EXPECT_EQ(secure.requestCount(), 1u);
}

// A body longer than the largest image the decoder takes ends the load
// when it passes that size, with the "0 pixels" error naming the cap; the
// bytes kept never exceed it, however the reply is framed.
TEST_F(RemoteImageDownloaderTest, StopsABodyAtTheEncodedImageCap) {
  // One byte past the cap, starting with the first byte of the PNG signature so the body begins
  // like a PNG.
  std::string huge(kRemoteImageMaxEncodedBytes + 1, '\0');
  huge[0] = static_cast<char>(0x89);
  struct Case {
    const char* path;
    TestResponse::Framing framing;
  };
  const Case cases[] = {
      {"/sized.png", TestResponse::Framing::ContentLength},
      {"/chunked.png", TestResponse::Framing::Chunked},
  };
  // 16 MB through a sanitizer build on a busy machine can leave the
  // connection without a byte for longer than the default time-out.
  downloader->setDownloadTimeout(testing::kHangSeconds);
  for (const Case& c : cases) {
    TestResponse response;
    response.body = huge;
    response.framing = c.framing;
    // 64 KiB chunks are used when the reply is chunked.
    response.chunkSize = 1 << 16;
    response.header("Content-Type", "image/png");
    server.route("GET", c.path, response);
    std::atomic<long long> mostReceived{0};
    Outcome outcome;
    downloader->downloadImageWithURL(
        url(c.path), 0, [&mostReceived](long long received, long long) { mostReceived = std::max<long long>(mostReceived, received); },
        outcome.block());
    ASSERT_TRUE(outcome.waitForFinish()) << c.path;
    ASSERT_TRUE(outcome.error()) << c.path;
    EXPECT_FALSE(outcome.image()) << c.path;
    EXPECT_EQ(outcome.error()->domain(), kRemoteImageErrorDomain) << c.path;
    EXPECT_EQ(outcome.error()->code(), 0) << c.path;
    EXPECT_EQ(outcome.error()->localizedDescription(), "Downloaded image has 0 pixels") << c.path;
    // The failure reason names the cap as a number.
    EXPECT_NE(outcome.error()->localizedFailureReason().find(std::to_string(kRemoteImageMaxEncodedBytes)),
              std::string::npos)
        << c.path;
    EXPECT_LE(mostReceived.load(), static_cast<long long>(kRemoteImageMaxEncodedBytes)) << c.path;
  }
}

// What a challenge's sender is told: each answer the operation gives.
class RecordingChallengeSender final : public platform::URLAuthenticationChallengeSender {
 public:
  void useCredential(const platform::URLCredentialRef&, const platform::URLAuthenticationChallenge&) override {
    answers.push_back("use credential");
  }
  void continueWithoutCredential(const platform::URLAuthenticationChallenge&) override {
    answers.push_back("continue without credential");
  }
  void cancelAuthenticationChallenge(const platform::URLAuthenticationChallenge&) override {
    answers.push_back("cancel");
  }
  void performDefaultHandling(const platform::URLAuthenticationChallenge&) override {
    answers.push_back("default handling");
  }
  void rejectProtectionSpaceAndContinue(const platform::URLAuthenticationChallenge&) override {
    answers.push_back("reject");
  }
  std::vector<std::string> answers;
};

// A challenge is answered exactly once, as the connection that sends it
// sees: with the server's own trust when invalid certificates are allowed,
// else without a credential, which leaves the system's evaluation to decide.
TEST(RemoteImageDownloaderChallenge, AnswersEachChallengeOnce) {
  auto certificate = test::TestCertificate::makeSelfSigned();
  // A trust built from the self-signed certificate under an SSL policy for localhost, placed in
  // the server-trust cases below.
  auto trust = platform::Trust::createWithCertificateData({certificate->certificateDER()},
                                                          platform::Policy::createSSL(true, "localhost"));
  ASSERT_TRUE(trust);
  const platform::URLRequest request(*URL::URLWithString("https://localhost:1/a.png"));
  // The connection is only passed to the challenge handler.
  auto connection = platform::URLConnection::create(request, nullptr, false);
  ASSERT_TRUE(connection);
  struct Case {
    const char* name;
    unsigned options;
    platform::URLProtectionSpace space;
    std::string answer;
  };
  const Case cases[] = {
      {"server trust, invalid certificates allowed", Options::AllowInvalidSSLCertificates,
       platform::URLProtectionSpace::serverTrust("localhost", 1, trust), "use credential"},
      {"server trust, not allowed", 0, platform::URLProtectionSpace::serverTrust("localhost", 1, trust),
       "continue without credential"},
      {"a realm, invalid certificates allowed", Options::AllowInvalidSSLCertificates,
       platform::URLProtectionSpace("localhost", 1, "https", "realm",
                                    std::string(platform::NSURLAuthenticationMethodHTTPBasic)),
       "continue without credential"},
  };
  for (const Case& c : cases) {
    // Built directly with each case's options and no blocks, so only the challenge answer is
    // observed.
    auto operation = RemoteImageDownloaderOperation::initWithRequest(request, c.options, nullptr, nullptr, nullptr);
    auto sender = std::make_shared<RecordingChallengeSender>();
    const platform::URLAuthenticationChallenge challenge(c.space, nullptr, 0, nullptr, nullptr, sender, 1);
    // true means the operation answered the challenge itself. The recorded list must hold exactly
    // one answer. A basic-auth realm is answered without a credential even when invalid
    // certificates are allowed.
    EXPECT_TRUE(operation->connectionDidReceiveAuthenticationChallenge(*connection, challenge)) << c.name;
    EXPECT_EQ(sender->answers, std::vector<std::string>{c.answer}) << c.name;
  }
}

TEST(RemoteImageDownloaderOrientation, MapsTheFileValuesToThePlatformsOrientations) {
  // Indexed by file value 0 to 9. Values 0 and 9, outside 1 to 8, map to the same platform value
  // as 1.
  const int expected[] = {0, 0, 4, 1, 5, 6, 3, 7, 2, 0};
  for (int value = 0; value <= 9; ++value) {
    EXPECT_EQ(static_cast<int>(RemoteImageDownloaderOperation::orientationFromPropertyValue(value)), expected[value])
        << value;
  }
}

}  // namespace
}  // namespace talvenor
