// WireHTTPRequest against the embedded test server: asynchronous and
// synchronous starts, the shared queue's 4 slots, the order and thread of
// reports, time-outs and retries, cancelling, persistent connections and
// the retry after a dropped connection.
#include "net/WireHTTPRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "net/WireHTTPRequestErrors.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_path.h"
#include "platform/ui/application.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"
#include "wire_request_recorder.h"

namespace talvenor {
namespace {

using platform::URL;
using test::Gate;
using test::RecordingDelegate;
using test::RecordingProgress;
using test::RecordingQueue;
using test::ReportLog;
using test::TestHttpServer;
using test::TestResponse;
using testing::runUntil;

// Builds a request for the given path on the given server, so each test names only the path it
// needs.
WireHTTPRequestRef requestFor(const TestHttpServer& server, const std::string& path) {
  return WireHTTPRequest::requestWithURL(URL::URLWithString(server.url(path)));
}

// Opens the gates when the test ends, before the server that waits on them
// goes away.
struct GateOpener {
  std::vector<Gate*> gates;
  // A `GateOpener` is declared after its gates and after the server, so it is destroyed first. Its
  // destructor opens each gate before the server's destructor waits on handlers that are still
  // held at a gate, even when an ASSERT ends the test early.
  ~GateOpener() {
    for (Gate* gate : gates) gate->open();
  }
};

// A 10,000-byte text answer whose connection closes after 4,000 bytes of
// the body.
TestResponse bodyCutShort() {
  // The response promises 10,000 bytes but closes the connection after 4,000, so the failure comes
  // after the headers and after part of the body.
  TestResponse cut = TestResponse::text(std::string(10000, 'x'));
  cut.drop = TestResponse::Drop::MidBody;
  cut.dropAfterBodyBytes = 4000;
  return cut;
}

class WireHTTPRequestTest : public ::testing::Test {
 protected:
  // A fresh log in each test keeps entries from one test out of the next.
  void SetUp() override { log = std::make_shared<ReportLog>(); }
  // The wait in `TearDown` fails the test if any request is still on the shared queue, which would
  // otherwise run into the following test.
  void TearDown() override {
    // Nothing may leak into the next test: every request has left the queue.
    EXPECT_TRUE(runUntil([] { return WireHTTPRequest::sharedQueue()->operationCount() == 0; }));
  }
  // The recording delegate, queue, progress objects and blocks all write to this one log, so their
  // relative order can be checked.
  std::shared_ptr<ReportLog> log;
};

TEST_F(WireHTTPRequestTest, AnAsynchronousRequestReportsDelegateThenQueueThenBlockOnTheMainThread) {
  TestHttpServer server;
  server.route("GET", "/hello", TestResponse::text("hello, world"));
  auto request = requestFor(server, "/hello");
  auto delegate = std::make_shared<RecordingDelegate>(log);
  auto queue = std::make_shared<RecordingQueue>(log);
  request->setDelegate(delegate);
  request->setQueue(queue);
  // Records each block report (`block:started`, `block:headers`, `block:finished`, `block:failed`)
  // in the same log.
  test::recordBlocks(*request, log);

  request->startAsynchronous();
  // `block:finished` is the last report expected, so waiting for it means all nine reports have
  // been delivered.
  ASSERT_TRUE(runUntil([&] { return log->contains("block:finished"); }));

  EXPECT_TRUE(log->allOnMainThread);
  // For each event the reports go to the delegate, then the queue, then the block.
  const std::vector<std::string> expected{"delegate:started", "queue:started",   "block:started",
                                          "delegate:headers", "queue:headers",   "block:headers",
                                          "delegate:finished", "queue:finished", "block:finished"};
  // Progress reports contain `Bytes` or `Size` in their names and may vary in number, so they are
  // filtered out, leaving only the lifecycle reports.
  std::vector<std::string> reports;
  for (const auto& entry : log->entries) {
    if (entry.find("Bytes") == std::string::npos && entry.find("Size") == std::string::npos) reports.push_back(entry);
  }
  EXPECT_EQ(reports, expected);
  EXPECT_EQ(request->responseStatusCode(), 200);
  EXPECT_EQ(request->responseString(), "hello, world");
  // 12 is the byte length of `"hello, world"`.
  EXPECT_EQ(request->contentLength(), 12u);
  EXPECT_TRUE(request->complete());
  EXPECT_TRUE(request->isFinished());
  EXPECT_FALSE(request->isExecuting());
  EXPECT_FALSE(request->error());

  ASSERT_EQ(server.requestCount(), 1u);
  const auto seen = server.lastRequest();
  EXPECT_EQ(seen.method, "GET");
  // Compressed responses are allowed by default, so gzip is offered without being asked for.
  EXPECT_EQ(seen.header("Accept-Encoding"), "gzip");
  EXPECT_TRUE(seen.header("User-Agent").has_value());
}

TEST_F(WireHTTPRequestTest, ARequestWithoutReceiversRunsAndCompletes) {
  TestHttpServer server;
  server.route("GET", "/quiet", TestResponse::text("ok"));
  auto request = requestFor(server, "/quiet");
  // No delegate, queue or block is set, so completion can only be seen through `isFinished()`.
  request->startAsynchronous();
  ASSERT_TRUE(runUntil([&] { return request->isFinished(); }));
  EXPECT_EQ(request->responseString(), "ok");
}

TEST_F(WireHTTPRequestTest, ASynchronousRequestOnTheMainThreadReportsInline) {
  TestHttpServer server;
  server.route("GET", "/sync", TestResponse::text("inline"));
  auto request = requestFor(server, "/sync");
  auto delegate = std::make_shared<RecordingDelegate>(log);
  request->setDelegate(delegate);
  test::recordBlocks(*request, log);

  // Called on the main thread, this delivers every report before it returns. No `runUntil` follows
  // it.
  request->startSynchronous();

  // Everything has been reported by the time the call returns.
  EXPECT_TRUE(log->contains("delegate:finished"));
  EXPECT_TRUE(log->contains("block:finished"));
  EXPECT_LT(log->indexOf("delegate:started"), log->indexOf("delegate:finished"));
  EXPECT_TRUE(log->allOnMainThread);
  EXPECT_TRUE(request->isSynchronous());
  // A synchronous request runs in its own run loop mode rather than the default mode a new request
  // has.
  EXPECT_EQ(request->runLoopMode(), WireHTTPRequestRunLoopMode);
  EXPECT_FALSE(request->inProgress());
  EXPECT_EQ(request->responseString(), "inline");
}

TEST_F(WireHTTPRequestTest, ASynchronousRequestOnAWorkerThreadReportsOnTheMainThread) {
  TestHttpServer server;
  server.route("GET", "/worker", TestResponse::text("from a worker"));
  auto request = requestFor(server, "/worker");
  auto delegate = std::make_shared<RecordingDelegate>(log);
  request->setDelegate(delegate);
  // The flag is atomic because the worker thread writes it while the main thread reads it.
  std::atomic<bool> returned{false};
  // `startSynchronous` runs on a global dispatch queue here, so any report made inline would be on
  // a worker thread. `allOnMainThread` shows they were moved to the main thread.
  platform::DispatchQueue::global()->async([&] {
    request->startSynchronous();
    returned = true;
  });
  ASSERT_TRUE(runUntil([&] { return returned.load() && log->contains("delegate:finished"); }));
  EXPECT_TRUE(log->allOnMainThread);
  EXPECT_EQ(request->responseString(), "from a worker");
}

TEST_F(WireHTTPRequestTest, AFifthRequestWaitsForASlotInTheSharedQueue) {
  TestHttpServer server;
  Gate gate;
  GateOpener opener{{&gate}};
  TestResponse held = TestResponse::text("released");
  // Every `/held` request waits at the gate before its headers, so each started request keeps its
  // slot until the gate opens.
  held.stallBeforeHeaders = &gate;
  server.route("GET", "/held", held);

  std::vector<WireHTTPRequestRef> requests;
  for (int i = 0; i < 5; ++i) {
    requests.push_back(requestFor(server, "/held"));
    requests.back()->startAsynchronous();
  }
  // Exactly four reach the server while the gate is closed, which is the shared queue's limit.
  ASSERT_TRUE(runUntil([&] { return server.requestCount() == 4; }));
  int executing = 0;
  for (const auto& r : requests) executing += r->isExecuting();
  EXPECT_EQ(executing, 4);
  EXPECT_FALSE(requests[4]->isExecuting());
  // The count of 5 is four running requests plus one waiting for a slot.
  EXPECT_EQ(WireHTTPRequest::sharedQueue()->operationCount(), 5u);
  EXPECT_EQ(WireHTTPRequest::sharedQueue()->maxConcurrentOperationCount(), 4);

  // Opening the gate lets the four finish and frees slots, so the fifth then reaches the server,
  // making the count 5.
  gate.open();
  ASSERT_TRUE(runUntil([&] {
    for (const auto& r : requests) {
      if (!r->isFinished()) return false;
    }
    return true;
  }));
  EXPECT_EQ(server.requestCount(), 5u);
  for (const auto& r : requests) EXPECT_EQ(r->responseString(), "released");
}

TEST_F(WireHTTPRequestTest, ARequestCancelledWhileWaitingForASlotNeverReachesTheServer) {
  TestHttpServer server;
  Gate gate;
  GateOpener opener{{&gate}};
  TestResponse held = TestResponse::text("released");
  held.stallBeforeHeaders = &gate;
  server.route("GET", "/held", held);
  std::vector<WireHTTPRequestRef> requests;
  for (int i = 0; i < 5; ++i) {
    requests.push_back(requestFor(server, "/held"));
    requests.back()->startAsynchronous();
  }
  // Only the fifth request's blocks are recorded, so the block counts below refer to it alone.
  test::recordBlocks(*requests[4], log);
  ASSERT_TRUE(runUntil([&] { return server.requestCount() == 4; }));

  // It is cancelled while still waiting for a slot.
  requests[4]->cancel();
  // A request that was never started is still failed, once, through its failed block.
  ASSERT_TRUE(runUntil([&] { return log->contains("block:failed"); }));
  EXPECT_EQ(requests[4]->error()->code(), WireRequestCancelledErrorType);
  gate.open();
  // After the gate opens the queue drains, and the server's count stays at 4, so the cancelled
  // request never connected.
  ASSERT_TRUE(runUntil([&] { return WireHTTPRequest::sharedQueue()->operationCount() == 0; }));
  EXPECT_TRUE(requests[4]->isFinished());
  EXPECT_EQ(server.requestCount(), 4u);
  EXPECT_EQ(log->count("block:failed"), 1u);
  // It was never reported as started, only as failed.
  EXPECT_FALSE(log->contains("block:started"));
}

TEST_F(WireHTTPRequestTest, HTTPVersionOfTheRequestLine) {
  TestHttpServer server;
  server.route("GET", "/version", TestResponse::text("v"));
  for (const bool versionOne : {false, true}) {
    SCOPED_TRACE(versionOne);
    auto request = requestFor(server, "/version");
    request->setUseHTTPVersionOne(versionOne);
    request->startSynchronous();
    EXPECT_EQ(request->responseString(), "v");
    // HTTP/1.1 is the default, and the setting switches the request line to 1.0.
    EXPECT_EQ(server.lastRequest().version, versionOne ? "HTTP/1.0" : "HTTP/1.1");
  }
}

TEST_F(WireHTTPRequestTest, DownloadProgressIsCountedAndReportedToQueueThenDelegate) {
  TestHttpServer server;
  const std::string body(100000, 'x');
  server.route("GET", "/big", TestResponse::text(body));
  auto request = requestFor(server, "/big");
  auto queue = std::make_shared<RecordingQueue>(log);
  auto progress = std::make_shared<RecordingProgress>(log, "download");
  request->setQueue(queue);
  request->setDownloadProgressDelegate(progress);
  std::int64_t blockBytes = 0;
  std::uint64_t blockTotal = 0;
  // `amount` is the increment of each step and `total` is the expected size. Summing the
  // increments must give the whole body.
  request->setBytesReceivedBlock([&](std::int64_t amount, std::uint64_t total) {
    log->add("block:receivedBytes");
    blockBytes += amount;
    blockTotal = total;
  });

  request->startAsynchronous();
  // The block's report of the last step is the last thing queued.
  ASSERT_TRUE(runUntil([&] { return request->isFinished() && blockBytes == 100000; }));
  EXPECT_TRUE(log->allOnMainThread);
  // The queue and the progress delegate both learn the size of 100,000 from the response.
  EXPECT_EQ(queue->downloadSize, 100000);
  EXPECT_EQ(progress->downloadSize, 100000);
  EXPECT_EQ(queue->receivedBytes, 100000);
  EXPECT_EQ(blockBytes, 100000);
  EXPECT_EQ(blockTotal, 100000u);
  // A final progress of 1.0 equals 100,000 bytes received out of 100,000.
  EXPECT_FLOAT_EQ(progress->lastProgress, 1.0f);
  // Each step goes to the queue, then the progress delegate, then the block.
  EXPECT_LT(log->indexOf("queue:receivedBytes"), log->indexOf("download:receivedBytes"));
  EXPECT_LT(log->indexOf("download:receivedBytes"), log->indexOf("block:receivedBytes"));
  // Equal counts mean every step reached both the queue and the block.
  EXPECT_EQ(log->count("queue:receivedBytes"), log->count("block:receivedBytes"));
}

TEST_F(WireHTTPRequestTest, WithoutAccurateProgressEachDirectionMakesOneStepOfOne) {
  TestHttpServer server;
  server.route("POST", "/coarse", TestResponse::text("fine"));
  auto request = requestFor(server, "/coarse");
  // Without accurate progress there is no byte-by-byte counting: each direction reports a single
  // step of 1 out of 1.
  request->setShowAccurateProgress(false);
  // The 500-byte body gives the request an upload, so the upload delegate also gets its one step.
  request->appendPostData(platform::Data(500, 'b'));
  auto upload = std::make_shared<RecordingProgress>(log, "upload");
  auto download = std::make_shared<RecordingProgress>(log, "download");
  request->setUploadProgressDelegate(upload);
  request->setDownloadProgressDelegate(download);
  request->startAsynchronous();
  ASSERT_TRUE(runUntil([&] { return request->isFinished() && log->contains("download:receivedBytes"); }));
  EXPECT_EQ(download->receivedBytes, 1);
  EXPECT_EQ(log->count("download:receivedBytes"), 1u);
  EXPECT_EQ(upload->sentBytes, 1);
  EXPECT_EQ(log->count("upload:sentBytes"), 1u);
  // The reset at the start announces an upload size of 1.
  EXPECT_EQ(upload->uploadSize, 1);
}

TEST_F(WireHTTPRequestTest, AReceiverOfDataGetsTheBodyInsteadOfTheRequest) {
  TestHttpServer server;
  server.route("GET", "/stream", TestResponse::text("handed over"));
  auto request = requestFor(server, "/stream");
  // A delegate that wants the data takes the body over, and the request keeps none of it.
  auto delegate = std::make_shared<RecordingDelegate>(log, /*wantsData=*/true);
  request->setDelegate(delegate);
  std::string viaBlock;
  request->setDataReceivedBlock([&](const platform::Data& data) {
    log->add("block:data");
    viaBlock.append(data.begin(), data.end());
  });
  request->startAsynchronous();
  ASSERT_TRUE(runUntil([&] { return log->contains("delegate:finished"); }));
  EXPECT_EQ(std::string(delegate->received.begin(), delegate->received.end()), "handed over");
  EXPECT_EQ(viaBlock, "handed over");
  // Each chunk goes to the delegate before the block.
  EXPECT_LT(log->indexOf("delegate:data"), log->indexOf("block:data"));
  // `responseString()` is empty because the body went to the receivers instead of being stored.
  EXPECT_FALSE(request->responseString().has_value());
}

TEST_F(WireHTTPRequestTest, ABodyTurnsGetIntoPostWithContentLength) {
  TestHttpServer server;
  server.route("POST", "/form", TestResponse::text("posted"));
  auto request = requestFor(server, "/form");
  const std::string text = "a=1&b=2";
  // Appending a body turns the default GET into POST.
  request->appendPostData(platform::Data(text.begin(), text.end()));
  request->startSynchronous();
  EXPECT_EQ(request->responseString(), "posted");
  EXPECT_EQ(request->requestMethod(), "POST");
  const auto seen = server.lastRequest();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.body, text);
  // 7 is the byte length of `"a=1&b=2"`.
  EXPECT_EQ(seen.header("Content-Length"), "7");
}

TEST_F(WireHTTPRequestTest, BodiesFromMemoryCompressedAndStreamedFromAFile) {
  TestHttpServer server;
  server.route("*", "/body", TestResponse::text("got it"));
  const std::string text(5000, 'q');
  // A unique name in the temporary directory keeps runs apart. The same path is used again after
  // removal for the missing-file case.
  const std::string path =
      platform::stringByAppendingPathComponent(platform::temporaryDirectory(), platform::globallyUniqueString());
  // Repeated `q` with no newline is written the same in text mode, so the file holds exactly 5,000
  // bytes.
  std::ofstream(path) << text;

  auto compressed = requestFor(server, "/body");
  compressed->setRequestMethod("PUT");
  // Asking for a compressed body makes the request gzip it and send `Content-Encoding: gzip`.
  compressed->setShouldCompressRequestBody(true);
  compressed->appendPostData(platform::Data(text.begin(), text.end()));
  compressed->startSynchronous();
  EXPECT_EQ(compressed->responseString(), "got it");
  auto seen = server.lastRequest();
  EXPECT_EQ(seen.method, "PUT");
  EXPECT_EQ(seen.header("Content-Encoding"), "gzip");
  ASSERT_GE(seen.body.size(), 2u);
  // `0x1f 0x8b` are the two bytes that open every gzip stream.
  EXPECT_EQ(static_cast<unsigned char>(seen.body[0]), 0x1f);
  EXPECT_EQ(static_cast<unsigned char>(seen.body[1]), 0x8b);
  // 5,000 repeated bytes compress to far less, so a smaller body shows compression actually took
  // place.
  EXPECT_LT(seen.body.size(), text.size());
  // `Content-Length` counts the compressed bytes sent, not the 5,000 of the original.
  EXPECT_EQ(seen.header("Content-Length"), std::to_string(seen.body.size()));

  auto fromFile = requestFor(server, "/body");
  fromFile->setShouldStreamPostDataFromDisk(true);
  // Streamed from a file with no method set, the request still switches to POST, and `postLength`
  // is taken from the file's size.
  fromFile->setPostBodyFilePath(path);
  fromFile->startSynchronous();
  EXPECT_EQ(fromFile->responseString(), "got it");
  seen = server.lastRequest();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.body, text);
  EXPECT_EQ(fromFile->postLength(), 5000u);
  // Removing the file makes the third request point at a path that no longer exists.
  platform::FileManager::defaultManager().removeItemAtPath(path);

