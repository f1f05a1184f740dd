// The Tarra Chirp client and its requests against the peer stand-in: the
// token reply, the code exchange as sent, API requests and their bodies,
// the refusal without a token, and the cookies it clears.
#include "sdk/social/TarraChirp.h"

#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "platform/net/http_cookie_storage.h"
#include "platform/net/network_errors.h"
#include "platform/ui/image.h"
#include "net/ServiceHosts.h"
#include "sdk/social/ChirpAppKeys.h"
#include "sdk/social/TarraChirpEncode.h"
#include "support/query_escaping.h"
#include "web_login_fixture.h"

namespace talvenor {
namespace {

// The redirect address given to every client these tests make; the code exchange must send it back
// unchanged as redirect_uri.
constexpr const char* kRedirect = "https://app.example.test/back/";

// Fixture on the web-login base, which provides server_, environment_ and shownDialog(); each test
// gets a fresh recording delegate and a client made with the app key and secret that the
// code-exchange test later expects in the form body.
class TarraChirpTest : public testing::WebLoginTest {
 protected:
  void SetUp() override {
    WebLoginTest::SetUp();
    // The delegate records each callback as a name in calls, along with the last error and result,
    // so tests compare the order of those names.
    delegate_ = std::make_shared<testing::RecordingChirpDelegate>();
    client_ = TarraChirp::initWithAppKey("3718064259", "e2ff559d85f87cc640c8c156a8a0a37b", kRedirect, delegate_);
  }

  // The signed-in user of the stand-in's data.
  void holdDataToken() {
    client_->setUserID("5820174396");
    client_->setAccessToken("2.00qR7mXC0d4hWb8e3f91a6c2705kLz");
    // The distant-future expiry keeps isAuthValid true however far a virtual clock is moved, which
    // the login and API tests rely on.
    client_->setExpirationDate(platform::Date::distantFuture());
  }

  std::shared_ptr<testing::RecordingChirpDelegate> delegate_;
  std::shared_ptr<TarraChirp> client_;
};

// With a token already valid, logIn reports "login" at once and opens no dialog; logOut then
// reports "logout" and leaves the client logged out.
TEST_F(TarraChirpTest, LogInWithAValidTokenReportsAtOnceWithoutADialog) {
  holdDataToken();
  EXPECT_TRUE(client_->isAuthValid());
  client_->logIn();
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"login"});
  EXPECT_FALSE(shownDialog());
  EXPECT_EQ(client_->ssoCallbackScheme(), "tarrachirpsso.3718064259://");

  client_->logOut();
  EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"login", "logout"}));
  EXPECT_FALSE(client_->isLoggedIn());
}

