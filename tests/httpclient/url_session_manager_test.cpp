// The URL session manager against the embedded test server: completion
// handlers and the completion notification for failures, wrong content
// types and downloads; upload progress from "Content-Length"; task state
// notifications; which optional methods it claims; invalidation; task
// lists; the upload-from-file retries; copies and archives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "httpclient/HcURLSessionManager.h"
#include "httpclient/multipart_support.h"
#include "httpclient/operation_outcome.h"
#include "httpclient/response_test_support.h"
#include "httpclient/session_test_support.h"
#include "platform/foundation/archived_url.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/net/network_errors.h"
#include "platform/security/trust.h"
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

// Each test makes its managers through makeManager, so TearDown invalidates each one and waits for
// it. The managers keep the default response serializer, which these tests expect to turn JSON
// into dictionaries and to refuse text/html.
class URLSessionManagerTest : public testing::SessionManagerTest {
 protected:
  std::shared_ptr<HcURLSessionManager> makeManager() {
    return keep(HcURLSessionManager::managerWithSessionConfiguration());
  }
  URLRequest requestFor(const std::string& path) const { return URLRequest(URL::URLWithString(server_.url(path))); }
  std::string pathInSandbox(const std::string& name) const { return sandbox_.temporary() + "/" + name; }

  testing::ScopedSandbox sandbox_;
  test::TestHttpServer server_;
};

TEST_F(URLSessionManagerTest, ATransportFailureReachesTheHandlerAndTheNotificationWithTheBytesSoFar) {
  // 5,000 bytes are promised, but the connection closes after 1,000, giving a transport failure
  // after part of the body.
  TestResponse dropped = TestResponse::text(std::string(5000, 'd'), "application/json");
  dropped.drop = TestResponse::Drop::MidBody;
  dropped.dropAfterBodyBytes = 1000;
  server_.route("GET", "/dropped", dropped);
  auto manager = makeManager();
  // The recorder is attached before the task starts, so its completion notification cannot be
  // missed.
  NoticeRecorder completions(HcNetworkingTaskDidCompleteNotification);
  Completion completion;
  auto task = manager->dataTaskWithRequest(requestFor("/dropped"), completion.handler());
  ASSERT_TRUE(task);
  task->resume();
  ASSERT_TRUE(completion.wait());
  // With no completion queue set, the handler runs on the main thread.
  EXPECT_TRUE(completion.onMain);
  EXPECT_TRUE(completion.error);
  EXPECT_FALSE(completion.object);
  // The notification may arrive after the handler, hence the wait.
  ASSERT_TRUE(testing::runUntil([&] { return !completions.about(task.get()).empty(); }));
  const auto note = completions.about(task.get()).front();
  // The notification's error is the same object the handler received.
  EXPECT_EQ(note.userInfo->objectForKey(HcNetworkingTaskDidCompleteErrorKey).asObjectOf<platform::Error>(),
            completion.error);
  const auto* received = note.userInfo->objectForKey(HcNetworkingTaskDidCompleteResponseDataKey).asData();
  ASSERT_TRUE(received);
  // The response data key holds exactly the 1,000 bytes that arrived before the drop.
  EXPECT_EQ(received->size(), 1000u);
  // The serializer key holds the manager's own response serializer object.
  EXPECT_EQ(note.userInfo->objectForKey(HcNetworkingTaskDidCompleteResponseSerializerKey).asObject(),
            manager->responseSerializer());
  EXPECT_TRUE(testing::runUntil([&] { return !manager->delegateForTask(*task); }));  // dropped once completed
  // The failure reaches the handler exactly once.
  EXPECT_EQ(completion.calls.load(), 1);
}

