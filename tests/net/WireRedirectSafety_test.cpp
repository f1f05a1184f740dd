// What reaches the place a redirect leads to, against two test servers:
// one origin at 127.0.0.1, another at localhost on a second port. For every
// redirect status and every way a request can hold credentials, the table
// says what the target received: the credentials only within the origin,
// the method and body of the follow-up, and the cookies of the target's
// own host, each once. Then "Location" values the engine must not follow
// blindly, and cookies set for another site.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "net/WireFormDataRequest.h"
#include "net/WireHTTPRequest.h"
#include "net/WireHTTPRequestErrors.h"
#include "net/WireSessionCredentials.h"
#include "platform/foundation/collections.h"
#include "platform/net/http_authentication.h"
#include "platform/net/http_cookie.h"
#include "platform/net/http_cookie_storage.h"
#include "support/http_server/test_http_server.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

namespace fs = std::filesystem;
using platform::URL;
using test::RecordedRequest;
using test::TestHttpServer;
using test::TestResponse;

constexpr const char* kUser = "ann";
constexpr const char* kPassword = "s3cret";
// "Basic " and the Base64 of "ann:s3cret".
constexpr const char* kBasic = "Basic YW5uOnMzY3JldA==";
// A value the engine would never compute itself, so a match at the target can only mean the
// caller's own header was carried over.
constexpr const char* kCallerAuthorization = "Bearer caller-token";

// The four ways a request can hold credentials; each redirect case runs once with each of them.
enum class Credentials { InURL, InSession, PreEmptive, CallerHeader };

// Gives the labels used in SCOPED_TRACE; the final return covers values outside the four
// enumerators.
const char* nameOf(Credentials credentials) {
  switch (credentials) {
    case Credentials::InURL: return "credentials in the URL";
    case Credentials::InSession: return "credentials in the session store";
    case Credentials::PreEmptive: return "pre-emptive Basic";
    case Credentials::CallerHeader: return "caller-set Authorization";
  }
  return "";
}

// Parses a Set-Cookie line as if a response from forURL had sent it, then puts the result in the
// shared store, so later requests to that host pick it up as they would a server-set cookie.
void storeCookie(const std::string& setCookie, const std::string& forURL) {
  const auto url = URL::URLWithString(forURL);
  auto headers = platform::Dictionary::make({{"Set-Cookie", platform::Value(setCookie)}});
  platform::HTTPCookieStorage::sharedHTTPCookieStorage().setCookies(
      platform::HTTPCookie::cookiesWithResponseHeaderFields(*headers, *url), *url, std::nullopt);
}

// Lists the names in a folder; std::filesystem::directory_iterator throws if the folder does not
// exist.
std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// Two servers with different host names and ports. The POST /from route reads status and location
// when each request arrives, so a case only has to set these members before it starts its request.
class WireRedirectSafetyTest : public testing::SandboxTest {
 protected:
  WireRedirectSafetyTest() {
    // The first host answers without credentials with a challenge, as a
    // server that wants them does; with them, it redirects.
    first.route("POST", "/from", [this](const RecordedRequest& seen) {
      // Answering 401 first makes credentials that wait for a challenge (those in the URL) go out
      // on a retry, so one case can post /from twice.
      if (!seen.hasHeader("Authorization")) {
        return TestResponse::errorPage(401).header("WWW-Authenticate", "Basic realm=\"exams\"");
      }
      return TestResponse::redirect(status, location);
    });
    // Both servers echo the method they received as the body, so responseString() shows whether
    // the follow-up became a GET.
    for (TestHttpServer* server : {&first, &second}) {
      server->route("*", "/to", [](const RecordedRequest& seen) { return TestResponse::text(seen.method); });
    }
  }
  // Clears session credentials and cookies so nothing carries into the next test.
  ~WireRedirectSafetyTest() override { resetSession(); }

  static void resetSession() {
    WireHTTPRequest::clearSession();
    platform::HTTPCookieStorage::sharedHTTPCookieStorage().removeAllCookies();
  }