  auto missing = requestFor(server, "/body");
  missing->setShouldStreamPostDataFromDisk(true);
  missing->setPostBodyFilePath(path);
  missing->startSynchronous();
  ASSERT_TRUE(missing->error());
  // The missing body file fails while the request is being built, with the file-management code
  // and the path quoted in the message.
  EXPECT_EQ(missing->error()->code(), WireFileManagementError);
  EXPECT_EQ(missing->error()->localizedDescription(), "Failed to get attributes for file at path '" + path + "'");
}

TEST_F(WireHTTPRequestTest, WithoutAURLTheRequestFailsWithCode5AndOpensNoStream) {
  // With no URL the request cannot be built, so it fails before any stream is opened.
  auto request = WireHTTPRequest::requestWithURL(std::nullopt);
  auto delegate = std::make_shared<RecordingDelegate>(log);
  request->setDelegate(delegate);
  test::recordBlocks(*request, log);
  request->startAsynchronous();
  ASSERT_TRUE(runUntil([&] { return request->isFinished() && log->contains("block:failed"); }));
  ASSERT_TRUE(request->error());
  EXPECT_EQ(request->error()->domain(), WireHTTPRequestErrorDomain);
  EXPECT_EQ(request->error()->code(), WireUnableToCreateRequestErrorType);
  EXPECT_EQ(request->error()->localizedDescription(), "Unable to create request (bad url?)");
  // It is never reported as started. The whole log is exactly the two failure reports, the
  // delegate's before the block's.
  EXPECT_FALSE(log->contains("delegate:started"));
  EXPECT_EQ(log->entries, (std::vector<std::string>{"delegate:failed", "block:failed"}));
  // No request ID is assigned because no stream was ever opened.
  EXPECT_FALSE(request->requestID());
}

