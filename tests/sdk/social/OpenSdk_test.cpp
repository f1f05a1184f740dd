// The Iravezi Chirp SDK: its helpers and categories, the OAuth 1.0
// signature, the OAuth 2.0 URL, the request checks and transports, reply
// parsing, the authorization messages, and requests end to end against the
// peer stand-in from a worker thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "codec/json/base64.h"
#include "net/ServiceHosts.h"
#include "platform/security/hmac.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/image.h"
#include "routing/recorded_request.h"
#include "sdk/social/OpenSdkBase.h"
#include "sdk/social/OpenSdkOauth.h"
#include "sdk/social/OpenSdkRequest.h"
#include "sdk/social/OpenSdkResponse.h"
#include "support/query_escaping.h"
#include "oauth_redirect_watch.h"
#include "web_login_fixture.h"

namespace talvenor {
namespace {

using platform::Dictionary;

// Tests the request layer: HMAC-SHA1 signing against an independent RFC 5849 implementation, the
// URL and query helpers, the OAuth 2.0 URL, refusal of requests lacking credentials, multipart
// bodies, reply parsing, authorization messages, and full requests to the fixture's server.
// signatureOf, rfc5849Parameters and rfc5849Signature compute the expected signature from the
// parameters a request actually carried, read back through protocolParameters, so a mismatch
// implicates the SDK's escaping or ordering rather than the test's copy of the values. The
// transports block their caller, so onWorker runs them on a thread while the main loop keeps
// turning for the server and the UI.
std::string signatureOf(const std::string& base, const std::string& key) {
  return base64EncodedString(platform::hmac(platform::DigestAlgorithm::SHA1, key, base)).value_or("");
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The normalised parameter text of RFC 5849 (section 3.4.1.3.2): every
// name and value escaped, the pairs sorted by escaped name, then escaped
// value, byte by byte, each written "name=value", joined by "&".
std::string rfc5849Parameters(const Pairs& params) {
  Pairs escaped;
  for (const auto& [name, value] : params) {
    escaped.emplace_back(testing::rfc3986Escaped(name), testing::rfc3986Escaped(value));
  }
  // Pair comparison orders by name first and by value only when names tie, which is the RFC's rule
  // for repeated names.
  std::sort(escaped.begin(), escaped.end());
  std::string text;
  // The separator is skipped only before the first pair, so an empty list yields an empty string.
  for (const auto& [name, value] : escaped) text += (text.empty() ? "" : "&") + name + "=" + value;
  return text;
}

// The HMAC-SHA1 signature of RFC 5849 (sections 3.4.1 and 3.4.2) over the
// method, the base URL and the parameters, keyed with the two secrets.
std::string rfc5849Signature(const std::string& method, const std::string& baseURL, const Pairs& params,
                             const std::string& consumerSecret, const std::string& tokenSecret) {
  // The parameter text is escaped a second time here, so a value's "%20" appears as "%2520" in the
  // base string, as sortedEncoded in the first test shows.
  const std::string base = method + "&" + testing::rfc3986Escaped(baseURL) + "&" +
                           testing::rfc3986Escaped(rfc5849Parameters(params));
  // Both secrets are escaped before joining; with an empty token secret the key ends in "&", e.g.
  // "app+secret" becomes "app%2Bsecret&".
  return signatureOf(base, testing::rfc3986Escaped(consumerSecret) + "&" + testing::rfc3986Escaped(tokenSecret));
}

// The OAuth 1.0 protocol parameters a request carried, by name.
Pairs protocolParameters(const serving::RecordedRequest& request) {
  // oauth_signature is left out, since the signature is computed over the other parameters.
  Pairs pairs;
  for (const char* name : {"oauth_consumer_key", "oauth_nonce", "oauth_signature_method", "oauth_timestamp",
                           "oauth_token", "oauth_version"}) {
    // A missing field becomes an empty value, so a dropped parameter changes the expected
    // signature and the comparison fails instead of being skipped.
    pairs.emplace_back(name, request.field(name).value_or(""));
  }
  return pairs;
}

class OpenSdkTest : public testing::WebLoginTest {
 protected:
  // Runs `work` on a worker thread while the main loop turns, as callers of
  // the synchronous transports must.
  template <typename Work>
  void onWorker(Work work) {
    // Atomic because the worker writes it while the main thread polls it.
    std::atomic<bool> done{false};
    std::thread worker([&] {
      work();
      done = true;
    });
    const bool finished = testing::runUntil([&] { return done.load(); });
    // Joined before the assertion: ASSERT returns from the function, and the thread must not
    // outlive the locals it captured by reference.
    worker.join();
    ASSERT_TRUE(finished);
  }

  std::shared_ptr<OpenSdkOauth> authorizedOauth() {
    auto oauth = OpenSdkOauth::initAppKey(OpenSdkBase::getAppKey(), OpenSdkBase::getAppSecret());
    // Arguments follow the same order as the forged copy in the end-to-end test: token, secret,
    // open id, open key, lifetime.
    oauth->oauthDidSuccess("a1b2c3d4e5f60718293a4b5c6d7e8f90", "5f1e2d3c4b5a69788796a5b4c3d2e1f0",
                           "0C9A3E5B71D24F68A0B1C2D3E4F50617", "E2F0D1C3B5A49687", "604800");
    return oauth;
  }

  std::string apiURL() const { return server_->secureOrigin() + "/api/user/get_info"; }

  // Loads the authorize page into a web view on the window whose redirect
  // goes to the OAuth object, with the redirect set for these tests first.
  WebAuthorization startWebAuthorization() {
    // Set before calling the shared helper so the OAuth object it creates redirects to this
    // address.
    environment_.set(OpenSdkBase::kRedirectUriVariable, "https://app.example.test/iravezi/");
    return talvenor::startWebAuthorization(*window_);
  }
};

TEST_F(OpenSdkTest, TheSignatureFollowsTheNormalisedUrlAndSortedParameters) {
  const auto params = Dictionary::make({{"oauth_version", "1.0"},
                                        {"oauth_nonce", "1234567"},
                                        {"format", "json"},
                                        {"name", "a b/c"},
                                        {"oauth_timestamp", "1700000000"},
                                        {"oauth_signature_method", "HMAC-SHA1"},
                                        {"oauth_consumer_key", "107364825"},
                                        {"oauth_token", "tok"}});
  // Sorted by name, so format and name precede the oauth_ entries; the blank and slash in "a b/c"
  // become %20 and %2F.
  const std::string sorted =
      "format=json&name=a%20b%2Fc&oauth_consumer_key=107364825&oauth_nonce=1234567&oauth_signature_method=HMAC-SHA1"
      "&oauth_timestamp=1700000000&oauth_token=tok&oauth_version=1.0";
  // The sorted text escaped once more: each "%" becomes "%25", each "=" "%3D" and each "&" "%26".
  const std::string sortedEncoded =
      "format%3Djson%26name%3Da%2520b%252Fc%26oauth_consumer_key%3D107364825%26oauth_nonce%3D1234567"
      "%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1700000000%26oauth_token%3Dtok%26oauth_version%3D1.0";
  struct Case {
    const char* name;
    std::string url;
    std::optional<std::string> accessSecret;
    std::string normalUrl;
    std::string base;
    std::string key;
  };
  // The URL's query ("?ignored=1") is dropped from the normalised URL and not signed; an explicit
  // port is kept; no token secret leaves the key ending in "&".
  const Case cases[] = {
      {"no port", "http://api.example.test/api/user/get_info?ignored=1", "ts",
       "http://api.example.test/api/user/get_info",
       "GET&http%3A%2F%2Fapi.example.test%2Fapi%2Fuser%2Fget_info&" + sortedEncoded, "app%2Bsecret&ts"},
      {"explicit port", "https://api.example.test:8443/api/user/get_info", "ts",
       "https://api.example.test:8443/api/user/get_info",
       "GET&https%3A%2F%2Fapi.example.test%3A8443%2Fapi%2Fuser%2Fget_info&" + sortedEncoded, "app%2Bsecret&ts"},
      {"no token secret: the key ends in &", "http://api.example.test/api/user/get_info", std::nullopt,
       "http://api.example.test/api/user/get_info",
       "GET&http%3A%2F%2Fapi.example.test%2Fapi%2Fuser%2Fget_info&" + sortedEncoded, "app%2Bsecret&"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string normalUrl, normalQuery;
    const std::string signature =
        OpenSdkRequest::generateRequestSignature(c.url, "app+secret", c.accessSecret, "GET", params, &normalUrl, &normalQuery);
    EXPECT_EQ(normalUrl, c.normalUrl);
    EXPECT_EQ(normalQuery, sorted);
    EXPECT_EQ(signature, signatureOf(c.base, c.key));
    // 28 characters is the base64 of a 20-byte SHA-1 digest: 4 × ceil(20 / 3) = 28.
    EXPECT_EQ(signature.size(), 28u);
  }
  // RFC 5849's own example (section 1.2) signs as the RFC says.
  const auto example = Dictionary::make({{"file", "vacation.jpg"},
                                         {"size", "original"},
                                         {"oauth_consumer_key", "dpf43f3p2l4k3l03"},
                                         {"oauth_token", "nnpp935s01sl7vtp"},
                                         {"oauth_signature_method", "HMAC-SHA1"},
                                         {"oauth_timestamp", "137131202"},
                                         {"oauth_nonce", "chapoH"}});
  // Null output pointers are accepted when only the signature is wanted.
  EXPECT_EQ(OpenSdkRequest::generateRequestSignature("http://photos.example.net/photos", "kd94hf93k423kf44",
                                                     "pfsferu6ol9j7j98", "GET", example, nullptr, nullptr),
            "MdpQcU8iPSUjWoN/UDMsK2sui9I=");
  // The same parameters in another order sign the same.
  auto reversed = Dictionary::make();
  const auto keys = params->allKeys();
  // Rebuilt with keys inserted in reverse, so equal signatures show the result does not depend on
  // dictionary order.
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) reversed->setObject(params->objectForKey(*it), *it);
  EXPECT_EQ(OpenSdkRequest::generateRequestSignature(cases[0].url, "app+secret", "ts", "GET", reversed, nullptr, nullptr),
            OpenSdkRequest::generateRequestSignature(cases[0].url, "app+secret", "ts", "GET", params, nullptr, nullptr));
}

TEST_F(OpenSdkTest, HelperTables) {
  const auto image = platform::Value(std::static_pointer_cast<platform::Object>(
      platform::Image::imageWithPixels(1, 1, {0, 0, 0, 255})));
  const auto params = Dictionary::make({{"a", "x y"}, {"pic", image}, {"bytes", platform::Data{1, 2}}, {"b", "&="}});
  // For GET only string values reach the URL: the image and byte entries are omitted, and "x y"
  // and "&=" are escaped.
  EXPECT_EQ(OpenSdkBase::generateURL("https://h.test/p", params, "GET"), "https://h.test/p?a=x%20y&b=%26%3D");
  // A URL that already has a query gets "&" rather than a second "?".
  EXPECT_EQ(OpenSdkBase::generateURL("https://h.test/p?q=1", params, "GET"), "https://h.test/p?q=1&a=x%20y&b=%26%3D");

  const std::pair<const char*, std::optional<std::string>> urls[] = {
      {"  ", std::nullopt},
      {"h.test/p", "http://h.test/p"},
      {" HTTP://h.test/p ", "HTTP://h.test/p"},
      {"hTTpS://h.test", "hTTpS://h.test"},
      {"ftp://h.test", std::nullopt},
      {"http://[broken", std::nullopt},
  };
  for (const auto& [text, expected] : urls) {
    const auto url = OpenAdditions::generateUrlWithType(text);
    EXPECT_EQ(url ? std::optional<std::string>(url->absoluteString()) : std::nullopt, expected) << text;
  }

  const auto query = OpenAdditions::getQueryDict("a=1&b=x%20y&c&d=1=2&e=%FF&=v");
  // "c" has no "=", "d=1=2" has two, and "e=%FF" does not decode, so all three are dropped; "=v"
  // is kept under the empty name.
  EXPECT_EQ(query->allKeys(), (std::vector<std::string>{"a", "b", ""}));
  EXPECT_EQ(query->stringForKey("b"), "x y");
  EXPECT_FALSE(query->isMutable());

  // The value after the needle runs to the next "&" and is percent-decoded; it is found in a
  // fragment as well as a query, and missing or undecodable text yields nothing.
  const std::tuple<const char*, const char*, std::optional<std::string>> needles[] = {
      {"http://r.test/#access_token=abc&openid=X", "access_token=", "abc"},
      {"http://r.test/?code=101&checkType=error", "checkType=", "error"},
      {"http://r.test/?name=a%20b", "name=", "a b"},
      {"http://r.test/?name=%ZZ", "name=", std::nullopt},
      {"http://r.test/", "code=", std::nullopt},
  };
  for (const auto& [text, needle, expected] : needles) {
    EXPECT_EQ(OpenSdkBase::getStringFromUrl(text, needle), expected) << text;
  }
  // Only RFC 3986's unreserved characters stay, as RFC 5849 signs them.
  EXPECT_EQ(OpenEncoding::URLEncodedString("a b!*'();:@&=+$,/?%#[]{}-._~"),
            "a%20b%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%7B%7D-._~");
  // 20 bytes are six full groups plus two bytes, so the output is 27 characters before one "=" of
  // padding.
  EXPECT_EQ(OpenBase64::base64EncodedString(platform::Data(20, 0xff)), "//////////////////////////8=");
}

TEST_F(OpenSdkTest, TheOAuth2UrlCarriesTheTokenParametersAndTheQueryTheApiParameters) {
  std::string query;
  const std::string url = OpenSdkRequest::getOauth2RequestUrl("https://h.test/api/t", "POST", "107364825", "tok", "OID",
                                                              Dictionary::make({{"content", "hi there"}}), &query);
  // The token parameters sit in the URL in a fixed order, with "CLIENTIP" written literally.
  EXPECT_EQ(url, "https://h.test/api/t?oauth_consumer_key=107364825&access_token=tok&openid=OID&clientip=CLIENTIP"
                 "&oauth_version=2.a&scope=all");
  // The API parameters go to the separate query output, not the URL, even for POST.
  EXPECT_EQ(query, "content=hi%20there");
}

TEST_F(OpenSdkTest, RequestsWithoutWhatTheyNeedAreRefusedWithAMessage) {
  auto oauth = OpenSdkOauth::initAppKey("k", "s");
  struct Case {
    const char* name;
    std::string url, method;
    int type;
    std::optional<std::string> token, secret, openid;
    bool message;
  };
  // Missing URL or method fails without a message; credentials that are missing or empty for the
  // chosen OAuth type fail with the re-authorize message.
  const Case cases[] = {
      {"no URL", "", "GET", 1, "t", "s", "o", false},
      {"no method", "https://h.test/a", "", 1, "t", "s", "o", false},
      {"OAuth 1.0 without a token", "https://h.test/a", "GET", 1, std::nullopt, "s", "o", true},
      {"OAuth 1.0 with an empty secret", "https://h.test/a", "GET", 1, "t", "", "o", true},
      {"OAuth 2.0 without an open id", "https://h.test/a", "GET", 2, "t", "s", std::nullopt, true},
      {"OAuth 2.0 with an empty token", "https://h.test/a", "POST", 2, "", "s", "o", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    oauth->setAccessToken(c.token);
    oauth->setAccessSecret(c.secret);
    oauth->setOpenid(c.openid);
    const std::size_t before = shownMessages().size();
    int code = 0;
    EXPECT_FALSE(OpenSdkRequest::sendApiRequest(c.url, c.method, *oauth, nullptr, nullptr, c.type, &code));
    // Gives any queued alert time to appear before counting.
    testing::runFor(0.01);
    const auto messages = shownMessages();
    ASSERT_EQ(messages.size(), before + (c.message ? 1 : 0));
    if (c.message) {
      EXPECT_EQ(messages.back(), "授权失败或没有授权，请重新授权");
    }
  }
  // None of the refused requests reached the server.
  EXPECT_TRUE(server_->requests().all().empty());
}

TEST_F(OpenSdkTest, TheMultipartBodyHoldsTheFieldsThenEachFile) {
  const std::string path = sandbox_.temporary() + "/photo.jpg";
  std::ofstream(path, std::ios::binary) << "JPEG";
  platform::Data body;
  ASSERT_TRUE(OpenSdkRequest::multipartBody(Dictionary::make({{"pic", path}}), "a=1&b=x%20y", "Boundary-42", &body));
  // Each field from the query text is decoded ("x%20y" to "x y") and preceded by CRLF, "--" and
  // the boundary; the file part is named by the last path component, and the body ends with the
  // boundary and CRLF.
  EXPECT_EQ(std::string(body.begin(), body.end()),
            "\r\n--Boundary-42\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1"
            "\r\n--Boundary-42\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\nx y"
            "\r\n--Boundary-42\r\n"
            "Content-Disposition: form-data; name=\"pic\"; filename=\"photo.jpg\"\r\n"
            "Content-Type: \"application/octet-stream\"\r\n\r\nJPEG\r\n--Boundary-42\r\n");
  // A file that does not exist, or an empty path, makes the whole body fail.
  EXPECT_FALSE(OpenSdkRequest::multipartBody(Dictionary::make({{"pic", sandbox_.temporary() + "/missing"}}), "a=1",
                                             "B", &body));
  EXPECT_FALSE(OpenSdkRequest::multipartBody(Dictionary::make({{"pic", ""}}), "a=1", "B", &body));
}

TEST_F(OpenSdkTest, RepliesParseToZeroOneOrTwo) {
  struct Case {
    const char* name;
    std::string text;
    int result;
    int ret, errcode;
    std::string msg;
  };
  // 0 means data present, 1 data null, 2 a non-zero ret or text that is not a UTF-8 JSON object;
  // numbers sent as text are accepted, and ret, errcode and msg stay filled on a non-zero ret.
  const Case cases[] = {
      {"data", R"({"ret":0,"errcode":0,"msg":"ok","data":{"nick":"n"}})", 0, 0, 0, "ok"},
      {"null data", R"({"ret":0,"errcode":0,"msg":"ok","data":null})", 1, 0, 0, "ok"},
      {"ret not 0", R"({"ret":3,"errcode":36,"msg":"bad","data":{"x":1}})", 2, 3, 36, "bad"},
      {"numbers as text", R"({"ret":"0","errcode":"0","msg":"ok","data":[1]})", 0, 0, 0, "ok"},
      {"not JSON", "<html>", 2, 0, 0, ""},
      {"a JSON array", "[1]", 2, 0, 0, ""},
      {"not UTF-8", "{\"ret\":0,\"data\":\"\xff\"}", 2, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenSdkResponse response;
    EXPECT_EQ(response.parseData(c.text), c.result);
    EXPECT_EQ(response.ret(), c.ret);
    EXPECT_EQ(response.errcode(), c.errcode);
    EXPECT_EQ(response.msg(), c.msg);
    // Only result 0 leaves a response dictionary.
    EXPECT_EQ(response.responseDict().isAbsent(), c.result != 0);
  }
}

TEST_F(OpenSdkTest, AuthorizationFailuresAndRefusalsShowTheirMessages) {
  auto oauth = OpenSdkOauth::initAppKey("k", "s");
  struct Case {
    int kind;
    bool success, netNotWork;
    const char* message;  // "" for none
  };
  // Each row gives oauthDidFail's three arguments and the message expected; an empty message means
  // none may be shown.
  const Case cases[] = {
      {1, true, false, OpenSdkOauth::kMessageNoTicket}, {3, true, true, OpenSdkOauth::kMessageNoTicket},
      {3, false, true, OpenSdkOauth::kMessageNoNetwork}, {3, false, false, OpenSdkOauth::kMessageBadAppKey},
      {1, false, true, ""},                             {2, true, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + (c.success ? " success" : "") + (c.netNotWork ? " no network" : ""));
    const std::size_t before = shownMessages().size();
    oauth->oauthDidFail(c.kind, c.success, c.netNotWork);
    testing::runFor(0.01);
    const auto messages = shownMessages();
    // A message is expected exactly when its text is non-empty.
    ASSERT_EQ(messages.size(), before + (*c.message ? 1 : 0));
    if (*c.message) {
      EXPECT_EQ(messages.back(), c.message);
    }
  }
  // Only checkType=error together with code=101 shows the refusal; another code, a missing code or
  // an undecodable code shows nothing.
  const std::pair<const char*, bool> refusals[] = {
      {"http://r.test/?checkType=error&code=101", true},
      {"http://r.test/?code=101&checkType=ok", false},
      {"http://r.test/?code=102&checkType=error", false},
      {"http://r.test/?checkType=error", false},
      {"http://r.test/?code=%ZZ&checkType=error", false},
  };
  for (const auto& [url, shown] : refusals) {
    const std::size_t before = shownMessages().size();
    oauth->refuseOauth(url);
    ASSERT_TRUE(testing::settleMainQueue());
    ASSERT_EQ(shownMessages().size(), before + (shown ? 1 : 0)) << url;
    if (shown) {
      EXPECT_EQ(shownMessages().back(), OpenSdkOauth::kMessageRefused);
    }
  }
  // The first alert presented in this test is checked for its title, its single button and tag
  // 101.
  const auto front = platform::Application::sharedApplication()->presentedAlerts().front();
  ASSERT_TRUE(front);
  EXPECT_EQ(front->promptTitle(), "提示");
  EXPECT_EQ(front->promptButtonTitles(), std::vector<std::string>{"确定"});
  EXPECT_EQ(std::dynamic_pointer_cast<platform::AlertView>(front)->tag(), 101);
}

TEST_F(OpenSdkTest, AuthorizedInAWebViewThenSignedRequestsOfBothKindsAreAccepted) {
  // Named references rather than a structured binding: lambdas below use them.
  const WebAuthorization started = startWebAuthorization();
  const auto& oauth = started.oauth;
  const auto& webView = started.webView;
  const auto& watch = started.watch;
  EXPECT_EQ(oauth->webView(), webView);
  // Waits until the authorize page has loaded far enough to offer its Approve link.
  ASSERT_TRUE(testing::runUntil([&] {
    for (const auto& link : webView->pageLinks()) {
      if (link.text == "Approve") return true;
    }
    return false;
  }));
  const auto page = server_->requests().to("/cgi-bin/oauth2/authorize");
  // Loaded exactly once, over HTTPS, asking for a token in the reply rather than a code.
  ASSERT_EQ(page.size(), 1u);
  EXPECT_TRUE(page[0].secure);
  EXPECT_EQ(page[0].field("appfrom"), "ios");
  EXPECT_EQ(page[0].field("response_type"), "token");
  ASSERT_TRUE(webView->tapLinkWithText("Approve"));
  ASSERT_TRUE(testing::runUntil([&] { return watch->answered; }));
  ASSERT_TRUE(oauth->accessToken());
  EXPECT_EQ(oauth->openid(), "0C9A3E5B71D24F68A0B1C2D3E4F50617");

  struct Case {
    const char* name;
    std::string method;
    int type;
    bool withFile;
    const char* contentType;
  };
  const std::string path = sandbox_.temporary() + "/note.txt";
  std::ofstream(path) << "note";
  // Both OAuth types over each transport; content types are compared as prefixes because the
  // multipart boundary ends in a generated suffix.
  const Case cases[] = {
      {"OAuth 1.0 GET", "GET", 1, false, ""},
      {"OAuth 1.0 form POST", "POST", 1, false, "application/x-www-form-urlencoded"},
      {"OAuth 1.0 multipart POST", "POST", 1, true, "multipart/form-data; boundary=Boundary-"},
      {"OAuth 2.0 GET", "GET", 2, false, ""},
      {"OAuth 2.0 form POST", "POST", 2, false, "application/x-www-form-urlencoded"},
      {"OAuth 2.0 multipart POST", "POST", 2, true, "multipart/form-data; boundary=Boundary-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_->requests().clear();
    std::optional<std::string> reply;
    int code = 0;
    onWorker([&] {
      reply = OpenSdkRequest::sendApiRequest(apiURL(), c.method, *oauth,
                                             Dictionary::make({{"format", "json"}, {"content", "hi there & more"}}),
                                             c.withFile ? Dictionary::make({{"pic", path}}) : nullptr, c.type, &code);
    });
    ASSERT_TRUE(reply) << "code " << code;
    EXPECT_EQ(code, 1);
    OpenSdkResponse response;
    ASSERT_EQ(response.parseData(*reply), 0) << *reply;
    // The server echoes the content, so escaping "&" and blanks round-trips intact.
    EXPECT_EQ(response.responseDict().asDictionary()->stringForKey("content"), "hi there & more");
    const auto received = server_->requests().to("/api/user/get_info");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, c.method);
    // rfind at position 0 tests for a prefix; the empty prefix of the GET cases always matches.
    EXPECT_EQ(received[0].header("Content-Type").rfind(c.contentType, 0), 0u) << received[0].header("Content-Type");
  }

  // A forged signature and a 500 reply: nothing, code 2.
  auto forged = OpenSdkOauth::initAppKey(oauth->appKey(), "not-the-secret");
  // Same token and secret but a wrong app secret, so only the signature is wrong.
  forged->oauthDidSuccess(oauth->accessToken(), oauth->accessSecret(), oauth->openid(), oauth->openkey(), "1");
  std::optional<std::string> reply;
  int code = 0;
  onWorker([&] { reply = OpenSdkRequest::sendApiRequest(apiURL(), "GET", *forged, nullptr, nullptr, 1, &code); });
  ASSERT_TRUE(reply);
  OpenSdkResponse refused;
  // The server still answers, but its reply parses to 2.
  EXPECT_EQ(refused.parseData(*reply), 2);
  peers::Knob failing;
  failing.pathPrefix = "/api/user/get_info";
  // A 500 status with a valid JSON body: the transport gives no reply and code 2 regardless of the
  // body.
  failing.reply = peers::CannedReply{500, "text/html", R"({"ret":0,"data":{}})"};
  server_->knobs().add(failing);
  onWorker([&] { reply = OpenSdkRequest::sendApiRequest(apiURL(), "GET", *oauth, nullptr, nullptr, 2, &code); });
  EXPECT_FALSE(reply);
  EXPECT_EQ(code, 2);
  webView->removeFromSuperview();
}

// Values of any bytes, braces among them, are sent escaped as RFC 3986
// allows and signed as RFC 5849 says: the signature the stand-in received
// is the one computed here with the test's own escaping, and the stand-in
// (which checks it too) answers.
TEST_F(OpenSdkTest, ValuesOfAnyBytesAreSentAndSignedAsRfc5849Says) {
  const auto oauth = authorizedOauth();
  // Each case carries content bytes and whether the server is expected to echo them back.
  const auto cases = testing::hostileQueryValues();
  const std::string host = PeerHosts::hostAndPort(server_->origin());
  for (const auto& c : cases) {
    for (const std::string method : {"GET", "POST"}) {
      SCOPED_TRACE(std::string(c.name) + " " + method);
      server_->requests().clear();
      std::optional<std::string> reply;
      int code = 0;
      onWorker([&] {
        reply = OpenSdkRequest::sendApiRequest(apiURL(), method, *oauth, Dictionary::make({{"content", c.content}}),
                                               nullptr, OpenSdkRequest::kOAuth1, &code);
      });
      const auto received = server_->requests().to("/api/user/get_info");
      ASSERT_EQ(received.size(), 1u);
      const auto& request = received[0];
      // GET sends the text after the "?", POST sends it as the body.
      const std::string sentText = method == "GET" ? request.target.substr(request.target.find('?') + 1) : request.body;
      // content sorts before every oauth_ name, so it must come first and be followed by "&".
      EXPECT_EQ(sentText.rfind("content=" + testing::rfc3986Escaped(c.content) + "&", 0), 0u) << sentText;
      // The signature from the RFC's rules over what was sent.
      Pairs pairs = protocolParameters(request);
      pairs.emplace_back("content", c.content);
      EXPECT_EQ(request.field("oauth_signature"),
                rfc5849Signature(method, "https://" + host + "/api/user/get_info", pairs, oauth->appSecret(),
                                 *oauth->accessSecret()));
      EXPECT_EQ(code, OpenSdkRequest::kRetCodeOK);
      OpenSdkResponse response;
      // Only cases marked echoed are checked for the round trip.
      if (c.echoed) {
        ASSERT_TRUE(reply);
        ASSERT_EQ(response.parseData(*reply), 0) << *reply;
        EXPECT_EQ(response.responseDict().asDictionary()->stringForKey("content"), c.content);
      }
    }
  }
}

// Names with characters a URL or form must escape ("{", "}", a blank) are
// escaped like values, in the signed text and on the wire, and sorted as
// escaped: "a%7Bb%7D" before "a_b", where the raw "a{b}" would follow it.
TEST_F(OpenSdkTest, NamesOfAnyCharactersAreSentAndSignedAsRfc5849Says) {
  const Pairs apiParams{{"c d", "x y"}, {"a_b", "2"}, {"a{b}", "{1}"}};
  const auto params = Dictionary::make();
  for (const auto& [name, value] : apiParams) params->setObject(value, name);
  // "%" (0x25) sorts before "_" (0x5F), which sorts before "c".
  const std::string escapedApiParams = "a%7Bb%7D=%7B1%7D&a_b=2&c%20d=x%20y";

  // The signed text, with fixed protocol values.
  Pairs signedParams = apiParams;
  signedParams.insert(signedParams.end(), {{"oauth_consumer_key", "107364825"},
                                           {"oauth_nonce", "1234567"},
                                           {"oauth_signature_method", "HMAC-SHA1"},
                                           {"oauth_timestamp", "1700000000"},
                                           {"oauth_token", "tok"},
                                           {"oauth_version", "1.0"}});
  const auto signedDictionary = Dictionary::make();
  for (const auto& [name, value] : signedParams) signedDictionary->setObject(value, name);
  for (const std::string method : {"GET", "POST"}) {
    SCOPED_TRACE(method);
    std::string normalQuery;
    const std::string signature = OpenSdkRequest::generateRequestSignature(
        "https://api.example.test/api/user/get_info", "app+secret", "ts", method, signedDictionary, nullptr,
        &normalQuery);
    EXPECT_EQ(normalQuery, rfc5849Parameters(signedParams));
    // The API parameters lead because each sorts before "oauth_".
    EXPECT_EQ(normalQuery.rfind(escapedApiParams + "&oauth_consumer_key=", 0), 0u) << normalQuery;
    EXPECT_EQ(signature, rfc5849Signature(method, "https://api.example.test/api/user/get_info", signedParams,
                                          "app+secret", "ts"));
  }

  // Sent to the stand-in, which reads the names back and checks the
  // signature too.
  const auto oauth = authorizedOauth();
  const std::string host = PeerHosts::hostAndPort(server_->origin());
  const std::string path = sandbox_.temporary() + "/note.txt";
  std::ofstream(path) << "note";
  struct Case {
    const char* name;
    std::string method;
    bool withFile;
  };
  // Each transport is tried, since query, form body and multipart carry names differently.
  for (const Case& c : {Case{"GET", "GET", false}, Case{"form POST", "POST", false},
                        Case{"multipart POST", "POST", true}}) {
    SCOPED_TRACE(c.name);
    server_->requests().clear();
    std::optional<std::string> reply;
    int code = 0;
    onWorker([&] {
      reply = OpenSdkRequest::sendApiRequest(apiURL(), c.method, *oauth, params,
                                             c.withFile ? Dictionary::make({{"pic", path}}) : nullptr,
                                             OpenSdkRequest::kOAuth1, &code);
    });
    const auto received = server_->requests().to("/api/user/get_info");
    if (received.size() != 1) {
      ADD_FAILURE() << "the request was not sent";
      // Recorded and skipped, so the other transports are still checked.
      continue;
    }
    const auto& request = received[0];
    // A multipart body is not query text, so only the decoded fields are compared.
    if (!c.withFile) {
      const std::string sentText =
          c.method == "GET" ? request.target.substr(request.target.find('?') + 1) : request.body;
      EXPECT_EQ(sentText.rfind(escapedApiParams + "&oauth_consumer_key=", 0), 0u) << sentText;
    }
    // The server decodes the names back to their raw form.
    for (const auto& [name, value] : apiParams) EXPECT_EQ(request.field(name), value) << name;
    Pairs pairs = protocolParameters(request);
    pairs.insert(pairs.end(), apiParams.begin(), apiParams.end());
    EXPECT_EQ(request.field("oauth_signature"),
              rfc5849Signature(c.method, "https://" + host + "/api/user/get_info", pairs, oauth->appSecret(),
                               *oauth->accessSecret()));
    EXPECT_EQ(code, OpenSdkRequest::kRetCodeOK);
    OpenSdkResponse response;
    EXPECT_EQ(response.parseData(reply.value_or("")), 0) << reply.value_or("no reply");
  }
}

TEST_F(OpenSdkTest, DenyingTheWebAuthorizationShowsTheRefusal) {
  // Named references rather than a structured binding: lambdas below use them.
  const WebAuthorization started = startWebAuthorization();
  const auto& oauth = started.oauth;
  const auto& webView = started.webView;
  const auto& watch = started.watch;
  ASSERT_TRUE(testing::runUntil([&] { return webView->tapLinkWithText("Deny"); }));
  ASSERT_TRUE(testing::runUntil([&] { return watch->answered; }));
  ASSERT_TRUE(testing::runUntil([&] { return !shownMessages().empty(); }));
  EXPECT_EQ(shownMessages().back(), OpenSdkOauth::kMessageRefused);
  EXPECT_FALSE(oauth->accessToken());
  webView->removeFromSuperview();
}

TEST_F(OpenSdkTest, NonceAndBoundaryStayUnpredictableWhenTheProcessGeneratorIsReseeded) {
  auto oauth = authorizedOauth();
  const std::string path = sandbox_.temporary() + "/note.txt";
  std::ofstream(path) << "note";
  for (int i = 0; i < 2; ++i) {
    // Another component reseeds the process-wide generator with the time.
    std::srand(1);
    std::optional<std::string> reply;
    onWorker([&] {
      reply = OpenSdkRequest::sendApiRequest(apiURL(), "POST", *oauth, Dictionary::make({{"format", "json"}}),
                                             Dictionary::make({{"pic", path}}), 1, nullptr);
    });
    ASSERT_TRUE(reply);
  }
  const auto received = server_->requests().to("/api/user/get_info");
  ASSERT_EQ(received.size(), 2u);
  EXPECT_NE(received[0].field("oauth_nonce"), received[1].field("oauth_nonce"));
  // Content-Type includes the multipart boundary, so the two headers differ only if the boundaries
  // do.
  EXPECT_NE(received[0].header("Content-Type"), received[1].header("Content-Type"));
}

TEST_F(OpenSdkTest, KeySecretAndRedirectAreSettingsWithTheSdksDefaults) {
  testing::ScopedEnvironment environment;
  environment.unset(OpenSdkBase::kAppKeyVariable);
  environment.unset(OpenSdkBase::kAppSecretVariable);
  environment.unset(OpenSdkBase::kRedirectUriVariable);
  environment.set(ServiceHosts::kWebSiteHostVariable, "http://web.example.test");
  EXPECT_EQ(OpenSdkBase::getAppKey(), "107364825");
  EXPECT_EQ(OpenSdkBase::getAppSecret(), "9d6963e98d17b8df1a4c62b0c922e172");
  // With no setting, the redirect is the web site host with a trailing "/".
  EXPECT_EQ(OpenSdkBase::getRedirectUri(), "http://web.example.test/");
  environment.set(OpenSdkBase::kAppKeyVariable, "1");
  environment.set(OpenSdkBase::kAppSecretVariable, "2");
  environment.set(OpenSdkBase::kRedirectUriVariable, "https://r.example/");
  EXPECT_EQ(OpenSdkBase::getAppKey(), "1");
  EXPECT_EQ(OpenSdkBase::getAppSecret(), "2");
  EXPECT_EQ(OpenSdkBase::getRedirectUri(), "https://r.example/");
  environment.set(PeerHosts::kIraveziChirpOAuthHostVariable, "https://oauth.example.test:444");
  // The authorize base is the configured OAuth host plus "/cgi-bin/oauth2/".
  EXPECT_EQ(OpenSdkBase::oauthBase(), "https://oauth.example.test:444/cgi-bin/oauth2/");
}

TEST_F(OpenSdkTest, TheBrowserFlowOpensTheAuthorizePageOnlyWhenItMay) {
  auto oauth = OpenSdkOauth::initAppKey("107364825", "s");
  EXPECT_EQ(oauth->redirectURI(), OpenSdkBase::getRedirectUri());
  platform::Device::currentDevice().setMultitaskingSupported(false);
  // With multitasking off, only the call passing true succeeds.
  EXPECT_FALSE(oauth->doSafariAuthorize(false));
  EXPECT_TRUE(oauth->doSafariAuthorize(true));
  platform::Device::currentDevice().setMultitaskingSupported(true);
  EXPECT_TRUE(oauth->doSafariAuthorize(true));
  // The URL from authorizeURL(false) is compared whole: client id, token response type, the
  // escaped redirect and "wap=2".
  EXPECT_EQ(oauth->authorizeURL(false),
            OpenSdkBase::oauthBase() + "authorize?client_id=107364825&response_type=token&redirect_uri=" +
                OpenEncoding::URLEncodedString(oauth->redirectURI()) + "&wap=2");
}

}  // namespace
}  // namespace talvenor
