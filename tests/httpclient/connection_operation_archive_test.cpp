// Archiving connection operations: what a decoded operation carries over
// (request, results) and what it does not (state, blocks, queues).
#include <gtest/gtest.h>

#include "httpclient/HcURLConnectionOperation.h"
#include "platform/foundation/operation.h"
#include "platform/net/network_errors.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"

namespace talvenor {
namespace {

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::URLRequest;
using platform::Value;

// Archives the operation as the root object, then decodes it with only the class names the
// operation lists as allowed. It returns null if either step fails, and fills `error` when one is
// passed.
std::shared_ptr<HcURLConnectionOperation> roundTrip(const std::shared_ptr<HcURLConnectionOperation>& operation,
                                                    platform::ErrorRef* error = nullptr) {
  // An archiving failure returns null here, so decoding never sees missing data.
  auto data = KeyedArchiver::archivedDataWithRootObject(Value(operation), error);
  if (!data) return nullptr;
  platform::UnarchiveOptions options;
  // Decoding accepts only these classes. The last test shows that with an empty list even an
  // intact archive is refused.
  options.allowedClasses = HcURLConnectionOperation::archiveClassNames();
  return KeyedUnarchiver::unarchiveObjectWithData(*data, options, error).asObjectOf<HcURLConnectionOperation>();
}

TEST(HcURLConnectionOperationArchiveTest, AFinishedLoadKeepsItsResultsAndStartsReady) {
  test::TestHttpServer server;
  server.route("GET", "/a", test::TestResponse::text("body text"));
  URLRequest request(platform::URL::URLWithString(server.url("/a")));
  request.setValue("yes", "X-Extra");
  auto operation = HcURLConnectionOperation::operationWithRequest(request);
  bool completed = false;
  operation->setCompletionBlock([&] { completed = true; });
  auto queue = platform::OperationQueue::create();
  queue->addOperation(operation);
  // Waits for both the completion block and all 9 bytes of "body text" to be counted, so the
  // archive is taken from a fully loaded operation.
  ASSERT_TRUE(testing::runUntil([&] { return completed && operation->totalBytesRead() == 9; }));

  platform::ErrorRef error;
  // The source operation is finished at this point, so this checks what a finished load carries
  // across.
  auto decoded = roundTrip(operation, &error);
  ASSERT_TRUE(decoded) << (error ? error->description() : "");
  EXPECT_EQ(decoded->state(), HcURLConnectionOperation::Ready);  // a stored finished state is refused
  EXPECT_EQ(decoded->request().url(), request.url());
  EXPECT_EQ(decoded->request().valueForHTTPHeaderField("X-Extra"), "yes");
  ASSERT_TRUE(decoded->response());
  EXPECT_EQ(decoded->response()->url().absoluteString(), server.url("/a"));
  EXPECT_EQ(decoded->responseData(), operation->responseData());
  EXPECT_EQ(decoded->responseString(), "body text");
  EXPECT_EQ(decoded->totalBytesRead(), 9);
  EXPECT_FALSE(decoded->error());
  // The completion block is not restored by decoding, although the source had one set.
  EXPECT_FALSE(decoded->completionBlock());
  EXPECT_TRUE(HcURLConnectionOperation::supportsSecureCoding());
}

TEST(HcURLConnectionOperationArchiveTest, ACancelledOperationKeepsItsErrorAndArchivingPauses) {
  auto cancelled = HcURLConnectionOperation::operationWithRequest(
      URLRequest(platform::URL::URLWithString("http://127.0.0.1:9/x")));
  // Cancelled before it is queued, so it finishes with a cancellation error and never gets a
  // response. That error is what the decoded copy must keep.
  cancelled->cancel();
  bool completed = false;
  cancelled->setCompletionBlock([&] { completed = true; });
  auto queue = platform::OperationQueue::create();
  queue->addOperation(cancelled);
  ASSERT_TRUE(testing::runUntil([&] { return completed; }));
  auto decoded = roundTrip(cancelled);
  ASSERT_TRUE(decoded && decoded->error());
  EXPECT_EQ(decoded->error()->code(), platform::NSURLErrorCancelled);
  EXPECT_FALSE(decoded->response());

  auto ready = HcURLConnectionOperation::operationWithRequest(
      URLRequest(platform::URL::URLWithString("http://127.0.0.1:9/y")));
  // Archiving a ready operation has a side effect on the source, which the next line checks.
  ASSERT_TRUE(roundTrip(ready));
  EXPECT_TRUE(ready->isPaused());  // encoding paused it
  // Even though the source is now paused, a fresh decode still starts Ready.
  EXPECT_EQ(roundTrip(ready)->state(), HcURLConnectionOperation::Ready);
}

TEST(HcURLConnectionOperationArchiveTest, DamagedArchivesAreRefused) {
  auto operation = HcURLConnectionOperation::operationWithRequest(
      URLRequest(platform::URL::URLWithString("http://127.0.0.1:9/z")));
  auto data = KeyedArchiver::archivedDataWithRootObject(Value(operation));
  ASSERT_TRUE(data);
  platform::UnarchiveOptions options;
  options.allowedClasses = HcURLConnectionOperation::archiveClassNames();
  // Three truncated lengths are tried: empty, one third, and all but the last byte. Each must
  // decode to nothing and set an error.
  for (std::size_t length : {std::size_t{0}, data->size() / 3, data->size() - 1}) {
    platform::ErrorRef error;
    // The length is cast to a signed type so it can be used as an iterator offset.
    platform::Data cut(data->begin(), data->begin() + static_cast<long>(length));
    EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(cut, options, &error).isAbsent()) << length;
    EXPECT_TRUE(error) << length;
  }
  // With no allowed classes, the complete archive from above must also be refused with an error.
  options.allowedClasses = {};
  platform::ErrorRef error;
  EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(*data, options, &error).isAbsent());
  EXPECT_TRUE(error);
}

}  // namespace
}  // namespace talvenor