  std::string secondOrigin(const std::string& path) const {
    return "http://localhost:" + std::to_string(second.port()) + path;
  }

  // A feedback-like form: a value and a screenshot, so the body is
  // streamed from a temporary file.
  std::shared_ptr<WireFormDataRequest> formFor(const std::string& url) {
    auto request = WireFormDataRequest::requestWithURL(URL::URLWithString(url));
    request->setPostValue(platform::Value("hello"), "text");
    request->setData(platform::Data{0xFF, 0xD8, 0xFF, 0xE0}, std::string("shot.jpg"), std::string("image/jpeg"),
                     "pic");
    return request;
  }

  TestHttpServer first;
  TestHttpServer second;
  int status = 302;
  std::string location;
};

// 2 origins × 5 statuses × 4 credential kinds = 40 cases, all run through the same fixture and
// servers.
TEST_F(WireRedirectSafetyTest, CredentialsMethodBodyAndCookiesAtTheTarget) {
  struct Case {
    bool sameOrigin;
    int status;
    Credentials credentials;
  };
  std::vector<Case> cases;
  for (bool sameOrigin : {true, false}) {
    for (int code : {301, 302, 303, 307, 308}) {
      for (auto credentials :
           {Credentials::InURL, Credentials::InSession, Credentials::PreEmptive, Credentials::CallerHeader}) {
        cases.push_back({sameOrigin, code, credentials});
      }
    }
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sameOrigin ? "same origin, " : "other origin, ") + std::to_string(c.status) + ", " +
                 nameOf(c.credentials));
    // Each case starts from an empty session and then stores one cookie per host: sid only for
    // first, lid only for second.
    resetSession();
    storeCookie("sid=A; Path=/", first.url("/"));
    storeCookie("lid=B; Path=/", secondOrigin("/"));
    // The servers keep requests from every earlier case, so these counts mark where this case's
    // requests begin.
    const std::size_t firstBefore = first.requestCount();
    const std::size_t secondBefore = second.requestCount();
    status = c.status;
    // "/to" resolves against first's URL; the other value is absolute and points at second.
    location = c.sameOrigin ? "/to" : secondOrigin("/to");

    std::string from = first.url("/from");
    if (c.credentials == Credentials::InURL) {
      // Writes the credentials into the URL as user:password@host:port.
      from = "http://" + std::string(kUser) + ":" + kPassword + "@" + first.hostAndPort() + "/from";
    }
    auto request = formFor(from);
    switch (c.credentials) {
      case Credentials::InURL:
        break;
      case Credentials::InSession: {
        // A session entry for first's /from with the Basic scheme, which the engine can reuse for
        // that URL without being told again.
        auto entry = std::make_shared<WireSessionCredentials>();
        entry->credentials = platform::Dictionary::make(
            {{std::string(platform::kCFHTTPAuthenticationUsername), platform::Value(kUser)},
             {std::string(platform::kCFHTTPAuthenticationPassword), platform::Value(kPassword)}});
        entry->url = URL::URLWithString(first.url("/from"));
        entry->authenticationScheme = "Basic";
        WireHTTPRequest::storeAuthenticationCredentialsInSessionStore(entry);
        break;
      }
      case Credentials::PreEmptive:
        request->setUsername(kUser);
        request->setPassword(kPassword);
        request->setAuthenticationScheme("Basic");
        break;
      case Credentials::CallerHeader:
        request->addRequestHeader("Authorization", kCallerAuthorization);
        break;
    }
    request->startSynchronous();
    // gtest evaluates the message only when the assertion fails, so error() is dereferenced only
    // when it is set.
    ASSERT_FALSE(request->error()) << request->error()->localizedDescription();
    EXPECT_EQ(request->redirectCount(), 1);

    // What the first host saw in this case.
    const auto all = first.requests();
    // Keeps only this case's posts to /from; a 401 followed by a retry gives two of them.
    std::vector<RecordedRequest> posts;
    for (std::size_t i = firstBefore; i < all.size(); ++i) {
      if (all[i].path == "/from") posts.push_back(all[i]);
    }
    ASSERT_FALSE(posts.empty());
    if (c.credentials == Credentials::InURL) {
      // Credentials written in the URL wait for the server to ask.
      EXPECT_FALSE(posts.front().hasHeader("Authorization"));
    }
    // The last post is the one that drew the redirect, so its body and Content-Type are what a 307
    // or 308 follow-up must repeat.
    const RecordedRequest post = posts.back();

    // What the target saw.
    const TestHttpServer& target = c.sameOrigin ? first : second;
    if (!c.sameOrigin) {
      // To another origin exactly one new request arrives, so lastRequest() below is the
      // follow-up.
      ASSERT_EQ(second.requestCount(), secondBefore + 1);
    }
    const RecordedRequest seen = target.lastRequest();
    EXPECT_EQ(seen.path, "/to");

    // 307 and 308 resend the same method and body; 301, 302 and 303 turn the POST into a GET with
    // no body, Content-Length or Content-Type.
    const bool keepsMethod = c.status == 307 || c.status == 308;
    EXPECT_EQ(seen.method, keepsMethod ? "POST" : "GET");
    if (keepsMethod) {
      EXPECT_EQ(seen.body, post.body);
      EXPECT_EQ(seen.header("Content-Type"), post.header("Content-Type"));
    } else {
      EXPECT_EQ(seen.body, "");
      EXPECT_FALSE(seen.hasHeader("Content-Length"));
      EXPECT_FALSE(seen.hasHeader("Content-Type"));
    }

    // Credentials never cross origins. Within the origin, Basic credentials from any source are
    // sent again as kBasic.
    if (!c.sameOrigin) {
      EXPECT_FALSE(seen.hasHeader("Authorization"));
    } else if (c.credentials == Credentials::CallerHeader) {
      // A method change rebuilds the headers; 307 and 308 keep them.
      EXPECT_EQ(seen.header("Authorization"),
                keepsMethod ? std::optional<std::string>(kCallerAuthorization) : std::nullopt);
    } else {
      EXPECT_EQ(seen.header("Authorization"), kBasic);
    }
    // Exact equality shows that only the target host's own cookie went out, and only once: "sid=A"
    // at first, "lid=B" at second.
    EXPECT_EQ(seen.header("Cookie"), c.sameOrigin ? "sid=A" : "lid=B");

    // The temporary body file is gone once the request is over.
    EXPECT_EQ(filesIn(sandbox().temporary()), std::vector<std::string>{});
  }
}