TEST_F(WireHTTPRequestTest, ASynchronousRequestThatFailsAtOnceLeavesTheMainLoopRunning) {
  auto request = WireHTTPRequest::requestWithURL(std::nullopt);
  request->startSynchronous();
  ASSERT_EQ(request->error()->code(), WireUnableToCreateRequestErrorType);
  // No stop is left pending for whatever runs the main loop next.
  bool ran = false;
  // The queued block must run in the next main-loop pass.
  platform::RunLoop::main()->perform([&] { ran = true; });
  const auto result =
      platform::RunLoop::main()->runMode(platform::kDefaultRunLoopMode, platform::Date::distantFuture(), true);
  // `HandledSource` together with `ran` shows the loop ran the block rather than returning at once
  // on a stop left over from the failed request.
  EXPECT_EQ(result, platform::RunLoopResult::HandledSource);
  EXPECT_TRUE(ran);
}

TEST_F(WireHTTPRequestTest, UploadProgressCountsTheWholeBody) {
  TestHttpServer server;
  server.route("POST", "/upload", TestResponse::text("stored"));
  auto request = requestFor(server, "/upload");
  request->appendPostData(platform::Data(3000, 'u'));
  auto upload = std::make_shared<RecordingProgress>(log, "upload");
  request->setUploadProgressDelegate(upload);
  std::int64_t blockBytes = 0;
  request->setBytesSentBlock([&](std::int64_t amount, std::uint64_t total) {
    blockBytes += amount;
    // Every step reports the whole body of 3,000 bytes as its total.
    EXPECT_EQ(total, 3000u);
  });
  request->startAsynchronous();
  ASSERT_TRUE(runUntil([&] { return request->isFinished() && blockBytes == 3000; }));
  EXPECT_EQ(upload->uploadSize, 3000);
  EXPECT_EQ(upload->sentBytes, 3000);
  EXPECT_FLOAT_EQ(upload->lastProgress, 1.0f);
  // `totalBytesSent` and the server's body both count exactly the 3,000 bytes appended.
  EXPECT_EQ(request->totalBytesSent(), 3000u);
  EXPECT_EQ(server.lastRequest().body.size(), 3000u);
}

