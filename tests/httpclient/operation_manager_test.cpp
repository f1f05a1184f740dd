// The operation manager against the embedded test server: base URLs, each
// verb's request and blocks, JSON replies by content type, multipart posts
// arriving intact (or failing, never truncated), operations that outlive
// their manager, copies, archives, and the catalogue's two calls to the
// stand-in.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "httpclient/HcHTTPRequestOperationManager.h"
#include "httpclient/HcJSONResponseSerializer.h"
#include "httpclient/multipart_support.h"
#include "httpclient/operation_outcome.h"
#include "httpclient/response_test_support.h"
#include "net/standin_fixture.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/percent_escape.h"
#include "platform/net/network_errors.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"

namespace talvenor {
namespace {

using platform::Dictionary;
using platform::URL;
using platform::Value;
using test::TestResponse;
using testing::Outcome;

// Valid JSON with status 1 and a non-empty data array; the same body is served under different
// content types, so only the header decides whether it is decoded.
constexpr const char* kJSONReply = R"({"status":1,"data":[{"typeID":"7"}]})";

class OperationManagerTest : public ::testing::Test {
 protected:
  // Waits until the outcome has a block call, then lets a second one show.
  static void waitFor(const Outcome& outcome) {
    // An ASSERT in this helper returns from the helper alone; the calling test keeps running.
    ASSERT_TRUE(testing::runUntil([&] { return outcome.calls() > 0; }));
    // Draining the main queue once more lets a stray second block call land before the count is
    // checked against exactly one.
    EXPECT_TRUE(testing::settleMainQueue());
    EXPECT_EQ(outcome.calls(), 1);
  }

  std::shared_ptr<HcHTTPRequestOperationManager> managerAccepting(const char* contentType) {
    auto manager = HcHTTPRequestOperationManager::manager();
    // Replaces the whole accepted set with one type, so a reply labelled application/json is then
    // refused.
    manager->responseSerializer()->setAcceptableContentTypes(HcHTTPResponseSerializer::ContentTypes{contentType});
    return manager;
  }

