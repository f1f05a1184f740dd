// The login screen against the stand-in: what each way in sends, what a
// success leaves behind (record, keychain, remembered files, database,
// notification), what a refusal or a failure leaves alone, and that no
// file ever holds the typed password.
#include <gtest/gtest.h>

#include "account/AccountKeychain.h"
#include "account/VC_Login.h"
#include "account/account_fixture.h"
#include "net/MyPost.h"
#include "net/WireFormDataRequest.h"
#include "platform/foundation/property_list.h"
#include "platform/security/digest.h"
#include "platform/security/keychain.h"
#include "platform/ui/driver.h"
#include "platform/ui/window.h"
#include "store/TalvenorClient.h"

namespace talvenor::testing {
namespace {

using platform::Dictionary;
using platform::DictionaryRef;
using platform::Value;

// Password login, automatic login and sign-up each have their own path, so the request checks
// filter by path.
constexpr const char* kLoginPath = "/TkMobileService/MobileUserLogin.ashx";
constexpr const char* kAutoLoginPath = "/index.php/Admin/Login/index";
constexpr const char* kSignUpPath = "/app/MobileUserReg.ashx";

// Login requests must carry the password as an MD5 digest in upper-case hex, and tests compare the
// sent field with this rather than with the typed text.
std::string upperMd5(const std::string& text) {
  return platform::digestHex(platform::DigestAlgorithm::MD5, text, platform::HexCase::Upper);
}

class LoginTest : public AccountTest {
 protected:
  // Registers an account on the stand-in, as any sign-up would.
  void registerAccount(const std::string& name, const std::string& password) {
    // Signs up by posting to server_ directly and synchronously, bypassing the screen. It insists
    // on "run_number":1 in the reply so that later logins with these credentials can succeed.
    auto request = WireFormDataRequest::requestWithURL(platform::URL::URLWithString(server_->origin() + kSignUpPath));
    request->setPostValue(Value(name), "username");
    request->setPostValue(Value(password), "password");
    request->startSynchronous();
    ASSERT_NE(request->responseString().value_or("").find("\"run_number\":1"), std::string::npos);
    // Clearing afterwards keeps the sign-up out of the request counts each test makes.
    server_->requests().clear();
  }

  std::shared_ptr<VC_Login> openLogin() {
    auto screen = open(std::make_shared<VC_Login>());
    // view() loads the screen, which is when it reads the stored records and may start an
    // automatic login.
    screen->view();
    return screen;
  }

  void typeCredentials(VC_Login& screen, const std::string& name, const std::string& password) {
    screen.txt_userName->setText(name);
    screen.txt_password->setText(password);
  }

  // Taps login and waits until the reply has been handled.
  void loginAndWait(const std::shared_ptr<VC_Login>& screen) {
    screen->btn_login();
    // pendingLogin is the request in flight; it goes null once the reply or the failure has been
    // handled, so later checks see the final state.
    ASSERT_TRUE(runUntil([&] { return !screen->pendingLogin(); }));
  }

