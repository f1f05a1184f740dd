// What a WireHTTPRequest does with the test server's answers: the text
// encoding, cookies set by the server, redirects, keep-alive, bodies into
// a destination file (also resumed), and gzip bodies in memory and on disk.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "net/WireHTTPRequest.h"
#include "net/WireHTTPRequestErrors.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/string_path.h"
#include "platform/net/http_cookie_storage.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

using platform::Encoding;
using platform::URL;
using test::TestHttpServer;
using test::TestResponse;

// Reads in binary so the bytes compare exactly with the body sent.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

class WireResponseHandlingTest : public testing::SandboxTest {
 protected:
  WireResponseHandlingTest() { platform::HTTPCookieStorage::sharedHTTPCookieStorage().removeAllCookies(); }
  ~WireResponseHandlingTest() override { platform::HTTPCookieStorage::sharedHTTPCookieStorage().removeAllCookies(); }

  WireHTTPRequestRef requestFor(const std::string& path) {
    return WireHTTPRequest::requestWithURL(URL::URLWithString(server.url(path)));
  }
  // Joins a name onto the sandbox's temporary folder.
  std::string inTemporary(const std::string& name) const {
    return platform::stringByAppendingPathComponent(sandbox().temporary(), name);
  }

  TestHttpServer server;
};

