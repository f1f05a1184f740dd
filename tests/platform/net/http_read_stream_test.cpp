// The stream layer against the embedded test server: body framings, what
// goes on the wire, what the layer leaves to its caller, connection reuse,
// dropped connections, scheduling and errors.
#include "platform/net/http_read_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/net/network_errors.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"
#include "stream_reader.h"

namespace talvenor::platform {
namespace {

using test::RecordedRequest;
using test::StreamReader;
using test::TestHttpServer;
using test::TestResponse;
using testing::runUntil;

// A plain GET with no headers of its own, for tests that only look at the answer.
HTTPReadStreamRef getStream(const std::string& url) {
  return HTTPReadStream::createForHTTPRequest(HTTPMessage::createRequest("GET", url));
}

// Fills the body with a repeating a-to-z pattern, so a lost, doubled or reordered range makes the
// comparison with a fresh bigBody(size) fail.
std::string bigBody(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
  return body;
}

// Every framing must deliver the same bytes and end with EndEncountered, not an error. With
// chunkSize 1000 the chunked case sends 70 chunks of 1000 bytes; the close-delimited cases end
// only when the server closes; the empty case ends on a zero Content-Length.
TEST(HTTPReadStreamTest, ReadsEveryBodyFraming) {
  struct Case {
    const char* name;
    TestResponse::Framing framing;
    const char* version;
    std::size_t size;
  };
  const Case cases[] = {
      {"content length", TestResponse::Framing::ContentLength, "HTTP/1.1", 70000},
      {"chunked", TestResponse::Framing::Chunked, "HTTP/1.1", 70000},
      {"close delimited 1.1", TestResponse::Framing::CloseDelimited, "HTTP/1.1", 70000},
      {"close delimited 1.0", TestResponse::Framing::CloseDelimited, "HTTP/1.0", 5000},
      {"empty", TestResponse::Framing::ContentLength, "HTTP/1.1", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHttpServer server;
    TestResponse response = TestResponse::text(bigBody(c.size));
    response.framing = c.framing;
    response.version = c.version;
    response.chunkSize = 1000;
    server.route("GET", "/body", response);

    StreamReader reader(getStream(server.url("/body")));
    ASSERT_TRUE(reader.stream->open());
    ASSERT_TRUE(runUntil([&] { return reader.done(); }));
    EXPECT_TRUE(reader.ended);
    EXPECT_EQ(reader.body, bigBody(c.size));
    // The reader records any callback that arrives off the main thread; none may.
    EXPECT_FALSE(reader.calledOffMainThread);
    auto header = reader.stream->responseHeader();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->responseStatusCode(), 200);
    // The version reported is the server's, so the 1.0 case must read HTTP/1.0 back.
    EXPECT_EQ(header->version(), c.version);
    EXPECT_EQ(header->headerFieldValue("content-type"), "text/plain; charset=utf-8");
    EXPECT_EQ(reader.stream->status(), StreamStatus::AtEnd);
    EXPECT_EQ(reader.events.back(), StreamEvent::EndEncountered);
  }
}

// The server records each request as received, so the header counts show the layer adds nothing
// beyond Host, plus Content-Length when there is a body.
TEST(HTTPReadStreamTest, SendsOnlyTheRequestLineHostAndCallerHeaders) {
  TestHttpServer server;
  server.route("*", "/echo", TestResponse::text("ok"));

  auto get = HTTPMessage::createRequest("GET", server.url("/echo?x=1"));
  get->setHeaderFieldValue("X-Caller", "one");
  get->setHeaderFieldValue("x-caller", "two");  // replaces, any case
  StreamReader first(HTTPReadStream::createForHTTPRequest(get));
  first.stream->open();
  ASSERT_TRUE(runUntil([&] { return first.done(); }));

  // kHTTPVersion1_0 changes the request line, and the three-byte body makes the layer write
  // Content-Length: 3 itself.
  auto post = HTTPMessage::createRequest("PUT", server.url("/echo"), kHTTPVersion1_0);
  post->setBody(Data{'a', 'b', 'c'});
  StreamReader second(HTTPReadStream::createForHTTPRequest(post));
  second.stream->open();
  ASSERT_TRUE(runUntil([&] { return second.done(); }));

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/echo?x=1");
  ASSERT_EQ(requests[0].headers.size(), 2u);
  EXPECT_EQ(requests[0].header("Host"), server.hostAndPort());
  EXPECT_EQ(requests[0].header("X-Caller"), "two");

  EXPECT_EQ(requests[1].method, "PUT");
  EXPECT_EQ(requests[1].version, "HTTP/1.0");
  EXPECT_EQ(requests[1].body, "abc");
  ASSERT_EQ(requests[1].headers.size(), 2u);
  EXPECT_EQ(requests[1].header("Content-Length"), "3");
}

// The stream hands back each raw exchange: a 302 arrives as the final answer, its Set-Cookie is
// not replayed, a gzip body stays compressed because no Accept-Encoding is sent, and a 401
// challenge ends as a normal response.
TEST(HTTPReadStreamTest, LeavesRedirectsEncodingsCookiesAndChallengesToTheCaller) {
  TestHttpServer server;
  TestResponse redirect = TestResponse::redirect(302, "/elsewhere");
  redirect.header("Set-Cookie", "session=abc; Path=/");
  server.route("GET", "/moved", redirect);
  TestResponse zipped = TestResponse::text("hello hello hello");
  zipped.gzip = true;
  server.route("GET", "/zipped", zipped);
  server.route("GET", "/private", test::basicChallenge("realm"));

  StreamReader moved(getStream(server.url("/moved")));
  moved.stream->open();
  ASSERT_TRUE(runUntil([&] { return moved.done(); }));
  EXPECT_EQ(moved.stream->responseHeader()->responseStatusCode(), 302);
  EXPECT_EQ(moved.stream->responseHeader()->headerFieldValue("Location"), "/elsewhere");

  StreamReader zippedReader(getStream(server.url("/zipped")));
  zippedReader.stream->open();
  ASSERT_TRUE(runUntil([&] { return zippedReader.done(); }));
  ASSERT_GE(zippedReader.body.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(zippedReader.body[0]), 0x1f);  // still gzip
  EXPECT_EQ(static_cast<unsigned char>(zippedReader.body[1]), 0x8b);

  StreamReader challenged(getStream(server.url("/private")));
  challenged.stream->open();
  ASSERT_TRUE(runUntil([&] { return challenged.done(); }));
  EXPECT_EQ(challenged.stream->responseHeader()->responseStatusCode(), 401);

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);  // the redirect was not followed
  for (const auto& request : requests) {
    EXPECT_FALSE(request.hasHeader("Cookie")) << request.path;
    EXPECT_FALSE(request.hasHeader("Accept-Encoding")) << request.path;
    EXPECT_FALSE(request.hasHeader("Authorization")) << request.path;
  }
}

// The server reads into a 64 KiB buffer and stops at the gate after 100 KiB, so most of the 16 MiB
// file (16u << 20 = 16,777,216 bytes) cannot leave until the gate opens. The count seen while
// stalled must be above zero and below the total, showing that it grows as bytes go out.
TEST(HTTPReadStreamTest, StreamsABodyFromAFileAndCountsBytesAsTheyAreSent) {
  test::Gate bodyGate;
  TestHttpServer::Options options;
  options.receiveBufferBytes = 64 * 1024;
  options.bodyGate = &bodyGate;
  options.bodyGateAfterBytes = 100 * 1024;
  TestHttpServer server(options);
  server.route("POST", "/upload", TestResponse::text("stored"));

  const std::size_t total = 16u << 20;
  std::string path = ::testing::TempDir() + "/upload-body.bin";
  {
    std::ofstream file(path, std::ios::binary);
    file << bigBody(total);
  }
  auto message = HTTPMessage::createRequest("POST", server.url("/upload"));
  message->setHeaderFieldValue("Content-Length", std::to_string(total));
  StreamReader reader(HTTPReadStream::createForStreamedHTTPRequest(message, HTTPBodyStream::fromFile(path)));
  reader.stream->open();

  // Waiting for both conditions makes sure the upload has started and is held at the gate before
  // the midway count is taken.
  ASSERT_TRUE(runUntil([&] { return bodyGate.hasWaiters() && reader.stream->requestBytesWrittenCount() > 0; }));
  std::uint64_t midway = reader.stream->requestBytesWrittenCount();
  EXPECT_LT(midway, total);
  bodyGate.open();
  ASSERT_TRUE(runUntil([&] { return reader.done(); }));
  EXPECT_TRUE(reader.ended);
  EXPECT_EQ(reader.stream->requestBytesWrittenCount(), total);
  EXPECT_GT(reader.stream->requestBytesWrittenCount(), midway);
  EXPECT_EQ(server.lastRequest().body.size(), total);
  // Because the caller set Content-Length, the body goes out as-is, not chunked.
  EXPECT_FALSE(server.lastRequest().chunkedBody);
  std::remove(path.c_str());
}

// With no Content-Length the size is unknown up front, so the layer must use chunked transfer
// coding.
TEST(HTTPReadStreamTest, ABodyOfUnknownLengthIsSentChunked) {
  TestHttpServer server;
  server.route("POST", "/upload", TestResponse::text("stored"));
  auto message = HTTPMessage::createRequest("POST", server.url("/upload"));

  class Pieces final : public HTTPBodyStream {
   public:
    // Returns 0 after three pieces to mark the end, and also returns 0 rather than writing a
    // partial piece when the buffer is shorter than five bytes.
    long read(std::uint8_t* buffer, std::size_t maxLength) override {
      if (sent_ == 3 || maxLength < 5) return 0;
      std::memcpy(buffer, "piece", 5);
      ++sent_;
      return 5;
    }

   private:
    int sent_ = 0;
  };
  StreamReader reader(HTTPReadStream::createForStreamedHTTPRequest(message, std::make_shared<Pieces>()));
  reader.stream->open();
  ASSERT_TRUE(runUntil([&] { return reader.done(); }));
  EXPECT_TRUE(server.lastRequest().chunkedBody);
  EXPECT_EQ(server.lastRequest().body, "piecepiecepiece");
}

// Streams that carry the same Tag property and ask for persistence share one connection; a
// different tag, or persistence switched off, makes the server see a second connection.
TEST(HTTPReadStreamTest, StreamsWithTheSameTagReuseOneConnection) {
  struct Case {
    const char* name;
    bool persistent;
    Value secondTag;
    int expectedConnections;
  };
  const Case cases[] = {
      {"same tag", true, Value(1), 1},
      {"other tag", true, Value(2), 2},
      {"not persistent", false, Value(1), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHttpServer server;
    server.route("GET", "/a", TestResponse::text("first"));
    server.route("GET", "/b", TestResponse::text("second"));

    auto first = std::make_unique<StreamReader>(getStream(server.url("/a")));
    first->stream->setAttemptPersistentConnection(c.persistent);
    first->stream->setProperty("Tag", Value(1));
    first->stream->open();
    ASSERT_TRUE(runUntil([&] { return first->done(); }));

    StreamReader second(getStream(server.url("/b")));
    second.stream->setAttemptPersistentConnection(c.persistent);
    second.stream->setProperty("Tag", c.secondTag);
    second.stream->open();
    first.reset();  // the engine closes the old stream after opening the new one
    ASSERT_TRUE(runUntil([&] { return second.done(); }));
    EXPECT_EQ(second.body, "second");
    EXPECT_EQ(server.connectionCount(), c.expectedConnections);
  }
}

// The first exchange leaves a kept connection; the server then drops the second request on it
// before any header. That must come out as connection-lost, be recognised by
// isDroppedConnectionError and leave the stream in the Error state.
TEST(HTTPReadStreamTest, AConnectionDroppedByTheServerSurfacesAsConnectionLost) {
  TestHttpServer server;
  server.route("GET", "/a", TestResponse::text("first"));
  TestResponse dropped;
  dropped.drop = TestResponse::Drop::BeforeHeaders;
  server.route("GET", "/b", dropped);

  StreamReader first(getStream(server.url("/a")));
  first.stream->setAttemptPersistentConnection(true);
  first.stream->open();
  ASSERT_TRUE(runUntil([&] { return first.done(); }));

  StreamReader second(getStream(server.url("/b")));
  second.stream->setAttemptPersistentConnection(true);
  second.stream->open();
  ASSERT_TRUE(runUntil([&] { return second.done(); }));
  ASSERT_TRUE(second.failed);
  auto error = second.stream->error();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), kCFErrorDomainCFNetwork);
  EXPECT_EQ(error->code(), kCFURLErrorNetworkConnectionLost);
  EXPECT_TRUE(isDroppedConnectionError(*error));
  EXPECT_EQ(second.stream->status(), StreamStatus::Error);
}

