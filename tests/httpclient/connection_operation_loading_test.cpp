// The connection operation against the embedded test server: bodies and
// their decoding, progress, pausing and resuming, output-stream failures,
// requests that cannot load, dropped connections, TLS with the default
// policy, and batches.
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "httpclient/HcURLConnectionOperation.h"
#include "httpclient/operation_notices.h"
#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/operation.h"
#include "platform/foundation/thread.h"
#include "platform/net/network_errors.h"
#include "platform/security/certificate.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

using platform::URLRequest;
using test::TestResponse;

URLRequest requestFor(const std::string& url) { return URLRequest(platform::URL::URLWithString(url)); }

std::string text(const std::optional<platform::Data>& data) {
  return data ? std::string(data->begin(), data->end()) : "<none>";
}

// Each test gets a fresh queue and its own start/finish notice counts.
class HcURLConnectionOperationLoadingTest : public ::testing::Test {
 protected:
  // Runs the operation on a queue until it finished and its completion
  // block ran.
  void run(const std::shared_ptr<HcURLConnectionOperation>& operation) {
    // The flag lives on this stack frame. That is only sound because `runUntil` blocks until the
    // block has run.
    bool completed = false;
    operation->setCompletionBlock([&completed] { completed = true; });
    queue_->addOperation(operation);
    ASSERT_TRUE(testing::runUntil([&] { return completed; }));
    // Finished is checked after the completion block ran, not before.
    EXPECT_TRUE(operation->isFinished());
  }

  std::shared_ptr<platform::OperationQueue> queue_ = platform::OperationQueue::create();
  testing::OperationNotices notices_;
};

TEST_F(HcURLConnectionOperationLoadingTest, BodiesDecodeInTheNamedCharsetOrUTF8) {
  struct Case {
    const char* name;
    std::string contentType;
    std::string body;
    std::optional<std::string> expected;
    std::uint32_t encoding;
  };
  // "No charset" and "unknown charset" both fall back to the encoding value of the UTF-8 case.
  // Bytes that do not decode still report that encoding but give no string.
  const Case cases[] = {
      {"no charset", "text/plain", "数学", "数学", 4},
      {"unknown charset", "text/plain; charset=x-no-such-set", "数学", "数学", 4},
      {"Latin-1", "text/plain; charset=iso-8859-1", "caf\xE9", "café", 5},
      {"bytes that do not decode", "text/plain; charset=utf-8", "\xff\xfe", std::nullopt, 4},
  };
  test::TestHttpServer server;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case re-routes /text, so the server answers with that case's body and content type.
    server.route("GET", "/text", TestResponse::text(c.body, c.contentType));
    auto operation = HcURLConnectionOperation::operationWithRequest(requestFor(server.url("/text")));
    std::vector<std::tuple<unsigned long, long long, long long>> progress;
    bool progressOnMain = true;
    operation->setDownloadProgressBlock([&](unsigned long bytes, long long total, long long expected) {
      progress.emplace_back(bytes, total, expected);
      progressOnMain = progressOnMain && platform::Thread::isMainThread();
    });
    // Before any response arrives, the encoding value is 0.
    EXPECT_EQ(operation->responseStringEncoding(), 0u);
    run(operation);
    // The finish notice is awaited separately from the completion block, and must arrive exactly
    // once.
    ASSERT_TRUE(testing::runUntil([&] { return notices_.finishes(*operation) == 1; }));
    EXPECT_FALSE(operation->error());
    EXPECT_EQ(text(operation->responseData()), c.body);
    EXPECT_EQ(operation->responseStringEncoding(), c.encoding);
    EXPECT_EQ(operation->responseString(), c.expected);
    // The byte count is awaited rather than read once, because the test only waits for it to reach
    // the body size.
    ASSERT_TRUE(testing::runUntil([&] { return operation->totalBytesRead() == static_cast<long long>(c.body.size()); }));
    ASSERT_FALSE(progress.empty());
    // Both the running total and the expected length in the last report equal the body size. For
    // "数学" that is 6 UTF-8 bytes; for the Latin-1 "caf\xE9" it is 4.
    EXPECT_EQ(std::get<1>(progress.back()), static_cast<long long>(c.body.size()));
    EXPECT_EQ(std::get<2>(progress.back()), static_cast<long long>(c.body.size()));
    // Every progress call must have run on the main thread.
    EXPECT_TRUE(progressOnMain);
    EXPECT_EQ(notices_.starts(*operation), 1);
  }
}