TEST_F(URLSessionManagerTest, RepliesGoThroughTheResponseSerializer) {
  // Both routes send the same JSON text, so only the content type decides whether the serializer
  // accepts it.
  server_.route("GET", "/json", TestResponse::text(R"({"a":1})", "application/json"));
  server_.route("GET", "/html", TestResponse::text(R"({"a":1})", "text/html"));
  auto manager = makeManager();
  NoticeRecorder completions(HcNetworkingTaskDidCompleteNotification);
  struct Case {
    const char* path;
    bool accepted;
  };
  for (const Case& c : {Case{"/json", true}, Case{"/html", false}}) {
    // Each path gets its own handler and task, and the two run one after the other.
    Completion completion;
    auto task = manager->dataTaskWithRequest(requestFor(c.path), completion.handler());
    task->resume();
    ASSERT_TRUE(completion.wait()) << c.path;
    ASSERT_TRUE(testing::runUntil([&] { return !completions.about(task.get()).empty(); })) << c.path;
    const auto info = completions.about(task.get()).front().userInfo;
    if (c.accepted) {
      EXPECT_FALSE(completion.error);
      // An accepted reply arrives parsed, and the notification carries the serialized result as
      // well.
      ASSERT_TRUE(completion.object.asDictionary());
      EXPECT_EQ(completion.object.asDictionary()->objectForKey("a").intValue(), 1);
      EXPECT_TRUE(info->objectForKey(HcNetworkingTaskDidCompleteSerializedResponseKey).asDictionary());
    } else {
      ASSERT_TRUE(completion.error) << c.path;
      // The refused reply fails with the cannot-decode code and no object, and the notification
      // carries the same error object.
      EXPECT_EQ(completion.error->code(), platform::NSURLErrorCannotDecodeContentData);
      EXPECT_FALSE(completion.object);
      EXPECT_EQ(info->objectForKey(HcNetworkingTaskDidCompleteErrorKey).asObjectOf<platform::Error>(),
                completion.error);
    }
  }
}

TEST_F(URLSessionManagerTest, DownloadsEndWhereTheDestinationSays) {
  const std::string body(30000, 'z');
  server_.route("GET", "/file.bin", TestResponse::text(body, "application/octet-stream"));
  auto manager = makeManager();
  manager->setResponseSerializer(HcHTTPResponseSerializer::serializer());  // any type: the body is a file
  NoticeRecorder completions(HcNetworkingTaskDidCompleteNotification);
  NoticeRecorder moveFailures(HcURLSessionDownloadTaskDidFailToMoveFileNotification);

  // To a destination of the caller's.
  const std::string target = pathInSandbox("kept.bin");
  Completion moved;
  platform::URLResponseRef seenResponse;
  // The destination block receives the temporary file, whose path differs from the target,
  // together with the response; the URL it returns is where the file is moved.
  auto task = manager->downloadTaskWithRequest(
      requestFor("/file.bin"), nullptr,
      [&](const URL& temporary, const platform::URLResponseRef& response) -> std::optional<URL> {
        EXPECT_NE(temporary.path(), target);
        seenResponse = response;
        return URL::fileURLWithPath(target);
      },
      moved.handler());
  task->resume();
  ASSERT_TRUE(moved.wait());
  EXPECT_FALSE(moved.error);
  // The handler's object is the destination URL, read back through ArchivedURL::url.
  ASSERT_TRUE(platform::ArchivedURL::url(moved.object));
  EXPECT_EQ(platform::ArchivedURL::url(moved.object)->path(), target);
  EXPECT_EQ(testing::readFile(target), body);
  ASSERT_TRUE(seenResponse);
  ASSERT_TRUE(testing::runUntil([&] { return !completions.about(task.get()).empty(); }));
  // The notification names the final path under the asset path key.
  auto asset = completions.about(task.get()).front().userInfo->objectForKey(HcNetworkingTaskDidCompleteAssetPathKey);
  EXPECT_EQ(platform::ArchivedURL::url(asset)->path(), target);

  // Without a destination block the temporary file is the destination.
  Completion temporary;
  auto second = manager->downloadTaskWithRequest(requestFor("/file.bin"), nullptr, nullptr, temporary.handler());
  second->resume();
  ASSERT_TRUE(temporary.wait());
  ASSERT_TRUE(platform::ArchivedURL::url(temporary.object));
  // Without a destination, the object is the temporary file itself, whose name carries the
  // download prefix.
  EXPECT_NE(platform::ArchivedURL::url(temporary.object)->path().find("CFNetworkDownload_"), std::string::npos);

  // A destination that cannot be written: the file error is posted and the
  // handler still gets the destination.
  const std::string unwritable = pathInSandbox("no/such/folder/file.bin");
  Completion failedMove;
  auto third = manager->downloadTaskWithRequest(
      requestFor("/file.bin"), nullptr,
      [&](const URL&, const platform::URLResponseRef&) -> std::optional<URL> { return URL::fileURLWithPath(unwritable); },
      failedMove.handler());
  third->resume();
  ASSERT_TRUE(failedMove.wait());
  // Even though the move fails, the handler's object is the destination it asked for, not the
  // temporary file.
  EXPECT_EQ(platform::ArchivedURL::url(failedMove.object)->path(), unwritable);
  ASSERT_TRUE(testing::runUntil([&] { return !moveFailures.about(third.get()).empty(); }));
  // The move-failure notification is posted for that task and carries user info.
  EXPECT_TRUE(moveFailures.about(third.get()).front().userInfo);
}