  // Reads one remembered-login file by key. The keys "auto" and "AUTOLOGIN" match the files
  // adverLoginauto.plist and adverLoginAUTOLOGIN.plist that the checkbox test deletes.
  static DictionaryRef file(const char* key) { return TalvenorClient::readAdverinfo(key); }
};

TEST_F(LoginTest, BlankNamesAndPasswordsAreRefusedWithoutARequest) {
  struct Case {
    const char* name;
    const char* user;
    const char* password;
    const char* message;
  };
  // Names and passwords made only of spaces count as blank, and the name is checked before the
  // password.
  const Case cases[] = {
      {"empty name", "", "secret1", "请正确输入用户名！"},
      {"name of spaces", "   ", "secret1", "请正确输入用户名！"},
      {"empty password", "reader", "", "请正确输入密码！"},
      {"password of spaces", "reader", "  ", "请正确输入密码！"},
  };
  auto screen = openLogin();
  for (const Case& c : cases) {
    typeCredentials(*screen, c.user, c.password);
    screen->btn_login();
    EXPECT_EQ(alertMessage(), c.message) << c.name;
    // The alert is dismissed only if one came up, so a missing alert fails the message check
    // without breaking the loop.
    if (auto front = alerts().front()) front->pressButtonAtIndex(0);
    // A refused entry must leave neither a request nor a pending login.
    EXPECT_EQ(server_->requests().count(), 0u) << c.name;
    EXPECT_FALSE(screen->pendingLogin()) << c.name;
  }
}

TEST_F(LoginTest, PasswordLoginSendsTheDigestAndSignsTheUserIn) {
  registerAccount("13912345678", "first-pass");
  // An old user with a display setting and an old database are set up so the test can see both
  // replaced by the new user's.
  TalvenorClient::setUserinfo(Dictionary::make({{"user_id", Value("old")}, {"textsize", Value("16")}}));
  TalvenorDB::sampleDataBase("old");
  auto screen = openLogin();
  typeCredentials(*screen, "13912345678", "first-pass");
  int backToHome = 0;
  // Counts the BACKTOHOME notifications the screen posts, read once before the reply and once
  // after it.
  platform::NotificationCenter::defaultCenter()->addObserver(this, "BACKTOHOME", nullptr,
                                                             [&](const platform::Notification&) { ++backToHome; });
  screen->btn_login();
  // Downloads pause for the new user only once the sign-in happened.
  EXPECT_EQ(backToHome, 0);
  // While the request is out, one overlay with kLoginOverlayTag is up and the request has a
  // 60-second timeout.
  EXPECT_EQ(overlaysWithTag(VC_Login::kLoginOverlayTag), 1);
  ASSERT_TRUE(screen->pendingLogin());
  EXPECT_EQ(screen->pendingLogin()->timeOutSeconds(), 60);
  ASSERT_TRUE(runUntil([&] { return !screen->pendingLogin(); }));
  EXPECT_EQ(backToHome, 1);

  // Exactly one POST is sent, with exactly the fields username and password in that order; the
  // password goes out as its digest, never as typed.
  const auto sent = server_->requests().to(kLoginPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(fieldNames(sent[0]), (std::vector<std::string>{"username", "password"}));
  EXPECT_EQ(sent[0].field("username"), "13912345678");
  EXPECT_EQ(sent[0].field("password"), upperMd5("first-pass"));

  // The record: the id of the reply's "data" and the typed name, nothing
  // else the reply carries (its "email"); no password, no display settings
  // of the user before.
  const DictionaryRef record = TalvenorClient::readUserinfo();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->stringForKey("user_id"), "1001");
  EXPECT_EQ(record->stringForKey("user_name"), "13912345678");
  // Two keys only, so the reply's other fields and the old textsize setting are gone.
  EXPECT_EQ(record->count(), 2u);
  EXPECT_FALSE(record->objectForKey("password"));
  EXPECT_FALSE(record->objectForKey("textsize"));
  // The typed password is kept in the keychain under the user's name for the UserRecord purpose,
  // not in the record.
  EXPECT_EQ(AccountKeychain::password(AccountKeychain::Purpose::UserRecord, "13912345678"), "first-pass");
  // loginSuccesses gets one entry per sign-in, carrying the typed name under "username".
  ASSERT_EQ(loginSuccesses.size(), 1u);
  EXPECT_EQ(loginSuccesses[0]->stringForKey("username"), "13912345678");
  // The new user's database file is TalvenorDB followed by the id, here TalvenorDB1001.
  EXPECT_TRUE(std::filesystem::exists(sandbox_.documents() + "/TalvenorDB1001"));
  EXPECT_FALSE(anyOverlay());
  EXPECT_TRUE(isClosed(*screen));
  // sandboxHolds searches the sandbox for the text, so no written file may contain the typed
  // password.
  EXPECT_FALSE(sandboxHolds("first-pass"));
}

TEST_F(LoginTest, RememberedFilesAreRewrittenOnlyAfterASuccess) {
  registerAccount("13912340001", "remember-me");
  struct Case {
    const char* name;
    bool rememberMe;
    bool autoLogin;
  };
  // The cases are both boxes ticked, both clear, and remember alone; auto login alone is not
  // tried.
  for (const Case& c : {Case{"both ticked", true, true}, Case{"both clear", false, false},
                        Case{"remember only", true, false}}) {
    // Both files are seeded with foreign content every time, so a rewrite shows as a change and a
    // refusal shows as none.
    TalvenorClient::setAdverLogininfo(Dictionary::make({{"user_name", Value("someone else")}}), "auto");
    TalvenorClient::setAdverLogininfo(Dictionary::make({{"auto", Value("autologin")}}), "AUTOLOGIN");
    auto screen = openLogin();
    screen->btn_forgetMe->setSelected(c.rememberMe);
    screen->btn_autoLoginBox->setSelected(c.autoLogin);

    // A refusal changes neither file.
    typeCredentials(*screen, "13912340001", "wrong-password");
    // The wrong password is refused and the screen stays open; the seeded name and the single
    // AUTOLOGIN entry must survive.
    loginAndWait(screen);
    EXPECT_EQ(alertMessage(), "登录失败，请重新登录") << c.name;
    dismissAlert();
    EXPECT_EQ(file("auto")->stringForKey("user_name"), "someone else") << c.name;
    EXPECT_EQ(file("AUTOLOGIN")->count(), 1u) << c.name;
    EXPECT_FALSE(isClosed(*screen));

    typeCredentials(*screen, "13912340001", "remember-me");
    loginAndWait(screen);
    EXPECT_TRUE(isClosed(*screen)) << c.name;
    // With remember ticked, the auto file holds only the name and the password goes to the
    // keychain under RememberedLogin, and dic_info holds the same name. With it clear, the file is
    // emptied and no remembered password exists.
    if (c.rememberMe) {
      EXPECT_EQ(file("auto")->count(), 1u) << c.name;
      EXPECT_EQ(file("auto")->stringForKey("user_name"), "13912340001") << c.name;
      EXPECT_EQ(AccountKeychain::password(AccountKeychain::Purpose::RememberedLogin, "13912340001"), "remember-me");
      EXPECT_EQ(screen->dic_info->stringForKey("user_name"), "13912340001");
    } else {
      EXPECT_EQ(file("auto")->count(), 0u) << c.name;
      EXPECT_EQ(AccountKeychain::password(AccountKeychain::Purpose::RememberedLogin, "13912340001"), std::nullopt);
    }
    // AUTOLOGIN keeps one entry only when auto login was ticked; otherwise it is emptied.
    EXPECT_EQ(file("AUTOLOGIN")->count(), c.autoLogin ? 1u : 0u) << c.name;
    EXPECT_FALSE(sandboxHolds("remember-me")) << c.name;
    runFor(0.5);
  }
}

TEST_F(LoginTest, CheckboxesShowTheirLastStates) {
  struct Case {
    const char* name;
    DictionaryRef record;
    DictionaryRef autoFile;       // null: no file
    DictionaryRef autoLoginFile;  // null: no file
    bool rememberMe;
    bool autoLogin;
  };
  // With nothing stored, both boxes start ticked. A record's "remeberMe" and "autoLogin" strings
  // decide when present. Without them, a non-empty auto file ticks remember, an empty one leaves
  // it clear, and an empty AUTOLOGIN file leaves auto login clear.
  const Case cases[] = {
      {"nothing ever stored", nullptr, nullptr, nullptr, true, true},
      {"record says no", Dictionary::make({{"remeberMe", Value("NO")}, {"autoLogin", Value("NO")}}), nullptr, nullptr,
       false, false},
      {"record says remember only", Dictionary::make({{"remeberMe", Value("YES")}, {"autoLogin", Value("NO")}}),
       nullptr, nullptr, true, false},
      {"files after a login that remembered", Dictionary::make({{"user_id", Value("9")}}),
       Dictionary::make({{"user_name", Value("a")}}), Dictionary::make(), true, false},
      {"files cleared by a login with clear boxes", Dictionary::make({{"user_id", Value("9")}}), Dictionary::make(),
       Dictionary::make(), false, false},
  };
  for (const Case& c : cases) {
    // Removing all three files first means each case sees only what it writes itself.
    std::filesystem::remove(sandbox_.documents() + "/userinfo.plist");
    std::filesystem::remove(sandbox_.documents() + "/adverLoginauto.plist");
    std::filesystem::remove(sandbox_.documents() + "/adverLoginAUTOLOGIN.plist");
    if (c.record) TalvenorClient::setUserinfo(c.record);
    if (c.autoFile) TalvenorClient::setAdverLogininfo(c.autoFile, "auto");
    if (c.autoLoginFile) TalvenorClient::setAdverLogininfo(c.autoLoginFile, "AUTOLOGIN");
    auto screen = openLogin();
    EXPECT_EQ(screen->btn_forgetMe->isSelected(), c.rememberMe) << c.name;
    EXPECT_EQ(screen->btn_autoLoginBox->isSelected(), c.autoLogin) << c.name;
    // Closing the screen makes the next openLogin read the files afresh.
    screen->back();
  }
}

TEST_F(LoginTest, CheckboxTogglesStoreTheirStates) {
  TalvenorClient::setUserinfo(Dictionary::make({{"user_id", Value("5")}}));
  auto screen = openLogin();
  // The boxes are set directly, so each press below starts from a known state.
  screen->btn_forgetMe->setSelected(true);
  screen->btn_autoLoginBox->setSelected(false);
  // Each press flips remember and writes "YES" or "NO" into the record: the first press gives
  // "NO", the second "YES", and the third clears the box again.
  screen->btn_remmberMe();
  EXPECT_EQ(TalvenorClient::readUserinfo()->stringForKey("remeberMe"), "NO");
  screen->btn_remmberMe();
  EXPECT_EQ(TalvenorClient::readUserinfo()->stringForKey("remeberMe"), "YES");
  screen->btn_remmberMe();
  // Ticking auto login while remember is clear also ticks remember, and both are written as "YES".
  screen->btn_autoLogin();
  EXPECT_TRUE(screen->btn_autoLoginBox->isSelected());
  EXPECT_TRUE(screen->btn_forgetMe->isSelected());
  EXPECT_EQ(TalvenorClient::readUserinfo()->stringForKey("autoLogin"), "YES");
  EXPECT_EQ(TalvenorClient::readUserinfo()->stringForKey("remeberMe"), "YES");
  // Clearing auto login leaves remember ticked. The record keeps "user_id", so the presses merge
  // into it rather than replace it.
  screen->btn_autoLogin();
  EXPECT_FALSE(screen->btn_autoLoginBox->isSelected());
  EXPECT_EQ(TalvenorClient::readUserinfo()->stringForKey("autoLogin"), "NO");
  EXPECT_EQ(TalvenorClient::readUserinfo()->stringForKey("user_id"), "5");
}

TEST_F(LoginTest, PlainPasswordsOfEarlierVersionsMoveToTheKeychain) {
  // Seeds plain-text passwords in two places: "password" in the record and "pass_word" in the auto
  // file.
  TalvenorClient::setUserinfo(Dictionary::make({{"user_id", Value("7")},
                                                {"user_name", Value("old-user")},
                                                {"password", Value("record-secret")}}));
  TalvenorClient::setAdverLogininfo(
      Dictionary::make({{"user_name", Value("old-user")}, {"pass_word", Value("auto-secret")}}), "auto");
  // Opening the screen alone removes both plain passwords from every file and keeps the rest of
  // both files. It also moves the record's password into the keychain under UserRecord.
  auto screen = openLogin();
  EXPECT_FALSE(sandboxHolds("record-secret"));
  EXPECT_FALSE(sandboxHolds("auto-secret"));
  EXPECT_EQ(TalvenorClient::readUserinfo()->stringForKey("user_id"), "7");
  EXPECT_FALSE(TalvenorClient::readUserinfo()->objectForKey("password"));
  EXPECT_EQ(file("auto")->stringForKey("user_name"), "old-user");
  EXPECT_EQ(AccountKeychain::password(AccountKeychain::Purpose::UserRecord, "old-user"), "record-secret");
  // The remembered login wins over the record for what the fields show.
  EXPECT_EQ(screen->txt_userName->text(), "old-user");
  EXPECT_EQ(screen->txt_password->text(), "auto-secret");
}

TEST_F(LoginTest, CorruptRememberedFilesOrKeychainRememberNothing) {
  TalvenorClient::setUserinfo(Dictionary::make({{"user_id", Value("7")}, {"user_name", Value("u")},
                                                {"remeberMe", Value("YES")}}));
  AccountKeychain::setPassword(AccountKeychain::Purpose::UserRecord, "u", "kept");
  // The record asks to remember and the keychain has a password for "u", but the auto file is not
  // a valid plist and the keychain file cannot be opened.
  writeFile(sandbox_.documents() + "/adverLoginauto.plist", "<?xml garbage");
  writeFile(platform::applicationKeychainPath(), "TVKC\x02not a sealed box");
  // The screen falls back to the record's name with an empty password, leaves the record as it was
  // and sends nothing.
  auto screen = openLogin();
  EXPECT_EQ(screen->txt_userName->text(), "u");
  EXPECT_EQ(screen->txt_password->text(), "");
  EXPECT_EQ(TalvenorClient::readUserinfo()->stringForKey("user_id"), "7");
  EXPECT_EQ(server_->requests().count(), 0u);
}

TEST_F(LoginTest, AutomaticLoginUsesTheRememberedCredentials) {
  registerAccount("13912340002", "auto-pass");
  // The record ticks both boxes and the keychain holds the password for its name, which starts an
  // automatic login when the screen opens.
  TalvenorClient::setUserinfo(Dictionary::make({{"user_id", Value("old")},
                                                {"user_name", Value("13912340002")},
                                                {"remeberMe", Value("YES")},
                                                {"autoLogin", Value("YES")}}));
  AccountKeychain::setPassword(AccountKeychain::Purpose::UserRecord, "13912340002", "auto-pass");
  auto screen = openLogin();
  // The automatic login shows its own overlay tag and keeps its request in login_post rather than
  // pendingLogin.
  EXPECT_EQ(overlaysWithTag(VC_Login::kAutoLoginOverlayTag), 1);
  ASSERT_TRUE(screen->login_post);
  ASSERT_TRUE(runUntil([&] { return isClosed(*screen); }));
  const auto sent = server_->requests().to(kAutoLoginPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(fieldNames(sent[0]), (std::vector<std::string>{"username", "password"}));
  EXPECT_EQ(sent[0].field("password"), upperMd5("auto-pass"));
  // Unlike the password login, this request goes out as multipart form data.
  EXPECT_NE(sent[0].header("Content-Type").find("multipart/form-data"), std::string::npos);
  const DictionaryRef record = TalvenorClient::readUserinfo();
  EXPECT_EQ(record->stringForKey("user_name"), "13912340002");
  EXPECT_FALSE(record->objectForKey("password"));
  // After success the record keeps the name but drops the stored checkbox state. The database path
  // is built from whatever id the record now holds.
  EXPECT_FALSE(record->objectForKey("remeberMe"));
  ASSERT_EQ(loginSuccesses.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(sandbox_.documents() + "/TalvenorDB" + record->stringForKey("user_id")));
  EXPECT_FALSE(anyOverlay());
  EXPECT_FALSE(sandboxHolds("auto-pass"));
}

TEST_F(LoginTest, AutomaticLoginRefusedOrFailedShowsWhyAndKeepsTheRecord) {
  struct Case {
    const char* name;
    const char* body;  // nullptr: the connection drops
    const char* message;
  };
  // withNameOf builds the bodies for the cases named after 1 MiB and 10 MiB names from the given
  // prefix and suffix; 1u << 20 is 1,048,576.
  const std::string mebibyteName = withNameOf(1u << 20, R"({"status":1,"data":{"user_id":"34",)", "}}");
  const std::string tenMebibyteName = withNameOf(10u << 20, R"({"status":1,"data":{"user_id":"35",)", "}}");
  // A refusal shows the service's "info" and a transport failure shows the timeout message. Every
  // malformed success, including a path-like id or an oversized name, shows the general failure
  // message.
  const Case cases[] = {
      {"refused", R"({"status":0,"info":"密码错误"})", "密码错误"},
      {"not JSON", "<html>busy</html>", "登录失败，请重新登录"},
      {"data not a dictionary", R"({"status":1,"data":"x"})", "登录失败，请重新登录"},
      {"id missing", R"({"status":1,"info":"登录成功","data":{"user_name":"someone"}})", "登录失败，请重新登录"},
      {"id a path", R"({"status":1,"info":"登录成功","data":{"user_id":"../x"}})", "登录失败，请重新登录"},
      {"id an array", R"({"status":1,"data":{"user_id":[7]}})", "登录失败，请重新登录"},
      {"name of 1 MiB", mebibyteName.c_str(), "登录失败，请重新登录"},
      {"name of 10 MiB", tenMebibyteName.c_str(), "登录失败，请重新登录"},
      {"transport failure", nullptr, "网络请求超时，请检查网络...."},
  };
  for (const Case& c : cases) {
    // Each case starts with a record ticking both boxes plus a keychain password, so every opening
    // starts an automatic login.
    const DictionaryRef before = Dictionary::make({{"user_id", Value("old")},
                                                   {"user_name", Value("someone")},
                                                   {"remeberMe", Value("YES")},
                                                   {"autoLogin", Value("YES")}});
    TalvenorClient::setUserinfo(before);
    AccountKeychain::setPassword(AccountKeychain::Purpose::UserRecord, "someone", "pw123456");
    answerWith(kAutoLoginPath, c.body);
    auto screen = openLogin();
    // login_post goes null once the reply has been handled.
    ASSERT_TRUE(runUntil([&] { return !screen->login_post; })) << c.name;
    EXPECT_EQ(alertMessage(), c.message) << c.name;
    dismissAlert();
    EXPECT_FALSE(anyOverlay()) << c.name;
    EXPECT_FALSE(isClosed(*screen)) << c.name;
    // The record must be unchanged, checkbox state included, and the screen stays open with no
    // success counted.
    EXPECT_TRUE(TalvenorClient::readUserinfo()->isEqualToDictionary(*before)) << c.name;
    EXPECT_TRUE(loginSuccesses.empty()) << c.name;
    // Clearing the knobs keeps this case's reply from answering the next case.
    server_->knobs().clear();
    screen->back();
  }
}

TEST_F(LoginTest, PasswordLoginRepliesAreJudgedCarefully) {
  registerAccount("13912340003", "judge-me");
  const std::string mebibyteName = withNameOf(1u << 20, R"({"status":1,"data":{"user_id":"32",)", "}}");
  const std::string tenMebibyteName = withNameOf(10u << 20, R"({"status":1,"data":{"user_id":"33",)", "}}");
  struct Case {
    const char* name;
    const char* body;  // nullptr: the connection drops
    const char* userId;  // the signed-in user's id; nullptr: refused
    const char* message;
  };
  // Accepted: status 1, "1" or "1abc", a numeric id or name, and a reply carrying a password.
  // Refused: status 0 or an array, data missing or not a dictionary, an id that is empty, null,
  // path-like, slashed or not a scalar, and a name that is not a scalar or is oversized. A dropped
  // connection has its own message, different from the automatic login's.
  const Case cases[] = {
      {"status 1", R"({"status":1,"data":{"user_id":"21","user_name":"n"}})", "21", ""},
      {"status \"1\"", R"({"status":"1","data":{"user_id":"22","user_name":"n"}})", "22", ""},
      {"status \"1abc\"", R"({"status":"1abc","data":{"user_id":"23","user_name":"n"}})", "23", ""},
      {"id a number", R"({"status":1,"data":{"user_id":24,"user_name":"n"}})", "24", ""},
      {"name a number", R"({"status":1,"data":{"user_id":"25","user_name":13912340003}})", "25", ""},
      {"a password in the reply", R"({"status":1,"data":{"user_id":"26","password":"leaked-pass"}})", "26", ""},
      {"status 0", R"({"status":0,"info":"x"})", nullptr, "登录失败，请重新登录"},
      {"not JSON", "Service Unavailable", nullptr, "登录失败，请重新登录"},
      {"no data", R"({"status":1})", nullptr, "登录失败，请重新登录"},
      {"data an array", R"({"status":1,"data":[1]})", nullptr, "登录失败，请重新登录"},
      {"status an array", R"({"status":[1],"data":{"user_id":"27"}})", nullptr, "登录失败，请重新登录"},
      {"id missing", R"({"status":1,"data":{"user_name":"n"}})", nullptr, "登录失败，请重新登录"},
      {"id empty", R"({"status":1,"data":{"user_id":"","user_name":"n"}})", nullptr, "登录失败，请重新登录"},
      {"id null", R"({"status":1,"data":{"user_id":null}})", nullptr, "登录失败，请重新登录"},
      {"id a path", R"({"status":1,"data":{"user_id":"../x","user_name":"n"}})", nullptr, "登录失败，请重新登录"},
      {"id with a slash", R"({"status":1,"data":{"user_id":"7/8"}})", nullptr, "登录失败，请重新登录"},
      {"id true", R"({"status":1,"data":{"user_id":true}})", nullptr, "登录失败，请重新登录"},
      {"id an array", R"({"status":1,"data":{"user_id":["28"]}})", nullptr, "登录失败，请重新登录"},
      {"id a dictionary", R"({"status":1,"data":{"user_id":{"id":"29"}}})", nullptr, "登录失败，请重新登录"},
      {"name an array", R"({"status":1,"data":{"user_id":"30","user_name":["n"]}})", nullptr, "登录失败，请重新登录"},
      {"name a dictionary", R"({"status":1,"data":{"user_id":"31","user_name":{}}})", nullptr, "登录失败，请重新登录"},
      {"name of 1 MiB", mebibyteName.c_str(), nullptr, "登录失败，请重新登录"},
      {"name of 10 MiB", tenMebibyteName.c_str(), nullptr, "登录失败，请重新登录"},
      {"dropped", nullptr, nullptr, "请求失败,请检查网络!"},
  };
  int backToHome = 0;
  // The observer is added once, and its counter is reset for each case.
  platform::NotificationCenter::defaultCenter()->addObserver(this, "BACKTOHOME", nullptr,
                                                             [&](const platform::Notification&) { ++backToHome; });
  for (const Case& c : cases) {
    const DictionaryRef before = Dictionary::make({{"user_id", Value("old")}, {"user_name", Value("before")}});
    TalvenorClient::setUserinfo(before);
    loginSuccesses.clear();
    backToHome = 0;
    answerWith(kLoginPath, c.body);
    auto screen = openLogin();
    typeCredentials(*screen, "13912340003", "judge-me");
    loginAndWait(screen);
    EXPECT_FALSE(anyOverlay()) << c.name;
    // The screen closes exactly when the reply is accepted.
    EXPECT_EQ(isClosed(*screen), c.userId != nullptr) << c.name;
    if (c.userId) {
      EXPECT_EQ(loginSuccesses.size(), 1u) << c.name;
      EXPECT_EQ(backToHome, 1) << c.name;
      // The id comes from the reply, while the stored name is the typed one, never the reply's "n"
      // or number.
      EXPECT_EQ(TalvenorClient::getUserID(), c.userId) << c.name;
      EXPECT_EQ(TalvenorClient::readUserinfo()->stringForKey("user_name"), "13912340003") << c.name;
      EXPECT_TRUE(std::filesystem::exists(sandbox_.documents() + "/TalvenorDB" + c.userId)) << c.name;
      // A password sent back in the reply must reach no file.
      EXPECT_FALSE(sandboxHolds("leaked-pass")) << c.name;
    } else {
      EXPECT_EQ(alertMessage(), c.message) << c.name;
      dismissAlert();
      // A refusal must leave the record exactly as set before the case and count no success.
      EXPECT_TRUE(TalvenorClient::readUserinfo()->isEqualToDictionary(*before)) << c.name;
      EXPECT_TRUE(loginSuccesses.empty()) << c.name;
      // A refused sign-in leaves the running downloads going.
      EXPECT_EQ(backToHome, 0) << c.name;
      // Only a refused screen is still open to be closed here.
      screen->back();
    }
    server_->knobs().clear();
    runFor(0.5);
  }
}

TEST_F(LoginTest, LeavingWithARequestPendingDropsItsReply) {
  registerAccount("13912340004", "leave-now");
  TalvenorClient::setUserinfo(Dictionary::make({{"user_id", Value("old")}}));
  // Both requests below stay unanswered until the knobs are cleared.
  stallAnswers();
  auto screen = openLogin();
  typeCredentials(*screen, "13912340004", "leave-now");
  // A login and a quick sign-up are in flight at once, each with its own overlay of
  // kLoginOverlayTag.
  screen->btn_login();
  screen->registeMobileTextField->setText("13912340005");
  screen->btnRegister();
  EXPECT_EQ(overlaysWithTag(VC_Login::kLoginOverlayTag), 2);
  // Leaving removes both overlays and drops both pending requests.
  screen->back();
  EXPECT_FALSE(anyOverlay());
  EXPECT_FALSE(screen->pendingLogin());
  EXPECT_FALSE(screen->pendingSignUp());
  server_->knobs().clear();
  // Once server_ answers again, the late replies change neither the user id nor the successes, and
  // they bring no alert.
  runFor(0.5);
  EXPECT_EQ(TalvenorClient::getUserID(), "old");
  EXPECT_TRUE(loginSuccesses.empty());
  EXPECT_FALSE(alerts().hasAlert());
}

TEST_F(LoginTest, PhoneNumbersForTheQuickSignUp) {
  struct Case {
    const char* number;
    bool passes;
  };
  // The passing numbers start with 139, 147 and 185. Numbers starting with 154 or 181, ten digits,
  // a +86 prefix or a comma are refused.
  const Case cases[] = {
      {"13900000001", true},   {"14700000001", true},  {"18500000001", true},  {"15400000001", false},
      {"18100000001", false},  {"1390000000", false},  {"+8613900000001", false}, {"18,12345678", false},
  };
  for (const Case& c : cases) {
    server_->requests().clear();
    Unity::removeSTPFromSuperview();  // the last case's message must not answer for this one
    auto screen = openLogin();
    screen->registeMobileTextField->setText(c.number);
    screen->btnRegister();
    if (c.passes) {
      EXPECT_TRUE(screen->pendingSignUp()) << c.number;
      // A passing number signs up at once: the screen closes and one request reaches the sign-up
      // path.
      ASSERT_TRUE(runUntil([&] { return isClosed(*screen); })) << c.number;
      EXPECT_EQ(requestsTo(kSignUpPath), 1u) << c.number;
      // A success also leaves an alert, which is dismissed before the next case.
      dismissAlert();
    } else {
      EXPECT_FALSE(screen->pendingSignUp()) << c.number;
      // A refused number gets a transient message and sends no request.
      EXPECT_EQ(transientMessage(), "手机号码格式错误！请重试！") << c.number;
      EXPECT_EQ(server_->requests().count(), 0u) << c.number;
      screen->back();
    }
  }
  Unity::removeSTPFromSuperview();
  auto screen = openLogin();
  // With the field left empty, a different transient message shows and nothing is sent.
  screen->btnRegister();
  EXPECT_FALSE(screen->pendingSignUp());
  EXPECT_EQ(transientMessage(), "手机号码不能为空！");
}

TEST_F(LoginTest, QuickSignUpSignsTheNumberUpAndSwitchesTheDatabase) {
  TalvenorClient::setUserinfo(Dictionary::make({{"user_id", Value("old")}}));
  TalvenorDB::sampleDataBase("old");
  auto screen = openLogin();
  screen->registeMobileTextField->setText("18900000009");
  screen->btnRegister();
  EXPECT_EQ(overlaysWithTag(VC_Login::kLoginOverlayTag), 1);
  // The sign-up request has a 10-second timeout, against the login's 60.
  EXPECT_EQ(screen->pendingSignUp()->timeOutSeconds(), 10);
  ASSERT_TRUE(runUntil([&] { return isClosed(*screen); }));
  const auto sent = server_->requests().to(kSignUpPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(fieldNames(sent[0]), (std::vector<std::string>{"username", "password"}));
  // The phone number itself is sent as the password, as the success alert tells the user.
  EXPECT_EQ(sent[0].field("password"), "18900000009");
  const DictionaryRef record = TalvenorClient::readUserinfo();
  EXPECT_EQ(record->stringForKey("user_name"), "18900000009");
  EXPECT_EQ(record->count(), 2u);  // the reply's "user": its id and name
  ASSERT_EQ(loginSuccesses.size(), 1u);
  EXPECT_EQ(loginSuccesses[0]->stringForKey("username"), "18900000009");
  // The new database path uses the id the reply assigned, read back from the record.
  EXPECT_TRUE(std::filesystem::exists(sandbox_.documents() + "/TalvenorDB" + record->stringForKey("user_id")));
  EXPECT_FALSE(anyOverlay());
  ASSERT_TRUE(alerts().front());
  EXPECT_EQ(alerts().front()->promptTitle(), "提示");
  EXPECT_EQ(alertMessage(), "注册成功！\n您的账号密码为您的手机号！");
}

TEST_F(LoginTest, QuickSignUpRefusedOrFailed) {
  struct Case {
    const char* name;
    const char* body;  // nullptr: the connection drops
  };
  const std::string mebibyteName = withNameOf(1u << 20, R"({"query":{"run_number":1},"user":{"user_id":"36",)", "}}");
  const std::string tenMebibyteName =
      withNameOf(10u << 20, R"({"query":{"run_number":1},"user":{"user_id":"37",)", "}}");
  // The cases cover a refusal, a success missing "user" or its id, a path-like id, oversized names
  // and a dropped connection; none may sign anyone up.
  for (const Case& c : {Case{"refused", R"({"query":{"run_number":0}})"}, Case{"no user", R"({"query":{"run_number":1}})"},
                        Case{"user without an id", R"({"query":{"run_number":1},"user":{"user_name":"13700000001"}})"},
                        Case{"id a path", R"({"query":{"run_number":1},"user":{"user_id":"..","user_name":"n"}})"},
                        Case{"name of 1 MiB", mebibyteName.c_str()}, Case{"name of 10 MiB", tenMebibyteName.c_str()},
                        Case{"dropped", nullptr}}) {
    const DictionaryRef before = Dictionary::make({{"user_id", Value("old")}});
    TalvenorClient::setUserinfo(before);
    answerWith(kSignUpPath, c.body);
    auto screen = openLogin();
    screen->registeMobileTextField->setText("13700000001");
    screen->btnRegister();
    ASSERT_TRUE(runUntil([&] { return !screen->pendingSignUp(); })) << c.name;
    EXPECT_FALSE(anyOverlay()) << c.name;
    // Any reply gets an alert, while a dropped connection gets only a transient message.
    if (c.body) {
      EXPECT_EQ(alertMessage(), "注册失败，请重试!") << c.name;
      dismissAlert();
    } else {
      EXPECT_EQ(transientMessage(), "注册失败！请稍后再试！") << c.name;
    }
    // In every case the record stays as set and the screen stays open.
    EXPECT_TRUE(TalvenorClient::readUserinfo()->isEqualToDictionary(*before)) << c.name;
    EXPECT_FALSE(isClosed(*screen)) << c.name;
    server_->knobs().clear();
    screen->back();
  }
}

TEST_F(LoginTest, KeyboardLiftsTheViewForThePhoneField) {
  auto screen = openLogin();
  // Waits for the screen to settle before its resting position is read.
  runFor(0.5);
  const double resting = screen->view()->frame().origin.y;
  screen->textFieldDidBeginEditing(*screen->registeMobileTextField);
  runFor(0.5);
  // Editing the phone field lifts the view 150 points and scrolls to the bottom: with content 900
  // tall and bounds 568, the offset becomes 332.
  EXPECT_EQ(screen->view()->frame().origin.y, resting - 150);
  EXPECT_EQ(screen->scrollView->contentOffset().y,
            screen->scrollView->contentSize().height - screen->scrollView->bounds().size.height);
  // Return reports true and lowers the view back to rest.
  EXPECT_TRUE(screen->textFieldShouldReturn(*screen->registeMobileTextField));
  runFor(0.5);
  EXPECT_EQ(screen->view()->frame().origin.y, resting);
  // Other fields do not move it; hiding the keyboard lowers a lifted view.
  screen->textFieldDidBeginEditing(*screen->txt_userName);
  runFor(0.5);
  EXPECT_EQ(screen->view()->frame().origin.y, resting);
  screen->textFieldDidBeginEditing(*screen->registeMobileTextField);
  runFor(0.5);
  // hideKeyboard lowers a view that the phone field lifted.
  screen->hideKeyboard();
  runFor(0.5);
  EXPECT_EQ(screen->view()->frame().origin.y, resting);
}

TEST_F(LoginTest, SocialLoginFinishedClosesTheScreen) {
  auto screen = openLogin();
  ASSERT_TRUE(screen->myThreeLogin);
  // The social login object's delegate is the screen itself, so its finish callback reaches the
  // screen.
  EXPECT_EQ(screen->myThreeLogin->delegate(), std::static_pointer_cast<VC_ThreeLoginDelegate>(screen));
  // Reporting a finished social login through the delegate must close the screen.
  screen->myThreeLogin->delegate()->otherLoginFinish();
  EXPECT_TRUE(isClosed(*screen));
}

}  // namespace
}  // namespace talvenor::testing
