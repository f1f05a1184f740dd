// WireNetworkQueue against the embedded test server: suspended until go(),
// failure reports with and without cancel-on-failure, the one
// queue-finished report, HEAD requests first under accurate progress, the
// progress totals, reset and invalid operations.
#include "net/WireNetworkQueue.h"

#include <gtest/gtest.h>

#include "net/WireFormDataRequest.h"
#include "platform/foundation/error.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"

namespace talvenor {
namespace {

using platform::URL;
using test::Gate;
using test::TestHttpServer;
using test::TestResponse;
using testing::runUntil;

// Records the reports the queue sends it, in order.
class QueueLog final : public WireNetworkQueueDelegate {
 public:
  // These three are not overrides: the fixture casts their member pointers to
  // WireNetworkQueue::RequestSelector. Each entry is a verb followed by the request's URL path, so
  // tests can match entries by prefix.
  void started(WireHTTPRequest& request) { entries.push_back("started " + request.url()->path()); }
  void finished(WireHTTPRequest& request) { entries.push_back("finished " + request.url()->path()); }
  void failed(WireHTTPRequest& request) { entries.push_back("failed " + request.url()->path()); }
  void queueFinished(WireNetworkQueue&) override { entries.push_back("queue finished"); }

  // Counts the entries that start with prefix, using rfind at position 0 as a starts-with test.
  // For example, "finished " matches "finished /a" but not "queue finished", and "failed " matches
  // every failure whatever its path.
  std::size_t count(const std::string& prefix) const {
    std::size_t n = 0;
    for (const auto& entry : entries) n += entry.rfind(prefix, 0) == 0;
    return n;
  }
  std::vector<std::string> entries;
};

// Keeps every value the queue passes to setProgress, in call order, so tests can check the first
// and last values reported.
class RecordingProgress final : public WireProgressDelegate {
 public:
  void setProgress(float progress) override { values.push_back(progress); }
  std::vector<float> values;
};

// Each test gets its own server, log and queue, with all four request and queue selectors pointing
// at the log.
class WireNetworkQueueTest : public ::testing::Test {
 protected:
  // The queue starts suspended, so every test must call go() before its requests run.
  WireNetworkQueueTest() : log(std::make_shared<QueueLog>()), queue(WireNetworkQueue::queue()) {
    queue->setDelegate(log);
    queue->setRequestDidStartSelector(static_cast<WireNetworkQueue::RequestSelector>(&QueueLog::started));
    queue->setRequestDidFinishSelector(static_cast<WireNetworkQueue::RequestSelector>(&QueueLog::finished));
    queue->setRequestDidFailSelector(static_cast<WireNetworkQueue::RequestSelector>(&QueueLog::failed));
    queue->setQueueDidFinishSelector(&WireNetworkQueueDelegate::queueFinished);
  }
  // Every test must leave the queue able to drain. A test that leaves requests behind while
  // suspended would make this wait fail, which is why some tests end by calling go().
  ~WireNetworkQueueTest() override {
    EXPECT_TRUE(runUntil([&] { return queue->operationCount() == 0; }));
  }

  // Builds a plain request for path on the embedded server. Whether the path is routed is up to
  // each test.
  WireHTTPRequestRef requestFor(const std::string& path) {
    return WireHTTPRequest::requestWithURL(URL::URLWithString(server.url(path)));
  }

