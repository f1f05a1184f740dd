// The Pim web sign-in page: its authorisation URLs, the navigation watch
// against the peer stand-in's OAuth page, the browser replies, and the
// string operations it uses.
#include "sdk/PimApi/IVLoginViewKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "peers/peers_server.h"
#include "peerapps/web_browser.h"
#include "peers/pim_authorizer.h"
#include "platform/foundation/text.h"
#include "platform/ui/application.h"
#include "platform/ui/installed_applications.h"
#include "platform/ui/window.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/PimApi/PimApiSettings.h"
#include "sdk/PimApi/TcApiTool.h"
#include "sdk/PimApi/URLExtend.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"
#include "support/scoped_environment.h"

namespace talvenor::testing {
namespace {

using peers::PimAuthorizer;
using Pairs = std::map<std::string, std::string>;

// Reply URLs in these tests are "iravezi" followed by this id; setting another app id gives a
// scheme the application has not registered.
constexpr const char* kAppId = "107364825";  // the reply scheme the application registers
// Every report the recorder keeps ends with this serial, for example "success 7".
constexpr const char* kSerial = "7";

// Flattens a dictionary into a sorted map of description strings, so whole query sets compare with
// one EXPECT_EQ whatever their order; a null dictionary gives an empty map.
Pairs pairsOf(const platform::DictionaryRef& dictionary) {
  Pairs pairs;
  if (dictionary) dictionary->forEach([&](const std::string& k, const platform::Value& v) { pairs[k] = v.description(); });
  return pairs;
}

// The query pairs of a URL text, as parsed.
Pairs queryPairs(const std::string& url) { return pairsOf(URLExtend::dictionaryByParseUrlFromSeparator(url, "?")); }

// Records each report as "success <serial>", "cancel <serial>" or
// "error <code> <serial>".
class RecordingLoginDelegate final : public IVLoginViewDelegate {
 public:
  void loginViewKitDidSucceedLogin(IVLoginViewKit&, const std::string& serial) override {
    reports.push_back("success " + serial);
  }
  void loginViewKitDidFailuredWithError(IVLoginViewKit&, const platform::ErrorRef& error,
                                        const std::string& serial) override {
    // A null error is recorded as the user's cancel; otherwise code and serial are logged and the
    // error kept so tests can check its domain.
    reports.push_back(error ? "error " + std::to_string(error->code()) + " " + serial : "cancel " + serial);
    lastError = error;
  }
  std::vector<std::string> reports;
  platform::ErrorRef lastError;
};

class IVLoginViewKitTest : public ::testing::Test {
 protected:
  // Resets the shared application, starts the peers server and points the OAuth host and redirect
  // setting at it before any page opens, then builds the page with a shown key window already in
  // place.
  void SetUp() override {
    platform::Application::reset();
    std::string error;
    server_ = peers::PeersServer::start(peers::PeersOptions{}, &error);
    ASSERT_TRUE(server_) << error;
    environment_.set(PeerHosts::kPimOAuthHostVariable, server_->origin());
    environment_.set(PimApiSettings::kRedirectURIVariable, "auth://www.pim.local");
    window_ = platform::Window::create(platform::Rect(0, 0, 320, 568));
    window_->setRootViewController(std::make_shared<platform::ViewController>());
    window_->setHidden(false);
    window_->makeKeyWindow();
    recorder_ = std::make_shared<RecordingLoginDelegate>();
    // The two scopes are expected in the authorisation URL joined by a comma, as
    // "get_user_info,add_share".
    page_ = std::make_shared<IVLoginViewKit>(kAppId, std::nullopt, std::vector<std::string>{"get_user_info", "add_share"},
                                             recorder_);
    page_->setSerial(kSerial);
  }
  // The page is closed before the server stops, and the application is reset again so no window or
  // delegate carries into the next test.
  void TearDown() override {
    if (page_) page_->closeWindow();
    page_.reset();
    if (server_) server_->stop();
    platform::Application::reset();
  }

  platform::Application& application() { return *platform::Application::sharedApplication(); }
  // Every authorisation URL, in the page or handed to a browser, is expected to begin with this
  // address.
  std::string authorizeBase() const { return server_->origin() + "/oauth2.0/m_authorize"; }
  std::shared_ptr<platform::WebView> webView() const {
    return page_->webViewController() ? page_->webViewController()->webview() : nullptr;
  }
  bool pageLoaded() {
    // Loaded means a web view exists, has stopped loading and has a page URL.
    return runUntil([&] { return webView() && !webView()->isLoading() && webView()->pageURL(); });
  }
  bool pageGone() { return runUntil([&] { return page_->window() == nullptr; }); }
  // The page's answer to a navigation to `url`.
  std::optional<bool> navigate(const std::string& url) {
    // Asks the page's navigation decision directly, as for a clicked link, without the web view
    // loading anything.
    return page_->webViewKitShouldStartLoadWithRequest(*page_, platform::URLRequest(platform::URL::URLWithString(url)),
                                                       platform::WebViewNavigationType::LinkClicked);
  }
  // Opens the page on the stand-in's case and waits until it shows.
  void openOn(PimAuthorizer::Case answer) {
    // The case is set before opening so the first load already gets that page.
    server_->pimAuthorizer().setCase(answer);
    ASSERT_TRUE(page_->openLogin());
    ASSERT_TRUE(pageLoaded());
  }
  // The redirect setting the next open takes up.
  void useRedirectSetting(const std::string& setting) {
    environment_.set(PimApiSettings::kRedirectURIVariable, setting);
    // Clearing the page's own redirect makes the next open read the environment setting again.
    page_->setRedirectURI(std::nullopt);
  }
  // `address` carrying a token and the state of the page's open.
  std::string withTokenAndState(const std::string& address) const {
    // The state is that of the page's latest open, so the result matches the page's check only
    // when built after that open.
    return address + "#access_token=abc&openid=o&expires_in=60&state=" + page_->state();
  }
  // A browser sign-in handed to a Pim browser that only records.
  std::string pendingBrowserSignIn() {
    // Installs an app registering the "mpimbrowser" scheme that only records what it is given, so
    // openWithSafari succeeds and leaves an entry pending under kSerial; that entry's token key is
    // returned.
    application().installedApplications().install("com.test.recordingbrowser", {"mpimbrowser"});
    EXPECT_TRUE(page_->openWithSafari());
    // at() throws if openWithSafari left no entry under the serial.
    return page_->loginDict()->at(kSerial).tokenKey;
  }

