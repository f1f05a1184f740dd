// The test server's knobs that other tests lean on, seen through the
// stream layer: byte ranges, keep-alive switched off, stalls released by
// the test, and the requests it records.
#include <gtest/gtest.h>

#include "platform/net/http_read_stream.h"
#include "stream_reader.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"

namespace talvenor::platform {
namespace {

using test::StreamReader;
using test::TestHttpServer;
using test::TestResponse;
using testing::runUntil;

std::unique_ptr<StreamReader> fetch(const std::string& url, const std::string& range = {}) {
  auto message = HTTPMessage::createRequest("GET", url);
  if (!range.empty()) message->setHeaderFieldValue("Range", range);
  auto reader = std::make_unique<StreamReader>(HTTPReadStream::createForHTTPRequest(message));
  reader->stream->setAttemptPersistentConnection(true);
  reader->stream->open();
  EXPECT_TRUE(runUntil([&] { return reader->done(); }));
  return reader;
}

TEST(TestServerKnobsTest, AnswersRangesOrIgnoresThem) {
  TestHttpServer server;
  server.route("GET", "/ranged", TestResponse::text("0123456789"));
  TestResponse ignoring = TestResponse::text("0123456789");
  ignoring.honourRange = false;
  server.route("GET", "/whole", ignoring);
  struct Case {
    const char* path;
    const char* range;
    int status;
    std::string body;
    std::optional<std::string> contentRange;
  };
  const Case cases[] = {
      {"/ranged", "bytes=4-", 206, "456789", "bytes 4-9/10"},
      {"/ranged", "bytes=2-3", 206, "23", "bytes 2-3/10"},
      {"/ranged", "bytes=20-", 416, "", "bytes */10"},
      {"/whole", "bytes=4-", 200, "0123456789", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.range);
    auto reader = fetch(server.url(c.path), c.range);
    auto header = reader->stream->responseHeader();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->responseStatusCode(), c.status);
    EXPECT_EQ(reader->body, c.body);
    EXPECT_EQ(header->headerFieldValue("Content-Range"), c.contentRange);
  }
}

TEST(TestServerKnobsTest, KeepAliveCanBeSwitchedOff) {
  for (bool keepAlive : {true, false}) {
    SCOPED_TRACE(keepAlive);
    TestHttpServer::Options options;
    options.keepAlive = keepAlive;
    TestHttpServer server(options);
    server.route("GET", "/a", TestResponse::text("a"));
    auto first = fetch(server.url("/a"));
    EXPECT_EQ(first->stream->responseHeader()->headerFieldValue("Connection"),
              keepAlive ? std::nullopt : std::optional<std::string>("close"));
    auto second = fetch(server.url("/a"));
    EXPECT_EQ(server.connectionCount(), keepAlive ? 1 : 2);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].connection, keepAlive ? 1 : 2);
  }
}

}  // namespace
}  // namespace talvenor::platform
