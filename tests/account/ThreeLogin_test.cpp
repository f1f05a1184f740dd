// The social-platform sign-in end to end against both stand-ins: every
// provider's outcomes in both roles (what shows, what "login/login_three"
// received, the record, "LoginSuccess", the "AUTOLOGIN" file, the new
// user's database, and whether the login screen closed), bad replies, and
// sign-ins overtaken by a second tap or by the login screen's departure.
#include <gtest/gtest.h>

#include <functional>

#include "peers/pim_authorizer.h"
#include "sdk/social/TarraChirp.h"
#include "sdk/social/TribClient.h"
#include "support/text_repeat.h"
#include "three_login_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Value;

// Chirp's "key" field is expected to carry this id, and the Chirp profile replies below use the
// same "idstr" value so that only the field being tested differs.
constexpr const char* kChirpId = "5820174396";
constexpr const char* kChirpName = "青木学友";
// The Tribu profile replies below use the number 700001, and kTribu expects its "key" field to be
// this id as text.
constexpr const char* kTribuId = "700001";
constexpr const char* kTribuName = "田小园";
// kPimToken and kPimOpenId are only handed to pimSignedIn by the held Pim rows, where the test
// plays the client's report instead of the page.
constexpr const char* kPimToken = "C3D1F0E2A4B64C5D8E9F00112233AA01";
constexpr const char* kPimOpenId = "5F2C0D41A7E94B03B1C8E6D2F0A39B71";
// A null link makes runRow wait for the dialog and cancel it instead of tapping any link.
constexpr const char* kNoAnswer = nullptr;  // the dialog is closed instead

// One outcome of a provider's sign-in.
struct Row {
  // Joined with the provider and role into the scoped trace, so a failure names the exact row and
  // role.
  const char* name;
  // Runs after runRow has cleared every knob on both servers, so a row only changes what it sets
  // here.
  std::function<void()> arrange;  // knobs on the stand-ins
  // Ignored whenever pimAnswer is set, because runRow checks pimAnswer first.
  const char* link;               // the authorize page's link tapped, or kNoAnswer
  // Compared exactly with alertMessage(); the empty string also switches runRow to waiting for the
  // dialog to close, since no alert will come.
  const char* message;            // the message shown, "" for none
  // runRow expects exactly one request to kThreeLoginPath when this is true and none when it is
  // false.
  bool reachesService;            // "login/login_three" was asked
  // Chooses between checking the new user's record, announcement and files, and checking that the
  // earlier user was left untouched.
  bool signsIn;
  // Instead of a page: what the Pim client reports to the screen.
  std::function<void(VC_ThreeLogin&)> pimAnswer = nullptr;
  // The signed-in record's "user_id"; nullptr: any the sign-in made.
  const char* userId = nullptr;
};

// What a provider's successful sign-in sends and announces.
struct Provider {
  // Prefixed to each row's name in the trace label.
  const char* name;
  // Taps this provider's button on the screen opened for the given role.
  void (*tap)(ThreeLoginTest::Role, const ThreeLoginTest::Opened&);
  // The exact "key" field expected in the request to kThreeLoginPath.
  const char* key;
  // The exact "username" field expected in the request to kThreeLoginPath.
  const char* userName;
  // "LoginSuccess"'s "username" before the account's name; nullptr: no
  // user info.
  const char* announced;
};

// A well-formed reply whose status of 0 is treated as a refusal, giving "登录失败".
const char* kRefusal = R"({"status":0,"info":"拒绝"})";
// Only sent inside the "account with a password" reply; runRow then checks that no file in the
// sandbox holds it.
constexpr const char* kLeakedPassword = "leaked-pass-3371";
// What "userinfo.plist" may grow to with only an id and a name in it.
constexpr std::uintmax_t kSmallRecordBytes = 4096;

// An accepted account carrying a field of 4 MiB that the application
// never reads.
const std::string& accountWithAHugeField() {
  // Built once on first use: 4u << 20 is 4,194,304 bytes of "x", far above kSmallRecordBytes, so
  // the size check on userinfo.plist shows the "note" field was not stored.
  static const std::string reply = R"({"status":1,"data":{"user_id":"1044","user_name":"大字段","note":")" +
                                   repeated("x", 4u << 20) + R"("}})";
  // Returns the static string, so the c_str() passed to answerWith points into storage that
  // outlives the row.
  return reply;
}

