// Pages the Pim script opens through the sign-in client: only web pages,
// shown and closed on a later turn, their navigations decided by the
// script.
#include <gtest/gtest.h>

#include "iravezi_oauth_fixture.h"
#include "sdk/PimApi/IVUiKit.h"

namespace talvenor::testing {
namespace {

// Checks the web pages the script opens through `oauth.openNativeWebView`. `page()` fetches the
// web view kit from the client's UI kit, and `pageShown()` tells whether that kit has a window.
// The first test checks which URLs are taken, and that showing and closing a page both happen only
// once the loop turns. The second test installs a script callback that judges each navigation,
// asks the client about link clicks, and lets a network error close the page.
class IraveziOAuthPagesTest : public IraveziOAuthTest {
 protected:
  // Yields null while the client has no UI kit, so callers can poll before any page exists.
  std::shared_ptr<IVWebViewKit> page() const {
    return client_->ivJSUiKit() ? client_->ivJSUiKit()->webViewKit() : nullptr;
  }
  // A kit without a window counts as not shown; both waits below poll this for opening and for
  // closing.
  bool pageShown() const { return page() && page()->window(); }
};

TEST_F(IraveziOAuthPagesTest, OnlyWebPagesOpenAndOnALaterTurn) {
  struct Case {
    std::string call;
    const char* answer;
  };
  const std::string origin = server_->origin();
  // A custom scheme, a file URL, a script URL, an empty string and a missing argument all answer
  // "false"; only the test server's page answers "true" and opens a page titled "Help".
  const Case cases[] = {
      {"oauth.openNativeWebView('mpim://share', 'T')", "false"},
      {"oauth.openNativeWebView('file:///etc/passwd', 'T')", "false"},
      {"oauth.openNativeWebView('javascript:alert(1)', 'T')", "false"},
      {"oauth.openNativeWebView('', 'T')", "false"},
      {"oauth.openNativeWebView()", "false"},
      {"oauth.openNativeWebView('" + origin + "/index.html', 'Help')", "true"},
  };
  // `String(...)` turns the script's return value into text, so booleans compare as
  // "true"/"false"; a failure prints the call that gave the wrong answer.
  for (const Case& c : cases) EXPECT_EQ(run("String(" + c.call + ")"), c.answer) << c.call;
  // Right after the script calls return, no page has appeared yet.
  EXPECT_FALSE(pageShown()) << "not inside the script's call";
  ASSERT_TRUE(runUntil([&] { return pageShown(); }));
  EXPECT_EQ(page()->webTitle(), "Help");

  // Closing is asked for here, but the page stays up until the loop turns.
  run("oauth.closeNativeWebView()");
  EXPECT_TRUE(pageShown()) << "closed on a later turn";
  EXPECT_TRUE(runUntil([&] { return !pageShown(); }));
}

TEST_F(IraveziOAuthPagesTest, TheScriptDecidesThePagesNavigations) {
  run("appUtils = { nativeWebViewCallback: function (url) { appUtils.seen = url;"
      " return url.indexOf('allowed') >= 0 ? 'true' : 'false'; } };");
  // This open must be taken before any navigation can be asked about; the kit is fetched only
  // after the page shows.
  ASSERT_EQ(run("String(oauth.openNativeWebView('" + server_->origin() + "/index.html', 'T'))"), "true");
  ASSERT_TRUE(runUntil([&] { return pageShown(); }));
  auto kit = page();
  // `ask` sends a link click on the shown kit to the client and returns its optional answer, which
  // is the script callback's "true" or "false" read as a boolean.
  auto ask = [&](const std::string& url) {
    return client_->webViewKitShouldStartLoadWithRequest(*kit, platform::URLRequest(platform::URL::URLWithString(url)),
                                                         platform::WebViewNavigationType::LinkClicked);
  };
  EXPECT_EQ(ask("https://pim.example/allowed"), true);
  EXPECT_EQ(ask("https://pim.example/other"), false);
  // The apostrophe goes into the URL to show that the script receives it whole; the callback
  // recorded exactly this text.
  EXPECT_EQ(ask("https://pim.example/it's"), false);
  EXPECT_EQ(run("appUtils.seen"), "https://pim.example/it's") << "the URL reaches the script as data";
  // The client did not open this kit, so it gives no answer (`nullopt`) and leaves the navigation
  // to the caller.
  IVWebViewKit other("https://x.test/", "", {});
  EXPECT_EQ(client_->webViewKitShouldStartLoadWithRequest(other, platform::URLRequest(platform::URL::URLWithString(
                                                                     "https://x.test/")),
                                                          platform::WebViewNavigationType::LinkClicked),
            std::nullopt);

  // A network error on the page closes it.
  client_->webViewKitDidLoadWithNetworkError(*kit, platform::Error::make("NSURLErrorDomain", -1009));
  // Closing after the error also waits for a later turn, hence the poll.
  EXPECT_TRUE(runUntil([&] { return !pageShown(); }));
}

}  // namespace
}  // namespace talvenor::testing
