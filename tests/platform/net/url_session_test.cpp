// URL sessions against the embedded test server: delegate events on the
// delegate queue, completion handlers, uploads, downloads, redirects,
// server trust, cancelling, suspending and invalidation.
#include "platform/net/url_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/foundation/run_loop.h"
#include "platform/net/network_errors.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"

namespace talvenor::platform {
namespace {

using test::TestHttpServer;
using test::TestResponse;
using testing::runUntil;

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class RecordingSessionDelegate : public URLSessionDelegate {
 public:
  std::vector<std::string> calls;
  Data body;
  ErrorRef error;
  bool completed = false;
  bool invalid = false;
  bool offMainThread = false;
  bool followRedirects = true;
  long long lastSent = 0;
  long long expectedToSend = 0;
  long long lastWritten = 0;
  std::string downloaded;
  std::string downloadPath;
  std::optional<Data> trustAnchor;

  void note(const std::string& call) {
    if (!RunLoop::current()->isMain()) offMainThread = true;
    if (calls.empty() || calls.back() != call) calls.push_back(call);
  }
  void URLSessionDidBecomeInvalidWithError(URLSession&, const ErrorRef&) override {
    note("invalid");
    invalid = true;
  }
  void URLSessionDidReceiveChallenge(URLSession&, const URLAuthenticationChallenge& challenge,
                                     ChallengeCompletion completion) override {
    note("trust");
    auto trust = challenge.protectionSpace().serverTrust();
    if (trustAnchor) trust->setAnchorCertificates({Certificate::createWithData(*trustAnchor)});
    TrustResultType result;
    trust->evaluate(&result);
    if (result == TrustResultType::Unspecified) {
      completion(URLSessionAuthChallengeDisposition::UseCredential, URLCredential::credentialForTrust(trust));
    } else {
      completion(URLSessionAuthChallengeDisposition::CancelAuthenticationChallenge, nullptr);
    }
  }
  void URLSessionTaskWillPerformHTTPRedirection(URLSession&, URLSessionTask&, const URLResponseRef&,
                                                const URLRequest& request,
                                                std::function<void(std::optional<URLRequest>)> completion) override {
    note("redirect");
    completion(followRedirects ? std::optional<URLRequest>(request) : std::nullopt);
  }
  void URLSessionTaskDidSendBodyData(URLSession&, URLSessionTask&, long long, long long total,
                                     long long expected) override {
    note("sent");
    lastSent = total;
    expectedToSend = expected;
  }
  void URLSessionTaskDidCompleteWithError(URLSession&, URLSessionTask&, const ErrorRef& e) override {
    note("complete");
    error = e;
    completed = true;
  }
  void URLSessionDataTaskDidReceiveResponse(URLSession&, URLSessionDataTask&, const URLResponseRef&,
                                            std::function<void(URLSessionResponseDisposition)> completion) override {
    note("response");
    completion(URLSessionResponseDisposition::Allow);
  }
  void URLSessionDataTaskDidReceiveData(URLSession&, URLSessionDataTask&, const Data& data) override {
    note("data");
    body.insert(body.end(), data.begin(), data.end());
  }
  void URLSessionDataTaskWillCacheResponse(URLSession&, URLSessionDataTask&, const CachedURLResponseRef& proposed,
                                           std::function<void(CachedURLResponseRef)> completion) override {
    note("cache");
    completion(proposed);
  }
  void URLSessionDownloadTaskDidWriteData(URLSession&, URLSessionDownloadTask&, long long, long long total,
                                          long long) override {
    note("write");
    lastWritten = total;
  }
  void URLSessionDownloadTaskDidFinishDownloadingToURL(URLSession&, URLSessionDownloadTask&,
                                                       const URL& location) override {
    note("downloaded");
    downloadPath = location.path();
    downloaded = readFile(downloadPath);
  }
};

struct SessionFixture : ::testing::Test {
  TestHttpServer server;
  std::shared_ptr<RecordingSessionDelegate> delegate = std::make_shared<RecordingSessionDelegate>();
  URLSessionRef session;