TEST_F(WireHTTPRequestTest, ABackgroundTaskLastsAsLongAsTheRequestAndItsExpiryCancelsIt) {
  TestHttpServer server;
  Gate gate;
  GateOpener opener{{&gate}};
  TestResponse stalled = TestResponse::text("never");
  stalled.stallBeforeHeaders = &gate;
  server.route("GET", "/stall", stalled);
  server.route("GET", "/quick", TestResponse::text("quick"));
  auto app = platform::Application::sharedApplication();

  auto quick = requestFor(server, "/quick");
  quick->setShouldContinueWhenAppEntersBackground(true);
  quick->startAsynchronous();
  // Once the quick request has finished, its background task has already ended.
  ASSERT_TRUE(runUntil([&] { return quick->isFinished() && app->runningBackgroundTasks().empty(); }));
  EXPECT_FALSE(quick->error());

  auto request = requestFor(server, "/stall");
  request->setShouldContinueWhenAppEntersBackground(true);
  test::recordBlocks(*request, log);
  request->startAsynchronous();
  // A count of 2 covers the quick request and this one. The single running task belongs to the
  // stalled request.
  ASSERT_TRUE(runUntil([&] { return server.requestCount() == 2 && app->runningBackgroundTasks().size() == 1; }));
  // Expiring the background task cancels the request it belongs to.
  app->expireBackgroundTasks();
  ASSERT_TRUE(runUntil([&] { return log->contains("block:failed"); }));
  EXPECT_EQ(request->error()->code(), WireRequestCancelledErrorType);
  EXPECT_TRUE(request->isCancelled());
  // The task ends once the cancelled request has finished.
  EXPECT_TRUE(runUntil([&] { return request->isFinished() && app->runningBackgroundTasks().empty(); }));
}