  // Members are destroyed in reverse order, so the page goes first and the server last.
  std::unique_ptr<peers::PeersServer> server_;
  ScopedSandbox sandbox_;
  ScopedEnvironment environment_;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<RecordingLoginDelegate> recorder_;
  std::shared_ptr<IVLoginViewKit> page_;
};

// ---- Authorisation URLs -------------------------------------------------------------

TEST_F(IVLoginViewKitTest, AuthorisationURLsOfBothFlows) {
  // The SDK's own pairs are expected in the query as well and are merged into the expected set
  // below.
  Pairs sdkInfo = pairsOf(TcApiTool::SDKInfo());
  auto extra = platform::Dictionary::make(true);
  extra->setObject(platform::Value("touch"), "display");
  extra->setObject(platform::Value("a b&c"), "extra");

  // A state supplied by the caller, which the page is expected to replace with its own.
  extra->setObject(platform::Value("chosen"), "state");

  ASSERT_TRUE(page_->openWithExtraParams(extra));
  const std::string inPage = page_->requestUrl();
  // Only the first pair's position is checked; the rest of the query is compared as a set.
  EXPECT_TRUE(inPage.starts_with(authorizeBase() + "?response_type=token&")) << inPage;
  // The state is fresh and random, whatever the extra parameters say.
  const std::string state = page_->state();
  // The state is 32 lowercase hexadecimal characters.
  ASSERT_EQ(state.size(), 32u) << state;
  EXPECT_EQ(state.find_first_not_of("0123456789abcdef"), std::string::npos) << state;
  Pairs expected = {{"response_type", "token"},   {"client_id", kAppId}, {"redirect_uri", "auth://www.pim.local"},
                    {"display", "touch"},         {"state", state},      {"switch", "1"},
                    {"extra", "a b&c"},           {"scope", "get_user_info,add_share"}};
  // std::map::insert keeps existing keys, so an SDK pair with a listed name would not replace the
  // listed value.
  expected.insert(sdkInfo.begin(), sdkInfo.end());
  EXPECT_EQ(queryPairs(inPage), expected);
  EXPECT_EQ(page_->redirectURI(), "www.pim.local") << "the scheme is cut off";
  EXPECT_EQ(page_->webTitle(), "");

  // After a failed switch to the browser the next page says so, once.
  page_->setIsBrowserError(true);
  // The flag goes out as browser_error=1 on this open and is cleared by it, so the second open
  // sends no such pair.
  ASSERT_TRUE(page_->openLogin());
  EXPECT_EQ(queryPairs(page_->requestUrl())["browser_error"], "1");
  EXPECT_FALSE(page_->isBrowserError());
  ASSERT_TRUE(page_->openLogin());
  EXPECT_EQ(queryPairs(page_->requestUrl()).count("browser_error"), 0u);

  // The browser flow goes to the Pim browser with its own pairs.
  application().installedApplications().install("com.test.recordingbrowser", {"mpimbrowser"});
  ASSERT_TRUE(page_->openWithSafariAndExtraParams(extra));
  EXPECT_TRUE(page_->isUseSafari());
  const std::string opened = application().openedURLs().back().absoluteString();
  ASSERT_TRUE(opened.starts_with("mpimbrowser://url=" + authorizeBase() + "?")) << opened;
  // queryPairs splits at the first "?", which falls inside the wrapped authorisation URL, so its
  // pairs are the ones parsed.
  Pairs browser = queryPairs(opened);
  const std::string bTime = browser["b_time"];
  // b_time is in milliseconds since 1970 and must lie within a minute of now.
  const double now = platform::Date::now().timeIntervalSince1970() * 1000;
  EXPECT_LT(std::fabs(std::stod(bTime) - now), 60000.0) << bTime;
  // Removed so the exact comparison below does not depend on the clock.
  browser.erase("b_time");
  EXPECT_NE(page_->state(), state) << "each open sends a state of its own";
  expected["state"] = page_->state();
  // Erased first because the insert below would not replace an existing key.
  expected.erase("redirect_uri");
  // In the browser flow the redirect uses the reply scheme in place of "auth", and browser,
  // token_key and serial are added.
  expected.insert({{"redirect_uri", std::string("iravezi") + kAppId + "://www.pim.local"},
                   {"browser", "1"},
                   {"token_key", page_->loginDict()->at(kSerial).tokenKey},
                   {"serial", kSerial}});
  EXPECT_EQ(browser, expected);
  const std::string key = page_->loginDict()->at(kSerial).tokenKey;
  // The token key's length is even and between 2 and 16 characters.
  EXPECT_TRUE(key.size() >= 2 && key.size() <= 16 && key.size() % 2 == 0) << key;
  // The page's own base URL is that same reply-scheme redirect address.
  EXPECT_EQ(page_->getOwnBaseUrl(), std::string("iravezi") + kAppId + "://www.pim.local");
}

TEST_F(IVLoginViewKitTest, TheBrowserSignInTriesThePimBrowsersThenTheSystemBrowser) {
  // Only the old Pim browser: used from system version 6.
  application().installedApplications().install("com.test.oldbrowser", {"mvzbrowser"});
  ASSERT_TRUE(page_->openWithSafari());
  // With only the old browser installed, its "mvzbrowser" scheme wraps the authorisation URL.
  EXPECT_TRUE(application().openedURLs().back().absoluteString().starts_with("mvzbrowser://url=http"));
  // No Pim browser: the system browser.
  application().installedApplications().uninstall("com.test.oldbrowser");
  ASSERT_TRUE(page_->openWithSafari());
  // The system browser gets the bare authorisation URL with no wrapping scheme.
  EXPECT_TRUE(application().openedURLs().back().absoluteString().starts_with(authorizeBase() + "?"))
      << application().openedURLs().back().absoluteString();
  // Nothing opens it: NO, and the sign-in is not left pending.
  application().installedApplications().uninstall("com.apple.mobilesafari");
  // With no app able to open it, openWithSafari fails, isUseSafari stays false and no entry is
  // left pending under the serial.
  EXPECT_FALSE(page_->openWithSafari());
  EXPECT_FALSE(page_->isUseSafari());
  EXPECT_EQ(page_->loginDict()->count(kSerial), 0u);

  // Without an app id, serial or registered scheme nothing opens.
  application().installedApplications().install("com.test.recordingbrowser", {"mpimbrowser"});
  // Counted so the checks below can show that none of the refused opens reached the application.
  const size_t openedBefore = application().openedURLs().size();
  // An empty serial refuses the browser flow.
  page_->setSerial("");
  EXPECT_FALSE(page_->openWithSafari());
  page_->setSerial(kSerial);
  page_->setAppId("1");
  EXPECT_FALSE(page_->openWithSafari()) << "iravezi1 is no registered scheme";
  page_->setAppId(std::nullopt);
  // With no app id, both the browser flow and the in-page flow refuse to open.
  EXPECT_FALSE(page_->openWithSafari());
  EXPECT_FALSE(page_->openLogin());
  EXPECT_EQ(application().openedURLs().size(), openedBefore);
  EXPECT_EQ(page_->window(), nullptr);
  // No refused open reports to the delegate.
  EXPECT_TRUE(recorder_->reports.empty());
}

// ---- The navigation watch ----------------------------------------------------------

TEST_F(IVLoginViewKitTest, TheStandInsTokenRedirectSignsInOnceThePageHasClosed) {
  // In the success case the server redirects to the redirect address with a token, which the page
  // takes without any link being tapped.
  server_->pimAuthorizer().setCase(PimAuthorizer::Case::kSuccess);
  ASSERT_TRUE(page_->openLogin());
  ASSERT_TRUE(runUntil([&] { return !recorder_->reports.empty(); }));
  EXPECT_EQ(recorder_->reports, std::vector<std::string>{"success 7"});
  EXPECT_TRUE(pageGone());
  // Exactly one token was issued, and the page holds that very token.
  ASSERT_EQ(server_->pimAuthorizer().tokens().size(), 1u);
  EXPECT_EQ(page_->accessToken(), server_->pimAuthorizer().tokens().front());
  EXPECT_EQ(page_->openId(), PimAuthorizer::kOpenId);
  ASSERT_TRUE(page_->expirationDate());
  // The expiry lies about an hour from now, give or take a minute.
  EXPECT_NEAR(page_->expirationDate()->timeIntervalSinceNow(), 3600, 60);
  // A successful sign-in sets the navigation count back to 0.
  EXPECT_EQ(page_->loginCount(), 0u);
  // Checked again after the window is gone, so closing adds no second report.
  EXPECT_EQ(recorder_->reports.size(), 1u) << ::testing::PrintToString(recorder_->reports);
}

TEST_F(IVLoginViewKitTest, TheCancelLinkReportsACancel) {
  openOn(PimAuthorizer::Case::kCancel);
  // Tapping the cancel link reports a cancel, with no error, and closes the page; isUserCancel
  // reads false again after the report.
  ASSERT_TRUE(webView()->tapLinkWithText("取消"));
  ASSERT_TRUE(runUntil([&] { return !recorder_->reports.empty(); }));
  EXPECT_EQ(recorder_->reports, std::vector<std::string>{"cancel 7"});
  EXPECT_FALSE(page_->isUserCancel());
  EXPECT_TRUE(pageGone());
}

TEST_F(IVLoginViewKitTest, TheBrowserRequestFallsBackToThePageOrItsErrorPage) {
  // With no system browser and no Pim browser, the browser request cannot be handed over and falls
  // back to the page.
  application().installedApplications().uninstall("com.apple.mobilesafari");
  openOn(PimAuthorizer::Case::kBrowser);
  const std::string first = page_->requestUrl();
  const size_t countBefore = page_->loginCount();
  // "fall_to_wv": the page loads again, telling the server the browser failed.
  ASSERT_TRUE(webView()->tapLinkWithText("浏览器"));
  ASSERT_TRUE(runUntil([&] { return page_->requestUrl() != first; }));
  EXPECT_EQ(queryPairs(page_->requestUrl())["browser_error"], "1");
  EXPECT_EQ(page_->errorUrl(), server_->origin() + PimAuthorizer::kErrorPagePath);
  // The reload counts as at least one navigation.
  EXPECT_GE(page_->loginCount(), countBefore + 1);
  ASSERT_TRUE(pageLoaded());

  // Only "redir": the error page under "错误".
  const std::string errorPage = server_->origin() + PimAuthorizer::kErrorPagePath;
  // A browser request with only redir is refused as a navigation because the page loads the error
  // page itself, titling it kErrorPageTitle.
  EXPECT_EQ(navigate("auth://browser?redir=" + errorPage), false);
  EXPECT_EQ(page_->requestUrl(), errorPage);
  EXPECT_EQ(page_->webTitle(), IVLoginViewKit::kErrorPageTitle);
  ASSERT_TRUE(runUntil([&] { return webView()->pageURL() && webView()->pageURL()->absoluteString() == errorPage; }));
  // Neither: the request is let through.
  page_->setErrorUrl(std::nullopt);
  // With no error page remembered and no fall_to_wv, the browser request loads as an ordinary page
  // and reports nothing.
  EXPECT_EQ(navigate("auth://browser?x=1"), true);
  EXPECT_TRUE(recorder_->reports.empty());

  // With the Pim browser there, the browser request hands the sign-in over.
  application().installedApplications().install("com.test.recordingbrowser", {"mpimbrowser"});
  // Preset to 5 to show the handover sets the count back to 0.
  page_->setLoginCount(5);
  // With the recording Pim browser installed, fall_to_wv hands the sign-in to the browser, and the
  // navigation itself is still allowed.
  EXPECT_EQ(navigate("auth://browser?fall_to_wv=1"), true);
  EXPECT_TRUE(page_->isUseSafari());
  EXPECT_EQ(page_->loginCount(), 0u);
  // The page left for the browser reports nothing when it closes.
  page_->doCloseWithNotAnimation();
  page_->webViewKitDidFinishedWithError(*page_, nullptr);
  EXPECT_TRUE(recorder_->reports.empty());
}

// Addresses that only resemble the redirect, browser or cancel addresses load as ordinary pages;
// none takes a token, switches to a browser, cancels or closes the page.
TEST_F(IVLoginViewKitTest, NavigationsAreJudgedByWhatTheyAre) {
  openOn(PimAuthorizer::Case::kCancel);
  const std::string own = page_->requestUrl();
  struct Row {
    std::string name;
    std::string url;
    std::optional<bool> allowed;
  };
  const std::vector<Row> rows = {
      {"an ordinary page", server_->origin() + "/index.html", true},
      {"the marker only in the query", server_->origin() + "/index.html?u=auth://www.pim.local&access_token=x", true},
      {"the marker only in a fragment", "http://elsewhere.test/#auth://www.pim.local?access_token=x", true},
      {"another redirect address", "auth://www.pim.local.evil.test#access_token=x&expires_in=60", true},
      {"the browser marker only in the query", server_->origin() + "/?next=auth://browser", true},
      {"a cancel link of another app", "iravezi1://cancel", true},
      {"a reply URL only in the query",
       server_->origin() + "/index.html?u=iravezi107364825://" + PimApiSettings::replyHostName() + "/#serial=7", true},
      {"no URL text", "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The count is preset to 3 for every row so no row reaches the limit.
    page_->setLoginCount(3);
    EXPECT_EQ(navigate(row.url), row.allowed);
    EXPECT_FALSE(page_->accessToken());
    EXPECT_FALSE(page_->isUseSafari()) << "no switch to a browser";
    EXPECT_FALSE(page_->isUserCancel());
    EXPECT_NE(page_->window(), nullptr);
  }
  // The page's own URL is counted; the 21st navigation is refused and the
  // count starts again.
  page_->setLoginCount(0);
  // Each navigation to the page's own URL adds one to the count.
  for (unsigned i = 1; i <= 20; ++i) {
    EXPECT_EQ(navigate(own), true);
    EXPECT_EQ(page_->loginCount(), i);
  }
  // Going by the code, the navigation that brings the count to 21 is still allowed, the next one
  // is refused and sets the count to 0, and counting then starts again.
  EXPECT_EQ(navigate(own), true) << "at 20 the navigation is still judged";
  EXPECT_EQ(page_->loginCount(), 21u);
  EXPECT_EQ(navigate(own), false);
  EXPECT_EQ(page_->loginCount(), 0u);
  EXPECT_EQ(navigate(own), true);
  // Neither the rows nor the counting produce any report.
  EXPECT_TRUE(recorder_->reports.empty());
}

TEST_F(IVLoginViewKitTest, ARedirectWithoutATokenReportsTheLastLoadError) {
  // The first load fails: reported as it happens, and again as the page
  // closes on the redirect that carries no token.
  server_->knobs().add([] {
    // The authorizer's response is cut off after 10 bytes, so the first load fails.
    peers::Knob drop;
    drop.pathPrefix = PimAuthorizer::kPath;
    drop.dropAfterBytes = 10;
    return drop;
  }());
  server_->pimAuthorizer().setCase(PimAuthorizer::Case::kCancel);
  ASSERT_TRUE(page_->openLogin());
  ASSERT_TRUE(runUntil([&] { return !recorder_->reports.empty(); }));
  ASSERT_NE(recorder_->lastError, nullptr) << ::testing::PrintToString(recorder_->reports);
  // The code is whatever the failed load gave; the test does not fix its value.
  const long code = recorder_->lastError->code();
  EXPECT_EQ(recorder_->reports, std::vector<std::string>{"error " + std::to_string(code) + " 7"});

  // A redirect with an openid and an expiry but no access token is refused, closes the page and
  // reports the stored load error again instead of a cancel.
  EXPECT_EQ(navigate("auth://www.pim.local#openid=x&expires_in=3600"), false);
  ASSERT_TRUE(runUntil([&] { return recorder_->reports.size() == 2; }));
  EXPECT_EQ(recorder_->reports.back(), "error " + std::to_string(code) + " 7");
  EXPECT_FALSE(page_->accessToken());
  EXPECT_TRUE(pageGone());
}

TEST_F(IVLoginViewKitTest, InPageRedirectsWithBadValuesReportAFailure) {
  // A refused token is a failure of its own, never the user's cancel; a
  // redirect with no token at all ends the page as the close reports it.
  const std::string refused = "error " + std::to_string(IVLoginViewKit::kRefusedReplyErrorCode) + " 7";
  struct Row {
    std::string pairs;  // after the redirect address; "{state}" becomes the page's state
    std::string report;
  };
  // A token with a non-numeric, missing or zero expiry is refused; no pairs, or no token, ends as
  // a cancel; a missing, different, empty or lengthened state is refused.
  const std::vector<Row> rows = {
      {"#access_token=abc&expires_in=soon&state={state}", refused},
      {"#access_token=abc&state={state}", refused},
      {"?access_token=abc&expires_in=0&state={state}", refused},
      {"", "cancel 7"},
      {"#openid=o&expires_in=60&state={state}", "cancel 7"},
      // A redirect the page did not ask for: no state, or another one.
      {"#access_token=abc&openid=forged&expires_in=60", refused},
      {"#access_token=abc&openid=forged&expires_in=60&state=test", refused},
      {"#access_token=abc&openid=forged&expires_in=60&state=", refused},
      {"#access_token=abc&openid=forged&expires_in=60&state={state}0", refused},
      {"?access_token=abc&openid=forged&expires_in=60&state=", refused},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pairs);
    recorder_->reports.clear();
    recorder_->lastError.reset();
    openOn(PimAuthorizer::Case::kCancel);
    std::string withState = row.pairs;
    // Only the first "{state}" is replaced; 7 is the length of that marker.
    if (const auto at = withState.find("{state}"); at != std::string::npos) withState.replace(at, 7, page_->state());
    EXPECT_EQ(navigate("auth://www.pim.local" + withState), false);
    ASSERT_TRUE(runUntil([&] { return !recorder_->reports.empty(); }));
    EXPECT_EQ(recorder_->reports, std::vector<std::string>{row.report});
    if (row.report == refused) {
      ASSERT_TRUE(recorder_->lastError);
      EXPECT_EQ(recorder_->lastError->domain(), IVLoginViewKit::kRefusedReplyErrorDomain);
    }
    // The refused flag is cleared once the failure has been reported.
    EXPECT_FALSE(page_->isReplyRefused()) << "reported once";
    EXPECT_FALSE(page_->accessToken());
    // Each row must end with the page closed before the next row opens it again.
    ASSERT_TRUE(pageGone());
  }
  // The state of an earlier open is refused as well: each open asks anew.
  recorder_->reports.clear();
  openOn(PimAuthorizer::Case::kCancel);
  const std::string earlier = page_->state();
  // Reopening gives a new state, so the first one no longer matches.
  openOn(PimAuthorizer::Case::kCancel);
  ASSERT_NE(page_->state(), earlier);
  EXPECT_EQ(navigate("auth://www.pim.local#access_token=abc&expires_in=60&state=" + earlier), false);
  ASSERT_TRUE(runUntil([&] { return !recorder_->reports.empty(); }));
  EXPECT_EQ(recorder_->reports, std::vector<std::string>{refused});
  ASSERT_TRUE(pageGone());
  // The query form is read when there is no fragment.
  recorder_->reports.clear();
  openOn(PimAuthorizer::Case::kCancel);
  // In the query form with the current state the token is taken, with its 60-second expiry checked
  // within half a minute.
  EXPECT_EQ(navigate("auth://www.pim.local?access_token=abc&openid=o&expires_in=60&state=" + page_->state()), false);
  ASSERT_TRUE(runUntil([&] { return !recorder_->reports.empty(); }));
  EXPECT_EQ(recorder_->reports, std::vector<std::string>{"success 7"});
  EXPECT_EQ(page_->accessToken(), "abc");
  EXPECT_NEAR(page_->expirationDate()->timeIntervalSinceNow(), 60, 30);
}

// An address is the redirect when it is the same endpoint as the redirect
// setting: scheme, host in any case, port, user part and path. A token on
// a look-alike is not taken even with the page's state: the page goes on
// as for any other page, until its cancel link ends it.
TEST_F(IVLoginViewKitTest, ATokenOnALookAlikeOfTheRedirectAddressIsNotTaken) {
  struct Row {
    std::string name;
    std::string setting;
    std::string lookAlike;
  };
  // Each row differs from its setting in just one part: port, user part, host, path, path case,
  // scheme or the missing "//".
  const std::vector<Row> rows = {
      {"a port the setting has not", "auth://www.pim.local", "auth://www.pim.local:8443"},
      {"the setting's port left out", "auth://www.pim.local:8443", "auth://www.pim.local"},
      {"another port than the setting's", "auth://www.pim.local:8443", "auth://www.pim.local:9443"},
      {"a user part", "auth://www.pim.local", "auth://evil@www.pim.local"},
      {"a user part with a password", "auth://www.pim.local", "auth://evil:pw@www.pim.local"},
      {"a user part on the port", "auth://www.pim.local:8443", "auth://evil@www.pim.local:8443"},
      {"another host that begins like it", "auth://www.pim.local", "auth://www.pim.local.evil.test"},
      {"a host a letter longer", "auth://www.pim.local", "auth://www.pim.localx"},
      {"a path the setting has not", "auth://www.pim.local", "auth://www.pim.local/cb"},
      {"a longer path", "auth://www.pim.local/cb", "auth://www.pim.local/cbx"},
      {"a deeper path", "auth://www.pim.local/cb", "auth://www.pim.local/cb/x"},
      {"the path in capitals", "auth://www.pim.local/cb", "auth://www.pim.local/CB"},
      {"another scheme", "auth://www.pim.local", "http://www.pim.local"},
      {"the reply scheme", "auth://www.pim.local", std::string("iravezi") + kAppId + "://www.pim.local"},
      {"no authority", "auth://www.pim.local", "auth:www.pim.local"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    recorder_->reports.clear();
    // Each row starts from cleanUp, and the new redirect setting takes effect at the open that
    // follows.
    page_->cleanUp();
    useRedirectSetting(row.setting);
    openOn(PimAuthorizer::Case::kCancel);
    // The look-alike carries the page's own state, yet it loads as an ordinary page: no token is
    // taken, nothing is refused or reported, and the window stays open.
    EXPECT_EQ(navigate(withTokenAndState(row.lookAlike)), true) << "loaded as any other page";
    EXPECT_FALSE(page_->accessToken());
    EXPECT_FALSE(page_->isReplyRefused());
    EXPECT_NE(page_->window(), nullptr);
    EXPECT_TRUE(recorder_->reports.empty());
    // The reply scheme's cancel address ends the page with a cancel, so the next row opens a fresh
    // page.
    EXPECT_EQ(navigate(std::string("iravezi") + kAppId + "://cancel"), false);
    ASSERT_TRUE(runUntil([&] { return !recorder_->reports.empty(); }));
    EXPECT_EQ(recorder_->reports, std::vector<std::string>{"cancel 7"});
    ASSERT_TRUE(pageGone());
  }
}

TEST_F(IVLoginViewKitTest, TheRedirectAddressIsTakenInAnyCaseWithItsPortAndATrailingSlash) {
  struct Row {
    std::string setting;
    std::string address;
  };
  // Scheme and host match in any case and a trailing slash is accepted, but the port must be the
  // same; a setting without a scheme is matched as an "auth" address.
  const std::vector<Row> rows = {
      {"auth://www.pim.local", "auth://WWW.PIM.LOCAL"},
      {"auth://www.pim.local", "AUTH://Www.Pim.Local/"},
      {"auth://www.pim.local", "auth://www.pim.local/"},
      {"auth://www.pim.local:8443", "auth://www.pim.local:8443"},
      {"auth://www.pim.local:8443", "auth://WWW.PIM.LOCAL:8443/"},
      {"www.pim.local:8443/signed-in", "auth://www.pim.local:8443/signed-in"},
      {"auth://www.pim.local/signed-in/", "auth://WWW.PIM.LOCAL/signed-in/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.setting + " / " + row.address);
    recorder_->reports.clear();
    page_->cleanUp();
    useRedirectSetting(row.setting);
    openOn(PimAuthorizer::Case::kCancel);
    EXPECT_EQ(navigate(withTokenAndState(row.address)), false);
    // Taken at once; the report follows as the page closes.
    ASSERT_EQ(page_->accessToken(), "abc");
    ASSERT_TRUE(runUntil([&] { return !recorder_->reports.empty(); }));
    EXPECT_EQ(recorder_->reports, std::vector<std::string>{"success 7"});
    ASSERT_TRUE(pageGone());
  }
}

// A port in the setting goes out unchanged as redirect_uri, and the server's redirect back to that
// address signs in.
TEST_F(IVLoginViewKitTest, TheStandInsRedirectToARedirectSettingWithAPortSignsIn) {
  useRedirectSetting("auth://www.pim.local:8443");
  server_->pimAuthorizer().setCase(PimAuthorizer::Case::kSuccess);
  ASSERT_TRUE(page_->openLogin());
  EXPECT_EQ(queryPairs(page_->requestUrl())["redirect_uri"], "auth://www.pim.local:8443");
  ASSERT_TRUE(runUntil([&] { return !recorder_->reports.empty(); }));
  EXPECT_EQ(recorder_->reports, std::vector<std::string>{"success 7"});
  ASSERT_EQ(server_->pimAuthorizer().tokens().size(), 1u);
  EXPECT_EQ(page_->accessToken(), server_->pimAuthorizer().tokens().front());
  EXPECT_TRUE(pageGone());
}

// ---- Browser replies -----------------------------------------------------------------

TEST_F(IVLoginViewKitTest, BrowserRepliesReportByTheirPairs) {
  // The reply address is the reply scheme, the reply host and a slash; the pairs follow as a
  // fragment or a query.
  const std::string base = std::string("iravezi") + kAppId + "://" + PimApiSettings::replyHostName() + "/";
  // Before use the token is encoded with the key of the pending entry, which is new for every row.
  const std::string token = "9C1E44D0B7A35F2E";
  struct Row {
    std::string name;
    std::string pairs;  // after the base; "{token}" becomes the encoded token
    bool answer;
    std::vector<std::string> reports;
  };
  // access_denied alone, or no error, is a cancel; an error code, another error, or a token or
  // expiry that cannot be decoded reports error 0; an unknown serial, no serial, a broken escape
  // or no pairs is refused with no report.
  const std::vector<Row> rows = {
      {"success", "#serial=7&access_token={token}&openid=o&expires_in=3600", true, {"success 7"}},
      {"success in the query", "?serial=7&access_token={token}&expires_in=60", true, {"success 7"}},
      {"access denied", "#serial=7&error=access_denied", true, {"cancel 7"}},
      {"no error at all", "#serial=7", true, {"cancel 7"}},
      {"access denied with a code", "#serial=7&error=access_denied&error_code=100", true, {"error 0 7"}},
      {"another error", "#serial=7&error=server_error", true, {"error 0 7"}},
      {"serial not pending", "#serial=99&access_token={token}&expires_in=60", false, {}},
      {"no serial", "#access_token={token}&expires_in=60", false, {}},
      {"broken escape in the serial", "#serial=%zz&error=access_denied", false, {}},
      {"no pairs", "", false, {}},
      {"odd-length token", "#serial=7&access_token=abc&expires_in=60", true, {"error 0 7"}},
      {"token that is no hex", "#serial=7&access_token=zzzz&expires_in=60", true, {"error 0 7"}},
      {"expiry that is no number", "#serial=7&access_token={token}&expires_in=soon", true, {"error 0 7"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    recorder_->reports.clear();
    page_->cleanUp();
    const std::string key = pendingBrowserSignIn();
    std::string pairs = row.pairs;
    if (const size_t at = pairs.find("{token}"); at != std::string::npos) {
      // The encoded result is dereferenced unchecked, so the token and key must encode.
      pairs.replace(at, 7, *TcApiTool::encryAccessToken(token, key));
    }
    EXPECT_EQ(page_->handleOpenURL(platform::URL::URLWithString(base + pairs)), row.answer);
    EXPECT_EQ(recorder_->reports, row.reports);
    if (row.reports == std::vector<std::string>{"success 7"}) {
      EXPECT_EQ(page_->accessToken(), token);
    }
    // Every reply the page handles uses up the pending entry, whether it succeeded or failed.
    if (row.answer) {
      EXPECT_EQ(page_->loginDict()->count(kSerial), 0u) << "the entry is used up";
    }
  }

  // A reply for a serial already answered is refused.
  recorder_->reports.clear();
  const std::string key = pendingBrowserSignIn();
  const std::string reply = base + "#serial=7&error=access_denied";
  EXPECT_TRUE(page_->handleOpenURL(platform::URL::URLWithString(reply)));
  // The same reply again finds the serial no longer pending and is refused.
  EXPECT_FALSE(page_->handleOpenURL(platform::URL::URLWithString(reply)));

  // Replies of other schemes or hosts are not the page's.
  pendingBrowserSignIn();
  for (const std::string& url : {std::string("iravezi1://") + PimApiSettings::replyHostName() + "/#serial=7",
                                std::string("iravezi") + kAppId + "://elsewhere.test/#serial=7",
                                std::string("iravezi") + kAppId + "://" + PimApiSettings::replyHostName() +
                                    ".evil.test/#serial=7",
                                std::string("other://iravezi") + kAppId + "://" + PimApiSettings::replyHostName() +
                                    "/#serial=7"}) {
    SCOPED_TRACE(url);
    // canHandleOpenURL and handleOpenURL agree on each of these addresses.
    EXPECT_FALSE(page_->canHandleOpenURL(platform::URL::URLWithString(url)));
    EXPECT_FALSE(page_->handleOpenURL(platform::URL::URLWithString(url)));
  }
  EXPECT_TRUE(page_->canHandleOpenURL(platform::URL::URLWithString(page_->getOwnBaseUrl() + "#serial=7")));
  // The single report is the cancel from the first access_denied reply; none of the refused
  // addresses added one.
  EXPECT_EQ(recorder_->reports.size(), 1u) << ::testing::PrintToString(recorder_->reports);

  // A service that wants the browser starts the browser sign-in again.
  recorder_->reports.clear();
  pendingBrowserSignIn();
  const size_t opened = application().openedURLs().size();
  // This error opens the browser sign-in again: one more URL is opened, the entry stays pending
  // under the serial, and nothing is reported.
  EXPECT_TRUE(page_->handleOpenURL(platform::URL::URLWithString(base + "#serial=7&error=service_disabled_use_browser")));
  EXPECT_EQ(application().openedURLs().size(), opened + 1);
  EXPECT_EQ(page_->loginDict()->count(kSerial), 1u);
  EXPECT_TRUE(recorder_->reports.empty());
}

// A browser reply comes to the reply scheme's address (the authorisation
// host's root) or to the redirect address under the reply scheme, as the
// same endpoint: a look-alike is not the page's and leaves the sign-in
// pending.
TEST_F(IVLoginViewKitTest, ABrowserReplyIsThePagesOnlyAtItsAddress) {
  const std::string scheme = std::string("iravezi") + kAppId;
  const std::string replyHost = PimApiSettings::replyHostName();
  struct Row {
    std::string name;
    std::string setting;
    std::string address;  // the reply's pairs follow it
    bool taken;
  };
  // The reply host must be matched with no port, user part or path; the redirect address under the
  // reply scheme must keep the setting's port and path; case and a trailing slash do not matter.
  const std::vector<Row> rows = {
      {"the reply host", "auth://www.pim.local", scheme + "://" + replyHost + "/", true},
      {"the reply host in capitals", "auth://www.pim.local",
       platform::uppercaseString(scheme + "://" + replyHost) + "/", true},
      {"the redirect address", "auth://www.pim.local", scheme + "://www.pim.local", true},
      {"the redirect address in capitals with a slash", "auth://www.pim.local", scheme + "://WWW.PIM.LOCAL/", true},
      {"the redirect address with its port", "auth://www.pim.local:8443", scheme + "://www.pim.local:8443", true},
      {"the reply host on a port", "auth://www.pim.local", scheme + "://" + replyHost + ":8443/", false},
      {"the reply host with a user part", "auth://www.pim.local", scheme + "://evil@" + replyHost + "/", false},
      {"a path on the reply host", "auth://www.pim.local", scheme + "://" + replyHost + "/other", false},
      {"a host that begins like the reply host", "auth://www.pim.local", scheme + "://" + replyHost + ".evil.test/",
       false},
      {"the reply host under another scheme", "auth://www.pim.local", "http://" + replyHost + "/", false},
      {"the redirect address on a port", "auth://www.pim.local", scheme + "://www.pim.local:8443", false},
      {"the redirect address without its port", "auth://www.pim.local:8443", scheme + "://www.pim.local", false},
      {"the redirect address with a user part", "auth://www.pim.local", scheme + "://evil@www.pim.local", false},
      {"a longer path than the redirect address", "auth://www.pim.local/cb", scheme + "://www.pim.local/cbx", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    recorder_->reports.clear();
    // The setting decides which redirect address under the reply scheme counts as the page's.
    useRedirectSetting(row.setting);
    pendingBrowserSignIn();
    const auto reply = platform::URL::URLWithString(row.address + "#serial=7&error=access_denied");
    ASSERT_TRUE(reply);
    EXPECT_EQ(page_->canHandleOpenURL(reply), row.taken);
    EXPECT_EQ(page_->handleOpenURL(reply), row.taken);
    // A taken reply reports a cancel and uses up the entry; a refused one reports nothing and
    // leaves it pending.
    EXPECT_EQ(recorder_->reports, row.taken ? std::vector<std::string>{"cancel 7"} : std::vector<std::string>{});
    EXPECT_EQ(page_->loginDict()->count(kSerial), row.taken ? 0u : 1u);
  }
}

TEST_F(IVLoginViewKitTest, AReplysCallbackRunsOnlyWhenItIsANameAndTheSerialIsPending) {
  openOn(PimAuthorizer::Case::kCancel);
  auto shown = webView();
  // Defines a callback in the shown page that collects each serial and note, so the test can read
  // back what ran.
  shown->stringByEvaluatingJavaScriptFromString("var seen = []; function record(p) { seen.push(p.serial + ':' + p.note); }");
  const std::string base = std::string("iravezi") + kAppId + "://" + PimApiSettings::replyHostName() + "/";

  // Refused before anything runs: the serial is not pending.
  pendingBrowserSignIn();
  // An unknown serial is refused before any callback is considered.
  EXPECT_FALSE(page_->handleOpenURL(platform::URL::URLWithString(base + "#serial=99&cb=record&note=a")));
  // Not a plain name: never run.
  for (const std::string& cb : std::vector<std::string>{"record(1);record", "record%28%29", "1record", "record..x", "a%20b",
                                                         std::string(70, 'r')}) {
    SCOPED_TRACE(cb);
    pendingBrowserSignIn();
    EXPECT_TRUE(page_->handleOpenURL(platform::URL::URLWithString(base + "#serial=7&cb=" + cb + "&note=b")));
  }
  // A name, with a pending serial: run with the pairs, line separators
  // escaped. Had any reply above scheduled its callback, it would have run
  // first.
  pendingBrowserSignIn();
  // The note comes back in the page unchanged, the separator included.
  EXPECT_TRUE(page_->handleOpenURL(platform::URL::URLWithString(base + "#serial=7&cb=record&note=x%E2%80%A8y")));
  // The callback runs later, so the test waits for it to appear.
  ASSERT_TRUE(runUntil([&] { return !shown->stringByEvaluatingJavaScriptFromString("seen.join(',')").empty(); }));
  EXPECT_EQ(shown->stringByEvaluatingJavaScriptFromString("seen.join(',')"), "7:x\xE2\x80\xA8y");
  // Dots, a dollar sign, underscores and digits after the first character are allowed; a part
  // beginning with a digit is not.
  EXPECT_TRUE(IVLoginViewKit::isCallbackName("iravezi.result.$login_2"));
  EXPECT_FALSE(IVLoginViewKit::isCallbackName("iravezi.2login"));
}

// ---- End to end through the simulated browsers ---------------------------------------------

// Hands the URLs opened into the application to the page, as the sign-in
// facade does.
class ReplyForwarder final : public platform::ApplicationDelegate {
 public:
  // A weak reference, so the application delegate does not keep the page alive.
  explicit ReplyForwarder(std::weak_ptr<IVLoginViewKit> page) : page_(std::move(page)) {}
  std::optional<bool> applicationOpenURL(platform::Application&, const platform::URL& url, const std::string&,
                                         const platform::Value&) override {
    auto page = page_.lock();
    // A page already gone answers false.
    return page && page->handleOpenURL(url);
  }

 private:
  std::weak_ptr<IVLoginViewKit> page_;
};

TEST_F(IVLoginViewKitTest, ThroughEachBrowserTheDecodedTokenIsTheOneTheStandInGave) {
  // URLs the simulated browsers open reach the page through this delegate, as replies would in the
  // application.
  application().setDelegate(std::make_shared<ReplyForwarder>(page_));
  using Kind = peerapps::WebBrowser::Kind;
  for (const Kind kind : {Kind::kNewPimBrowser, Kind::kOldPimBrowser, Kind::kSystemBrowser}) {
    SCOPED_TRACE(static_cast<int>(kind));
    peerapps::WebBrowser browser(kind);
    browser.install();
    recorder_->reports.clear();
    page_->cleanUp();
    // Each browser fetches the authorisation URL from the server once, then opens the reply into
    // the application.
    ASSERT_TRUE(page_->openWithSafari());
    // Waits both for the report and for the browser to finish, so its fetched and opened lists are
    // complete.
    ASSERT_TRUE(runUntil([&] { return !recorder_->reports.empty() && browser.idle(); }));
    EXPECT_EQ(recorder_->reports, std::vector<std::string>{"success 7"});
    ASSERT_EQ(browser.fetched().size(), 1u);
    EXPECT_TRUE(browser.fetched().front().starts_with(authorizeBase() + "?"));
    ASSERT_EQ(browser.opened().size(), 1u);
    EXPECT_TRUE(browser.opened().front().absoluteString().starts_with(page_->getOwnBaseUrl() + "#serial=7&"));
    ASSERT_FALSE(server_->pimAuthorizer().tokens().empty());
    EXPECT_EQ(page_->accessToken(), server_->pimAuthorizer().tokens().back());
    // The reply does not contain the token as plain text.
    EXPECT_EQ(browser.opened().front().absoluteString().find(*page_->accessToken()), std::string::npos)
        << "the token travels encoded";
    EXPECT_EQ(page_->openId(), PimAuthorizer::kOpenId);
    EXPECT_NEAR(page_->expirationDate()->timeIntervalSinceNow(), 3600, 60);
    EXPECT_EQ(page_->loginDict()->count(kSerial), 0u);
    // Removed so that the next kind is the only browser installed.
    browser.remove();
  }
  // One sign-in per browser kind gives three tokens in all.
  EXPECT_EQ(server_->pimAuthorizer().tokens().size(), 3u);
}

// ---- Settings ------------------------------------------------------------------------

TEST(IVLoginViewKitSettingsTest, TheOAuthHostAndTheDefaultRedirectAddress) {
  // The scoped environment restores every variable it touches when the test ends.
  ScopedEnvironment environment;
  environment.unset(PeerHosts::kPeerHostVariable);
  environment.unset(PeerHosts::kPimOAuthHostVariable);
  environment.unset(PimApiSettings::kRedirectURIVariable);
  // With neither host variable set, the default local address is used.
  EXPECT_EQ(PeerHosts::current().pimOAuthBase(), "http://127.0.0.1:18931/oauth2.0/");
  EXPECT_EQ(PimApiSettings::redirectURI(), "auth://www.pim.local");
  environment.set(PeerHosts::kPeerHostVariable, "http://peers.example");
  EXPECT_EQ(PeerHosts::current().pimOAuthBase(), "http://peers.example/oauth2.0/");
  environment.set(PeerHosts::kPimOAuthHostVariable, "https://oauth.pim.example/");
  // A trailing slash on the OAuth host does not double the slash before "oauth2.0/".
  EXPECT_EQ(PeerHosts::current().pimOAuthBase(), "https://oauth.pim.example/oauth2.0/");
  environment.set(PeerHosts::kPimOAuthHostVariable, "https://oauth.pim.example/path");
  // A value with a path is not an origin, so it is ignored and the peer host is used.
  EXPECT_EQ(PeerHosts::current().pimOAuthBase(), "http://peers.example/oauth2.0/") << "no origin: ignored";

  // A bare host and path is kept as given, without a scheme added; a fragment, a query, a space or
  // an empty value falls back to the default address.
  for (const auto& [value, expected] : std::vector<std::pair<std::string, std::string>>{
           {"www.app.example/signed-in", "www.app.example/signed-in"},
           {"auth://www.app.example", "auth://www.app.example"},
           {"www.app.example/#x", "auth://www.pim.local"},
           {"www.app.example/?x", "auth://www.pim.local"},
           {"a b", "auth://www.pim.local"},
           {"", "auth://www.pim.local"}}) {
    environment.set(PimApiSettings::kRedirectURIVariable, value);
    EXPECT_EQ(PimApiSettings::redirectURI(), expected) << value;
  }
}

// ---- Strings ----------------------------------------------------------------------------

TEST(URLExtendTest, TrimEncodeAndParse) {
  // Spaces, tabs, carriage returns and newlines are removed from both ends; all whitespace gives
  // an empty text.
  EXPECT_EQ(URLExtend::trim(" \t\n a b \r\n"), "a b");
  EXPECT_EQ(URLExtend::trim(" \n "), "");
  // Reserved characters and each UTF-8 byte are escaped, existing escapes are kept as they are,
  // and a "%" with no two hex digits after it becomes "%25".
  const std::vector<std::pair<std::string, std::string>> encoded = {
      {"a b&c=d", "a%20b%26c%3Dd"},
      {"a%20b", "a%20b"},  // already escaped: not escaped twice
      {"a%2520b", "a%2520b"},
      {"100%", "100%25"},  // no escape to replace
      {"http://x/?q=1#f", "http%3A%2F%2Fx%2F%3Fq%3D1%23f"},
      {"中", "%E4%B8%AD"},
  };
  for (const auto& [text, expected] : encoded) EXPECT_EQ(URLExtend::stringByEncodeUrl(text), expected) << text;
  // Pairs with no "=", a second "=", or an empty key are dropped, and values are percent-decoded.
  EXPECT_EQ(pairsOf(URLExtend::dictionaryByParseUrlFromSeparator("x?a=1&b=%E4%B8%AD&c&d=1=2&=e", "?")),
            (Pairs{{"a", "1"}, {"b", "中"}}));
  // Text without the separator gives an empty dictionary, not null.
  EXPECT_TRUE(URLExtend::dictionaryByParseUrlFromSeparator("x", "#")->empty());
}

TEST(IVLoginViewKitParseTest, ParseURLParamsKeepsTheTextBeforeAFurtherEquals) {
  // Unlike the URL parser, a second "=" keeps the text before it; a pair with no "=" or with a
  // broken escape is dropped.
  EXPECT_EQ(pairsOf(IVLoginViewKit::parseURLParams("a=1&b=x=y&c&d=%E4%B8%AD&e=%zz")),
            (Pairs{{"a", "1"}, {"b", "x"}, {"d", "中"}}));
  // Empty or absent input gives null rather than an empty dictionary.
  EXPECT_EQ(IVLoginViewKit::parseURLParams(""), nullptr);
  EXPECT_EQ(IVLoginViewKit::parseURLParams(std::nullopt), nullptr);
  auto params = platform::Dictionary::make(true);
  params->setObject(platform::Value("a b"), "k");
  params->setObject(platform::Value("%41"), "j");
  // Values are unescaped and then escaped, so "%41" goes out as "A" and "a b" as "a%20b"; the
  // pairs come out in the order they were set.
  EXPECT_EQ(IVLoginViewKit::generateUrlString("http://h/p", params), "http://h/p?k=a%20b&j=A");
  // Without parameters the base comes back unchanged, with no "?".
  EXPECT_EQ(IVLoginViewKit::generateUrlString("http://h/p", nullptr), "http://h/p");
}

}  // namespace
}  // namespace talvenor::testing
