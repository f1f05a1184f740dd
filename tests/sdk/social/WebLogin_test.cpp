// Web logins end to end against the peer stand-in: the authorize page over
// verified HTTPS, a tap on its approve or deny link, the redirect the
// dialog takes, and what the client does with it.
#include <gtest/gtest.h>

#include "platform/foundation/background_work.h"
#include "sdk/social/TarraChirp.h"
#include "sdk/social/TribClient.h"
#include "sdk/social/TribLoginService.h"
#include "sdk/social/TribParamCatalogue.h"
#include "sdk/social/TribService.h"
#include "web_login_fixture.h"

namespace talvenor {
namespace {

// Runs whole web logins against the peer server. The client opens the authorize dialog, tap finds
// and taps a link on the loaded page, and the outcome shows in the recorded delegate calls, the
// stored token and the server's request log. Tribu tests use RecordingTribuDelegate below, and
// Tarra Chirp tests use testing::RecordingChirpDelegate, read the same way. Later API requests
// report to the same delegates, so their answers append to the same call list.
constexpr const char* kTribuApiKey = "5befaea681ad7144d28d9ac73042f13e";

// One object takes both login and request callbacks, so a login followed by a request gives a
// two-name call list. error holds the last failure of either kind.
class RecordingTribuDelegate final : public TribLoginDelegate, public TribServiveDelegate {
 public:
  void tribLoginSuccess() override { calls.push_back("login"); }
  void tribLoginCancelded() override { calls.push_back("cancel"); }
  void tribLoginDidFailWithError(const platform::ErrorRef& failure) override {
    calls.push_back("login failed");
    error = failure;
  }
  void tribServiceRequestSuccessWithResponse(TribService&, const platform::Value& value) override {
    calls.push_back("response");
    response = value;
  }
  void tribServiceRequestFailWithError(TribService&, const platform::ErrorRef& failure) override {
    calls.push_back("request failed");
    error = failure;
  }
  std::vector<std::string> calls;
  platform::ErrorRef error;
  platform::Value response;
};

class WebLoginEndToEndTest : public testing::WebLoginTest {
 protected:
  // Opens the dialog's page and taps the link; false when either fails.
  bool tap(const std::string& link) {
    // Returns false when no dialog is shown, when the page never shows the link, or when the tap
    // does not land.
    const auto dialog = shownDialog();
    return dialog && pageShowsLink(*dialog, link) && dialog->webView()->tapLinkWithText(link);
  }
};

TEST_F(WebLoginEndToEndTest, ATribuWebLoginThenTheUserBatchOverHttps) {
  TribClient::initWithAppId("614372", kTribuApiKey, "c4d4cc66f827d4bf59c3dcab0ef060e5");
  // With single sign-on off, the login goes through the web dialog that the test taps in.
  TribClient::enableSSO(false);
  const auto delegate = std::make_shared<RecordingTribuDelegate>();
  TribClient::loginWithDelegate(delegate);
  ASSERT_TRUE(tap("Approve"));
  ASSERT_TRUE(testing::runUntil([&] { return !delegate->calls.empty(); }));
  ASSERT_EQ(delegate->calls, std::vector<std::string>{"login"});
  const auto token = TribClient::accessToken();
  ASSERT_TRUE(token);
  EXPECT_EQ(token->tokenType, "bearer");
  EXPECT_EQ(token->expiresIn, 3600);
  EXPECT_EQ(token->accessScope, "read_user_blog read_user_photo publish_share");
  EXPECT_EQ(TribClient::uid(), "700001");
  ASSERT_TRUE(testing::runUntil([&] { return !shownDialog(); }));

  BatchUserParam param;
  param.setStrings("userIds", std::vector<std::string>{"700001"});
  TribClient::sendAsynRequest(param, delegate);
  // The second call is the answer to the batch request sent with the new token.
  ASSERT_TRUE(testing::runUntil([&] { return delegate->calls.size() == 2; }));
  ASSERT_EQ(delegate->calls.back(), "response");
  const auto users = delegate->response.asArray();
  ASSERT_TRUE(users && users->count() == 1);
  EXPECT_EQ(users->objectAtIndex(0).asDictionary()->stringForKey("name"), "田小园");
  // The authorize page was fetched once, over HTTPS.
  const auto pages = server_->requests().to("/oauth/v2/wap/authorize");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages[0].secure);
}

TEST_F(WebLoginEndToEndTest, ATribuWebLoginAskingForMacGetsAMacToken) {
  TribClient::initWithAppId("614372", kTribuApiKey, "c4d4cc66f827d4bf59c3dcab0ef060e5");
  TribClient::enableSSO(false);
  // The token type is set on the shared login service before login. The token that comes back is a
  // mac token with algorithm hmac-sha-1, for another user id.
  TribLoginService::sharedTribLoginService().setTokenType("mac");
  const auto delegate = std::make_shared<RecordingTribuDelegate>();
  TribClient::loginWithDelegate(delegate);
  ASSERT_TRUE(tap("Approve"));
  ASSERT_TRUE(testing::runUntil([&] { return !delegate->calls.empty(); }));
  ASSERT_EQ(delegate->calls, std::vector<std::string>{"login"});
  EXPECT_EQ(TribClient::accessToken()->tokenType, "mac");
  EXPECT_EQ(TribClient::accessToken()->macAlgorithm, "hmac-sha-1");
  EXPECT_EQ(TribClient::uid(), "700002");
}

TEST_F(WebLoginEndToEndTest, DenyingTheTribuPageFailsTheLogin) {
  TribClient::initWithAppId("614372", kTribuApiKey, "c4d4cc66f827d4bf59c3dcab0ef060e5");
  TribClient::enableSSO(false);
  const auto delegate = std::make_shared<RecordingTribuDelegate>();
  TribClient::loginWithDelegate(delegate);
  ASSERT_TRUE(tap("Deny"));
  ASSERT_TRUE(testing::runUntil([&] { return !delegate->calls.empty(); }));
  // For Tribu, Deny is a failure, not a cancel. The error carries the page's error_code and error,
  // and no login is kept.
  ASSERT_EQ(delegate->calls, std::vector<std::string>{"login failed"});
  EXPECT_EQ(delegate->error->domain(), "tribu");
  EXPECT_EQ(delegate->error->userInfo()->stringForKey("error_code"), "20002");
  EXPECT_EQ(delegate->error->userInfo()->stringForKey("error"), "access_denied");
  EXPECT_FALSE(TribClient::isLogin());
}

TEST_F(WebLoginEndToEndTest, ATarraChirpWebLoginExchangesItsCodeAndShowsTheUser) {
  const auto delegate = std::make_shared<testing::RecordingChirpDelegate>();
  const std::string redirect = "https://app.example.test/";
  const auto client = TarraChirp::initWithAppKey("3718064259", "e2ff559d85f87cc640c8c156a8a0a37b", redirect, delegate);
  client->logIn();
  ASSERT_TRUE(tap("Approve"));
  ASSERT_TRUE(testing::runUntil([&] { return !delegate->calls.empty(); }));
  ASSERT_EQ(delegate->calls, std::vector<std::string>{"login"});
  EXPECT_EQ(client->userID(), "5820174396");
  // The code from the page was exchanged for a token, so the client now holds a valid session for
  // the user.
  EXPECT_TRUE(client->isAuthValid());
  ASSERT_TRUE(testing::runUntil([&] { return !shownDialog(); }));

  const auto request = client->requestWithURL("users/show.json",
                                              platform::Dictionary::make({{"uid", *client->userID()}}), "GET", delegate);
  ASSERT_TRUE(request);
  // The request's answer arrives as the second call, "result".
  ASSERT_TRUE(testing::runUntil([&] { return delegate->calls.size() == 2; }));
  ASSERT_EQ(delegate->calls.back(), "result");
  EXPECT_EQ(delegate->result.asDictionary()->stringForKey("idstr"), "5820174396");
  EXPECT_EQ(delegate->result.asDictionary()->stringForKey("name"), "青木学友");

  // The code was good once: its second exchange is a failed login.
  const auto exchanges = server_->requests().to("/2/oauth2/access_token");
  ASSERT_EQ(exchanges.size(), 1u);
  EXPECT_EQ(exchanges[0].target, "/2/oauth2/access_token");
  // Sends the already used code again. The server refuses it, and "login failed" follows the
  // earlier calls.
  client->requestAccessTokenWithAuthorizationCode(exchanges[0].field("code").value_or(""));
  // client->request() is cleared once the exchange has answered.
  ASSERT_TRUE(testing::runUntil([&] { return !client->request(); }));
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"login", "result", "login failed"}));
}

