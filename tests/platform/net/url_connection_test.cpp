// URL loading against the embedded test server: the delegate's callback
// order and thread, redirects, decoding, caching offers, cookies, realm
// and server-trust challenges, time-outs and failures.
#include "platform/net/url_connection.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/foundation/thread.h"

#include "platform/foundation/collections.h"
#include "platform/net/content_decoder.h"
#include "platform/net/http_cookie_storage.h"
#include "platform/net/network_errors.h"
#include "platform/net/network_proxies.h"
#include "platform/net/transfer_engine.h"
#include "platform/net/url_credential_storage.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"

namespace talvenor::platform {
namespace {

using test::TestHttpServer;
using test::TestResponse;
using testing::runUntil;

// Records every callback as a word, and answers challenges as told.
class RecordingDelegate : public URLConnectionDelegate {
 public:
  std::vector<std::string> calls;
  URLResponseRef response;
  std::vector<URLResponseRef> redirectResponses;
  Data body;
  ErrorRef error;
  std::atomic<bool> done{false};
  std::atomic<bool> offThread{false};
  std::thread::id thread = std::this_thread::get_id();
  bool followRedirects = true;

  void note(const std::string& call) {
    if (std::this_thread::get_id() != thread) offThread = true;
    calls.push_back(call);
  }
  std::optional<URLRequest> connectionWillSendRequest(URLConnection&, const URLRequest& request,
                                                      const URLResponseRef& redirectResponse) override {
    note("redirect");
    redirectResponses.push_back(redirectResponse);
    if (!followRedirects) return std::nullopt;
    return request;
  }
  void connectionDidReceiveResponse(URLConnection&, const URLResponseRef& r) override {
    note("response");
    response = r;
  }
  void connectionDidReceiveData(URLConnection&, const Data& data) override {
    if (calls.empty() || calls.back() != "data") note("data");
    body.insert(body.end(), data.begin(), data.end());
  }
  CachedURLResponseRef connectionWillCacheResponse(URLConnection&, const CachedURLResponseRef& proposed) override {
    note("cache");
    cached = proposed;
    return proposed;
  }
  void connectionDidFinishLoading(URLConnection&) override {
    note("finish");
    done = true;
  }
  void connectionDidFailWithError(URLConnection&, const ErrorRef& e) override {
    note("fail");
    error = e;
    done = true;
  }
  std::string text() const { return std::string(body.begin(), body.end()); }
  int status() const {
    auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
    return http ? http->statusCode() : 0;
  }
  CachedURLResponseRef cached;
};

URLRequest requestFor(const std::string& url) { return URLRequest(URL::URLWithString(url)); }

std::shared_ptr<RecordingDelegate> load(const URLRequest& request,
                                        std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>()) {
  auto connection = URLConnection::create(request, delegate);
  EXPECT_TRUE(connection);
  EXPECT_TRUE(runUntil([&] { return delegate->done.load(); }));
  return delegate;
}

TEST(URLConnectionTest, CallsTheDelegateInOrderOnTheSchedulingThread) {
  TestHttpServer server;
  TestResponse page = TestResponse::text(std::string(200000, 'x'), "text/html; charset=UTF-8");
  page.framing = TestResponse::Framing::Chunked;
  server.route("GET", "/page", page);
  auto delegate = load(requestFor(server.url("/page")));
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"response", "data", "cache", "finish"}));
  EXPECT_FALSE(delegate->offThread);
  EXPECT_EQ(delegate->body.size(), 200000u);
  EXPECT_EQ(delegate->status(), 200);
  EXPECT_EQ(delegate->response->MIMEType(), "text/html");
  EXPECT_EQ(delegate->response->textEncodingName(), "utf-8");
  EXPECT_EQ(delegate->response->expectedContentLength(), -1);
  ASSERT_TRUE(delegate->cached);
  EXPECT_EQ(delegate->cached->data().size(), 200000u);
}

TEST(URLConnectionTest, OffersEveryNetworkResponseForCaching) {
  TestHttpServer server;
  server.route("GET", "/missing", TestResponse::errorPage(404));
  server.route("GET", "/empty", TestResponse::text(""));
  for (const char* path : {"/missing", "/empty"}) {
    SCOPED_TRACE(path);
    auto delegate = load(requestFor(server.url(path)));
    EXPECT_EQ(delegate->calls.back(), "finish");
    EXPECT_NE(std::find(delegate->calls.begin(), delegate->calls.end(), "cache"), delegate->calls.end());
  }
}