// Runs outcome tables: each row is run through the whole sign-in and then checked against the
// alert, the request, the record, the announcement, the files and the screens.
class ThreeLoginOutcomesTest : public ThreeLoginTest {
 protected:
  // Each call resets the shared fixture state, arranges the row, opens the role, taps the
  // provider, drives the answer, waits for the outcome and pops the login screen again.
  void runRow(const Provider& provider, Role role, const Row& row) {
    const std::string label = std::string(provider.name) + " / " + row.name + " / " + roleName(role);
    SCOPED_TRACE(label);
    // Gives every row a known earlier user (id "earlier", name "earlier user") so failure rows can
    // prove it survived.
    seedEarlierUser();
    // These resets come before arrange and matter because all rows and both roles share one
    // fixture; a knob or request left over from the previous row would change this one.
    dismissAlerts();
    loginSuccesses.clear();
    server_->knobs().clear();
    server_->requests().clear();
    peers_->knobs().clear();
    // The Pim cancel row switches the authorizer to kCancel, so every row starts again from
    // kSuccess.
    peers_->pimAuthorizer().setCase(peers::PimAuthorizer::Case::kSuccess);
    if (row.arrange) row.arrange();

    const Opened opened = openRole(role);
    ASSERT_TRUE(opened.three);
    provider.tap(role, opened);
    // The order matters: a Pim row carries no link, so pimAnswer must win; a row with neither
    // waits for the authorize dialog and closes it.
    if (row.pimAnswer) {
      row.pimAnswer(*opened.three);
    } else if (row.link) {
      ASSERT_TRUE(tapPageLink(row.link));
    } else {
      ASSERT_TRUE(runUntil([&] { return shownDialog() != nullptr; }));
      shownDialog()->cancel();
    }
    // message is never null in the tables; an empty string means no alert is expected.
    if (*row.message) {
      ASSERT_TRUE(runUntil([&] { return !alertMessage().empty(); }));
    } else {
      // With no alert to wait for, the test waits until the dialog has gone and then lingers, so a
      // wrongly shown late message would still be caught by the equality below.
      ASSERT_TRUE(runUntil([&] { return !shownDialog(); }));
      // Whatever the platform still answers arrives within this time.
      runFor(0.5);
    }
    EXPECT_EQ(alertMessage(), row.message);
    // No progress overlay with this tag may be left behind in any outcome.
    EXPECT_EQ(overlaysWithTag(VC_ThreeLogin::kOverlayTag), 0);
    // The screen holds no request to the own service once the outcome is shown.
    EXPECT_FALSE(opened.three->pendingPost());

    const auto sent = server_->requests().to(kThreeLoginPath);
    // Asserted rather than expected, so sent[0] below is only read when exactly one request
    // exists.
    ASSERT_EQ(sent.size(), row.reachesService ? 1u : 0u);
    if (row.reachesService) {
      // The form must have exactly these three fields, in this order.
      EXPECT_EQ(fieldNames(sent[0]), (std::vector<std::string>{"username", "key", "email"}));
      EXPECT_EQ(sent[0].field("username"), provider.userName);
      EXPECT_EQ(sent[0].field("key"), provider.key);
      EXPECT_EQ(sent[0].field("email"), "");
    }
    if (row.signsIn) {
      const auto record = TalvenorClient::readUserinfo();
      ASSERT_TRUE(record);
      EXPECT_FALSE(record->stringForKey("user_name").empty());
      // The seeded "earlier" user has been replaced by the account the service returned.
      EXPECT_NE(recordUserId(), "earlier");
      if (row.userId) {
        EXPECT_EQ(recordUserId(), row.userId);
      }
      // Only what the application reads of a user is kept.
      EXPECT_EQ(record->allKeys(), (std::vector<std::string>{"user_id", "user_name"}));
      // 4096 bytes is far below the 4 MiB field, so this fails if that field was stored.
      EXPECT_LT(std::filesystem::file_size(sandbox_.documents() + "/userinfo.plist"), kSmallRecordBytes);
      EXPECT_FALSE(sandboxHolds(kLeakedPassword));
      // The new user's database exists under the record's id.
      EXPECT_TRUE(userDatabaseExists(recordUserId()));
      // Exactly one "LoginSuccess" per sign-in; a null entry means it carried no user info.
      ASSERT_EQ(loginSuccesses.size(), 1u);
      // The announced name is the prefix plus the stored name; for example, Chirp with the
      // "account with a password" reply gives "微博用户 " + "密码" = "微博用户 密码".
      if (provider.announced) {
        ASSERT_TRUE(loginSuccesses[0]);
        EXPECT_EQ(loginSuccesses[0]->stringForKey("username"),
                  provider.announced + record->stringForKey("user_name"));
      } else {
        EXPECT_FALSE(loginSuccesses[0]);
      }
      EXPECT_TRUE(hasAutoLoginFile());
    } else {
      // A failed sign-in keeps both the earlier id and the earlier name, posts no announcement and
      // writes no "AUTOLOGIN" file.
      EXPECT_EQ(recordUserId(), "earlier");
      EXPECT_EQ(TalvenorClient::readUserinfo()->stringForKey("user_name"), "earlier user");
      EXPECT_TRUE(loginSuccesses.empty());
      EXPECT_FALSE(hasAutoLoginFile());
    }
    // Only the embedded object's success closes the login screen; the
    // pushed screen stays open either way.
    EXPECT_EQ(isClosed(*opened.login), row.signsIn && role == Role::Embedded);
    if (role == Role::Pushed) {
      EXPECT_FALSE(isClosed(*opened.three));
    }
    // Clearing alerts and popping the login screen leaves the next row to open its own screen.
    dismissAlerts();
    Unity::popViewController(opened.login);
  }

