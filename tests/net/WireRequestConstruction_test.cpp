// What a WireHTTPRequest puts on the wire, as the embedded test server saw
// it: the "Cookie" header from the request's list and the shared store,
// the "Range" header of a resumed download, bodies appended from files, and
// the HEAD companion request.
#include <gtest/gtest.h>

#include <fstream>

#include "net/WireCookie.h"
#include "net/WireHTTPRequest.h"
#include "platform/foundation/string_path.h"
#include "platform/net/http_cookie_storage.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

using platform::HTTPCookie;
using platform::HTTPCookieStorage;
using platform::URL;
using test::TestHttpServer;
using test::TestResponse;

// The shared cookie store is emptied before and after each test, so cookies from one test never
// reach another.
class WireRequestConstructionTest : public testing::SandboxTest {
 protected:
  WireRequestConstructionTest() { HTTPCookieStorage::sharedHTTPCookieStorage().removeAllCookies(); }
  ~WireRequestConstructionTest() override { HTTPCookieStorage::sharedHTTPCookieStorage().removeAllCookies(); }

  WireHTTPRequestRef requestFor(const std::string& path) {
    return WireHTTPRequest::requestWithURL(URL::URLWithString(server.url(path)));
  }
  platform::HTTPCookieRef cookie(const std::string& name, const std::string& value) {
    HTTPCookie::Properties properties;
    properties.name = name;
    properties.value = value;
    properties.domain = "127.0.0.1";
    return HTTPCookie::cookieWithProperties(properties);
  }

  TestHttpServer server;
};

TEST_F(WireRequestConstructionTest, TheCookieHeaderListsTheRequestsCookiesInOrder) {
  server.route("GET", "/c", TestResponse::text("ok"));
  struct Case {
    const char* name;
    bool persistence;
    bool stored;
    std::optional<std::string> header;
  };
  const std::vector<Case> cases = {
      {"own cookies only", false, true, "a=1; b=2"},
      {"own cookies, then the store's", true, true, "a=1; b=2; s=9"},
      {"no cookies at all", false, false, std::nullopt},
  };
  // Stored once for all cases; only the case with persistence on sends it, after the request's own
  // cookies.
  HTTPCookieStorage::sharedHTTPCookieStorage().setCookie(cookie("s", "9"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = requestFor("/c");
    request->setUseCookiePersistence(c.persistence);
    if (c.stored) {
      request->requestCookies()->addObject(WireCookie::value(cookie("a", "1")));
      request->requestCookies()->addObject(WireCookie::value(cookie("b", "2")));
    }
    request->startSynchronous();
    // nullopt means no Cookie header was sent at all.
    EXPECT_EQ(server.lastRequest().header("Cookie"), c.header);
  }
}

TEST_F(WireRequestConstructionTest, AResumedDownloadAsksForTheRestWithRange) {
  server.route("GET", "/part", TestResponse::text(std::string(1500, 'r')));
  const std::string temporary = platform::stringByAppendingPathComponent(sandbox().temporary(), "part.download");
  // 1000 bytes already on disk stand for the part already downloaded.
  std::ofstream(temporary, std::ios::binary) << std::string(1000, 'r');

  auto request = requestFor("/part");
  request->setAllowResumeForFileDownloads(true);
  request->setDownloadDestinationPath(platform::stringByAppendingPathComponent(sandbox().temporary(), "part"));
  request->setTemporaryFileDownloadPath(temporary);
  request->startSynchronous();
  EXPECT_EQ(request->partialDownloadSize(), 1000u);
  // The request asks only for bytes from offset 1000 onward, the size of the partial file.
  EXPECT_EQ(server.lastRequest().header("Range"), "bytes=1000-");

  // Without resuming, no Range is sent.
  auto plain = requestFor("/part");
  plain->startSynchronous();
  EXPECT_FALSE(server.lastRequest().hasHeader("Range"));
}

TEST_F(WireRequestConstructionTest, AFileIsAppendedToTheBodyWhole) {
  server.route("POST", "/upload", TestResponse::text("ok"));
  const std::string path = platform::stringByAppendingPathComponent(sandbox().temporary(), "big.bin");
  // Byte i holds i % 251; 251 is prime, so the pattern does not line up with power-of-two buffer
  // sizes, and a dropped or repeated chunk shows up as a mismatch.
  std::string contents(600000, '\0');
  for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i % 251);
  std::ofstream(path, std::ios::binary) << contents;

  // The same body is built once in memory and once streamed from a temporary file.
  for (bool fromDisk : {false, true}) {
    SCOPED_TRACE(fromDisk ? "streamed from a temporary file" : "in memory");
    auto request = requestFor("/upload");
    request->setShouldStreamPostDataFromDisk(fromDisk);
    request->appendPostData(platform::Data{'<'});
    request->appendPostDataFromFile(path);
    request->appendPostData(platform::Data{'>'});
    request->startSynchronous();
    const auto seen = server.lastRequest();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, "<" + contents + ">");
    // 600000 file bytes plus the two markers: 600002.
    EXPECT_EQ(seen.header("Content-Length"), std::to_string(contents.size() + 2));
  }
}

TEST_F(WireRequestConstructionTest, TheHEADCompanionSendsTheMainRequestsHeadersAndLearnsItsLength) {
  server.route("*", "/size", TestResponse::text(std::string(4321, 's')));
  auto main = requestFor("/size");
  main->addRequestHeader("X-Client", "exam");
  main->setTimeOutSeconds(17);
  // The companion copies the main request's headers and timeout and keeps a link back to it.
  auto head = main->HEADRequest();
  EXPECT_EQ(head->requestMethod(), "HEAD");
  EXPECT_EQ(head->mainRequest(), main);
  EXPECT_EQ(head->timeOutSeconds(), 17);

  head->startSynchronous();
  const auto seen = server.lastRequest();
  EXPECT_EQ(seen.method, "HEAD");
  EXPECT_EQ(seen.header("X-Client"), "exam");
  // The 4321-byte Content-Length from the HEAD answer is recorded on the main request.
  EXPECT_EQ(main->contentLength(), 4321u);
}

}  // namespace
}  // namespace talvenor
