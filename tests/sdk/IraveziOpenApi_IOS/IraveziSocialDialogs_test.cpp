// The social dialogs as data: the parameters each sends to the page and to
// ZAver, the thresholds, the parameter checks, the bundle page itself and
// how a page's result URL reads.
#include <gtest/gtest.h>

#include "platform/foundation/collections.h"
#include "platform/ui/application.h"
#include "platform/ui/web_view.h"
#include "sdk/IraveziOpenApi_IOS/IraveziSocialDialogs.h"
#include "sdk/PimApi/APIResponse.h"
#include "sdk/PimApi/IVUiKit.h"
#include "sdk/PimApi/PeerHosts.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"
#include "support/scoped_environment.h"

namespace talvenor::testing {
namespace {

namespace social = iravezi_social;
using platform::Dictionary;

// Shared session for every dialog below. Its last value is what the invitation sends as
// encrytoken, and the tests show its first value forms the reply scheme iravezi107364825.
const social::Session kSession{"107364825", "TOKEN", "OPENID", "digest"};

// Joins the keys with commas in the order forEach yields them. The tests compare these strings
// exactly, so they check key order as well as membership. An empty key still adds its own piece,
// as in "a,b,,h,i".
std::string keysOf(const platform::DictionaryRef& dictionary) {
  std::string keys;
  dictionary->forEach([&](const std::string& key, const platform::Value&) { keys += (keys.empty() ? "" : ",") + key; });
  return keys;
}

// For each dialog the test checks the threshold, the page title, both parameter key lists in
// order, and the boundary of showsPage.
TEST(IraveziSocialDialogs, EachDialogsParametersInOrder) {
  struct Case {
    const char* name;
    std::optional<social::Dialog> dialog;
    int threshold;
    const char* title;
    const char* pageKeys;
    const char* commandKeys;
  };
  // The padding and the newline show that text is trimmed: "  Trip \n" becomes "Trip" and "\tsea "
  // becomes "sea".
  const auto story = Dictionary::make({{"title", "  Trip \n"}, {"summary", "\tsea "}, {"url", "http://x"}});
  // Dialogs are built with optional arguments. The cases mix nullopt and empty values to show both
  // give a dialog.
  const Case cases[] = {
      {"story", social::storyDialog(kSession, story, platform::Array::make({"F1", "F2"})), 3, "分享",
       "title,summary,url,source,iface,platform,access_token,keytype,openid,oauth_consumer_key,receiver",
       "title,summary,url,keystr,keytype,hopenid,platform,appid,type,receiver"},
      {"invitation", social::invitationDialog(kSession, " come \n", "http://p", "src"), 4, "应用邀请",
       "iface,platform,oauth_consumer_key,openid,access_token,encrytoken,desc,picurl,source",
       "appid,hopenid,keytype,keystr,platform,desc,picurl,app_custom"},
      {"challenge pk", social::challengeDialog(kSession, "R1", "pk", "http://i", " beat me ", "s"), 4, "发送挑战",
       "iface,platform,oauth_consumer_key,openid,access_token,encrytoken,receiver,type,img,msg,source",
       "appid,hopenid,keytype,keystr,platform,receiver,typeid,picurl,sendmsg,app_custom"},
      {"challenge brag", social::challengeDialog(kSession, "R1", "brag", std::nullopt, std::nullopt, std::nullopt), 4,
       "向TA炫耀", "iface,platform,oauth_consumer_key,openid,access_token,encrytoken,receiver,type,img,msg,source",
       "appid,hopenid,keytype,keystr,platform,receiver,typeid,picurl,sendmsg,app_custom"},
      {"gift request", social::giftDialog(kSession, "R", "E", "S", 1, "request", " t ", " m ", "i", "s"), 4, "请求礼物",
       "iface,platform,oauth_consumer_key,openid,access_token,encrytoken,receiver,type,title,img,msg,source,exclude,"
       "specified,only",
       "appid,hopenid,keytype,keystr,platform,receiver,typeid,title,picurl,sendmsg,app_custom,exclude,specified,only"},
      {"gift freegift", social::giftDialog(kSession, {}, {}, {}, 0, "freegift", {}, {}, {}, {}), 4, "赠送礼物",
       "iface,platform,oauth_consumer_key,openid,access_token,encrytoken,receiver,type,title,img,msg,source,exclude,"
       "specified,only",
       "appid,hopenid,keytype,keystr,platform,receiver,typeid,title,picurl,sendmsg,app_custom,exclude,specified,only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.dialog);
    EXPECT_EQ(c.dialog->threshold, c.threshold);
    EXPECT_EQ(c.dialog->pageTitle, c.title);
    EXPECT_EQ(keysOf(c.dialog->pageParameters), c.pageKeys);
    EXPECT_EQ(keysOf(c.dialog->commandParameters), c.commandKeys);
    // The page is shown only below the threshold. With threshold 4, a value of 3 shows it and 4
    // does not; for the story, 2 shows it and 3 does not.
    EXPECT_TRUE(social::showsPage(*c.dialog, c.threshold - 1));
    EXPECT_FALSE(social::showsPage(*c.dialog, c.threshold));
  }
  // The indexes that follow rely on the order of the cases array: 0 is the story, 1 the
  // invitation, 2 and 3 the two challenges, 4 and 5 the two gifts.
  const auto& storyDialog = *cases[0].dialog;
  EXPECT_EQ(storyDialog.pageParameters->stringForKey("title"), "Trip");
  EXPECT_EQ(storyDialog.pageParameters->stringForKey("summary"), "sea");
  EXPECT_EQ(storyDialog.pageParameters->stringForKey("source"), "4");
  EXPECT_EQ(storyDialog.pageParameters->stringForKey("keytype"), "21");
  // The friend list goes to the page as one comma-joined string. The command keeps it as an array
  // of two.
  EXPECT_EQ(storyDialog.pageParameters->stringForKey("receiver"), "F1,F2");
  EXPECT_EQ(storyDialog.commandParameters->stringForKey("keytype"), "0x80");
  EXPECT_EQ(storyDialog.commandParameters->stringForKey("type"), "21");
  EXPECT_EQ(storyDialog.commandParameters->objectForKey("receiver").asArray()->count(), 2u);
  EXPECT_EQ(cases[1].dialog->pageParameters->stringForKey("desc"), "come");
  EXPECT_EQ(cases[1].dialog->pageParameters->stringForKey("encrytoken"), "digest");
  EXPECT_EQ(cases[2].dialog->commandParameters->stringForKey("typeid"), "53");
  EXPECT_EQ(cases[2].dialog->commandParameters->stringForKey("sendmsg"), "beat me");
  EXPECT_EQ(cases[3].dialog->commandParameters->stringForKey("typeid"), "52");
  // A missing image still has its img key, as the key list above shows, but the value is empty
  // text.
  EXPECT_EQ(cases[3].dialog->pageParameters->stringForKey("img"), "") << "a missing argument is empty text";
  EXPECT_EQ(cases[4].dialog->commandParameters->stringForKey("typeid"), "50");
  EXPECT_EQ(cases[4].dialog->pageParameters->stringForKey("only"), "1");
  EXPECT_EQ(cases[5].dialog->commandParameters->stringForKey("typeid"), "1");
}

// Invalid input gives nullopt rather than a dialog. A challenge needs a non-empty receiver and a
// known type; "PK" and "gift" are refused, while pk, brag, request and freegift pass above. A
// story needs a dictionary whose title is not blank after trimming.
TEST(IraveziSocialDialogs, InvalidParametersGiveNoDialog) {
  EXPECT_FALSE(social::challengeDialog(kSession, "", "pk", {}, {}, {})) << "no receiver";
  EXPECT_FALSE(social::challengeDialog(kSession, std::nullopt, "brag", {}, {}, {}));
  EXPECT_FALSE(social::challengeDialog(kSession, "R", "PK", {}, {}, {})) << "types are case-sensitive";
  EXPECT_FALSE(social::challengeDialog(kSession, "R", std::nullopt, {}, {}, {}));
  EXPECT_FALSE(social::giftDialog(kSession, "R", {}, {}, 0, "gift", {}, {}, {}, {}));
  EXPECT_FALSE(social::giftDialog(kSession, "R", {}, {}, 0, std::nullopt, {}, {}, {}, {}));
  EXPECT_FALSE(social::storyDialog(kSession, Dictionary::make({{"title", " \n\t"}}), nullptr)) << "blank title";
  EXPECT_FALSE(social::storyDialog(kSession, Dictionary::make({{"summary", "s"}}), nullptr)) << "no title";
  EXPECT_FALSE(social::storyDialog(kSession, nullptr, nullptr));
  // Friends are optional. Without them the page receives an empty receiver string, and the command
  // gets no receiver key at all.
  const auto withoutFriends = social::storyDialog(kSession, Dictionary::make({{"title", "t"}}), nullptr);
  ASSERT_TRUE(withoutFriends);
  EXPECT_EQ(withoutFriends->pageParameters->stringForKey("receiver"), "");
  EXPECT_TRUE(withoutFriends->commandParameters->objectForKey("receiver").isAbsent());
}

// Only the reply scheme built from the given app id closes the page, and it matches in any letter
// case. http and https addresses may load. Other schemes neither close the page nor load.
TEST(IraveziSocialDialogs, PageResultsReadOnlyTheReplyScheme) {
  struct Case {
    const char* url;
    bool closes;
    bool mayLoad;
    std::optional<std::string> host;
    // -1 marks a case that should produce no response at all.
    int retCode;  // -1: no response
    int detail;
  };
  // The path picks the outcome. success gives retCode 0 with detail 0, cancel gives 1 with 2, and
  // fail gives 1 with 12. Any other word, or an empty host, closes the page without a response.
  const Case cases[] = {
      {"iravezi107364825://SendStory/success?receiver=F1", true, false, "SendStory", 0, 0},
      {"iravezi107364825://AppChallenge/cancel", true, false, "AppChallenge", 1, 2},
      {"iravezi107364825://AppGiftRequest/fail?msg=x", true, false, "AppGiftRequest", 1, 12},
      {"iravezi107364825://SendStory/other", true, false, "SendStory", -1, 0},
      {"iravezi107364825:///success", true, false, std::nullopt, -1, 0},
      {"IRAVEZI107364825://SendStory/success", true, false, "SendStory", 0, 0},
      {"iravezi999://SendStory/success", false, false, std::nullopt, -1, 0},
      {"https://pages.pim.test/more.html", false, true, std::nullopt, -1, 0},
      {"http://pages.pim.test/", false, true, std::nullopt, -1, 0},
      {"file:///etc/passwd", false, false, std::nullopt, -1, 0},
      {"javascript:alert(1)", false, false, std::nullopt, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const auto url = platform::URL::URLWithString(c.url);
    ASSERT_TRUE(url);
    const social::PageResult result = social::readPageResult(*url, "107364825");
    EXPECT_EQ(result.closesPage, c.closes);
    EXPECT_EQ(result.mayLoad, c.mayLoad);
    EXPECT_EQ(result.host, c.host);
    // A response must exist exactly when the case expects a retCode, and when it does, its JSON
    // must also be present.
    ASSERT_EQ(result.response != nullptr, c.retCode >= 0);
    if (result.response) {
      EXPECT_EQ(result.response->retCode(), c.retCode);
      EXPECT_EQ(result.response->detailRetCode(), c.detail);
      ASSERT_TRUE(result.response->jsonResponse());
    }
  }
  // A cancel answer carries a fixed error message. The one-digit app id shows the reply scheme
  // follows whatever id is passed in.
  const auto cancelled = social::readPageResult(*platform::URL::URLWithString("iravezi1://S/cancel"), "1");
  EXPECT_EQ(cancelled.response->errorMsg(), "用户取消");
}

TEST(IraveziSocialDialogs, OddResultQueriesKeepOnlyWellFormedPieces) {
  // Kept: a, b, the empty key from "=e", h, and i with its empty value. Dropped: c (no "="), d
  // (two "="), f (a broken escape), g (an escape that is not valid UTF-8) and the empty piece
  // between "&&".
  const auto query = social::resultQuery("a=1&b=%E4%BD%A0&c&d=1=2&=e&f=%ZZ&g=%FF&h=x%20y&&i=");
  EXPECT_EQ(keysOf(query), "a,b,,h,i");
  EXPECT_EQ(query->stringForKey("b"), "你");
  EXPECT_EQ(query->stringForKey(""), "e");
  EXPECT_EQ(query->stringForKey("h"), "x y");
  EXPECT_EQ(query->stringForKey("i"), "");
  // With no query at all the result is an empty dictionary, not null.
  EXPECT_EQ(social::resultQuery(std::nullopt)->count(), 0u);
}

// Keeps the reply-scheme addresses a page asks for, which never load.
class ReplyRecorder final : public IVWebViewKitDelegate {
 public:
  // Any URL that does not start with "iravezi" may load. Reply-scheme URLs are recorded and
  // refused, so the page stays open and its next link can still be tapped. The prefix test is
  // case-sensitive.
  std::optional<bool> webViewKitShouldStartLoadWithRequest(IVWebViewKit&, const platform::URLRequest& request,
                                                           platform::WebViewNavigationType) override {
    // A request without a URL gives empty text, which lacks the prefix and so is allowed to load.
    const std::string url = request.url() ? request.url()->absoluteString() : "";
    if (url.rfind("iravezi", 0) != 0) return true;
    asked.push_back(url);
    return false;
  }
  std::vector<std::string> asked;
};

// The bundle page shows the dialog's texts and leads to the reply scheme.
class LocalPageTest : public ::testing::Test {
 protected:
  // For this fixture's lifetime the Pim web host points at the test host, the same host the
  // page-result cases treat as loadable.
  LocalPageTest() {
    platform::Application::reset();
    environment_.set(PeerHosts::kPimWebHostVariable, "http://pages.pim.test");
  }
  ~LocalPageTest() override {
    // Closes any open page without animation before the reset, so no web view outlives the test.
    if (owner_.webViewKit()) owner_.webViewKit()->doCloseWithNotAnimation();
    platform::Application::reset();
  }

  // Opens the page and answers its web view once the page has shown.
  std::shared_ptr<platform::WebView> open(const social::Dialog& dialog) {
    const auto url = social::localPageURL(dialog.pageParameters);
    EXPECT_TRUE(url);
    if (!url) return nullptr;
    EXPECT_TRUE(owner_.popWebViewWnd(*url, dialog.pageTitle, recorder_));
    // The kit and its controller may not exist yet when polling starts, so the lambda looks them
    // up again on every poll.
    auto webView = [&] {
      const auto& kit = owner_.webViewKit();
      return kit && kit->webViewController() ? kit->webViewController()->webview() : nullptr;
    };
    // Waits until the page has finished loading and shows text, so link taps below find their
    // targets.
    EXPECT_TRUE(runUntil([&] { return webView() && !webView()->isLoading() && !webView()->pageText().empty(); }));
    return webView();
  }

  VirtualClock clock_;
  ScopedSandbox sandbox_;
  ScopedEnvironment environment_;
  IVUiKit owner_{"107364825"};
  std::shared_ptr<ReplyRecorder> recorder_ = std::make_shared<ReplyRecorder>();
  // asked refers into the recorder. Members initialise in declaration order, so recorder_ must
  // stay declared above it.
  std::vector<std::string>& asked = recorder_->asked;
};

TEST_F(LocalPageTest, ShowsTheDialogAndLeadsToItsResults) {
  // The comma between the two receivers appears escaped as %2C in the reply URL. The markup in the
  // message must come out as escaped text.
  const auto challenge = *social::challengeDialog(kSession, "R1,R2", "pk", {}, "<b>beat</b> me", {});
  auto webView = open(challenge);
  ASSERT_TRUE(webView);
  EXPECT_NE(webView->pageText().find("发送挑战"), std::string::npos);
  EXPECT_NE(webView->pageBodyHTML().find("&lt;b&gt;beat&lt;/b&gt; me"), std::string::npos)
      << "texts are shown, never run as markup";
  // Tapping the send link yields the success URL carrying the receivers. Because the recorder
  // refuses that load, the page is still open for the cancel tap.
  ASSERT_TRUE(webView->tapLinkWithText("发送"));
  ASSERT_TRUE(runUntil([&] { return asked.size() == 1; }));
  EXPECT_EQ(asked[0], "iravezi107364825://AppChallenge/success?receiver=R1%2CR2");
  ASSERT_TRUE(webView->tapLinkWithText("取消"));
  ASSERT_TRUE(runUntil([&] { return asked.size() == 2; }));
  EXPECT_EQ(asked[1], "iravezi107364825://AppChallenge/cancel");

  // Without the session the page can only fail.
  social::Session signedOut = kSession;
  // With the access token cleared, the page sends fail with the message "no session" instead of
  // success.
  signedOut.accessToken.clear();
  webView = open(social::invitationDialog(signedOut, "come", {}, {}));
  ASSERT_TRUE(webView);
  EXPECT_NE(webView->pageText().find("come"), std::string::npos);
  ASSERT_TRUE(webView->tapLinkWithText("发送"));
  ASSERT_TRUE(runUntil([&] { return asked.size() == 3; }));
  EXPECT_EQ(asked[2], "iravezi107364825://AppInvitation/fail?msg=no%20session");
}

}  // namespace
}  // namespace talvenor::testing
