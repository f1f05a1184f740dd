/*
 * Dispatches the runner's `sdk` commands to the SDKs they drive and keeps the objects those SDKs
 * call back. run takes the SDK word and the command word. It handles Pim, Tribu, Chirp and Iravezi
 * Chirp here, and forwards everything after the SDK word to RunnerTribuRest or RunnerTribuPay.
 * Every reporter, helper and client is made on first use and held in a member of RunnerSdkScreens.
 * The SDKs' weak or shared references to them therefore stay valid after the command returns, so
 * callbacks arriving in later steps still print. Each keeps the stream given on the call that made
 * it.
 */
#include "app/RunnerSdkScreens.h"

#include <atomic>
#include <thread>

#include "app/RunnerAvatarScreen.h"
#include "app/RunnerPimLogin.h"
#include "app/RunnerPimApi.h"
#include "app/RunnerTribuPay.h"
#include "app/RunnerTribuRest.h"
#include "app/RunnerUsage.h"
#include "app/RunnerWords.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/web_view.h"
#include "platform/ui/window.h"
#include "sdk/IraveziOpenApi_IOS/OpenApi.h"
#include "sdk/IraveziOpenApi_IOS/PimAppSettings.h"
#include "sdk/PimApi/IVLoginViewKit.h"
#include "sdk/PimApi/IVUiKit.h"
#include "sdk/PimApi/TcApiTool.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/social/OpenSdkBase.h"
#include "sdk/social/OpenSdkOauth.h"
#include "sdk/social/OpenSdkRequest.h"
#include "sdk/social/OpenSdkResponse.h"
#include "sdk/social/ChirpAppKeys.h"
#include "sdk/social/TarraChirp.h"
#include "sdk/social/TribClient.h"
#include "sdk/social/TribLoginService.h"
#include "sdk/social/TribParamCatalogue.h"
#include "sdk/social/TribService.h"
#include "sdk/social/TribuAppKeys.h"

namespace talvenor {

namespace {
// The app id the runner's pages are opened for.
constexpr const char* kRunnerAppId = "100000";
}  // namespace

// Prints the web sign-in page's report (never the token). For a sign-in
// in the browser it stands as OpenApi's login object, so the reply the
// browser opens into the application reaches the page.
class RunnerPimWebLogin final : public IVLoginViewDelegate, public OpenApiClient {
 public:
  explicit RunnerPimWebLogin(std::ostream& out) : out_(out) {}

  // Held weakly; the page is owned by RunnerSdkScreens::pimLoginPage_, and a URL that arrives once
  // it is gone is not delivered.
  void setPage(std::weak_ptr<IVLoginViewKit> page) { page_ = std::move(page); }

  // The && expression is a plain bool, so the optional always holds a value: false when no page is
  // set or it has gone, else the page's own answer.
  std::optional<bool> handleOpenURL(const platform::URL& url) override {
    auto page = page_.lock();
    return page && page->handleOpenURL(url);
  }
  // The page keeps the session; nothing to keep here.
  void setOpenId(std::optional<std::string>) override {}
  void setAccessToken(std::optional<std::string>) override {}
  void setExpirationDate(std::optional<platform::Date>) override {}
  // The getters report no session at all, since the setters above discard what they are given.
  std::optional<std::string> openId() const override { return std::nullopt; }
  std::optional<std::string> accessToken() const override { return std::nullopt; }
  std::optional<platform::Date> expirationDate() const override { return std::nullopt; }

  // The open id is read from the page, because this object keeps none; the string argument is not
  // used.
  void loginViewKitDidSucceedLogin(IVLoginViewKit& page, const std::string&) override {
    out_ << "pim web-login: signed in, open id " << page.openId().value_or("?") << "\n";
  }
  void loginViewKitDidFailuredWithError(IVLoginViewKit&, const platform::ErrorRef& error,
                                        const std::string&) override {
    // A null error is reported as a cancel; otherwise only the error's code is printed.
    if (error) {
      out_ << "pim web-login: failed, code " << error->code() << "\n";
    } else {
      out_ << "pim web-login: cancelled\n";
    }
  }

 private:
  std::ostream& out_;
  std::weak_ptr<IVLoginViewKit> page_;
};

// Prints what the Tribu client reports (never a token or key).
class RunnerTribuReporter final : public TribLoginDelegate, public TribServiveDelegate {
 public:
  explicit RunnerTribuReporter(std::ostream& out) : out_(out) {}