// Table test of logInDidFinishWithAuthInfo: remind_in wins as a number or as text, 0 means the
// distant future, without it expires_in is used, and with neither the login is still reported but
// undated and not valid; a missing uid or token, an empty or null reply fails with 201, and a
// server error reply passes on its own code and description, or 201 with the error string.
TEST_F(TarraChirpTest, TokenRepliesSetTheExpiryAndReportTheLogin) {
  // The virtual clock holds time still, so now matches the instant the client reads and expiry can
  // be compared exactly; it is advanced only at the end.
  testing::VirtualClock clock;
  const double now = platform::Date::now().timeIntervalSince1970();
  struct Case {
    const char* name;
    platform::DictionaryRef reply;
    bool reported;
    std::optional<double> expiresAfter;  // seconds from now; -1: the distant future; none: no date
    bool valid;
    long failedCode = 0;  // the failure reported instead of a login
    const char* failedDescription = "";
  };
  const char* incomplete = TarraChirpRequest::kIncompleteTokenReplyDescription;
  const Case cases[] = {
      {"remind_in 86400", platform::Dictionary::make({{"access_token", "t"}, {"uid", "7"}, {"remind_in", 86400}}),
       true, 86400, true},
      {"remind_in as text", platform::Dictionary::make({{"access_token", "t"}, {"uid", "7"}, {"remind_in", "600"}}),
       true, 600, true},
      {"remind_in 0: never expires",
       platform::Dictionary::make({{"access_token", "t"}, {"uid", "7"}, {"remind_in", 0}}), true, -1, true},
      {"no remind_in: expires_in",
       platform::Dictionary::make({{"access_token", "t"}, {"uid", "7"}, {"expires_in", 7200}}), true, 7200, true},
      {"neither: reported without a date", platform::Dictionary::make({{"access_token", "t"}, {"uid", "7"}}), true,
       std::nullopt, false},
      {"uid as a number", platform::Dictionary::make({{"access_token", "t"}, {"uid", 5820174396LL}, {"remind_in", 1}}),
       true, 1, true},
      {"no uid: a failed login", platform::Dictionary::make({{"access_token", "t"}, {"remind_in", 1}}), false,
       std::nullopt, false, 201, incomplete},
      {"no token: a failed login", platform::Dictionary::make({{"uid", "7"}, {"remind_in", 1}}), false, std::nullopt,
       false, 201, incomplete},
      {"nothing at all", platform::Dictionary::make(), false, std::nullopt, false, 201, incomplete},
      {"no dictionary", nullptr, false, std::nullopt, false, 201, incomplete},
      {"the server's error reply",
       platform::Dictionary::make({{"error", "invalid_grant"}, {"error_code", 21325}, {"error_description", "bad code"}}),
       false, std::nullopt, false, 21325, "bad code"},
      {"a standard error reply without a code", platform::Dictionary::make({{"error", "invalid_grant"}}), false,
       std::nullopt, false, 201, "invalid_grant"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new client for each case, so no token, user id or date from the previous case carries
    // over.
    client_ = TarraChirp::initWithAppKey("k", "s", kRedirect, delegate_);
    delegate_->calls.clear();
    client_->logInDidFinishWithAuthInfo(c.reply);
    EXPECT_EQ(delegate_->calls, std::vector<std::string>{c.reported ? "login" : "login failed"});
    EXPECT_EQ(client_->isAuthValid(), c.valid);
    if (!c.reported) {
      ASSERT_TRUE(delegate_->error);
      EXPECT_EQ(delegate_->error->domain(), TarraChirpRequest::kErrorDomain);
      EXPECT_EQ(delegate_->error->code(), c.failedCode);
      EXPECT_EQ(delegate_->error->localizedDescription(), c.failedDescription);
      // A failed reply must not leave a partial token behind, even when it held an access_token,
      // as in the no-uid case.
      EXPECT_FALSE(client_->accessToken()) << "a half reply keeps no token";
    }
    // The "no dictionary" case has no expected date, so it stops here and its null reply is never
    // dereferenced below.
    if (!c.expiresAfter) {
      EXPECT_FALSE(client_->expirationDate());
      continue;
    }
    ASSERT_TRUE(client_->expirationDate());
    // -1 in expiresAfter marks the distant future, as for remind_in 0.
    if (*c.expiresAfter < 0) {
      EXPECT_EQ(*client_->expirationDate(), platform::Date::distantFuture());
    } else {
      // With the clock held, remind_in 86400 gives exactly now + 86400, and remind_in "600" as
      // text gives now + 600.
      EXPECT_EQ(client_->expirationDate()->timeIntervalSince1970(), now + *c.expiresAfter);
    }
    // Only the numeric uid case gets here; the number 5820174396LL must come back as the decimal
    // text "5820174396".
    if (c.reply->containsKey("uid") && c.reply->objectForKey("uid").isNumber()) {
      EXPECT_EQ(client_->userID(), "5820174396");
    }
  }
  // A day after receipt the token of "remind_in" 86400 has expired.
  client_ = TarraChirp::initWithAppKey("k", "s", kRedirect, delegate_);
  client_->logInDidFinishWithAuthInfo(
      platform::Dictionary::make({{"access_token", "t"}, {"uid", "7"}, {"remind_in", 86400}}));
  // At exactly 86400 seconds after receipt the token still counts as valid; one more second makes
  // it invalid.
  clock.advance(86400);
  EXPECT_TRUE(client_->isAuthValid());
  clock.advance(1);
  EXPECT_FALSE(client_->isAuthValid());
}

// The code contains & and =, which must stay inside the one code field of the form body instead of
// splitting it; the request target carries no query.
TEST_F(TarraChirpTest, TheCodeExchangeSendsAFormBodyAndNoQuery) {
  client_->requestAccessTokenWithAuthorizationCode("c0de&x=1");
  ASSERT_TRUE(client_->request());
  // Waits on the event loop until the client drops its request, which marks the exchange as
  // finished either way.
  ASSERT_TRUE(testing::runUntil([&] { return !client_->request(); }));
  // A code the stand-in never issued: its error reply carries no token, so
  // the login failed.
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"login failed"});
  const auto received = server_->requests().to("/2/oauth2/access_token");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].target, "/2/oauth2/access_token");
  EXPECT_TRUE(received[0].secure);
  EXPECT_EQ(received[0].header("Content-Type"), "application/x-www-form-urlencoded");
  // The form fields must arrive in exactly this order, with the raw code and the fixture's key,
  // secret and redirect.
  const serving::RecordedRequest::Pairs expected{{"client_id", "3718064259"},
                                                 {"client_secret", "e2ff559d85f87cc640c8c156a8a0a37b"},
                                                 {"grant_type", "authorization_code"},
                                                 {"redirect_uri", kRedirect},
                                                 {"code", "c0de&x=1"}};
  EXPECT_EQ(received[0].fields, expected);
}

