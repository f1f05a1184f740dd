// The connection operation's state machine: the transition table and its
// key-value notices, starting, cancelling before start, dependencies,
// background tasks, description and copying.
#include <gtest/gtest.h>

#include <vector>

#include "httpclient/HcURLConnectionOperation.h"
#include "httpclient/operation_notices.h"
#include "platform/foundation/operation.h"
#include "platform/net/network_errors.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"

namespace talvenor {
namespace {

using platform::URLRequest;

URLRequest requestFor(const std::string& url) { return URLRequest(platform::URL::URLWithString(url)); }

// Lets the tests drive the state directly.
class DrivenOperation final : public HcURLConnectionOperation {
 public:
  static std::shared_ptr<DrivenOperation> make() {
    // Uses `new` because the inherited constructor is private, which rules out `std::make_shared`.
    return std::shared_ptr<DrivenOperation>(new DrivenOperation(requestFor("http://127.0.0.1:9/")));
  }
  using HcURLConnectionOperation::setState;

 private:
  using HcURLConnectionOperation::HcURLConnectionOperation;
};

TEST(HcURLConnectionOperationStateTest, TransitionTable) {
  using Op = HcURLConnectionOperation;
  struct Case {
    long from;
    long to;
    bool cancelled;
    bool allowed;
  };
  // From Ready, Finished is allowed only when cancelled. Finished allows no move, even when
  // cancelled. Paused goes only back to Ready. Raw values outside the named states are allowed
  // into Paused and Finished but not into another raw value.
  const Case cases[] = {
      {Op::Ready, Op::Paused, false, true},         {Op::Ready, Op::Executing, false, true},
      {Op::Ready, Op::Finished, false, false},      {Op::Ready, Op::Finished, true, true},
      {Op::Ready, Op::Ready, false, false},         {Op::Executing, Op::Paused, false, true},
      {Op::Executing, Op::Finished, false, true},   {Op::Executing, Op::Ready, false, false},
      {Op::Executing, Op::Executing, false, false}, {Op::Finished, Op::Ready, false, false},
      {Op::Finished, Op::Paused, true, false},      {Op::Finished, Op::Executing, false, false},
      {Op::Paused, Op::Ready, false, true},         {Op::Paused, Op::Executing, false, false},
      {Op::Paused, Op::Finished, true, false},      {0, Op::Paused, false, true},
      {7, Op::Finished, false, true},               {0, 5, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Op::stateTransitionIsValid(c.from, c.to, c.cancelled), c.allowed)
        << c.from << " -> " << c.to << (c.cancelled ? " (cancelled)" : "");
  }
  EXPECT_EQ(Op::keyPathFromOperationState(Op::Paused), "isPaused");
  EXPECT_EQ(Op::keyPathFromOperationState(Op::Finished), "isFinished");
  // A value with no named state maps to the generic "state" key path.
  EXPECT_EQ(Op::keyPathFromOperationState(9), "state");
}

TEST(HcURLConnectionOperationStateTest, ChangesAnnounceBothKeysAndIgnoredOnesNothing) {
  auto operation = DrivenOperation::make();
  std::vector<std::string> notices;
  // Watches all four state keys, recording each notice's key path in order.
  for (const char* key : {"isReady", "isExecuting", "isFinished", "isPaused"}) {
    operation->addObserver(key, [&notices](platform::Operation&, const std::string& keyPath) {
      notices.push_back(keyPath);
    });
  }
  operation->setState(HcURLConnectionOperation::Finished);  // refused: not cancelled
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(operation->state(), HcURLConnectionOperation::Ready);

  operation->setState(HcURLConnectionOperation::Executing);
  // One change announces the old state's key and then the new state's key.
  EXPECT_EQ(notices, (std::vector<std::string>{"isReady", "isExecuting"}));
  operation->setState(HcURLConnectionOperation::Finished);
  EXPECT_TRUE(operation->isFinished());
  notices.clear();
  // Once Finished, every `setState` is refused, and pause and resume send no notices either.
  for (long state : {HcURLConnectionOperation::Ready, HcURLConnectionOperation::Paused,
                     HcURLConnectionOperation::Executing}) {
    operation->setState(state);
  }
  operation->pause();
  operation->resume();
  EXPECT_TRUE(notices.empty());
  EXPECT_TRUE(operation->isFinished());
}

TEST(HcURLConnectionOperationStateTest, CancelledBeforeStartFinishesWithoutStarting) {
  test::TestHttpServer server;
  server.route("GET", "/a", test::TestResponse::text("never"));
  testing::OperationNotices notices;
  auto operation = HcURLConnectionOperation::operationWithRequest(requestFor(server.url("/a")));
  bool completed = false;
  operation->setCompletionBlock([&] { completed = true; });
  operation->cancel();
  // A cancelled operation still reports ready, so the queue will pick it up and finish it.
  EXPECT_TRUE(operation->isReady());

  auto queue = platform::OperationQueue::create();
  queue->addOperation(operation);
  ASSERT_TRUE(testing::runUntil([&] { return completed && notices.finishes(*operation) == 1; }));
  EXPECT_TRUE(operation->isFinished());
  ASSERT_TRUE(operation->error());
  EXPECT_EQ(operation->error()->domain(), platform::NSURLErrorDomain);
  EXPECT_EQ(operation->error()->code(), platform::NSURLErrorCancelled);
  // The error names the request's URL under the failing-URL key.
  EXPECT_EQ(operation->error()->userInfo()->stringForKey(platform::NSURLErrorFailingURLErrorKey), server.url("/a"));
  // No start was announced and the server received no request: cancelling before start skips the
  // connection entirely.
  EXPECT_EQ(notices.starts(*operation), 0);
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST(HcURLConnectionOperationStateTest, StartWaitsForDependencies) {
  auto operation = HcURLConnectionOperation::operationWithRequest(requestFor("http://127.0.0.1:9/"));
  auto dependency = platform::BlockOperation::create([] {});
  operation->addDependency(dependency);
  // An unfinished dependency keeps the operation from being ready.
  EXPECT_FALSE(operation->isReady());
  operation->start();
  // Starting while not ready leaves the state at Ready without executing.
  EXPECT_EQ(operation->state(), HcURLConnectionOperation::Ready);
  EXPECT_FALSE(operation->isExecuting());
  // Once the dependency has run, the operation becomes ready.
  dependency->start();
  EXPECT_TRUE(operation->isReady());
}

TEST(HcURLConnectionOperationStateTest, ExpiredBackgroundTaskCancels) {
  auto operation = HcURLConnectionOperation::operationWithRequest(requestFor("http://127.0.0.1:9/"));
  bool handlerRan = false;
  operation->setShouldExecuteAsBackgroundTaskWithExpirationHandler([&] { handlerRan = true; });
  const auto identifier = operation->backgroundTaskIdentifier();
  // Setting an expiration handler begins a background task with a valid identifier.
  EXPECT_NE(identifier, platform::kBackgroundTaskInvalid);
  operation->setShouldExecuteAsBackgroundTaskWithExpirationHandler(nullptr);  // one task only
  EXPECT_EQ(operation->backgroundTaskIdentifier(), identifier);

  // Expiry runs the handler, cancels the operation and resets the identifier to invalid.
  platform::Application::sharedApplication()->expireBackgroundTasks();
  EXPECT_TRUE(handlerRan);
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_EQ(operation->backgroundTaskIdentifier(), platform::kBackgroundTaskInvalid);
}

TEST(HcURLConnectionOperationStateTest, DescriptionAndCopy) {
  URLRequest request = requestFor("http://example.com/secret-free");
  request.setValue("Basic c2VjcmV0", "Authorization");
  auto operation = HcURLConnectionOperation::operationWithRequest(request);
  const std::string text = operation->description();
  // The description starts with the class name and a hex address, lists state, cancelled flag,
  // request URL and a null response, and leaves out the Authorization value.
  EXPECT_EQ(text.rfind("<HcURLConnectionOperation: 0x", 0), 0u) << text;
  EXPECT_NE(text.find("state: isReady, cancelled: NO request: "), std::string::npos) << text;
  EXPECT_NE(text.find("http://example.com/secret-free"), std::string::npos) << text;
  EXPECT_NE(text.find("response: (null)>"), std::string::npos) << text;
  EXPECT_EQ(text.find("c2VjcmV0"), std::string::npos) << text;

  int uploads = 0;
  auto queue = platform::DispatchQueue::create("test.completion");
  auto group = platform::DispatchGroup::create();
  operation->setUploadProgressBlock([&](unsigned long, long long, long long) { ++uploads; });
  operation->setCompletionQueue(queue);
  operation->setCompletionGroup(group);
  operation->setCompletionBlock([] {});
  operation->setCredential(platform::URLCredential::credentialWithUser("u", "p", platform::URLCredentialPersistence::None));
  auto policy = HcSecurityPolicy::defaultPolicy();
  operation->setSecurityPolicy(policy);
  // Cancelled before copying, so the copy's state can be checked against it.
  operation->cancel();

  // The copy is a new object. It keeps the request with its headers, the completion queue and the
  // completion group. It starts not cancelled and Ready, without credential or completion block,
  // and with a security policy object other than the original's. The original keeps its completion
  // block.
  auto copy = operation->copy();
  EXPECT_NE(copy, operation);
  EXPECT_EQ(copy->request().url(), request.url());
  EXPECT_EQ(copy->request().valueForHTTPHeaderField("Authorization"), "Basic c2VjcmV0");
  EXPECT_EQ(copy->completionQueue(), queue);
  EXPECT_EQ(copy->completionGroup(), group);
  EXPECT_FALSE(copy->isCancelled());
  EXPECT_EQ(copy->state(), HcURLConnectionOperation::Ready);
  EXPECT_FALSE(copy->credential());
  EXPECT_NE(copy->securityPolicy(), policy);
  EXPECT_FALSE(copy->completionBlock());
  EXPECT_TRUE(operation->completionBlock());
}

}  // namespace
}  // namespace talvenor