TEST_F(WebLoginEndToEndTest, ATarraChirpRequestIsWorkInFlightUntilItHasAnswered) {
  const auto delegate = std::make_shared<testing::RecordingChirpDelegate>();
  const auto client =
      TarraChirp::initWithAppKey("3718064259", "e2ff559d85f87cc640c8c156a8a0a37b", "https://app.example.test/", delegate);
  client->logIn();
  ASSERT_TRUE(tap("Approve"));
  ASSERT_TRUE(testing::runUntil([&] { return !delegate->calls.empty() && !shownDialog(); }));
  // Waits until the login's own work has drained, so the checks below see only the new request.
  ASSERT_TRUE(testing::runUntil([] { return !platform::BackgroundWork::any(); }));

  // A virtual clock must not run past the request to its time-out.
  client->requestWithURL("users/show.json", platform::Dictionary::make({{"uid", *client->userID()}}), "GET",
                         delegate);
  // The request counts as background work from the moment it is sent until its answer arrives.
  EXPECT_TRUE(platform::BackgroundWork::any());
  ASSERT_TRUE(testing::runUntil([&] { return delegate->calls.size() == 2; }));
  EXPECT_EQ(delegate->calls.back(), "result");
  EXPECT_FALSE(platform::BackgroundWork::any());
}