TEST_F(TarraChirpTest, ABrokenExchangeReplyFailsTheLogin) {
  peers::Knob notJson;
  notJson.pathPrefix = "/2/oauth2/access_token";
  notJson.reply = peers::CannedReply{200, "text/html", "<html>busy</html>"};
  server_->knobs().add(notJson);
  client_->requestAccessTokenWithAuthorizationCode("c");
  ASSERT_TRUE(testing::runUntil([&] { return !delegate_->calls.empty(); }));
  ASSERT_EQ(delegate_->calls, std::vector<std::string>{"login failed"});
  EXPECT_EQ(delegate_->error->domain(), TarraChirpRequest::kErrorDomain);
  EXPECT_EQ(delegate_->error->code(), 200);
  EXPECT_EQ(delegate_->error->localizedDescription(), "Data parse error");
  EXPECT_TRUE(delegate_->error->userInfo()->objectForKey("error").asObjectOf<platform::Error>());
  EXPECT_FALSE(client_->request());
}

// requestWithURL writes access_token into the caller's own dictionary, keeps the request in the
// client's set and points it back at the client; the built URL keeps the caller's keys first and
// the token last, with a 180-second timeout, no local cache and no body.
TEST_F(TarraChirpTest, UsersShowIsAGetWithTheUidAndTokenInTheQuery) {
  holdDataToken();
  auto params = platform::Dictionary::make({{"uid", "5820174396"}});
  const auto request = client_->requestWithURL("users/show.json", params, "GET", delegate_);
  ASSERT_TRUE(request);
  EXPECT_EQ(params->stringForKey("access_token"), "2.00qR7mXC0d4hWb8e3f91a6c2705kLz") << "set in place";
  EXPECT_EQ(request->tarrachirp(), client_);
  EXPECT_EQ(client_->requests().count(request), 1u);
  const auto built = request->buildURLRequest();
  EXPECT_EQ(built.url()->absoluteString(),
            TarraChirpRequest::apiBase() + "users/show.json?uid=5820174396&access_token=2.00qR7mXC0d4hWb8e3f91a6c2705kLz");
  EXPECT_EQ(built.HTTPMethod(), "GET");
  EXPECT_EQ(built.timeoutInterval(), 180);
  EXPECT_EQ(built.cachePolicy(), platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
  EXPECT_FALSE(built.HTTPBody());
  // After the reply the delegate hears "result", the request leaves the client's set and its link
  // back to the client is cleared.
  ASSERT_TRUE(testing::runUntil([&] { return !delegate_->calls.empty(); }));
  ASSERT_EQ(delegate_->calls, std::vector<std::string>{"result"});
  const auto user = delegate_->result.asDictionary();
  ASSERT_TRUE(user);
  EXPECT_EQ(user->stringForKey("idstr"), "5820174396");
  EXPECT_EQ(user->stringForKey("name"), "青木学友");
  EXPECT_TRUE(client_->requests().empty());
  EXPECT_FALSE(request->tarrachirp());

  // The server's error reply is a result too; the caller reads it.
  client_->setAccessToken("not-the-token");
  delegate_->calls.clear();
  client_->requestWithURL("users/show.json", platform::Dictionary::make({{"uid", "5820174396"}}), "GET", delegate_);
  ASSERT_TRUE(testing::runUntil([&] { return !delegate_->calls.empty(); }));
  ASSERT_EQ(delegate_->calls, std::vector<std::string>{"result"});
  EXPECT_EQ(delegate_->result.asDictionary()->stringForKey("error_code"), "21332");
}

// Only a body that does not parse as JSON fails; the text/html content type is ignored, and an
// empty object, a very large array and wrongly typed values all arrive as results.
TEST_F(TarraChirpTest, RepliesThatAreNotJsonFailAndOthersAreResults) {
  holdDataToken();
  struct Case {
    const char* name;
    std::string body;
    const char* call;
  };
  // Builds "[1,1,...,1]" with 500000 elements, roughly a megabyte of JSON.
  std::string huge = "[";
  for (int i = 0; i < 500000; ++i) huge += i == 0 ? "1" : ",1";
  huge += "]";
  const Case cases[] = {
      {"not JSON", "<html>", "request failed"},
      {"empty object", "{}", "result"},
      {"a huge array", huge, "result"},
      {"numbers where text is expected", R"({"idstr":5820174396,"name":7})", "result"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case's knob is removed first so it cannot answer this case's request.
    server_->knobs().clear();
    peers::Knob canned;
    canned.pathPrefix = "/2/users/show.json";
    canned.reply = peers::CannedReply{200, "text/html", c.body};
    server_->knobs().add(canned);
    delegate_->calls.clear();
    // Null params are accepted; a request is still made and answered by the canned reply.
    client_->requestWithURL("users/show.json", nullptr, "GET", delegate_);
    ASSERT_TRUE(testing::runUntil([&] { return !delegate_->calls.empty(); }));
    EXPECT_EQ(delegate_->calls, std::vector<std::string>{c.call});
    if (std::string(c.call) == "request failed") {
      EXPECT_EQ(delegate_->error->code(), 200);
      EXPECT_EQ(delegate_->error->localizedDescription(), "Data parse error");
    }
  }
}

// Values of any bytes, braces among them, reach the open API escaped as
// RFC 3986 allows in a query, exactly.
TEST_F(TarraChirpTest, ValuesOfAnyBytesReachTheServerAsSent) {
  holdDataToken();
  // Each hostile value has a name for the trace and the content to send.
  for (const auto& hostile : testing::hostileQueryValues()) {
    SCOPED_TRACE(hostile.name);
    const std::string& value = hostile.content;
    server_->requests().clear();
    delegate_->calls.clear();
    const auto request = client_->requestWithURL("users/show.json",
                                                 platform::Dictionary::make({{"uid", "5820174396"}, {"note", value}}),
                                                 "GET", delegate_);
    ASSERT_TRUE(request);
    ASSERT_TRUE(testing::runUntil([&] { return !delegate_->calls.empty(); }));
    EXPECT_EQ(delegate_->calls, std::vector<std::string>{"result"});
    const auto received = server_->requests().to("/2/users/show.json");
    ASSERT_EQ(received.size(), 1u);
    // The note keeps its place between uid and the appended access_token and must be escaped
    // exactly as rfc3986Escaped does, with nothing more or less escaped.
    EXPECT_EQ(received[0].target, "/2/users/show.json?uid=5820174396&note=" + testing::rfc3986Escaped(value) +
                                      "&access_token=2.00qR7mXC0d4hWb8e3f91a6c2705kLz");
    EXPECT_TRUE(client_->requests().empty());
  }
}

// A request whose address cannot be made fails on a later turn, like one
// that fails on the network, and leaves the client's running requests.
TEST_F(TarraChirpTest, ARequestThatCannotBeBuiltFailsAndIsReleased) {
  holdDataToken();
  // A key with blanks cannot be made into a URL; the request object is still returned so the
  // caller holds it before any callback.
  const auto request = client_->requestWithURL(
      "users/show.json", platform::Dictionary::make({{"a key with blanks", "x"}}), "GET", delegate_);
  ASSERT_TRUE(request);
  EXPECT_TRUE(delegate_->calls.empty()) << "heard before the caller had the request";
  ASSERT_TRUE(testing::runUntil([&] { return !delegate_->calls.empty(); }));
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"request failed"});
  ASSERT_TRUE(delegate_->error);
  EXPECT_EQ(delegate_->error->domain(), platform::NSURLErrorDomain);
  EXPECT_EQ(delegate_->error->code(), platform::NSURLErrorBadURL);
  EXPECT_TRUE(client_->requests().empty());
  EXPECT_FALSE(request->tarrachirp());
  EXPECT_TRUE(server_->requests().to("/2/users/show.json").empty());

  // Disconnected before its turn, it reports nothing.
  delegate_->calls.clear();
  const auto dropped = client_->requestWithURL(
      "users/show.json", platform::Dictionary::make({{"a key with blanks", "x"}}), "GET", delegate_);
  ASSERT_TRUE(dropped);
  // Disconnecting before the main queue runs cancels the pending failure; settleMainQueue drains
  // the queue so a late report would be caught.
  dropped->disconnect();
  ASSERT_TRUE(testing::settleMainQueue());
  EXPECT_TRUE(delegate_->calls.empty());
}

