// The Iravezi Chirp SDK's authorization state: every authorize request
// sends a fresh random state, and a redirect is taken only when it brings
// that state back, once, at the redirect address itself; a page that
// forges the redirect signs no one in.
#include <gtest/gtest.h>

#include <set>

#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "sdk/social/OpenSdkBase.h"
#include "sdk/social/OpenSdkOauth.h"
#include "oauth_redirect_watch.h"
#include "redirect_lookalikes.h"
#include "web_login_fixture.h"

namespace talvenor {
namespace {

// Checks the OAuth object's authorization state. Every authorize request must draw a new
// 32-character lowercase hex value and put it in the authorize URL. handleRedirectURL must take a
// token only when the reply arrives at the configured redirect address carrying exactly that
// pending value, and must then clear the value so a replay finds nothing to match. The fixture
// sets the redirect before each test. The last test drives the fixture's web view and server,
// whose page must echo the state on both of its answers.
constexpr const char* kRedirect = "https://app.example.test/iravezi/";

class OpenSdkOauthStateTest : public testing::WebLoginTest {
 protected:
  void SetUp() override {
    WebLoginTest::SetUp();
    // Set after the base SetUp so the environment it prepares already exists; objects created
    // without setRedirectURI then use this address, as the second test relies on.
    environment_.set(OpenSdkBase::kRedirectUriVariable, kRedirect);
  }
};

TEST_F(OpenSdkOauthStateTest, EachAuthorizationSendsAFreshState) {
  auto oauth = OpenSdkOauth::initAppKey(OpenSdkBase::getAppKey(), OpenSdkBase::getAppSecret());
  // Before any authorize request the state is empty, so nothing can match it yet.
  EXPECT_TRUE(oauth->state().empty());
  std::set<std::string> states;
  auto webView = platform::WebView::create(window_->bounds());
  for (int i = 0; i < 3; ++i) {
    oauth->doWebViewAuthorize(webView);
    const std::string state = oauth->state();
    ASSERT_EQ(state.size(), 32u) << state;
    // Only digits and lowercase a to f are allowed; an uppercase or other character fails here.
    EXPECT_EQ(state.find_first_not_of("0123456789abcdef"), std::string::npos) << state;
    states.insert(state);
    // The value must appear as a query parameter of the URL built for the request just made, not
    // merely be stored.
    EXPECT_NE(oauth->authorizeURL(true).find("&state=" + state), std::string::npos);
  }
  // doSafariAuthorize(false) succeeds only with multitasking on (see the browser-flow test), so it
  // is enabled before the fourth request.
  platform::Device::currentDevice().setMultitaskingSupported(true);
  ASSERT_TRUE(oauth->doSafariAuthorize(false));
  states.insert(oauth->state());
  // Three web-view requests plus one browser request give four distinct values; any reuse shrinks
  // the set below 4.
  EXPECT_EQ(states.size(), 4u);
  const auto opened = platform::Application::sharedApplication()->openedURLs();
  ASSERT_FALSE(opened.empty());
  // The browser flow hands its URL to the application, and the last URL opened must carry the
  // state current after that call.
  EXPECT_NE(opened.back().absoluteString().find("&state=" + oauth->state()), std::string::npos);
}

TEST_F(OpenSdkOauthStateTest, OnlyARedirectWithThePendingStateIsTaken) {
  auto oauth = OpenSdkOauth::initAppKey(OpenSdkBase::getAppKey(), OpenSdkBase::getAppSecret());
  const std::string forged = std::string(kRedirect) + "#access_token=FORGED&openid=CHOSEN&expires_in=604800";
  // Nothing pending: no redirect is taken.
  EXPECT_TRUE(oauth->handleRedirectURL(forged + "&state=anything"));
  EXPECT_FALSE(oauth->accessToken());

  auto webView = platform::WebView::create(window_->bounds());
  oauth->doWebViewAuthorize(webView);
  const std::string state = oauth->state();
  struct Case {
    const char* label;
    std::string url;
  };
  // Each URL is close to a genuine reply: state missing, different, empty, one character too long,
  // or under another name; the last is the refusal form that would otherwise raise an alert.
  const Case refused[] = {
      {"no state", forged},
      {"another state", forged + "&state=test"},
      {"an empty state", forged + "&state="},
      {"a longer state", forged + "&state=" + state + "0"},
      {"the state under another name", forged + "&xstate=" + state},
      {"a refusal without the state", std::string(kRedirect) + "?checkType=error&code=101"},
  };
  const std::size_t alertsBefore = shownMessages().size();
  for (const Case& c : refused) {
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(oauth->handleRedirectURL(c.url)) << "the redirect address is never loaded";
    EXPECT_FALSE(oauth->accessToken());
    EXPECT_FALSE(oauth->openid());
    // A refused reply must leave the pending value in place, so the genuine reply below still
    // succeeds.
    EXPECT_EQ(oauth->state(), state) << "the pending authorization still waits";
  }
  // Lets any queued alert appear before counting, so a late refusal message would still be caught.
  ASSERT_TRUE(testing::settleMainQueue());
  EXPECT_EQ(shownMessages().size(), alertsBefore) << "no refusal shown for a reply not asked for";

  // Here the state sits in the middle of the fragment, so matching cannot assume it comes last.
  EXPECT_TRUE(oauth->handleRedirectURL(std::string(kRedirect) + "#access_token=T&openid=O&state=" + state +
                                       "&expires_in=604800"));
  EXPECT_EQ(oauth->accessToken(), "T");
  EXPECT_EQ(oauth->openid(), "O");
  // Success clears the pending value; this is what makes the replay below fail.
  EXPECT_TRUE(oauth->state().empty());
  // The same reply again is not taken a second time.
  EXPECT_TRUE(oauth->handleRedirectURL(forged + "&state=" + state));
  // The forged token with the old state changes nothing: the open id from the first reply stays.
  EXPECT_EQ(oauth->openid(), "O");
}

// A page whose address only begins like the redirect address is not the
// redirect, even with the pending state: it loads, and signs no one in.
TEST_F(OpenSdkOauthStateTest, OnlyTheRedirectAddressItselfIsTheRedirectNotAPageThatBeginsLikeIt) {
  auto webView = platform::WebView::create(window_->bounds());
  // Two redirect settings, one with a path and trailing slash and one bare origin, since a prefix
  // match behaves differently on each.
  for (const std::string redirect : {kRedirect, "https://app.example.test"}) {
    for (const auto& variant : testing::redirectVariants(redirect)) {
      SCOPED_TRACE(variant.name + ": " + variant.address);
      // A fresh object per variant, so an answered state from one variant cannot affect the next.
      auto oauth = OpenSdkOauth::initAppKey(OpenSdkBase::getAppKey(), OpenSdkBase::getAppSecret());
      oauth->setRedirectURI(redirect);
      oauth->doWebViewAuthorize(webView);
      const std::string state = oauth->state();
      // The return value must equal isRedirect: true only for the redirect address itself, false
      // for a page that merely begins like it and should load.
      EXPECT_EQ(oauth->handleRedirectURL(variant.address + "#access_token=T&openid=O&state=" + state +
                                         "&expires_in=604800"),
                variant.isRedirect);
      EXPECT_EQ(oauth->accessToken().has_value(), variant.isRedirect);
      EXPECT_EQ(oauth->state().empty(), variant.isRedirect) << "whether the authorization was answered";
    }
  }
}

// The stand-in's page brings the state back on both of its answers.
TEST_F(OpenSdkOauthStateTest, TheStandInsPageAnswersWithTheState) {
  // Both answers must carry the state back, since a refusal is matched against it too.
  for (const char* link : {"Approve", "Deny"}) {
    SCOPED_TRACE(link);
    // Named references rather than a structured binding: lambdas below use them.
    const WebAuthorization started = startWebAuthorization(*window_);
    const auto& oauth = started.oauth;
    const auto& webView = started.webView;
    const auto& watch = started.watch;
    const std::string state = oauth->state();
    const std::size_t alertsBefore = shownMessages().size();
    // Retried until the page has loaded and the link exists; tapLinkWithText reports whether it
    // found one.
    ASSERT_TRUE(testing::runUntil([&] { return webView->tapLinkWithText(link); }));
    ASSERT_TRUE(testing::runUntil([&] { return watch->answered; }));
    const auto page = server_->requests().to("/cgi-bin/oauth2/authorize");
    ASSERT_FALSE(page.empty());
    // The last request to the authorize path is the one the tap sent, and it must carry the value
    // the SDK issued.
    EXPECT_EQ(page.back().field("state"), state);
    if (std::string(link) == "Approve") {
      EXPECT_TRUE(oauth->accessToken());
      EXPECT_EQ(oauth->openid(), "0C9A3E5B71D24F68A0B1C2D3E4F50617");
    } else {
      // A denial shows its refusal message asynchronously, so the test waits for the count to
      // grow.
      ASSERT_TRUE(testing::runUntil([&] { return shownMessages().size() > alertsBefore; }));
      EXPECT_FALSE(oauth->accessToken());
    }
    // Removed so the next iteration starts with a new web view and no leftover page.
    webView->removeFromSuperview();
  }
}

}  // namespace
}  // namespace talvenor
