// Server (401) and proxy (407) challenges against the embedded test server:
// credentials from the request, its URL, the session and the persistent
// store, the delegate and the blocks; retry counts and error codes.
#include <gtest/gtest.h>

#include "net/WireCacheDelegate.h"
#include "net/WireHTTPRequestErrors.h"
#include "net/WireSessionCredentials.h"
#include "platform/net/url_credential_storage.h"
#include "wire_auth_support.h"

namespace talvenor {
namespace {

using test::AuthParty;
using test::errorCode;
using test::guarded;
using test::requestTo;
using test::runUntilComplete;
using test::Scheme;
using test::TestHttpServer;
using test::TestResponse;

using WireAuthenticationTest = test::WireAuthTest;

// Answers the authentication question with the credentials it was given,
// or cancels when it has none.
class AnsweringDelegate final : public WireHTTPRequestDelegate {
 public:
  AnsweringDelegate(std::string user, std::string password) : user_(std::move(user)), password_(std::move(password)) {}
  // Claiming both authentication callbacks routes server and proxy challenges here. Any other
  // selector is answered by answersByDefault.
  bool respondsToSelector(WireSelector selector) const override {
    return selector == WireSelector::authenticationNeededForRequest ||
           selector == WireSelector::proxyAuthenticationNeededForRequest || answersByDefault(selector);
  }
  // Each call is counted. An empty user makes it cancel, so the request fails with the
  // authentication error. Otherwise it sets the credentials and asks the request to retry with
  // them.
  void authenticationNeededForRequest(WireHTTPRequest& request) override {
    ++asked;
    if (user_.empty()) {
      request.cancelAuthentication();
      return;
    }
    request.setUsername(user_);
    request.setPassword(password_);
    request.retryUsingSuppliedCredentials();
  }
  // Unlike the server callback, there is no empty-user check: it always supplies the proxy
  // credentials and retries.
  void proxyAuthenticationNeededForRequest(WireHTTPRequest& request) override {
    ++asked;
    request.setProxyUsername(user_);
    request.setProxyPassword(password_);
    request.retryUsingSuppliedCredentials();
  }
  // Read by tests to check how many times the request asked; stays 0 when stored credentials
  // answered first.
  int asked = 0;

