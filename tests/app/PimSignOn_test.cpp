// Pim single sign-on end to end: the application asks the simulated Pim or
// ZAver application, which checks the request and answers through the
// application's open-URL entry; the token then serves an open-API call on
// the peer stand-in.
#include <gtest/gtest.h>

#include "launch_fixture.h"
#include "peerapps/pim_application.h"
#include "peerapps/zaver_application.h"
#include "peers/peers_server.h"
#include "platform/foundation/collections.h"
#include "platform/ui/pasteboard.h"
#include "sdk/IraveziOpenApi_IOS/APIBase.h"
#include "sdk/IraveziOpenApi_IOS/OpenApi.h"
#include "sdk/IraveziOpenApi_IOS/PimAppSettings.h"
#include "sdk/IraveziOpenApi_IOS/open_api_fakes.h"
#include "sdk/PimApi/APIResponse.h"

namespace talvenor::testing {
namespace {

using platform::Dictionary;

// The token expected on the login object after an approved sign-on.
constexpr const char* kToken = "C3D1F0E2A4B64C5D8E9F00112233AA01";

// The login object's request table, as the sign-in client keeps it.
class UserInfoTable final : public APIRequestTable {
 public:
  // This answers true to every incremental-authorisation query and ignores deletions. Its only
  // state is `response`, which the API call's callback fills.
  bool iraveziNeedPerformIncrAuth(const std::vector<std::string>&) override { return true; }
  void deleteAPIRequestBySeq(const std::string&) override {}
  // This is null until the call answers, and the user-information test polls for that.
  std::shared_ptr<APIResponse> response;
};

class PimSignOnTest : public LaunchTest {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    // Launch comes first, then OpenApi's parameters are cleared before the app id, session
    // delegate and login object are registered, so each test starts from a launched app with only
    // this registration.
    ASSERT_TRUE(app()->launch());
    OpenApi::clearParam();
    OpenApi::registerApp(PimAppSettings::current().appId, delegate_, client_);
    // As the login object does when it is made.
    OpenApi::setLoginDelegate(client_);
  }
  // OpenApi's parameters belong to the class and not to this object, so they are cleared again
  // before the base teardown runs.
  void TearDown() override {
    OpenApi::clearParam();
    LaunchTest::TearDown();
  }

  // Installs one peer at a version and removes the other.
  void onlyPeer(const std::string& name, int version) {
    // Removing both peers first leaves exactly one installed. The ASSERT inside this void helper
    // returns only from the helper, not from the test.
    pim_.remove();
    zaver_.remove();
    ASSERT_TRUE(name == "pim" ? pim_.installVersion(version) : zaver_.installVersion(version));
  }
  peerapps::SignOnPeer& peer(const std::string& name) {
    // Any name other than "pim" selects zaver_. The cast gives both branches of the conditional
    // the common SignOnPeer type.
    return name == "pim" ? static_cast<peerapps::SignOnPeer&>(pim_) : zaver_;
  }
  bool loggedIn() const {
    // This is true once the fake session delegate has written its login entry into the shared log.
    return std::find(log_->begin(), log_->end(), "delegate: did login") != log_->end();
  }