TEST_F(WireResponseHandlingTest, TheTextEncodingComesFromContentType) {
  struct Case {
    const char* contentType;
    std::uint32_t encoding;
  };
  // The charset parameter chooses the encoding; with no charset, ISO Latin-1 is assumed.
  const std::vector<Case> cases = {
      {"text/plain; charset=utf-8", static_cast<std::uint32_t>(Encoding::UTF8)},
      {"text/html; charset=GB18030", static_cast<std::uint32_t>(Encoding::GB18030)},
      {"text/plain", static_cast<std::uint32_t>(Encoding::ISOLatin1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contentType);
    server.route("GET", "/t", TestResponse::text("caf\xC3\xA9", c.contentType));
    auto request = requestFor("/t");
    request->startSynchronous();
    EXPECT_EQ(request->responseStatusCode(), 200);
    EXPECT_EQ(request->responseEncoding(), c.encoding);
  }
  // After the loop, /t answers as in the last case, text/plain with no charset. Each of the two
  // UTF-8 bytes is read as a Latin-1 character and re-encoded: C3 becomes C3 83 and A9 becomes C2
  // A9.
  auto request = requestFor("/t");
  request->startSynchronous();
  EXPECT_EQ(request->responseString(), "caf\xC3\x83\xC2\xA9");  // the UTF-8 bytes read as Latin-1
  EXPECT_EQ(request->responseHeaders()->objectForKey("Content-Type").stringValue(), "text/plain");
}

TEST_F(WireResponseHandlingTest, CookiesTheServerSetsAreStoredAndSentBack) {
  server.route("GET", "/login", TestResponse::text("ok").header("Set-Cookie", "sid=abc; Path=/"));
  server.route("GET", "/next", TestResponse::text("ok"));
  auto login = requestFor("/login");
  login->startSynchronous();
  ASSERT_TRUE(login->responseCookies());
  EXPECT_EQ(login->responseCookies()->count(), 1u);

  requestFor("/next")->startSynchronous();
  EXPECT_EQ(server.lastRequest().header("Cookie"), "sid=abc");

  // Without cookie persistence nothing is stored or sent.
  platform::HTTPCookieStorage::sharedHTTPCookieStorage().removeAllCookies();
  auto quiet = requestFor("/login");
  quiet->setUseCookiePersistence(false);
  quiet->startSynchronous();
  requestFor("/next")->startSynchronous();
  EXPECT_FALSE(server.lastRequest().hasHeader("Cookie"));
}

TEST_F(WireResponseHandlingTest, RedirectsChangeOrKeepTheMethodAsTheStatusSays) {
  server.route("*", "/target", [](const test::RecordedRequest& seen) { return TestResponse::text(seen.method); });
  struct Case {
    int status;
    std::string location;
    std::string method;
    std::string body;
  };
  // 301, 302 and 303 turn the POST into a GET without body or custom headers; 307 keeps all of
  // them. Accept survives every case.
  const std::vector<Case> cases = {
      {301, "/target", "GET", ""},
      {302, "/target", "GET", ""},
      {303, "target", "GET", ""},  // relative to the current URL
      {307, "/target", "POST", "payload"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Registered again on each pass, so /from answers with this case's status.
    server.route("POST", "/from", TestResponse::redirect(c.status, c.location));
    auto request = requestFor("/from");
    request->appendPostData(platform::Data{'p', 'a', 'y', 'l', 'o', 'a', 'd'});
    request->addRequestHeader("X-Custom", "dropped on a method change");
    request->addRequestHeader("Accept", "text/plain");
    bool redirected = false;
    request->setRequestRedirectedBlock([&] { redirected = true; });
    request->startSynchronous();
    ASSERT_FALSE(request->error());
    EXPECT_TRUE(redirected);
    EXPECT_EQ(request->url()->path(), "/target");
    EXPECT_EQ(request->redirectCount(), 1);
    const auto seen = server.lastRequest();
    EXPECT_EQ(seen.path, "/target");
    EXPECT_EQ(seen.method, c.method);
    EXPECT_EQ(seen.body, c.body);
    EXPECT_EQ(seen.header("Accept"), "text/plain");
    // X-Custom survives only when the method is kept, that is, for 307.
    EXPECT_EQ(seen.hasHeader("X-Custom"), c.method == "POST");
    EXPECT_EQ(request->responseString(), c.method);
  }
}

// Following a redirect to itself: the original request plus five followed redirects makes 6
// requests, and the sixth redirect is refused.
TEST_F(WireResponseHandlingTest, TheSixthRedirectFailsWithCodeNine) {
  server.route("GET", "/loop", TestResponse::redirect(302, "/loop"));
  auto request = requestFor("/loop");
  request->startSynchronous();
  ASSERT_TRUE(request->error());
  EXPECT_EQ(request->error()->code(), WireTooMuchRedirectionErrorType);
  EXPECT_EQ(request->error()->localizedDescription(), "The request failed because it redirected too many times");
  EXPECT_EQ(server.requestCount(), 6u);

  // A request told not to redirect keeps the answer.
  auto stay = requestFor("/loop");
  // With redirection off, the 302 is the final answer and no error is set.
  stay->setShouldRedirect(false);
  stay->startSynchronous();
  EXPECT_FALSE(stay->error());
  EXPECT_EQ(stay->responseStatusCode(), 302);
}

// A 70000-byte body is written to disk and moved to the destination; afterwards no body is held in
// memory and the temporary path is cleared.
TEST_F(WireResponseHandlingTest, AResponseGoesToTheDestinationFileThroughATemporaryFile) {
  const std::string body(70000, 'd');
  server.route("GET", "/file", TestResponse::text(body));
  const std::string destination = inTemporary("file.bin");
  auto request = requestFor("/file");
  request->setDownloadDestinationPath(destination);
  request->startSynchronous();
  ASSERT_FALSE(request->error());
  EXPECT_EQ(readFile(destination), body);
  EXPECT_FALSE(request->rawResponseData());
  EXPECT_TRUE(request->temporaryFileDownloadPath().empty());
}

// 8 bytes on disk give "bytes=8-". A 206 appends the last 12 bytes, keeping a partial size of 8; a
// 200 rewrites the whole file and resets the partial size to 0. In both cases the temporary file
// is removed.
TEST_F(WireResponseHandlingTest, AResumedDownloadAppendsTheRangeOrStartsAgain) {
  const std::string body = "0123456789abcdefghij";
  for (bool serverHonoursRange : {true, false}) {
    SCOPED_TRACE(serverHonoursRange ? "206 with Content-Range" : "200, Range ignored");
    TestResponse response = TestResponse::text(body);
    response.honourRange = serverHonoursRange;
    server.route("GET", "/resume", response);
    const std::string temporary = inTemporary("resume.part");
    const std::string destination = inTemporary("resume.bin");
    std::ofstream(temporary, std::ios::binary) << body.substr(0, 8);

    auto request = requestFor("/resume");
    request->setAllowResumeForFileDownloads(true);
    request->setTemporaryFileDownloadPath(temporary);
    request->setDownloadDestinationPath(destination);
    request->startSynchronous();
    ASSERT_FALSE(request->error());
    EXPECT_EQ(server.lastRequest().header("Range"), "bytes=8-");
    EXPECT_EQ(request->responseStatusCode(), serverHonoursRange ? 206 : 200);
    EXPECT_EQ(readFile(destination), body);
    EXPECT_EQ(request->partialDownloadSize(), serverHonoursRange ? 8u : 0u);
    EXPECT_FALSE(platform::FileManager::defaultManager().fileExistsAtPath(temporary));
  }
}

TEST_F(WireResponseHandlingTest, GzipBodiesAreInflatedInMemoryAndToFile) {
  const std::string body(5000, 'g');
  TestResponse response = TestResponse::text(body);
  response.gzip = true;
  server.route("GET", "/z", response);

  auto inMemory = requestFor("/z");
  inMemory->startSynchronous();
  EXPECT_TRUE(inMemory->isResponseCompressed());
  // The raw data stays compressed, smaller than the 5000 bytes it inflates to, while
  // responseString() holds the inflated text.
  EXPECT_LT(inMemory->rawResponseData()->size(), body.size());  // kept as received
  EXPECT_EQ(inMemory->responseString(), body);

  const std::string destination = inTemporary("z.txt");
  auto toFile = requestFor("/z");
  toFile->setDownloadDestinationPath(destination);
  toFile->startSynchronous();
  ASSERT_FALSE(toFile->error());
  EXPECT_EQ(readFile(destination), body);
}

TEST_F(WireResponseHandlingTest, KeepAliveHeadersDecideWhetherTheConnectionIsReused) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> headers;
    bool reused;
    double timeout;
  };
  // max=5 stops reuse and leaves the 60-second default; with no Keep-Alive header the connection
  // is still reused, again with 60 seconds.
  const std::vector<Case> cases = {
      {"timeout 15, max 100", {{"Connection", "keep-alive"}, {"Keep-Alive", "timeout=15, max=100"}}, true, 15},
      {"max 5", {{"Connection", "keep-alive"}, {"Keep-Alive", "timeout=15, max=5"}}, false, 60},
      {"no Keep-Alive header", {}, true, 60},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case, so no connection from an earlier case can be reused.
    TestHttpServer local;
    TestResponse response = TestResponse::text("k");
    for (const auto& [name, value] : c.headers) response.header(name, value);
    const std::string path = "/k" + std::to_string(n++);
    local.route("GET", path, response);
    auto first = WireHTTPRequest::requestWithURL(URL::URLWithString(local.url(path)));
    first->startSynchronous();
    EXPECT_EQ(first->connectionCanBeReused(), c.reused);
    EXPECT_EQ(first->persistentConnectionTimeoutSeconds(), c.timeout);
  }
}

}  // namespace
}  // namespace talvenor
