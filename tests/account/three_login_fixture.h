// The social-platform sign-in's tests: the account screens' fixture with
// the peer stand-in beside the maker's (its authorize pages and APIs over
// verified HTTPS), the two roles the sign-in object plays (embedded in the
// login screen, pushed as a screen of its own), the taps on the
// platforms' authorize pages, and what a sign-in left behind.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "account/VC_Login.h"
#include "account/VC_ThreeLogin.h"
#include "account/account_fixture.h"
#include "peers/peers_server.h"
#include "platform/security/trust.h"
#include "platform/ui/web_view.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"
#include "sdk/IraveziOpenApi_IOS/OpenApi.h"
#include "sdk/PimApi/IVAnalytics.h"
#include "sdk/PimApi/IVDataReport.h"
#include "sdk/PimApi/IVOSDKJSBridge.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/social/TribLoginService.h"
#include "sdk/social/WebAuthorizeDialog.h"
#include "store/TalvenorClient.h"
#include "support/scoped_environment.h"

namespace talvenor::testing {

// The analytics library's place while a test signs in with Pim: the script
// package starts the analytics, whose process-wide queues would otherwise
// outlive the test.
class QuietAnalytics final : public IVAnalytics {
 public:
  void start4PimConnect(const std::string&) override {}
  void setStatEnable(bool) override {}
  void trackCustomEvent(const std::string&, const platform::ArrayRef&) override {}
  void trackCustomKeyValueEvent(const std::string&, const platform::DictionaryRef&) override {}
  void trackCustomKeyValueEventBegin(const std::string&, const platform::DictionaryRef&) override {}
  void trackCustomKeyValueEventEnd(const std::string&, const platform::DictionaryRef&) override {}
  void reportPim(const std::string&) override {}
};

class ThreeLoginTest : public AccountTest {
 public:
  enum class Role { Embedded, Pushed };
  static const char* roleName(Role role) { return role == Role::Embedded ? "embedded" : "pushed"; }

  // The login screen and the sign-in object of the role.
  struct Opened {
    std::shared_ptr<VC_Login> login;
    std::shared_ptr<VC_ThreeLogin> three;
  };

  // Taps the provider's button: the login screen's in the embedded role,
  // the pushed screen's otherwise. The login screen offers no Tribu
  // button; its embedded object is asked directly.
  static void tapChirp(Role role, const Opened& opened) {
    if (role == Role::Embedded) {
      opened.login->tarraLoginBtnClicked();
    } else {
      opened.three->tarraButton->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    }
  }
  static void tapPim(Role role, const Opened& opened) {
    if (role == Role::Embedded) {
      opened.login->pimLoginBtnClicked();
    } else {
      opened.three->pimButton->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    }
  }
  static void tapTribu(Role role, const Opened& opened) {
    if (role == Role::Embedded) {
      opened.three->btn_tribuLogin();
    } else {
      opened.three->tribuButton->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    }
  }

 protected:
  static constexpr const char* kThreeLoginPath = "/index.php/Admin/login/login_three";

  static void SetUpTestSuite() {
    AccountTest::SetUpTestSuite();
    std::string error;
    peers_ = peers::PeersServer::start(peers::PeersOptions{}, &error).release();
    ASSERT_TRUE(peers_) << error;
  }
  static void TearDownTestSuite() {
    delete peers_;
    peers_ = nullptr;
    AccountTest::TearDownTestSuite();
  }

  ThreeLoginTest() {
    peers_->knobs().clear();
    peers_->requests().clear();
    environment_.set(PeerHosts::kPeerHostVariable, peers_->origin());
    environment_.set(platform::Trust::kTrustAnchorsVariable, peers::defaultPeerTrustAnchorsPath());
    // The Pim script package stays the built-in one.
    environment_.set(PeerHosts::kPimPackageHostVariable, "http://127.0.0.1:1");
    TribLoginService::sharedTribLoginService().reset();
    OpenApi::clearParam();
    IVDataReport::setAnalytics(analytics_);
  }
  ~ThreeLoginTest() override {
    peers_->knobs().clear();
    TribLoginService::sharedTribLoginService().reset();
    if (auto bridge = IVOSDKJSBridge::shareInstance()) bridge->deinit();
    OpenApi::clearParam();
    IVDataReport::setAnalytics(nullptr);
  }