// Past its lifetime the token makes requestWithURL return null; on a later turn the client
// delegate hears "token expired" and then the request delegate hears "request failed without
// request", both here the same recorder.
TEST_F(TarraChirpTest, WithoutAValidTokenBothDelegatesHearOfItOnALaterTurn) {
  testing::VirtualClock clock;
  client_->logInDidFinishWithAuthInfo(
      platform::Dictionary::make({{"access_token", "t"}, {"uid", "7"}, {"remind_in", 60}}));
  // 61 seconds passes the 60-second remind_in; the earlier test shows the exact lifetime still
  // counts as valid.
  clock.advance(61);
  delegate_->calls.clear();
  const auto request = client_->requestWithURL("users/show.json", nullptr, "GET", delegate_);
  EXPECT_FALSE(request);
  EXPECT_TRUE(delegate_->calls.empty()) << "heard before a later turn";
  ASSERT_TRUE(testing::runUntil([&] { return delegate_->calls.size() == 2; }));
  EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"token expired", "request failed without request"}));
  EXPECT_EQ(delegate_->error->domain(), TarraChirpRequest::kErrorDomain);
  // The failure uses the SDK's own domain with code 21315 and the description "Token expired", and
  // no request is sent.
  EXPECT_EQ(delegate_->error->code(), 21315);
  EXPECT_EQ(delegate_->error->localizedDescription(), "Token expired");
  EXPECT_TRUE(server_->requests().to("/2/users/show.json").empty());
}

