// URL sessions against the embedded test server: delegate events on the
// delegate queue, completion handlers, uploads, downloads, redirects,
// server trust, cancelling, suspending and invalidation.
#include "platform/net/url_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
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

// Reads the whole file in binary mode, so downloaded bytes come back unchanged for comparison.
std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Records each delegate callback by name and keeps what the callbacks deliver. Tests then compare
// the order of events and the results. The switches below change how it answers redirects, trust
// challenges and response decisions.
class RecordingSessionDelegate : public URLSessionDelegate {
 public:
  // Consecutive repeats are collapsed by note(), so several data chunks show up as a single "data"
  // entry.
  std::vector<std::string> calls;
  Data body;
  // Holds the error from the most recent completion; it is null when the task succeeded.
  ErrorRef error;
  bool completed = false;
  // Counts completions, so a test can prove a task completed exactly once.
  int completions = 0;
  bool invalid = false;
  // Set if any callback ran off the main run loop, which is the delegate queue these tests use.
  bool offMainThread = false;
  // When false, redirects are declined.
  bool followRedirects = true;
  // The totals are cumulative, so after the last progress call they hold the final byte counts.
  long long lastSent = 0;
  long long expectedToSend = 0;
  long long lastWritten = 0;
  std::string downloaded;
  std::string downloadPath;
  // DER bytes of a certificate, added as a trust anchor before the server trust is evaluated.
  std::optional<Data> trustAnchor;
  // Set: a data task's response decision is kept in heldResponseDecision,
  // with the loader waiting for it, until the test gives it.
  bool holdResponseDecision = false;
  // Calling this later releases the loader with whatever disposition the test chooses.
  std::function<void(URLSessionResponseDisposition)> heldResponseDecision;

  // Records the call only when it differs from the previous entry. For example, "data", "data",
  // "cache" is stored as "data", "cache".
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
    // Without the anchor, a self-signed test certificate would not evaluate to Unspecified, and
    // the challenge would be cancelled.
    if (trustAnchor) trust->setAnchorCertificates({Certificate::createWithData(*trustAnchor)});
    TrustResultType result;
    trust->evaluate(&result);
    // Only the Unspecified result is accepted with a credential for the trust; every other result
    // cancels the challenge.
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
    // Passing nullopt declines the redirect, so the 3xx response becomes the task's final
    // response.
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
    ++completions;
  }
  void URLSessionDataTaskDidReceiveResponse(URLSession&, URLSessionDataTask&, const URLResponseRef&,
                                            std::function<void(URLSessionResponseDisposition)> completion) override {
    note("response");
    // The completion is stored instead of called, so the data task waits at its response decision.
    if (holdResponseDecision) {
      heldResponseDecision = std::move(completion);
    } else {
      completion(URLSessionResponseDisposition::Allow);
    }
  }
  void URLSessionDataTaskDidReceiveData(URLSession&, URLSessionDataTask&, const Data& data) override {
    note("data");
    body.insert(body.end(), data.begin(), data.end());
  }
  void URLSessionDataTaskWillCacheResponse(URLSession&, URLSessionDataTask&, const CachedURLResponseRef& proposed,
                                           std::function<void(CachedURLResponseRef)> completion) override {
    note("cache");
    // Passes the proposed cache entry on unchanged, so the "cache" event appears without changing
    // what gets cached.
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
    // The file is read inside the callback; the download test later checks that the file has gone
    // once the callback returns.
    downloadPath = location.path();
    downloaded = readFile(downloadPath);
  }
};

// Gives each test its own server, recording delegate and session. The session's delegate queue is
// the main queue.
struct SessionFixture : ::testing::Test {
  TestHttpServer server;
  std::shared_ptr<RecordingSessionDelegate> delegate = std::make_shared<RecordingSessionDelegate>();
  URLSessionRef session;