TEST_F(WireHTTPRequestTest, AnUnreachableServerFailsWithAConnectionFailure) {
  int port;
  {
    TestHttpServer gone;
    // The port comes from a server that has just shut down, so nothing is expected to be listening
    // there.
    port = gone.port();
  }
  auto request = WireHTTPRequest::requestWithURL(URL::URLWithString("http://127.0.0.1:" + std::to_string(port) + "/"));
  request->startSynchronous();
  ASSERT_TRUE(request->error());
  EXPECT_EQ(request->error()->code(), WireConnectionFailureErrorType);
  EXPECT_EQ(request->error()->localizedDescription(), "A connection failure occurred");
  // The connection failure keeps the network layer's own error as its underlying error.
  EXPECT_TRUE(request->error()->underlyingError());
}

TEST_F(WireHTTPRequestTest, AChallengeNobodyCanAnswerFailsWithCode3) {
  TestHttpServer server;
  // A 401 with a challenge, and no credentials or dialog to answer it, ends in the authentication
  // error.
  server.route("GET", "/secret",
               TestResponse::errorPage(401).header("WWW-Authenticate", "Basic realm=\"test\""));
  auto request = requestFor(server, "/secret");
  request->startAsynchronous();
  ASSERT_TRUE(runUntil([&] { return request->isFinished(); }));
  ASSERT_TRUE(request->error());
  EXPECT_EQ(request->error()->code(), WireAuthenticationErrorType);
  EXPECT_EQ(request->error()->localizedDescription(), "Authentication needed");
  // The status code of the reply is still recorded even though the request failed.
  EXPECT_EQ(request->responseStatusCode(), 401);
}

// ---- Time-outs ----

class WireHTTPRequestTimeOutTest : public WireHTTPRequestTest {
 protected:
  void TearDown() override {
    // Opens the fixture's gate before the base `TearDown` waits for the shared queue to empty, so
    // no request is still held at the gate.
    gate.open();
    WireHTTPRequestTest::TearDown();
  }
  // Moves the virtual clock forward, lets the network thread handle the change, then runs one
  // main-loop pass so that any timers now due can fire.
  void advance(double seconds) {
    clock.advance(seconds);
    test::letNetworkThreadCatchUp();
    platform::RunLoop::main()->runOnce(platform::kDefaultRunLoopMode, 0);
  }
  // The virtual clock puts time under the test's control, so a 10-second time-out passes without
  // any real wait.
  testing::VirtualClock clock;
  Gate gate;
};

TEST_F(WireHTTPRequestTimeOutTest, NoActivityForTheTimeOutFailsWithCode2AtTheNextTick) {
  TestHttpServer server;
  GateOpener opener{{&gate}};
  TestResponse stalled = TestResponse::text("late");
  stalled.stallBeforeHeaders = &gate;
  server.route("GET", "/stall", stalled);
  auto request = requestFor(server, "/stall");
  // Ten seconds is the default time-out.
  EXPECT_EQ(request->timeOutSeconds(), 10);
  test::recordBlocks(*request, log);
  request->startAsynchronous();
  ASSERT_TRUE(runUntil([&] { return server.requestCount() == 1; }));

  advance(9.9);
  EXPECT_FALSE(request->error());
  // The total is now 9.9 + 0.3 = 10.2 seconds with no activity, past the 10-second limit. The
  // failure appears after the next tick.
  advance(0.3);
  ASSERT_TRUE(runUntil([&] { return log->contains("block:failed"); }));
  EXPECT_EQ(request->error()->code(), WireRequestTimedOutErrorType);
  EXPECT_EQ(request->error()->localizedDescription(), "The request timed out");
  EXPECT_EQ(log->count("block:failed"), 1u);
}

TEST_F(WireHTTPRequestTimeOutTest, WithABodyTheRequestWaitsHalfAsLongAgain) {
  TestHttpServer server;
  GateOpener opener{{&gate}};
  TestResponse stalled = TestResponse::text("late");
  stalled.stallBeforeHeaders = &gate;
  server.route("POST", "/stall", stalled);
  auto request = requestFor(server, "/stall");
  request->appendPostData(platform::Data(100, 'p'));
  test::recordBlocks(*request, log);
  request->startAsynchronous();
  ASSERT_TRUE(runUntil([&] { return server.requestCount() == 1; }));
  // One tick sees the body sent.
  advance(0.25);
  ASSERT_EQ(request->totalBytesSent(), 100u);
  EXPECT_EQ(request->uploadBufferSize(), 0u);

  // Counting from the sent body, 10.1 + 4.8 = 14.9 seconds have passed, still under 15 (half as
  // long again as 10). The 0.3 added afterwards makes 15.2, which fails the request.
  advance(10.1);
  EXPECT_FALSE(request->error());
  advance(4.8);
  EXPECT_FALSE(request->error());
  advance(0.3);
  ASSERT_TRUE(runUntil([&] { return log->contains("block:failed"); }));
  EXPECT_EQ(request->error()->code(), WireRequestTimedOutErrorType);
}

TEST_F(WireHTTPRequestTimeOutTest, RetriesOnTimeOutStartTheRequestAgainBeforeFailing) {
  TestHttpServer server;
  GateOpener opener{{&gate}};
  TestResponse stalled = TestResponse::text("late");
  stalled.stallBeforeHeaders = &gate;
  server.route("GET", "/stall", stalled);
  auto request = requestFor(server, "/stall");
  request->setNumberOfTimesToRetryOnTimeout(2);
  test::recordBlocks(*request, log);
  request->startAsynchronous();
  ASSERT_TRUE(runUntil([&] { return server.requestCount() == 1; }));

  for (int retry = 1; retry <= 2; ++retry) {
    // Each 10.3-second step times out the current attempt. The request then starts again instead
    // of failing, which raises the server's count and `retryCount` by one.
    advance(10.3);
    ASSERT_TRUE(runUntil([&] { return server.requestCount() == static_cast<std::size_t>(retry + 1); }));
    EXPECT_EQ(request->retryCount(), retry);
    EXPECT_FALSE(request->error());
  }
  // With both retries used, the third time-out fails the request.
  advance(10.3);
  ASSERT_TRUE(runUntil([&] { return log->contains("block:failed"); }));
  EXPECT_EQ(request->error()->code(), WireRequestTimedOutErrorType);
  EXPECT_EQ(request->retryCount(), 2);
  // Three starts (the first attempt plus two retries) but a single failure report.
  EXPECT_EQ(log->count("block:started"), 3u);
  EXPECT_EQ(log->count("block:failed"), 1u);
}