 private:
  std::string user_, password_;
};

// Each case clears the session and uses a fresh server, so credentials stored by an earlier case
// cannot answer this one.
TEST_F(WireAuthenticationTest, ServerChallengesAnsweredFromTheRequestsCredentials) {
  const struct {
    const char* name;
    Scheme scheme;
    const char* password;
    long code;
  } cases[] = {
      {"Basic, right password", Scheme::Basic, "s3cret", 0},
      {"Basic, wrong password", Scheme::Basic, "nope", WireAuthenticationErrorType},
      {"Digest, right password", Scheme::Digest, "s3cret", 0},
      {"Digest, wrong password", Scheme::Digest, "nope", WireAuthenticationErrorType},
  };
  for (const auto& c : cases) {
    WireHTTPRequest::clearSession();
    TestHttpServer server;
    server.route("GET", "/papers", guarded(c.scheme, "ann", "s3cret"));
    auto request = requestTo(server.url("/papers"));
    request->setUsername("ann");
    request->setPassword(c.password);
    request->startAsynchronous();
    ASSERT_TRUE(runUntilComplete(request)) << c.name;

    EXPECT_EQ(errorCode(request), c.code) << c.name;
    EXPECT_EQ(request->authenticationScheme(), test::schemeName(c.scheme)) << c.name;
    EXPECT_EQ(request->authenticationRealm(), test::kRealm) << c.name;
    // One presentation: a rejected one is not repeated.
    EXPECT_EQ(request->authenticationRetryCount(), 1) << c.name;
    // Two exchanges: the first goes out without credentials and draws the challenge, then a single
    // retry carries the credentials.
    EXPECT_EQ(server.requestCount(), 2u) << c.name;
    if (c.code == 0) {
      EXPECT_EQ(request->responseStatusCode(), 200) << c.name;
      EXPECT_EQ(request->responseString(), "ok") << c.name;
    } else {
      EXPECT_EQ(request->error()->localizedDescription(), "Authentication needed") << c.name;
      // A rejected exchange must not leave its credentials in the session store.
      EXPECT_TRUE(WireHTTPRequest::sessionCredentialsStore().empty()) << c.name;
    }
  }
}

// The user and password written in the URL's authority answer the Basic challenge without any
// setter being called.
TEST_F(WireAuthenticationTest, CredentialsWrittenInTheURLAreUsed) {
  TestHttpServer server;
  server.route("GET", "/papers", guarded(Scheme::Basic, "ann", "s3cret"));
  auto request = requestTo("http://ann:s3cret@" + server.hostAndPort() + "/papers");
  request->startAsynchronous();
  ASSERT_TRUE(runUntilComplete(request));
  EXPECT_EQ(errorCode(request), 0);
  EXPECT_EQ(request->responseStatusCode(), 200);
}

// With no credentials, no delegate and no dialog flag, the challenge is final: one exchange, no
// retry, and the authentication error.
TEST_F(WireAuthenticationTest, WithoutCredentialsOrAnyoneToAskTheRequestFailsWithCode3) {
  TestHttpServer server;
  server.route("GET", "/papers", guarded(Scheme::Basic, "ann", "s3cret"));
  auto request = requestTo(server.url("/papers"));
  request->startAsynchronous();
  ASSERT_TRUE(runUntilComplete(request));
  EXPECT_EQ(errorCode(request), WireAuthenticationErrorType);
  EXPECT_EQ(server.requestCount(), 1u);
}

// The first request takes two exchanges and leaves one session entry with the test realm. The
// second request then needs only one exchange, 2 + 1 = 3 in all, and sends the stored Digest
// answer with the stored nonce; the refusing delegate is never asked.
TEST_F(WireAuthenticationTest, SessionCredentialsAreReusedWithoutAskingAndClearSessionForgetsThem) {
  TestHttpServer server;
  server.route("GET", "/papers", guarded(Scheme::Digest, "ann", "s3cret"));
  auto first = requestTo(server.url("/papers"));
  first->setUsername("ann");
  first->setPassword("s3cret");
  first->startAsynchronous();
  ASSERT_TRUE(runUntilComplete(first));
  ASSERT_EQ(errorCode(first), 0);
  ASSERT_EQ(WireHTTPRequest::sessionCredentialsStore().size(), 1u);
  EXPECT_EQ(WireHTTPRequest::sessionCredentialsStore().front()->authenticationRealm, std::string(test::kRealm));

  // The second request has no credentials and a delegate that would refuse:
  // the stored ones go out with the first attempt.
  auto delegate = std::make_shared<AnsweringDelegate>("", "");
  auto second = requestTo(server.url("/papers"));
  second->setDelegate(delegate);
  second->startAsynchronous();
  ASSERT_TRUE(runUntilComplete(second));
  EXPECT_EQ(errorCode(second), 0);
  EXPECT_EQ(delegate->asked, 0);
  EXPECT_EQ(server.requestCount(), 3u);
  EXPECT_TRUE(test::carriesDigest(server.lastRequest(), "ann", "s3cret", test::kRealm, test::kNonce));

  // Once the session is cleared, a request without credentials fails again.
  WireHTTPRequest::clearSession();
  EXPECT_TRUE(WireHTTPRequest::sessionCredentialsStore().empty());
  auto third = requestTo(server.url("/papers"));
  third->startAsynchronous();
  ASSERT_TRUE(runUntilComplete(third));
  EXPECT_EQ(errorCode(third), WireAuthenticationErrorType);
}

// Naming Basic as the scheme before starting makes the credentials go with the first request, so
// the server sees one exchange and never challenges.
TEST_F(WireAuthenticationTest, APreEmptiveBasicExchangeStoresItsCredentialsForTheSession) {
  TestHttpServer server;
  server.route("GET", "/papers", guarded(Scheme::Basic, "ann", "s3cret"));
  auto first = requestTo(server.url("/papers"));
  first->setUsername("ann");
  first->setPassword("s3cret");
  first->setAuthenticationScheme("Basic");
  first->startSynchronous();
  ASSERT_EQ(errorCode(first), 0);
  EXPECT_EQ(server.requestCount(), 1u);  // no challenge: the credentials went first
  const auto store = WireHTTPRequest::sessionCredentialsStore();
  ASSERT_EQ(store.size(), 1u);
  // A pre-emptive entry has no authentication object, only the scheme and the URL it was sent to.
  EXPECT_FALSE(store.front()->authentication);
  EXPECT_EQ(store.front()->authenticationScheme, "Basic");
  EXPECT_EQ(store.front()->url->absoluteString(), server.url("/papers"));

  // A request without credentials now sends them at once; a second
  // exchange does not store the same entry again.
  auto second = requestTo(server.url("/papers"));
  // The second request has no credentials, yet it succeeds in a single exchange (count 2), and the
  // last request carries the Basic header from the stored entry.
  second->startSynchronous();
  ASSERT_EQ(errorCode(second), 0);
  EXPECT_EQ(server.requestCount(), 2u);
  EXPECT_TRUE(test::carriesBasic(server.lastRequest(), "ann", "s3cret"));
  // The copy runs the same exchange as the first request; the store must still hold one entry, so
  // an entry equal to the stored one is not added again.
  first->copyWithZone()->startSynchronous();
  EXPECT_EQ(WireHTTPRequest::sessionCredentialsStore().size(), 1u);
}

// One case has the delegate answer and one has it cancel. Either way it is asked exactly once, and
// only the answer succeeds.
TEST_F(WireAuthenticationTest, TheDelegateSuppliesOrRefusesCredentials) {
  const struct {
    const char* name;
    const char* user;
    long code;
  } cases[] = {
      {"answers", "ann", 0},
      {"cancels", "", WireAuthenticationErrorType},
  };
  for (const auto& c : cases) {
    WireHTTPRequest::clearSession();
    TestHttpServer server;
    server.route("GET", "/papers", guarded(Scheme::Basic, "ann", "s3cret"));
    auto delegate = std::make_shared<AnsweringDelegate>(c.user, "s3cret");
    auto request = requestTo(server.url("/papers"));
    request->setDelegate(delegate);
    request->startAsynchronous();
    ASSERT_TRUE(runUntilComplete(request)) << c.name;
    EXPECT_EQ(errorCode(request), c.code) << c.name;
    EXPECT_EQ(delegate->asked, 1) << c.name;
  }
}

// With no delegate the block is asked. It gets back to the request through a weak pointer, so the
// block stored in the request does not own it; the lock succeeds because the test holds the
// request.
TEST_F(WireAuthenticationTest, TheBlockIsAskedWhenNoDelegateAnswers) {
  TestHttpServer server;
  server.route("GET", "/papers", guarded(Scheme::Digest, "ann", "s3cret"));
  auto request = requestTo(server.url("/papers"));
  int asked = 0;
  std::weak_ptr<WireHTTPRequest> weak = request;
  request->setAuthenticationNeededBlock([&asked, weak] {
    ++asked;
    auto me = weak.lock();
    me->setUsername("ann");
    me->setPassword("s3cret");
    me->retryUsingSuppliedCredentials();
  });
  request->startAsynchronous();
  ASSERT_TRUE(runUntilComplete(request));
  EXPECT_EQ(errorCode(request), 0);
  EXPECT_EQ(asked, 1);
}

// Three exchanges: the first draws the challenge, the retry with "wrong" is rejected, and the
// delegate's answer is accepted. The delegate is asked only after the supplied credentials fail.
TEST_F(WireAuthenticationTest, RejectedCredentialsAskTheDelegateAgain) {
  TestHttpServer server;
  server.route("GET", "/papers", guarded(Scheme::Basic, "ann", "s3cret"));
  auto delegate = std::make_shared<AnsweringDelegate>("ann", "s3cret");
  auto request = requestTo(server.url("/papers"));
  request->setUsername("ann");
  request->setPassword("wrong");
  request->setDelegate(delegate);
  request->startAsynchronous();
  ASSERT_TRUE(runUntilComplete(request));
  EXPECT_EQ(errorCode(request), 0);
  EXPECT_EQ(delegate->asked, 1);
  EXPECT_EQ(server.requestCount(), 3u);
}

// With keychain persistence on, a successful exchange saves the credentials under host, port,
// protocol and realm.
TEST_F(WireAuthenticationTest, KeychainPersistenceSavesAndFindsCredentials) {
  TestHttpServer server;
  server.route("GET", "/papers", guarded(Scheme::Basic, "ann", "s3cret"));
  auto first = requestTo(server.url("/papers"));
  first->setUsername("ann");
  first->setPassword("s3cret");
  first->setUseKeychainPersistence(true);
  first->startAsynchronous();
  ASSERT_TRUE(runUntilComplete(first));
  ASSERT_EQ(errorCode(first), 0);
  auto saved = WireHTTPRequest::savedCredentials("127.0.0.1", server.port(), "http", test::kRealm);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->user(), "ann");