TEST_F(URLSessionManagerTest, AStreamedUploadTakesItsProgressTotalFromContentLength) {
  test::Gate held;
  TestResponse answer = TestResponse::text(R"({"ok":1})", "application/json");
  // The server holds its reply until `held` opens, which keeps each upload in flight.
  answer.stallBeforeHeaders = &held;
  server_.route("POST", "/upload", answer);
  auto manager = makeManager();

  auto makeUpload = [&](platform::ProgressRef* progress, Completion& completion) {
    URLRequest request = requestFor("/upload");
    request.setHTTPMethod("POST");
    // The task cannot know the length of a body stream, so the progress total comes from the
    // "Content-Length" header set next.
    request.setHTTPBodyStream(
        platform::HTTPBodyStream::fromInputStream(platform::InputStream::inputStreamWithData(platform::Data(1000, 'u'))));
    request.setValue("1000", "Content-Length");
    return manager->uploadTaskWithStreamedRequest(request, progress, completion.handler());
  };

  platform::ProgressRef progress;
  Completion cancelled;
  auto task = makeUpload(&progress, cancelled);
  ASSERT_TRUE(task && progress);
  // The task reports its size as unknown, while the progress takes 1,000 from the header.
  EXPECT_EQ(task->countOfBytesExpectedToSend(), platform::NSURLSessionTransferSizeUnknown);
  EXPECT_EQ(progress->totalUnitCount(), 1000);
  EXPECT_EQ(manager->uploadProgressForTask(*task), progress);
  task->resume();
  // Cancelling the progress cancels the task, which ends with a cancellation error.
  progress->cancel();
  ASSERT_TRUE(cancelled.wait());
  ASSERT_TRUE(cancelled.error);
  EXPECT_EQ(cancelled.error->code(), platform::NSURLErrorCancelled);

  platform::ProgressRef pausable;
  Completion paused;
  auto second = makeUpload(&pausable, paused);
  second->resume();
  // Pausing the progress suspends the task.
  pausable->pause();
  EXPECT_EQ(second->state(), platform::URLSessionTaskState::Suspended);
  second->resume();
  // The gate opens only after the task is resumed, so the reply comes while it runs again and
  // completes all 1,000 units.
  held.open();
  ASSERT_TRUE(paused.wait());
  EXPECT_FALSE(paused.error);
  EXPECT_EQ(pausable->completedUnitCount(), 1000);
}