  void SetUp() override {
    session = URLSession::sessionWithConfiguration(URLSessionConfiguration::defaultSessionConfiguration(), delegate,
                                                   OperationQueue::mainQueue());
  }
  void TearDown() override {
    session->invalidateAndCancel();
    // Let the delegate queue drain so the session goes with the fixture.
    EXPECT_TRUE(runUntil([&] { return delegate->invalid; }));
  }
  URLRequest request(const std::string& path) { return URLRequest(URL::URLWithString(server.url(path))); }
};

TEST_F(SessionFixture, DeliversDataTaskEventsInOrderOnTheDelegateQueue) {
  server.route("GET", "/page", TestResponse::text(std::string(100000, 'p')));
  auto task = session->dataTaskWithRequest(request("/page"));
  ASSERT_TRUE(task);
  std::mutex changesMutex;  // observers run on the thread that changes the state
  std::vector<std::pair<URLSessionTaskState, URLSessionTaskState>> changes;
  task->addStateObserver([&](URLSessionTask&, URLSessionTaskState from, URLSessionTaskState to) {
    std::lock_guard lock(changesMutex);
    changes.emplace_back(from, to);
  });
  EXPECT_EQ(task->state(), URLSessionTaskState::Suspended);
  task->resume();
  ASSERT_TRUE(runUntil([&] { return delegate->completed; }));
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"response", "data", "cache", "complete"}));
  EXPECT_FALSE(delegate->offMainThread);
  EXPECT_FALSE(delegate->error);
  EXPECT_EQ(delegate->body.size(), 100000u);
  EXPECT_EQ(task->state(), URLSessionTaskState::Completed);
  EXPECT_EQ(task->countOfBytesReceived(), 100000);
  std::lock_guard lock(changesMutex);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].second, URLSessionTaskState::Running);
  EXPECT_EQ(changes[1].second, URLSessionTaskState::Completed);
}

TEST_F(SessionFixture, ACompletionHandlerTakesTheOutcome) {
  server.route("GET", "/page", TestResponse::text("short"));
  Data received;
  URLResponseRef response;
  bool called = false;
  auto task = session->dataTaskWithURL(*URL::URLWithString(server.url("/page")),
                                       [&](const Data& data, const URLResponseRef& r, const ErrorRef& error) {
                                         EXPECT_FALSE(error);
                                         received = data;
                                         response = r;
                                         called = true;
                                       });
  task->resume();
  ASSERT_TRUE(runUntil([&] { return called; }));
  EXPECT_EQ(std::string(received.begin(), received.end()), "short");
  EXPECT_EQ(std::dynamic_pointer_cast<const HTTPURLResponse>(response)->statusCode(), 200);
  testing::runFor(0.05);
  EXPECT_TRUE(delegate->calls.empty());  // the handler replaces the delegate's data and completion events
}

TEST_F(SessionFixture, TheDelegateDecidesRedirects) {
  server.route("GET", "/start", TestResponse::redirect(302, "/final"));
  server.route("GET", "/final", TestResponse::text("arrived"));
  delegate->followRedirects = false;
  auto task = session->dataTaskWithRequest(request("/start"));
  task->resume();
  ASSERT_TRUE(runUntil([&] { return delegate->completed; }));
  EXPECT_EQ(delegate->calls.front(), "redirect");
  EXPECT_EQ(std::dynamic_pointer_cast<const HTTPURLResponse>(task->response())->statusCode(), 302);
  EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(SessionFixture, UploadsAFileAndReportsProgress) {
  server.route("POST", "/upload", [](const test::RecordedRequest& r) { return TestResponse::text(std::to_string(r.body.size())); });
  std::string path = ::testing::TempDir() + "/session-upload.bin";
  {
    std::ofstream file(path, std::ios::binary);
    file << std::string(500000, 'u');
  }
  URLRequest upload = request("/upload");
  upload.setHTTPMethod("POST");
  auto task = session->uploadTaskWithRequestFromFile(upload, path);
  ASSERT_TRUE(task);
  EXPECT_EQ(task->countOfBytesExpectedToSend(), 500000);
  task->resume();
  ASSERT_TRUE(runUntil([&] { return delegate->completed; }));
  EXPECT_EQ(delegate->lastSent, 500000);
  EXPECT_EQ(delegate->expectedToSend, 500000);
  EXPECT_EQ(std::string(delegate->body.begin(), delegate->body.end()), "500000");
  EXPECT_EQ(server.lastRequest().body.size(), 500000u);
  EXPECT_FALSE(session->uploadTaskWithRequestFromFile(upload, path + ".missing"));
  std::remove(path.c_str());
}

TEST_F(SessionFixture, DownloadsIntoATemporaryFileThatGoesAfterwards) {
  server.route("GET", "/file", TestResponse::text(std::string(70000, 'd')));
  auto task = session->downloadTaskWithRequest(request("/file"));
  task->resume();
  ASSERT_TRUE(runUntil([&] { return delegate->completed; }));
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"write", "downloaded", "complete"}));
  EXPECT_EQ(delegate->downloaded, std::string(70000, 'd'));
  EXPECT_EQ(delegate->lastWritten, 70000);
  std::ifstream gone(delegate->downloadPath);
  EXPECT_FALSE(gone.good());

  std::optional<URL> location;
  std::string content;
  bool called = false;
  auto handled = session->downloadTaskWithRequest(
      request("/file"), [&](const std::optional<URL>& where, const URLResponseRef&, const ErrorRef& error) {
        EXPECT_FALSE(error);
        location = where;
        if (where) content = readFile(where->path());
        called = true;
      });
  handled->resume();
  ASSERT_TRUE(runUntil([&] { return called; }));
  ASSERT_TRUE(location);
  EXPECT_EQ(content.size(), 70000u);
}

