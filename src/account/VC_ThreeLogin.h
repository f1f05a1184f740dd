// VC_ThreeLogin: signing in with a social-platform account (Pim, Tarra
// Chirp, Tribu). The platform's client authorises the user and names them (an id
// and a display name); the administration service's "login/login_three"
// then answers the application's own account for that id, which becomes
// the signed-in user record after the same check as the password
// sign-in's (signedInUserRecord): an account whose id names no folder is
// refused like a refusal, and only what the application reads is kept.
//
// Two roles. The login screen embeds one (plain construction, its view
// never loaded, the login screen as delegate) for its Pim and Tarra Chirp
// buttons;
// a successful sign-in tells the delegate (otherLoginFinish), and the
// login screen closes. The login screen also pushes a full one as a screen
// of its own (layout "VC_ThreeLogin") offering every provider; it has no
// delegate and stays open after "登录成功！".
//
// Every tap makes a new platform client and forgets the previous one, so
// answers of an earlier sign-in reach nothing. Every failure removes the
// waiting overlay and leaves the user record as it was. Leaving the screen
// (or tearing the object down) detaches the pending own-service request,
// removes the overlay it showed and drops the platform clients, whose
// delegates are held weakly, so a late answer reaches nothing.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "net/MyPost.h"
#include "platform/foundation/collections.h"
#include "platform/ui/button.h"
#include "platform/ui/view_controller.h"
#include "sdk/IraveziOpenApi_IOS/IraveziSessionDelegate.h"
#include "sdk/social/TarraChirpDelegates.h"
#include "sdk/social/TribDelegates.h"

namespace talvenor {

class IraveziOAuth;
class TarraChirp;

// Told when a social-platform login has finished.
class VC_ThreeLoginDelegate {
 public:
  virtual ~VC_ThreeLoginDelegate() = default;
  virtual void otherLoginFinish() = 0;
};

class VC_ThreeLogin : public platform::ViewController,
                      public getDataWithPostDelegate,
                      public IraveziSessionDelegate,
                      public TarraChirpDelegate,
                      public TarraChirpRequestDelegate,
                      public TribLoginDelegate,
                      public TribServiveDelegate {
 public:
  static constexpr const char* kScreenLayout = "VC_ThreeLogin";
  static constexpr int kOverlayTag = 1;
  static constexpr int kThreeLoginFlag = 1;

  // The provider of the running sign-in, sent nowhere.
  enum Provider : int { kNone = 0, kTarraChirp = 1, kPim = 2, kTribu = 3 };

  // The Pim permissions asked for.
  static constexpr const char* kPimPermission = "get_info";
  // The Tribu permissions asked for.
  static constexpr const char* kTribuScope =
      "read_user_blog read_user_photo read_user_status read_user_album read_user_comment read_user_share "
      "publish_blog publish_share send_notification photo_upload status_update create_album publish_comment "
      "publish_feed operate_like";

  // The screen's layout name; empty for the embedded object.
  explicit VC_ThreeLogin(std::string nibName = "");
  ~VC_ThreeLogin() override;

  const std::string& nibName() const { return nibName_; }

  // Not retained.
  std::shared_ptr<VC_ThreeLoginDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<VC_ThreeLoginDelegate>& delegate) { delegate_ = delegate; }

  // What the running sign-in learnt of the user.
  const std::optional<std::string>& curUserID() const { return curUserID_; }
  const std::optional<std::string>& curUserName() const { return curUserName_; }
  const std::optional<std::string>& curEmail() const { return curEmail_; }
  const std::optional<std::string>& curAccessToken() const { return curAccessToken_; }
  int type() const { return type_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // ---- Actions ----
  virtual void btn_PimLogin();
  virtual void btn_tarraLogin();
  void btn_tribuLogin();
  void back();
  void btn_tabSelected(int tag);

  // ---- The own service ----
  // Sends the user's id and name to "login/login_three".
  void threeLogin();
  void getDataWithPostFromServer(const std::optional<std::string>& text, int flag) override;
  void getDataWithPostFromServerFailed(int flag) override;
  // The pending own-service request; null when none.
  const std::shared_ptr<MyPost>& pendingPost() const { return threeLogin_post; }

  // ---- Pim ----
  void iraveziDidLogin() override;
  void iraveziDidNotNetWork() override;
  bool iraveziDidLogout() override;
  std::optional<bool> iraveziNeedPerformIncrAuth(IraveziOAuth& oauth,
                                                 const std::vector<std::string>& permissions) override;
  bool getUserInfoResponse(const APIResponseRef& response) override;
  // The client of the last Pim sign-in.
  const std::shared_ptr<IraveziOAuth>& tenOauth() const { return tenOauth_; }

  // ---- Tarra Chirp ----
  void tarrachirpDidLogIn(TarraChirp& client) override;
  void tarrachirpLogInDidFailWithError(TarraChirp& client, const platform::ErrorRef& error) override;
  void requestDidFailWithError(TarraChirpRequest* request, const platform::ErrorRef& error) override;
  void requestDidFinishLoadingWithResult(TarraChirpRequest& request, const platform::Value& result) override;
  // The client of the last Chirp sign-in; null once it failed.
  const std::shared_ptr<TarraChirp>& myTarrachirp() const { return myTarrachirp_; }

  // ---- Tribu ----
  void tribLoginSuccess() override;
  void tribServiceRequestSuccessWithResponse(TribService& service, const platform::Value& response) override;

  // ---- Views (the layout's outlets) ----
  std::shared_ptr<platform::View> v_nanbar;
  std::shared_ptr<platform::View> v_main;
  std::shared_ptr<platform::Button> pimButton;
  std::shared_ptr<platform::Button> tarraButton;
  std::shared_ptr<platform::Button> tribuButton;
  std::shared_ptr<platform::Button> tabButtons[3];

 private:
  std::shared_ptr<VC_ThreeLogin> self();
  void showOverlay();
  void removeOverlay();
  // A platform step failed: the overlay goes, the message shows.
  void failWith(const std::string& message);
  // Detaches the pending own-service request, if any.
  void detachPost();
  // Drops the Chirp client on a later turn, once its callback has returned.
  void releaseChirpClientLater();
  bool isCurrentChirpRequest(const TarraChirpRequest* request) const;
  // Makes the checked record (from signedInUserRecord) the signed-in user.
  void signedIn(const platform::DictionaryRef& record);

  std::string nibName_;
  std::weak_ptr<VC_ThreeLoginDelegate> delegate_;
  std::optional<std::string> curUserID_;
  std::optional<std::string> curUserName_;
  std::optional<std::string> curEmail_;
  std::optional<std::string> curAccessToken_;
  int type_ = kNone;
  bool overlayShown_ = false;  // the tag-1 overlay is ours to remove
  std::shared_ptr<MyPost> threeLogin_post;  // the pending own-service request
  std::shared_ptr<IraveziOAuth> tenOauth_;
  std::shared_ptr<TarraChirp> myTarrachirp_;
  std::weak_ptr<TribService> tribService_;  // the running batch-user call (the client keeps it)
};

}  // namespace talvenor