TEST_F(URLSessionManagerTest, StateChangesOfRegisteredTasksArePostedOnMain) {
  test::Gate held;
  TestResponse answer = TestResponse::text("{}", "application/json");
  // The held reply keeps the task running while it is suspended and resumed.
  answer.stallBeforeHeaders = &held;
  server_.route("GET", "/slow", answer);
  auto manager = makeManager();
  NoticeRecorder resumes(HcNetworkingTaskDidResumeNotification);
  NoticeRecorder suspends(HcNetworkingTaskDidSuspendNotification);
  Completion completion;
  auto task = manager->dataTaskWithRequest(requestFor("/slow"), completion.handler());
  task->resume();
  // The first resume posts one notification for the task.
  ASSERT_TRUE(testing::runUntil([&] { return resumes.about(task.get()).size() == 1; }));
  task->suspend();
  // A second suspend of a suspended task changes no state, so it posts nothing.
  task->suspend();  // unchanged: nothing more
  ASSERT_TRUE(testing::runUntil([&] { return suspends.about(task.get()).size() == 1; }));
  task->resume();
  ASSERT_TRUE(testing::runUntil([&] { return resumes.about(task.get()).size() == 2; }));
  held.open();
  ASSERT_TRUE(completion.wait());
  // runFor(0) lets pending notifications arrive. Completing posts no further resume or suspend, so
  // the counts stay at 1 and 2.
  testing::runFor(0);
  EXPECT_EQ(suspends.about(task.get()).size(), 1u);
  EXPECT_EQ(resumes.about(task.get()).size(), 2u);
}

TEST_F(URLSessionManagerTest, ClaimsTheOptionalMethodsOnlyWithTheirBlocks) {
  using Method = platform::URLSessionDelegateMethod;
  auto manager = makeManager();
  const std::vector<Method> methods{Method::TaskWillPerformHTTPRedirection, Method::DataTaskDidReceiveResponse,
                                    Method::DataTaskWillCacheResponse, Method::DidFinishEventsForBackgroundURLSession};
  // Without their blocks, the manager does not claim any of these four methods.
  for (Method method : methods) EXPECT_FALSE(manager->respondsToMethod(method));
  manager->setTaskWillPerformHTTPRedirectionBlock(
      [](auto&, auto&, const auto&, const URLRequest& proposed) -> std::optional<URLRequest> { return proposed; });
  manager->setDataTaskDidReceiveResponseBlock(
      [](auto&, auto&, const auto&) { return platform::URLSessionResponseDisposition::Allow; });
  manager->setDataTaskWillCacheResponseBlock([](auto&, auto&, const auto& proposed) { return proposed; });
  manager->setDidFinishEventsForBackgroundURLSessionBlock([](auto&) {});
  // Setting each block makes the manager claim its method; no request is needed to check this.
  for (Method method : methods) EXPECT_TRUE(manager->respondsToMethod(method));
}

TEST_F(URLSessionManagerTest, RedirectsAreFollowedByThePlatformOrDecidedByTheBlock) {
  server_.route("GET", "/moved", TestResponse::redirect(302, server_.url("/target")));
  server_.route("GET", "/target", TestResponse::text(R"({"at":"target"})", "application/json"));
  // /loop redirects to itself, so it never ends in a reply.
  server_.route("GET", "/loop", TestResponse::redirect(302, server_.url("/loop")));

  auto plain = makeManager();
  Completion followed;
  plain->dataTaskWithRequest(requestFor("/moved"), followed.handler())->resume();
  ASSERT_TRUE(followed.wait());
  EXPECT_FALSE(followed.error);
  // Without a redirect block, the 302 is followed to /target.
  EXPECT_EQ(followed.object.asDictionary()->stringForKey("at"), "target");

  Completion looped;
  auto loop = plain->dataTaskWithRequest(requestFor("/loop"), looped.handler());
  loop->resume();
  ASSERT_TRUE(looped.wait());
  // The endless loop ends in an error, which is delivered once, as the count after settling the
  // main queue shows.
  EXPECT_TRUE(looped.error);
  EXPECT_TRUE(testing::settleMainQueue());
  EXPECT_EQ(looped.calls.load(), 1);

  auto deciding = makeManager();
  std::atomic<int> asked{0};
  deciding->setTaskWillPerformHTTPRedirectionBlock(
      [&](auto&, auto&, const platform::URLResponseRef&, const URLRequest&) -> std::optional<URLRequest> {
        ++asked;
        return std::nullopt;  // stay with the redirect reply
      });
  Completion stayed;
  deciding->dataTaskWithRequest(requestFor("/moved"), stayed.handler())->resume();
  ASSERT_TRUE(stayed.wait());
  // The block is asked once, and its nullopt delivers the 302 reply itself as the response.
  EXPECT_EQ(asked.load(), 1);
  auto http = std::dynamic_pointer_cast<const platform::HTTPURLResponse>(stayed.response);
  ASSERT_TRUE(http);
  EXPECT_EQ(http->statusCode(), 302);
}