  peerapps::PimApplication pim_;
  peerapps::ZAverApplication zaver_;
  // log_ is declared before client_ and delegate_ because members initialise in declaration order
  // and both of them take it.
  std::shared_ptr<Log> log_ = std::make_shared<Log>();
  std::shared_ptr<FakeLoginObject> client_ = std::make_shared<FakeLoginObject>(log_);
  std::shared_ptr<FakeSessionDelegate> delegate_ = std::make_shared<FakeSessionDelegate>(log_);
};

TEST_F(PimSignOnTest, NiceAuthorizeIsApprovedByEitherApplication) {
  struct Case {
    const char* peer;
    int version;
    int firstCall;
  };
  // Each case holds the peer, the installed version, and the firstCall argument: 1 for pim, 0 for
  // zaver.
  const Case cases[] = {{"pim", 2, 1}, {"pim", 3, 1}, {"zaver", 3, 0}, {"zaver", 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.peer) + " " + std::to_string(c.version));
    // The log and token are reset for each case because all four cases share one fixture, so a
    // previous case's login must not satisfy this one.
    log_->clear();
    client_->setAccessToken(std::nullopt);
    onlyPeer(c.peer, c.version);
    ASSERT_TRUE(OpenApi::niceAuthorizeWithPermission({"get_user_info"}, delegate_, c.firstCall,
                                                     PimAppSettings::current().appId));
    ASSERT_TRUE(runUntil([&] { return peer(c.peer).pendingSignOn().has_value(); }));
    // The peer should report the general pasteboard for pim 3 and for zaver 5. For example,
    // {"pim", 2} expects false and {"zaver", 5} expects true.
    const bool general = (std::string(c.peer) == "pim" && c.version == 3) || c.version == 5;
    EXPECT_EQ(peer(c.peer).pendingSignOn()->general, general);
    std::string error;
    ASSERT_TRUE(peer(c.peer).answerSignOn(true, &error)) << error;
    ASSERT_TRUE(runUntil([&] { return loggedIn(); }));
    EXPECT_EQ(client_->accessToken(), kToken);
    EXPECT_EQ(client_->encryToken, "9e1b7c2d4f6a8e0c");
    // The expiry is allowed 60 seconds of slack because time passes between the answer and this
    // check.
    EXPECT_NEAR(client_->expirationDate()->timeIntervalSinceNow(), 7776000, 60);
  }
}

TEST_F(PimSignOnTest, AScriptStyleRequestIsAnsweredThroughTheOpenURLEntry) {
  struct Case {
    const char* peer;
    int version;
    bool general;
    bool approve;
    const char* expected;
  };
  // Each case holds the peer, the version, whether the general pasteboard is used, whether the
  // peer approves, and the single log entry expected. Only the last case refuses, and that refusal
  // reaches the login object as cancelled YES.
  const Case cases[] = {
      {"pim", 3, false, true, "client: did login"},
      {"pim", 3, true, true, "client: did login"},
      {"zaver", 5, false, true, "client: did login"},
      {"zaver", 5, true, false, "client: did not login, cancelled YES"},
  };
  // The reply scheme is "iravezi" followed by the app id. It goes into both the saved parameters
  // and the URL path.
  const std::string scheme = "iravezi" + PimAppSettings::current().appId;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.peer) + (c.general ? " general" : " named"));
    log_->clear();
    onlyPeer(c.peer, c.version);
    const auto params = Dictionary::make({{"permission", "get_user_info"},
                                          {"appid", PimAppSettings::current().appId},
                                          {"ResponseType", "token"},
                                          {"bundleId", "com.talvenor.exam"},
                                          {"jsVersion", "3"},
                                          {"appScheme", scheme}});
    const auto saved = c.general ? OpenApi::JS_saveDictionaryByGeneralPastboardWithSchema(params)
                                 : OpenApi::JS_saveDictionary(params);
    ASSERT_TRUE(saved);
    const std::string flag = c.general ? "1" : "0";
    // The generalpastboard flag matches the save call above. The zaver URL adds a "/0" segment
    // after the saved key.
    const std::string url = std::string(c.peer) == "pim"
                                ? "mpimOpensdkSSoLogin://SSoLogin/" + scheme + "/" + *saved + "?generalpastboard=" + flag
                                : "mzaveropensdkapi://zvapp/" + scheme + "/" + *saved + "/0?generalpastboard=" + flag;
    // JS_openURL reports success as the string "true".
    ASSERT_EQ(OpenApi::JS_openURL(Dictionary::make({{"url", url}})), "true");
    ASSERT_TRUE(runUntil([&] { return peer(c.peer).pendingSignOn().has_value(); }));
    std::string error;
    ASSERT_TRUE(peer(c.peer).answerSignOn(c.approve, &error)) << error;
    ASSERT_TRUE(runUntil([&] { return !log_->empty(); }));
    // The log must hold exactly the one expected entry, not merely contain it.
    EXPECT_EQ(*log_, Log{c.expected});
  }
}