TEST_F(WebLoginEndToEndTest, TheAuthorizePageIsWorkInFlightWhileItLoads) {
  const auto delegate = std::make_shared<testing::RecordingChirpDelegate>();
  const auto client =
      TarraChirp::initWithAppKey("3718064259", "e2ff559d85f87cc640c8c156a8a0a37b", "https://app.example.test/", delegate);
  client->logIn();
  const auto dialog = shownDialog();
  ASSERT_TRUE(dialog);
  // The page load counts as work while it is in flight.
  ASSERT_TRUE(testing::runUntil([] { return platform::BackgroundWork::any(); }));
  ASSERT_TRUE(pageShowsLink(*dialog, "Approve"));
  ASSERT_TRUE(testing::runUntil([] { return !platform::BackgroundWork::any(); }));
  // Closing the dialog while a page loads ends its share of the work.
  peers::Knob stall;
  stall.pathPrefix = "/2/oauth2/authorize/approve";
  stall.stallAfterBytes = 0;
  server_->knobs().add(stall);
  // The stall holds the approve page, so the tap leaves a load running.
  dialog->webView()->tapLinkWithText("Approve");
  ASSERT_TRUE(testing::runUntil([] { return platform::BackgroundWork::any(); }));
  dialog->cancel();
  // Cancelling ends the dialog's share of the work at once and is reported as a cancel.
  EXPECT_FALSE(platform::BackgroundWork::any());
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"cancel"});
  server_->knobs().clear();
}

TEST_F(WebLoginEndToEndTest, DenyingTheTarraChirpPageIsACancel) {
  const auto delegate = std::make_shared<testing::RecordingChirpDelegate>();
  const auto client =
      TarraChirp::initWithAppKey("3718064259", "e2ff559d85f87cc640c8c156a8a0a37b", "https://app.example.test/", delegate);
  client->logIn();
  ASSERT_TRUE(tap("Deny"));
  ASSERT_TRUE(testing::runUntil([&] { return !delegate->calls.empty(); }));
  // For Tarra Chirp, Deny is reported as a cancel, and no code is ever exchanged.
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"cancel"});
  EXPECT_FALSE(client->isLoggedIn());
  EXPECT_TRUE(server_->requests().to("/2/oauth2/access_token").empty());
}

TEST_F(WebLoginEndToEndTest, AnUnknownClientIsRefusedOnThePageNeverRedirected) {
  const auto delegate = std::make_shared<testing::RecordingChirpDelegate>();
  const auto client = TarraChirp::initWithAppKey("0000000000", "secret", "https://app.example.test/", delegate);
  client->logIn();
  const auto dialog = shownDialog();
  ASSERT_TRUE(dialog);
  // The page refuses the client itself. It shows the message with no links, so there is nothing to
  // tap and no redirect ever comes.
  ASSERT_TRUE(testing::runUntil([&] { return dialog->webView()->pageText().find("invalid client") != std::string::npos; }));
  EXPECT_TRUE(dialog->webView()->pageLinks().empty());
  EXPECT_TRUE(delegate->calls.empty());
  dialog->cancel();
  // Only closing the dialog produces a delegate call.
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"cancel"});
}

}  // namespace
}  // namespace talvenor