// The credentials are in first's URL. The redirect lands on a 401 at second, and they are not
// offered there, so the request fails with an authentication error after a single request to
// second.
TEST_F(WireRedirectSafetyTest, AChallengeAtTheOtherOriginGetsNoneOfTheFirstOnesCredentials) {
  resetSession();
  status = 302;
  location = secondOrigin("/guarded");
  second.route("GET", "/guarded",
               TestResponse::errorPage(401).header("WWW-Authenticate", "Basic realm=\"exams\""));
  auto request = formFor("http://" + std::string(kUser) + ":" + kPassword + "@" + first.hostAndPort() + "/from");
  request->startSynchronous();
  ASSERT_TRUE(request->error());
  EXPECT_EQ(request->error()->code(), WireAuthenticationErrorType);
  EXPECT_EQ(first.lastRequest().header("Authorization"), kBasic);
  ASSERT_EQ(second.requestCount(), 1u);
  EXPECT_FALSE(second.lastRequest().hasHeader("Authorization"));
}

// Unusable Location values fail with WireUnableToCreateRequestErrorType after one request;
// relative, absolute-path and protocol-relative ones are followed and reach an echoing /to.
TEST_F(WireRedirectSafetyTest, LocationsTheEngineDoesNotFollow) {
  struct Case {
    const char* name;
    std::string location;
    bool followed;
  };
  const std::vector<Case> cases = {
      {"empty", "", false},
      {"blank", "   ", false},
      {"relative", "to", true},
      {"absolute path", "/to", true},
      {"protocol-relative to another host", "//localhost:" + std::to_string(second.port()) + "/to", true},
      {"ftp", "ftp://127.0.0.1/to", false},
      {"file", "file:///etc/passwd", false},
      {"over-long", "/to?" + std::string(9000, 'a'), false},
  };
  // Reads the location member when each request arrives, so each case's value is the one
  // redirected to.
  first.route("GET", "/go", [this](const RecordedRequest&) { return TestResponse::redirect(302, location); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetSession();
    location = c.location;
    // Counted over both servers, because the protocol-relative case lands on second.
    const std::size_t before = first.requestCount() + second.requestCount();
    auto request = WireHTTPRequest::requestWithURL(URL::URLWithString(first.url("/go")));
    request->setUsername(kUser);
    request->setPassword(kPassword);
    request->setAuthenticationScheme("Basic");
    request->startSynchronous();
    const std::size_t sent = first.requestCount() + second.requestCount() - before;
    if (c.followed) {
      ASSERT_FALSE(request->error());
      EXPECT_EQ(sent, 2u);
      EXPECT_EQ(request->responseString(), "GET");
    } else {
      ASSERT_TRUE(request->error());
      EXPECT_EQ(request->error()->code(), WireUnableToCreateRequestErrorType);
      EXPECT_EQ(sent, 1u);  // nothing went anywhere else
    }
  }
  // The protocol-relative redirect left the first host's credentials behind.
  ASSERT_GE(second.requestCount(), 1u);
  EXPECT_FALSE(second.lastRequest().hasHeader("Authorization"));
}

// ping and pong redirect to each other until the limit: the first request plus five followed
// redirects gives 6 requests, three at each host, and the sixth redirect fails.
TEST_F(WireRedirectSafetyTest, ALoopBetweenTwoHostsEndsWithCodeNineAndNoCredentialsCross) {
  first.route("GET", "/ping", [this](const RecordedRequest&) { return TestResponse::redirect(302, secondOrigin("/pong")); });
  second.route("GET", "/pong", [this](const RecordedRequest&) { return TestResponse::redirect(302, first.url("/ping")); });
  auto request = WireHTTPRequest::requestWithURL(URL::URLWithString(first.url("/ping")));
  request->setUsername(kUser);
  request->setPassword(kPassword);
  request->setAuthenticationScheme("Basic");
  request->startSynchronous();
  ASSERT_TRUE(request->error());
  EXPECT_EQ(request->error()->code(), WireTooMuchRedirectionErrorType);
  EXPECT_EQ(first.requestCount() + second.requestCount(), 6u);
  // The first host gets them back from the session each time; the other
  // never.
  for (const auto& seen : first.requests()) EXPECT_EQ(seen.header("Authorization"), kBasic);
  for (const auto& seen : second.requests()) EXPECT_FALSE(seen.hasHeader("Authorization"));
}

TEST_F(WireRedirectSafetyTest, ACookieForAnotherSiteIsNotStoredOrSent) {
  resetSession();
  first.route("GET", "/set", TestResponse::text("ok")
                                 .header("Set-Cookie", "evil=1; Domain=localhost; Path=/")
                                 .header("Set-Cookie", "good=2; Path=/"));
  WireHTTPRequest::requestWithURL(URL::URLWithString(first.url("/set")))->startSynchronous();
  WireHTTPRequest::requestWithURL(URL::URLWithString(secondOrigin("/to")))->startSynchronous();
  // second (localhost) receives no Cookie header, so "evil" was not stored for it.
  EXPECT_FALSE(second.lastRequest().hasHeader("Cookie"));
  WireHTTPRequest::requestWithURL(URL::URLWithString(first.url("/to")))->startSynchronous();
  EXPECT_EQ(first.lastRequest().header("Cookie"), "good=2");
}

}  // namespace
}  // namespace talvenor