TEST(URLConnectionTest, FollowsRedirects) {
  struct Case {
    const char* name;
    int status;
    std::string method;
    std::string location;
    std::string expectedMethod;
    bool bodyKept;
  };
  const Case cases[] = {
      {"301 get", 301, "GET", "/final", "GET", false},
      {"302 post", 302, "POST", "/final", "GET", false},
      {"303 put", 303, "PUT", "/final", "GET", false},
      {"307 post", 307, "POST", "/final", "POST", true},
      {"relative location", 302, "GET", "final", "GET", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHttpServer server;
    server.route("*", "/dir/start", TestResponse::redirect(c.status, c.location));
    server.route("*", "/final", TestResponse::text("arrived"));
    server.route("*", "/dir/final", TestResponse::text("arrived"));
    URLRequest request = requestFor(server.url("/dir/start"));
    request.setHTTPMethod(c.method);
    if (c.method != "GET") request.setHTTPBody(Data{'k', '=', 'v'});
    auto delegate = load(request);
    EXPECT_EQ(delegate->text(), "arrived");
    EXPECT_EQ(delegate->calls.front(), "redirect");
    ASSERT_EQ(delegate->redirectResponses.size(), 1u);
    auto redirect = std::dynamic_pointer_cast<const HTTPURLResponse>(delegate->redirectResponses[0]);
    EXPECT_EQ(redirect->statusCode(), c.status);
    auto last = server.lastRequest();
    EXPECT_EQ(last.method, c.expectedMethod);
    EXPECT_EQ(last.body, c.bodyKept ? "k=v" : "");
    EXPECT_EQ(delegate->response->url().absoluteString(), server.url(c.location[0] == '/' ? c.location : "/dir/" + c.location));
  }
}

TEST(URLConnectionTest, ARefusedRedirectDeliversTheRedirectResponse) {
  TestHttpServer server;
  server.route("GET", "/start", TestResponse::redirect(302, "/final"));
  auto delegate = std::make_shared<RecordingDelegate>();
  delegate->followRedirects = false;
  load(requestFor(server.url("/start")), delegate);
  EXPECT_EQ(delegate->status(), 302);
  EXPECT_EQ(delegate->text(), "moved");
  EXPECT_EQ(server.requestCount(), 1u);
}

TEST(URLConnectionTest, DecodesGzipBodies) {
  TestHttpServer server;
  TestResponse zipped = TestResponse::text(std::string(50000, 'z'));
  zipped.gzip = true;
  server.route("GET", "/zipped", zipped);
  auto delegate = load(requestFor(server.url("/zipped")));
  EXPECT_EQ(delegate->text(), std::string(50000, 'z'));
  EXPECT_EQ(server.lastRequest().header("Accept-Encoding"), "gzip, deflate");
}

// gzip of `length` zero bytes, made a mebibyte at a time: a small body
// that decodes to a huge one.
std::string gzippedZeros(std::size_t length) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
  const std::string zeros(std::size_t{1} << 20, '\0');
  std::string out;
  char buffer[65536];
  std::size_t left = length;
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    const std::size_t piece = std::min(left, zeros.size());
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(piece);
    left -= piece;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      result = deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  return out;
}

// Counts the body instead of keeping it.
class CountingDelegate final : public RecordingDelegate {
 public:
  std::uint64_t received = 0;
  void connectionDidReceiveData(URLConnection&, const Data& data) override { received += data.size(); }
};

TEST(URLConnectionTest, AGzipBodyDecodesToAtMostTheCap) {
  TestHttpServer server;
  constexpr std::uint64_t kCap = ContentDecoder::kDefaultMaximumDecodedLength;
  TestResponse bomb = TestResponse::text(gzippedZeros(kCap + (1 << 20)), "application/octet-stream");
  bomb.header("Content-Encoding", "gzip");
  server.route("GET", "/bomb", bomb);
  auto delegate = std::make_shared<CountingDelegate>();
  load(requestFor(server.url("/bomb")), delegate);
  ASSERT_TRUE(delegate->error);
  EXPECT_EQ(delegate->error->code(), NSURLErrorCannotDecodeContentData);
  EXPECT_LE(delegate->received, kCap);
  EXPECT_EQ(std::count(delegate->calls.begin(), delegate->calls.end(), "cache"), 0);

  // The decoder itself, at a small maximum: exactly the maximum decodes.
  const std::string coded = gzippedZeros(1000);
  for (const auto& [maximum, decodes] : {std::pair{std::uint64_t{1000}, true}, std::pair{std::uint64_t{999}, false}}) {
    SCOPED_TRACE(maximum);
    auto decoder = ContentDecoder::create("gzip", maximum);
    ASSERT_TRUE(decoder);
    Data out;
    EXPECT_EQ(decoder->decode(reinterpret_cast<const std::uint8_t*>(coded.data()), coded.size(), out), decodes);
    EXPECT_LE(out.size(), maximum);
  }
}