  // The uid comes from TribClient's static state at callback time, not from the callback's
  // arguments.
  void tribLoginSuccess() override { out_ << "tribu: logged in, uid " << TribClient::uid().value_or("?") << "\n"; }
  void tribLogoutSuccess() override { out_ << "tribu: logged out\n"; }
  void tribLoginCancelded() override { out_ << "tribu: login cancelled\n"; }
  void tribLoginDidFailWithError(const platform::ErrorRef& error) override {
    // A null error prints an empty domain after the colon.
    out_ << "tribu: login failed: " << (error ? error->domain() : "") << "\n";
  }
  void tribServiceRequestSuccessWithResponse(TribService&, const platform::Value& response) override {
    // The reply is read as an array of user dictionaries and only its first element is printed. A
    // non-array, an empty array or a first element that is not a dictionary all give the no-user
    // line.
    const auto users = response.asArray();
    const auto user = users && !users->empty() ? users->firstObject().asDictionary() : nullptr;
    if (!user) {
      out_ << "tribu: no user in the reply\n";
      return;
    }
    out_ << "tribu: user " << user->objectForKey("id").stringValue() << " " << user->objectForKey("name").stringValue()
         << "\n";
  }
  void tribServiceRequestFailWithError(TribService&, const platform::ErrorRef& error) override {
    out_ << "tribu: request failed: " << (error ? error->domain() : "") << "\n";
  }

