// The social-platform screen's views and lifecycle, and the sign-in on the
// own service that ends every provider's flow. The providers' flows are in
// VC_ThreeLogin_providers.cpp.
#include "account/VC_ThreeLogin.h"

#include "account/AccountForms.h"
#include "account/AccountScreenParts.h"
#include "account/RememberedLogin.h"
#include "shell/ReplyValue.h"
#include "shell/Unity.h"
#include "platform/foundation/format.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread.h"
#include "platform/graphics/color.h"
#include "platform/ui/device.h"
#include "sdk/social/TarraChirp.h"
#include "sdk/social/TribClient.h"
#include "store/TalvenorClient.h"
#include "Tools/share/POAEncoding.h"

namespace talvenor {

namespace {

// Used as both the height of v_main and the content height given to layOutForSystemVersion.
constexpr double kContentHeight = 400;  // points, as the layout gives it
constexpr const char* kWaitingText = "正在登录，请稍后...";
constexpr const char* kRefusedMessage = "登录失败";
constexpr const char* kUnreachableMessage = "网络请求超时，请检查网络....";
constexpr const char* kSignedInMessage = "登录成功！";

// The "LoginSuccess" name of each provider, formatted with the account's
// "user_name"; none for Tribu.
const char* displayNameFormat(int type) {
  // The %@ is filled with the record's "user_name" in signedIn; Tribu and kNone get nullptr, so
  // the plain notification is posted instead.
  switch (type) {
    case VC_ThreeLogin::kTarraChirp:
      return "微博用户 %@";
    case VC_ThreeLogin::kPim:
      return "Pim用户 %@";
    default:
      return nullptr;
  }
}

}  // namespace

VC_ThreeLogin::VC_ThreeLogin(std::string nibName) : nibName_(std::move(nibName)) {}

VC_ThreeLogin::~VC_ThreeLogin() {
  // The overlay is removed only if this object showed it, and any Tribu requests still aimed at
  // this delegate are cancelled.
  detachPost();
  removeOverlay();
  TribClient::cancelForDelegate(this);
}

std::shared_ptr<VC_ThreeLogin> VC_ThreeLogin::self() {
  return std::static_pointer_cast<VC_ThreeLogin>(platform::ViewController::shared_from_this());
}

// ---- Views ----

void VC_ThreeLogin::loadView() {
  setView(std::make_shared<platform::View>(platform::Screen::mainScreen().bounds()));
  v_nanbar = makeTitleBar("其他方式登录");
  v_main = std::make_shared<platform::View>(platform::Rect(0, 48, 320, kContentHeight));
  view()->addSubview(v_nanbar);
  view()->addSubview(v_main);
  addTapButton<VC_ThreeLogin>(*this, *v_nanbar, platform::Rect(5, 8, 56, 32), "返回",
                              [](VC_ThreeLogin& screen) { screen.back(); });
  pimButton = addTapButton<VC_ThreeLogin>(*this, *v_main, platform::Rect(30, 30, 260, 44), "Pim账号登录",
                                          [](VC_ThreeLogin& screen) { screen.btn_PimLogin(); });
  tarraButton = addTapButton<VC_ThreeLogin>(*this, *v_main, platform::Rect(30, 90, 260, 44), "Tarra Chirp账号登录",
                                            [](VC_ThreeLogin& screen) { screen.btn_tarraLogin(); });
  tribuButton = addTapButton<VC_ThreeLogin>(*this, *v_main, platform::Rect(30, 150, 260, 44), "Tribu账号登录",
                                            [](VC_ThreeLogin& screen) { screen.btn_tribuLogin(); });
  addLegacyTabStrip<VC_ThreeLogin>(*this, *v_main, 330, tabButtons);
}

void VC_ThreeLogin::viewDidLoad() {
  layOutForSystemVersion(*view(), *v_nanbar, *v_main, kContentHeight);
  view()->setBackgroundColor(platform::Color::fromRGBA(0.949, 0.949, 0.949, 1));
}

void VC_ThreeLogin::viewWillAppear(bool animated) {
  platform::ViewController::viewWillAppear(animated);
  for (int i = 0; i < 3; ++i) tabButtons[i]->setSelected(i == 2);
}

void VC_ThreeLogin::viewWillDisappear(bool animated) {
  platform::ViewController::viewWillDisappear(animated);
  detachPost();
  removeOverlay();
}

void VC_ThreeLogin::back() { Unity::popViewController(self()); }

void VC_ThreeLogin::btn_tabSelected(int tag) { selectLegacyTab(tabButtons, tag, *this); }

// ---- Overlay and failures ----

void VC_ThreeLogin::showOverlay() {
  Unity::addLoadingView(nullptr, kOverlayTag, kWaitingText);
  overlayShown_ = true;
}

void VC_ThreeLogin::removeOverlay() {
  // overlayShown_ makes the call idempotent; for example, after viewWillDisappear has removed the
  // overlay, the destructor's call simply returns.
  if (!overlayShown_) return;
  overlayShown_ = false;
  Unity::removeLoadingView(nullptr, kOverlayTag);
}

void VC_ThreeLogin::failWith(const std::string& message) {
  removeOverlay();
  TalvenorClient::showTheMessage(message);
}

void VC_ThreeLogin::detachPost() {
  if (threeLogin_post) threeLogin_post->setDelegate(nullptr);
  threeLogin_post.reset();
}

// ---- The own service ----

void VC_ThreeLogin::threeLogin() {
  // A missing or empty e-mail becomes "", so the *curEmail_ dereference below always has a value.
  if (!curEmail_ || curEmail_->empty()) curEmail_ = "";
  // Replaces any earlier post; that post's answer reaches no delegate.
  detachPost();
  threeLogin_post = MyPost::create();
  threeLogin_post->setDelegate(std::static_pointer_cast<getDataWithPostDelegate>(self()));
  threeLogin_post->postByValueToServerWithRequestURL(
      adminURL("login/login_three"),
      platform::Dictionary::make({{"username", platform::Value(curUserName_.value_or(""))},
                                  {"key", platform::Value(curUserID_.value_or(""))},
                                  {"email", platform::Value(*curEmail_)}}),
      kThreeLoginFlag);
}

void VC_ThreeLogin::getDataWithPostFromServer(const std::optional<std::string>& text, int) {
  // A success may close the login screen that owns this object.
  const auto keepAlive = self();
  const platform::Value reply = text ? JSONCodecValue(*text) : platform::Value();
  // The same record the password sign-in keeps: an id that names one
  // folder, and only what the application reads of a user.
  const platform::DictionaryRef record = signedInUserRecord(reply, "data", replyStatusIsOne);
  if (record) {
    signedIn(record);
  } else {
    TalvenorClient::showTheMessage(kRefusedMessage);
  }
  // On both branches the overlay goes and the post is detached.
  removeOverlay();
  detachPost();
}

void VC_ThreeLogin::getDataWithPostFromServerFailed(int) {
  removeOverlay();
  detachPost();
  TalvenorClient::showTheMessage(kUnreachableMessage);
}

void VC_ThreeLogin::signedIn(const platform::DictionaryRef& record) {
  // The record is stored first, before the notification, the remembered login and the delegate
  // call.
  TalvenorClient::setUserinfo(record);
  if (const char* format = displayNameFormat(type_)) {
    postLoginSuccess(platform::Value(platform::format(format, record->objectForKey("user_name"))));
  } else {
    postLoginSuccess();
  }
  RememberedLogin::rememberAutomaticLogin();
  TalvenorClient::showTheMessage(kSignedInMessage);
  // Only the embedded object has a delegate; the full screen stays open.
  if (auto target = delegate()) target->otherLoginFinish();
  // Switching to the user's database comes last, after the delegate has been told.
  switchToUserDatabase();
}

}  // namespace talvenor
