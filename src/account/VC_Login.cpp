// The login screen's views, its load, the checkboxes, the keyboard and the
// screens it opens. The requests are in VC_Login_requests.cpp.
#include "account/VC_Login.h"

#include "account/AccountScreenParts.h"
#include "account/RememberedLogin.h"
#include "account/VC_Register.h"
#include "shell/Unity.h"
#include "net/WireFormDataRequest.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/color.h"
#include "platform/ui/device.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "store/TalvenorClient.h"

namespace talvenor {

namespace {

// Shared by every moveView call, so lifting and lowering the view take the same time.
constexpr double kKeyboardAnimation = 0.3;  // seconds

// Builds a tagged text field with a placeholder; the caller adds it to a parent, and viewDidLoad
// sets its delegate.
std::shared_ptr<platform::TextField> makeField(platform::Rect frame, int tag, const std::string& placeholder) {
  auto field = std::make_shared<platform::TextField>(frame);
  field->setTag(tag);
  field->setPlaceholder(placeholder);
  return field;
}

}  // namespace

VC_Login::VC_Login(std::string nibName) : nibName_(std::move(nibName)) {}

// Cancels and unhooks the password login, the quick sign-up and the automatic login, and detaches
// the social-platform child, so none of them calls back into a destroyed screen.
VC_Login::~VC_Login() {
  detachPendingRequests();
  if (myThreeLogin) myThreeLogin->setDelegate(nullptr);
}

// Casts the controller's own shared pointer to VC_Login; this works only once the screen is owned
// by a shared_ptr, so it cannot be used from the constructor.
std::shared_ptr<VC_Login> VC_Login::self() {
  return std::static_pointer_cast<VC_Login>(platform::ViewController::shared_from_this());
}

// Builds the whole hierarchy in code: a title bar, a 400-point main area at y 48, the back button,
// and then the scrolling form.
void VC_Login::loadView() {
  setView(std::make_shared<platform::View>(platform::Screen::mainScreen().bounds()));
  v_nanbar = makeTitleBar("用户登录");
  v_main = std::make_shared<platform::View>(platform::Rect(0, 48, 320, 400));
  view()->addSubview(v_nanbar);
  view()->addSubview(v_main);
  addButton(v_nanbar, platform::Rect(5, 8, 56, 32), "返回", &VC_Login::backBtnClicked);
  buildContent();
}

std::shared_ptr<platform::Button> VC_Login::addButton(const std::shared_ptr<platform::View>& parent,
                                                      platform::Rect frame, const std::string& title,
                                                      void (VC_Login::*action)()) {
  // Wraps the member-function pointer in a lambda, so the button calls the given action on this
  // screen.
  return addTapButton<VC_Login>(*this, *parent, frame, title, [action](VC_Login& screen) { (screen.*action)(); });
}

void VC_Login::buildContent() {
  // The tag lets other code find the scroll view without holding the member.
  scrollView = std::make_shared<platform::ScrollView>(platform::Rect(0, 0, 320, 400));
  scrollView->setTag(kScrollViewTag);
  v_main->addSubview(scrollView);
  img_userName = std::make_shared<platform::ImageView>(platform::Rect(30, 20, 260, 40));
  img_password = std::make_shared<platform::ImageView>(platform::Rect(30, 70, 260, 40));
  img_userName->setImage(platform::Image::imageNamed("zhuCe_blank.png"));
  img_password->setImage(platform::Image::imageNamed("zhuCe_blank.png"));
  scrollView->addSubview(img_userName);
  scrollView->addSubview(img_password);
  txt_userName = makeField(platform::Rect(40, 20, 240, 40), kUserNameFieldTag, "手机号码/邮箱");
  txt_password = makeField(platform::Rect(40, 70, 240, 40), kPasswordFieldTag, "密码");
  txt_password->setSecureTextEntry(true);
  scrollView->addSubview(txt_userName);
  scrollView->addSubview(txt_password);
  btn_forgetMe = addButton(scrollView, platform::Rect(30, 120, 120, 30), "记住密码", &VC_Login::btn_remmberMe);
  btn_autoLoginBox = addButton(scrollView, platform::Rect(170, 120, 120, 30), "自动登录", &VC_Login::btn_autoLogin);
  addButton(scrollView, platform::Rect(30, 160, 260, 40), "登录", &VC_Login::btn_login);
  addButton(scrollView, platform::Rect(30, 210, 125, 36), "注册", &VC_Login::btn_register);
  addButton(scrollView, platform::Rect(165, 210, 125, 36), "其他方式登录", &VC_Login::btn_threeLogin);
  // The Pim, Tarra and quick sign-up buttons get their taps in viewDidLoad, not here.
  pimLoginBtn = std::make_shared<platform::Button>(platform::ButtonType::Custom, platform::Rect(30, 260, 125, 36));
  pimLoginBtn->setTitle("Pim登录", platform::kControlStateNormal);
  tarraLoginBtn = std::make_shared<platform::Button>(platform::ButtonType::Custom, platform::Rect(165, 260, 125, 36));
  tarraLoginBtn->setTitle("Tarra登录", platform::kControlStateNormal);
  scrollView->addSubview(pimLoginBtn);
  scrollView->addSubview(tarraLoginBtn);
  // The quick sign-up row sits low in the scroll content at y 320, which is why editing it scrolls
  // to the bottom and lifts the view.
  registeMobileTextField = makeField(platform::Rect(30, 320, 170, 40), kPhoneFieldTag, "手机号码");
  scrollView->addSubview(registeMobileTextField);
  registerBtn = std::make_shared<platform::Button>(platform::ButtonType::Custom, platform::Rect(210, 320, 80, 40));
  registerBtn->setTitle("快速注册", platform::kControlStateNormal);
  scrollView->addSubview(registerBtn);
  // Only the VC_Login layout gets the legacy tab strip at y 380; the settings layout leaves
  // tabButtons null, and viewWillAppear checks each slot for that.
  if (nibName_ == kScreenLayout) addLegacyTabStrip<VC_Login>(*this, *scrollView, 380, tabButtons);
}

void VC_Login::updateUIWithIOS7() {
  const double screenHeight = platform::Screen::mainScreen().bounds().size.height;
  // The main area gets the screen height less the 48-point title bar and a 49-point bottom bar;
  // for example, a 568-point screen gives 471.
  layOutForSystemVersion(*view(), *v_nanbar, *v_main, screenHeight - 48 - 49);
}

void VC_Login::viewDidLoad() {
  updateUIWithIOS7();
  view()->setBackgroundColor(platform::Color::fromRGBA(0.949, 0.949, 0.949, 1));
  // The screen handles editing for all three fields, although textFieldDidBeginEditing reacts only
  // to the phone field.
  txt_userName->setDelegate(this);
  txt_password->setDelegate(this);
  registeMobileTextField->setDelegate(this);

  // The checkboxes show their stored states before any remembered credentials are filled in.
  const RememberedLogin::Boxes boxes = RememberedLogin::storedBoxes();
  btn_forgetMe->setSelected(boxes.rememberMe);
  btn_autoLoginBox->setSelected(boxes.autoLogin);
  // This may start an automatic login at once, so it has to come after the field and checkbox
  // setup above.
  restoreRememberedLogin();

  registerBtn->layer().setCornerRadius(3);
  bindTap<VC_Login>(*this, *registerBtn, [](VC_Login& screen) { screen.newRegisterBtnClicked(); });
  bindTap<VC_Login>(*this, *pimLoginBtn, [](VC_Login& screen) { screen.pimLoginBtnClicked(); });
  bindTap<VC_Login>(*this, *tarraLoginBtn, [](VC_Login& screen) { screen.tarraLoginBtnClicked(); });

  // The content is 460 points tall so the whole form can scroll; the frame is the window height
  // less 108, so a 480-point window gives 372.
  platform::Rect frame = scrollView->frame();
  scrollView->setContentSize(platform::Size{view()->bounds().size.width, 460});
  auto window = platform::Application::sharedApplication()->keyWindow();
  const double windowHeight = window ? window->bounds().size.height : platform::Screen::mainScreen().bounds().size.height;
  frame.size.height = windowHeight - 108;
  scrollView->setFrame(frame);

  // The tap recogniser holds the screen weakly, so it neither keeps the screen alive nor calls a
  // freed one.
  std::weak_ptr<VC_Login> weak = self();
  view()->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
    if (auto screen = weak.lock()) screen->singleTap();
  }));
  // The embedded VC_ThreeLogin backs the Pim and Tarra buttons; this screen is its delegate, and
  // otherLoginFinish closes the screen.
  myThreeLogin = std::make_shared<VC_ThreeLogin>();
  myThreeLogin->setDelegate(std::static_pointer_cast<VC_ThreeLoginDelegate>(self()));
}