TEST_F(URLSessionManagerTest, HandlersRunOnTheCompletionQueueInsideTheGroup) {
  server_.route("GET", "/json", TestResponse::text("{}", "application/json"));
  auto manager = makeManager();
  auto queue = platform::DispatchQueue::create("test.session.completion");
  auto group = platform::DispatchGroup::create();
  // Handlers now run on this queue and inside this group.
  manager->setCompletionQueue(queue);
  manager->setCompletionGroup(group);
  Completion completion;
  manager->dataTaskWithRequest(requestFor("/json"), completion.handler())->resume();
  ASSERT_TRUE(completion.wait());
  // onMain ends false once the handler has run off the main thread.
  EXPECT_FALSE(completion.onMain);
  // The wait succeeds only after the handler has left the group.
  EXPECT_TRUE(group->wait(10));
}

TEST_F(URLSessionManagerTest, InvalidatingCancelsOrLetsRunningTasksFinish) {
  test::Gate held;
  TestResponse answer = TestResponse::text(R"({"done":1})", "application/json");
  answer.stallBeforeHeaders = &held;
  server_.route("GET", "/slow", answer);

  auto cancelling = makeManager();
  Completion cancelled;
  auto task = cancelling->dataTaskWithRequest(requestFor("/slow"), cancelled.handler());
  task->resume();
  // While the held task runs, it shows up in the task list and the data task list only.
  EXPECT_EQ(cancelling->tasks().size(), 1u);
  EXPECT_EQ(cancelling->dataTasks().size(), 1u);
  EXPECT_TRUE(cancelling->uploadTasks().empty());
  EXPECT_TRUE(cancelling->downloadTasks().empty());
  NoticeRecorder invalidations(HcURLSessionDidInvalidateNotification);
  // Invalidating with cancellation ends the held task with a cancellation error. It also posts the
  // invalidation notification with the session as its object.
  cancelling->invalidateSessionCancelingTasks(true);
  ASSERT_TRUE(cancelled.wait());
  EXPECT_EQ(cancelled.error->code(), platform::NSURLErrorCancelled);
  ASSERT_TRUE(testing::runUntil([&] { return !invalidations.about(cancelling->session().get()).empty(); }));
  // Afterwards the task's delegate is removed and no task remains.
  EXPECT_TRUE(testing::runUntil([&] { return !cancelling->delegateForTask(*task); }));
  EXPECT_TRUE(cancelling->tasks().empty());

  auto finishing = makeManager();
  Completion finished;
  finishing->dataTaskWithRequest(requestFor("/slow"), finished.handler())->resume();
  // Invalidating without cancellation lets the running task finish, while asking for a new task
  // returns null.
  finishing->invalidateSessionCancelingTasks(false);
  EXPECT_FALSE(finishing->dataTaskWithRequest(requestFor("/slow"), nullptr));  // no new tasks
  held.open();
  ASSERT_TRUE(finished.wait());
  EXPECT_FALSE(finished.error);
  EXPECT_EQ(finished.object.asDictionary()->objectForKey("done").intValue(), 1);
  // The invalidation notification is posted for this session too.
  ASSERT_TRUE(testing::runUntil([&] { return !invalidations.about(finishing->session().get()).empty(); }));
}