  // Opens the login screen; pushed, also the full social-platform screen
  // from its button.
  Opened openRole(Role role) {
    auto login = open(std::make_shared<VC_Login>());
    login->view();
    if (role == Role::Embedded) return {login, login->myThreeLogin};
    login->btn_threeLogin();
    for (const auto& child : login->childViewControllers()) {
      if (auto three = std::dynamic_pointer_cast<VC_ThreeLogin>(child)) return {login, three};
    }
    ADD_FAILURE() << "the social-platform screen did not open";
    return {login, nullptr};
  }

  // The authorize dialog on the key window, if any.
  std::shared_ptr<WebAuthorizeDialog> shownDialog() const {
    for (const auto& background : window_->subviews()) {
      for (const auto& view : background->subviews()) {
        if (auto dialog = std::dynamic_pointer_cast<WebAuthorizeDialog>(view)) return dialog;
      }
    }
    return nullptr;
  }
  // Waits for the dialog's page to offer the link and taps it.
  bool tapPageLink(const std::string& text) const {
    std::shared_ptr<WebAuthorizeDialog> dialog;
    const bool shown = runUntil([&] {
      dialog = shownDialog();
      if (!dialog) return false;
      for (const auto& link : dialog->webView()->pageLinks()) {
        if (link.text == text) return true;
      }
      return false;
    });
    return shown && dialog->webView()->tapLinkWithText(text);
  }

  // What the Pim client reports when the platform has signed in the user
  // of `token` (the stand-in's pim.json) under `openId`: the session the
  // login leaves, then iraveziDidLogin. Without `profileCallable` the
  // package offers no profile call, so the client cannot start one.
  static void pimSignedIn(VC_ThreeLogin& three, const std::string& token, const std::optional<std::string>& openId,
                          bool profileCallable = true) {
    const auto& client = three.tenOauth();
    ASSERT_TRUE(client);
    if (!profileCallable) client->webView()->stringByEvaluatingJavaScriptFromString("delete iravezi.info");
    client->setAccessToken(token);
    client->setOpenId(openId);
    client->setExpirationDate(platform::Date::dateWithTimeIntervalSince1970(
        platform::Date::now().timeIntervalSince1970() + 3600));
    three.iraveziDidLogin();
  }

  // Makes the peer stand-in answer `path` with the JSON body, or drop the
  // connection when the body is null.
  static void peerAnswers(const std::string& path, const char* body) { answerOn(peers_->knobs(), path, body); }

  // The record before a sign-in: a signed-in user other than any the
  // sign-in makes, and no "AUTOLOGIN" file.
  void seedEarlierUser() {
    TalvenorClient::setUserinfo(platform::Dictionary::make(
        {{"user_id", platform::Value("earlier")}, {"user_name", platform::Value("earlier user")}}));
    std::filesystem::remove(sandbox_.documents() + "/adverLoginAUTOLOGIN.plist");
  }
  static std::string recordUserId() {
    const auto record = TalvenorClient::readUserinfo();
    return record ? record->stringForKey("user_id") : "";
  }
  bool hasAutoLoginFile() const {
    const auto file = TalvenorClient::readAdverinfo("AUTOLOGIN");
    return file && file->stringForKey("auto") == "autologin";
  }
  bool userDatabaseExists(const std::string& userId) const {
    return std::filesystem::exists(sandbox_.documents() + "/TalvenorDB" + userId);
  }
  // Presses every system alert away.
  static void dismissAlerts() {
    while (auto front = alerts().front()) front->pressButtonAtIndex(0);
  }

  ScopedEnvironment environment_;
  std::shared_ptr<QuietAnalytics> analytics_ = std::make_shared<QuietAnalytics>();
  static inline peers::PeersServer* peers_ = nullptr;
};

}  // namespace talvenor::testing