  // Runs every row in the embedded role first, then again pushed; Chirp's 10 rows plus the 15
  // service rows make 50 runs.
  void runTable(const Provider& provider, const std::vector<Row>& rows) {
    for (const Role role : {Role::Embedded, Role::Pushed}) {
      for (const Row& row : rows) runRow(provider, role, row);
    }
  }

  // The rows every provider shares: the own service's answers.
  static std::vector<Row> serviceRows() {
    // Each of these rows approves the provider's page with default replies, so the provider side
    // succeeds and the outcome rests on the own service's reply alone.
    return {
        {"own service refuses", [] { answerWith(kThreeLoginPath, kRefusal); }, "Approve", "登录失败", true, false},
        {"own service not JSON", [] { answerWith(kThreeLoginPath, "<html>busy</html>"); }, "Approve", "登录失败",
         true, false},
        {"own service data not a dictionary",
         [] { answerWith(kThreeLoginPath, R"({"status":1,"data":"1001"})"); }, "Approve", "登录失败", true, false},
        {"own service unreachable", [] { answerWith(kThreeLoginPath, nullptr); }, "Approve",
         "网络请求超时，请检查网络....", true, false},
        // The account is judged as the password sign-in judges it.
        {"account id a number",
         [] { answerWith(kThreeLoginPath, R"({"status":1,"data":{"user_id":1042,"user_name":"数字"}})"); },
         "Approve", "登录成功！", true, true, nullptr, "1042"},
        {"account with a password",
         [] {
           answerWith(kThreeLoginPath, (std::string(R"({"status":1,"data":{"user_id":"1043","user_name":"密码",)") +
                                        R"("password":")" + kLeakedPassword + R"("}})")
                                           .c_str());
         },
         "Approve", "登录成功！", true, true, nullptr, "1043"},
        {"account with a 4 MiB field", [] { answerWith(kThreeLoginPath, accountWithAHugeField().c_str()); },
         "Approve", "登录成功！", true, true, nullptr, "1044"},
        {"account id missing", [] { answerWith(kThreeLoginPath, R"({"status":1,"data":{"user_name":"n"}})"); },
         "Approve", "登录失败", true, false},
        {"account id empty",
         [] { answerWith(kThreeLoginPath, R"({"status":1,"data":{"user_id":"","user_name":"n"}})"); }, "Approve",
         "登录失败", true, false},
        {"account id null",
         [] { answerWith(kThreeLoginPath, R"({"status":1,"data":{"user_id":null,"user_name":"n"}})"); },
         "Approve", "登录失败", true, false},
        {"account id a list",
         [] { answerWith(kThreeLoginPath, R"({"status":1,"data":{"user_id":["1045"],"user_name":"n"}})"); },
         "Approve", "登录失败", true, false},
        {"account id a path",
         [] { answerWith(kThreeLoginPath, R"({"status":1,"data":{"user_id":"../x","user_name":"n"}})"); },
         "Approve", "登录失败", true, false},
        {"account name a list",
         [] { answerWith(kThreeLoginPath, R"({"status":1,"data":{"user_id":"1046","user_name":["n"]}})"); },
         "Approve", "登录失败", true, false},
        {"account name of 1 MiB",
         [] { answerWith(kThreeLoginPath, withNameOf(1u << 20, R"({"status":1,"data":{"user_id":"1047",)", "}}").c_str()); },
         "Approve", "登录失败", true, false},
        {"account name of 10 MiB",
         [] { answerWith(kThreeLoginPath, withNameOf(10u << 20, R"({"status":1,"data":{"user_id":"1048",)", "}}").c_str()); },
         "Approve", "登录失败", true, false},
    };
  }
};

