// VC_Register: the sign-up screen. A mobile number or an e-mail address
// becomes the new account's name, with a password of the user's choice;
// the input is checked in a fixed order, the first failure shown. A
// successful sign-up makes the new account the signed-in user (the record
// is the service's "user"), reopens the per-user database for it and posts
// "LoginSuccess". The older sign-up through the administration service
// ("Login/registration") is kept, though no screen calls it.
//
// Leaving the screen with a reply pending removes the overlay and detaches
// the screen. The views are built in code.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "net/MyPost.h"
#include "net/WireHTTPRequestDelegate.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/touch.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

class WireFormDataRequest;

class VC_Register : public platform::ViewController,
                    public platform::TextFieldDelegate,
                    public getDataWithPostDelegate,
                    public WireHTTPRequestDelegate {
 public:
  static constexpr int kUserNameFieldTag = 301;
  static constexpr int kPasswordFieldTag = 302;
  static constexpr int kRePasswordFieldTag = 303;
  static constexpr int kEMailFieldTag = 304;
  static constexpr int kOverlayTag = 11;
  static constexpr double kSignUpTimeout = 10;  // seconds
  static constexpr double kKeyboardLift = 90;   // points
  static constexpr int kRegistrationFlag = 1;

  VC_Register();
  ~VC_Register() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // ---- Actions ----
  void btn_agreeProtcolAndRegister();
  void btn_lookProtcol();
  void back();
  void btn_tabSelected(int tag);
  // The background was touched.
  void backgroundTouched();
  void touchesBegan(const platform::TouchSet& touches, const platform::Event* event) override;

  // ---- Requests ----
  void registerToServerNew();
  // The older sign-up; nothing calls it.
  void registerToServer();

  // WireHTTPRequestDelegate (the sign-up)
  void requestFinished(WireHTTPRequest& request) override;
  void requestFailed(WireHTTPRequest& request) override;
  // getDataWithPostDelegate (the older sign-up)
  void getDataWithPostFromServer(const std::optional<std::string>& text, int flag) override;
  void getDataWithPostFromServerFailed(int flag) override;
  // TextFieldDelegate
  void textFieldDidBeginEditing(platform::TextField& field) override;
  void textFieldDidEndEditing(platform::TextField& field) override;
  bool textFieldShouldReturn(platform::TextField& field) override;
  // The keyboard is about to show.
  void keyboardWillShow();

  std::shared_ptr<platform::View> v_navbar;
  std::shared_ptr<platform::View> v_main;
  std::shared_ptr<platform::Button> tabButtons[3];
  std::shared_ptr<platform::TextField> txt_userName;
  std::shared_ptr<platform::TextField> txt_password;
  std::shared_ptr<platform::TextField> txt_rePassword;
  std::shared_ptr<platform::TextField> txt_eMail;
  std::shared_ptr<platform::ImageView> img_userName;
  std::shared_ptr<platform::ImageView> img_password;
  std::shared_ptr<platform::ImageView> img_rePassword;
  std::shared_ptr<platform::ImageView> img_eMail;
  bool isFirst = false;  // the view is lifted for the keyboard
  std::shared_ptr<MyPost> register_post;

  const std::shared_ptr<WireFormDataRequest>& pendingSignUp() const { return signUpRequest_; }

 private:
  std::shared_ptr<VC_Register> self();
  std::shared_ptr<platform::Button> addButton(platform::Rect frame, const std::string& title,
                                              std::function<void(VC_Register&)> action);
  void lowerView();
  void detachPendingRequests();

  std::shared_ptr<WireFormDataRequest> signUpRequest_;
  platform::NotificationToken keyboardObserver_;
};

}  // namespace talvenor