  // Each test gets a fresh server instance, so routes set in one test are not seen by the others.
  test::TestHttpServer server_;
};

// A base "/api" becomes "/api/", because under standard relative resolution "items" would
// otherwise replace the "api" segment; an origin with no path stays as it is, and an absolute text
// ignores the base.
TEST_F(OperationManagerTest, BaseURLsEndInASlashAndRelativeTextsResolveUnderThem) {
  // The "*" method routes answer any verb.
  server_.route("*", "/api/items", TestResponse::text(kJSONReply, "application/json"));
  server_.route("*", "/items", TestResponse::text(kJSONReply, "application/json"));
  const std::string origin = server_.url("");
  struct Case {
    std::string base;
    std::string normalised;
    std::string text;
    std::string requested;
  };
  const std::vector<Case> cases{
      {origin + "/api", origin + "/api/", "items", origin + "/api/items"},
      {origin + "/api/", origin + "/api/", "items", origin + "/api/items"},
      {origin, origin, "items", origin + "/items"},
      {origin + "/api", origin + "/api/", server_.url("/items"), server_.url("/items")},  // absolute: base ignored
  };
  for (const auto& c : cases) {
    auto manager = std::make_shared<HcHTTPRequestOperationManager>(URL::URLWithString(c.base));
    EXPECT_EQ(manager->baseURL()->absoluteString(), c.normalised) << c.base;
    Outcome outcome;
    auto operation = manager->GET(c.text, Value(), testing::recordSuccess(outcome), testing::recordFailure(outcome));
    // The request URL is already resolved when GET returns, before the operation completes.
    EXPECT_EQ(operation->request().url()->absoluteString(), c.requested) << c.base;
    waitFor(outcome);
    EXPECT_EQ(outcome.successes, 1) << c.base;
  }
}

TEST_F(OperationManagerTest, GETAppendsItsParametersAsAQuery) {
  server_.route("GET", "/search", TestResponse::text(kJSONReply, "text/html"));
  auto manager = managerAccepting("text/html");
  Outcome outcome;
  manager->GET(server_.url("/search"), Dictionary::make({{"keyword", Value("x")}}), testing::recordSuccess(outcome),
               testing::recordFailure(outcome));
  waitFor(outcome);
  // The dictionary is form-encoded and appended as the query of the GET.
  EXPECT_EQ(server_.lastRequest().target, "/search?keyword=x");
}

TEST_F(OperationManagerTest, OnlyTheAcceptedContentTypeIsDecoded) {
  server_.route("GET", "/html", TestResponse::text(kJSONReply, "text/html"));
  server_.route("GET", "/json", TestResponse::text(kJSONReply, "application/json"));
  server_.route("GET", "/broken", TestResponse::text("<html>not json</html>", "text/html"));
  struct Case {
    const char* path;
    bool succeeds;
    long code;  // 0: any decoding error
  };
  // An HTML label is decoded as JSON and succeeds; a JSON label that is not in the accepted set
  // fails with the cannot-decode code; an HTML label on non-JSON text fails with whatever decoding
  // error arises.
  for (const Case& c : {Case{"/html", true, 0}, Case{"/json", false, platform::NSURLErrorCannotDecodeContentData},
                        Case{"/broken", false, 0}}) {
    Outcome outcome;
    managerAccepting("text/html")
        ->GET(server_.url(c.path), Value(), testing::recordSuccess(outcome), testing::recordFailure(outcome));
    waitFor(outcome);
    // With no completion queue of their own, the blocks run on the main thread.
    EXPECT_TRUE(outcome.onMain) << c.path;
    if (c.succeeds) {
      ASSERT_EQ(outcome.successes, 1) << c.path;
      ASSERT_TRUE(outcome.object.asDictionary()) << c.path;
      EXPECT_EQ(outcome.object.asDictionary()->objectForKey("status").intValue(), 1);
    } else {
      ASSERT_EQ(outcome.failures, 1) << c.path;
      ASSERT_TRUE(outcome.error) << c.path;
      if (c.code != 0) {
        EXPECT_EQ(outcome.error->code(), c.code) << c.path;
      }
    }
  }
}

// GET, DELETE and HEAD put "k=v" in the query, while POST, PUT and PATCH send it form-encoded as
// the body.
TEST_F(OperationManagerTest, EachVerbSendsItsMethodAndPutsParametersInTheQueryOrTheBody) {
  server_.route("*", "/verb", TestResponse::text(R"({"ok":true})", "application/json"));
  auto manager = HcHTTPRequestOperationManager::manager();
  const Value parameters = Dictionary::make({{"k", Value("v")}});
  using Verb = std::function<std::shared_ptr<HcHTTPRequestOperation>(Outcome&)>;
  const std::string url = server_.url("/verb");
  // Adapts a member pointer of the shared four-argument shape into a Verb; method is captured by
  // copy, while manager, url and parameters are captured by reference and outlive the loop.
  auto plain = [&](auto method) -> Verb {
    return [&, method](Outcome& outcome) {
      return ((*manager).*method)(url, parameters, testing::recordSuccess(outcome), testing::recordFailure(outcome));
    };
  };
  struct Case {
    const char* method;
    Verb call;
    bool inQuery;
  };
  // The cast picks the POST overload without a form-building block, since POST is overloaded.
  const std::vector<Case> cases{
      {"GET", plain(&HcHTTPRequestOperationManager::GET), true},
      {"POST", plain(static_cast<std::shared_ptr<HcHTTPRequestOperation> (HcHTTPRequestOperationManager::*)(
                         std::string_view, const Value&, HcHTTPRequestOperationManager::SuccessBlock,
                         HcHTTPRequestOperationManager::FailureBlock)>(&HcHTTPRequestOperationManager::POST)),
       false},
      {"PUT", plain(&HcHTTPRequestOperationManager::PUT), false},
      {"PATCH", plain(&HcHTTPRequestOperationManager::PATCH), false},
      {"DELETE", plain(&HcHTTPRequestOperationManager::DELETE), true},
      {"HEAD",
       [&](Outcome& outcome) {
         // HEAD's success block takes only the operation, so this case counts successes by hand.
         return manager->HEAD(
             url, parameters,
             [&outcome](const std::shared_ptr<HcHTTPRequestOperation>&) {
               ++outcome.successes;  // the operation alone: no response object
             },
             testing::recordFailure(outcome));
       },
       true},
  };
  for (const auto& c : cases) {
    Outcome outcome;
    auto operation = c.call(outcome);
    // The HTTP method is set on the request before it runs.
    EXPECT_EQ(operation->request().HTTPMethod(), c.method);
    waitFor(outcome);
    EXPECT_EQ(outcome.successes, 1) << c.method;
    const auto seen = server_.lastRequest();
    EXPECT_EQ(seen.method, c.method);
    if (c.inQuery) {
      EXPECT_EQ(seen.target, "/verb?k=v") << c.method;
    } else {
      EXPECT_EQ(seen.target, "/verb") << c.method;
      EXPECT_EQ(seen.body, "k=v") << c.method;
    }
  }
}

// A field name holding a quote, CR and LF is percent-escaped in Content-Disposition, so it can
// neither close the quoted name nor begin a header line of its own.
TEST_F(OperationManagerTest, AMultipartPostArrivesIntactWithEscapedNames) {
  server_.route("POST", "/upload", TestResponse::text(R"({"saved":true})", "application/json"));
  // With the base "/", "upload" resolves to /upload.
  auto manager = std::make_shared<HcHTTPRequestOperationManager>(URL::URLWithString(server_.url("/")));
  const std::string picture(20000, 'p');
  Outcome outcome;
  auto operation = manager->POST(
      "upload", Dictionary::make({{"a", Value("1")}}),
      [&](HcMultipartFormData& form) {
        form.appendPartWithFileData(testing::bytes(picture), "photo\"\r\nX-Evil: 1", "pic.png", "image/png");
        form.appendPartWithFormData(testing::bytes("plain"), "note");
      },
      testing::recordSuccess(outcome), testing::recordFailure(outcome));
  waitFor(outcome);
  ASSERT_EQ(outcome.successes, 1) << (outcome.error ? outcome.error->description() : "");

  // A copy of the multipart stream is read from the start, leaving the request's own stream alone,
  // and it yields the exact bytes expected on the wire.
  const std::string sent = testing::readAll(*testing::multipartBodyOf(operation->request())->copy());
  const auto seen = server_.lastRequest();
  // EXPECT_TRUE on the comparison keeps a failure from printing the whole 20000-byte body.
  EXPECT_TRUE(seen.body == sent);
  EXPECT_EQ(seen.header("Content-Length"), std::to_string(sent.size()));
  // A body with a known length goes out with Content-Length, not chunked.
  EXPECT_FALSE(seen.chunkedBody);
  EXPECT_TRUE(seen.header("Content-Type").value_or("").starts_with("multipart/form-data; boundary=FormPart+"));
  EXPECT_NE(seen.body.find("name=\"photo%22%0D%0AX-Evil: 1\"; filename=\"pic.png\"\r\n"), std::string::npos);
  // Plain parameters become form parts of their own ahead of the appended parts.
  EXPECT_NE(seen.body.find("name=\"a\"\r\n\r\n1\r\n"), std::string::npos);
}

// A part that fails or runs dry mid-upload fails the request: the server
// never gets a body that passes for complete. Sent chunked, the body's
// length is declared nowhere, so only the body stream's own failure stops
// a short body from arriving as a whole one.
TEST_F(OperationManagerTest, AFailingPartFailsTheUpload) {
  // Each part declares 100000 bytes but yields only 3000, so a received body of 100000 bytes or
  // more would mean a short body had been padded to pass as whole.
  server_.route("POST", "/upload", TestResponse::text(R"({"saved":true})", "application/json"));
  struct Case {
    const char* name;
    bool chunked;
    bool streamFails;  // else it ends early without an error
  };
  const Case cases[] = {
      {"length declared, stream fails", false, true},
      {"length declared, stream ends early", false, false},
      {"chunked, stream fails", true, true},
      {"chunked, stream ends early", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t requestsBefore = server_.requestCount();
    auto manager = HcHTTPRequestOperationManager::manager();
    auto request = manager->requestSerializer()->multipartFormRequestWithMethod(
        "POST", server_.url("/upload"), Value(), [&](HcMultipartFormData& form) {
          // The failing stream gives 3000 bytes and then an error; the other gives 3000 bytes and
          // then a plain end of stream.
          std::shared_ptr<platform::InputStream> stream =
              c.streamFails ? std::shared_ptr<platform::InputStream>(std::make_shared<testing::FailingInputStream>(
                                  std::string(3000, 'x'), platform::Error::make("test.disk", 5, "The disk went away.")))
                            : platform::InputStream::inputStreamWithData(platform::Data(3000, 'x'));
          form.appendPartWithInputStream(stream, "file", "big.bin", 100000, "application/octet-stream");
        });
    // Removing Content-Length leaves the body without a declared length, so it goes out chunked.
    if (c.chunked) request.setValue(std::nullopt, "Content-Length");
    Outcome outcome;
    // The operation is built without being enqueued, so it is added to the manager's queue by
    // hand.
    manager->operationQueue()->addOperation(manager->HTTPRequestOperationWithRequest(
        request, testing::recordSuccess(outcome), testing::recordFailure(outcome)));
    waitFor(outcome);
    EXPECT_EQ(outcome.failures, 1);
    const auto seen = server_.requests();
    // Only requests from this case are checked, counted from requestsBefore; the server may have
    // received none or only a cut-off body.
    for (std::size_t i = requestsBefore; i < seen.size(); ++i) EXPECT_LT(seen[i].body.size(), 100000u);
  }
}

TEST_F(OperationManagerTest, OperationsRunToCompletionAfterTheManagerIsDropped) {
  server_.route("GET", "/late", TestResponse::text(kJSONReply, "application/json"));
  Outcome outcome;
  std::weak_ptr<HcHTTPRequestOperationManager> gone;
  {
    auto manager = HcHTTPRequestOperationManager::manager();
    gone = manager;
    for (int i = 0; i < 3; ++i) {
      manager->GET(server_.url("/late"), Value(), testing::recordSuccess(outcome), testing::recordFailure(outcome));
    }
  }
  // Pending operations do not keep their manager alive, yet all three requests still finish and
  // report.
  EXPECT_TRUE(gone.expired());
  ASSERT_TRUE(testing::runUntil([&] { return outcome.calls() == 3; }));
  EXPECT_EQ(outcome.successes, 3);
}

// Text that is not a URL reaches the failure block with an error, not a success, with or without a
// base.
TEST_F(OperationManagerTest, TextsThatAreNoURLsReachTheFailureBlock) {
  auto manager = HcHTTPRequestOperationManager::manager();
  auto based = std::make_shared<HcHTTPRequestOperationManager>(URL::URLWithString(server_.url("/api")));
  struct Case {
    const char* what;
    std::shared_ptr<HcHTTPRequestOperationManager> manager;
    std::string text;
  };
  const std::vector<Case> cases{
      {"blank inside", manager, "http://bad host/x"},
      {"relative without base", manager, "items"},
      {"empty", manager, ""},
      {"NUL and bad UTF-8", based, std::string("a\0b\xFF", 4)},
  };
  for (const auto& c : cases) {
    Outcome outcome;
    c.manager->GET(c.text, Value(), testing::recordSuccess(outcome), testing::recordFailure(outcome));
    waitFor(outcome);
    EXPECT_EQ(outcome.failures, 1) << c.what;
    EXPECT_TRUE(outcome.error) << c.what;
  }
}

TEST_F(OperationManagerTest, OperationsAreConfiguredFromTheManager) {
  auto manager = HcHTTPRequestOperationManager::manager();
  auto queue = platform::DispatchQueue::create("test.completion");
  auto group = platform::DispatchGroup::create();
  manager->setCompletionQueue(queue);
  manager->setCompletionGroup(group);
  manager->setShouldUseCredentialStorage(false);
  // Building an operation copies the manager's serializer, policy, queue, group and credential
  // setting, accepts null blocks, and does not enqueue it.
  auto operation = manager->HTTPRequestOperationWithRequest(platform::URLRequest(URL::URLWithString(server_.url("/"))),
                                                            nullptr, nullptr);
  EXPECT_EQ(operation->responseSerializer(), manager->responseSerializer());
  EXPECT_EQ(operation->securityPolicy(), manager->securityPolicy());
  EXPECT_EQ(operation->completionQueue(), queue);
  EXPECT_EQ(operation->completionGroup(), group);
  EXPECT_FALSE(operation->shouldUseCredentialStorage());
  EXPECT_TRUE(operation->isReady());
  EXPECT_EQ(manager->operationQueue()->operationCount(), 0u);  // not enqueued

  // With a completion queue of its own the blocks run there, not on main.
  server_.route("GET", "/json", TestResponse::text(kJSONReply, "application/json"));
  // Atomics, since the block writes from the custom queue while the main thread polls.
  std::atomic<bool> offMain{false};
  std::atomic<int> calls{0};
  manager->GET(
      server_.url("/json"), Value(),
      [&](const std::shared_ptr<HcHTTPRequestOperation>&, const Value&) {
        offMain = !platform::Thread::isMainThread();
        ++calls;
      },
      nullptr);
  ASSERT_TRUE(testing::runUntil([&] { return calls.load() == 1; }));
  // The completion group is left once the blocks are done, so the wait returns true.
  EXPECT_TRUE(group->wait(10));
  EXPECT_TRUE(offMain);
}

TEST_F(OperationManagerTest, ManagersShareOnlyTheReachabilityManager) {
  // Each manager gets its own queue and serializers but shares the one reachability manager; the
  // defaults are JSON decoding, no base URL, credential storage on and the platform's default
  // concurrency.
  auto first = HcHTTPRequestOperationManager::manager();
  auto second = HcHTTPRequestOperationManager::manager();
  EXPECT_NE(first->operationQueue(), second->operationQueue());
  EXPECT_NE(first->requestSerializer(), second->requestSerializer());
  EXPECT_NE(first->responseSerializer(), second->responseSerializer());
  EXPECT_EQ(first->reachabilityManager(), second->reachabilityManager());
  EXPECT_EQ(first->reachabilityManager(), HcNetworkReachabilityManager::sharedManager());
  EXPECT_TRUE(std::dynamic_pointer_cast<HcJSONResponseSerializer>(first->responseSerializer()));
  EXPECT_FALSE(first->baseURL());
  EXPECT_TRUE(first->shouldUseCredentialStorage());
  EXPECT_EQ(first->operationQueue()->maxConcurrentOperationCount(),
            platform::OperationQueue::kDefaultMaxConcurrentOperationCount);
}

TEST_F(OperationManagerTest, DescribesItselfByBaseURLAndQueue) {
  auto manager = std::make_shared<HcHTTPRequestOperationManager>(URL::URLWithString("http://example.test/api"));
  // The description shows the normalised base URL, trailing slash included, and the queue; a
  // manager without a base prints "(null)".
  EXPECT_TRUE(std::regex_match(manager->description(),
                               std::regex("<HcHTTPRequestOperationManager: 0x[0-9a-f]+, baseURL: "
                                          "http://example.test/api/, operationQueue: .*NSOperationQueue.*>")))
      << manager->description();
  EXPECT_NE(HcHTTPRequestOperationManager::manager()->description().find("baseURL: (null)"), std::string::npos);
}

TEST_F(OperationManagerTest, CopiesAndArchivesKeepTheBaseURLAndSerializers) {
  auto manager = std::make_shared<HcHTTPRequestOperationManager>(URL::URLWithString("http://example.test/api"));
  manager->responseSerializer()->setAcceptableContentTypes(HcHTTPResponseSerializer::ContentTypes{"text/html"});
  manager->requestSerializer()->setValue("yes", "X-Test");
  manager->setShouldUseCredentialStorage(false);

  // A copy resets the accepted content types to the JSON serializer's defaults, while the archive
  // keeps "text/html"; both keep the base URL and the header, return credential storage to true
  // and get a new queue.
  auto copy = manager->copy();
  auto data = platform::KeyedArchiver::archivedDataWithRootObject(Value(manager));
  ASSERT_TRUE(data);
  platform::UnarchiveOptions options;
  // Decoding is restricted to the class names the manager lists for its archive.
  options.allowedClasses = HcHTTPRequestOperationManager::archiveClassNames();
  platform::ErrorRef error;
  auto decoded = platform::KeyedUnarchiver::unarchiveObjectWithData(*data, options, &error)
                     .asObjectOf<HcHTTPRequestOperationManager>();
  ASSERT_TRUE(decoded) << (error ? error->description() : "");

  // The archive keeps the serializers' settings; a copy of a JSON
  // serializer carries only its reading options.
  EXPECT_EQ(decoded->responseSerializer()->acceptableContentTypes(),
            HcHTTPResponseSerializer::ContentTypes{"text/html"});
  EXPECT_EQ(copy->responseSerializer()->acceptableContentTypes(),
            HcJSONResponseSerializer::serializer()->acceptableContentTypes());
  for (const auto& other : {copy, decoded}) {
    EXPECT_EQ(other->baseURL()->absoluteString(), "http://example.test/api/");
    EXPECT_NE(other->responseSerializer(), manager->responseSerializer());
    EXPECT_TRUE(std::dynamic_pointer_cast<HcJSONResponseSerializer>(other->responseSerializer()));
    EXPECT_EQ(other->requestSerializer()->HTTPRequestHeaders()->stringForKey("X-Test"), "yes");
    EXPECT_TRUE(other->shouldUseCredentialStorage());  // not carried: back to the default
    EXPECT_NE(other->operationQueue(), manager->operationQueue());
  }

  // An archive without serializers is refused.
  platform::KeyedArchiver archiver;
  // An archive whose root is a string decodes to no manager.
  archiver.encodeObject(Value("not a manager"), "root");
  auto damaged = archiver.finishEncoding();
  ASSERT_TRUE(damaged);
  EXPECT_FALSE(platform::KeyedUnarchiver::unarchiveObjectWithData(*damaged, options)
                   .asObjectOf<HcHTTPRequestOperationManager>());
}

// The catalogue's road: a fresh manager per request, only "text/html"
// accepted, absolute URLs of the question-bank service, blocks on main.
class CatalogueThroughManagerTest : public testing::StandinTest {};

// A new manager serves each request and is dropped right after GET, and the reply still arrives on
// main as a dictionary with a non-empty data array.
TEST_F(CatalogueThroughManagerTest, SearchAndCategoryListArriveAsDictionariesOnMain) {
  const std::string origin = server().origin();
  struct Case {
    std::string url;
    Value parameters;
    std::string target;
  };
  const std::vector<Case> cases{
      {origin + "/app/SearchByKeyword.ashx", Dictionary::make({{"keyword", Value("会计")}}),
       "/app/SearchByKeyword.ashx?keyword=" + platform::addingPercentEscapes("会计")},
      {origin + "/app/GetClassType.ashx?type=typeOne", Value(), "/app/GetClassType.ashx?type=typeOne"},
  };
  for (const auto& c : cases) {
    Outcome outcome;
    auto manager = HcHTTPRequestOperationManager::manager();
    manager->responseSerializer()->setAcceptableContentTypes(HcHTTPResponseSerializer::ContentTypes{"text/html"});
    manager->GET(c.url, c.parameters, testing::recordSuccess(outcome), testing::recordFailure(outcome));
    manager.reset();  // the screens keep no reference
    ASSERT_TRUE(testing::runUntil([&] { return outcome.calls() > 0; })) << c.url;
    ASSERT_EQ(outcome.successes, 1) << c.url << (outcome.error ? outcome.error->description() : "");
    EXPECT_TRUE(outcome.onMain);
    auto reply = outcome.object.asDictionary();
    ASSERT_TRUE(reply) << c.url;
    ASSERT_TRUE(reply->objectForKey("data").asArray()) << c.url;
    EXPECT_GT(reply->objectForKey("data").asArray()->count(), 0u) << c.url;
    const auto seen = server().requests().all().back();
    EXPECT_EQ(seen.target, c.target);
  }
}

}  // namespace
}  // namespace talvenor