// The announced prefix ends in a space, which separates it from the stored name in "username".
const Provider kChirp{"Tarra Chirp", ThreeLoginTest::tapChirp, kChirpId, kChirpName, "微博用户 "};
// The user the stand-in's web sign-in page signs in, and the nickname its
// profile sends for them, unescaped.
const Provider kPim{"Pim", ThreeLoginTest::tapPim, peers::PimAuthorizer::kOpenId, "Pim <reader> \"Q\" 'A'",
                    "Pim用户 "};
// A null prefix makes runRow expect a "LoginSuccess" with no user info for Tribu.
const Provider kTribu{"Tribu", ThreeLoginTest::tapTribu, kTribuId, kTribuName, nullptr};

TEST_F(ThreeLoginOutcomesTest, TarraChirpOutcomesInBothRoles) {
  // The provider-side failures here never reach the own service, so reachesService is false in
  // each of them.
  std::vector<Row> rows = {
      {"success", nullptr, "Approve", "登录成功！", true, true},
      {"empty name", [] { peerAnswers("/2/users/show.json", R"({"idstr":"5820174396","name":""})"); }, "Approve",
       "授权失败！！！", false, false},
      {"numeric name", [] { peerAnswers("/2/users/show.json", R"({"idstr":"5820174396","name":42})"); },
       "Approve", "授权失败！！！", false, false},
      {"no idstr", [] { peerAnswers("/2/users/show.json", R"({"id":5820174396,"name":"青木学友"})"); }, "Approve",
       "授权失败！！！", false, false},
      {"error reply", [] { peerAnswers("/2/users/show.json", R"({"error":"busy","error_code":10001})"); },
       "Approve", "授权失败！！！", false, false},
      {"profile failure", [] { peerAnswers("/2/users/show.json", nullptr); }, "Approve", "登录失败！", false, false},
      // A token already past its lifetime: the client refuses the profile
      // request itself and reports the failure with no request.
      {"token refused locally",
       [] {
         // A negative expires_in gives a token that is already past its lifetime when it arrives.
         peerAnswers("/2/oauth2/access_token",
                     R"({"access_token":"2.00qR7mXC0d4hWb8e3f91a6c2705kLz","uid":"5820174396","expires_in":-60})");
       },
       "Approve", "登录失败！", false, false},
      {"login failure", [] { peerAnswers("/2/oauth2/access_token", nullptr); }, "Approve", "登录失败！", false,
       false},
      {"denied", nullptr, "Deny", "", false, false},
      {"dialog closed", nullptr, kNoAnswer, "", false, false},
  };
  // Appends copies of the shared own-service rows after Chirp's own rows.
  for (Row& row : serviceRows()) rows.push_back(row);
  runTable(kChirp, rows);
}