// Here the kept connection is closed while idle, before the second stream opens. The stream must
// open a fresh connection without reporting anything, hence two connections and a clean end.
TEST(HTTPReadStreamTest, AKeptConnectionClosedWhileIdleIsReplacedQuietly) {
  TestHttpServer server;
  server.route("GET", "/a", TestResponse::text("first"));
  StreamReader first(getStream(server.url("/a")));
  first.stream->setAttemptPersistentConnection(true);
  first.stream->open();
  // Waiting until the server holds an idle connection makes sure the first connection is parked
  // before it is closed.
  ASSERT_TRUE(runUntil([&] { return first.done() && server.hasIdleConnections(); }));
  server.closeIdleConnections();

  StreamReader second(getStream(server.url("/a")));
  second.stream->setAttemptPersistentConnection(true);
  second.stream->open();
  ASSERT_TRUE(runUntil([&] { return second.done(); }));
  EXPECT_TRUE(second.ended);
  EXPECT_EQ(server.connectionCount(), 2);
}

TEST(HTTPReadStreamTest, AnUnscheduledStreamDeliversNothingUntilRescheduled) {
  TestHttpServer server;
  server.route("GET", "/a", TestResponse::text("held back"));
  // Left unscheduled, the stream still reads from the socket but delivers no events.
  StreamReader reader(getStream(server.url("/a")), /*schedule=*/false);
  reader.stream->open();
  // The answer arrives and waits in the stream's buffer.
  ASSERT_TRUE(runUntil([&] { return reader.stream->responseHeader() && reader.stream->hasBytesAvailable(); }));
  // A short run of the loop gives any stray event time to arrive; none may.
  testing::runFor(0.05);
  EXPECT_TRUE(reader.events.empty());

  reader.schedule();
  ASSERT_TRUE(runUntil([&] { return reader.done(); }));
  EXPECT_EQ(reader.body, "held back");

  // Unscheduling mid-body holds the rest back too.
  test::Gate gate;
  TestResponse slow = TestResponse::text(bigBody(50000));
  slow.stallDuringBody = &gate;
  slow.stallAfterBodyBytes = 1000;
  server.route("GET", "/slow", slow);
  StreamReader second(getStream(server.url("/slow")));
  second.stream->open();
  ASSERT_TRUE(runUntil([&] { return second.body.size() == 1000; }));
  second.unschedule();
  std::size_t eventsBefore = second.events.size();
  gate.open();
  // Once the rest has reached the stream's buffer, no new event may be recorded until the stream
  // is scheduled again. After that the whole 50000-byte body must come through in order.
  ASSERT_TRUE(runUntil([&] { return second.stream->hasBytesAvailable(); }));
  testing::runFor(0.05);
  EXPECT_EQ(second.events.size(), eventsBefore);
  second.schedule();
  ASSERT_TRUE(runUntil([&] { return second.done(); }));
  EXPECT_EQ(second.body, bigBody(50000));
}

