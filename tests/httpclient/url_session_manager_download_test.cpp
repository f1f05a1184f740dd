// Downloads through the session manager that stop and go on: cancelled
// with resume data and continued from it, resume data that is damaged or
// names a file of its own choosing, servers that close mid-download, data
// tasks that become downloads, and fresh body streams for a resend.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "httpclient/HcHTTPRequestSerializer.h"
#include "httpclient/HcURLSessionManager.h"
#include "httpclient/multipart_support.h"
#include "httpclient/operation_outcome.h"
#include "httpclient/response_test_support.h"
#include "httpclient/session_test_support.h"
#include "platform/foundation/archived_url.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/property_list.h"
#include "platform/net/network_errors.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

using platform::URL;
using platform::URLRequest;
using platform::Value;
using test::TestResponse;
using testing::Completion;
using testing::NoticeRecorder;

// Each test gets one manager with a plain response serializer, so octet-stream bodies reach the
// handler without a content-type refusal. The manager is kept through SessionManagerTest, whose
// TearDown invalidates it and waits for it to be released.
class SessionDownloadTest : public testing::SessionManagerTest {
 protected:
  void SetUp() override {
    manager_ = keep(HcURLSessionManager::managerWithSessionConfiguration());
    manager_->setResponseSerializer(HcHTTPResponseSerializer::serializer());
  }
  void TearDown() override {
    // The fixture's own reference must go first, because the base TearDown waits until every kept
    // manager's weak pointer expires, and this shared_ptr would keep it alive.
    manager_.reset();
    SessionManagerTest::TearDown();
  }
  URLRequest requestFor(const std::string& path) const { return URLRequest(URL::URLWithString(server_.url(path))); }
  std::string pathInSandbox(const std::string& name) const { return sandbox_.temporary() + "/" + name; }
  HcURLSessionManager::DestinationBlock to(const std::string& path) {
    // The block ignores the temporary location and the response, and always moves the file to
    // `path`.
    return [path](const URL&, const platform::URLResponseRef&) -> std::optional<URL> {
      return URL::fileURLWithPath(path);
    };
  }

  testing::ScopedSandbox sandbox_;
  test::TestHttpServer server_;
  std::shared_ptr<HcURLSessionManager> manager_;
};

std::string bodyOf(std::size_t size) {
  // Byte i is 'a' + i % 26, so content placed at the wrong offset shows up; for example, byte
  // 10,000 is 'q' because 10,000 % 26 is 16.
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
  return body;
}

// Serves `body` at `path`, holding a first (range-less) request after
// 10,000 bytes; `honourRange` says whether a later "Range" is answered.
void serveHeldDownload(test::TestHttpServer& server, const std::string& path, const std::string& body,
                       test::Gate& held, const std::atomic<bool>& honourRange) {
  // The route captures body, held and honourRange by reference, so the caller must keep them alive
  // while requests arrive. honourRange is read on each request, which lets a test change it
  // between the first download and the resume.
  server.route("GET", path, [&body, &held, &honourRange](const test::RecordedRequest& request) {
    TestResponse reply = TestResponse::text(body, "application/octet-stream");
    reply.header("ETag", "\"v1\"");
    reply.honourRange = honourRange.load();
    // Only the first request lacks "Range". It stalls after 10,000 bytes on a gate these tests
    // never open, so it stays in flight until cancelled, while a resumed request is served without
    // stalling.
    if (!request.hasHeader("Range")) {
      reply.stallDuringBody = &held;
      reply.stallAfterBodyBytes = 10000;
    }
    return reply;
  });
}