TEST_F(ThreeLoginOutcomesTest, TribuOutcomesInBothRoles) {
  // In the "profile failure" row Tribu shows no message, unlike the other failing replies.
  std::vector<Row> rows = {
      {"success", nullptr, "Approve", "登录成功！", true, true},
      {"empty name", [] { peerAnswers("/v2/user/batch", R"({"response":[{"id":700001,"name":""}]})"); }, "Approve",
       "登录失败！！", false, false},
      {"no name", [] { peerAnswers("/v2/user/batch", R"({"response":[{"id":700001}]})"); }, "Approve",
       "登录失败！！", false, false},
      {"empty list", [] { peerAnswers("/v2/user/batch", R"({"response":[]})"); }, "Approve", "登录失败！！", false,
       false},
      {"not a list", [] { peerAnswers("/v2/user/batch", R"({"response":{"id":700001}})"); }, "Approve",
       "登录失败！！", false, false},
      {"profile failure", [] { peerAnswers("/v2/user/batch", nullptr); }, "Approve", "", false, false},
      {"denied", nullptr, "Deny", "", false, false},
      {"dialog closed", nullptr, kNoAnswer, "", false, false},
  };
  for (Row& row : serviceRows()) rows.push_back(row);
  runTable(kTribu, rows);
}

// The Pim rows run the whole sign-in: no Pim or ZAver application is
// installed, so the script package opens the web sign-in page, which the
// peer stand-in answers at once (or with its cancel page). Outcomes the
// platform cannot be made to give hold the page and play what the client
// reports instead.
TEST_F(ThreeLoginOutcomesTest, PimOutcomesInBothRoles) {
  // Returns an arrange step that changes the profile reply only when one is given; page(nullptr)
  // keeps the default reply, which succeeds.
  const auto page = [](const char* reply) {
    return [reply] {
      if (reply) peerAnswers("/user/get_user_info", reply);
    };
  };
  // Stalls the authorizer path after zero bytes so the web sign-in never completes, leaving the
  // row's pimAnswer to decide the outcome.
  const auto held = [](std::function<void()> more) {
    return [more] {
      serving::Knob stall;
      stall.pathPrefix = peers::PimAuthorizer::kPath;
      stall.stallAfterBytes = 0;
      peers_->knobs().add(stall);
      if (more) more();
    };
  };
  // Does nothing, so the web sign-in page and the peer server's replies play out unaided.
  const auto platformAnswers = [](VC_ThreeLogin&) {};
  std::vector<Row> rows = {
      {"success", page(nullptr), nullptr, "登录成功！", true, true, platformAnswers},
      {"empty name", page(R"({"ret":0,"nickname":""})"), nullptr, "登录失败！！", false, false, platformAnswers},
      {"numeric name", page(R"({"ret":0,"nickname":7})"), nullptr, "登录失败！！", false, false, platformAnswers},
      {"profile failure", page("oops"), nullptr, "登录失败！！", false, false, platformAnswers},
      {"cancel", [] { peers_->pimAuthorizer().setCase(peers::PimAuthorizer::Case::kCancel); }, nullptr, "", false,
       false,
       [](VC_ThreeLogin& three) {
         // Waits until the Pim client's web view exists, has finished loading and has a page URL
         // before tapping, since the link is only there once the kCancel page is shown.
         std::shared_ptr<platform::WebView> view;
         ASSERT_TRUE(runUntil([&] {
           const auto& kit = three.tenOauth()->loginViewKit();
           view = kit && kit->webViewController() ? kit->webViewController()->webview() : nullptr;
           return view && !view->isLoading() && view->pageURL();
         }));
         ASSERT_TRUE(view->tapLinkWithText("取消"));
       }},
      {"no open id", held(nullptr), nullptr, "登录失败！！", false, false,
       [](VC_ThreeLogin& three) { pimSignedIn(three, kPimToken, std::nullopt); }},
      {"profile not started", held(nullptr), nullptr, "登录失败！！", false, false,
       [](VC_ThreeLogin& three) { pimSignedIn(three, kPimToken, kPimOpenId, false); }},
      {"no network", held(nullptr), nullptr, "网络错误，请检查错误", false, false,
       [](VC_ThreeLogin& three) { three.iraveziDidNotNetWork(); }},
  };
  // For Pim the page flow stands in for tapping a link: the link is cleared and the answer is the
  // no-op, so each service row runs the web sign-in and then the own service's reply.
  for (Row& row : serviceRows()) {
    row.link = nullptr;
    row.pimAnswer = platformAnswers;
    rows.push_back(row);
  }
  runTable(kPim, rows);
}