void VC_Login::restoreRememberedLogin() {
  // The migration runs before either record is read.
  RememberedLogin::migratePlainPasswords();
  if (auto fromRecord = RememberedLogin::fromRecord()) {
    txt_userName->setText(fromRecord->userName);
    txt_password->setText(fromRecord->password);
    // An automatic login starts only when the record asks for one and holds a non-empty password;
    // an empty password fills the fields and posts nothing.
    if (RememberedLogin::recordAsksForAutomaticLogin() && !fromRecord->password.empty()) login();
  }
  // This runs after the first record, so an auto record, when present, overwrites both fields; any
  // automatic login above has already read the earlier values synchronously.
  if (auto remembered = RememberedLogin::fromAutoRecord()) {
    txt_password->setText(remembered->password);
    txt_userName->setText(remembered->userName);
  }
}

void VC_Login::viewWillAppear(bool animated) {
  platform::ViewController::viewWillAppear(animated);
  // Marks the third tab as selected on each appearance; null slots (settings layout) are skipped.
  for (int i = 0; i < 3; ++i) {
    if (tabButtons[i]) tabButtons[i]->setSelected(i == 2);
  }
}

void VC_Login::viewWillDisappear(bool animated) {
  platform::ViewController::viewWillDisappear(animated);
  // Leaving the screen cancels pending requests and removes their overlays, so a later reply finds
  // no screen to update.
  detachPendingRequests();
}