  void SetUp() override {
    // With the main queue as delegate queue, offMainThread catches any callback delivered
    // elsewhere.
    session = URLSession::sessionWithConfiguration(URLSessionConfiguration::defaultSessionConfiguration(), delegate,
                                                   OperationQueue::mainQueue());
  }
  void TearDown() override {
    session->invalidateAndCancel();
    // Let the delegate queue drain so the session goes with the fixture.
    EXPECT_TRUE(runUntil([&] { return delegate->invalid; }));
  }
  // Builds a request for a path on this fixture's server.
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
  // A new task starts suspended; nothing loads until resume().
  EXPECT_EQ(task->state(), URLSessionTaskState::Suspended);
  task->resume();
  ASSERT_TRUE(runUntil([&] { return delegate->completed; }));
  // Repeated data chunks collapse into one "data" entry, so the order checked here is per kind of
  // event.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"response", "data", "cache", "complete"}));
  EXPECT_FALSE(delegate->offMainThread);
  EXPECT_FALSE(delegate->error);
  EXPECT_EQ(delegate->body.size(), 100000u);
  EXPECT_EQ(task->state(), URLSessionTaskState::Completed);
  EXPECT_EQ(task->countOfBytesReceived(), 100000);
  std::lock_guard lock(changesMutex);
  // A load that ends normally makes exactly two changes: Suspended to Running, then Running to
  // Completed, with no Canceling in between.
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
  // Runs the loop a little longer, so a stray delegate event would have time to arrive before the
  // check below.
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
  // The redirect decision is the first delegate event. Declining it keeps the 302 as the response.
  EXPECT_EQ(delegate->calls.front(), "redirect");
  EXPECT_EQ(std::dynamic_pointer_cast<const HTTPURLResponse>(task->response())->statusCode(), 302);
  // The server saw one request, so /final was never fetched.
  EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(SessionFixture, UploadsAFileAndReportsProgress) {
  // The server replies with the length of the body it received. A reply of "500000" shows that
  // every byte arrived.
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
  // The expected count is known from the file size before the task runs.
  EXPECT_EQ(task->countOfBytesExpectedToSend(), 500000);
  task->resume();
  ASSERT_TRUE(runUntil([&] { return delegate->completed; }));
  EXPECT_EQ(delegate->lastSent, 500000);
  EXPECT_EQ(delegate->expectedToSend, 500000);
  EXPECT_EQ(std::string(delegate->body.begin(), delegate->body.end()), "500000");
  EXPECT_EQ(server.lastRequest().body.size(), 500000u);
  // A file that cannot be found gives no task at all.
  EXPECT_FALSE(session->uploadTaskWithRequestFromFile(upload, path + ".missing"));
  std::remove(path.c_str());
}

TEST_F(SessionFixture, DownloadsIntoATemporaryFileThatGoesAfterwards) {
  server.route("GET", "/file", TestResponse::text(std::string(70000, 'd')));
  auto task = session->downloadTaskWithRequest(request("/file"));
  task->resume();
  ASSERT_TRUE(runUntil([&] { return delegate->completed; }));
  // A download task gets no response or data events, only write progress, the finished file and
  // completion.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"write", "downloaded", "complete"}));
  EXPECT_EQ(delegate->downloaded, std::string(70000, 'd'));
  EXPECT_EQ(delegate->lastWritten, 70000);
  std::ifstream gone(delegate->downloadPath);
  // The temporary file is removed after the finished-download callback returns.
  EXPECT_FALSE(gone.good());

  std::optional<URL> location;
  std::string content;
  bool called = false;
  auto handled = session->downloadTaskWithRequest(
      request("/file"), [&](const std::optional<URL>& where, const URLResponseRef&, const ErrorRef& error) {
        EXPECT_FALSE(error);
        location = where;
        // With a completion handler, the file is read inside the handler, for the same reason as
        // in the delegate.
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
  // The delegate anchors trust at this self-signed certificate, so evaluation succeeds and the
  // load goes on.
  delegate->trustAnchor = certificate->certificateDER();
  auto task = session->dataTaskWithRequest(URLRequest(URL::URLWithString(secure.url("/secure"))));
  task->resume();
  ASSERT_TRUE(runUntil([&] { return delegate->completed; }));
  // The server trust challenge reaches the delegate before any other event.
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
  // The cancel is made only once the server is holding before its headers, so the cancel, not the
  // response, ends the load.
  ASSERT_TRUE(runUntil([&] { return gate.hasWaiters(); }));
  task->cancel();
  ASSERT_TRUE(runUntil([&] { return delegate->completed; }));
  // The gate is opened only after completion, which releases the server thread that is still
  // waiting.
  gate.open();
  ASSERT_TRUE(delegate->error);
  EXPECT_EQ(delegate->error->code(), NSURLErrorCancelled);
  EXPECT_EQ(task->state(), URLSessionTaskState::Completed);
}

TEST_F(SessionFixture, ASuspendedTaskHoldsItsDataBackUntilResumed) {
  test::Gate gate;
  TestResponse slow = TestResponse::text(std::string(40000, 's'));
  slow.stallDuringBody = &gate;
  // The server sends 1000 bytes, then waits at the gate for the rest.
  slow.stallAfterBodyBytes = 1000;
  server.route("GET", "/slow", slow);
  auto task = session->dataTaskWithRequest(request("/slow"));
  task->resume();
  ASSERT_TRUE(runUntil([&] { return delegate->body.size() == 1000; }));
  task->suspend();
  EXPECT_EQ(task->state(), URLSessionTaskState::Suspended);
  gate.open();
  // After the gate opens, the server can send the rest. The short run shows that the suspended
  // task delivers none of it.
  testing::runFor(0.1);
  EXPECT_EQ(delegate->body.size(), 1000u);
  task->resume();
  ASSERT_TRUE(runUntil([&] { return delegate->completed; }));
  EXPECT_EQ(delegate->body.size(), 40000u);
}

// Names a state for failure messages. "?" covers any value outside the four cases.
const char* stateName(URLSessionTaskState state) {
  switch (state) {
    case URLSessionTaskState::Running: return "Running";
    case URLSessionTaskState::Suspended: return "Suspended";
    case URLSessionTaskState::Canceling: return "Canceling";
    case URLSessionTaskState::Completed: return "Completed";
  }
  return "?";
}

using StateChange = std::pair<URLSessionTaskState, URLSessionTaskState>;  // from, to

bool becameCompleted(const StateChange& change) { return change.second == URLSessionTaskState::Completed; }

// A control call that the task's completion beats. The task's hook runs
// just before the call changes the state; there the test lets the load
// finish on the loader thread and waits until the task reads as completed,
// so the completion lands in the call's way every time rather than by
// chance. The call must then change nothing: a completed task stays
// completed.
struct ControlRaceFixture : SessionFixture {
  // The mutex and condition variable let waitUntilCompleted block the test thread until an
  // observer records a change.
  std::mutex changesMutex;  // observers run on the thread that changes the state
  std::condition_variable changed;
  std::vector<StateChange> changes;

  // Adds an observer that records each change and wakes any waiter.
  void watch(URLSessionTask& task) {
    task.addStateObserver([this](URLSessionTask&, URLSessionTaskState from, URLSessionTaskState to) {
      std::lock_guard lock(changesMutex);
      changes.emplace_back(from, to);
      changed.notify_all();
    });
  }
  // Waits on the test's thread (the main loop cannot be served inside a
  // control call) until the task has become completed.
  bool waitUntilCompleted() {
    std::unique_lock lock(changesMutex);
    // Returns false if no change to Completed is recorded within kHangSeconds.
    return changed.wait_for(lock, std::chrono::duration<double>(testing::kHangSeconds),
                            [&] { return std::ranges::any_of(changes, becameCompleted); });
  }
  // A fresh session, delegate and record of changes for the next case.
  void startOver() {
    // TearDown invalidates the old session and waits for its delegate to hear of it before the
    // fields are replaced. SetUp then makes a new session for the new delegate.
    TearDown();
    delegate = std::make_shared<RecordingSessionDelegate>();
    changes.clear();
    SetUp();
  }
};

TEST_F(ControlRaceFixture, AControlCallThatTheCompletionBeatsChangesNothing) {
  // Where the load waits until the test lets it finish.
  enum class Hold {
    DownloadBeforeItsHeaders,        // finishes with the whole body
    SuspendedAtItsResponseDecision,  // a data task, suspended; the decision cancels it
  };
  // The outer optional shows whether the resume-data handler ran; the inner one is what it handed
  // over.
  std::optional<std::optional<Data>> resumeData;  // what cancelByProducingResumeData handed over
  struct Case {
    const char* name;
    Hold hold;
    std::function<void(URLSessionTask&)> call;
    bool asksForResumeData;
  };
  const Case cases[] = {
      {"cancel", Hold::DownloadBeforeItsHeaders, [](URLSessionTask& task) { task.cancel(); }, false},
      {"suspend", Hold::DownloadBeforeItsHeaders, [](URLSessionTask& task) { task.suspend(); }, false},
      {"cancelByProducingResumeData", Hold::DownloadBeforeItsHeaders,
       [&](URLSessionTask& task) {
         // The cast holds because this case holds a download task.
         static_cast<URLSessionDownloadTask&>(task).cancelByProducingResumeData(
             [&](std::optional<Data> data) { resumeData = std::move(data); });
       },
       true},
      {"resume", Hold::SuspendedAtItsResponseDecision, [](URLSessionTask& task) { task.resume(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case uses the fixture's own session; every later case starts over.
    if (&c != cases) startOver();
    resumeData.reset();
    test::Gate gate;
    URLSessionTaskRef task;
    std::function<void()> finishLoad;
    if (c.hold == Hold::DownloadBeforeItsHeaders) {
      TestResponse held = TestResponse::text("the whole body");
      held.stallBeforeHeaders = &gate;
      server.route("GET", "/held", held);
      task = session->downloadTaskWithRequest(request("/held"));
      watch(*task);
      task->resume();
      ASSERT_TRUE(runUntil([&] { return gate.hasWaiters(); }));
      // Opening the gate lets the server answer, so the download completes with the whole body.
      finishLoad = [&] { gate.open(); };
    } else {
      server.route("GET", "/held", TestResponse::text("the whole body"));
      delegate->holdResponseDecision = true;
      task = session->dataTaskWithRequest(request("/held"));
      watch(*task);
      task->resume();
      ASSERT_TRUE(runUntil([&] { return bool(delegate->heldResponseDecision); }));
      // The task is suspended while it waits at its decision. Answering Cancel then completes it
      // with NSURLErrorCancelled even though it is suspended.
      task->suspend();
      finishLoad = [&] { delegate->heldResponseDecision(URLSessionResponseDisposition::Cancel); };
    }

    bool completedFirst = false;
    // The hook runs inside the control call before it changes the state. It finishes the load and
    // waits for completion, so the completion always comes first.
    task->setBeforeStateChangeForTesting([&] {
      finishLoad();
      completedFirst = waitUntilCompleted();
    });
    c.call(*task);
    // The hook is cleared, so the later checks and TearDown's calls are not intercepted.
    task->setBeforeStateChangeForTesting(nullptr);
    ASSERT_TRUE(completedFirst) << "the load never finished inside the call";

    // When the call asks for resume data, the wait also covers the handler that delivers it.
    ASSERT_TRUE(runUntil([&] { return delegate->completed && (!c.asksForResumeData || resumeData); }));
    // Drains the main queue, so any late delegate event is counted before the checks.
    ASSERT_TRUE(testing::settleMainQueue());
    EXPECT_EQ(task->state(), URLSessionTaskState::Completed) << "the task reads as " << stateName(task->state());
    EXPECT_EQ(delegate->completions, 1);
    if (c.hold == Hold::DownloadBeforeItsHeaders) {
      EXPECT_FALSE(delegate->error);  // the load's own outcome stands
      EXPECT_EQ(delegate->downloaded, "the whole body");
    } else {
      ASSERT_TRUE(delegate->error);
      EXPECT_EQ(delegate->error->code(), NSURLErrorCancelled);
    }
    EXPECT_EQ(resumeData.has_value(), c.asksForResumeData);
    if (resumeData) {
      EXPECT_FALSE(*resumeData);  // nothing to resume from a finished download
    }
    std::lock_guard lock(changesMutex);
    // Exactly one change reached Completed, and the loop below shows that no change ever left it.
    EXPECT_EQ(std::ranges::count_if(changes, becameCompleted), 1);
    for (const auto& [from, to] : changes) {
      EXPECT_NE(from, URLSessionTaskState::Completed) << "a completed task became " << stateName(to);
    }
  }
}

// Two control calls racing each other. The first, made on a thread of its
// own, is held by the task's hook after it has changed the state and before
// its observers hear of it; there the second is made on the test's thread,
// so the race lands in that window every time. Observers must still hear
// the first change first, and each change once. The task is cancelled at
// the end, so every sequence ends in its completion.
TEST_F(ControlRaceFixture, ObserversHearRacingControlCallsInTheOrderTheyWereMade) {
  using State = URLSessionTaskState;
  const auto cancelKeepingResumeData = [](URLSessionTask& task) {
    // The handler discards the data; only the state changes matter here.
    static_cast<URLSessionDownloadTask&>(task).cancelByProducingResumeData([](std::optional<Data>) {});
  };
  struct Case {
    const char* name;
    // In those cases, a suspend before the race makes the held call a resume or cancel from
    // Suspended.
    bool suspendedFirst;  // suspended once running, before the race
    std::function<void(URLSessionTask&)> held;
    std::function<void(URLSessionTask&)> racing;
    // The full sequence observers must hear, including the first resume and the final cancel.
    std::vector<StateChange> heard;
  };
  // Each sequence opens with Suspended to Running from the initial resume. In "suspend, then
  // resume", the held suspend gives Running to Suspended and the racing resume gives Suspended to
  // Running. The final cancel then adds Running to Canceling and Canceling to Completed. When the
  // task is already cancelling, the final cancel adds nothing.
  const Case cases[] = {
      {"suspend, then resume", false, [](URLSessionTask& task) { task.suspend(); },
       [](URLSessionTask& task) { task.resume(); },
       {{State::Suspended, State::Running},
        {State::Running, State::Suspended},
        {State::Suspended, State::Running},
        {State::Running, State::Canceling},
        {State::Canceling, State::Completed}}},
      {"suspend, then cancel", false, [](URLSessionTask& task) { task.suspend(); },
       [](URLSessionTask& task) { task.cancel(); },
       {{State::Suspended, State::Running},
        {State::Running, State::Suspended},
        {State::Suspended, State::Canceling},
        {State::Canceling, State::Completed}}},
      {"suspend, then cancel keeping resume data", false, [](URLSessionTask& task) { task.suspend(); },
       cancelKeepingResumeData,
       {{State::Suspended, State::Running},
        {State::Running, State::Suspended},
        {State::Suspended, State::Canceling},
        {State::Canceling, State::Completed}}},
      {"resume, then cancel", true, [](URLSessionTask& task) { task.resume(); },
       [](URLSessionTask& task) { task.cancel(); },
       {{State::Suspended, State::Running},
        {State::Running, State::Suspended},
        {State::Suspended, State::Running},
        {State::Running, State::Canceling},
        {State::Canceling, State::Completed}}},
      {"resume, then suspend", true, [](URLSessionTask& task) { task.resume(); },
       [](URLSessionTask& task) { task.suspend(); },
       {{State::Suspended, State::Running},
        {State::Running, State::Suspended},
        {State::Suspended, State::Running},
        {State::Running, State::Suspended},
        {State::Suspended, State::Canceling},
        {State::Canceling, State::Completed}}},
      {"cancel, then resume", true, [](URLSessionTask& task) { task.cancel(); },
       [](URLSessionTask& task) { task.resume(); },
       {{State::Suspended, State::Running},
        {State::Running, State::Suspended},
        {State::Suspended, State::Canceling},
        {State::Canceling, State::Completed}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) startOver();
    test::Gate answer;  // the server holds its answer, so only the cancel ends the load
    TestResponse held = TestResponse::text("never sent");
    held.stallBeforeHeaders = &answer;
    server.route("GET", "/held", held);
    URLSessionTaskRef task = session->downloadTaskWithRequest(request("/held"));
    watch(*task);
    task->resume();
    ASSERT_TRUE(runUntil([&] { return answer.hasWaiters(); }));
    if (c.suspendedFirst) task->suspend();

    test::Gate window;  // holds the first call between its change and its telling
    std::atomic<bool> holding{false};
    task->setBeforeObserversHearForTesting([&] {
      // exchange lets only the first call to reach the hook wait. The racing call's hook finds
      // holding already set and goes straight on.
      if (!holding.exchange(true)) window.wait();
    });
    // The held call runs on its own thread because it blocks in the hook.
    std::thread first([&] { c.held(*task); });
    const bool reached = runUntil([&] { return window.hasWaiters(); });
    // If the window was never reached, the racing call is skipped. The gate is still opened below,
    // so the thread can end.
    if (reached) c.racing(*task);
    // The window must open before the join; otherwise the join would wait forever on the held
    // thread.
    window.open();
    first.join();
    task->setBeforeObserversHearForTesting(nullptr);
    ASSERT_TRUE(reached) << "the first call never changed the state";

    // A final cancel ends every case, so each sequence closes with the task's completion.
    task->cancel();
    ASSERT_TRUE(runUntil([&] { return delegate->completed; }));
    std::lock_guard lock(changesMutex);
    std::ostringstream heard;
    for (const auto& [from, to] : changes) heard << stateName(from) << "->" << stateName(to) << " ";
    EXPECT_EQ(changes, c.heard) << "heard " << heard.str();
  }
}

TEST_F(SessionFixture, AnInvalidatedSessionTellsItsDelegateAndMakesNoTasks) {
  server.route("GET", "/page", TestResponse::text("x"));
  auto task = session->dataTaskWithRequest(request("/page"));
  bool listed = false;
  // The task is listed as a data task while still suspended, before resume.
  session->getTasksWithCompletionHandler([&](auto data, auto upload, auto download) {
    EXPECT_EQ(data.size(), 1u);
    EXPECT_TRUE(upload.empty());
    EXPECT_TRUE(download.empty());
    listed = true;
  });
  ASSERT_TRUE(runUntil([&] { return listed; }));
  task->resume();
  // The running task is allowed to finish first, so "invalid" is the last event and completion has
  // already been delivered.
  session->finishTasksAndInvalidate();
  ASSERT_TRUE(runUntil([&] { return delegate->invalid; }));
  EXPECT_EQ(delegate->calls.back(), "invalid");
  EXPECT_TRUE(delegate->completed);
  // An invalidated session makes no new tasks.
  EXPECT_FALSE(session->dataTaskWithRequest(request("/page")));
}

}  // namespace
}  // namespace talvenor::platform