// The entities "&lt;" and "&gt;" in the nickname must be turned back into "<" and ">" before the
// name is sent as "username".
TEST_F(ThreeLoginOutcomesTest, AnEscapedPimNicknameIsSentAsTheTextItStandsFor) {
  const Provider escaped{"Pim", ThreeLoginTest::tapPim, peers::PimAuthorizer::kOpenId, "Pim <reader> co",
                         "Pim用户 "};
  // Run only in the pushed role, which is enough to check the "username" field that is sent.
  runRow(escaped, Role::Pushed,
         {"escaped nickname",
          [] { peerAnswers("/user/get_user_info", R"({"ret":0,"nickname":"Pim &lt;reader&gt; co"})"); },
          nullptr, "登录成功！", true, true, [](VC_ThreeLogin&) {}});
}

// A numeric "name" of 2024 is accepted and sent as the text "2024" rather than failing as the
// empty-name row does.
TEST_F(ThreeLoginOutcomesTest, ANumericTribuNameIsSentAsItsText) {
  const Provider numeric{"Tribu", ThreeLoginTest::tapTribu, kTribuId, "2024", nullptr};
  runRow(numeric, Role::Pushed,
         {"numeric name", [] { peerAnswers("/v2/user/batch", R"({"response":[{"id":700001,"name":2024}]})"); },
          "Approve", "登录成功！", true, true});
}

// Two Chirp sign-ins with the same key must map to one own account, and each one must reach the
// service.
TEST_F(ThreeLoginTest, TheSameKeySignsInToTheSameOwnAccount) {
  std::string first;
  for (int attempt = 0; attempt < 2; ++attempt) {
    dismissAlerts();
    const Opened opened = openRole(Role::Pushed);
    tapChirp(Role::Pushed, opened);
    ASSERT_TRUE(tapPageLink("Approve"));
    ASSERT_TRUE(runUntil([&] { return alertMessage() == "登录成功！"; }));
    // The id is only taken after the first sign-in; the record left after the second is compared
    // with it below.
    if (attempt == 0) first = recordUserId();
    Unity::popViewController(opened.login);
  }
  // Guards against both ids being empty, which would make the equality pass vacuously.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(recordUserId(), first);
  EXPECT_EQ(server_->requests().to(kThreeLoginPath).size(), 2u);
}

// A second Tribu tap while a token is stored logs out before asking for authorisation again.
TEST_F(ThreeLoginTest, ATribuSignInWithAStoredTokenLogsOutFirstAndAsksAgain) {
  const Opened opened = openRole(Role::Pushed);
  tapTribu(Role::Pushed, opened);
  ASSERT_TRUE(tapPageLink("Approve"));
  ASSERT_TRUE(runUntil([&] { return alertMessage() == "登录成功！"; }));
  dismissAlerts();
  ASSERT_TRUE(TribClient::isLogin());

  // The second sign-in shows the authorisation page again; closing it
  // leaves no token behind and shows nothing.
  tapTribu(Role::Pushed, opened);
  // The stored token is gone right after the tap, before the authorise page has even loaded.
  EXPECT_FALSE(TribClient::isLogin());
  // The authorize page has been requested a second time, showing the sign-in was asked for again.
  ASSERT_TRUE(runUntil([&] { return peers_->requests().to("/oauth/v2/wap/authorize").size() == 2; }));
  ASSERT_TRUE(shownDialog());
  shownDialog()->cancel();
  runFor(0.3);
  EXPECT_FALSE(TribClient::isLogin());
  EXPECT_EQ(alertMessage(), "");
}