// Text-only parameters give one part each, a trailing "--B\r\n" with no closing "--", no raw data
// flag, no multipart header, and the same fields in the query; with an image or data, text parts
// come first, file parts are named "file", images go as PNG and data as content/unknown, the body
// closes with "--B--", and only text fields reach the query.
TEST_F(TarraChirpTest, PostBodiesAreMultipartTextWithFilePartsAfter) {
  const std::string B = TarraChirpRequest::kBoundary;
  const auto text = [](const platform::Data& data) { return std::string(data.begin(), data.end()); };
  const auto bytes = [](const std::string& s) { return platform::Value(platform::Data(s.begin(), s.end())); };
  // A one-pixel image keeps the PNG small; its encoded bytes are pasted into the expected body.
  const auto image = platform::Image::imageWithPixels(1, 1, {255, 0, 0, 255});
  const auto png = platform::ImagePNGRepresentation(*image);
  ASSERT_TRUE(png);
  struct Case {
    const char* name;
    platform::DictionaryRef params;
    std::string body;
    bool hasRawData;
    std::string query;
  };
  const Case cases[] = {
      {"text only", platform::Dictionary::make({{"status", "hi there"}, {"n", 3}}),
       "--" + B + "\r\nContent-Disposition: form-data; name=\"status\"\r\n\r\nhi there\r\n--" + B +
           "\r\nContent-Disposition: form-data; name=\"n\"\r\n\r\n3\r\n--" + B + "\r\n",
       false, "?status=hi%20there&n=3"},
      {"one image", platform::Dictionary::make({{"status", "x"}, {"pic", platform::Value(std::static_pointer_cast<platform::Object>(image))}}),
       "--" + B + "\r\nContent-Disposition: form-data; name=\"status\"\r\n\r\nx\r\n--" + B +
           "\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"file\"\r\nContent-Type: image/png\r\n"
           "Content-Transfer-Encoding: binary\r\n\r\n" + text(*png) + "\r\n--" + B + "--\r\n",
       true, "?status=x"},
      {"two data parts", platform::Dictionary::make({{"a", bytes("AB")}, {"b", bytes("CD")}}),
       "--" + B + "\r\nContent-Disposition: form-data; name=\"a\"; filename=\"file\"\r\nContent-Type: content/unknown\r\n"
       "Content-Transfer-Encoding: binary\r\n\r\nAB\r\n--" + B +
           "\r\nContent-Disposition: form-data; name=\"b\"; filename=\"file\"\r\nContent-Type: content/unknown\r\n"
           "Content-Transfer-Encoding: binary\r\n\r\nCD\r\n--" + B + "--\r\n",
       true, "?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto request = TarraChirpRequest::requestWithURL("https://chirp.example.test/2/statuses/upload.json",
                                                           "POST", c.params, {});
    // Starts as the opposite of the expected flag, so the check proves postBodyHasRawData writes
    // it.
    bool hasRawData = !c.hasRawData;
    EXPECT_EQ(text(request->postBodyHasRawData(&hasRawData)), c.body);
    EXPECT_EQ(hasRawData, c.hasRawData);
    const auto built = request->buildURLRequest();
    // The image and data parts never enter the query: "?status=x" for one image, and a bare "?"
    // when every value is data.
    EXPECT_EQ(built.url()->absoluteString(), "https://chirp.example.test/2/statuses/upload.json" + c.query);
    EXPECT_EQ(built.valueForHTTPHeaderField("Content-Type"),
              c.hasRawData ? std::optional<std::string>("multipart/form-data; boundary=" + B) : std::nullopt);
  }
}

