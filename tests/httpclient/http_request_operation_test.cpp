// The HTTP operation against the embedded test server: which caller block
// runs for each kind of reply and with what, that exactly one block runs
// once, re-parsing after a new serializer, the completion group, and
// pausing and resuming a body by byte range.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>

#include "httpclient/HcHTTPRequestOperation.h"
#include "httpclient/HcJSONResponseSerializer.h"
#include "httpclient/operation_outcome.h"
#include "httpclient/response_test_support.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/format.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/operation.h"
#include "platform/foundation/thread.h"
#include "platform/net/network_errors.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"

namespace talvenor {
namespace {

using platform::ErrorRef;
using platform::URLRequest;
using platform::Value;
using test::TestResponse;
using testing::Outcome;
using testing::json;

URLRequest requestFor(const std::string& url) {
  // An unparsable URL string is passed on to URLRequest as URLWithString returns it.
  return URLRequest(platform::URL::URLWithString(url));
}

class HcHTTPRequestOperationTest : public ::testing::Test {
 protected:
  // Sets both blocks to record into `outcome`.
  static void record(const std::shared_ptr<HcHTTPRequestOperation>& operation, Outcome& outcome) {
    // Both blocks write into the same Outcome, so calls() counts successes and failures together.
    operation->setCompletionBlockWithSuccess(testing::recordSuccess(outcome), testing::recordFailure(outcome));
  }

  // Runs the operation until a block ran, then serves the loop a little
  // more so that a second call would show.
  Outcome run(const std::shared_ptr<HcHTTPRequestOperation>& operation) {
    // The outcome is captured by reference in the blocks and returned by value. So run() must not
    // return before a block ran; runUntil and settle ensure that.
    Outcome outcome;
    record(operation, outcome);
    queue_->addOperation(operation);
    EXPECT_TRUE(testing::runUntil([&] { return outcome.calls() > 0; }));
    settle();
    return outcome;
  }

  // settle serves the main queue until it is idle, so a late second block call would be counted
  // before the test checks calls().
  static void settle() { EXPECT_TRUE(testing::settleMainQueue()); }

  std::shared_ptr<platform::OperationQueue> queue_ = platform::OperationQueue::create();
};

// With nullopt the serializer keeps the JSON default content types; otherwise the given set
// replaces them.
std::shared_ptr<HcJSONResponseSerializer> jsonAccepting(std::optional<HcHTTPResponseSerializer::ContentTypes> types) {
  auto serializer = HcJSONResponseSerializer::serializer();
  if (types) serializer->setAcceptableContentTypes(std::move(*types));
  return serializer;
}

TEST_F(HcHTTPRequestOperationTest, RepliesReachOneBlockWithTheObjectOrTheError) {
  // This fetches the platform's own status text, so the expected 404 description matches whatever
  // text it supplies.
  const std::string statusText404 = platform::HTTPURLResponse::localizedStringForStatusCode(404);
  struct Case {
    const char* name;
    int status;
    std::string contentType;
    std::string body;
    std::optional<HcHTTPResponseSerializer::ContentTypes> types;  // nullopt: the JSON defaults
    bool succeeds;
    Value object{};        // success: the object expected
    std::string domain{};  // failure: the top error
    long code = 0;
    std::string description{};         // failure: the top error's text ("" = not checked)
    std::optional<long> underlying{};  // failure: the code beneath it
  };
  const std::string responseDomain(HcURLResponseSerializationErrorDomain);
  // In each case, the reply's status, type and body decide whether exactly one block runs, success
  // or failure. An empty Value means an object that is not there.
  const Case cases[] = {
      {"JSON labelled text/html, text/html accepted", 200, "text/html", R"({"text":"数学","n":1})",
       HcHTTPResponseSerializer::ContentTypes{"text/html"}, true, json(R"({"text":"数学","n":1})")},
      {"JSON type not among the accepted",
       200,
       "application/json",
       R"({"a":1})",
       HcHTTPResponseSerializer::ContentTypes{"text/html"},
       false,
       {},
       responseDomain,
       -1016,
       "Request failed: unacceptable content-type: application/json"},
      {"404 with an accepted type",
       404,
       "application/json",
       R"({"a":1})",
       std::nullopt,
       false,
       {},
       responseDomain,
       -1011,
       "Request failed: " + statusText404 + " (404)"},
      {"500 with a wrong type and a body",
       500,
       "text/plain",
       "oops",
       std::nullopt,
       false,
       {},
       responseDomain,
       -1011,
       "",
       -1016},
      {"a single space", 200, "application/json", " ", std::nullopt, true, Value()},
      {"an empty body of a wrong type",
       200,
       "text/plain",
       "",
       std::nullopt,
       false,
       {},
       responseDomain,
       -1016,
       "Request failed: unacceptable content-type: text/plain"},
      {"an empty body of an accepted type", 200, "application/json", "", std::nullopt, true, Value()},
      {"ISO-8859-1 declared", 200, "application/json; charset=iso-8859-1", "{\"k\":\"caf\xE9\"}", std::nullopt, true,
       json(R"({"k":"café"})")},
      {"malformed JSON over the status error",
       404,
       "application/json",
       "{\"a\":",
       std::nullopt,
       false,
       {},
       "JCErrorDomain",
       -1,
       "",
       -1011},
      {"malformed JSON alone",
       200,
       "application/json",
       "[1,",
       std::nullopt,
       false,
       {},
       "JCErrorDomain",
       -1,
       "",
       std::nullopt},
      {"Latin-1 bytes without a charset are not UTF-8", 200, "application/json", "{\"k\":\"caf\xE9\"}", std::nullopt,
       true, Value()},
  };
  test::TestHttpServer server;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestResponse reply;
    reply.status = c.status;
    reply.body = c.body;
    // Each case re-routes the same path, so a new request sees only that case's reply.
    reply.header("Content-Type", c.contentType);
    server.route("GET", "/reply", reply);
    auto operation = HcHTTPRequestOperation::operationWithRequest(requestFor(server.url("/reply")));
    operation->setResponseSerializer(jsonAccepting(c.types));
    const Outcome outcome = run(operation);
    EXPECT_EQ(outcome.calls(), 1);
    // Blocks run on the main queue when no completion queue was set.
    EXPECT_TRUE(outcome.onMain);
    if (c.succeeds) {
      EXPECT_EQ(outcome.successes, 1);
      EXPECT_EQ(outcome.object, c.object) << outcome.object.description();
      continue;
    }
    ASSERT_EQ(outcome.failures, 1);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain(), c.domain) << outcome.error->description();
    // Codes are checked only in the response domain; a JSON reader error's code is left unchecked.
    if (c.domain == responseDomain) {
      EXPECT_EQ(outcome.error->code(), c.code);
    }
    if (!c.description.empty()) {
      EXPECT_EQ(outcome.error->localizedDescription(), c.description);
    }
    if (c.underlying) {
      ASSERT_TRUE(outcome.error->underlyingError());
      EXPECT_EQ(outcome.error->underlyingError()->code(), *c.underlying);
      // Any underlying error in these cases is a response-serialization error.
      EXPECT_EQ(outcome.error->underlyingError()->domain(), responseDomain);
    } else {
      EXPECT_FALSE(outcome.error->underlyingError());
    }
    // The operation's own error is the same object the failure block received.
    EXPECT_EQ(operation->error(), outcome.error);
  }
}