TEST_F(ThreeLoginTest, AnswersAfterTheLoginScreenHasGoneReachNothing) {
  seedEarlierUser();
  Opened opened = openRole(Role::Embedded);
  tapChirp(Role::Embedded, opened);
  ASSERT_TRUE(runUntil([&] { return shownDialog() != nullptr; }));
  // The login screen goes while the authorize page is up.
  Unity::popViewController(opened.login);
  // Only a weak reference is kept, and clearing opened drops the test's own strong references, so
  // expiry shows the screen really released the embedded object.
  std::weak_ptr<VC_ThreeLogin> embedded = opened.three;
  opened = {};
  ASSERT_TRUE(runUntil([&] { return embedded.expired(); }));
  // The page may have gone with the screen; the wait only runs if the link could still be tapped.
  if (tapPageLink("Approve")) runFor(0.5);
  EXPECT_EQ(alertMessage(), "");
  EXPECT_EQ(recordUserId(), "earlier");
  EXPECT_TRUE(server_->requests().to(kThreeLoginPath).empty());
}

TEST_F(ThreeLoginTest, AnOwnServiceAnswerAfterTheLoginScreenHasGoneReachesNothing) {
  seedEarlierUser();
  Opened opened = openRole(Role::Embedded);
  // Only the own service is stalled, so the provider's page and token still answer and the sign-in
  // gets as far as posting.
  stallAnswers();
  tapChirp(Role::Embedded, opened);
  // The stall holds the maker's service only: the peer stand-in answers.
  ASSERT_TRUE(tapPageLink("Approve"));
  // Once the post is pending, the progress overlay is up; the test pops the screen at exactly that
  // point.
  ASSERT_TRUE(runUntil([&] { return opened.three->pendingPost() != nullptr; }));
  EXPECT_EQ(overlaysWithTag(VC_ThreeLogin::kOverlayTag), 1);
  Unity::popViewController(opened.login);
  std::weak_ptr<VC_ThreeLogin> embedded = opened.three;
  opened = {};
  ASSERT_TRUE(runUntil([&] { return embedded.expired(); }));
  // Releasing the embedded object also removes its progress overlay.
  EXPECT_EQ(overlaysWithTag(VC_ThreeLogin::kOverlayTag), 0);
  // Lifting the stall lets the held answer arrive; it must show nothing and change no record.
  server_->knobs().clear();
  runFor(0.5);
  EXPECT_EQ(alertMessage(), "");
  EXPECT_EQ(recordUserId(), "earlier");
  EXPECT_TRUE(loginSuccesses.empty());
}

TEST_F(ThreeLoginTest, LeavingThePushedScreenDetachesItsPendingSignIn) {
  seedEarlierUser();
  const Opened opened = openRole(Role::Pushed);
  stallAnswers();
  tapChirp(Role::Pushed, opened);
  ASSERT_TRUE(tapPageLink("Approve"));
  ASSERT_TRUE(runUntil([&] { return opened.three->pendingPost() != nullptr; }));
  // Going back clears the pending post and its overlay at once, before any answer arrives.
  opened.three->back();
  EXPECT_FALSE(opened.three->pendingPost());
  EXPECT_EQ(overlaysWithTag(VC_ThreeLogin::kOverlayTag), 0);
  server_->knobs().clear();
  runFor(0.5);
  EXPECT_EQ(alertMessage(), "");
  EXPECT_EQ(recordUserId(), "earlier");
}

TEST_F(ThreeLoginTest, ASecondTapReplacesTheClientAndTheFirstOnesAnswersAreIgnored) {
  const Opened opened = openRole(Role::Pushed);
  tapChirp(Role::Pushed, opened);
  ASSERT_TRUE(runUntil([&] { return shownDialog() != nullptr; }));
  const auto firstDialog = shownDialog();
  // Held weakly so the second tap can be shown to destroy the first client.
  const std::weak_ptr<TarraChirp> firstClient = opened.three->myTarrachirp();
  tapChirp(Role::Pushed, opened);
  EXPECT_TRUE(firstClient.expired());
  EXPECT_NE(opened.three->myTarrachirp(), nullptr);
  // The first page's approval reaches no client.
  ASSERT_TRUE(runUntil([&] {
    // Waits for the first dialog's page to show its Approve link, so the tap below really reaches
    // that page.
    for (const auto& link : firstDialog->webView()->pageLinks()) {
      if (link.text == "Approve") return true;
    }
    return false;
  }));
  firstDialog->webView()->tapLinkWithText("Approve");
  runFor(0.5);
  EXPECT_TRUE(server_->requests().to(kThreeLoginPath).empty());
  // The first page's approval led to no token request and no own-service request.
  EXPECT_TRUE(peers_->requests().to("/2/oauth2/access_token").empty());
}