// ---- Cancelling ----

TEST_F(WireHTTPRequestTest, CancellingFailsOnceWithCode4) {
  TestHttpServer server;
  Gate gate;
  GateOpener opener{{&gate}};
  TestResponse stalled = TestResponse::text("never");
  stalled.stallBeforeHeaders = &gate;
  server.route("GET", "/stall", stalled);
  auto request = requestFor(server, "/stall");
  auto delegate = std::make_shared<RecordingDelegate>(log);
  request->setDelegate(delegate);
  test::recordBlocks(*request, log);
  request->startAsynchronous();
  ASSERT_TRUE(runUntil([&] { return server.requestCount() == 1; }));

  // Cancelling while the reply is held at the gate.
  request->cancel();
  ASSERT_TRUE(runUntil([&] { return request->isFinished() && log->contains("block:failed"); }));
  EXPECT_TRUE(request->isCancelled());
  EXPECT_EQ(request->error()->code(), WireRequestCancelledErrorType);
  EXPECT_EQ(request->error()->localizedDescription(), "The request was cancelled");

  // A second cancel must not report the failure again.
  request->cancel();
  // Lets any late reports be delivered before they are counted.
  test::letNetworkThreadCatchUp();
  platform::RunLoop::main()->runOnce(platform::kDefaultRunLoopMode, 0);
  EXPECT_EQ(log->count("delegate:failed"), 1u);
  EXPECT_EQ(log->count("block:failed"), 1u);
}

TEST_F(WireHTTPRequestTest, CancellingACompletedRequestDoesNothing) {
  TestHttpServer server;
  server.route("GET", "/done", TestResponse::text("done"));
  auto request = requestFor(server, "/done");
  test::recordBlocks(*request, log);
  // The request has finished before `cancel` is called, so there is nothing left to cancel.
  request->startSynchronous();
  request->cancel();
  test::letNetworkThreadCatchUp();
  platform::RunLoop::main()->runOnce(platform::kDefaultRunLoopMode, 0);
  EXPECT_FALSE(request->error());
  EXPECT_FALSE(request->isCancelled());
  EXPECT_FALSE(log->contains("block:failed"));
}

TEST_F(WireHTTPRequestTest, ClearDelegatesAndCancelDeliversNothingAfterwards) {
  TestHttpServer server;
  Gate gate;
  GateOpener opener{{&gate}};
  TestResponse stalled = TestResponse::text("never");
  stalled.stallBeforeHeaders = &gate;
  server.route("GET", "/stall", stalled);
  auto request = requestFor(server, "/stall");
  auto delegate = std::make_shared<RecordingDelegate>(log);
  auto queue = std::make_shared<RecordingQueue>(log);
  request->setDelegate(delegate);
  request->setQueue(queue);
  test::recordBlocks(*request, log);
  request->startAsynchronous();
  ASSERT_TRUE(runUntil([&] { return server.requestCount() == 1 && log->contains("block:started"); }));
  // The log's size is noted once the request is running, so any report made later would show as
  // growth.
  const std::size_t before = log->entries.size();

  // Clears the delegate, the queue and the blocks, then cancels. The unchanged log size below
  // shows not even the failure was reported.
  request->clearDelegatesAndCancel();
  ASSERT_TRUE(runUntil([&] { return request->isFinished(); }));
  test::letNetworkThreadCatchUp();
  platform::RunLoop::main()->runOnce(platform::kDefaultRunLoopMode, 0);
  EXPECT_EQ(log->entries.size(), before);
  EXPECT_TRUE(request->isCancelled());
  EXPECT_FALSE(request->delegate());
  EXPECT_FALSE(request->queue());
}

// ---- Persistent connections ----

TEST_F(WireHTTPRequestTest, ASecondRequestToTheSameHostReusesTheConnection) {
  TestHttpServer server;
  server.route("GET", "/one", TestResponse::text("one"));
  server.route("GET", "/two", TestResponse::text("two"));
  auto first = requestFor(server, "/one");
  first->startSynchronous();
  // The first reply leaves its connection open for reuse.
  ASSERT_TRUE(first->connectionCanBeReused());
  auto second = requestFor(server, "/two");
  second->startSynchronous();
  EXPECT_EQ(second->responseString(), "two");
  // Both exchanges ran on the one connection the server accepted.
  EXPECT_EQ(server.connectionCount(), 1);
  // Both requests share a connection ID but each has its own request ID.
  EXPECT_EQ(first->connectionID(), second->connectionID());
  EXPECT_NE(first->requestID(), second->requestID());
}

TEST_F(WireHTTPRequestTest, AConnectionWhoseKeepAliveTimeIsOverIsNotReused) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> headers;
    bool reusable;
    int connections;
  };
  // With `timeout=15` the connection is reused. With `timeout=0` the first request still marks it
  // reusable, but its keep-alive time is over when the second request starts, so a new connection
  // opens. With `max=5` or `Connection: close` it is not marked reusable at all.
  const std::vector<Case> cases{
      {"keep-alive with a long timeout", {{"Keep-Alive", "timeout=15, max=100"}}, true, 1},
      {"keep-alive already over", {{"Keep-Alive", "timeout=0, max=100"}}, true, 2},
      {"too few requests left", {{"Keep-Alive", "timeout=15, max=5"}}, false, 2},
      {"connection close", {{"Connection", "close"}}, false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server for each case means `connectionCount` counts only that case's connections.
    TestHttpServer server;
    TestResponse first = TestResponse::text("first");
    for (const auto& [name, value] : c.headers) first.header(name, value);
    server.route("GET", "/first", first);
    server.route("GET", "/second", TestResponse::text("second"));
    auto a = requestFor(server, "/first");
    a->startSynchronous();
    EXPECT_EQ(a->connectionCanBeReused(), c.reusable);
    auto b = requestFor(server, "/second");
    b->startSynchronous();
    EXPECT_EQ(b->responseString(), "second");
    EXPECT_EQ(server.connectionCount(), c.connections);
  }
}