TEST(URLConnectionTest, ABodyTooLargeForACacheIsNotKeptOrOffered) {
  TestHttpServer server;
  server.route("GET", "/large", TestResponse::text(std::string((std::size_t{16} << 20) + 1, 'l')));
  server.route("GET", "/fits", TestResponse::text(std::string(std::size_t{16} << 20, 'f')));
  auto large = std::make_shared<CountingDelegate>();
  load(requestFor(server.url("/large")), large);
  EXPECT_EQ(large->calls, (std::vector<std::string>{"response", "finish"}));
  EXPECT_EQ(large->received, (std::uint64_t{16} << 20) + 1);
  auto fits = std::make_shared<CountingDelegate>();
  load(requestFor(server.url("/fits")), fits);
  EXPECT_EQ(fits->calls, (std::vector<std::string>{"response", "cache", "finish"}));
  ASSERT_TRUE(fits->cached);
  EXPECT_EQ(fits->cached->data().size(), std::size_t{16} << 20);
}

TEST(URLConnectionTest, StoresCookiesAndSendsThemBack) {
  HTTPCookieStorage::sharedHTTPCookieStorage().removeAllCookies();
  TestHttpServer server;
  TestResponse setting = TestResponse::text("set");
  setting.header("Set-Cookie", "session=abc123; Path=/");
  setting.header("Set-Cookie", "theme=dark; Path=/account");
  server.route("GET", "/login", setting);
  server.route("GET", "/account/home", TestResponse::text("home"));
  server.route("GET", "/other", TestResponse::text("other"));

  load(requestFor(server.url("/login")));
  auto stored = HTTPCookieStorage::sharedHTTPCookieStorage().cookiesForURL(*URL::URLWithString(server.url("/account/home")));
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]->name(), "theme");  // longer path first

  load(requestFor(server.url("/account/home")));
  EXPECT_EQ(server.lastRequest().header("Cookie"), "theme=dark; session=abc123");
  load(requestFor(server.url("/other")));
  EXPECT_EQ(server.lastRequest().header("Cookie"), "session=abc123");

  URLRequest withoutCookies = requestFor(server.url("/other"));
  withoutCookies.setHTTPShouldHandleCookies(false);
  load(withoutCookies);
  EXPECT_FALSE(server.lastRequest().hasHeader("Cookie"));
  HTTPCookieStorage::sharedHTTPCookieStorage().removeAllCookies();
}

// Answers realm challenges with a credential, or cancels.
class CredentialDelegate final : public RecordingDelegate {
 public:
  URLCredentialRef credential;
  std::vector<long> failureCounts;
  std::vector<std::string> methods;
  void connectionWillSendRequestForAuthenticationChallenge(URLConnection&,
                                                           const URLAuthenticationChallenge& challenge) override {
    note("challenge");
    failureCounts.push_back(challenge.previousFailureCount());
    methods.push_back(challenge.protectionSpace().authenticationMethod());
    if (credential && challenge.previousFailureCount() == 0) {
      challenge.sender()->useCredential(credential, challenge);
    } else {
      challenge.sender()->cancelAuthenticationChallenge(challenge);
    }
  }
};