TEST_F(HcURLConnectionOperationLoadingTest, PauseFinishesTheConnectionAndResumeConnectsAgain) {
  test::Gate gate;
  test::TestHttpServer server;
  // The 20-byte body is held by the server after its first 5 bytes until the gate opens.
  TestResponse slow = TestResponse::text("0123456789abcdefghij");
  slow.stallDuringBody = &gate;
  slow.stallAfterBodyBytes = 5;
  server.route("GET", "/slow", slow);

  auto operation = HcURLConnectionOperation::operationWithRequest(requestFor(server.url("/slow")));
  bool completed = false;
  operation->setCompletionBlock([&] { completed = true; });
  queue_->addOperation(operation);
  // Pausing only starts once the server is stalled mid-body and the operation has announced one
  // start.
  ASSERT_TRUE(testing::runUntil([&] { return gate.hasWaiters() && notices_.starts(*operation) == 1; }));

  // Pausing ends the connection with a finish notice. The completion block does not run and no
  // error is set.
  operation->pause();
  EXPECT_TRUE(operation->isPaused());
  ASSERT_TRUE(testing::runUntil([&] { return notices_.finishes(*operation) == 1; }));
  EXPECT_FALSE(completed);
  EXPECT_FALSE(operation->error());

  // Resuming sends a second request to the server and announces a second start.
  operation->resume();
  ASSERT_TRUE(testing::runUntil([&] { return server.requestCount() == 2 && notices_.starts(*operation) == 2; }));
  // Opening the gate lets the stalled response continue so the resumed load can end.
  gate.open();
  ASSERT_TRUE(testing::runUntil([&] { return completed && notices_.finishes(*operation) == 2; }));
  EXPECT_FALSE(operation->error());
  // Only the trailing 20 bytes are compared, so anything kept ahead of them from the paused
  // connection does not affect the check.
  const std::string body = text(operation->responseData());
  EXPECT_EQ(body.substr(body.size() - 20), "0123456789abcdefghij");
}

// A stream that never has room and never reports why.
class StuckOutputStream final : public platform::OutputStream {
 public:
  void open() override { setStatus(platform::StreamStatus::Open); }
  void close() override { setStatus(platform::StreamStatus::Closed); }
  // Every write reports failure, but no error is ever set on the stream.
  long write(const std::uint8_t*, std::size_t) override { return -1; }
  bool hasSpaceAvailable() const override { return false; }
};

// A stream whose first write fails with an error of its own.
class FailingOutputStream final : public platform::OutputStream {
 public:
  void open() override { setStatus(platform::StreamStatus::Open); }
  void close() override { setStatus(platform::StreamStatus::Closed); }
  long write(const std::uint8_t*, std::size_t) override {
    // Sets the stream's own error before reporting the failed write, so the operation can pass
    // that error on.
    failWithError(platform::Error::make("test.stream", 7, "The disk is full."));
    return -1;
  }
  // Room is reported only while open, so the operation does reach `write` and hits the failure.
  bool hasSpaceAvailable() const override { return streamStatus() == platform::StreamStatus::Open; }
};