 private:
  std::ostream& out_;
};

// Prints what the Tarra Chirp client and its profile request report (never
// a token or the secret); a login goes on to ask for the user's profile.
class RunnerChirpReporter final : public TarraChirpDelegate, public TarraChirpRequestDelegate,
                                  public std::enable_shared_from_this<RunnerChirpReporter> {
 public:
  explicit RunnerChirpReporter(std::ostream& out) : out_(out) {}

  void tarrachirpDidLogIn(TarraChirp& client) override {
    out_ << "chirp: logged in, uid " << client.userID().value_or("?") << "\n";
    // A login goes straight on to users/show.json for the signed-in uid, with this reporter as the
    // request's weak delegate, so the profile line follows the login line. An absent uid is sent
    // as an empty string.
    client.requestWithURL("users/show.json", platform::Dictionary::make({{"uid", client.userID().value_or("")}}),
                          "GET", weak_from_this());
  }
  void tarrachirpLogInDidCancel(TarraChirp&) override { out_ << "chirp: login cancelled\n"; }
  void tarrachirpLogInDidFailWithError(TarraChirp&, const platform::ErrorRef& error) override {
    // A null error prints code 0.
    out_ << "chirp: login failed: " << (error ? error->code() : 0) << "\n";
  }
  void requestDidFailWithError(TarraChirpRequest*, const platform::ErrorRef& error) override {
    // With an error the line ends in its domain, a space and its code; with none, nothing follows
    // the colon.
    out_ << "chirp: request failed: " << (error ? error->domain() + " " + std::to_string(error->code()) : "") << "\n";
  }
  void requestDidFinishLoadingWithResult(TarraChirpRequest&, const platform::Value& result) override {
    const auto user = result.asDictionary();
    // A reply counts as a user only when it is a dictionary with a "name" key. A dictionary
    // without one adds its error_code to the line; anything else prints the bare no-user line.
    if (!user || !user->containsKey("name")) {
      out_ << "chirp: no user in the reply" << (user ? ", error " + user->stringForKey("error_code") : "") << "\n";
      return;
    }
    out_ << "chirp: user " << user->stringForKey("idstr") << " " << user->stringForKey("name") << "\n";
  }

 private:
  std::ostream& out_;
};

// Drives the Iravezi Chirp SDK for the runner: the authorize page in a web
// view over the application, whose redirect it reads into the SDK's OAuth
// object, and signed calls sent from a worker thread while the main loop
// turns.
class RunnerIraveziChirp final : public platform::WebViewDelegate,
                                 public std::enable_shared_from_this<RunnerIraveziChirp> {
 public:
  // One OAuth object per RunnerIraveziChirp, built from OpenSdkBase's key and secret, so a token
  // read in by authorize is there for later call steps.
  explicit RunnerIraveziChirp(std::ostream& out)
      : out_(out), oauth_(OpenSdkOauth::initAppKey(OpenSdkBase::getAppKey(), OpenSdkBase::getAppSecret())) {}

  RunnerOutcome authorize() {
    const auto window = platform::Application::sharedApplication()->keyWindow();
    // The page goes over the key window, so the step fails when there is none.
    if (!window) return RunnerOutcome::failed("no window shows to put the page in");
    // An earlier page is taken off first, so repeated authorize steps never stack web views.
    if (webView_) webView_->removeFromSuperview();
    webView_ = platform::WebView::create(window->bounds());
    // This object becomes the web view's weak delegate; that is how
    // webViewShouldStartLoadWithRequest gets to see the redirect.
    webView_->setDelegate(weak_from_this());
    window->addSubview(webView_);
    oauth_->doWebViewAuthorize(webView_);
    out_ << "iravezi-chirp: the authorize page is shown\n";
    return RunnerOutcome::done();
  }

  // Sends GET /api/user/get_info with format=json to the Iravezi Chirp OAuth host named by
  // PeerHosts, signed with oauthType. runIraveziChirp passes 2 for "oauth2" and
  // OpenSdkRequest::kOAuth1 otherwise.
  RunnerOutcome call(int oauthType) {
    const std::string url = "https://" + PeerHosts::hostAndPort(PeerHosts::current().iraveziChirpOAuthHost()) +
                            "/api/user/get_info";
    std::optional<std::string> reply;
    int code = 0;
    std::atomic<bool> done{false};
    // The worker dereferences its own copy of the shared pointer, which holds the OAuth object for
    // as long as the thread runs.
    const auto oauth = oauth_;
    // The worker writes reply, code and done through references to these locals. The loop below
    // and join keep them in scope until it has finished.
    std::thread worker([&] {
      reply = OpenSdkRequest::sendApiRequest(url, "GET", *oauth, platform::Dictionary::make({{"format", "json"}}),
                                             nullptr, oauthType, &code);
      done = true;
    });
    // While the worker waits on the exchange, the main loop keeps turning in slices of about 50
    // ms, so main-thread work is not blocked. done is atomic because the worker writes it and this
    // thread reads it.
    const auto loop = platform::RunLoop::main();
    while (!done) loop->runMode(platform::kDefaultRunLoopMode, platform::Date::dateWithTimeIntervalSince1970(platform::Date::now().timeIntervalSince1970() + 0.05));
    worker.join();
    if (!reply) {
      // Code 0: refused before sending (not authorized); 2: the exchange failed.
      if (code == 0) return RunnerOutcome::failed("not authorized (sdk iravezi-chirp authorize first)");
      // Any nonzero code reaches this line and is printed as code 2; the step still counts as
      // done.
      out_ << "iravezi-chirp: no reply, code 2\n";
      return RunnerOutcome::done();
    }
    OpenSdkResponse response;
    // parseData's result is printed as it comes, beside ret and msg; nick appears only when
    // responseDict is a dictionary.
    const int result = response.parseData(*reply);
    const auto data = response.responseDict().asDictionary();
    out_ << "iravezi-chirp: result " << result << ", ret " << response.ret() << ", msg " << response.msg();
    if (data) out_ << ", nick " << data->stringForKey("nick");
    out_ << "\n";
    return RunnerOutcome::done();
  }

  bool webViewShouldStartLoadWithRequest(platform::WebView& webView, const platform::URLRequest& request,
                                         platform::WebViewNavigationType) override {
    // A request without a URL is offered to the OAuth object as an empty string.
    const std::string url = request.url() ? request.url()->absoluteString() : "";
    // Every navigation is offered to the OAuth object first, and the ones it does not take as the
    // redirect load normally.
    if (!oauth_->handleRedirectURL(url)) return true;
    if (oauth_->accessToken()) {
      out_ << "iravezi-chirp: authorized, openid " << oauth_->openid().value_or("") << "\n";
    } else {
      out_ << "iravezi-chirp: not authorized\n";
    }
    webView.removeFromSuperview();
    // On the redirect, the page takes itself off and the load is refused, so the redirect target
    // never opens; the token's presence alone decides which line was printed.
    return false;
  }

 private:
  std::ostream& out_;
  std::shared_ptr<OpenSdkOauth> oauth_;
  std::shared_ptr<platform::WebView> webView_;
};

RunnerSdkScreens::RunnerSdkScreens() = default;

// Defined here, where the helper classes are complete, so the unique_ptr and shared_ptr members
// can be destroyed.
RunnerSdkScreens::~RunnerSdkScreens() = default;

RunnerOutcome RunnerSdkScreens::run(const std::string& arguments, std::ostream& out) {
  // sdk is the first word, command the second and rest everything after them. For example, "tribu
  // user extra" gives sdk "tribu", command "user" and rest "extra", which the line for tribu
  // refuses.
  const auto [sdk, afterSdk] = firstWordAndRest(arguments);
  const auto [command, rest] = firstWordAndRest(afterSdk);
  if (sdk == "pim") return runPim(command, rest, out);
  // Tribu and Chirp take no words after the command, while pim and iravezi-chirp check rest
  // themselves.
  if (sdk == "tribu" && rest.empty()) return runTribu(command, out);
  if (sdk == "tribu") return RunnerOutcome::wrongArgument("too many words", runner_usage::kSdkTribu);
  if (sdk == "chirp" && rest.empty()) return runChirp(command, out);
  if (sdk == "chirp") return RunnerOutcome::wrongArgument("too many words", runner_usage::kSdkChirp);
  if (sdk == "tribu-rest") {
    if (!tribuRest_) tribuRest_ = std::make_unique<RunnerTribuRest>(out);
    // tribu-rest and tribu-pay get afterSdk, their own command word included.
    return tribuRest_->run(afterSdk);
  }
  if (sdk == "tribu-pay") {
    if (!tribuPay_) tribuPay_ = std::make_unique<RunnerTribuPay>(out);
    return tribuPay_->run(afterSdk);
  }
  if (sdk == "iravezi-chirp") return runIraveziChirp(command, rest, out);
  return RunnerOutcome::wrongArgument(sdk.empty() ? "no SDK named" : "no SDK is named \"" + sdk + "\"",
                                      runner_usage::kSdk);
}

RunnerOutcome RunnerSdkScreens::runPim(const std::string& screen, const std::string& rest, std::ostream& out) {
  // web-login takes nothing, or exactly "browser"; any other remainder, "browser" plus more words
  // included, is refused below.
  if (screen == "web-login" && (rest.empty() || rest == "browser")) return runPimWebLogin(rest == "browser", out);
  if (screen == "web-login") {
    return RunnerOutcome::wrongArgument("web-login takes only browser", runner_usage::kSdkPimLogin);
  }
  if (screen == "login" && rest.empty()) {
    // A new client for every login, as the application's login screen makes.
    pimLogin_ = std::make_shared<RunnerPimLogin>(out);
    // The outcome says only whether the sign-in started; the result arrives later through the
    // callbacks of RunnerPimLogin.
    return pimLogin_->start();
  }
  if (screen == "login") return RunnerOutcome::wrongArgument("login takes no more words", runner_usage::kSdkPimLogin);
  // Any name RunnerPimApi takes is claimed before avatar-screen and page are looked at.
  if (RunnerPimApi::takes(screen)) {
    if (!pimApi_) pimApi_ = std::make_shared<RunnerPimApi>(out);
    return pimApi_->run(screen, rest);
  }
  if (screen == "avatar-screen") {
    // The first word is the picture and everything after it is the nick; an empty remainder passes
    // no nick at all rather than an empty one.
    const auto [picture, nick] = firstWordAndRest(rest);
    if (picture.empty()) return RunnerOutcome::wrongArgument("no picture given", runner_usage::kSdkPimAvatarScreen);
    if (!avatarScreen_) avatarScreen_ = std::make_shared<RunnerAvatarScreen>(out, kRunnerAppId);
    return avatarScreen_->open(picture, nick.empty() ? std::nullopt : std::optional<std::string>(nick));
  }
  if (screen == "page") {
    const auto [url, title] = firstWordAndRest(rest);
    if (url.empty()) return RunnerOutcome::wrongArgument("no URL given", runner_usage::kSdkPimPage);
    // The kit is kept once made, so later pages reuse it.
    if (!pimUiKit_) pimUiKit_ = std::make_unique<IVUiKit>(kRunnerAppId);
    // The title may be empty when only a URL is given.
    return RunnerOutcome::of(pimUiKit_->popWebViewWnd(url, title, {}), "the kit did not open the page " + url);
  }
  return RunnerOutcome::wrongArgument(screen.empty() ? "no Pim command given" : "sdk pim has no " + screen,
                                      runner_usage::kSdkPim);
}

RunnerOutcome RunnerSdkScreens::runPimWebLogin(bool inBrowser, std::ostream& out) {
  // The reporter and the page are made once and then reused. A reused page is cleaned up first,
  // and each open gets a fresh serial from TcApiTool::seq.
  if (!pimWebLoginReporter_) pimWebLoginReporter_ = std::make_shared<RunnerPimWebLogin>(out);
  const std::string appId = PimAppSettings::current().appId;
  if (!pimLoginPage_) {
    // The page asks for get_user_info, with the reporter as its delegate.
    pimLoginPage_ = std::make_shared<IVLoginViewKit>(appId, std::nullopt, std::vector<std::string>{"get_user_info"},
                                                     pimWebLoginReporter_);
  } else {
    pimLoginPage_->cleanUp();
  }
  pimLoginPage_->setSerial(TcApiTool::seq());
  // Without "browser", the outcome is only whether the page opened; the sign-in result prints
  // later through the reporter.
  if (!inBrowser) return RunnerOutcome::of(pimLoginPage_->openLogin(), "the Pim sign-in page did not open");
  // The browser's reply comes back as an opened URL: OpenApi hands it to
  // the reporter, which gives it to the page.
  pimWebLoginReporter_->setPage(pimLoginPage_);
  // The registration is repeated on each browser sign-in.
  OpenApi::registerApp(appId, {}, pimWebLoginReporter_);
  if (!pimLoginPage_->openWithSafari()) return RunnerOutcome::failed("no browser took the sign-in");
  out << "pim web-login: handed to the browser\n";
  return RunnerOutcome::done();
}

RunnerOutcome RunnerSdkScreens::runTribu(const std::string& command, std::ostream& out) {
  // One reporter serves both the login and the user request.
  if (!tribuReporter_) tribuReporter_ = std::make_shared<RunnerTribuReporter>(out);
  if (command == "login") {
    const auto keys = TribuAppKeys::current();
    // The client is initialized with the current keys on every login, before loginWithDelegate.
    TribClient::initWithAppId(keys.appId, keys.apiKey, keys.secretKey);
    TribClient::loginWithDelegate(tribuReporter_);
    const auto& service = TribLoginService::sharedTribLoginService();
    // The lines below only report which route was taken: a wait for the Tribu application, or the
    // authorize view on screen while no valid authorization exists. When neither holds, nothing
    // more is printed, and the outcome is done either way.
    if (service.isAwaitingSSOReply()) out << "tribu: waiting for the Tribu application\n";
    if (service.authorizeView() && service.authorizeView()->superview() && !TribClient::isAuthorizeValid()) {
      out << "tribu: the web authorize dialog is shown\n";
    }
    return RunnerOutcome::done();
  }
  if (command == "user") {
    // A user request needs a prior login.
    if (!TribClient::isLogin()) return RunnerOutcome::failed("not logged in to Tribu (sdk tribu login first)");
    BatchUserParam param;
    // An absent uid is sent as a single empty id.
    param.setStrings("userIds", std::vector<std::string>{TribClient::uid().value_or("")});
    TribClient::sendAsynRequest(param, tribuReporter_);
    return RunnerOutcome::done();
  }
  return RunnerOutcome::wrongArgument(command.empty() ? "no Tribu command given" : "sdk tribu has no " + command,
                                      runner_usage::kSdkTribu);
}

RunnerOutcome RunnerSdkScreens::runChirp(const std::string& command, std::ostream& out) {
  if (command != "login") {
    return RunnerOutcome::wrongArgument(command.empty() ? "no Chirp command given" : "sdk chirp has no " + command,
                                        runner_usage::kSdkChirp);
  }
  if (!chirpReporter_) chirpReporter_ = std::make_shared<RunnerChirpReporter>(out);
  // A new client per login, as the login screen makes one per tap.
  const auto keys = ChirpAppKeys::current();
  // The client is replaced on each login while the reporter is kept, so a login's callbacks reach
  // the same reporter.
  chirpClient_ = TarraChirp::initWithAppKey(keys.appKey, keys.appSecret, keys.redirectURI, chirpReporter_);
  chirpClient_->logIn();
  // The dialog line is printed only while no valid authorization exists after logIn.
  if (!chirpClient_->isAuthValid()) out << "chirp: the web authorize dialog is shown\n";
  return RunnerOutcome::done();
}

RunnerOutcome RunnerSdkScreens::runIraveziChirp(const std::string& command, const std::string& argument,
                                                std::ostream& out) {
  // The helper is made before the words are checked, so even a refused command creates it.
  if (!iraveziChirp_) iraveziChirp_ = std::make_shared<RunnerIraveziChirp>(out);
  if (command == "authorize" && argument.empty()) return iraveziChirp_->authorize();
  if (command == "call" && (argument.empty() || argument == "oauth1" || argument == "oauth2")) {
    // Both nothing and "oauth1" map to kOAuth1; only "oauth2" maps to 2.
    return iraveziChirp_->call(argument == "oauth2" ? 2 : OpenSdkRequest::kOAuth1);
  }
  // Every other combination, including authorize followed by more words, gets the same refusal.
  return RunnerOutcome::wrongArgument(command.empty() ? "no Iravezi Chirp command given"
                                                      : "sdk iravezi-chirp takes no such words",
                                      runner_usage::kSdkIraveziChirp);
}

}  // namespace talvenor
