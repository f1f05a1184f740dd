// Tribu API calls end to end against the peer stand-in: the request as
// sent, its authorization, and what each reply becomes for the delegate.
#include "sdk/social/TribService.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "peers/peer_data.h"
#include "peers/peers_server.h"
#include "codec/json/rd_json.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/clock.h"
#include "platform/net/network_errors.h"
#include "platform/security/trust.h"
#include "platform/ui/device.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/social/OAuth2SignatureMethod.h"
#include "sdk/social/TribParamCatalogue.h"
#include "codec/json/base64.h"
#include "platform/security/hmac.h"
#include "support/query_escaping.h"
#include "support/run_until.h"
#include "support/scoped_environment.h"
#include "tribu_fixture.h"

namespace talvenor {
namespace {

using testing::TribuTest;

// Records what the calls report, and on which thread.
class RecordingServiceDelegate final : public TribServiveDelegate {
 public:
  // Keeps the last response so a test can inspect the delivered value after the report.
  void tribServiceRequestSuccessWithResponse(TribService& service, const platform::Value& value) override {
    record("success", service);
    response = value;
  }
  void tribServiceRequestFailWithError(TribService& service, const platform::ErrorRef& failure) override {
    record("fail", service);
    error = failure;
  }
  // Both reports record their word, the service's type and whether they ran on the thread that
  // built this delegate.
  void record(const char* what, TribService& service) {
    calls.push_back(what);
    types.push_back(service.type());
    // The flag is sticky: one report off the main thread leaves it false for good.
    onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
  }

  std::vector<std::string> calls;
  std::vector<std::string> types;
  platform::Value response;
  platform::ErrorRef error;
  // Captured at construction, so a delegate must be made on the test's main thread for the check
  // to mean anything.
  std::thread::id mainThread = std::this_thread::get_id();
  bool onMainThread = true;
};

// The Tribu tokens of the stand-in's data.
TribAccessToken dataToken(const char* kind) {
  std::string error;
  const auto tribu = peers::PeerData::loadTribu(peers::defaultPeerDataDir(), &error);
  const auto fields = tribu->objectForKey("tokens").asDictionary()->objectForKey(kind).asDictionary();
  TribAccessToken token;
  token.tokenType = kind;
  token.accessToken = fields->stringForKey("access_token");
  // A token whose data has mac_key becomes a MAC token; the others get a one-hour lifetime so they
  // count as unexpired.
  if (fields->containsKey("mac_key")) {
    token.macKey = fields->stringForKey("mac_key");
  } else {
    token.expiresIn = 3600;
  }
  // Stamped with the current time so the saved token is fresh by the client's clock.
  token.requestTime = platform::Clock::now();
  return token;
}

// The domain of the Tribu JSON parser's errors.
std::string parseErrorDomain() {
  platform::ErrorRef error;
  // "<" cannot start a JSON value, so parsing it yields the parser's error, whose domain the reply
  // table compares against. The result is empty if no error comes back.
  TribJson().objectWithString("<", &error);
  return error ? error->domain() : "";
}

std::string userIdText(const platform::Value& user) {
  const auto record = user.asDictionary();
  // Anything that is not a dictionary gives an empty id, which fails the comparison instead of
  // crashing.
  return record ? record->objectForKey("id").stringValue() : "";
}

class TribServiceTest : public TribuTest {
 protected:
  void SetUp() override {
    TribuTest::SetUp();
    std::string error;
    server_ = peers::PeersServer::start(peers::PeersOptions{}, &error);
    ASSERT_TRUE(server_) << error;
    environment_.set(PeerHosts::kTribuApiHostVariable, server_->origin());
    delegate_ = std::make_shared<RecordingServiceDelegate>();
  }
  void TearDown() override {
    // Calls still running are dropped before the server goes.
    for (const auto& live : TribClient::liveServices()) TribClient::cancelForDelegate(live->delegate().get());
    server_->stop();
    TribuTest::TearDown();
  }

  // Gives the host as it appears in built URLs and on the host line of the signature.
  std::string host() const { return PeerHosts::hostAndPort(server_->origin()); }

