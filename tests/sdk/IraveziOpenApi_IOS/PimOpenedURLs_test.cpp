// URLs opened into the application while a Pim sign-in waits, through the
// application's entry (OpenApi) and the real sign-in client with its script
// package: a URL is handled once and no route calls back into the reader
// that called it; URLs with missing, extra or escaped path parts fail
// without touching the waiting sign-on; a browser sign-in's reply counts
// only with the sign-in's own serial, which nobody can guess.
#include <gtest/gtest.h>

#include "peerapps/web_browser.h"
#include "peers/pim_authorizer.h"
#include "pim_peer_sign_in_fixture.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuthText.h"

namespace talvenor::testing {
namespace {

using peers::PimAuthorizer;

class PimOpenedURLsTest : public PimPeerSignInTest {
 protected:
  static bool open(const std::string& text) {
    const auto url = platform::URL::URLWithString(text);
    return url && IraveziOAuth::HandleOpenURL(*url);
  }
  // The native calls the hidden page's scripts made, by route name.
  std::size_t nativeCallsTo(const std::string& route) const {
    std::size_t calls = 0;
    for (const std::string& line : client_->webView()->scriptConsole()) {
      calls += line.rfind("[API]", 0) == 0 && line.find("/" + route + "?") != std::string::npos ? 1 : 0;
    }
    return calls;
  }
};

TEST_F(PimOpenedURLsTest, BrokenAnswerURLsFailOnceAndLeaveTheWaitingSignOn) {
  const std::string scheme = std::string("iravezi") + kAppId;
  // A sign-on through the Pim application waits for its answer.
  ASSERT_TRUE(pim_.installVersion(3));
  ASSERT_TRUE(client_->authorize({"get_user_info"}, false));
  ASSERT_TRUE(runUntil([&] { return pim_.pendingSignOn().has_value(); }));

  struct Case {
    const char* label;
    std::string url;
  };
  const Case cases[] = {
      {"a path of one part", scheme + "://zvapp/only"},
      {"a path of one part with a query", scheme + "://zvapp/only?generalpastboard=1"},
      {"no path", scheme + "://zvapp"},
      {"a bare slash", scheme + "://zvapp/"},
      {"an extra part", scheme + "://zvapp/oauth/0/more?generalpastboard=1"},
      {"an escaped slash joining two parts", scheme + "://zvapp/oauth%2F0?generalpastboard=1"},
      {"a part that does not unescape", scheme + "://zvapp/oauth/%E0%A4?generalpastboard=1"},
      {"path parameters", scheme + "://zvapp/oauth/0;x?generalpastboard=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::size_t readsBefore = nativeCallsTo("jsCallHandleOpenUrlByOpenApi");
    EXPECT_FALSE(open(c.url));
    // The URL reached the script at most once, and the script's call to
    // the reader ended there: nothing went round again.
    EXPECT_LE(nativeCallsTo("jsCallHandleOpenUrlByOpenApi"), readsBefore + 1);
    EXPECT_TRUE(delegate_->log.empty());
    EXPECT_TRUE(pim_.pendingSignOn().has_value());
  }
  EXPECT_TRUE(scriptErrors().empty()) << scriptErrors().front();

  // The waiting sign-on was left for its own answer.
  std::string error;
  ASSERT_TRUE(pim_.answerSignOn(true, &error)) << error;
  ASSERT_TRUE(waitForLog("did login"));
}

// Reading an answer from the script side never hands the URL back to the
// client, whose handling is the very script that asked.
TEST_F(PimOpenedURLsTest, TheScriptSidesReaderDoesNotHandTheURLBack) {
  const std::string url = std::string("iravezi") + kAppId + "://zvapp/only";
  EXPECT_EQ(run("oauth.jsCallHandleOpenUrlByOpenApi(JSON.stringify({urlStr: '" + IraveziOAuthText::urlencode(url) +
                "'}))"),
            "NO");
  EXPECT_EQ(nativeCallsTo("jsCallHandleOpenUrlByOpenApi"), 1u);
  EXPECT_FALSE(OpenApi::processMessageCallByOAuth(url, client_));
  EXPECT_EQ(nativeCallsTo("jsCallHandleOpenUrlByOpenApi"), 1u);
}

// A browser sign-in waits for its reply; other applications guess at it.
TEST_F(PimOpenedURLsTest, OnlyTheSignInsOwnSerialCompletesABrowserSignIn) {
  peerapps::WebBrowser browser(peerapps::WebBrowser::Kind::kSystemBrowser);
  browser.install();
  server_->pimAuthorizer().setCase(PimAuthorizer::Case::kBrowser);
  ASSERT_TRUE(client_->authorize({"get_user_info"}, false));
  ASSERT_TRUE(runUntil([&] { return signInPage() != nullptr; }));
  const auto kit = client_->loginViewKit();
  ASSERT_TRUE(signInPage()->tapLinkWithText("浏览器"));
  ASSERT_TRUE(runUntil([&] { return kit->loginDict() && !kit->loginDict()->empty(); }));
  ASSERT_EQ(kit->loginDict()->size(), 1u);
  const std::string serial = kit->loginDict()->begin()->first;
  EXPECT_EQ(serial.size(), 32u);

  // Before the browser's reply comes, replies of the guessers: each names
  // an open id of its choosing with a token any key decodes. Small numbers
  // (a sequence), empty, huge and non-numeric serials, near misses.
  const std::string base = kit->getOwnBaseUrl() + "#access_token=0a0b0c0d&openid=FORGED&expires_in=3600&serial=";
  std::vector<std::string> guesses = {"", "-1", "ninety", "%20", std::string(4096, '7'), serial.substr(0, 31),
                                      serial + "0"};
  for (int number = 0; number <= 20; ++number) guesses.push_back(std::to_string(number));
  for (const std::string& guess : guesses) {
    SCOPED_TRACE(guess.substr(0, 40));
    open(base + guess);
    EXPECT_TRUE(delegate_->log.empty());
    EXPECT_EQ(kit->loginDict()->count(serial), 1u) << "the pending sign-in is not used up";
  }
  ASSERT_TRUE(waitForLog("did login"));
  EXPECT_EQ(delegate_->log, Log{"did login"});
  EXPECT_EQ(client_->openId(), PimAuthorizer::kOpenId);
  EXPECT_EQ(client_->accessToken(), server_->pimAuthorizer().tokens().back());
  browser.remove();
}

}  // namespace
}  // namespace talvenor::testing