TEST_F(ThreeLoginTest, AFailedProfileRequestReleasesTheChirpClientOnceItsCallbackReturned) {
  const Opened opened = openRole(Role::Pushed);
  peerAnswers("/2/users/show.json", nullptr);
  tapChirp(Role::Pushed, opened);
  ASSERT_TRUE(tapPageLink("Approve"));
  // The screen drops its Chirp client once the failed profile request's callback has returned, and
  // the alert still shows.
  ASSERT_TRUE(runUntil([&] { return !opened.three->myTarrachirp(); }));
  EXPECT_EQ(alertMessage(), "登录失败！");
  dismissAlerts();
  // The next tap makes a new client and signs in.
  peers_->knobs().clear();
  tapChirp(Role::Pushed, opened);
  EXPECT_TRUE(opened.three->myTarrachirp());
  ASSERT_TRUE(tapPageLink("Approve"));
  ASSERT_TRUE(runUntil([&] { return alertMessage() == "登录成功！"; }));
}

TEST_F(ThreeLoginTest, APimClientIsReplacedByASecondTapAndGoesWithTheLoginScreen) {
  Opened opened = openRole(Role::Embedded);
  tapPim(Role::Embedded, opened);
  // Each Pim tap makes a new client, and only the newest one is kept alive.
  const std::weak_ptr<IraveziOAuth> first = opened.three->tenOauth();
  ASSERT_FALSE(first.expired());
  tapPim(Role::Embedded, opened);
  EXPECT_TRUE(first.expired());
  const std::weak_ptr<IraveziOAuth> second = opened.three->tenOauth();
  ASSERT_FALSE(second.expired());
  Unity::popViewController(opened.login);
  opened = {};
  // The second client goes with the popped login screen and shows no message.
  ASSERT_TRUE(runUntil([&] { return second.expired(); }));
  EXPECT_EQ(alertMessage(), "");
}

TEST_F(ThreeLoginTest, APimRequestForMorePermissionsAsksForThemAndIsNotDelivered) {
  const Opened opened = openRole(Role::Pushed);
  tapPim(Role::Pushed, opened);
  const auto client = opened.three->tenOauth();
  ASSERT_TRUE(client);
  // Replaces the page's inAuth with a function that records what it was asked for and reports
  // success.
  client->webView()->stringByEvaluatingJavaScriptFromString(
      "iravezi.iauth.inAuth = function (p) { iravezi.askedFor = p; return 'true'; };");
  // Even with the request passed to the page, the screen answers false for added permissions.
  EXPECT_EQ(opened.three->iraveziNeedPerformIncrAuth(*client, {"add_share", "get_info"}), false);
  // The page received the permissions joined with commas, in the order given.
  EXPECT_EQ(client->webView()->stringByEvaluatingJavaScriptFromString("iravezi.askedFor"), "add_share,get_info");
}

TEST_F(ThreeLoginTest, ThePushedScreenOffersEveryProviderAndItsTabStrip) {
  const Opened opened = openRole(Role::Pushed);
  EXPECT_EQ(opened.three->nibName(), VC_ThreeLogin::kScreenLayout);
  // The pushed screen has no delegate.
  EXPECT_FALSE(opened.three->delegate());
  // Each provider button exists and has been added to the view hierarchy.
  for (const auto& button : {opened.three->pimButton, opened.three->tarraButton, opened.three->tribuButton}) {
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->superview());
  }
  EXPECT_EQ(opened.three->v_nanbar->frame().origin.y, 20);
  EXPECT_EQ(opened.three->v_main->frame().origin.y, 68);
  // The third tab starts selected; selecting 101 moves the selection to the first tab and clears
  // the third.
  EXPECT_TRUE(opened.three->tabButtons[2]->isSelected());
  opened.three->btn_tabSelected(101);
  EXPECT_TRUE(opened.three->tabButtons[0]->isSelected());
  EXPECT_FALSE(opened.three->tabButtons[2]->isSelected());
  // The embedded object has no view of its own.
  EXPECT_FALSE(opened.login->myThreeLogin->isViewLoaded());
}

}  // namespace
}  // namespace talvenor::testing
