/*
 * Builds the sign-up screen in code and runs the sign-up request. loadView creates four text
 * fields, each over a background image, plus the buttons and tab strip. viewDidLoad lays them out,
 * makes this object each field's delegate and observes keyboard-will-show through a weak pointer.
 * The register button checks the fields in a fixed order, then registerToServerNew sends a form
 * request. Its requestFinished and requestFailed replies remove the overlay and either adopt the
 * returned user and close the screen or show a message. detachPendingRequests runs on disappearing
 * and on destruction; registerToServer and its getDataWithPost callbacks form a second, post-based
 * path of the same shape.
 */
#include "account/VC_Register.h"

#include "account/AccountForms.h"
#include "account/AccountScreenParts.h"
#include "account/AccountValidation.h"
#include "account/VC_TextPages.h"
#include "shell/ReplyValue.h"
#include "shell/TalvenorClientOverlays.h"
#include "shell/Unity.h"
#include "net/WireFormDataRequest.h"
#include "platform/graphics/color.h"
#include "platform/ui/device.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/tab_bar_controller.h"
#include "store/TalvenorClient.h"
#include "Tools/share/POAEncoding.h"

namespace talvenor {

namespace {

// Duration of the lift animation run by keyboardWillShow.
constexpr double kKeyboardAnimation = 0.3;  // seconds
// textFieldDidBeginEditing puts this image behind the focused field and kIdleImage behind every
// other field.
constexpr const char* kEditingImage = "blank_bg.png";
constexpr const char* kIdleImage = "zhuCe_blank.png";
// Shown when a reply yields no user record; the post-based path shows the server's refusalInfo
// instead when that text is not empty.
constexpr const char* kRefusedMessage = "注册失败,请重试!";

}  // namespace

VC_Register::VC_Register() = default;

// Cancels and detaches any request still pending so its reply cannot call back into this destroyed
// object.
VC_Register::~VC_Register() { detachPendingRequests(); }

std::shared_ptr<VC_Register> VC_Register::self() {
  // Needs a shared_ptr to already own this screen, as every request delegate and the keyboard
  // observer are built from it.
  return std::static_pointer_cast<VC_Register>(platform::ViewController::shared_from_this());
}

std::shared_ptr<platform::Button> VC_Register::addButton(platform::Rect frame, const std::string& title,
                                                         std::function<void(VC_Register&)> action) {
  // Every button made here is placed in v_main, so v_main must exist first; the back button is
  // moved to the title bar afterwards.
  return addTapButton<VC_Register>(*this, *v_main, frame, title, std::move(action));
}

void VC_Register::loadView() {
  setView(std::make_shared<platform::View>(platform::Screen::mainScreen().bounds()));
  v_navbar = makeTitleBar("用户注册");
  // The content view starts at y = 48, just under the 48-point title bar; viewDidLoad then sizes
  // it for the screen.
  v_main = std::make_shared<platform::View>(platform::Rect(0, 48, 320, 400));
  view()->addSubview(v_navbar);
  view()->addSubview(v_main);
  // Holds pointers to the member shared_ptrs, so the loop below assigns the members themselves.
  struct FieldSpec {
    std::shared_ptr<platform::ImageView>* image;
    std::shared_ptr<platform::TextField>* field;
    int tag;
    const char* placeholder;
  };
  const FieldSpec specs[] = {
      {&img_userName, &txt_userName, kUserNameFieldTag, "手机号码或邮箱地址"},
      {&img_password, &txt_password, kPasswordFieldTag, "密码（6-18位）"},
      {&img_rePassword, &txt_rePassword, kRePasswordFieldTag, "确认密码"},
      {&img_eMail, &txt_eMail, kEMailFieldTag, "邮箱"},
  };
  // Rows start at y = 20, 70, 120 and 170, each 40 tall; the last one ends at 210, just above the
  // register button at 230.
  double y = 20;
  for (const FieldSpec& spec : specs) {
    *spec.image = std::make_shared<platform::ImageView>(platform::Rect(30, y, 260, 40));
    (*spec.image)->setImage(platform::Image::imageNamed(kIdleImage));
    *spec.field = std::make_shared<platform::TextField>(platform::Rect(40, y, 240, 40));
    (*spec.field)->setTag(spec.tag);
    (*spec.field)->setPlaceholder(std::string(spec.placeholder));
    // The image is added before its field, so the field draws above it.
    v_main->addSubview(*spec.image);
    v_main->addSubview(*spec.field);
    y += 50;
  }
  // Only the two password fields are masked; the name and e-mail fields show their text.
  txt_password->setSecureTextEntry(true);
  txt_rePassword->setSecureTextEntry(true);
  addButton(platform::Rect(30, 230, 260, 40), "同意协议并注册",
            [](VC_Register& screen) { screen.btn_agreeProtcolAndRegister(); });
  addButton(platform::Rect(30, 280, 260, 30), "《用户服务条款》", [](VC_Register& screen) { screen.btn_lookProtcol(); });
  // The back button is first created in v_main by addButton, then moved into the title bar.
  auto backButton = addButton(platform::Rect(5, 8, 56, 32), "返回", [](VC_Register& screen) { screen.back(); });
  v_navbar->addSubview(backButton);
  // Fills tabButtons, which viewWillAppear and btn_tabSelected index 0 to 2.
  addLegacyTabStrip<VC_Register>(*this, *v_main, 330, tabButtons);
}

void VC_Register::viewDidLoad() {
  const double screenHeight = platform::Screen::mainScreen().bounds().size.height;
  // The content height leaves room for the 48-point title bar and a 49-point tab bar; for example,
  // a 480-point screen gives 383.
  layOutForSystemVersion(*view(), *v_navbar, *v_main, screenHeight - 48 - 49);
  view()->setBackgroundColor(platform::Color::fromRGBA(0.949, 0.949, 0.949, 1));
  // The fields hold this raw pointer as their delegate.
  for (auto* field : {&txt_userName, &txt_password, &txt_rePassword, &txt_eMail}) (*field)->setDelegate(this);
  // A weak capture keeps the observer from holding the screen alive; once the screen is gone, the
  // closure does nothing.
  std::weak_ptr<VC_Register> weak = self();
  keyboardObserver_ = platform::NotificationCenter::defaultCenter()->addObserver(
      platform::kKeyboardWillShowNotification, nullptr, [weak](const platform::Notification&) {
        if (auto screen = weak.lock()) screen->keyboardWillShow();
      });
}

void VC_Register::viewWillAppear(bool animated) {
  platform::ViewController::viewWillAppear(animated);
  // Marks the third tab (index 2) as selected; this relies on loadView having filled tabButtons.
  for (int i = 0; i < 3; ++i) tabButtons[i]->setSelected(i == 2);
}

void VC_Register::viewWillDisappear(bool animated) {
  platform::ViewController::viewWillDisappear(animated);
  detachPendingRequests();
}

// ---- Validation and the sign-up ----

void VC_Register::btn_agreeProtcolAndRegister() {
  // Ending editing first hides the keyboard and lets textFieldDidEndEditing restore every idle
  // image before any alert appears.
  for (auto* field : {&txt_userName, &txt_password, &txt_rePassword, &txt_eMail}) (*field)->resignFirstResponder();
  const std::string& name = txt_userName->text();
  const std::string& password = txt_password->text();
  // Only the first failing check is reported, in this order: empty name, name format, empty
  // password, password rule, then a mismatched confirmation. The e-mail field is not checked here.
  // For example, an empty name with mismatched passwords shows only the empty-name alert.
  const char* problem = nullptr;
  if (name.empty()) {
    problem = "用户名不能为空！";
  } else if (!isSignUpName(name)) {
    problem = "手机号码或邮箱地址格式错误！请重试！";
  } else if (password.empty()) {
    problem = "密码不能为空！";
  } else if (!Unity::verfierPwd(password)) {
    problem = "请输入6-18位的字母或数字";
  } else if (txt_rePassword->text() != password) {
    problem = "两次输入的密码不一致";
  }
  if (problem) {
    Unity::showAlert(problem);
    return;
  }
  registerToServerNew();
}

void VC_Register::registerToServerNew() {
  // The overlay is removed by either reply callback or by detachPendingRequests.
  TalvenorClientOverlays::addLoadingView(nullptr, kOverlayTag);
  // A second tap replaces the earlier request, and that earlier request no longer reports here.
  if (signUpRequest_) signUpRequest_->clearDelegatesAndCancel();
  // The sign-up service takes the password itself, as it must to keep it.
  signUpRequest_ = accountFormRequest(
      signUpURL(), {{"username", txt_userName->text()}, {"password", txt_password->text()}}, kSignUpTimeout);
  signUpRequest_->setDelegate(std::static_pointer_cast<WireHTTPRequestDelegate>(self()));
  signUpRequest_->startAsynchronous();
}

void VC_Register::requestFinished(WireHTTPRequest& request) {
  // Ignores replies from any request that is not the current one, such as a request replaced by a
  // later tap.
  if (&request != signUpRequest_.get()) return;
  // The body is read before the reset, because signUpRequest_ may be what keeps the referenced
  // request object alive.
  const platform::Value reply = parseReplyNullsAsEmpty(request.responseString());
  signUpRequest_.reset();
  TalvenorClientOverlays::removeLoadingView(nullptr, kOverlayTag);
  // The record is read from "user" under replyRunNumberIsOne; a null result is treated as a
  // refusal.
  const platform::DictionaryRef user = signedInUserRecord(reply, "user", replyRunNumberIsOne);
  if (!user) {
    TalvenorClient::showTheMessage(kRefusedMessage);
    return;
  }
  becomeUser(user);
  // Closes the screen only after the new user has been adopted.
  back();
}

void VC_Register::requestFailed(WireHTTPRequest& request) {
  if (&request != signUpRequest_.get()) return;
  signUpRequest_.reset();
  TalvenorClientOverlays::removeLoadingView(nullptr, kOverlayTag);
  TalvenorClient::showTheMessage("注册失败,请检查网络!");
}

void VC_Register::registerToServer() {
  TalvenorClientOverlays::addLoadingView(nullptr, kOverlayTag);
  // The earlier post is only detached, not cancelled; its answer simply reaches no delegate.
  if (register_post) register_post->setDelegate(nullptr);
  register_post = MyPost::create();
  register_post->setDelegate(std::static_pointer_cast<getDataWithPostDelegate>(self()));
  register_post->postByValueToServerWithRequestURL(
      adminURL("Login/registration"),
      platform::Dictionary::make({{"username", platform::Value(txt_userName->text())},
                                  {"password", platform::Value(TalvenorClient::md5(txt_password->text()))},
                                  {"e_mail", platform::Value(txt_eMail->text())}}),
      kRegistrationFlag);
}

void VC_Register::getDataWithPostFromServer(const std::optional<std::string>& text, int) {
  // A missing body is handled as an empty Value rather than parsed.
  const platform::Value reply = text ? JSONCodecValue(*text) : platform::Value();
  // This path reads "data" under replyStatusIsOne, whereas the form path reads "user".
  const platform::DictionaryRef user = signedInUserRecord(reply, "data", replyStatusIsOne);
  // The overlay and the post are cleared before the branch, so both outcomes leave nothing
  // pending.
  TalvenorClientOverlays::removeLoadingView(nullptr, kOverlayTag);
  if (register_post) register_post->setDelegate(nullptr);
  register_post.reset();
  if (!user) {
    const std::string info = refusalInfo(reply);
    TalvenorClient::showTheMessage(info.empty() ? kRefusedMessage : info);
    return;
  }
  becomeUser(user);
  back();
}

void VC_Register::getDataWithPostFromServerFailed(int) {
  TalvenorClientOverlays::removeLoadingView(nullptr, kOverlayTag);
  if (register_post) register_post->setDelegate(nullptr);
  register_post.reset();
  TalvenorClient::showTheMessage("网络请求超时，请检查网络....");
}

void VC_Register::detachPendingRequests() {
  // This is computed before the resets, so the tag-11 overlay is removed only when a request was
  // outstanding; an overlay shown by anything else is left in place.
  const bool pending = signUpRequest_ || register_post;
  if (signUpRequest_) signUpRequest_->clearDelegatesAndCancel();
  signUpRequest_.reset();
  if (register_post) register_post->setDelegate(nullptr);
  register_post.reset();
  if (pending) TalvenorClientOverlays::removeLoadingView(nullptr, kOverlayTag);
}

// ---- Screens it opens and closing ----

void VC_Register::btn_lookProtcol() {
  // Pushes the terms-of-service page, animated.
  Unity::pushToViewControllerCurrentViewController(self(), std::make_shared<VC_ServiceItem>(), true, {});
}

void VC_Register::back() { Unity::popViewController(self()); }

void VC_Register::btn_tabSelected(int tag) { selectLegacyTab(tabButtons, tag, *this); }

// ---- Keyboard and field pictures ----

void VC_Register::keyboardWillShow() {
  auto shown = view();
  platform::View::animateWithDuration(kKeyboardAnimation, [this, shown] {
    // Only screens shorter than 568 points are lifted, such as a 480-point screen.
    if (platform::Screen::mainScreen().bounds().size.height >= 568) return;
    // isFirst keeps repeated notifications from stacking lifts, and only the e-mail field causes a
    // lift.
    if (isFirst || !txt_eMail->isFirstResponder()) return;
    platform::Rect frame = shown->frame();
    // Raises the whole view by kKeyboardLift (90 points); lowerView moves it back by the same
    // amount.
    frame.origin.y -= kKeyboardLift;
    shown->setFrame(frame);
    isFirst = true;
  });
}

void VC_Register::lowerView() {
  // Lowers the view only after a lift, so the two offsets always cancel out.
  if (!isFirst) return;
  platform::Rect frame = view()->frame();
  frame.origin.y += kKeyboardLift;
  view()->setFrame(frame);
  isFirst = false;
}

bool VC_Register::textFieldShouldReturn(platform::TextField&) {
  // Only the e-mail field gives up focus here; for the other fields, the view is lowered but they
  // stay focused.
  if (txt_eMail->isFirstResponder()) txt_eMail->resignFirstResponder();
  lowerView();
  return false;
}

void VC_Register::backgroundTouched() {
  for (auto* field : {&txt_userName, &txt_password, &txt_rePassword, &txt_eMail}) (*field)->resignFirstResponder();
  lowerView();
}

// Any touch reaching the controller ends editing.
void VC_Register::touchesBegan(const platform::TouchSet&, const platform::Event*) { backgroundTouched(); }

void VC_Register::textFieldDidBeginEditing(platform::TextField& field) {
  const std::pair<platform::TextField*, platform::ImageView*> pairs[] = {{txt_userName.get(), img_userName.get()},
                                                                        {txt_password.get(), img_password.get()},
                                                                        {txt_rePassword.get(), img_rePassword.get()},
                                                                        {txt_eMail.get(), img_eMail.get()}};
  for (const auto& [candidate, image] : pairs) {
    // Only the field that began editing gets the editing image.
    image->setImage(platform::Image::imageNamed(candidate == &field ? kEditingImage : kIdleImage));
  }
}

void VC_Register::textFieldDidEndEditing(platform::TextField&) {
  for (auto* image : {&img_userName, &img_password, &img_rePassword, &img_eMail}) {
    (*image)->setImage(platform::Image::imageNamed(kIdleImage));
  }
}

}  // namespace talvenor