  TestHttpServer server;
  std::shared_ptr<QueueLog> log;
  WireNetworkQueueRef queue;
};

TEST_F(WireNetworkQueueTest, ANewQueueWaitsForGo) {
  server.route("GET", "/a", TestResponse::text("a"));
  // These checks pin the defaults: suspended, four concurrent operations, cancel-on-failure on,
  // accurate progress off.
  EXPECT_TRUE(queue->isSuspended());
  EXPECT_EQ(queue->maxConcurrentOperationCount(), 4);
  EXPECT_TRUE(queue->shouldCancelAllRequestsOnFailure());
  EXPECT_FALSE(queue->showAccurateProgress());

  auto request = requestFor("/a");
  queue->addOperation(request);
  EXPECT_EQ(queue->requestsCount(), 1);
  // The pointers are compared after upcasting the queue to WireRequestQueueReceiver, the type the
  // request stores.
  EXPECT_EQ(request->queue().get(), static_cast<WireRequestQueueReceiver*>(queue.get()));
  EXPECT_FALSE(request->isExecuting());
  // Adding a request while suspended neither starts it nor reaches the server.
  EXPECT_EQ(server.requestCount(), 0u);

  queue->go();
  ASSERT_TRUE(runUntil([&] { return log->count("queue finished") == 1; }));
  // The queue-finished report comes exactly once, after the last request's own report.
  EXPECT_EQ(log->entries, (std::vector<std::string>{"started /a", "finished /a", "queue finished"}));
  EXPECT_EQ(queue->requestsCount(), 0);
  EXPECT_EQ(request->responseString(), "a");
}

TEST_F(WireNetworkQueueTest, OneFailureCancelsTheRestWhenAsked) {
  Gate slow;
  TestResponse broken;
  // Dropping the connection before the headers makes /broken fail. The /slow responses hold back
  // their headers until the gate opens.
  broken.drop = TestResponse::Drop::BeforeHeaders;
  server.route("GET", "/broken", broken);
  TestResponse stalled = TestResponse::text("late");
  stalled.stallBeforeHeaders = &slow;
  server.route("GET", "/slow", stalled);

  // Both modes run on the same queue and server. The gate is opened only in the second pass, so in
  // the first pass the /slow requests are still stalled when /broken fails.
  for (bool cancelOnFailure : {true, false}) {
    SCOPED_TRACE(cancelOnFailure ? "cancel on failure" : "keep going");
    log->entries.clear();
    queue->setShouldCancelAllRequestsOnFailure(cancelOnFailure);
    queue->addOperation(requestFor("/broken"));
    queue->addOperation(requestFor("/slow"));
    queue->addOperation(requestFor("/slow"));
    queue->go();

    ASSERT_TRUE(runUntil([&] { return log->count("failed /broken") == 1; }));
    // When the queue keeps going, the stalled /slow requests keep it from finishing. Opening the
    // gate lets them complete.
    if (!cancelOnFailure) {
      EXPECT_EQ(log->count("queue finished"), 0u);
      slow.open();
    }
    ASSERT_TRUE(runUntil([&] { return log->count("queue finished") == 1; }));
    ASSERT_TRUE(runUntil([&] { return queue->operationCount() == 0; }));
    EXPECT_EQ(log->entries.back(), "queue finished");
    if (cancelOnFailure) {
      // There are three failure reports: /broken itself plus the two /slow requests it cancelled.
      EXPECT_EQ(log->count("failed "), 3u);
      EXPECT_EQ(log->count("finished /slow"), 0u);
    } else {
      EXPECT_EQ(log->count("failed "), 1u);
      EXPECT_EQ(log->count("finished /slow"), 2u);
    }
    EXPECT_EQ(log->count("queue finished"), 1u);
    EXPECT_EQ(queue->requestsCount(), 0);
    // The queue is suspended again so that the next pass's additions wait for its own go().
    queue->setSuspended(true);
  }
}

TEST_F(WireNetworkQueueTest, AccurateProgressSendsHEADRequestsFirst) {
  server.route("*", "/file", TestResponse::text(std::string(5000, 'f')));
  server.route("*", "/post", TestResponse::text("ok"));
  auto download = std::make_shared<RecordingProgress>();
  auto upload = std::make_shared<RecordingProgress>();
  queue->setShowAccurateProgress(true);
  queue->setDownloadProgressDelegate(download);
  queue->setUploadProgressDelegate(upload);

  auto get = requestFor("/file");
  auto post = WireFormDataRequest::requestWithURL(URL::URLWithString(server.url("/post")));
  post->setPostValue("1", "a");
  queue->addOperation(get);
  queue->addOperation(post);
  EXPECT_EQ(queue->requestsCount(), 2);
  // There are three operations: the GET, the HEAD request added for it, and the POST. The POST
  // gets no HEAD request.
  EXPECT_EQ(queue->operationCount(), 3u);  // the GET's HEAD request too
  // The form body "a=1" is three bytes long.
  EXPECT_EQ(queue->totalBytesToUpload(), 3u);  // "a=1"
  EXPECT_FALSE(get->shouldResetDownloadProgress());
  EXPECT_FALSE(post->shouldResetUploadProgress());

  queue->go();
  ASSERT_TRUE(runUntil([&] { return log->count("queue finished") == 1; }));
  const auto seen = server.requests();
  // The server sees HEAD /file, GET /file and POST /post. HEAD must come before GET for /file.
  ASSERT_EQ(seen.size(), 3u);
  std::vector<std::string> fileMethods;
  for (const auto& request : seen) {
    if (request.path == "/file") fileMethods.push_back(request.method);
  }
  EXPECT_EQ(fileMethods, (std::vector<std::string>{"HEAD", "GET"}));
  EXPECT_EQ(log->count("finished "), 2u);  // the HEAD request is not reported
  // The HEAD request told the GET its length before the GET ran.
  EXPECT_EQ(get->contentLength(), 5000u);
  // The total is the 5000-byte file body plus the two-byte "ok" reply.
  EXPECT_EQ(queue->bytesDownloadedSoFar(), 5000u + 2u);
  // Adding the requests reset both receivers to 0 first.
  ASSERT_TRUE(runUntil([&] { return !download->values.empty(); }));
  EXPECT_EQ(download->values.front(), 0.0f);
  EXPECT_EQ(upload->values.front(), 0.0f);
  // Upload progress eventually reaches exactly 1.0 once the POST body is sent.
  ASSERT_TRUE(runUntil([&] { return !upload->values.empty() && upload->values.back() == 1.0f; }));
}

TEST_F(WireNetworkQueueTest, WithoutAccurateProgressEachRequestIsOneUnit) {
  server.route("GET", "/a", TestResponse::text("a"));
  for (int i = 0; i < 3; ++i) queue->addOperation(requestFor("/a"));
  // Without accurate progress, each request adds one unit to both totals, so three requests give
  // 3.
  EXPECT_EQ(queue->totalBytesToDownload(), 3u);
  EXPECT_EQ(queue->totalBytesToUpload(), 3u);
  EXPECT_EQ(queue->operationCount(), 3u);  // no HEAD requests
  queue->go();
  ASSERT_TRUE(runUntil([&] { return log->count("queue finished") == 1; }));
  EXPECT_EQ(log->count("finished /a"), 3u);
}

TEST_F(WireNetworkQueueTest, ResetCancelsAndClearsAllButTheRedirectMethod) {
  server.route("GET", "/a", TestResponse::text("a"));
  // The redirect selector is set only to check that reset leaves it in place.
  queue->setRequestWillRedirectSelector(
      static_cast<WireNetworkQueue::RedirectSelector>(&WireNetworkQueueDelegate::requestWillRedirectToURL));
  queue->setShouldCancelAllRequestsOnFailure(false);
  queue->setShowAccurateProgress(true);
  auto request = requestFor("/a");
  queue->addOperation(request);
  queue->go();
  // Reset is called straight after go(), while the request may still be running.
  queue->reset();

  EXPECT_TRUE(queue->isSuspended());
  EXPECT_EQ(queue->delegate(), nullptr);
  EXPECT_EQ(queue->requestDidStartSelector(), nullptr);
  EXPECT_EQ(queue->requestDidFinishSelector(), nullptr);
  EXPECT_EQ(queue->requestDidFailSelector(), nullptr);
  EXPECT_EQ(queue->queueDidFinishSelector(), nullptr);
  EXPECT_NE(queue->requestWillRedirectSelector(), nullptr);
  EXPECT_FALSE(queue->shouldCancelAllRequestsOnFailure());
  EXPECT_TRUE(queue->showAccurateProgress());
  // Reset also clears the progress totals and suspends the queue again.
  EXPECT_EQ(queue->totalBytesToDownload(), 0u);
  // Without a delegate the queue does not claim redirects.
  EXPECT_FALSE(queue->respondsToSelector(WireSelector::requestWillRedirectToURL));
  // The queue has to be restarted after reset so the destructor's drain check can succeed.
  queue->go();
}

TEST_F(WireNetworkQueueTest, AnOperationThatIsNotARequestIsRefused) {
  try {
    // A plain Operation is not a WireHTTPRequest, so adding it throws.
    queue->addOperation(platform::Operation::create());
    FAIL() << "no exception";
  } catch (const platform::Exception& e) {
    EXPECT_EQ(e.name(), "AttemptToAddInvalidRequest");
    EXPECT_EQ(e.reason(), "Attempted to add an object that was not an WireHTTPRequest to an WireNetworkQueue");
  }
  // A refused operation leaves no trace in either count.
  EXPECT_EQ(queue->requestsCount(), 0);
  EXPECT_EQ(queue->operationCount(), 0u);
}

TEST_F(WireNetworkQueueTest, ACopyKeepsTheSettingsButNoRequests) {
  queue->setShowAccurateProgress(true);
  queue->setUserInfo(platform::Dictionary::make());
  queue->addOperation(requestFor("/a"));
  // The copy shares the delegate and selectors, but starts suspended and with no operations of its
  // own.
  auto copy = queue->copyWithZone();
  EXPECT_EQ(copy->delegate(), log);
  EXPECT_EQ(copy->requestDidFinishSelector(), queue->requestDidFinishSelector());
  EXPECT_TRUE(copy->showAccurateProgress());
  EXPECT_TRUE(copy->isSuspended());
  EXPECT_EQ(copy->operationCount(), 0u);
  EXPECT_EQ(copy->requestsCount(), 0);
  // The copy holds a different userInfo object from the original.
  EXPECT_NE(copy->userInfo(), queue->userInfo());
  // Cancelling and then starting lets the original's pending request drain before the destructor
  // checks the count.
  queue->cancelAllOperations();
  queue->go();
}

}  // namespace
}  // namespace talvenor
