// Saving and reading the Tribu token: the record in the defaults, the
// secrets in the keychain, the user id, migration and expiry.
#include "sdk/social/TribAccessToken.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/collections.h"
#include "support/run_until.h"
#include "tribu_fixture.h"

namespace talvenor {
namespace {

using testing::TribuTest;

// Bearer token with scope, refresh token and a 3600-second lifetime; the text after its last "-"
// is what uid returns.
TribAccessToken bearer() {
  TribAccessToken token;
  token.tokenType = "bearer";
  token.accessToken = "195342.abc.3600.1765000000-700001";
  token.refreshToken = "refresh-secret";
  token.accessScope = "read_user_blog publish_share";
  token.expiresIn = 3600;
  token.requestTime = 1765000000.25;
  return token;
}

// Mac token with a key and algorithm but no lifetime; the expiry test shows it stays valid.
TribAccessToken mac() {
  TribAccessToken token;
  token.tokenType = "mac";
  token.accessToken = "195342.4e8a.700002.1765000000";
  token.macKey = "mac-key-secret";
  token.macAlgorithm = "hmac-sha-1";
  token.requestTime = 1765000000.5;
  return token;
}

using TribAccessTokenTest = TribuTest;

// Saving writes a record to the defaults with only the non-secret keys, in this order, and the
// secrets to the keychain as name=value; reading returns an equal token, and fields left unset, as
// in the bare case, get no key.
TEST_F(TribAccessTokenTest, RoundTripsKeepSecretsInTheKeychainOnly) {
  struct Case {
    const char* name;
    TribAccessToken token;
    std::vector<std::string> recordKeys;
    std::vector<std::string> secrets;
  };
  TribAccessToken bare;
  bare.tokenType = "bearer";
  bare.accessToken = "plain-42";
  const Case cases[] = {
      {"bearer",
       bearer(),
       {"token_type", "access_scope", "expires_in", "request_tim"},
       {"access_token=195342.abc.3600.1765000000-700001", "refresh_token=refresh-secret"}},
      {"mac", mac(), {"token_type", "mac_algorithm", "request_tim"},
       {"access_token=195342.4e8a.700002.1765000000", "mac_key=mac-key-secret"}},
      {"no lifetime, no refresh token", bare, {"token_type"}, {"access_token=plain-42"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TribClient::setAccessToken(c.token);
    const auto record = defaults()->dictionaryForKey(TribTokenStore::kRecordKey);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->allKeys(), c.recordKeys);
    EXPECT_EQ(keychainSecrets(), c.secrets);
    EXPECT_EQ(TribClient::accessToken(), c.token);
    const std::string stored = storedBytes();
    for (const auto& secret : c.secrets) {
      // Strips "name=" so the search is for the secret value alone in the defaults' stored bytes.
      EXPECT_EQ(stored.find(secret.substr(secret.find('=') + 1)), std::string::npos) << "in the clear: " << secret;
    }
  }
}

// A bearer uid is the text after the last "-", or the whole token when there is none; a mac uid is
// the third dot-separated field here, and none without dots.
TEST_F(TribAccessTokenTest, UserIdComesFromTheTokenAndNeverRevealsIt) {
  struct Case {
    const char* type;
    const char* accessToken;
    std::optional<std::string> uid;
    bool inDefaults;
  };
  const Case cases[] = {
      {"bearer", "195342.abc-700001", "700001", true},
      {"bearer", "a-b-c-42", "42", true},
      {"bearer", "wholetoken", "wholetoken", false},  // the uid is the token: kept secret
      {"mac", "195342.4e8a.700002.1765000000", "700002", true},
      {"mac", "nodots", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accessToken);
    TribAccessToken token;
    token.tokenType = c.type;
    token.accessToken = c.accessToken;
    TribClient::setAccessToken(token);
    EXPECT_EQ(TribClient::uid(), c.uid);
    // The uid is written to the defaults only when it differs from the token itself and exists.
    EXPECT_EQ(defaults()->stringForKey(TribTokenStore::kUidKey).has_value(), c.inDefaults);
    // When the uid is the whole token, that text must appear nowhere in the stored bytes.
    if (c.uid == std::string(c.accessToken)) {
      EXPECT_EQ(storedBytes().find(c.accessToken), std::string::npos);
    }
  }
}

// Saving no token removes the record, the stored uid and every keychain secret, so the client
// reads as logged out.
TEST_F(TribAccessTokenTest, SavingNothingLogsOut) {
  TribClient::setAccessToken(bearer());
  ASSERT_TRUE(TribClient::isLogin());
  TribClient::setAccessToken(std::nullopt);
  EXPECT_FALSE(defaults()->objectForKey(TribTokenStore::kRecordKey));
  EXPECT_FALSE(defaults()->objectForKey(TribTokenStore::kUidKey));
  EXPECT_TRUE(keychainSecrets().empty());
  EXPECT_EQ(TribClient::accessToken(), std::nullopt);
  EXPECT_EQ(TribClient::uid(), std::nullopt);
  EXPECT_FALSE(TribClient::isLogin());
}

// A record with secrets kept in the defaults is read once, its secrets moved into the keychain and
// dropped from the stored bytes; the uid stays and a second read returns the same token.
TEST_F(TribAccessTokenTest, RecordOfAnEarlierRunIsMovedIntoTheKeychain) {
  auto record = platform::Dictionary::make({{"token_type", "bearer"},
                                            {"access_token", "old-secret-7"},
                                            {"refresh_token", "old-refresh"},
                                            {"expires_in", 3600},
                                            {"request_tim", 1765000000.0}});
  defaults()->setObject(record, TribTokenStore::kRecordKey);
  defaults()->setObject("7", TribTokenStore::kUidKey);
  defaults()->synchronize();

  const auto token = TribClient::accessToken();
  ASSERT_TRUE(token);
  EXPECT_EQ(token->accessToken, "old-secret-7");
  EXPECT_EQ(token->refreshToken, "old-refresh");
  EXPECT_EQ(token->expiresIn, 3600);
  EXPECT_EQ(keychainSecrets(), (std::vector<std::string>{"access_token=old-secret-7", "refresh_token=old-refresh"}));
  EXPECT_EQ(storedBytes().find("old-secret"), std::string::npos);
  EXPECT_EQ(TribClient::uid(), "7");
  EXPECT_EQ(TribClient::accessToken(), token);
}

// A record that is not a dictionary reads as no token; wrongly typed fields read as unset (no
// type, lifetime 0, time 0) yet a token exists, still not logged in.
TEST_F(TribAccessTokenTest, BrokenRecordsReadAsNotLoggedIn) {
  // A record of the wrong type.
  defaults()->setObject("not a dictionary", TribTokenStore::kRecordKey);
  EXPECT_EQ(TribClient::accessToken(), std::nullopt);
  EXPECT_FALSE(TribClient::isLogin());

  // Fields of the wrong types are left out.
  defaults()->setObject(platform::Dictionary::make({{"token_type", 5}, {"expires_in", "3600"}, {"request_tim", "x"}}),
                        TribTokenStore::kRecordKey);
  auto token = TribClient::accessToken();
  ASSERT_TRUE(token);
  EXPECT_EQ(token->tokenType, std::nullopt);
  EXPECT_EQ(token->expiresIn, 0);
  EXPECT_EQ(token->requestTime, 0);
  EXPECT_FALSE(TribClient::isLogin());

  // A record whose secrets the keychain lost.
  TribClient::setAccessToken(bearer());
  platform::KeychainQuery query;
  query.service = "talvenor.tribu.token";
  // Deletes the store's keychain items, so the record remains while its secrets are gone and the
  // token reads without an access token.
  platform::Keychain(platform::applicationKeychainPath()).deleteItems(query);
  token = TribClient::accessToken();
  ASSERT_TRUE(token);
  EXPECT_EQ(token->accessToken, std::nullopt);
  EXPECT_FALSE(TribClient::isLogin());
  EXPECT_FALSE(TribClient::isAuthorizeValid());
}

// Expiry is the whole-second part of requestTime plus expiresIn: received at whole + 0.75, it
// lasts until whole + 3600 inclusive and is expired a millisecond later.
TEST_F(TribAccessTokenTest, BearerExpiresAfterItsWholeSecondMacNever) {
  testing::VirtualClock clock;
  // whole is the next whole second after now, so every advanceTo here moves time forward.
  const double whole = std::floor(platform::Clock::now()) + 1;
  const double receivedAt = whole + 0.75;
  platform::Clock::advanceTo(receivedAt);
  auto token = bearer();
  token.requestTime = receivedAt;
  TribClient::setAccessToken(token);
  EXPECT_TRUE(TribClient::isAuthorizeValid());
  platform::Clock::advanceTo(whole + 3600);  // the whole-second part of T + 3600
  EXPECT_TRUE(TribClient::isAuthorizeValid());
  platform::Clock::advanceTo(whole + 3600.001);
  EXPECT_TRUE(TribClient::isAuthorizeExpired());
  EXPECT_FALSE(TribClient::isAuthorizeValid());
  // An expired token still counts as logged in.
  EXPECT_TRUE(TribClient::isLogin());

  // Without a lifetime a bearer token is expired as soon as it is saved.
  token.expiresIn = 0;
  token.requestTime = platform::Clock::now();
  TribClient::setAccessToken(token);
  clock.advance(0.5);
  // With expiresIn 0 the bearer token is already expired half a second after saving.
  EXPECT_TRUE(TribClient::isAuthorizeExpired());

  auto macToken = mac();
  TribClient::setAccessToken(macToken);
  // Ten years on, the mac token with no lifetime is still valid.
  clock.advance(10 * 365 * 86400.0);
  EXPECT_TRUE(TribClient::isAuthorizeValid());
}

}  // namespace
}  // namespace talvenor
