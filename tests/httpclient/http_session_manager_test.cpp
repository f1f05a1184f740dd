// The HTTP session manager against the embedded test server: base URLs,
// each verb's method, blocks and started task, failures (validation, bad
// URL texts, relative texts without base), the multipart POST as a
// streamed upload, description, copies and archives.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "httpclient/HcHTTPSessionManager.h"
#include "httpclient/operation_outcome.h"
#include "httpclient/response_test_support.h"
#include "httpclient/session_test_support.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/net/network_errors.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"

namespace talvenor {
namespace {

using platform::Dictionary;
using platform::URL;
using platform::Value;
using test::TestResponse;
using DataTaskRef = HcHTTPSessionManager::DataTaskRef;

// What the success and failure blocks saw.
struct VerbOutcome {
  int successes = 0;
  int failures = 0;
  bool onMain = true;
  Value object;
  platform::ErrorRef error;
  DataTaskRef task;
  int calls() const { return successes + failures; }
  HcHTTPSessionManager::SuccessBlock success() {
    return [this](const DataTaskRef& t, const Value& o) {
      ++successes;
      object = o;
      task = t;
      onMain = onMain && platform::Thread::isMainThread();
    };
  }
  HcHTTPSessionManager::FailureBlock failure() {
    return [this](const DataTaskRef& t, const platform::ErrorRef& e) {
      ++failures;
      error = e;
      task = t;
      onMain = onMain && platform::Thread::isMainThread();
    };
  }
};

class HTTPSessionManagerTest : public testing::SessionManagerTest {
 protected:
  void wait(const VerbOutcome& outcome) {
    ASSERT_TRUE(testing::runUntil([&] { return outcome.calls() > 0; }));
    EXPECT_TRUE(testing::settleMainQueue());
    EXPECT_EQ(outcome.calls(), 1);
  }
  test::TestHttpServer server_;
};

TEST_F(HTTPSessionManagerTest, BaseURLsEndInASlashAndRelativeTextsResolveUnderThem) {
  server_.route("GET", "/api/items", TestResponse::text(R"({"at":"api"})", "application/json"));
  server_.route("GET", "/items", TestResponse::text(R"({"at":"root"})", "application/json"));
  const std::string origin = server_.url("");
  struct Case {
    std::string base;
    std::string normalised;
    std::string text;
    const char* at;
  };
  const std::vector<Case> cases{
      {origin + "/api", origin + "/api/", "items", "api"},
      {origin, origin, "items", "root"},
      {origin + "/api", origin + "/api/", origin + "/items", "root"},
  };
  for (const auto& c : cases) {
    auto manager = keep(HcHTTPSessionManager::managerWithBaseURL(URL::URLWithString(c.base)));
    EXPECT_EQ(manager->baseURL()->absoluteString(), c.normalised);
    VerbOutcome outcome;
    manager->GET(c.text, Value(), outcome.success(), outcome.failure());
    wait(outcome);
    ASSERT_EQ(outcome.successes, 1) << c.base << " " << c.text;
    EXPECT_EQ(outcome.object.asDictionary()->stringForKey("at"), c.at);
  }
}

TEST_F(HTTPSessionManagerTest, EachVerbStartsItsTaskAndCallsItsBlocks) {
  server_.route("*", "/verb", [](const test::RecordedRequest& request) {
    return TestResponse::text(R"({"method":")" + request.method + R"("})", "application/json");
  });
  auto manager = keep(HcHTTPSessionManager::managerWithBaseURL(URL::URLWithString(server_.url("/"))));
  const Value parameters = Dictionary::make({{"k", Value("v")}});
  using Verb = DataTaskRef (HcHTTPSessionManager::*)(std::string_view, const Value&, HcHTTPSessionManager::SuccessBlock,
                                                     HcHTTPSessionManager::FailureBlock);
  struct Case {
    const char* method;
    Verb verb;
    bool inQuery;
  };
  const std::vector<Case> cases{
      {"GET", &HcHTTPSessionManager::GET, true},       {"POST", &HcHTTPSessionManager::POST, false},
      {"PUT", &HcHTTPSessionManager::PUT, false},      {"PATCH", &HcHTTPSessionManager::PATCH, false},
      {"DELETE", &HcHTTPSessionManager::DELETE, true},
  };
  for (const auto& c : cases) {
    VerbOutcome outcome;
    DataTaskRef task = ((*manager).*c.verb)("verb", parameters, outcome.success(), outcome.failure());
    ASSERT_TRUE(task) << c.method;
    EXPECT_NE(task->state(), platform::URLSessionTaskState::Suspended) << c.method;  // started
    wait(outcome);
    EXPECT_EQ(outcome.successes, 1) << c.method;
    EXPECT_TRUE(outcome.onMain);
    EXPECT_EQ(outcome.task, task);
    EXPECT_EQ(outcome.object.asDictionary()->stringForKey("method"), c.method);
    const auto seen = server_.lastRequest();
    EXPECT_EQ(seen.target, c.inQuery ? "/verb?k=v" : "/verb") << c.method;
    EXPECT_EQ(seen.body, c.inQuery ? "" : "k=v") << c.method;
  }

  int headSuccesses = 0;
  VerbOutcome headFailure;
  DataTaskRef head = manager->HEAD(
      "verb", parameters, [&](const DataTaskRef& task) { headSuccesses += task == head ? 1 : 100; },
      headFailure.failure());
  ASSERT_TRUE(testing::runUntil([&] { return headSuccesses > 0; }));
  EXPECT_EQ(headSuccesses, 1);
  EXPECT_EQ(server_.lastRequest().method, "HEAD");
}

TEST_F(HTTPSessionManagerTest, FailuresReachOnlyTheFailureBlock) {
  server_.route("GET", "/missing", TestResponse::errorPage(404));
  server_.route("GET", "/html", TestResponse::text("{}", "text/html"));
  auto manager = keep(HcHTTPSessionManager::manager());
  struct Case {
    const char* what;
    std::string text;
    long code;  // 0: any
  };
  const std::vector<Case> cases{
      {"status refused", server_.url("/missing"), platform::NSURLErrorBadServerResponse},
      {"type refused", server_.url("/html"), platform::NSURLErrorCannotDecodeContentData},
      {"no URL", "http://bad host/", platform::NSURLErrorBadURL},
      {"relative without base", "items", 0},
      {"NUL and bad UTF-8", std::string("a\0b\xFF", 4), platform::NSURLErrorBadURL},
  };
  for (const auto& c : cases) {
    VerbOutcome outcome;
    manager->GET(c.text, Value(), outcome.success(), outcome.failure());
    wait(outcome);
    EXPECT_EQ(outcome.failures, 1) << c.what;
    ASSERT_TRUE(outcome.error) << c.what;
    if (c.code != 0) {
      EXPECT_EQ(outcome.error->code(), c.code) << c.what;
    }
  }
}

TEST_F(HTTPSessionManagerTest, AMultipartPostIsAStreamedUpload) {
  server_.route("POST", "/upload", [](const test::RecordedRequest& request) {
    return TestResponse::text("{\"size\":" + std::to_string(request.body.size()) + "}", "application/json");
  });
  auto manager = keep(HcHTTPSessionManager::manager());
  VerbOutcome outcome;
  DataTaskRef task = manager->POST(
      server_.url("/upload"), Dictionary::make({{"a", Value("1")}}),
      [](HcMultipartFormData& form) { form.appendPartWithFormData(testing::bytes(std::string(5000, 'x')), "big"); },
      outcome.success(), outcome.failure());
  ASSERT_TRUE(task);
  EXPECT_EQ(task->kind(), platform::URLSessionTask::Kind::Upload);
  wait(outcome);
  ASSERT_EQ(outcome.successes, 1);
  const auto seen = server_.lastRequest();
  EXPECT_EQ(std::to_string(seen.body.size()), seen.header("Content-Length").value_or(""));
  EXPECT_EQ(outcome.object.asDictionary()->objectForKey("size").intValue(), static_cast<int>(seen.body.size()));
  EXPECT_NE(seen.body.find(std::string(5000, 'x')), std::string::npos);
}

TEST_F(HTTPSessionManagerTest, DescribesCopiesAndArchivesItself) {
  auto configuration = platform::URLSessionConfiguration::defaultSessionConfiguration();
  configuration.timeoutIntervalForRequest = 9;
  auto manager =
      keep(HcHTTPSessionManager::managerWithBaseURL(URL::URLWithString("http://example.test/api"), configuration));
  manager->requestSerializer()->setValue("yes", "X-Test");
  manager->responseSerializer()->setAcceptableContentTypes(HcHTTPResponseSerializer::ContentTypes{"text/html"});
  EXPECT_TRUE(std::regex_search(manager->description(),
                                std::regex("^<HcHTTPSessionManager: 0x[0-9a-f]+, baseURL: http://example.test/api/, "
                                           "session: .*, operationQueue: .*>$")))
      << manager->description();

  auto copy = std::static_pointer_cast<HcHTTPSessionManager>(keep(manager->copy()));
  auto data = platform::KeyedArchiver::archivedDataWithRootObject(Value(manager));
  ASSERT_TRUE(data);
  platform::UnarchiveOptions options;
  options.allowedClasses = HcHTTPSessionManager::archiveClassNames();
  platform::ErrorRef error;
  auto decoded =
      platform::KeyedUnarchiver::unarchiveObjectWithData(*data, options, &error).asObjectOf<HcHTTPSessionManager>();
  ASSERT_TRUE(decoded) << (error ? error->description() : "");
  keep(decoded);
  EXPECT_EQ(decoded->responseSerializer()->acceptableContentTypes(),
            HcHTTPResponseSerializer::ContentTypes{"text/html"});
  for (const auto& other : {copy, decoded}) {
    EXPECT_EQ(other->baseURL()->absoluteString(), "http://example.test/api/");
    EXPECT_EQ(other->sessionConfiguration().timeoutIntervalForRequest, 9);
    EXPECT_EQ(other->requestSerializer()->HTTPRequestHeaders()->stringForKey("X-Test"), "yes");
    EXPECT_NE(other->requestSerializer(), manager->requestSerializer());
    EXPECT_NE(other->session(), manager->session());
  }
}

}  // namespace
}  // namespace talvenor