// removeAuthData clears the token, user id and expiry and the cookies of the chirp host named by
// the environment, while it keeps the refresh token and other hosts' cookies.
TEST_F(TarraChirpTest, RemoveAuthDataClearsOnlyTheChirpHostsCookies) {
  environment_.set(PeerHosts::kChirpApiHostVariable, "https://chirp.example.test");
  auto& cookies = platform::HTTPCookieStorage::sharedHTTPCookieStorage();
  for (const char* domain : {"chirp.example.test", "other.example.test"}) {
    platform::HTTPCookie::Properties properties;
    properties.name = "SUB";
    properties.value = "v";
    properties.domain = domain;
    cookies.setCookie(platform::HTTPCookie::cookieWithProperties(properties));
  }
  holdDataToken();
  client_->setRefreshToken("r");
  client_->removeAuthData();
  EXPECT_FALSE(client_->accessToken());
  EXPECT_FALSE(client_->userID());
  EXPECT_FALSE(client_->expirationDate());
  EXPECT_EQ(client_->refreshToken(), "r");
  EXPECT_TRUE(cookies.cookiesForURL(*platform::URL::URLWithString("https://chirp.example.test/")).empty());
  const auto kept = cookies.cookiesForURL(*platform::URL::URLWithString("https://other.example.test/"));
  ASSERT_EQ(kept.size(), 1u);
  // The kept cookie is deleted so the shared cookie store does not carry it into other tests.
  cookies.deleteCookie(kept[0]);
}