// Starts a download of `path`, cancels it once 10,000 bytes are written and
// answers its resume data.
std::optional<platform::Data> resumeDataOfCancelledDownload(HcURLSessionManager& manager, const URLRequest& request) {
  std::atomic<long long> written{0};
  // The write-progress block stores the running total, which the wait below compares against the
  // 10,000-byte stall point.
  manager.setDownloadTaskDidWriteDataBlock([&](auto&, auto&, long long, long long total, long long) { written = total; });
  Completion cancelled;
  auto task = manager.downloadTaskWithRequest(request, nullptr, nullptr, cancelled.handler());
  task->resume();
  EXPECT_TRUE(testing::runUntil([&] { return written.load() >= 10000; }));
  // Cleared before returning because the block captures `written`, a local of this function, by
  // reference.
  manager.setDownloadTaskDidWriteDataBlock(nullptr);
  std::optional<platform::Data> resumeData;
  std::atomic<bool> handed{false};
  // Cancelling hands the resume data to this callback and also completes the task with a
  // cancellation error; the wait below needs both.
  task->cancelByProducingResumeData([&](std::optional<platform::Data> data) {
    resumeData = std::move(data);
    handed = true;
  });
  EXPECT_TRUE(testing::runUntil([&] { return handed.load() && cancelled.calls.load() > 0; }));
  // A missing error maps to code 0, so the check fails instead of dereferencing null.
  EXPECT_EQ(cancelled.error ? cancelled.error->code() : 0, platform::NSURLErrorCancelled);
  return resumeData;
}

TEST_F(SessionDownloadTest, ADownloadCancelledWithResumeDataGetsTheRestWhenResumed) {
  const std::string body = bodyOf(30000);
  test::Gate held;
  std::atomic<bool> honourRange{true};
  serveHeldDownload(server_, "/big.bin", body, held, honourRange);
  // Both start at -1 to show that the resume block never ran.
  std::atomic<long long> resumedAt{-1};
  std::atomic<long long> resumedTotal{-1};
  manager_->setDownloadTaskDidResumeBlock([&](auto&, auto&, long long offset, long long total) {
    resumedAt = offset;
    resumedTotal = total;
  });
  auto resumeData = resumeDataOfCancelledDownload(*manager_, requestFor("/big.bin"));
  ASSERT_TRUE(resumeData);

  platform::ProgressRef progress;
  Completion rest;
  // The progress out-parameter is filled when the task is made, and the destination moves the
  // finished file into the sandbox.
  auto resumed = manager_->downloadTaskWithResumeData(*resumeData, &progress, to(pathInSandbox("big.bin")),
                                                      rest.handler());
  ASSERT_TRUE(resumed);
  resumed->resume();
  ASSERT_TRUE(rest.wait());
  EXPECT_FALSE(rest.error);
  EXPECT_EQ(testing::readFile(pathInSandbox("big.bin")), body);
  const auto seen = server_.lastRequest();
  // The resume asks for everything from the resume offset on, open-ended. "If-Range" carries the
  // "v1" ETag of the first reply, so the server may send only the rest while the resource is
  // unchanged.
  EXPECT_EQ(seen.header("Range"), "bytes=" + std::to_string(resumedAt.load()) + "-");
  EXPECT_EQ(seen.header("If-Range"), "\"v1\"");
  // The cancel came after at least 10,000 bytes were written, so the offset cannot be smaller; the
  // total is the full 30,000-byte body.
  EXPECT_GE(resumedAt.load(), 10000);
  EXPECT_EQ(resumedTotal.load(), 30000);
  // Progress counts the whole body, including the bytes received before the cancel.
  EXPECT_EQ(progress->completedUnitCount(), 30000);
}

TEST_F(SessionDownloadTest, AResumeTheServerAnswersWithTheWholeBodyStartsOver) {
  const std::string body = bodyOf(30000);
  test::Gate held;
  std::atomic<bool> honourRange{true};
  serveHeldDownload(server_, "/changed.bin", body, held, honourRange);
  auto resumeData = resumeDataOfCancelledDownload(*manager_, requestFor("/changed.bin"));
  ASSERT_TRUE(resumeData);
  honourRange = false;  // the resource changed: the server sends all of it
  std::atomic<long long> resumedAt{-1};
  manager_->setDownloadTaskDidResumeBlock([&](auto&, auto&, long long offset, long long) { resumedAt = offset; });
  Completion again;
  manager_->downloadTaskWithResumeData(*resumeData, nullptr, to(pathInSandbox("changed.bin")), again.handler())
      ->resume();
  ASSERT_TRUE(again.wait());
  EXPECT_FALSE(again.error);
  // An offset of 0 shows that the manager started over instead of appending. The file then equals
  // the body, without the earlier bytes repeated.
  EXPECT_EQ(resumedAt.load(), 0);
  EXPECT_EQ(testing::readFile(pathInSandbox("changed.bin")), body);
}