TEST(URLConnectionTest, AnswersBasicAndDigestChallenges) {
  struct Case {
    const char* name;
    bool digest;
    std::string password;
    bool succeeds;
  };
  const Case cases[] = {
      {"basic", false, "pw", true},
      {"digest", true, "pw", true},
      {"basic, wrong password", false, "nope", false},
      {"digest, wrong password", true, "nope", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHttpServer server;
    server.route("GET", "/private", [&](const test::RecordedRequest& request) {
      bool ok = c.digest ? test::carriesDigest(request, "ann", "pw", "Staff", "n-1")
                         : test::carriesBasic(request, "ann", "pw");
      if (ok) return TestResponse::text("welcome");
      return c.digest ? test::digestChallenge("Staff", "n-1") : test::basicChallenge("Staff");
    });
    auto delegate = std::make_shared<CredentialDelegate>();
    delegate->credential = URLCredential::credentialWithUser("ann", c.password, URLCredentialPersistence::None);
    load(requestFor(server.url("/private")), delegate);
    if (c.succeeds) {
      EXPECT_EQ(delegate->text(), "welcome");
      EXPECT_EQ(delegate->failureCounts, std::vector<long>{0});
      EXPECT_EQ(delegate->methods[0], c.digest ? NSURLAuthenticationMethodHTTPDigest : NSURLAuthenticationMethodHTTPBasic);
    } else {
      ASSERT_TRUE(delegate->error);
      EXPECT_EQ(delegate->error->code(), NSURLErrorUserCancelledAuthentication);
      EXPECT_EQ(delegate->failureCounts, (std::vector<long>{0, 1}));
    }
  }
}

TEST(URLConnectionTest, UsesAStoredCredentialAndDeliversTheChallengeWhenThereIsNone) {
  TestHttpServer server;
  server.route("GET", "/private", [](const test::RecordedRequest& request) {
    if (test::carriesBasic(request, "bob", "pw")) return TestResponse::text("welcome");
    return test::basicChallenge("Vault");
  });
  // Without any credential the 401 page itself is the response.
  auto plain = load(requestFor(server.url("/private")));
  EXPECT_EQ(plain->status(), 401);

  URLProtectionSpace space("127.0.0.1", server.port(), "http", std::string("Vault"),
                           std::string(NSURLAuthenticationMethodHTTPBasic));
  auto credential = URLCredential::credentialWithUser("bob", "pw", URLCredentialPersistence::ForSession);
  URLCredentialStorage::sharedCredentialStorage().setDefaultCredential(credential, space);
  auto stored = load(requestFor(server.url("/private")));
  EXPECT_EQ(stored->text(), "welcome");
  URLCredentialStorage::sharedCredentialStorage().removeCredential(credential, space);
}

// Decides server trust with a given anchor, or refuses it.
class TrustDelegate final : public RecordingDelegate {
 public:
  std::optional<Data> anchor;
  bool refuse = false;
  std::vector<Data> chain;
  std::string host;
  void connectionWillSendRequestForAuthenticationChallenge(URLConnection&,
                                                           const URLAuthenticationChallenge& challenge) override {
    note("challenge");
    const auto& space = challenge.protectionSpace();
    ASSERT_EQ(space.authenticationMethod(), NSURLAuthenticationMethodServerTrust);
    auto trust = space.serverTrust();
    ASSERT_TRUE(trust);
    host = space.host();
    for (long i = 0; i < trust->certificateCount(); ++i) chain.push_back(trust->certificateAtIndex(i)->data());
    if (refuse) {
      challenge.sender()->cancelAuthenticationChallenge(challenge);
      return;
    }
    if (anchor) trust->setAnchorCertificates({Certificate::createWithData(*anchor)});
    TrustResultType result;
    trust->evaluate(&result);
    if (result == TrustResultType::Unspecified || result == TrustResultType::Proceed) {
      challenge.sender()->useCredential(URLCredential::credentialForTrust(trust), challenge);
    } else {
      challenge.sender()->cancelAuthenticationChallenge(challenge);
    }
  }
};

TEST(URLConnectionTest, PutsTheServersTrustBeforeTheDelegate) {
  auto certificate = test::TestCertificate::makeSelfSigned();
  TestHttpServer::Options options;
  options.tlsCertificate = certificate;
  TestHttpServer server(options);
  server.route("GET", "/secure", TestResponse::text("secret"));

  struct Case {
    const char* name;
    bool giveAnchor;
    bool refuse;
    bool succeeds;
  };
  const Case cases[] = {
      {"anchor given", true, false, true},
      {"no anchor", false, false, false},
      {"refused", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t requestsBefore = server.requestCount();
    auto delegate = std::make_shared<TrustDelegate>();
    if (c.giveAnchor) delegate->anchor = certificate->certificateDER();
    delegate->refuse = c.refuse;
    load(requestFor(server.url("/secure")), delegate);
    EXPECT_EQ(delegate->calls.front(), "challenge");
    ASSERT_EQ(delegate->chain.size(), 1u);
    EXPECT_EQ(delegate->chain[0], certificate->certificateDER());
    EXPECT_EQ(delegate->host, "127.0.0.1");
    if (c.succeeds) {
      EXPECT_EQ(delegate->text(), "secret");
      EXPECT_EQ(server.requestCount(), requestsBefore + 1);
    } else {
      ASSERT_TRUE(delegate->error);
      EXPECT_EQ(delegate->error->domain(), NSURLErrorDomain);
      EXPECT_EQ(delegate->error->code(), NSURLErrorUserCancelledAuthentication);
      EXPECT_EQ(server.requestCount(), requestsBefore);  // nothing was sent to the refused server
    }
  }
}

TEST(URLConnectionTest, ASelfSignedServerFailsUnderTheDefaultHandling) {
  TestHttpServer::Options options;
  options.tlsCertificate = test::TestCertificate::makeSelfSigned();
  TestHttpServer server(options);
  server.route("GET", "/secure", TestResponse::text("secret"));
  auto delegate = load(requestFor(server.url("/secure")));
  ASSERT_TRUE(delegate->error);
  EXPECT_EQ(delegate->error->code(), NSURLErrorServerCertificateUntrusted);
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST(URLConnectionTest, FailsWithTheURLErrors) {
  test::Gate never;
  TestHttpServer server;
  TestResponse stalled = TestResponse::text("late");
  stalled.stallBeforeHeaders = &never;
  server.route("GET", "/stalled", stalled);
  int closedPort;
  {
    TestHttpServer gone;
    closedPort = gone.port();
  }
  struct Case {
    const char* name;
    std::string url;
    double timeout;
    long code;
  };
  const Case cases[] = {
      {"time-out", server.url("/stalled"), 0.3, NSURLErrorTimedOut},
      {"refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/", 60, NSURLErrorCannotConnectToHost},
      {"unknown host", "http://no-such-host.invalid/", 60, NSURLErrorCannotFindHost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    URLRequest request = requestFor(c.url);
    request.setTimeoutInterval(c.timeout);
    auto delegate = load(request);
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->domain(), NSURLErrorDomain);
    EXPECT_EQ(delegate->error->code(), c.code);
    EXPECT_EQ(delegate->error->userInfo()->stringForKey(NSURLErrorFailingURLErrorKey), c.url);
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"fail"});
  }
  never.open();
}

TEST(URLConnectionTest, ACancelledConnectionCallsNothingMore) {
  test::Gate gate;
  TestHttpServer server;
  TestResponse slow = TestResponse::text("slow");
  slow.stallBeforeHeaders = &gate;
  server.route("GET", "/slow", slow);
  auto delegate = std::make_shared<RecordingDelegate>();
  auto connection = URLConnection::create(requestFor(server.url("/slow")), delegate);
  ASSERT_TRUE(runUntil([&] { return gate.hasWaiters(); }));
  connection->cancel();
  gate.open();
  testing::runFor(0.1);
  EXPECT_TRUE(delegate->calls.empty());
}

TEST(URLConnectionTest, LoadsSynchronouslyAndReportsUploadProgress) {
  TestHttpServer server;
  server.route("POST", "/echo", [](const test::RecordedRequest& request) { return TestResponse::text(request.body); });
  URLRequest request = requestFor(server.url("/echo"));
  request.setHTTPMethod("POST");
  request.setHTTPBody(Data(300000, 'q'));
  URLResponseRef response;
  ErrorRef error;
  Data body = URLConnection::sendSynchronousRequest(request, &response, &error);
  EXPECT_FALSE(error);
  EXPECT_EQ(body.size(), 300000u);
  EXPECT_EQ(server.lastRequest().header("Content-Type"), "application/x-www-form-urlencoded");

  class Progress final : public RecordingDelegate {
   public:
    long long lastTotal = 0;
    long long expected = 0;
    void connectionDidSendBodyData(URLConnection&, long long, long long total, long long totalExpected) override {
      lastTotal = total;
      expected = totalExpected;
    }
  };
  auto progress = std::make_shared<Progress>();
  load(request, progress);
  EXPECT_EQ(progress->lastTotal, 300000);
  EXPECT_EQ(progress->expected, 300000);
}

TEST(URLConnectionTest, RefusesWhatItCannotLoad) {
  EXPECT_FALSE(URLConnection::create(URLRequest(), std::make_shared<RecordingDelegate>()));
  EXPECT_FALSE(URLConnection::create(requestFor("ftp://example.com/file"), std::make_shared<RecordingDelegate>()));
  EXPECT_TRUE(URLConnection::canHandleRequest(requestFor("https://example.com/")));
}

}  // namespace
}  // namespace talvenor::platform