TEST_F(HcHTTPRequestOperationTest, TransportFailuresAndCancellationFailOnceWithoutParsing) {
  // A serializer that counts how often it is asked.
  struct CountingSerializer : HcHTTPResponseSerializer {
    mutable std::atomic<int> calls{0};
    Value responseObjectForResponse(const platform::URLResponseRef& response, const std::optional<platform::Data>& data,
                                    ErrorRef* error) const override {
      ++calls;
      return HcHTTPResponseSerializer::responseObjectForResponse(response, data, error);
    }
  };
  test::TestHttpServer server;
  TestResponse dropped = TestResponse::text("0123456789");
  dropped.drop = TestResponse::Drop::MidBody;
  // The connection drops after 3 of the 10 body bytes, so the transfer fails before the body is
  // complete.
  dropped.dropAfterBodyBytes = 3;
  server.route("GET", "/dropped", dropped);

  {
    SCOPED_TRACE("dropped mid-body");
    auto serializer = std::make_shared<CountingSerializer>();
    auto operation = HcHTTPRequestOperation::operationWithRequest(requestFor(server.url("/dropped")));
    operation->setResponseSerializer(serializer);
    const Outcome outcome = run(operation);
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.successes, 0);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain(), platform::NSURLErrorDomain);
    // A transport failure reaches the failure block without the serializer ever being asked.
    EXPECT_EQ(serializer->calls, 0);
  }
  {
    SCOPED_TRACE("cancelled before it started");
    auto serializer = std::make_shared<CountingSerializer>();
    auto operation = HcHTTPRequestOperation::operationWithRequest(requestFor(server.url("/never")));
    operation->setResponseSerializer(serializer);
    // Cancelling before the operation is queued still runs it and calls the failure block once
    // with the cancelled code.
    operation->cancel();
    const Outcome outcome = run(operation);
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.successes, 0);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), platform::NSURLErrorCancelled);
    EXPECT_EQ(serializer->calls, 0);
    // A cancelled operation has no response object, since nothing was parsed.
    EXPECT_FALSE(operation->responseObject());
  }
}