// ---- Checkboxes ----

void VC_Login::btn_remmberMe() {
  // Toggles the box and stores YES or NO under the key spelled remeberMe, exactly as written.
  btn_forgetMe->setSelected(!btn_forgetMe->isSelected());
  TalvenorClient::updataUserInfoObject(platform::Value(btn_forgetMe->isSelected() ? "YES" : "NO"), "remeberMe");
}

// Turning auto-login on also ticks and stores remember-password; turning it off leaves
// remember-password unchanged.
void VC_Login::btn_autoLogin() {
  if (btn_autoLoginBox->isSelected()) {
    btn_autoLoginBox->setSelected(false);
    TalvenorClient::updataUserInfoObject(platform::Value("NO"), "autoLogin");
    return;
  }
  btn_autoLoginBox->setSelected(true);
  TalvenorClient::updataUserInfoObject(platform::Value("YES"), "autoLogin");
  btn_forgetMe->setSelected(true);
  TalvenorClient::updataUserInfoObject(platform::Value("YES"), "remeberMe");
}

// ---- Screens it opens and closing ----

void VC_Login::pimLoginBtnClicked() {
  // The keyboard is dismissed, and the view lowered if it was lifted, before control passes to the
  // social-platform flow.
  hideKeyboard();
  myThreeLogin->btn_PimLogin();
}

void VC_Login::tarraLoginBtnClicked() {
  hideKeyboard();
  myThreeLogin->btn_tarraLogin();
}

void VC_Login::btn_register() {
  Unity::pushToViewControllerCurrentViewController(self(), std::make_shared<VC_Register>(), true, {});
}

void VC_Login::btn_threeLogin() {
  Unity::pushToViewControllerCurrentViewController(self(), std::make_shared<VC_ThreeLogin>(VC_ThreeLogin::kScreenLayout), true, {});
}

void VC_Login::back() {
  // A social-platform sign-in finishing after the screen has gone calls
  // no screen.
  if (myThreeLogin) myThreeLogin->setDelegate(nullptr);
  // The delegate is cleared first so that a late social-platform result does not call back into
  // the popped screen.
  Unity::popViewController(self());
}

void VC_Login::btn_tabSelected(int tag) { selectLegacyTab(tabButtons, tag, *this); }

// ---- Keyboard ----

void VC_Login::moveView(double points) {
  // Captures the view itself rather than the screen; a negative amount lifts the view and a
  // positive one lowers it.
  auto shown = view();
  platform::View::animateWithDuration(kKeyboardAnimation, [shown, points] {
    platform::Rect frame = shown->frame();
    frame.origin.y += points;
    shown->setFrame(frame);
  });
}

void VC_Login::hideKeyboard() {
  txt_userName->resignFirstResponder();
  txt_password->resignFirstResponder();
  registeMobileTextField->resignFirstResponder();
  // The view is lowered only if it was lifted, judged by an origin above -10; a 150-point lift
  // leaves the origin at -150, and this brings it back to 0.
  if (view()->frame().origin.y < -10) moveView(kKeyboardLift);
}

void VC_Login::textFieldDidBeginEditing(platform::TextField& field) {
  // Only the phone field lifts the view; the name and password fields leave it where it is.
  if (&field != registeMobileTextField.get()) return;
  // Scrolls to the bottom of the content; for example, 460 of content in a 372-point frame gives
  // offset 88. The view is then lifted by 150 points.
  const double bottom = scrollView->contentSize().height - scrollView->bounds().size.height;
  scrollView->setContentOffset(platform::Point{0, bottom});
  moveView(-kKeyboardLift);
}

bool VC_Login::textFieldShouldReturn(platform::TextField& field) {
  field.resignFirstResponder();
  // Return on the phone field undoes the lift; on the other fields it only dismisses the keyboard.
  if (&field == registeMobileTextField.get()) moveView(kKeyboardLift);
  return true;
}

}  // namespace talvenor