namespace talvenor::platform {
namespace {

// A connection scheduled on another thread's loop, in the common modes,
// as a network thread schedules its connections: every callback runs on
// that thread.
TEST(URLConnectionThreadTest, CallsBackOnTheLoopItIsScheduledOn) {
  TestHttpServer server;
  server.route("GET", "/page", TestResponse::text("from afar"));
  auto delegate = std::make_shared<RecordingDelegate>();
  // Shared with the thread, which may look at it after this test returns.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<URLConnection> connection;
  auto network = Thread::detachNewThread("network", [stop] {
    auto loop = RunLoop::current();
    auto keepAlive = RunLoopSource::create();
    loop->addSource(keepAlive, kDefaultRunLoopMode);
    while (!*stop) loop->runMode(kDefaultRunLoopMode, Date::distantFuture());
    keepAlive->invalidate();
  });
  performOnThread(
      network,
      [&] {
        delegate->thread = std::this_thread::get_id();
        connection = URLConnection::create(URLRequest(URL::URLWithString(server.url("/page"))), delegate, false);
        connection->scheduleInRunLoop(RunLoop::current(), kRunLoopCommonModes);
        connection->start();
      },
      true);
  ASSERT_TRUE(runUntil([&] { return delegate->done.load(); }));
  EXPECT_FALSE(delegate->offThread);
  EXPECT_EQ(delegate->text(), "from afar");
  *stop = true;
  performOnThread(network, [&] { connection.reset(); RunLoop::current()->stop(); }, true);
  ASSERT_TRUE(runUntil([&] { return network->isFinished(); }));
}

}  // namespace
}  // namespace talvenor::platform