TEST_F(URLSessionManagerTest, ServerTrustIsDecidedByThePolicyOrTheBlock) {
  test::TestHttpServer::Options options;
  // The server uses a self-signed certificate, so trust depends only on whether that certificate
  // is installed as a root below.
  options.tlsCertificate = test::TestCertificate::makeSelfSigned();
  test::TestHttpServer secure(options);
  secure.route("GET", "/secure", TestResponse::text(R"({"secret":1})", "application/json"));
  struct Case {
    const char* name;
    bool rootInstalled;
    std::optional<platform::URLSessionAuthChallengeDisposition> blockAnswer;
    bool succeeds;
  };
  using Disposition = platform::URLSessionAuthChallengeDisposition;
  const std::vector<Case> cases{
      {"trusted chain", true, std::nullopt, true},
      {"untrusted chain", false, std::nullopt, false},
      {"trusted chain, the block cancels", true, Disposition::CancelAuthenticationChallenge, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Installed roots are global, so each case sets them, and the end of the test clears them so
    // that other tests do not see this one's certificate.
    platform::Trust::setInstalledRootCertificates(
        c.rootInstalled ? std::vector<platform::CertificateRef>{platform::Certificate::createWithData(
                              options.tlsCertificate->certificateDER())}
                        : std::vector<platform::CertificateRef>{});
    auto manager = makeManager();
    std::atomic<int> asked{0};
    // Only the last case sets a challenge block. It is asked once, and its cancel disposition
    // fails the request even though the chain would be trusted.
    if (c.blockAnswer) {
      manager->setSessionDidReceiveAuthenticationChallengeBlock(
          [&](auto&, const platform::URLAuthenticationChallenge&, platform::URLCredentialRef*) {
            ++asked;
            return *c.blockAnswer;
          });
    }
    Completion completion;
    manager->dataTaskWithRequest(URLRequest(URL::URLWithString(secure.url("/secure"))), completion.handler())->resume();
    ASSERT_TRUE(completion.wait());
    EXPECT_EQ(completion.error == nullptr, c.succeeds);
    // Without a block, nothing is asked.
    EXPECT_EQ(asked.load(), c.blockAnswer ? 1 : 0);
  }
  platform::Trust::setInstalledRootCertificates({});
}

// A session whose uploads from a file are always refused, counting tries.
class RefusingManager final : public HcURLSessionManager {
 public:
  static std::shared_ptr<RefusingManager> make(platform::URLSessionConfiguration configuration) {
    // The manager is constructed, then initialised with the configuration before it is returned.
    std::shared_ptr<RefusingManager> manager(new RefusingManager());
    manager->initWithSessionConfiguration(std::move(configuration));
    return manager;
  }
  int attempts = 0;

 protected:
  // Each call counts one try and returns null, a refused upload task.
  std::shared_ptr<platform::URLSessionUploadTask> makeUploadTaskFromFile(const URLRequest&, const URL&) override {
    ++attempts;
    return nullptr;
  }
};

TEST_F(URLSessionManagerTest, BackgroundUploadsFromFilesAreTriedThreeMoreTimes) {
  struct Case {
    bool background;
    bool attemptsToRecreate;
    int tries;
  };
  // A background session with recreation on tries 4 times: the first try and three more. With
  // recreation off, or for a default session, it tries once.
  for (const Case& c : {Case{true, true, 4}, Case{true, false, 1}, Case{false, true, 1}}) {
    auto manager = keep(RefusingManager::make(
        c.background ? platform::URLSessionConfiguration::backgroundSessionConfiguration("test.background")
                     : platform::URLSessionConfiguration::defaultSessionConfiguration()));
    manager->setAttemptsToRecreateUploadTasksForBackgroundSessions(c.attemptsToRecreate);
    // When every try is refused the manager returns no task. The file never has to exist, since
    // the override ignores it.
    EXPECT_FALSE(manager->uploadTaskWithRequestFromFile(requestFor("/upload"),
                                                        URL::fileURLWithPath(pathInSandbox("a.bin")), nullptr, nullptr));
    EXPECT_EQ(manager->attempts, c.tries) << c.background << c.attemptsToRecreate;
  }
}

TEST_F(URLSessionManagerTest, UploadsFromFilesAndDataReportProgress) {
  // The server answers with the size of the body it received.
  server_.route("POST", "/upload", [](const test::RecordedRequest& request) {
    return TestResponse::text("{\"size\":" + std::to_string(request.body.size()) + "}", "application/json");
  });
  auto manager = makeManager();
  const std::string file = pathInSandbox("body.bin");
  testing::writeFile(file, std::string(4096, 'f'));
  URLRequest request = requestFor("/upload");
  request.setHTTPMethod("POST");

  platform::ProgressRef fromFile;
  Completion fileDone;
  manager->uploadTaskWithRequestFromFile(request, URL::fileURLWithPath(file), &fromFile, fileDone.handler())->resume();
  platform::ProgressRef fromData;
  Completion dataDone;
  // Both uploads share one request and run together. The file's 4,096 bytes become one progress
  // total and the data's 777 bytes the other.
  manager->uploadTaskWithRequestFromData(request, platform::Data(777, 'd'), &fromData, dataDone.handler())->resume();
  ASSERT_TRUE(fileDone.wait());
  ASSERT_TRUE(dataDone.wait());
  EXPECT_EQ(fileDone.object.asDictionary()->objectForKey("size").intValue(), 4096);
  EXPECT_EQ(dataDone.object.asDictionary()->objectForKey("size").intValue(), 777);
  EXPECT_EQ(fromFile->totalUnitCount(), 4096);
  EXPECT_EQ(fromData->totalUnitCount(), 777);
}

TEST_F(URLSessionManagerTest, DescribesItselfAndCopiesAndArchivesItsConfiguration) {
  auto configuration = platform::URLSessionConfiguration::defaultSessionConfiguration();
  // Two settings differ from the defaults, and the copies must keep them.
  configuration.timeoutIntervalForRequest = 12;
  configuration.HTTPAdditionalHeaders = {{"X-Test", "yes"}};
  auto manager = keep(HcURLSessionManager::managerWithSessionConfiguration(configuration));
  // The description contains the class with its address and the description of its session.
  EXPECT_NE(manager->description().find("<HcURLSessionManager: 0x"), std::string::npos);
  EXPECT_NE(manager->description().find("session: <NSURLSession"), std::string::npos) << manager->description();

  // The copy and the unarchived manager are kept, so TearDown invalidates them too.
  auto copy = keep(manager->copy());
  auto data = platform::KeyedArchiver::archivedDataWithRootObject(Value(manager));
  ASSERT_TRUE(data);
  platform::UnarchiveOptions options;
  // Only the manager's archive class names may be decoded.
  options.allowedClasses = HcURLSessionManager::archiveClassNames();
  auto decoded = platform::KeyedUnarchiver::unarchiveObjectWithData(*data, options).asObjectOf<HcURLSessionManager>();
  ASSERT_TRUE(decoded);
  keep(decoded);
  for (const auto& other : {copy, decoded}) {
    // Each one has its own session and its own response serializer object, while the
    // configuration's timeout and extra header carry over.
    EXPECT_NE(other->session(), manager->session());
    EXPECT_EQ(other->sessionConfiguration().timeoutIntervalForRequest, 12);
    ASSERT_EQ(other->sessionConfiguration().HTTPAdditionalHeaders.size(), 1u);
    EXPECT_EQ(other->sessionConfiguration().HTTPAdditionalHeaders.front().second, "yes");
    EXPECT_NE(other->responseSerializer(), manager->responseSerializer());
  }
}

}  // namespace
}  // namespace talvenor
