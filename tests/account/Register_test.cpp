// The sign-up screen against the stand-in: the order and messages of its
// checks, what the sign-up sends and leaves behind, its failures, the
// older sign-up, the keyboard lift and leaving with a reply pending.
#include <gtest/gtest.h>

#include "account/VC_Register.h"
#include "account/account_fixture.h"
#include "net/WireFormDataRequest.h"
#include "platform/security/digest.h"
#include "store/TalvenorClient.h"

namespace talvenor::testing {
namespace {

using platform::Dictionary;
using platform::DictionaryRef;
using platform::Value;

// Path of the current sign-up request; requestsTo and requests().to count and select requests by
// it.
constexpr const char* kSignUpPath = "/app/MobileUserReg.ashx";
// Path the older sign-up posts to; only registerToServer reaches it, never the sign-up button.
constexpr const char* kOlderSignUpPath = "/index.php/Admin/Login/registration";

// Adds a screen opener and a form filler to AccountTest, so each case can start from a freshly
// opened sign-up screen.
class RegisterTest : public AccountTest {
 protected:
  // Opens a new VC_Register through the fixture's open and calls view() before returning it, so
  // the text fields that fill and the tests touch are reached through a loaded view.
  std::shared_ptr<VC_Register> openRegister() {
    auto screen = open(std::make_shared<VC_Register>());
    screen->view();
    return screen;
  }
  // Sets the three text fields directly, with no typing events; the e-mail field is left
  // untouched, so only the older sign-up test sets it.
  static void fill(VC_Register& screen, const std::string& name, const std::string& password,
                   const std::string& confirmation) {
    screen.txt_userName->setText(name);
    screen.txt_password->setText(password);
    screen.txt_rePassword->setText(confirmation);
  }
};

TEST_F(RegisterTest, ChecksComeInOrderAndStopAtTheFirstFailure) {
  // Eighteen and nineteen characters bracket the upper bound of the password-length check, as five
  // and six bracket the lower one in the cases below.
  const std::string eighteen(18, 'p');
  const std::string nineteen(19, 'p');
  struct Case {
    const char* name;
    std::string user;
    std::string password;
    std::string confirmation;
    const char* message;  // nullptr: passes and signs up
  };
  // Cases follow the order of the checks: empty name, name format, empty password, length, then
  // confirmation. A leading 0 before a 13x number passes; 16x and 19x numbers fail; .cn and .com
  // endings pass, a four-letter ending fails. Length counts characters, punctuation included, and
  // the confirmation must match exactly, case included. "nobody" with an empty password shows that
  // the name check runs first.
  const Case cases[] = {
      {"empty name", "", "", "", "用户名不能为空！"},
      {"0 and an eleven-digit 13x number", "013900000021", "secret1", "secret1", nullptr},
      {"eleven-digit 13x number", "13900000022", "secret1", "secret1", nullptr},
      {"16x number", "16900000023", "secret1", "secret1", "手机号码或邮箱地址格式错误！请重试！"},
      {"19x number", "19900000024", "secret1", "secret1", "手机号码或邮箱地址格式错误！请重试！"},
      {"address ending in .cn", "a@talvenor.cn", "secret1", "secret1", nullptr},
      {"address ending in .com", "b@talvenor.com", "secret1", "secret1", nullptr},
      {"address ending in a four-letter label", "c@talvenor.info", "secret1", "secret1",
       "手机号码或邮箱地址格式错误！请重试！"},
      {"bad name before an empty password", "nobody", "", "", "手机号码或邮箱地址格式错误！请重试！"},
      {"empty password", "d@talvenor.cn", "", "", "密码不能为空！"},
      {"five characters", "e@talvenor.cn", "12345", "12345", "请输入6-18位的字母或数字"},
      {"six characters", "f@talvenor.cn", "12345!", "12345!", nullptr},
      {"eighteen characters", "g@talvenor.cn", eighteen, eighteen, nullptr},
      {"nineteen characters", "h@talvenor.cn", nineteen, nineteen, "请输入6-18位的字母或数字"},
      {"confirmation differing in case", "i@talvenor.cn", "Secret1", "secret1", "两次输入的密码不一致"},
  };
  // Each round clears the request log, so the expected count of zero in a failing case speaks only
  // of that case.
  for (const Case& c : cases) {
    server_->requests().clear();
    Unity::removeSTPFromSuperview();  // the last case's message must not answer for this one
    auto screen = openRegister();
    fill(*screen, c.user, c.password, c.confirmation);
    screen->btn_agreeProtcolAndRegister();
    // On a failing check the button leaves no pending sign-up and sends nothing; back() closes the
    // screen before the next round opens a new one.
    if (c.message) {
      EXPECT_FALSE(screen->pendingSignUp()) << c.name;
      EXPECT_EQ(transientMessage(), c.message) << c.name;
      EXPECT_EQ(server_->requests().count(), 0u) << c.name;
      screen->back();
    } else {
      // A passing case needs no reply handling from the test: the screen closes itself, and
      // exactly one request has gone to the current sign-up path.
      ASSERT_TRUE(runUntil([&] { return isClosed(*screen); })) << c.name;
      EXPECT_EQ(requestsTo(kSignUpPath), 1u) << c.name;
    }
  }
}

TEST_F(RegisterTest, SignUpMakesTheNewAccountTheUser) {
  // The seeded record carries an extra textsize key, so the later key count can show the new
  // account replaces the record rather than merging into it.
  TalvenorClient::setUserinfo(Dictionary::make({{"user_id", Value("old")}, {"textsize", Value("18")}}));
  TalvenorDB::sampleDataBase("old");
  auto screen = openRegister();
  fill(*screen, "reader@talvenor.cn", "plain-secret", "plain-secret");
  screen->btn_agreeProtcolAndRegister();
  // While the request is out, exactly one overlay with the screen's tag covers it, and the pending
  // request carries a 10 second timeout.
  EXPECT_EQ(overlaysWithTag(VC_Register::kOverlayTag), 1);
  ASSERT_TRUE(screen->pendingSignUp());
  EXPECT_EQ(screen->pendingSignUp()->timeOutSeconds(), 10);
  ASSERT_TRUE(runUntil([&] { return isClosed(*screen); }));
  const auto sent = server_->requests().to(kSignUpPath);
  ASSERT_EQ(sent.size(), 1u);
  // Exactly these two fields, in this order, and the password goes out as typed, unlike the older
  // sign-up's digest.
  EXPECT_EQ(fieldNames(sent[0]), (std::vector<std::string>{"username", "password"}));
  EXPECT_EQ(sent[0].field("username"), "reader@talvenor.cn");
  EXPECT_EQ(sent[0].field("password"), "plain-secret");
  // The reply's "user" as far as the application reads it: its id and name.
  const DictionaryRef record = TalvenorClient::readUserinfo();
  // Two keys: textsize from the old record is gone, and the password is never stored.
  EXPECT_EQ(record->count(), 2u);
  EXPECT_EQ(record->stringForKey("user_name"), "reader@talvenor.cn");
  EXPECT_FALSE(record->objectForKey("password"));
  ASSERT_EQ(loginSuccesses.size(), 1u);
  EXPECT_EQ(loginSuccesses[0]->stringForKey("username"), "reader@talvenor.cn");
  // The new account's database is named TalvenorDB followed directly by the id, with no separator,
  // under Documents.
  EXPECT_TRUE(std::filesystem::exists(sandbox_.documents() + "/TalvenorDB" + record->stringForKey("user_id")));
  EXPECT_FALSE(anyOverlay());
  // No file written under the sandbox may hold the typed password.
  EXPECT_FALSE(sandboxHolds("plain-secret"));
}

TEST_F(RegisterTest, RefusalsAndFailuresLeaveTheRecordAndTheScreen) {
  struct Case {
    const char* name;
    const char* body;  // nullptr: the connection drops
    const char* message;
  };
  // Success replies whose user_name is 1u << 20 = 1,048,576 bytes and ten times that; both must be
  // refused like the malformed replies.
  const std::string mebibyteName = withNameOf(1u << 20, R"({"query":{"run_number":1},"user":{"user_id":"9",)", "}}");
  const std::string tenMebibyteName =
      withNameOf(10u << 20, R"({"query":{"run_number":1},"user":{"user_id":"9",)", "}}");
  // Every reply that arrives but yields no usable user (refused, not JSON, wrong types, a missing,
  // empty, boolean or path-like id, an oversized name) gets the retry alert. Only a dropped
  // connection gets the network alert.
  const Case cases[] = {
      {"refused", R"({"query":{"run_number":0},"info":"用户名已存在"})", "注册失败,请重试!"},
      {"not JSON", "<html>oops</html>", "注册失败,请重试!"},
      {"user not a dictionary", R"({"query":{"run_number":"1"},"user":"x"})", "注册失败,请重试!"},
      {"id missing", R"({"query":{"run_number":1},"user":{"user_name":"j@talvenor.cn"}})", "注册失败,请重试!"},
      {"id empty", R"({"query":{"run_number":1},"user":{"user_id":"","user_name":"j@talvenor.cn"}})", "注册失败,请重试!"},
      {"id a path", R"({"query":{"run_number":1},"user":{"user_id":"../../x","user_name":"j"}})", "注册失败,请重试!"},
      {"id false", R"({"query":{"run_number":1},"user":{"user_id":false}})", "注册失败,请重试!"},
      {"name an array", R"({"query":{"run_number":1},"user":{"user_id":"9","user_name":[]}})", "注册失败,请重试!"},
      {"name of 1 MiB", mebibyteName.c_str(), "注册失败,请重试!"},
      {"name of 10 MiB", tenMebibyteName.c_str(), "注册失败,请重试!"},
      {"dropped", nullptr, "注册失败,请检查网络!"},
  };
  for (const Case& c : cases) {
    // A fresh record each round, so isEqualToDictionary compares against a record no earlier round
    // touched.
    const DictionaryRef before = Dictionary::make({{"user_id", Value("old")}});
    TalvenorClient::setUserinfo(before);
    answerWith(kSignUpPath, c.body);
    auto screen = openRegister();
    fill(*screen, "j@talvenor.cn", "secret1", "secret1");
    screen->btn_agreeProtcolAndRegister();
    // Waits for the pending request to clear, not for the screen to close, because a failure keeps
    // the screen open.
    ASSERT_TRUE(runUntil([&] { return !screen->pendingSignUp(); })) << c.name;
    EXPECT_EQ(alertMessage(), c.message) << c.name;
    // Dismissing the alert keeps the next round's alertMessage from reading this round's text.
    dismissAlert();
    EXPECT_FALSE(anyOverlay()) << c.name;
    EXPECT_FALSE(isClosed(*screen)) << c.name;
    // The typed name survives a failure, so the user can retry without typing it again.
    EXPECT_EQ(screen->txt_userName->text(), "j@talvenor.cn") << c.name;
    EXPECT_TRUE(TalvenorClient::readUserinfo()->isEqualToDictionary(*before)) << c.name;
    EXPECT_TRUE(loginSuccesses.empty()) << c.name;
    // Drops this round's configured answer before the next round sets its own.
    server_->knobs().clear();
    screen->back();
  }
}

TEST_F(RegisterTest, TheOlderSignUpSendsTheDigestAndTheAddress) {
  auto screen = openRegister();
  fill(*screen, "older@talvenor.cn", "older-secret", "older-secret");
  // The older sign-up also sends the address, which fill leaves unset.
  screen->txt_eMail->setText("older@talvenor.cn");
  // Called directly, so the button's checks are not run on this path.
  screen->registerToServer();
  EXPECT_EQ(overlaysWithTag(VC_Register::kOverlayTag), 1);
  ASSERT_TRUE(runUntil([&] { return isClosed(*screen); }));
  const auto sent = server_->requests().to(kOlderSignUpPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(fieldNames(sent[0]), (std::vector<std::string>{"username", "password", "e_mail"}));
  // The older path sends the uppercase hex MD5 digest of the password, never the typed text.
  EXPECT_EQ(sent[0].field("password"),
            platform::digestHex(platform::DigestAlgorithm::MD5, "older-secret", platform::HexCase::Upper));
  // The user's id and name; the address the reply carries is not read.
  EXPECT_EQ(TalvenorClient::readUserinfo()->stringForKey("user_name"), "older@talvenor.cn");
  // The reply's address is not copied into the record.
  EXPECT_FALSE(TalvenorClient::readUserinfo()->objectForKey("email"));
  ASSERT_EQ(loginSuccesses.size(), 1u);
  EXPECT_FALSE(anyOverlay());

  // The same name with another password is refused with the service's text.
  auto again = openRegister();
  // Reuses the name just registered with another password; the refusal's info text is shown
  // exactly as the server wrote it.
  fill(*again, "older@talvenor.cn", "other-secret", "other-secret");
  again->registerToServer();
  // The older flow tracks its request in register_post rather than pendingSignUp, so the wait
  // polls that.
  ASSERT_TRUE(runUntil([&] { return !again->register_post; }));
  EXPECT_EQ(alertMessage(), "用户名已存在");
  dismissAlert();
  EXPECT_FALSE(anyOverlay());

  // A success whose user cannot be signed in is a refusal, whatever its
  // text says.
  const DictionaryRef before = TalvenorClient::readUserinfo();
  // A status-1 reply whose id is path-like: it must be treated as a refusal.
  answerWith(kOlderSignUpPath, R"({"status":1,"info":"注册成功","data":{"user_id":"../x","user_name":"o"}})");
  auto odd = openRegister();
  fill(*odd, "odd@talvenor.cn", "odd-secret", "odd-secret");
  odd->registerToServer();
  ASSERT_TRUE(runUntil([&] { return !odd->register_post; }));
  EXPECT_EQ(alertMessage(), "注册失败,请重试!");
  // The record from the first sign-up stays unchanged, and no second LoginSuccess is posted.
  EXPECT_TRUE(TalvenorClient::readUserinfo()->isEqualToDictionary(*before));
  EXPECT_EQ(loginSuccesses.size(), 1u);
}

TEST_F(RegisterTest, TheEMailFieldLiftsTheViewOnlyOnTheShortScreen) {
  // 480 is the short screen, 568 the tall one; only a height below 568 lifts the view.
  for (double height : {480.0, 568.0}) {
    platform::Screen::mainScreen().setSize({320, height});
    auto screen = openRegister();
    // Lets the opening settle before the resting y is read.
    runFor(0.5);
    const double resting = screen->view()->frame().origin.y;
    ASSERT_TRUE(screen->txt_eMail->becomeFirstResponder());
    runFor(0.5);
    // At 480 focusing the e-mail field moves the view to resting minus 90, and isFirst records the
    // lift. At 568 neither happens.
    EXPECT_EQ(screen->view()->frame().origin.y, height < 568 ? resting - 90 : resting) << height;
    EXPECT_EQ(screen->isFirst, height < 568) << height;
    // The focused field's background switches to blank_bg.png while the others keep
    // zhuCe_blank.png.
    EXPECT_EQ(screen->img_eMail->image(), platform::Image::imageNamed("blank_bg.png")) << height;
    EXPECT_EQ(screen->img_userName->image(), platform::Image::imageNamed("zhuCe_blank.png")) << height;
    // Return answers false and undoes everything: the view is back at resting, isFirst is cleared
    // and the background restored.
    EXPECT_FALSE(screen->textFieldShouldReturn(*screen->txt_eMail));
    EXPECT_EQ(screen->view()->frame().origin.y, resting) << height;
    EXPECT_FALSE(screen->isFirst);
    EXPECT_EQ(screen->img_eMail->image(), platform::Image::imageNamed("zhuCe_blank.png")) << height;
    // Closes the screen and waits before the next height opens a new one.
    screen->back();
    runFor(0.5);
  }
}

TEST_F(RegisterTest, LeavingWithASignUpPendingDropsItsReply) {
  TalvenorClient::setUserinfo(Dictionary::make({{"user_id", Value("old")}}));
  // Holds the server's replies, so the sign-up is still pending when back() is called.
  stallAnswers();
  auto screen = openRegister();
  fill(*screen, "k@talvenor.cn", "secret1", "secret1");
  screen->btn_agreeProtcolAndRegister();
  ASSERT_TRUE(screen->pendingSignUp());
  // Leaving removes the overlay and clears the pending request at once, before any reply.
  screen->back();
  EXPECT_FALSE(anyOverlay());
  EXPECT_FALSE(screen->pendingSignUp());
  // Releasing held replies lets any late answer arrive; the record, the notifications and the
  // alerts must show that none took effect.
  server_->knobs().clear();
  runFor(0.5);
  EXPECT_EQ(TalvenorClient::getUserID(), "old");
  EXPECT_TRUE(loginSuccesses.empty());
  EXPECT_FALSE(alerts().hasAlert());
}

}  // namespace
}  // namespace talvenor::testing