  // Without the session, the persistent store answers.
  WireHTTPRequest::clearSession();
  auto second = requestTo(server.url("/papers"));
  second->setUseKeychainPersistence(true);
  second->startAsynchronous();
  ASSERT_TRUE(runUntilComplete(second));
  EXPECT_EQ(errorCode(second), 0);

  // After removal, the same key finds nothing.
  WireHTTPRequest::removeCredentials("127.0.0.1", server.port(), "http", test::kRealm);
  EXPECT_FALSE(WireHTTPRequest::savedCredentials("127.0.0.1", server.port(), "http", test::kRealm));
}

TEST_F(WireAuthenticationTest, NTLMChallengesAreRefusedByTheNetworkLayer) {
  TestHttpServer server;
  // The challenge names NTLM with no further data. Even with a domain-style username and a
  // password, the request fails with WireInternalErrorWhileApplyingCredentialsType and the text
  // checked below.
  server.route("GET", "/papers", [](const test::RecordedRequest&) {
    return TestResponse::errorPage(401).header("WWW-Authenticate", "NTLM");
  });
  auto request = requestTo(server.url("/papers"));
  request->setUsername("CAMPUS\\ann");
  request->setPassword("s3cret");
  request->startAsynchronous();
  ASSERT_TRUE(runUntilComplete(request));
  EXPECT_EQ(errorCode(request), WireInternalErrorWhileApplyingCredentialsType);
  EXPECT_EQ(request->error()->localizedDescription(), "Failed to get authentication object from response headers");
}

// A second test server acts as the proxy: requests reach it with absolute
// URLs and it demands proxy credentials.
TEST_F(WireAuthenticationTest, ProxyChallengesAnsweredFromTheProxyCredentials) {
  const struct {
    const char* name;
    Scheme scheme;
    const char* password;
    long code;
  } cases[] = {
      {"Basic, right password", Scheme::Basic, "pr0xy", 0},
      {"Basic, wrong password", Scheme::Basic, "nope", WireAuthenticationErrorType},
      {"Digest, right password", Scheme::Digest, "pr0xy", 0},
      {"Digest, wrong password", Scheme::Digest, "nope", WireAuthenticationErrorType},
  };
  for (const auto& c : cases) {
    TestHttpServer proxy;
    // A proxy sees the absolute URL as the request target.
    proxy.route("GET", "http://exams.example/papers", guarded(c.scheme, "gate", "pr0xy", AuthParty::Proxy));
    auto request = requestTo("http://exams.example/papers");
    request->setProxyHost("127.0.0.1");
    request->setProxyPort(proxy.port());
    request->setProxyUsername("gate");
    request->setProxyPassword(c.password);
    // With the proxy dialog off, a rejected proxy password ends in the authentication error
    // instead of a prompt.
    request->setShouldPresentProxyAuthenticationDialog(false);
    request->startAsynchronous();
    ASSERT_TRUE(runUntilComplete(request)) << c.name;
    EXPECT_EQ(errorCode(request), c.code) << c.name;
    EXPECT_EQ(request->proxyAuthenticationScheme(), test::schemeName(c.scheme)) << c.name;
    // As for servers, a proxy exchange takes one retry at most: two requests reach the proxy, and
    // the last has the absolute URL as its target.
    EXPECT_EQ(request->proxyAuthenticationRetryCount(), 1) << c.name;
    ASSERT_EQ(proxy.requestCount(), 2u) << c.name;
    EXPECT_EQ(proxy.lastRequest().target, "http://exams.example/papers") << c.name;
  }
}

// Counts what clearSession asks of the default download cache.
class ClearingCache final : public WireCacheDelegate {
 public:
  // Every member but one is an inert stub, so only the clearing calls leave a record.
  int defaultCachePolicy() const override { return 0; }
  void removeCachedDataForRequest(WireHTTPRequest&) override {}
  bool isCachedDataCurrentForRequest(WireHTTPRequest&) override { return false; }
  bool canUseCachedDataForRequest(WireHTTPRequest&) override { return false; }
  void storeResponseForRequest(WireHTTPRequest&, double) override {}
  platform::DictionaryRef cachedResponseHeadersForURL(const platform::URL&) override { return nullptr; }
  std::optional<platform::Data> cachedResponseDataForURL(const platform::URL&) override { return std::nullopt; }
  std::optional<std::string> pathToCachedResponseDataForURL(const platform::URL&) override { return std::nullopt; }
  std::optional<std::string> pathToCachedResponseHeadersForURL(const platform::URL&) override { return std::nullopt; }
  // Records each storage policy clearSession asks to clear, in call order.
  void clearCachedResponsesForStoragePolicy(int storagePolicy) override { cleared.push_back(storagePolicy); }
  std::vector<int> cleared;
};

// The default cache is swapped in only around clearSession and restored straight after, so later
// tests see the previous one. Exactly one clear is expected, for the session-duration policy.
TEST_F(WireAuthenticationTest, ClearSessionClearsTheSessionResponsesOfTheDefaultCache) {
  auto cache = std::make_shared<ClearingCache>();
  auto previous = WireHTTPRequest::defaultCache();
  WireHTTPRequest::setDefaultCache(cache);
  WireHTTPRequest::clearSession();
  WireHTTPRequest::setDefaultCache(previous);
  EXPECT_EQ(cache->cleared, std::vector<int>{WireCacheForSessionDurationCacheStoragePolicy});
}

TEST_F(WireAuthenticationTest, SessionCookiesAreReplacedByNameDomainAndPath) {
  // Every cookie made here shares name, domain and path and differs only in value.
  auto cookie = [](const std::string& value) {
    platform::HTTPCookie::Properties properties;
    properties.name = "sid";
    properties.value = value;
    properties.domain = "exams.example";
    properties.path = "/";
    return platform::HTTPCookie::cookieWithProperties(properties);
  };
  // The second cookie replaces the first, so one remains and it holds "2"; clearSession then
  // empties the list.
  WireHTTPRequest::addSessionCookie(cookie("1"));
  WireHTTPRequest::addSessionCookie(cookie("2"));
  ASSERT_EQ(WireHTTPRequest::sessionCookies().size(), 1u);
  EXPECT_EQ(WireHTTPRequest::sessionCookies().front()->value(), "2");
  WireHTTPRequest::clearSession();
  EXPECT_TRUE(WireHTTPRequest::sessionCookies().empty());
}

}  // namespace
}  // namespace talvenor