TEST_F(WireHTTPRequestTest, ADroppedReusedConnectionIsRetriedOnANewOne) {
  TestHttpServer server;
  server.route("GET", "/first", TestResponse::text("first"));
  std::atomic<int> hits{0};
  // The handler runs once for every arrival of the request, so a resent request is answered
  // differently from the first.
  server.route("GET", "/dropped-once", [&](const test::RecordedRequest&) {
    TestResponse response = TestResponse::text("second try");
    // `fetch_add` returns the previous count, so only the first arrival is dropped before its
    // headers.
    if (hits.fetch_add(1) == 0) response.drop = TestResponse::Drop::BeforeHeaders;
    return response;
  });
  auto first = requestFor(server, "/first");
  // The first request leaves a kept connection for the second to use.
  first->startSynchronous();
  auto second = requestFor(server, "/dropped-once");
  test::recordBlocks(*second, log);
  second->startSynchronous();
  EXPECT_FALSE(second->error());
  EXPECT_EQ(second->responseString(), "second try");
  // The dropped exchange ran on the kept connection, the answer on a new
  // one. (The network layer may already resend a request lost on a kept
  // connection itself; the engine's own retry shows in the next test.)
  const auto requests = server.requests();
  // Three requests arrive: the first, the dropped one, and the one that is answered.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].connection, requests[0].connection);
  EXPECT_NE(requests[2].connection, requests[1].connection);
  EXPECT_LE(second->retryCount(), 1);
  // Although the request went out twice, its finish is reported only once.
  EXPECT_EQ(log->count("block:finished"), 1u);
}