// Each failure must surface as the platform's error: drops after the header, whether in the body
// or right after it, become connection-lost; a refused connect keeps its POSIX code; an
// unresolvable name becomes host-not-found.
TEST(HTTPReadStreamTest, MapsFailuresToThePlatformsErrors) {
  TestHttpServer server;
  TestResponse midBody = TestResponse::text(bigBody(10000));
  midBody.drop = TestResponse::Drop::MidBody;
  midBody.dropAfterBodyBytes = 100;
  server.route("GET", "/mid", midBody);
  TestResponse afterHeaders = TestResponse::text(bigBody(10000));
  afterHeaders.drop = TestResponse::Drop::AfterHeaders;
  server.route("GET", "/after", afterHeaders);

  // A port nothing listens on: bind one, note it, close it.
  int closedPort;
  {
    TestHttpServer gone;
    closedPort = gone.port();
  }

  struct Case {
    const char* name;
    std::string url;
    std::string domain;
    long code;
  };
  // The .invalid top-level name is reserved and never resolves, so the lookup failure does not
  // depend on the network's DNS.
  const Case cases[] = {
      {"dropped mid-body", server.url("/mid"), std::string(kCFErrorDomainCFNetwork), kCFURLErrorNetworkConnectionLost},
      {"dropped after headers", server.url("/after"), std::string(kCFErrorDomainCFNetwork),
       kCFURLErrorNetworkConnectionLost},
      {"refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/", std::string(NSPOSIXErrorDomain),
       static_cast<long>(PlatformPOSIXError::ConnectionRefused)},
      {"host not found", "http://no-such-host.invalid/", std::string(kCFErrorDomainCFNetwork), kCFHostErrorHostNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StreamReader reader(getStream(c.url));
    reader.stream->open();
    ASSERT_TRUE(runUntil([&] { return reader.done(); }));
    ASSERT_TRUE(reader.failed);
    ASSERT_TRUE(reader.stream->error());
    EXPECT_EQ(reader.stream->error()->domain(), c.domain);
    EXPECT_EQ(reader.stream->error()->code(), c.code);
  }
}

}  // namespace
}  // namespace talvenor::platform

