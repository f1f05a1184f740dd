// The sign-in client's text rules against the peer stand-in's Pim sign-in
// services over real HTTP: the login statistics count the digest the client
// computes (with the salt setting the two share), and the open-id lookup's
// wrapper comes off as the client takes it off.
#include <gtest/gtest.h>

#include "open_api_fixture.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuthText.h"
#include "support/scoped_environment.h"

namespace talvenor::testing {
namespace {

constexpr const char* kAppId = "107364825";
constexpr const char* kToken = "C3D1F0E2A4B64C5D8E9F00112233AA01";
constexpr const char* kOpenId = "5F2C0D41A7E94B03B1C8E6D2F0A39B71";

class PimLoginPeerTest : public OpenApiServerTest {
 protected:
  // The reply text of a GET of `path` with the token and the app id, as the
  // client sends it.
  std::string replyText(const std::string& path, const std::string& token, const platform::DictionaryRef& params) {
    auto table = std::make_shared<RecordingTable>();
    auto call = APIBase::make(table, RecordingTable::recorder(), "GET");
    call->openUrl(url(path), token, std::nullopt, kAppId, params);
    if (!runUntil([&] { return !table->responses.empty(); })) return "no reply";
    return table->responses.front()->message().value_or("no text");
  }
  bool counted(const std::string& token, const std::string& digest) {
    const std::string text =
        replyText("/user/user_login_statis", token, platform::Dictionary::make({{"encrytoken", digest}}));
    return IraveziOAuthText::isStatisSuccess(IraveziOAuthText::statisReply(text));
  }
};

TEST_F(PimLoginPeerTest, TheStatisticsCountTheClientsDigestUnderEitherSalt) {
  EXPECT_TRUE(counted(kToken, IraveziOAuthText::loginDigest(kToken, kAppId, kOpenId)));
  EXPECT_FALSE(counted(kToken, IraveziOAuthText::loginDigest(kToken, kAppId, "another")));
  EXPECT_FALSE(counted("0000", IraveziOAuthText::loginDigest("0000", kAppId, kOpenId)));

  // The stand-in reads the setting when it starts: it starts again with it.
  TearDown();
  ScopedEnvironment environment;
  environment.set(IraveziOAuthText::kLoginSaltVariable, "own%@salt%@%%%@");
  ASSERT_NO_FATAL_FAILURE(SetUp());
  EXPECT_TRUE(counted(kToken, IraveziOAuthText::loginDigest(kToken, kAppId, kOpenId)));
}

TEST_F(PimLoginPeerTest, TheOpenIdLookupsWrapperComesOffAsTheClientTakesItOff) {
  const auto params = [] { return platform::Dictionary::make({{"format", "json"}}); };
  const platform::DictionaryRef known =
      IraveziOAuthText::openIdReply(replyText("/oauth2.0/m_me", kToken, params())).asDictionary();
  ASSERT_TRUE(known);
  EXPECT_EQ(known->stringForKey("openid"), kOpenId);
  EXPECT_EQ(known->stringForKey("client_id"), kAppId);
  const platform::DictionaryRef unknown =
      IraveziOAuthText::openIdReply(replyText("/oauth2.0/m_me", "0000", params())).asDictionary();
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(unknown->containsKey("openid"));
}

}  // namespace
}  // namespace talvenor::testing