TEST_F(SessionDownloadTest, ResumeDataThatCannotBeUsedFailsItsTaskOnce) {
  const std::string outside = pathInSandbox("victim.txt");
  testing::writeFile(outside, "keep me");
  // Builds binary property-list resume data that names the download URL, a byte offset and the
  // temporary file name to continue from.
  auto resumeDataNaming = [&](const std::string& name, long long offset) {
    auto info = platform::Dictionary::make({{"NSURLSessionDownloadURL", Value(server_.url("/file.bin"))},
                                            {"NSURLSessionResumeBytesReceived", Value(offset)},
                                            {"NSURLSessionResumeInfoTempFileName", Value(name)}});
    return platform::PropertyListSerialization::dataWithPropertyList(Value(info), platform::PropertyListFormat::Binary)
        .value();
  };
  struct Case {
    const char* what;
    platform::Data data;
  };
  // Three kinds of unusable resume data: bytes that are no property list, a file name that is the
  // full path of a file the test owns, and a partial file that does not exist.
  const std::vector<Case> cases{
      {"not a property list", testing::bytes("garbage")},
      {"a path of its own", resumeDataNaming(outside, 7)},
      {"a partial file that is gone", resumeDataNaming("CFNetworkDownload_GONE.tmp", 3)},
  };
  NoticeRecorder completions(HcNetworkingTaskDidCompleteNotification);
  for (const auto& c : cases) {
    Completion completion;
    // A task is still made for each kind; the failure only comes once it runs.
    auto task = manager_->downloadTaskWithResumeData(c.data, nullptr, nullptr, completion.handler());
    ASSERT_TRUE(task) << c.what;
    task->resume();
    ASSERT_TRUE(completion.wait()) << c.what;
    ASSERT_TRUE(completion.error) << c.what;
    // Every kind fails with the same cannot-open-file code.
    EXPECT_EQ(completion.error->code(), platform::NSURLErrorCannotOpenFile) << c.what;
    ASSERT_TRUE(testing::runUntil([&] { return !completions.about(task.get()).empty(); })) << c.what;
    // Draining the main queue first gives a late second handler call or notification the chance to
    // arrive before the counts are checked.
    EXPECT_TRUE(testing::settleMainQueue());
    EXPECT_EQ(completion.calls.load(), 1) << c.what;
    EXPECT_EQ(completions.about(task.get()).size(), 1u) << c.what;
  }
  // The named file is neither written over nor removed.
  EXPECT_EQ(testing::readFile(outside), "keep me");
}

TEST_F(SessionDownloadTest, AServerClosingMidDownloadFailsTheTaskOnce) {
  TestResponse dropped = TestResponse::text(bodyOf(20000), "application/octet-stream");
  // The connection closes after 5,000 of the 20,000 bytes.
  dropped.drop = TestResponse::Drop::MidBody;
  dropped.dropAfterBodyBytes = 5000;
  server_.route("GET", "/dropped.bin", dropped);
  NoticeRecorder completions(HcNetworkingTaskDidCompleteNotification);
  Completion completion;
  auto task = manager_->downloadTaskWithRequest(requestFor("/dropped.bin"), nullptr, to(pathInSandbox("d.bin")),
                                                completion.handler());
  task->resume();
  ASSERT_TRUE(completion.wait());
  EXPECT_TRUE(completion.error);
  EXPECT_FALSE(completion.object);
  ASSERT_TRUE(testing::runUntil([&] { return !completions.about(task.get()).empty(); }));
  // The completion notification for the task carries the error.
  EXPECT_TRUE(completions.about(task.get()).front().userInfo->objectForKey(HcNetworkingTaskDidCompleteErrorKey));
  // No file reaches the destination when the download fails.
  EXPECT_FALSE(platform::FileManager::defaultManager().fileExistsAtPath(pathInSandbox("d.bin")));
  // The partial file goes with the failure.
  for (const auto& name : platform::FileManager::defaultManager().contentsOfDirectoryAtPath(sandbox_.temporary())) {
    EXPECT_FALSE(name.starts_with("CFNetworkDownload_")) << name;
  }
}

