// VC_Login: the login screen. Four ways in: a user name and password
// checked by the question-bank service, an automatic login with the
// remembered credentials through the administration service, a quick
// sign-up with a mobile number (which becomes name and password), and the
// Pim and Tarra Chirp buttons of the embedded VC_ThreeLogin. It also opens
// the sign-up screen and the full social-platform screen.
//
// A successful login replaces the user record with the server's user (its
// id and name only; a reply whose id cannot name the user's folder is a
// refusal), keeps the typed password in the keychain (never in a file),
// reopens the per-user database for the new user and posts "BACKTOHOME"
// (a password login) and "LoginSuccess"; the
// remembered-login files are rewritten only then (RememberedLogin), so a
// refused login leaves them as they were. The checkboxes show their last
// states. Leaving the screen with a reply pending removes its overlay and
// detaches it, so no late reply reaches a screen that is gone.
//
// The views are built in code; the two layouts ("LoginViewControllerNew"
// from the settings tab, "VC_Login" from the practice and catalogue
// screens) differ only in the legacy tab strip, which the second shows.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "account/VC_ThreeLogin.h"
#include "net/MyPost.h"
#include "net/WireHTTPRequestDelegate.h"
#include "platform/foundation/collections.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

class WireFormDataRequest;

class VC_Login : public platform::ViewController,
                 public platform::TextFieldDelegate,
                 public getDataWithPostDelegate,
                 public WireHTTPRequestDelegate,
                 public VC_ThreeLoginDelegate {
 public:
  static constexpr const char* kSettingsLayout = "LoginViewControllerNew";
  static constexpr const char* kScreenLayout = "VC_Login";
  // Tags the runner and tests reach the fields by.
  static constexpr int kUserNameFieldTag = 201;
  static constexpr int kPasswordFieldTag = 202;
  static constexpr int kPhoneFieldTag = 203;
  static constexpr int kScrollViewTag = 333;
  static constexpr int kLoginOverlayTag = 1;      // password login, quick sign-up
  static constexpr int kAutoLoginOverlayTag = 11;  // automatic login
  static constexpr double kLoginTimeout = 60;      // seconds
  static constexpr double kSignUpTimeout = 10;     // seconds
  static constexpr double kKeyboardLift = 150;     // points
  static constexpr int kAutoLoginFlag = 1;

  explicit VC_Login(std::string nibName = kSettingsLayout);
  ~VC_Login() override;

  const std::string& nibName() const { return nibName_; }
  bool isShouldntGotoRootController() const { return isShouldntGotoRootController_; }
  void setIsShouldntGotoRootController(bool on) { isShouldntGotoRootController_ = on; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // ---- Actions ----
  void btn_login();
  void btn_remmberMe();
  void btn_autoLogin();
  void newRegisterBtnClicked();
  void btnRegister();
  void pimLoginBtnClicked();
  void tarraLoginBtnClicked();
  void btn_register();
  void btn_threeLogin();
  void back();
  void backBtnClicked() { back(); }
  void btn_tabSelected(int tag);
  void singleTap() { hideKeyboard(); }
  void hideKeyboard();
  // VC_ThreeLoginDelegate
  void otherLoginFinish() override { back(); }

  // ---- Requests ----
  void loginToServerNew();
  void login();

  // WireHTTPRequestDelegate (the password login)
  void requestFinished(WireHTTPRequest& request) override;
  void requestFailed(WireHTTPRequest& request) override;
  // getDataWithPostDelegate (the automatic login)
  void getDataWithPostFromServer(const std::optional<std::string>& text, int flag) override;
  void getDataWithPostFromServerFailed(int flag) override;
  // TextFieldDelegate
  void textFieldDidBeginEditing(platform::TextField& field) override;
  bool textFieldShouldReturn(platform::TextField& field) override;

  // ---- Views (the layout's outlets) ----
  std::shared_ptr<platform::View> v_nanbar;
  std::shared_ptr<platform::View> v_main;
  std::shared_ptr<platform::Button> tabButtons[3];
  std::shared_ptr<platform::Button> btn_forgetMe;
  std::shared_ptr<platform::Button> btn_autoLoginBox;  // the nib's btn_autoLogin outlet
  std::shared_ptr<platform::ImageView> img_userName;
  std::shared_ptr<platform::ImageView> img_password;
  std::shared_ptr<platform::TextField> txt_userName;
  std::shared_ptr<platform::TextField> txt_password;
  std::shared_ptr<platform::TextField> registeMobileTextField;
  std::shared_ptr<platform::Button> registerBtn;
  std::shared_ptr<platform::Button> pimLoginBtn;
  std::shared_ptr<platform::Button> tarraLoginBtn;
  std::shared_ptr<platform::ScrollView> scrollView;  // tag 333

  // The last "auto" record written.
  platform::DictionaryRef dic_info;
  // The pending automatic login; nil when none.
  std::shared_ptr<MyPost> login_post;
  std::shared_ptr<VC_ThreeLogin> myThreeLogin;

  // The pending password login and quick sign-up (tests read what they sent).
  const std::shared_ptr<WireFormDataRequest>& pendingLogin() const { return loginRequest_; }
  const std::shared_ptr<WireFormDataRequest>& pendingSignUp() const { return signUpRequest_; }

 private:
  std::shared_ptr<VC_Login> self();
  void buildContent();
  std::shared_ptr<platform::Button> addButton(const std::shared_ptr<platform::View>& parent, platform::Rect frame,
                                              const std::string& title, void (VC_Login::*action)());
  void updateUIWithIOS7();
  void restoreRememberedLogin();
  // Moves the view up (negative) or down by `points` over 0.3 s.
  void moveView(double points);
  // Replaces the record with the user's (from signedInUserRecord) after a
  // password or automatic login, with the typed name, and reopens the
  // per-user database.
  void signIn(const platform::DictionaryRef& user);
  void quickSignUpFinished();
  void detachPendingRequests();

  std::string nibName_;
  bool isShouldntGotoRootController_ = false;
  std::shared_ptr<WireFormDataRequest> loginRequest_;
  std::shared_ptr<WireFormDataRequest> signUpRequest_;
};

}  // namespace talvenor