TEST_F(HcURLConnectionOperationLoadingTest, OutputStreamFailuresFailTheOperation) {
  testing::ScopedSandbox sandbox;
  test::TestHttpServer server;
  server.route("GET", "/body", TestResponse::text(std::string(4096, 'x')));
  struct Case {
    const char* name;
    std::shared_ptr<platform::OutputStream> stream;
    std::string domain;
    long code;
  };
  // The missing folder gives the POSIX ENOENT error. The failing stream's own domain and code come
  // through unchanged. The stuck stream, which reports no error, gets a generic Cocoa file-write
  // error.
  const Case cases[] = {
      {"file in a missing folder",
       platform::OutputStream::outputStreamToFileAtPath(sandbox.temporary() + "/missing/body", false),
       std::string(platform::NSPOSIXErrorDomain), ENOENT},
      {"write error", std::make_shared<FailingOutputStream>(), "test.stream", 7},
      {"no room and no error", std::make_shared<StuckOutputStream>(), std::string(platform::NSCocoaErrorDomain),
       platform::NSFileWriteUnknownError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto operation = HcURLConnectionOperation::operationWithRequest(requestFor(server.url("/body")));
    operation->setOutputStream(c.stream);
    run(operation);
    ASSERT_TRUE(operation->error());
    EXPECT_EQ(operation->error()->domain(), c.domain);
    EXPECT_EQ(operation->error()->code(), c.code);
    // A load that failed on its output stream leaves no response data.
    EXPECT_FALSE(operation->responseData());
    ASSERT_TRUE(testing::runUntil([&] { return notices_.finishes(*operation) == 1; }));
  }
}

TEST_F(HcURLConnectionOperationLoadingTest, LoadsThatCannotHappenFailOnce) {
  test::TestHttpServer server;
  // The server drops the connection after 100 of the 2048 body bytes.
  TestResponse dropped = TestResponse::text(std::string(2048, 'y'));
  dropped.drop = TestResponse::Drop::MidBody;
  dropped.dropAfterBodyBytes = 100;
  server.route("GET", "/dropped", dropped);
  struct Case {
    const char* name;
    URLRequest request;
    std::optional<long> code;  // nullopt: whatever the platform reports
  };
  // A request with no URL fails as a bad URL and an ftp URL as unsupported. The dropped load
  // accepts whatever error code the platform reports.
  const Case cases[] = {
      {"no URL", URLRequest(), platform::NSURLErrorBadURL},
      {"not HTTP", requestFor("ftp://127.0.0.1/file"), platform::NSURLErrorUnsupportedURL},
      {"dropped mid-body", requestFor(server.url("/dropped")), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto operation = HcURLConnectionOperation::operationWithRequest(c.request);
    run(operation);
    ASSERT_TRUE(operation->error());
    if (c.code) {
      EXPECT_EQ(operation->error()->code(), *c.code);
    }
    // Even loads that fail before any response still announce exactly one start and one finish.
    ASSERT_TRUE(testing::runUntil([&] { return notices_.finishes(*operation) == 1 && notices_.starts(*operation) == 1; }));
    operation->cancel();  // after the end: nothing more happens
    // Runs pending work once, so a late extra finish notice from `cancel` would be counted before
    // the check.
    testing::runFor(0);
    EXPECT_EQ(notices_.finishes(*operation), 1);
  }
}

TEST_F(HcURLConnectionOperationLoadingTest, TLSWithTheDefaultPolicy) {
  test::TestHttpServer::Options options;
  // A self-signed certificate is trusted only if it is installed as a root below.
  options.tlsCertificate = test::TestCertificate::makeSelfSigned();
  test::TestHttpServer server(options);
  server.route("GET", "/secure", TestResponse::text("secret"));
  struct Case {
    const char* name;
    bool rootInstalled;
    bool succeeds;
  };
  const Case cases[] = {{"trusted chain", true, true}, {"untrusted chain", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The server's own certificate is installed as the only root for the trusted case. The
    // untrusted case installs none.
    platform::Trust::setInstalledRootCertificates(
        c.rootInstalled
            ? std::vector<platform::CertificateRef>{platform::Certificate::createWithData(
                  options.tlsCertificate->certificateDER())}
            : std::vector<platform::CertificateRef>{});
    auto operation = HcURLConnectionOperation::operationWithRequest(requestFor(server.url("/secure")));
    run(operation);
    // Success means no error; the untrusted case must fail and keep no body.
    EXPECT_EQ(operation->error() == nullptr, c.succeeds);
    EXPECT_EQ(text(operation->responseData()), c.succeeds ? "secret" : "<none>");
  }
  // Clears installed roots so later tests do not inherit trust in the test certificate.
  platform::Trust::setInstalledRootCertificates({});
}

TEST_F(HcURLConnectionOperationLoadingTest, CompletionRunsOnItsQueue) {
  test::TestHttpServer server;
  server.route("GET", "/a", TestResponse::text("a"));
  auto operation = HcURLConnectionOperation::operationWithRequest(requestFor(server.url("/a")));
  // With a completion queue set, the completion block runs on that queue instead of the main
  // thread.
  operation->setCompletionQueue(platform::DispatchQueue::create("test.completion"));
  // Atomics, because the block writes these flags from the completion queue's thread while this
  // thread polls them.
  std::atomic<bool> ran{false};
  std::atomic<bool> onMain{true};
  operation->setCompletionBlock([&] {
    onMain = platform::Thread::isMainThread();
    ran = true;
  });
  queue_->addOperation(operation);
  ASSERT_TRUE(testing::runUntil([&] { return ran.load(); }));
  EXPECT_FALSE(onMain);
}

TEST_F(HcURLConnectionOperationLoadingTest, Batches) {
  bool emptyCompleted = false;
  bool emptyOnMain = false;
  // An empty batch still yields one operation, the batch completion. It runs on the main thread
  // with an empty list.
  auto empty = HcURLConnectionOperation::batchOfRequestOperations(
      {}, nullptr, [&](const std::vector<std::shared_ptr<HcURLConnectionOperation>>& operations) {
        emptyCompleted = operations.empty();
        emptyOnMain = platform::Thread::isMainThread();
      });
  ASSERT_EQ(empty.size(), 1u);
  queue_->addOperations(empty, false);
  ASSERT_TRUE(testing::runUntil([&] { return emptyCompleted; }));
  EXPECT_TRUE(emptyOnMain);

  test::TestHttpServer server;
  server.route("GET", "/item", TestResponse::text("item"));
  std::vector<std::shared_ptr<HcURLConnectionOperation>> operations;
  std::vector<std::string> events;
  for (int i = 0; i < 3; ++i) {
    auto operation = HcURLConnectionOperation::operationWithRequest(requestFor(server.url("/item")));
    // `i` is captured by value, so each block records its own index.
    operation->setCompletionBlock([&events, i] { events.push_back("done " + std::to_string(i)); });
    operations.push_back(operation);
  }
  std::vector<std::pair<std::size_t, std::size_t>> progress;
  int completions = 0;
  auto batch = HcURLConnectionOperation::batchOfRequestOperations(
      operations, [&](std::size_t finished, std::size_t total) { progress.emplace_back(finished, total); },
      [&](const std::vector<std::shared_ptr<HcURLConnectionOperation>>& finished) {
        ++completions;
        events.push_back("batch of " + std::to_string(finished.size()));
      });
  // The three request operations plus one batch-completion operation make 4.
  ASSERT_EQ(batch.size(), 4u);
  queue_->addOperations(batch, false);
  ASSERT_TRUE(testing::runUntil([&] { return completions == 1; }));
  // After the first batch completion, pending work runs once more so a second call would be
  // caught.
  testing::runFor(0);
  EXPECT_EQ(completions, 1);
  // Progress is reported once per finished operation. The last report is (3, 3).
  ASSERT_EQ(progress.size(), 3u);
  EXPECT_EQ(progress.back(), (std::pair<std::size_t, std::size_t>{3, 3}));
  // Three per-operation "done" events plus one batch event; the batch event comes last.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events.back(), "batch of 3");
  for (const auto& operation : operations) EXPECT_EQ(text(operation->responseData()), "item");
}

}  // namespace
}  // namespace talvenor
