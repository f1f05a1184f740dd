// The peer stand-in's Pim sign-in services over real HTTP on loopback: the
// login statistics ("_Callback(...);", "ret" 0 only for a known token with
// its digest), the open-id lookup ("callback( ... );"), the profile of a
// token the OAuth page gave (HTML entities in the nickname) and the root
// page the ZAver web origin loads.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

#include "peers/peers_server.h"
#include "peers_http_fixture.h"
#include "peers/pim_authorizer.h"
#include "platform/security/digest.h"
#include "support/scoped_environment.h"

namespace talvenor::peers {
namespace {

// App id whose digest, together with kToken and kOpenId, the login statistics accept.
constexpr const char* kAppId = "107364825";
constexpr const char* kToken = "C3D1F0E2A4B64C5D8E9F00112233AA01";
// Open id the data pairs with kToken, as the open-id lookup confirms.
constexpr const char* kOpenId = "5F2C0D41A7E94B03B1C8E6D2F0A39B71";

// Lowercase hex MD5, the form in which the server compares digests.
std::string md5(const std::string& text) {
  return platform::digestHex(platform::DigestAlgorithm::MD5, text, platform::HexCase::Lower);
}

// The digest the application sends, with the platform's salt written out.
std::string platformDigest(const std::string& token, const std::string& appId, const std::string& openId) {
  // Salt, token, app id, open id and suffix are joined in that order; changing any part or the
  // order gives a digest the server refuses.
  return md5("plumvex&kit&wrtyu***58203%%" + token + appId + openId + "vexra7.1");
}

std::string query(const std::string& path, const std::string& token, const std::string& digest) {
  // The parameter name is spelled "encrytoken" as the server reads it; an empty digest still sends
  // the parameter, only empty.
  return path + "?format=json&oauth_consumer_key=" + kAppId + "&access_token=" + token + "&encrytoken=" + digest;
}

class PimLoginEndpointsTest : public PeersHttpTest {
 protected:
  // Joins status and body, e.g. "200 true", so each expectation compares one string; a failed
  // exchange gives "no answer" instead of crashing.
  std::string body(const std::string& target) {
    auto result = client_->Get(target);
    if (!result) return "no answer";
    return std::to_string(result->status) + " " + result->body;
  }
  // A token the OAuth page gives.
  std::string webToken() {
    // The authorizer answers with a 302 and keeps the token it issued, the newest last.
    auto result = client_->Get(std::string(PimAuthorizer::kPath) + "?client_id=" + kAppId +
                               "&redirect_uri=auth%3A%2F%2Fwww.pim.example%2F");
    EXPECT_TRUE(result && result->status == 302);
    EXPECT_EQ(server_->pimAuthorizer().tokens().size(), 1u);
    // Returns empty when no token was issued, so the cases fail instead of reading past an empty
    // list.
    return server_->pimAuthorizer().tokens().empty() ? "" : server_->pimAuthorizer().tokens().back();
  }
};

TEST_F(PimLoginEndpointsTest, LoginStatisticsCountAKnownTokenWithItsDigest) {
  const std::string web = webToken();
  struct Case {
    const char* name;
    std::string token;
    std::string digest;
    int ret;
  };
  // Only a token with a digest over its own app id and open id passes; a token the page gave pairs
  // with PimAuthorizer::kOpenId, not with kOpenId.
  const Case cases[] = {
      {"a token of the data", kToken, platformDigest(kToken, kAppId, kOpenId), 0},
      {"a token the page gave", web, platformDigest(web, kAppId, PimAuthorizer::kOpenId), 0},
      {"another open id in the digest", kToken, platformDigest(kToken, kAppId, PimAuthorizer::kOpenId), 1},
      {"another app id in the digest", kToken, platformDigest(kToken, "1", kOpenId), 1},
      {"no digest", kToken, "", 1},
      {"an unknown token", "0000", platformDigest("0000", kAppId, kOpenId), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(body(query("/user/user_login_statis", c.token, c.digest)),
              c.ret == 0 ? R"(200 _Callback({"ret":0,"msg":""});)"
                         : R"(200 _Callback({"ret":1,"msg":"login check failed"});)");
  }
}

TEST_F(PimLoginEndpointsTest, TheDigestFollowsTheSaltSetting) {
  // The setting is read when the stand-in starts: it starts again with it.
  TearDown();
  talvenor::testing::ScopedEnvironment environment;
  // As the digest below shows, "%%" yields "%" and each "%@" takes token, app id and open id in
  // turn: "s%1-" + token + "-" + app id + "-" + open id.
  environment.set("TALVENOR_PIM_LOGIN_SALT", "s%%1-%@-%@-%@");
  ASSERT_NO_FATAL_FAILURE(SetUp());
  const std::string digest = md5(std::string("s%1-") + kToken + "-" + kAppId + "-" + kOpenId);
  EXPECT_EQ(body(query("/user/user_login_statis", kToken, digest)), R"(200 _Callback({"ret":0,"msg":""});)");
  // With a salt set, the platform's own salt no longer passes.
  EXPECT_EQ(body(query("/user/user_login_statis", kToken, platformDigest(kToken, kAppId, kOpenId))),
            R"(200 _Callback({"ret":1,"msg":"login check failed"});)");
}

TEST_F(PimLoginEndpointsTest, TheOpenIdLookupAnswersTheTokensOpenIdInItsWrapper) {
  const std::string web = webToken();
  // This wrapper has spaces inside the parentheses, "callback( ... );", unlike the login
  // statistics' "_Callback(...);".
  EXPECT_EQ(body(query("/oauth2.0/m_me", kToken, "")),
            std::string(R"(200 callback( {"client_id":"107364825","openid":")") + kOpenId + R"("} );)");
  EXPECT_EQ(body(query("/oauth2.0/m_me", web, "")),
            std::string(R"(200 callback( {"client_id":"107364825","openid":")") + PimAuthorizer::kOpenId +
                R"("} );)");
  // An unknown token gives an error object in the same wrapper, still with status 200.
  EXPECT_EQ(body(query("/oauth2.0/m_me", "0000", "")),
            R"(200 callback( {"error":100016,"error_description":"access token check failed"} );)");
}

TEST_F(PimLoginEndpointsTest, ATokenThePageGaveReadsTheWebUsersProfile) {
  const std::string web = webToken();
  // The web user's nickname comes back with entities for <, >, " and ', while the data's token
  // gets its plain nickname.
  EXPECT_EQ(body("/user/get_user_info?format=json&access_token=" + web),
            R"(200 {"ret":0,"msg":"","nickname":"Pim &lt;reader&gt; &quot;Q&quot; &#39;A&#39;"})");
  EXPECT_EQ(body("/user/get_user_info?access_token=" + std::string(kToken)),
            R"(200 {"ret":0,"msg":"","nickname":"Pim user"})");
}

TEST_F(PimLoginEndpointsTest, TheZAverWebOriginsRootPageAnswers) {
  auto result = client_->Get("/");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  // Only checks that an HTML page is served at the root.
  EXPECT_NE(result->body.find("<html"), std::string::npos);
}

}  // namespace
}  // namespace talvenor::peers