TEST_F(SessionDownloadTest, ADataTaskCanBecomeADownload) {
  const std::string body = bodyOf(8000);
  server_.route("GET", "/become.bin", TestResponse::text(body, "application/octet-stream"));
  std::atomic<bool> asked{false};
  // Answering BecomeDownload turns the data task into a download task, which the next block
  // receives.
  manager_->setDataTaskDidReceiveResponseBlock([&](auto&, auto&, const auto&) {
    asked = true;
    return platform::URLSessionResponseDisposition::BecomeDownload;
  });
  std::shared_ptr<platform::URLSessionTask> becameTask;
  std::atomic<bool> became{false};
  manager_->setDataTaskDidBecomeDownloadTaskBlock([&](auto&, auto&, platform::URLSessionDownloadTask& download) {
    becameTask = std::static_pointer_cast<platform::URLSessionTask>(download.shared_from_this());
    became = true;
  });
  const std::string target = pathInSandbox("became.bin");
  // The data task has no destination block, so this manager-wide block picks where the converted
  // download ends.
  manager_->setDownloadTaskDidFinishDownloadingBlock(
      [&](auto&, auto&, const URL&) -> std::optional<URL> { return URL::fileURLWithPath(target); });
  Completion completion;
  auto task = manager_->dataTaskWithRequest(requestFor("/become.bin"), completion.handler());
  task->resume();
  ASSERT_TRUE(completion.wait());
  EXPECT_TRUE(asked.load());
  ASSERT_TRUE(became.load());
  EXPECT_EQ(becameTask->kind(), platform::URLSessionTask::Kind::Download);
  EXPECT_EQ(task->state(), platform::URLSessionTaskState::Completed);
  EXPECT_FALSE(completion.error);
  EXPECT_EQ(testing::readFile(target), body);
  // The data task's delegate is gone by the time the handler ran, but the download's delegate is
  // removed later, hence the wait.
  EXPECT_FALSE(manager_->delegateForTask(*task));
  // Dropped once the delegate queue has finished with the completion.
  EXPECT_TRUE(testing::runUntil([&] { return !manager_->delegateForTask(*becameTask); }));
  EXPECT_TRUE(testing::settleMainQueue());
  // The handler is called once in all, though two tasks took part.
  EXPECT_EQ(completion.calls.load(), 1);
}

TEST_F(SessionDownloadTest, AResendGetsACopyOfTheMultipartBodyOrTheBlocksStream) {
  auto serializer = HcHTTPRequestSerializer::serializer();
  URLRequest request = serializer->multipartFormRequestWithMethod(
      "POST", server_.url("/upload"), platform::Dictionary::make({{"a", Value("1")}}), nullptr);
  auto task = manager_->uploadTaskWithStreamedRequest(request, nullptr, nullptr);
  ASSERT_TRUE(task);
  // The expected bytes are read from a copy, so the request's own stream stays unread.
  const std::string expected = testing::readAll(*testing::multipartBodyOf(request)->copy());
  // Without a block, the manager answers with a new multipart stream: a different object that
  // carries the same bytes.
  auto fresh = std::dynamic_pointer_cast<HcMultipartBodyStream>(
      manager_->URLSessionTaskNeedNewBodyStream(*manager_->session(), *task));
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh, testing::multipartBodyOf(request));
  EXPECT_EQ(testing::readAll(*fresh), expected);

  auto own = platform::InputStream::inputStreamWithData(testing::bytes("own"));
  // Once a block is set, its stream is returned instead of the multipart copy.
  manager_->setTaskNeedNewBodyStreamBlock([&](auto&, auto&) { return own; });
  EXPECT_EQ(manager_->URLSessionTaskNeedNewBodyStream(*manager_->session(), *task), own);

  // A task whose request has no body stream, with no block set, gets no stream.
  auto plain = manager_->dataTaskWithRequest(requestFor("/plain"), nullptr);
  manager_->setTaskNeedNewBodyStreamBlock(nullptr);
  EXPECT_FALSE(manager_->URLSessionTaskNeedNewBodyStream(*manager_->session(), *plain));
}

}  // namespace
}  // namespace talvenor