TEST_F(HcHTTPRequestOperationTest, ANewSerializerAfterCompletionParsesAgain) {
  test::TestHttpServer server;
  server.route("GET", "/json", TestResponse::text(R"({"a":[1,2]})", "application/json"));
  auto operation = HcHTTPRequestOperation::operationWithRequest(requestFor(server.url("/json")));
  // With no serializer set, the operation hands back the body as raw data.
  const Outcome outcome = run(operation);
  ASSERT_EQ(outcome.successes, 1);
  const std::string body = R"({"a":[1,2]})";
  EXPECT_EQ(outcome.object, Value(platform::Data(body.begin(), body.end())));

  // Setting a serializer after completion re-parses the stored body: the next responseObject()
  // returns the JSON value.
  operation->setResponseSerializer(HcJSONResponseSerializer::serializer());
  EXPECT_EQ(operation->responseObject(), json(body));
  EXPECT_FALSE(operation->error());

  auto refusing = HcJSONResponseSerializer::serializer();
  refusing->setAcceptableContentTypes(HcHTTPResponseSerializer::ContentTypes{"text/html"});
  operation->setResponseSerializer(refusing);
  // A serializer that refuses the type leaves no object and sets -1016 as the operation's error.
  EXPECT_FALSE(operation->responseObject());
  ASSERT_TRUE(operation->error());
  EXPECT_EQ(operation->error()->code(), -1016);
  // The serialization error and the operation's error are the same object.
  EXPECT_EQ(operation->responseSerializationError(), operation->error());
}

TEST_F(HcHTTPRequestOperationTest, TheCompletionGroupHoldsTheBlockWhileTheBodyIsParsed) {
  // A serializer that parses only once the test lets it, so the test can
  // look at the group while the body is being parsed.
  struct HeldSerializer : HcHTTPResponseSerializer {
    mutable std::atomic<bool> parsing{false};
    mutable test::Gate release;
    Value responseObjectForResponse(const platform::URLResponseRef& response, const std::optional<platform::Data>& data,
                                    ErrorRef* error) const override {
      // The flag is set before waiting, so the test can see that parsing has begun while the
      // serializer is still held.
      parsing = true;
      release.wait();
      return HcHTTPResponseSerializer::responseObjectForResponse(response, data, error);
    }
  };
  test::TestHttpServer server;
  server.route("GET", "/body", TestResponse::text("body"));
  auto serializer = std::make_shared<HeldSerializer>();
  auto group = platform::DispatchGroup::create();
  auto operation = HcHTTPRequestOperation::operationWithRequest(requestFor(server.url("/body")));
  operation->setResponseSerializer(serializer);
  operation->setCompletionGroup(group);
  Outcome outcome;
  record(operation, outcome);
  bool groupEmptied = false;
  queue_->addOperation(operation);
  ASSERT_TRUE(testing::runUntil([&] { return serializer->parsing.load(); }));
  // A zero-time wait that fails means the group still holds a member while parsing is held.
  EXPECT_FALSE(group->wait(0)) << "the group must not look empty while the body is parsed";
  // The notify is registered before release, so it fires only after the parse and the completion
  // block are done.
  group->notify(platform::DispatchQueue::main(), [&] { groupEmptied = true; });
  serializer->release.open();
  ASSERT_TRUE(testing::runUntil([&] { return groupEmptied; }));
  EXPECT_EQ(outcome.successes, 1);
  EXPECT_EQ(outcome.failures, 0);
}