TEST_F(PimSignOnTest, ARequestOfAnotherAppIdIsCancelled) {
  onlyPeer("pim", 2);
  // The app id "555" differs from the registered one, so even an approval reaches the delegate as
  // a cancellation. Afterwards nothing is pending, so a second answer fails.
  ASSERT_TRUE(OpenApi::niceAuthorizeWithPermission({"get_user_info"}, delegate_, 1, "555"));
  ASSERT_TRUE(runUntil([&] { return pim_.pendingSignOn().has_value(); }));
  std::string error;
  ASSERT_TRUE(pim_.answerSignOn(true, &error)) << error;
  ASSERT_TRUE(runUntil([&] { return !log_->empty(); }));
  EXPECT_EQ(*log_, Log{"delegate: did not login, cancelled YES"});
  EXPECT_FALSE(pim_.answerSignOn(true, &error));
}

TEST_F(PimSignOnTest, AStoryShareIsAnsweredWithAnArchivedResponse) {
  onlyPeer("zaver", 3);
  ASSERT_TRUE(OpenApi::shareWithZAverWithData(Dictionary::make({{"title", "A paper"}})));
  ASSERT_TRUE(runUntil([&] { return zaver_.pendingSignOn().has_value(); }));
  // A share also waits as a pending request, with command "1". The seq set on the answering
  // response comes back in the log.
  EXPECT_EQ(zaver_.pendingSignOn()->command, "1");
  auto response = std::make_shared<APIResponse>();
  response->setSeq(42);
  response->setJsonResponse(Dictionary::make({{"ret", 0}}));
  std::string error;
  ASSERT_TRUE(zaver_.answerSignOnWithResponse(*response, std::nullopt, &error)) << error;
  ASSERT_TRUE(runUntil([&] { return !log_->empty(); }));
  EXPECT_EQ(*log_, Log{"sendStoryResponse seq 42"});
}

TEST_F(PimSignOnTest, TheTokenServesTheUserInformationCall) {
  std::string error;
  // A PeersServer is started only for this test.
  auto peers = peers::PeersServer::start(peers::PeersOptions{}, &error);
  ASSERT_TRUE(peers) << error;
  onlyPeer("pim", 2);
  ASSERT_TRUE(OpenApi::niceAuthorizeWithPermission({"get_user_info"}, delegate_, 1, PimAppSettings::current().appId));
  ASSERT_TRUE(runUntil([&] { return pim_.pendingSignOn().has_value(); }));
  ASSERT_TRUE(pim_.answerSignOn(true, &error)) << error;
  ASSERT_TRUE(runUntil([&] { return loggedIn(); }));

  auto table = std::make_shared<UserInfoTable>();
  // The callback casts its target to UserInfoTable, the table passed as the first argument, and
  // stores the response the poll below waits for.
  auto call = APIBase::make(
      table, [](APIBaseTarget& target, const auto& response) { static_cast<UserInfoTable&>(target).response = response; },
      "GET");
  // The call sends the token and openId that the sign-on left on the login object.
  call->openUrl(peers->origin() + "/user/get_user_info", client_->accessToken(), client_->openId(),
                PimAppSettings::current().appId, Dictionary::make());
  ASSERT_TRUE(runUntil([&] { return table->response != nullptr; }));
  ASSERT_EQ(table->response->retCode(), 0);
  EXPECT_EQ(table->response->jsonResponse()->stringForKey("nickname"), "Pim user");
  peers->stop();
}

}  // namespace
}  // namespace talvenor::testing