namespace talvenor::platform {
namespace {

TEST(URLConnectionProxyTest, GoesThroughTheSystemsProxy) {
  TestHttpServer proxy;
  proxy.route("GET", "http://origin.invalid/page", TestResponse::text("proxied"));
  setSystemProxySettings(proxySettingsFromEnvironment(proxy.hostAndPort(), "", ""));
  auto delegate = load(requestFor("http://origin.invalid/page"));
  setSystemProxySettings(nullptr);
  EXPECT_EQ(delegate->text(), "proxied");
  EXPECT_EQ(proxy.lastRequest().target, "http://origin.invalid/page");
}

TEST(URLConnectionTest, ErrorsNeverCarryTheUserInfoOfTheURL) {
  std::uint16_t closedPort = 0;
  {
    TestHttpServer gone;  // a port nobody listens on once it is destroyed
    closedPort = gone.port();
  }
  const std::string url = "http://ann:s3cret@127.0.0.1:" + std::to_string(closedPort) + "/secret";
  ErrorRef error;
  URLConnection::sendSynchronousRequest(requestFor(url), nullptr, &error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->userInfo()->objectForKey(NSURLErrorFailingURLErrorKey).stringValue(),
            "http://127.0.0.1:" + std::to_string(closedPort) + "/secret");
  EXPECT_EQ(error->description().find("s3cret"), std::string::npos) << error->description();
  EXPECT_EQ(error->description().find("ann"), std::string::npos) << error->description();
}

TEST(URLConnectionTest, AConnectionWatchSeesTheAddressOfEachNewConnectionWhileItLives) {
  TestHttpServer server;
  server.route("GET", "/page", TestResponse::text("page"));
  std::mutex lock;
  std::vector<std::string> seen;
  const auto seenCount = [&] {
    std::lock_guard guard(lock);
    return seen.size();
  };
  {
    ConnectionWatch watch([&](const std::string& address) {
      std::lock_guard guard(lock);
      seen.push_back(address);
    });
    ErrorRef error;
    URLConnection::sendSynchronousRequest(requestFor(server.url("/page")), nullptr, &error);
    EXPECT_FALSE(error);
    ASSERT_EQ(seenCount(), 1u);
    // A host by name is seen by the address it resolved to.
    URLConnection::sendSynchronousRequest(requestFor("http://localhost:" + std::to_string(server.port()) + "/page"),
                                          nullptr, &error);
    EXPECT_FALSE(error);
  }
  const std::size_t watched = seenCount();
  URLConnection::sendSynchronousRequest(requestFor(server.url("/page")), nullptr, nullptr);
  EXPECT_EQ(server.requestCount(), 3u);
  EXPECT_EQ(seenCount(), watched);  // the watch has gone
  std::lock_guard guard(lock);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), "127.0.0.1");
  for (const auto& address : seen) EXPECT_TRUE(address == "127.0.0.1" || address == "::1") << address;
}

}  // namespace
}  // namespace talvenor::platform