TEST_F(HcHTTPRequestOperationTest, PauseAsksForTheRestAndResumeCompletesTheBody) {
  std::string body;
  for (int i = 0; i < 1500; ++i) body.push_back(static_cast<char>('a' + i % 26));
  test::Gate gate;
  test::TestHttpServer server;
  TestResponse reply = TestResponse::text(body, "application/octet-stream");
  reply.header("ETag", "\"v1\"");
  reply.stallDuringBody = &gate;
  // The server stalls after 1000 body bytes, which fixes where the pause takes place.
  reply.stallAfterBodyBytes = 1000;
  server.route("GET", "/file", reply);

  auto operation = HcHTTPRequestOperation::operationWithRequest(requestFor(server.url("/file")));
  Outcome outcome;
  record(operation, outcome);
  const auto bytesRead = testing::countBytesRead(*operation);
  queue_->addOperation(operation);
  // Pausing only after exactly 1000 bytes are counted and the server is stalled makes the Range
  // offset deterministic.
  ASSERT_TRUE(testing::runUntil([&] { return gate.hasWaiters() && *bytesRead == 1000; }));
  const auto written = operation->outputStream()->dataWrittenToMemory();
  ASSERT_TRUE(written);
  EXPECT_EQ(written->size(), 1000u);
  operation->pause();
  EXPECT_TRUE(operation->isPaused());
  // Pausing rewrites the request to ask for the rest from byte 1000, using the held byte count.
  EXPECT_EQ(operation->request().valueForHTTPHeaderField("Range"), "bytes=1000-");
  // The ETag of the first reply becomes If-Range, so the rest is asked for only if the resource is
  // unchanged.
  EXPECT_EQ(operation->request().valueForHTTPHeaderField("If-Range"), "\"v1\"");

  // The first connection may go once it has been let go; the second reply
  // is the ranged one and is not held.
  server.route("GET", "/file", [&](const test::RecordedRequest&) {
    TestResponse rest = TestResponse::text(body, "application/octet-stream");
    rest.header("ETag", "\"v1\"");
    return rest;
  });
  gate.open();
  operation->resume();
  ASSERT_TRUE(testing::runUntil([&] { return outcome.calls() > 0; }));
  settle();
  EXPECT_EQ(outcome.successes, 1);
  EXPECT_EQ(outcome.calls(), 1);
  const auto last = server.lastRequest();
  EXPECT_EQ(last.header("Range"), "bytes=1000-");
  EXPECT_EQ(last.header("If-Range"), "\"v1\"");
  const auto* data = outcome.object.asData();
  ASSERT_TRUE(data);
  // The 1000 held bytes plus the ranged reply's 500 must give the whole 1500-byte body.
  EXPECT_EQ(std::string(data->begin(), data->end()), body);
}

TEST_F(HcHTTPRequestOperationTest, CopiesCarryTheSerializerQueueAndGroupOnly) {
  auto operation = HcHTTPRequestOperation::operationWithRequest(requestFor("http://127.0.0.1:1/x"));
  auto serializer = HcJSONResponseSerializer::serializerWithReadingOptions(HcJSONReadingAllowFragments);
  operation->setResponseSerializer(serializer);
  auto queue = platform::DispatchQueue::create("copy-test");
  auto group = platform::DispatchGroup::create();
  operation->setCompletionQueue(queue);
  operation->setCompletionGroup(group);
  auto copied = std::dynamic_pointer_cast<HcHTTPRequestOperation>(operation->copy());
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->request().url()->absoluteString(), "http://127.0.0.1:1/x");
  // The completion queue and group are carried over as the same objects, not new ones.
  EXPECT_EQ(copied->completionQueue(), queue);
  EXPECT_EQ(copied->completionGroup(), group);
  auto copiedSerializer = std::dynamic_pointer_cast<HcJSONResponseSerializer>(copied->responseSerializer());
  ASSERT_TRUE(copiedSerializer);
  // The copy holds its own serializer object, distinct from the original, but with the same
  // reading options.
  EXPECT_NE(copiedSerializer, serializer);
  EXPECT_EQ(copiedSerializer->readingOptions(), HcJSONReadingAllowFragments);
}

TEST_F(HcHTTPRequestOperationTest, ArchivesKeepTheSerializerAndTheResults) {
  test::TestHttpServer server;
  server.route("GET", "/json", TestResponse::text(R"({"a":1})", "application/json"));
  auto operation = HcHTTPRequestOperation::operationWithRequest(requestFor(server.url("/json")));
  operation->setResponseSerializer(HcJSONResponseSerializer::serializerWithReadingOptions(HcJSONReadingAllowFragments));
  // The archive is taken after a successful run, so it holds the received body.
  ASSERT_EQ(run(operation).successes, 1);

  auto data = platform::KeyedArchiver::archivedDataWithRootObject(Value(operation));
  ASSERT_TRUE(data);
  platform::UnarchiveOptions options;
  options.allowedClasses = HcHTTPRequestOperation::archiveClassNames();
  ErrorRef error;
  auto decoded =
      platform::KeyedUnarchiver::unarchiveObjectWithData(*data, options, &error).asObjectOf<HcHTTPRequestOperation>();
  ASSERT_TRUE(decoded) << (error ? error->description() : "");
  auto serializer = std::dynamic_pointer_cast<HcJSONResponseSerializer>(decoded->responseSerializer());
  ASSERT_TRUE(serializer);
  EXPECT_EQ(serializer->readingOptions(), static_cast<unsigned>(HcJSONReadingAllowFragments));
  // The body received before archiving survives decoding.
  EXPECT_EQ(decoded->responseData(), testing::bytes(R"({"a":1})"));
  EXPECT_EQ(decoded->request().url()->absoluteString(), server.url("/json"));

  // Without the serializer classes allowed, the archive is refused.
  options.allowedClasses = HcURLConnectionOperation::archiveClassNames();
  options.allowedClasses.insert("HcHTTPRequestOperation");
  EXPECT_FALSE(platform::KeyedUnarchiver::unarchiveObjectWithData(*data, options));
}

}  // namespace
}  // namespace talvenor