namespace talvenor::platform {
namespace {

// close() on a finished stream leaves its kept connection idle for reuse; only destroying the last
// stream carrying tag 7 releases that connection, which the server then sees closed.
TEST(HTTPReadStreamPoolTest, TheLastStreamOfATagTakesItsIdleConnectionAlong) {
  TestHttpServer server;
  server.route("GET", "/a", TestResponse::text("a"));
  auto reader = std::make_unique<StreamReader>(getStream(server.url("/a")));
  reader->stream->setAttemptPersistentConnection(true);
  reader->stream->setProperty("Tag", Value(7));
  reader->stream->open();
  ASSERT_TRUE(runUntil([&] { return reader->done() && server.hasIdleConnections(); }));
  reader->stream->close();  // a finished exchange: the connection stays
  testing::runFor(0.05);
  EXPECT_TRUE(server.hasIdleConnections());
  reader.reset();  // no stream of the tag is left: the connection goes
  ASSERT_TRUE(runUntil([&] { return !server.hasIdleConnections(); }));
}

}  // namespace
}  // namespace talvenor::platform

namespace talvenor::platform {
namespace {

// HEAD, 204 and 304 answers carry no body even where the route has one, so each stream must end
// right after the header instead of waiting for bytes or a close. One connection serving all three
// shows that.
TEST(HTTPReadStreamBodilessTest, EndsAfterTheHeaderWhenNoBodyFollows) {
  TestHttpServer server;
  server.route("*", "/file", TestResponse::text(std::string(20, 'x')));
  TestResponse noContent;
  noContent.status = 204;
  server.route("GET", "/none", noContent);
  TestResponse notModified = TestResponse::text("ignored");
  notModified.status = 304;
  server.route("GET", "/same", notModified);
  struct Case {
    const char* method;
    const char* path;
    int status;
  };
  const Case cases[] = {{"HEAD", "/file", 200}, {"GET", "/none", 204}, {"GET", "/same", 304}};
  // Each stream is let go only after the next has opened, as the engine
  // does, so the tag's connection stays.
  std::unique_ptr<StreamReader> previous;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto reader = std::make_unique<StreamReader>(
        HTTPReadStream::createForHTTPRequest(HTTPMessage::createRequest(c.method, server.url(c.path))));
    reader->stream->setAttemptPersistentConnection(true);
    reader->stream->open();
    previous.reset();
    ASSERT_TRUE(runUntil([&] { return reader->done(); }));
    EXPECT_TRUE(reader->ended);
    EXPECT_EQ(reader->body, "");
    EXPECT_EQ(reader->stream->responseHeader()->responseStatusCode(), c.status);
    previous = std::move(reader);
  }
  EXPECT_EQ(server.connectionCount(), 1);  // the connection survived every bodiless answer
  // The HEAD ran first on that one connection, so both GETs reused it.
  EXPECT_EQ(server.requests()[0].method, "HEAD");
}

}  // namespace
}  // namespace talvenor::platform
