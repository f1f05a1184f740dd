// Authentication objects made from 401 and 407 answers, and Basic and
// Digest exchanges end to end against the test server, driven the way the
// request engine drives them: read the challenge, make the object, apply
// credentials to the message and send it again.
#include "platform/net/http_authentication.h"

#include <gtest/gtest.h>

#include "platform/foundation/collections.h"
#include "platform/net/http_read_stream.h"
#include "stream_reader.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"

namespace talvenor::platform {
namespace {

using test::AuthParty;
using test::StreamReader;
using test::TestHttpServer;
using test::TestResponse;
using testing::runUntil;

// Builds the dictionary that applyCredentials reads, with the user name and password under their
// keys.
DictionaryRef credentials(const std::string& user, const std::string& password) {
  auto dictionary = Dictionary::make();
  dictionary->setObject(user, kCFHTTPAuthenticationUsername);
  dictionary->setObject(password, kCFHTTPAuthenticationPassword);
  return dictionary;
}

// Sends the message once, directly or through the HTTP proxy on this port
// (0: none), and answers its response message.
HTTPMessageRef exchangeThrough(const HTTPMessageRef& message, int proxyPort) {
  // StreamReader drives the read stream. The proxy is set before open, and the loop runs until the
  // reader reports done. A timeout is recorded as a failure, but the header is still returned.
  StreamReader reader(HTTPReadStream::createForHTTPRequest(message));
  if (proxyPort != 0) reader.stream->setProxy(ProxySettings{ProxySettings::Type::HTTP, "127.0.0.1", proxyPort});
  reader.stream->open();
  EXPECT_TRUE(runUntil([&] { return reader.done(); }));
  return reader.stream->responseHeader();
}

HTTPMessageRef exchange(const HTTPMessageRef& message) { return exchangeThrough(message, 0); }

// The status line repeats the code with the reason "x".
HTTPMessageRef response(int status, std::vector<std::pair<std::string, std::string>> headers) {
  return HTTPMessage::createResponse(status, "HTTP/1.1 " + std::to_string(status) + " x", kHTTPVersion1_1,
                                     std::move(headers));
}

TEST(HTTPAuthenticationTest, ReadsTheChallengeOfAResponse) {
  struct Case {
    const char* name;
    int status;
    std::vector<std::pair<std::string, std::string>> headers;
    bool created;
    std::string method;
    std::string realm;
    bool proxy;
  };
  // In these cases an object is made for a 401 with WWW-Authenticate or a 407 with
  // Proxy-Authenticate carrying Basic or Digest. Digest wins when both are offered, whether in
  // separate headers or in one. NTLM and Negotiate alone give none.
  const Case cases[] = {
      {"basic", 401, {{"WWW-Authenticate", "Basic realm=\"Staff\""}}, true, "Basic", "Staff", false},
      {"digest", 401, {{"WWW-Authenticate", "Digest realm=\"a b\", nonce=\"n1\", qop=\"auth\""}}, true, "Digest",
       "a b", false},
      {"digest preferred", 401,
       {{"WWW-Authenticate", "Basic realm=\"one\""}, {"WWW-Authenticate", "Digest realm=\"two\", nonce=\"n\""}},
       true, "Digest", "two", false},
      {"both in one header", 401, {{"WWW-Authenticate", "Digest realm=\"two\", nonce=\"n\", Basic realm=\"one\""}},
       true, "Digest", "two", false},
      {"proxy", 407, {{"Proxy-Authenticate", "Basic realm=\"gate\""}}, true, "Basic", "gate", true},
      {"ntlm refused", 401, {{"WWW-Authenticate", "NTLM"}}, false, "", "", false},
      {"negotiate refused", 401, {{"WWW-Authenticate", "Negotiate abc=="}}, false, "", "", false},
      {"no challenge", 401, {}, false, "", "", false},
      {"not a challenge status", 200, {{"WWW-Authenticate", "Basic realm=\"x\""}}, false, "", "", false},
      {"proxy header on 401", 401, {{"Proxy-Authenticate", "Basic realm=\"x\""}}, false, "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto authentication = HTTPAuthentication::createFromResponse(*response(c.status, c.headers));
    ASSERT_EQ(authentication != nullptr, c.created);
    if (!authentication) continue;
    EXPECT_EQ(authentication->method(), c.method);
    EXPECT_EQ(authentication->realm(), c.realm);
    EXPECT_EQ(authentication->isProxy(), c.proxy);
    // Every object made here is valid and asks for a user name and password but no account domain.
    EXPECT_TRUE(authentication->isValid());
    EXPECT_TRUE(authentication->requiresUserNameAndPassword());
    EXPECT_FALSE(authentication->requiresAccountDomain());
  }
}

TEST(HTTPAuthenticationTest, BasicAndDigestWorkEndToEnd) {
  struct Case {
    const char* name;
    std::string scheme;
    std::string algorithm;
    AuthParty party;
  };
  const Case cases[] = {
      {"basic", "Basic", "", AuthParty::Server},
      {"digest md5", "Digest", "MD5", AuthParty::Server},
      {"digest sha-256", "Digest", "SHA-256", AuthParty::Server},
      {"proxy basic", "Basic", "", AuthParty::Proxy},
      {"proxy digest", "Digest", "MD5", AuthParty::Proxy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // As a proxy the server sees the absolute URL on the request line.
    const bool viaProxy = c.party == AuthParty::Proxy;
    const std::string origin = viaProxy ? "http://exams.example" : "";
    TestHttpServer server;
    // Through a proxy the route is keyed by the absolute URL, so one handler serves both parties.
    // It accepts only matching credentials and otherwise answers the party's challenge; the
    // password contains a colon and a space.
    server.route("GET", origin + "/private", [&](const test::RecordedRequest& request) {
      bool accepted = c.scheme == "Basic"
                          ? test::carriesBasic(request, "ann", "s3cret: x", c.party)
                          : test::carriesDigest(request, "ann", "s3cret: x", "Staff", "abc123", c.party);
      if (accepted) return TestResponse::text("welcome");
      return c.scheme == "Basic" ? test::basicChallenge("Staff", c.party)
                                 : test::digestChallenge("Staff", "abc123", c.algorithm, c.party);
    });

    // The test server also acts as the proxy, so proxy cases send to its port with a target on
    // another host.
    const int proxyPort = viaProxy ? server.port() : 0;
    auto message = HTTPMessage::createRequest(
        "GET", viaProxy ? origin + "/private?page=2" : server.url("/private?page=2"));
    // The same message is sent twice: applyCredentials adds the header to it in place, and the
    // second send carries it.
    auto challenge = exchangeThrough(message, proxyPort);
    ASSERT_TRUE(challenge);
    EXPECT_EQ(challenge->responseStatusCode(), c.party == AuthParty::Server ? 401 : 407);

    auto authentication = HTTPAuthentication::createFromResponse(*challenge);
    ASSERT_TRUE(authentication);
    EXPECT_EQ(authentication->method(), c.scheme);
    EXPECT_EQ(authentication->realm(), "Staff");
    ASSERT_TRUE(authentication->applyCredentials(*message, *credentials("ann", "s3cret: x")));

    auto answer = exchangeThrough(message, proxyPort);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->responseStatusCode(), 200);
    EXPECT_TRUE(authentication->isValid());
    // Each case has a new server, so two requests mean exactly one challenge and one retry.
    EXPECT_EQ(server.requestCount(), 2u);
  }
}

// The digest uses the wrong password, so the server challenges again. The object then reports
// itself invalid with the HTTP stream domain's bad-password code.
TEST(HTTPAuthenticationTest, RejectedCredentialsMakeTheObjectInvalid) {
  TestHttpServer server;
  server.route("GET", "/private", [](const test::RecordedRequest& request) {
    if (test::carriesDigest(request, "ann", "right", "Staff", "n0")) return TestResponse::text("welcome");
    return test::digestChallenge("Staff", "n0");
  });
  auto message = HTTPMessage::createRequest("GET", server.url("/private"));
  auto authentication = HTTPAuthentication::createFromResponse(*exchange(message));
  ASSERT_TRUE(authentication);
  ASSERT_TRUE(authentication->applyCredentials(*message, *credentials("ann", "wrong")));
  auto answer = exchange(message);
  EXPECT_EQ(answer->responseStatusCode(), 401);

  ErrorRef why;
  EXPECT_FALSE(authentication->isValid(&why));
  ASSERT_TRUE(why);
  EXPECT_EQ(why->domain(), kCFStreamErrorDomainHTTP);
  EXPECT_EQ(why->code(), kCFStreamErrorHTTPAuthenticationBadPassword);

  // A new object from the latest answer, with the right password.
  auto fresh = HTTPAuthentication::createFromResponse(*answer);
  // The message still carries the failed header; the 200 shows that the new credentials take its
  // place.
  ASSERT_TRUE(fresh->applyCredentials(*message, *credentials("ann", "right")));
  EXPECT_EQ(exchange(message)->responseStatusCode(), 200);
}

TEST(HTTPAuthenticationTest, ApplyingNeedsAUserNameAndPassword) {
  auto authentication =
      HTTPAuthentication::createFromResponse(*response(401, {{"WWW-Authenticate", "Basic realm=\"r\""}}));
  auto message = HTTPMessage::createRequest("GET", "http://example.com/");
  auto missing = Dictionary::make();
  missing->setObject("ann", kCFHTTPAuthenticationUsername);
  // A dictionary with only a user name is refused and leaves the message without an Authorization
  // header, while an empty password is accepted.
  EXPECT_FALSE(authentication->applyCredentials(*message, *missing));
  EXPECT_FALSE(message->headerFieldValue("Authorization"));

  EXPECT_TRUE(authentication->applyCredentials(*message, *credentials("ann", "")));
  EXPECT_EQ(message->headerFieldValue("Authorization"), "Basic YW5uOg==");  // "ann:"
}

}  // namespace
}  // namespace talvenor::platform