  // Sends a user batch call and runs it to its one report.
  void sendBatch(std::vector<std::string> ids = {"700002"}) {
    BatchUserParam param;
    param.setStrings("userIds", std::move(ids));
    TribClient::sendAsynRequest(param, delegate_);
    // Waits for the first report only; a test that must rule out a second report waits longer
    // itself.
    ASSERT_TRUE(testing::runUntil([&] { return !delegate_->calls.empty(); }));
  }

  void cannedReply(int status, std::string body) {
    peers::Knob knob;
    // The "/v2/" prefix catches every call, and the content type is text/html whatever the body,
    // yet the client still reads the body as JSON.
    knob.pathPrefix = "/v2/";
    knob.reply = peers::CannedReply{status, "text/html", std::move(body)};
    server_->knobs().add(knob);
  }

  testing::ScopedEnvironment environment_;
  std::unique_ptr<peers::PeersServer> server_;
  std::shared_ptr<RecordingServiceDelegate> delegate_;
};

TEST_F(TribServiceTest, BearerCallsGoOverHttpsWithTheTokenInTheHeader) {
  TribClient::setAccessToken(dataToken("bearer"));
  auto request = TribHttpRequest::initWithPath("/v2/user/batch", {{"userIds", "700001"}});
  const auto built = request->buildURLRequest();
  ASSERT_TRUE(built);
  // Bearer calls use https, and userIds goes in the query because the call is a GET.
  EXPECT_EQ(built->url()->absoluteString(), "https://" + host() + "/v2/user/batch?userIds=700001");
  EXPECT_EQ(built->HTTPMethod(), "GET");
  EXPECT_EQ(built->valueForHTTPHeaderField("Authorization"), "Bearer " + *dataToken("bearer").accessToken);
  const auto& device = platform::Device::currentDevice();
  // The user agent is the device model, system name and system version inside parentheses.
  EXPECT_EQ(built->valueForHTTPHeaderField("User-Agent"),
            "(" + device.model() + " " + device.systemName() + " " + device.systemVersion() + ")");
  // The timeout is thirty seconds and the local cache is bypassed; the stalled-connection test
  // relies on the 30.
  EXPECT_EQ(built->timeoutInterval(), 30);
  EXPECT_EQ(built->cachePolicy(), platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);

  // Without a saved token nothing is claimed.
  TribClient::setAccessToken(std::nullopt);
  // The same request, built again after the token is cleared, carries no Authorization header.
  EXPECT_EQ(request->buildURLRequest()->valueForHTTPHeaderField("Authorization"), std::nullopt);
}

TEST_F(TribServiceTest, BearerCallsSucceedOverVerifiedHttpsOnlyWithTheTestAuthorityTrusted) {
  TribClient::setAccessToken(dataToken("bearer"));
  struct Case {
    const char* name;
    std::optional<std::string> anchors;  // the trust-anchors setting; none: unset
    bool succeeds;
  };
  // A path in the sandbox that does not exist, used for the case where the anchors cannot be read.
  const std::string unreadable = sandbox_.temporary() + "/no-such-anchors.pem";
  const Case cases[] = {
      {"the stand-in's test CA trusted", peers::defaultPeerTrustAnchorsPath(), true},
      {"no anchors set", std::nullopt, false},
      {"anchors that cannot be read", unreadable, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Scoped to each case, so each anchors setting is restored before the next case.
    testing::ScopedEnvironment anchors;
    if (c.anchors) {
      anchors.set(platform::Trust::kTrustAnchorsVariable, *c.anchors);
    } else {
      anchors.unset(platform::Trust::kTrustAnchorsVariable);
    }
    server_->requests().clear();
    // A fresh delegate for each case, because sendBatch waits for its calls to become non-empty.
    delegate_ = std::make_shared<RecordingServiceDelegate>();
    sendBatch({"700001"});
    const auto received = server_->requests().to("/v2/user/batch");
    if (!c.succeeds) {
      ASSERT_EQ(delegate_->calls, std::vector<std::string>{"fail"});
      EXPECT_EQ(delegate_->error->domain(), platform::NSURLErrorDomain);
      EXPECT_EQ(delegate_->error->code(), platform::NSURLErrorServerCertificateUntrusted);
      // The certificate is rejected before any request is sent, so the server logs nothing.
      EXPECT_TRUE(received.empty()) << "nothing is sent to an untrusted server";
      continue;
    }
    ASSERT_EQ(delegate_->calls, std::vector<std::string>{"success"});
    EXPECT_TRUE(delegate_->onMainThread);
    const auto users = delegate_->response.asArray();
    ASSERT_TRUE(users);
    ASSERT_EQ(users->count(), 1u);
    EXPECT_EQ(userIdText(users->objectAtIndex(0)), "700001");
    ASSERT_EQ(received.size(), 1u);
    // secure records that the request arrived over TLS.
    EXPECT_TRUE(received[0].secure) << "the bearer call came over plain HTTP";
    EXPECT_EQ(received[0].header("Authorization"), "Bearer " + *dataToken("bearer").accessToken);
  }
}

TEST_F(TribServiceTest, MacCallsGoOverHttpSignedAndTheServerAccepts) {
  // The virtual clock fixes the timestamp so the test can rebuild the signature.
  testing::VirtualClock clock;
  const auto token = dataToken("mac");
  TribClient::setAccessToken(token);
  sendBatch({"700002", "700001"});
  ASSERT_EQ(delegate_->calls, std::vector<std::string>{"success"});
  EXPECT_EQ(delegate_->types, std::vector<std::string>{"BatchUser"});
  EXPECT_TRUE(delegate_->onMainThread);
  const auto users = delegate_->response.asArray();
  ASSERT_TRUE(users);
  ASSERT_EQ(users->count(), 2u);
  EXPECT_EQ(userIdText(users->objectAtIndex(0)), "700002");
  EXPECT_EQ(users->objectAtIndex(0).asDictionary()->stringForKey("name"), "Mara Vell");
  EXPECT_EQ(userIdText(users->objectAtIndex(1)), "700001");

  const auto received = server_->requests().to("/v2/user/batch");
  ASSERT_EQ(received.size(), 1u);
  // The comma joining the ids is escaped as %2C in the query.
  EXPECT_EQ(received[0].target, "/v2/user/batch?userIds=700002%2C700001");
  // The header as the signature's rules make it, for this clock and nonce.
  const std::string header = received[0].header("Authorization");
  const std::string ts = std::to_string(static_cast<long>(platform::Clock::now()));
  // Seven is the length of the text nonce=" including its quote, and the nonce that follows is
  // eight characters long.
  const size_t nonceAt = header.find("nonce=\"") + 7;
  const std::string nonce = header.substr(nonceAt, 8);
  // The lines are timestamp, nonce, method, request target, host, port 80 (MAC calls go over plain
  // HTTP) and an empty extension, each ending in a newline.
  const std::string normalized =
      ts + "\n" + nonce + "\nGET\n/v2/user/batch?userIds=700002%2C700001\n" + host() + "\n80\n\n";
  const std::string mac = OAuth2SignatureMethod::sign(normalized, *token.macKey);
  // 28 characters is the base64 length of a 20-byte SHA-1 digest: ceil(20/3) * 4 = 28.
  EXPECT_EQ(mac.size(), 28u);
  EXPECT_EQ(header, "MAC id=\"" + *token.accessToken + "\",ts=\"" + ts + "\",nonce=\"" + nonce + "\",mac=\"" + mac + "\"");
  // A finished call leaves the live list.
  EXPECT_TRUE(TribClient::liveServices().empty());
}

// A value of any bytes, braces among them, travels escaped as RFC 3986
// allows in a query and signed over exactly what was sent: the stand-in
// takes the call, and the signature matches one made here from the
// signature's rules with the test's own escaping and HMAC.
TEST_F(TribServiceTest, ValuesOfAnyBytesReachTheServerSignedAsSent) {
  testing::VirtualClock clock;
  const auto token = dataToken("mac");
  TribClient::setAccessToken(token);
  const auto cases = testing::hostileQueryValues();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_->requests().clear();
    delegate_ = std::make_shared<RecordingServiceDelegate>();
    PutStatusParam param;
    param.setString("content", c.content);
    TribClient::sendAsynRequest(param, delegate_);
    ASSERT_TRUE(testing::runUntil([&] { return !delegate_->calls.empty(); }));
    const auto received = server_->requests().to("/v2/status/put");
    ASSERT_EQ(received.size(), 1u);
    // The expected target uses the test's own escaping, so the client's escaping is checked
    // against it character for character.
    const std::string target = "/v2/status/put?content=" + testing::rfc3986Escaped(c.content);
    EXPECT_EQ(received[0].target, target);

    const std::string header = received[0].header("Authorization");
    const std::string ts = std::to_string(static_cast<long>(platform::Clock::now()));
    const std::string nonce = header.substr(header.find("nonce=\"") + 7, 8);
    const std::string normalized = ts + "\n" + nonce + "\nPOST\n" + target + "\n" + host() + "\n80\n\n";
    // The mac is recomputed from a plain HMAC-SHA-1 and base64, so this check does not depend on
    // OAuth2SignatureMethod.
    const auto mac = base64EncodedString(platform::hmac(platform::DigestAlgorithm::SHA1, *token.macKey, normalized));
    ASSERT_TRUE(mac);
    EXPECT_NE(header.find(",mac=\"" + *mac + "\""), std::string::npos) << header;
    if (c.echoed) {
      ASSERT_EQ(delegate_->calls, std::vector<std::string>{"success"});
      EXPECT_EQ(delegate_->response.asDictionary()->stringForKey("content"), c.content);
    } else {
      ASSERT_EQ(delegate_->calls.size(), 1u);
      if (delegate_->error) {
        EXPECT_NE(delegate_->error->domain(), "signature mismatch");
      }
    }
    EXPECT_TRUE(TribClient::liveServices().empty());
  }
}

// A call whose address cannot be made still ends: its delegate hears of
// the failure and the service leaves the live list.
TEST_F(TribServiceTest, ACallThatCannotBeBuiltFailsAndLeavesTheLiveList) {
  TribClient::setAccessToken(dataToken("mac"));
  // The space in the path means no URL can be built; the empty parameter list keeps the request
  // otherwise plain.
  TribParam odd("Odd", "/v2/user batch", "GET", {});
  TribClient::sendAsynRequest(odd, delegate_);
  ASSERT_TRUE(testing::runUntil([&] { return !delegate_->calls.empty(); }));
  ASSERT_EQ(delegate_->calls, std::vector<std::string>{"fail"});
  EXPECT_EQ(delegate_->types, std::vector<std::string>{"Odd"});
  ASSERT_TRUE(delegate_->error);
  EXPECT_EQ(delegate_->error->domain(), platform::NSURLErrorDomain);
  EXPECT_EQ(delegate_->error->code(), platform::NSURLErrorBadURL);
  EXPECT_TRUE(delegate_->onMainThread);
  EXPECT_TRUE(TribClient::liveServices().empty());
  // The failure happens locally, so no request reaches the server.
  EXPECT_TRUE(server_->requests().all().empty());
}

TEST_F(TribServiceTest, TheServerRefusesAForgedSignature) {
  auto token = dataToken("mac");
  // Only the key differs from the server's, so the signature check alone causes the failure.
  token.macKey = "not-the-key";
  TribClient::setAccessToken(token);
  sendBatch();
  ASSERT_EQ(delegate_->calls, std::vector<std::string>{"fail"});
  // The server's error message becomes the error's domain, and its code goes into userInfo under
  // "code", as the reply table below also shows.
  EXPECT_EQ(delegate_->error->domain(), "signature mismatch");
  EXPECT_EQ(delegate_->error->userInfo()->stringForKey("code"), "invalid_signature");
}

TEST_F(TribServiceTest, RepliesBecomeSuccessOrAnErrorWithItsDomainAndCode) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    const char* call;
    std::string domain;  // of the error; empty for success, "parse" for the parser's error
    platform::Value code;
  };
  // The status code is ignored when the body parses: a 500 with a response succeeds, and a 403
  // fails through its error body. An empty object or a top-level array fails with a fixed domain
  // and the code "UNKNOWN". Non-JSON and invalid UTF-8 fail with the parser's domain.
  const Case cases[] = {
      {"response dictionary", 200, R"({"response":{"id":1}})", "success", "", {}},
      {"response array", 200, R"({"response":[1,2]})", "success", "", {}},
      {"error", 200, R"({"error":{"code":"20000","message":"bad call"}})", "fail", "bad call", "20000"},
      {"error with a numeric code", 403, R"({"error":{"code":7,"message":"no"}})", "fail", "no", 7},
      {"empty object", 200, "{}", "fail", "no response and error", "UNKNOWN"},
      {"top-level array", 200, "[1,2]", "fail", "no response and error", "UNKNOWN"},
      {"HTTP 500 with JSON", 500, R"({"response":{"ok":1}})", "success", "", {}},
      {"not JSON", 500, "<html>Internal Server Error</html>", "fail", "parse", {}},
      {"not UTF-8", 200, "{\"response\":\"\xff\xfe\"}", "fail", "parse", {}},
  };
  TribClient::setAccessToken(dataToken("mac"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing first leaves exactly one canned reply in force for the case.
    server_->knobs().clear();
    cannedReply(c.status, c.body);
    delegate_ = std::make_shared<RecordingServiceDelegate>();
    sendBatch();
    ASSERT_EQ(delegate_->calls, std::vector<std::string>{c.call});
    EXPECT_TRUE(delegate_->onMainThread);
    if (c.domain.empty()) continue;
    ASSERT_TRUE(delegate_->error);
    if (c.domain == "parse") {
      EXPECT_EQ(delegate_->error->domain(), parseErrorDomain());
      EXPECT_FALSE(parseErrorDomain().empty());
      continue;
    }
    // Errors reported by the server carry code 0. The server's own code keeps its JSON type in
    // userInfo: the string "20000" or the number 7.
    EXPECT_EQ(delegate_->error->code(), 0);
    EXPECT_EQ(delegate_->error->domain(), c.domain);
    EXPECT_EQ(delegate_->error->userInfo()->objectForKey("code"), c.code);
  }
}

TEST_F(TribServiceTest, DroppedAndStalledConnectionsDeliverOneFailure) {
  TribClient::setAccessToken(dataToken("mac"));
  peers::Knob drop;
  drop.pathPrefix = "/v2/user/batch";
  // A 4096-byte body cut after 100 bytes gives a truncated reply, which surfaces as a network
  // error rather than a parse error.
  drop.reply = peers::CannedReply{200, "text/html", std::string(4096, 'x')};
  drop.dropAfterBytes = 100;
  server_->knobs().add(drop);
  sendBatch();
  ASSERT_EQ(delegate_->calls, std::vector<std::string>{"fail"});
  EXPECT_EQ(delegate_->error->domain(), platform::NSURLErrorDomain);

  server_->knobs().clear();
  // The virtual clock is created only now, so the drop case above ran on real time.
  testing::VirtualClock clock;
  peers::Knob stall;
  stall.pathPrefix = "/v2/user/batch";
  stall.stallAfterBytes = 0;
  server_->knobs().add(stall);
  delegate_ = std::make_shared<RecordingServiceDelegate>();
  BatchUserParam param;
  param.setStrings("userIds", std::vector<std::string>{"700001"});
  TribClient::sendAsynRequest(param, delegate_);
  // Waits until the request reaches the server, so the clock is not advanced before the request is
  // in flight.
  ASSERT_TRUE(testing::runUntil([&] { return server_->knobs().stalledCount() == 1; }));
  ASSERT_TRUE(testing::runUntil([&] {
    // Each poll moves the clock 31 seconds, past the 30-second timeout, until the failure arrives.
    clock.advance(31);
    return !delegate_->calls.empty();
  }));
  // The stalled reply is released after the timeout so that it can try to arrive late.
  server_->knobs().releaseStalls();
  ASSERT_EQ(delegate_->calls, std::vector<std::string>{"fail"});
  EXPECT_EQ(delegate_->error->code(), platform::NSURLErrorTimedOut);
  // A short real wait gives any late reply time to show; the count must stay at one.
  testing::runFor(0.1);
  EXPECT_EQ(delegate_->calls.size(), 1u);
}

TEST_F(TribServiceTest, CancelForDelegateStopsDelivery) {
  TribClient::setAccessToken(dataToken("mac"));
  peers::Knob slow;
  slow.pathPrefix = "/v2/user/batch";
  slow.stallAfterBytes = 0;
  server_->knobs().add(slow);
  const auto other = std::make_shared<RecordingServiceDelegate>();
  BatchUserParam param;
  param.setStrings("userIds", std::vector<std::string>{"700001"});
  TribClient::sendAsynRequest(param, delegate_);
  // Two calls for delegate_ and one for other, all three stalled at the server.
  TribClient::sendAsynRequest(param, delegate_);
  TribClient::sendAsynRequest(param, other);
  ASSERT_TRUE(testing::runUntil([&] { return server_->knobs().stalledCount() == 3; }));
  // Cancelling removes both of delegate_'s services from the live list and leaves other's: 3 minus
  // 2 gives 1.
  TribClient::cancelForDelegate(delegate_.get());
  ASSERT_EQ(TribClient::liveServices().size(), 1u);
  server_->knobs().releaseStalls();
  // Clearing the knob as well stops later requests from stalling.
  server_->knobs().clear();
  ASSERT_TRUE(testing::runUntil([&] { return !other->calls.empty(); }));
  // An extra wait, so that any delivery to the cancelled delegate would have time to appear.
  testing::runFor(0.2);
  EXPECT_TRUE(delegate_->calls.empty());
  EXPECT_EQ(other->calls, std::vector<std::string>{"success"});
  EXPECT_TRUE(TribClient::liveServices().empty());
}

TEST_F(TribServiceTest, PhotoUploadSendsTheFileAsOnePngPart) {
  TribClient::setAccessToken(dataToken("mac"));
  UploadPhotoParam param;
  param.setString("albumId", "12");
  // String fields go into the query, escaped; only the file goes into the body.
  param.setString("description", "a b");
  param.setData("file", platform::Data{0x89, 'P', 'N', 'G', 0, 1, 2});
  TribClient::sendAsynRequest(param, delegate_);
  ASSERT_TRUE(testing::runUntil([&] { return !delegate_->calls.empty(); }));
  ASSERT_EQ(delegate_->calls, std::vector<std::string>{"success"});
  EXPECT_EQ(delegate_->response.asDictionary()->objectForKey("size").intValue(), 7);
  const auto received = server_->requests().to("/v2/photo/upload");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].target, "/v2/photo/upload?albumId=12&description=a%20b");
  const std::string type = received[0].header("Content-Type");
  // The boundary is a fixed prefix followed by a part that changes with each build, so the test
  // reads it from the header.
  ASSERT_EQ(type.rfind("multipart/form-data; charset=utf-8; boundary=talvenor-tribu-boundary-", 0), 0u);
  const std::string boundary = type.substr(type.find("boundary=") + 9);
  // One part named file, with filename file.png and type image/png, holding the raw bytes, then
  // the closing boundary with its two trailing dashes and CRLF.
  EXPECT_EQ(received[0].body, "--" + boundary +
                                  "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"file.png\"\r\n"
                                  "Content-Type: image/png\r\n\r\n" +
                                  std::string("\x89PNG\0\1\2", 7) + "\r\n--" + boundary + "--\r\n");
  // Content-Length must match the body exactly.
  EXPECT_EQ(received[0].header("Content-Length"), std::to_string(received[0].body.size()));
  // Boundaries differ from call to call.
  auto again = TribHttpRequest::initWithPath("/v2/photo/upload", {});
  again->setHttpMethod("POST");
  again->setData(TribFilePart{"file", "file.png", "image/png", {1}});
  const auto first = again->buildURLRequest()->valueForHTTPHeaderField("Content-Type");
  // Two builds of the same request give different boundaries, and both differ from the earlier
  // call's boundary.
  EXPECT_NE(first, again->buildURLRequest()->valueForHTTPHeaderField("Content-Type"));
  EXPECT_NE(first, type);
}

}  // namespace
}  // namespace talvenor