TEST_F(WireHTTPRequestTest, TheHeadersOfABodyCutShortAreReportedEvenWhenTheFailureIsKnownFirst) {
  TestHttpServer server;
  server.route("GET", "/cut", bodyCutShort());
  auto request = requestFor(server, "/cut");
  auto delegate = std::make_shared<RecordingDelegate>(log, true);
  request->setDelegate(delegate);
  // Without the main loop running, every report stays queued while the spin below waits on the
  // network thread.
  request->startAsynchronous();
  // The main thread stays busy until the network thread has failed the
  // request, so every report is still waiting when the failure is known.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(testing::kHangSeconds));
  while (!request->error() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(request->error());
  // The queued reports are delivered by running the main loop.
  ASSERT_TRUE(runUntil([&] { return log->contains("delegate:failed"); }));
  // A receiver of the body must know which reply its bytes belong to.
  EXPECT_EQ(log->count("delegate:headers"), 1u);
  // The headers are reported once and before the body's bytes, even though the failure was already
  // known when they were delivered.
  EXPECT_LT(log->indexOf("delegate:headers"), log->indexOf("delegate:data"));
  // The delegate keeps the 4,000 bytes that arrived before the cut.
  EXPECT_EQ(delegate->received.size(), 4000u);
}

TEST_F(WireHTTPRequestTest, ADroppedConnectionIsRetriedOnceOnlyWhenNothingOfTheReplyHadArrived) {
  struct Case {
    const char* name;
    TestResponse answer;
    int retries;
  };
  TestResponse dropped;
  // A default response with this drop setting closes the connection before the headers on every
  // arrival, so the one retry fails as well.
  dropped.drop = TestResponse::Drop::BeforeHeaders;
  // Sent again after its reply began, the body would start over under a
  // receiver that already holds its first bytes.
  const std::vector<Case> cases = {{"dropped before the reply, every time", dropped, 1},
                                   {"dropped in the body", bodyCutShort(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh log for each case keeps the counts below to one case.
    log = std::make_shared<ReportLog>();
    TestHttpServer server;
    server.route("GET", "/first", TestResponse::text("first"));
    server.route("GET", "/failing", c.answer);
    auto first = requestFor(server, "/first");
    // The first request leaves a kept connection, so the second runs on a reused one.
    first->startSynchronous();
    auto second = requestFor(server, "/failing");
    test::recordBlocks(*second, log);
    second->startSynchronous();
    ASSERT_TRUE(second->error());
    EXPECT_EQ(second->error()->code(), WireConnectionFailureErrorType);
    // A drop before any of the reply is retried exactly once. A drop in the body is not retried.
    EXPECT_EQ(second->retryCount(), c.retries);
    // (The network layer may resend a request lost on a kept connection
    // itself, so only the exchange that is never resent has a fixed count.)
    if (c.retries == 0) {
      EXPECT_EQ(server.requests().size(), 2u);
    }
    // Each retry adds one started report, while the failure is reported once in both cases.
    EXPECT_EQ(log->count("block:started"), 1u + static_cast<std::size_t>(c.retries));
    EXPECT_EQ(log->count("block:failed"), 1u);
  }
}

// ---- Copying and the activity indicator ----

TEST_F(WireHTTPRequestTest, ACopyTakesTheSettingsButNotTheStateOrBlocks) {
  auto request = WireHTTPRequest::requestWithURL(URL::URLWithString("http://example.com/a"));
  auto delegate = std::make_shared<RecordingDelegate>(log);
  request->setDelegate(delegate);
  request->setQueue(std::make_shared<RecordingQueue>(log));
  request->setRequestMethod("PUT");
  request->addRequestHeader("X-Test", "1");
  request->setTimeOutSeconds(42);
  request->setNumberOfTimesToRetryOnTimeout(3);
  request->setUsername("user");
  request->setShouldAttemptPersistentConnection(false);
  request->setPersistentConnectionTimeoutSeconds(7);
  request->setCompletionBlock([] {});
  auto info = platform::Dictionary::make();
  info->setObject(std::string("v"), "k");
  request->setUserInfo(info);

  auto copy = request->copyWithZone();
  EXPECT_EQ(copy->url(), request->url());
  // The copy shares the delegate but not the queue.
  EXPECT_EQ(copy->delegate(), delegate);
  EXPECT_FALSE(copy->queue());
  EXPECT_EQ(copy->requestMethod(), "PUT");
  // The headers and the user info of the copy are separate dictionaries with the same contents, so
  // changing one leaves the other as it was.
  EXPECT_NE(copy->requestHeaders(), request->requestHeaders());
  EXPECT_EQ(copy->requestHeaders()->stringForKey("X-Test"), "1");
  EXPECT_EQ(copy->timeOutSeconds(), 42);
  EXPECT_EQ(copy->numberOfTimesToRetryOnTimeout(), 3);
  EXPECT_EQ(copy->username(), "user");
  EXPECT_FALSE(copy->shouldAttemptPersistentConnection());
  EXPECT_EQ(copy->persistentConnectionTimeoutSeconds(), 7);
  EXPECT_NE(copy->userInfo(), request->userInfo());
  EXPECT_EQ(copy->userInfo()->stringForKey("k"), "v");
}

TEST_F(WireHTTPRequestTest, DefaultsOfANewRequest) {
  auto request = WireHTTPRequest::requestWithURL(URL::URLWithString("http://example.com/"));
  EXPECT_EQ(request->requestMethod(), "GET");
  EXPECT_EQ(request->runLoopMode(), platform::kDefaultRunLoopMode);
  EXPECT_TRUE(request->shouldAttemptPersistentConnection());
  EXPECT_EQ(request->persistentConnectionTimeoutSeconds(), 60);
  EXPECT_TRUE(request->shouldPresentCredentialsBeforeChallenge());
  EXPECT_TRUE(request->shouldRedirect());
  EXPECT_TRUE(request->showAccurateProgress());
  EXPECT_TRUE(request->allowCompressedResponse());
  EXPECT_TRUE(request->useSessionPersistence());
  EXPECT_TRUE(request->useCookiePersistence());
  EXPECT_TRUE(request->validatesSecureCertificate());
  EXPECT_TRUE(request->shouldWaitToInflateCompressedResponses());
  EXPECT_TRUE(request->shouldPresentProxyAuthenticationDialog());
  EXPECT_FALSE(request->useKeychainPersistence());
  EXPECT_FALSE(request->shouldPresentAuthenticationDialog());
  EXPECT_FALSE(request->allowResumeForFileDownloads());
  EXPECT_FALSE(request->useHTTPVersionOne());
  EXPECT_EQ(request->numberOfTimesToRetryOnTimeout(), 0);
  EXPECT_EQ(request->cachePolicy(), 0);
  // Responses are read as Latin-1 unless the request is told otherwise.
  EXPECT_EQ(request->defaultResponseEncoding(), static_cast<std::uint32_t>(platform::Encoding::ISOLatin1));
  EXPECT_EQ(request->timeOutSeconds(), 10);
  EXPECT_EQ(request->didFinishSelector(), WireSelector::requestFinished);
  EXPECT_TRUE(request->requestCookies()->empty());
  EXPECT_TRUE(request->isConcurrent());
}

TEST_F(WireHTTPRequestTest, BackToBackRequestsKeepTheIndicatorVisible) {
  testing::VirtualClock clock;
  TestHttpServer server;
  Gate first, third;
  GateOpener opener{{&first, &third}};
  TestResponse a = TestResponse::text("a");
  a.stallBeforeHeaders = &first;
  TestResponse c = TestResponse::text("c");
  c.stallBeforeHeaders = &third;
  server.route("GET", "/a", a);
  server.route("GET", "/c", c);
  auto app = platform::Application::sharedApplication();

  auto requestA = requestFor(server, "/a");
  requestA->startAsynchronous();
  // The indicator appears while the request is held at the gate.
  ASSERT_TRUE(runUntil([&] { return server.requestCount() == 1 && app->isNetworkActivityIndicatorVisible(); }));
  first.open();
  // Network use ends when the last request finishes, but the indicator itself is hidden later.
  ASSERT_TRUE(runUntil([&] { return requestA->isFinished() && !WireHTTPRequest::isNetworkInUse(); }));

  // Another request starts before the indicator's delayed hide comes due.
  clock.advance(0.2);
  auto requestC = requestFor(server, "/c");
  requestC->startAsynchronous();
  ASSERT_TRUE(runUntil([&] { return server.requestCount() == 2 && WireHTTPRequest::isNetworkInUse(); }));
  // The 0.2 + 0.4 = 0.6 seconds since request A finished exceed the half-second delay, yet the
  // indicator stays visible because request C is running.
  clock.advance(0.4);
  platform::RunLoop::main()->runOnce(platform::kDefaultRunLoopMode, 0);
  EXPECT_TRUE(app->isNetworkActivityIndicatorVisible());

  third.open();
  ASSERT_TRUE(runUntil([&] { return requestC->isFinished(); }));
  // 0.6 seconds after the last request finished, the half-second delay has passed, so the
  // indicator is hidden.
  testing::runFor(0.6);
  EXPECT_FALSE(app->isNetworkActivityIndicatorVisible());
}

TEST_F(WireHTTPRequestTest, TheActivityIndicatorShowsWhileARequestRuns) {
  testing::VirtualClock clock;
  TestHttpServer server;
  Gate gate;
  GateOpener opener{{&gate}};
  TestResponse held = TestResponse::text("held");
  held.stallBeforeHeaders = &gate;
  server.route("GET", "/held", held);
  auto app = platform::Application::sharedApplication();
  auto request = requestFor(server, "/held");
  request->startAsynchronous();
  ASSERT_TRUE(runUntil([&] { return server.requestCount() == 1 && app->isNetworkActivityIndicatorVisible(); }));
  EXPECT_TRUE(WireHTTPRequest::isNetworkInUse());
  gate.open();
  ASSERT_TRUE(runUntil([&] { return request->isFinished(); }));
  // Network use ends as soon as the request finishes, while the indicator stays visible for the
  // delay.
  EXPECT_FALSE(WireHTTPRequest::isNetworkInUse());
  // Hidden half a second after the last request, not at once.
  EXPECT_TRUE(app->isNetworkActivityIndicatorVisible());
  testing::runFor(0.6);
  EXPECT_FALSE(app->isNetworkActivityIndicatorVisible());
}

}  // namespace
}  // namespace talvenor
