// The login screen's requests: the password login, the automatic login and
// the quick phone sign-up, and what each does with its reply.
#include "account/AccountForms.h"
#include "account/AccountKeychain.h"
#include "account/AccountValidation.h"
#include "account/RememberedLogin.h"
#include "account/VC_Login.h"
#include "shell/ReplyValue.h"
#include "shell/TalvenorClientOverlays.h"
#include "shell/Unity.h"
#include "net/WireFormDataRequest.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/alert_view.h"
#include "store/TalvenorClient.h"
#include "Tools/share/POAEncoding.h"

namespace talvenor {

namespace {

// Separate texts for blank input, for refusals and for transport failures of each request.
constexpr const char* kUserNameMessage = "请正确输入用户名！";
constexpr const char* kPasswordMessage = "请正确输入密码！";
constexpr const char* kLoginRefusedMessage = "登录失败，请重新登录";
constexpr const char* kLoginFailedMessage = "请求失败,请检查网络!";
constexpr const char* kAutoLoginFailedMessage = "网络请求超时，请检查网络....";
constexpr const char* kSignUpRefusedMessage = "注册失败，请重试!";
constexpr const char* kSignUpFailedMessage = "注册失败！请稍后再试！";

}  // namespace

// ---- Password login ----

void VC_Login::btn_login() {
  // A name the client judges to be all spaces stops the login before any request; the name is
  // checked before the password, so only one message shows.
  if (TalvenorClient::textIsAllSpace(txt_userName->text())) {
    TalvenorClient::showTheMessage(kUserNameMessage);
    return;
  }
  if (TalvenorClient::textIsAllSpace(txt_password->text())) {
    TalvenorClient::showTheMessage(kPasswordMessage);
    return;
  }
  // Both fields are read synchronously inside loginToServerNew, so dismissing the keyboard
  // afterwards changes nothing that was sent.
  loginToServerNew();
  txt_userName->resignFirstResponder();
  txt_password->resignFirstResponder();
}

void VC_Login::loginToServerNew() {
  Unity::addLoadingView(nullptr, kLoginOverlayTag, "正在登录，请稍后...");
  // Any earlier password login is cancelled and unhooked, so only the newest one can reach
  // requestFinished.
  if (loginRequest_) loginRequest_->clearDelegatesAndCancel();
  // The password is sent as its md5 digest, not as typed, with a 60-second timeout.
  loginRequest_ = accountFormRequest(
      passwordLoginURL(),
      {{"username", txt_userName->text()}, {"password", TalvenorClient::md5(txt_password->text())}}, kLoginTimeout);
  loginRequest_->setDelegate(std::static_pointer_cast<WireHTTPRequestDelegate>(self()));
  loginRequest_->startAsynchronous();
}

void VC_Login::requestFinished(WireHTTPRequest& request) {
  // A reply from a request that is no longer the pending one is ignored.
  if (&request != loginRequest_.get()) return;
  const platform::Value reply = parseReplyNullsAsEmpty(request.responseString());
  // The pending request is cleared first, so detachPendingRequests later finds nothing to cancel
  // and does not remove the overlay twice.
  loginRequest_.reset();
  Unity::removeLoadingView(nullptr, kLoginOverlayTag);
  // A null user, from a bad status or unusable data, is handled as a refusal.
  const platform::DictionaryRef user = signedInUserRecord(reply, "data", replyStatusIsOne);
  if (!user) {
    TalvenorClient::showTheMessage(kLoginRefusedMessage);
    return;
  }
  // The remembered-login files are rewritten only after a successful reply, using the current
  // checkbox states.
  dic_info = RememberedLogin::rememberAfterLogin(txt_userName->text(), txt_password->text(),
                                                 btn_forgetMe->isSelected(), btn_autoLoginBox->isSelected());
  // signIn reads the fields again, so they must still hold what was sent.
  signIn(user);
  // Only a sign-in that happened changes whose downloads run: a refused or
  // failed one leaves them going.
  platform::NotificationCenter::defaultCenter()->postNotificationName("BACKTOHOME");
  postLoginSuccess(user->objectForKey("user_name"));
  // The screen is popped last, after both notifications.
  back();
}

void VC_Login::requestFailed(WireHTTPRequest& request) {
  if (&request != loginRequest_.get()) return;
  loginRequest_.reset();
  Unity::removeLoadingView(nullptr, kLoginOverlayTag);
  TalvenorClient::showTheMessage(kLoginFailedMessage);
}

void VC_Login::signIn(const platform::DictionaryRef& user) {
  TalvenorClient::setUserinfo(user);
  TalvenorClient::updataUserInfoObject(platform::Value(txt_userName->text()), "user_name");
  // The typed password, not its digest, goes to the keychain under the typed name.
  AccountKeychain::setPassword(AccountKeychain::Purpose::UserRecord, txt_userName->text(), txt_password->text());
  // Runs last, once the record and the keychain hold the new user.
  switchToUserDatabase();
}

// ---- Automatic login ----

void VC_Login::login() {
  TalvenorClientOverlays::addLoadingView(nullptr, kAutoLoginOverlayTag);
  // Detaches any earlier automatic post so its late reply is ignored.
  if (login_post) login_post->setDelegate(nullptr);
  login_post = MyPost::create();
  login_post->setDelegate(std::static_pointer_cast<getDataWithPostDelegate>(self()));
  // Unlike the password login, this goes to the administration service's Login/index with flag 1,
  // and its reply arrives in getDataWithPostFromServer.
  login_post->postByValueToServerWithRequestURL(
      adminURL("Login/index"),
      platform::Dictionary::make({{"username", platform::Value(txt_userName->text())},
                                  {"password", platform::Value(TalvenorClient::md5(txt_password->text()))}}),
      kAutoLoginFlag);
}

void VC_Login::getDataWithPostFromServer(const std::optional<std::string>& text, int) {
  // A missing reply text parses as an empty Value and goes through the same checks.
  const platform::Value reply = text ? JSONCodecValue(*text) : platform::Value();
  const platform::DictionaryRef user = signedInUserRecord(reply, "data", replyStatusIsOne);
  // The overlay and the post are released before the outcome is judged, so both paths leave
  // nothing pending.
  TalvenorClientOverlays::removeLoadingView(nullptr, kAutoLoginOverlayTag);
  if (login_post) login_post->setDelegate(nullptr);
  login_post.reset();
  if (!user) {
    const std::string info = refusalInfo(reply);
    // The server's own refusal text is shown when there is one; an empty one falls back to the
    // fixed message.
    TalvenorClient::showTheMessage(info.empty() ? kLoginRefusedMessage : info);
    return;
  }
  // Unlike the password login, this posts no BACKTOHOME and rewrites no remembered-login files.
  signIn(user);
  postLoginSuccess(user->objectForKey("user_name"));
  back();
}

void VC_Login::getDataWithPostFromServerFailed(int) {
  TalvenorClientOverlays::removeLoadingView(nullptr, kAutoLoginOverlayTag);
  if (login_post) login_post->setDelegate(nullptr);
  login_post.reset();
  TalvenorClient::showTheMessage(kAutoLoginFailedMessage);
}

// ---- Quick phone sign-up ----

void VC_Login::newRegisterBtnClicked() { btnRegister(); }

void VC_Login::btnRegister() {
  const std::string number = registeMobileTextField->text();
  // An empty number and a malformed one get different alerts; both dismiss the keyboard and send
  // nothing.
  if (number.empty()) {
    Unity::showAlert("手机号码不能为空！");
    hideKeyboard();
    return;
  }
  if (!isMobileNumber(number)) {
    Unity::showAlert("手机号码格式错误！请重试！");
    hideKeyboard();
    return;
  }
  hideKeyboard();
  Unity::addLoadingView(nullptr, kLoginOverlayTag, "正在注册，请稍后...");
  // A sign-up still pending is cancelled and unhooked, so only the newest one reports.
  if (signUpRequest_) signUpRequest_->clearDelegatesAndCancel();
  // The number is the password too: that is what a quick sign-up offers.
  signUpRequest_ = accountFormRequest(signUpURL(), {{"username", number}, {"password", number}}, kSignUpTimeout);
  // The completion and failure blocks hold the screen weakly, so a sign-up that finishes after the
  // screen is gone does nothing.
  std::weak_ptr<VC_Login> weak = self();
  signUpRequest_->setCompletionBlock([weak] {
    if (auto screen = weak.lock()) screen->quickSignUpFinished();
  });
  signUpRequest_->setFailedBlock([weak] {
    auto screen = weak.lock();
    if (!screen) return;
    // The pending request is cleared before the alert, so detachPendingRequests will not remove
    // the overlay a second time.
    screen->signUpRequest_.reset();
    Unity::removeLoadingView(nullptr, kLoginOverlayTag);
    Unity::showAlert(kSignUpFailedMessage);
  });
  signUpRequest_->startAsynchronous();
}

void VC_Login::quickSignUpFinished() {
  // There is nothing to read when no sign-up is pending.
  if (!signUpRequest_) return;
  const platform::Value reply = parseReplyNullsAsEmpty(signUpRequest_->responseString());
  signUpRequest_.reset();
  // The sign-up reply differs: the user sits under "user", and success is judged by the run number
  // rather than the status.
  const platform::DictionaryRef user = signedInUserRecord(reply, "user", replyRunNumberIsOne);
  if (!user) {
    Unity::removeLoadingView(nullptr, kLoginOverlayTag);
    TalvenorClient::showTheMessage(kSignUpRefusedMessage);
    return;
  }
  // becomeUser switches accounts here instead of signIn, and no remembered-login record is
  // written.
  becomeUser(user);
  back();
  // The overlay goes after the screen is popped; the alert then tells the user that the number is
  // also the password.
  Unity::removeLoadingView(nullptr, kLoginOverlayTag);
  auto alert = std::make_shared<platform::AlertView>("提示", "注册成功！\n您的账号密码为您的手机号！",
                                                     std::weak_ptr<platform::AlertViewDelegate>(), "确定");
  alert->show();
}

// ---- Leaving ----

void VC_Login::detachPendingRequests() {
  // Recorded before the resets, so the login overlay is removed only if one of the two requests
  // had shown it.
  const bool pending = loginRequest_ || signUpRequest_;
  if (loginRequest_) loginRequest_->clearDelegatesAndCancel();
  if (signUpRequest_) signUpRequest_->clearDelegatesAndCancel();
  loginRequest_.reset();
  signUpRequest_.reset();
  if (pending) Unity::removeLoadingView(nullptr, kLoginOverlayTag);
  // The automatic login has its own overlay tag, removed only when its post was pending.
  if (login_post) {
    login_post->setDelegate(nullptr);
    login_post.reset();
    TalvenorClientOverlays::removeLoadingView(nullptr, kAutoLoginOverlayTag);
  }
}

}  // namespace talvenor