TEST_F(SessionFixture, PutsServerTrustBeforeTheSessionDelegate) {
  auto certificate = test::TestCertificate::makeSelfSigned();
  TestHttpServer::Options options;
  options.tlsCertificate = certificate;
  TestHttpServer secure(options);
  secure.route("GET", "/secure", TestResponse::text("secret"));
  delegate->trustAnchor = certificate->certificateDER();
  auto task = session->dataTaskWithRequest(URLRequest(URL::URLWithString(secure.url("/secure"))));
  task->resume();
  ASSERT_TRUE(runUntil([&] { return delegate->completed; }));
  EXPECT_EQ(delegate->calls.front(), "trust");
  EXPECT_EQ(std::string(delegate->body.begin(), delegate->body.end()), "secret");
}

TEST_F(SessionFixture, CancellingEndsWithCancelled) {
  test::Gate gate;
  TestResponse slow = TestResponse::text("late");
  slow.stallBeforeHeaders = &gate;
  server.route("GET", "/slow", slow);
  auto task = session->dataTaskWithRequest(request("/slow"));
  task->resume();
  ASSERT_TRUE(runUntil([&] { return gate.hasWaiters(); }));
  task->cancel();
  ASSERT_TRUE(runUntil([&] { return delegate->completed; }));
  gate.open();
  ASSERT_TRUE(delegate->error);
  EXPECT_EQ(delegate->error->code(), NSURLErrorCancelled);
  EXPECT_EQ(task->state(), URLSessionTaskState::Completed);
}

TEST_F(SessionFixture, ASuspendedTaskHoldsItsDataBackUntilResumed) {
  test::Gate gate;
  TestResponse slow = TestResponse::text(std::string(40000, 's'));
  slow.stallDuringBody = &gate;
  slow.stallAfterBodyBytes = 1000;
  server.route("GET", "/slow", slow);
  auto task = session->dataTaskWithRequest(request("/slow"));
  task->resume();
  ASSERT_TRUE(runUntil([&] { return delegate->body.size() == 1000; }));
  task->suspend();
  EXPECT_EQ(task->state(), URLSessionTaskState::Suspended);
  gate.open();
  testing::runFor(0.1);
  EXPECT_EQ(delegate->body.size(), 1000u);
  task->resume();
  ASSERT_TRUE(runUntil([&] { return delegate->completed; }));
  EXPECT_EQ(delegate->body.size(), 40000u);
}

TEST_F(SessionFixture, AnInvalidatedSessionTellsItsDelegateAndMakesNoTasks) {
  server.route("GET", "/page", TestResponse::text("x"));
  auto task = session->dataTaskWithRequest(request("/page"));
  bool listed = false;
  session->getTasksWithCompletionHandler([&](auto data, auto upload, auto download) {
    EXPECT_EQ(data.size(), 1u);
    EXPECT_TRUE(upload.empty());
    EXPECT_TRUE(download.empty());
    listed = true;
  });
  ASSERT_TRUE(runUntil([&] { return listed; }));
  task->resume();
  session->finishTasksAndInvalidate();
  ASSERT_TRUE(runUntil([&] { return delegate->invalid; }));
  EXPECT_EQ(delegate->calls.back(), "invalid");
  EXPECT_TRUE(delegate->completed);
  EXPECT_FALSE(session->dataTaskWithRequest(request("/page")));
}

}  // namespace
}  // namespace talvenor::platform