// A URL on the SSO scheme is claimed by handleOpenURL, yet it logs nobody in, and becoming active
// reports nothing.
TEST_F(TarraChirpTest, TheSingleSignOnReplySideStaysInactive) {
  EXPECT_FALSE(client_->ssoLoggingIn());
  EXPECT_TRUE(client_->handleOpenURL(*platform::URL::URLWithString(
      "tarrachirpsso.3718064259://?access_token=t&uid=7&remind_in=60")));
  client_->applicationDidBecomeActive();
  EXPECT_TRUE(delegate_->calls.empty());
  EXPECT_FALSE(client_->isLoggedIn());
}

// With the variables unset the built-in key and secret are used and the redirect is the web site
// host plus "/"; each variable, once set, replaces its value.
TEST(ChirpAppKeysTest, TheApplicationsRegistrationWithItsSettings) {
  testing::ScopedEnvironment environment;
  environment.unset(ChirpAppKeys::kAppKeyVariable);
  environment.unset(ChirpAppKeys::kAppSecretVariable);
  environment.unset(ChirpAppKeys::kRedirectURIVariable);
  environment.set(ServiceHosts::kWebSiteHostVariable, "http://web.example.test:8080");
  auto keys = ChirpAppKeys::current();
  EXPECT_EQ(keys.appKey, "3718064259");
  EXPECT_EQ(keys.appSecret, "e2ff559d85f87cc640c8c156a8a0a37b");
  EXPECT_EQ(keys.redirectURI, "http://web.example.test:8080/");
  environment.set(ChirpAppKeys::kAppKeyVariable, "1");
  environment.set(ChirpAppKeys::kAppSecretVariable, "2");
  environment.set(ChirpAppKeys::kRedirectURIVariable, "https://r.example/");
  keys = ChirpAppKeys::current();
  EXPECT_EQ(keys.appKey, "1");
  EXPECT_EQ(keys.appSecret, "2");
  EXPECT_EQ(keys.redirectURI, "https://r.example/");
}

// Letters, digits and -_.~ stay as they are; every other byte becomes uppercase %XX, so a
// multibyte UTF-8 character is escaped byte by byte.
TEST(TarraChirpEncodeTest, EscapesTheSdksSetAsUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc-_.~09", "abc-_.~09"},
      {"a=b,c!d$e&f'g(h)i*j+k;l@m?n", "a%3Db%2Cc%21d%24e%26f%27g%28h%29i%2Aj%2Bk%3Bl%40m%3Fn"},
      {"\n\"<>#\t :/", "%0A%22%3C%3E%23%09%20%3A%2F"},
      {"\xEF\xBF\xBC", "%EF%BF%BC"},
      {"学", "%E5%AD%A6"},
  };
  // The input is streamed after a failure so the trace shows which case broke.
  for (const auto& [text, escaped] : cases) EXPECT_EQ(TarraChirpEncode::URLEncodedString(text), escaped) << text;
}

}  // namespace
}  // namespace talvenor
