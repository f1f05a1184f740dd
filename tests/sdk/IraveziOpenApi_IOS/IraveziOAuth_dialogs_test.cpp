// The social dialogs through the client: below each ZAver threshold the
// bundle page with its title, from it the command with its fields; the
// refusals and parameter alerts; the page's results as responses; and a
// story end to end through the simulated ZAver application.
#include <gtest/gtest.h>

#include "iravezi_oauth_api_fixture.h"
#include "peerapps/zaver_application.h"
#include "sdk/PimApi/IVUiKit.h"

namespace talvenor::testing {
namespace {

using platform::Dictionary;

// Adds a simulated peer application to the signed-in API fixture. The installed version decides
// whether a dialog opens the in-client web page or goes to that application as a sign-on command.
// The helpers read the page, its address query and the front alert.
class IraveziOAuthDialogsTest : public IraveziOAuthApiTest {
 protected:
  // Closes any page still open, without animation, before the base teardown, so a page left by a
  // failed assertion does not outlive the case's client.
  void TearDown() override {
    if (client_ && client_->ivUiKit() && client_->ivUiKit()->webViewKit()) {
      client_->ivUiKit()->webViewKit()->doCloseWithNotAnimation();
    }
    IraveziOAuthApiTest::TearDown();
  }
  // ZAver at `version` (none for 0).
  void zaverAt(int version) {
    // Removing first gives every call a known start. Version 0 leaves the application absent, so
    // any dialog that is accepted takes the page route.
    zaver_.remove();
    if (version > 0) {
      ASSERT_TRUE(zaver_.installVersion(version));
    }
  }
  // Null when the UI kit or its web-view kit is absent, so callers can assert on the result before
  // dereferencing it.
  std::shared_ptr<IVWebViewKit> page() {
    return client_->ivUiKit() ? client_->ivUiKit()->webViewKit() : nullptr;
  }
  std::shared_ptr<platform::WebView> pageView() {
    auto kit = page();
    return kit && kit->webViewController() ? kit->webViewController()->webview() : nullptr;
  }
  bool pageShown() {
    // Waits until the web view exists, has finished loading and shows some text. Returns false if
    // runUntil gives up first.
    return runUntil([&] { return pageView() && !pageView()->isLoading() && !pageView()->pageText().empty(); });
  }
  // The query of the page's address as the kit holds it.
  platform::DictionaryRef pageQuery() {
    // Null when the kit's address does not parse. Otherwise its query is turned into a dictionary
    // by iravezi_social::resultQuery.
    const auto url = platform::URL::URLWithString(page()->requestUrl());
    return url ? iravezi_social::resultQuery(url->query()) : nullptr;
  }
  // The front alert's title and message, "" for none; it is dismissed.
  std::string takeAlert() {
    const auto prompt = alerts().front();
    // front() yields null when no alert waits, and that is reported as "".
    if (!prompt) return "";
    // Joined as title, message and first button title with " | " between them. For example, title
    // T, message M and button OK give "T | M | OK".
    const std::string said = prompt->promptTitle() + " | " + prompt->promptMessage() + " | " +
                             prompt->promptButtonTitles().front();
    // Pressing button 0 dismisses the alert, so the next call sees the next alert.
    prompt->pressButtonAtIndex(0);
    return said;
  }
  bool navigate(const std::string& url) {
    // Returns the client's shouldStartLoad decision for the page as if it navigated to the URL.
    // True means the web view would load it.
    return client_->socialPageShouldStartLoad(*page(), platform::URLRequest(platform::URL::URLWithString(url)));
  }

  // Installed or removed by zaverAt; it records the sign-on request it receives and answers it.
  peerapps::ZAverApplication zaver_;
};

// Each case runs twice, one version apart. For example, the invitation with threshold 4 opens the
// titled page at version 3 and sends the command "AppInvitation" to the application at version 4.
TEST_F(IraveziOAuthDialogsTest, BelowTheThresholdThePageAtItTheCommand) {
  signIn();
  struct Case {
    const char* name;
    std::function<bool(IraveziOAuth&)> send;
    int threshold;
    const char* title;
    const char* command;
    const char* typeId;  // nullptr: none
  };
  // All five share threshold 4. typeId separates challenge pk (53) from brag (52), and gift
  // request (50) from freegift (1). The invitation has none and is expected as an empty typeid.
  const Case cases[] = {
      {"invitation", [](auto& c) { return c.sendAppInvitationWithDescription(" come ", "http://p", "s"); }, 4,
       "应用邀请", "AppInvitation", nullptr},
      {"challenge pk", [](auto& c) { return c.sendChallenge("R1", "pk", "http://i", "beat", "s"); }, 4, "发送挑战",
       "AppChallenge", "53"},
      {"challenge brag", [](auto& c) { return c.sendChallenge("R1", "brag", {}, {}, {}); }, 4, "向TA炫耀",
       "AppChallenge", "52"},
      {"gift request", [](auto& c) { return c.sendGiftRequest("R", {}, {}, 0, "request", "t", "m", {}, {}); }, 4,
       "请求礼物", "AppGiftRequest", "50"},
      {"gift freegift", [](auto& c) { return c.sendGiftRequest("R", "E", "S", 1, "freegift", {}, {}, {}, {}); }, 4,
       "赠送礼物", "AppGiftRequest", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One below the threshold: the page route.
    zaverAt(c.threshold - 1);
    ASSERT_TRUE(c.send(*client_));
    ASSERT_TRUE(page());
    EXPECT_EQ(page()->webTitle(), c.title);
    ASSERT_TRUE(pageShown());
    EXPECT_NE(pageView()->pageText().find(c.title), std::string::npos);
    // The query carries the command under iface, plus the token, the app id and the client's
    // encrypted token.
    const auto query = pageQuery();
    EXPECT_EQ(query->stringForKey("iface"), c.command);
    EXPECT_EQ(query->stringForKey("access_token"), kToken);
    EXPECT_EQ(query->stringForKey("oauth_consumer_key"), kAppId);
    EXPECT_EQ(query->stringForKey("encrytoken"), client_->localEncrytedToken());
    // Closed so the next send starts with no page.
    page()->doCloseWithNotAnimation();

    // At the threshold: the command route.
    zaverAt(c.threshold);
    ASSERT_TRUE(c.send(*client_));
    // The command reaches the application asynchronously, so the test waits for the pending
    // sign-on request.
    ASSERT_TRUE(runUntil([&] { return zaver_.pendingSignOn().has_value(); }));
    EXPECT_EQ(zaver_.pendingSignOn()->command, c.command);
    const auto payload = peerapps::SignOnAnswerer::payloadOf(*zaver_.pendingSignOn());
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->stringForKey("appid"), kAppId);
    EXPECT_EQ(payload->stringForKey("hopenid"), kOpenId);
    EXPECT_EQ(payload->stringForKey("keystr"), kToken);
    EXPECT_EQ(payload->stringForKey("keytype"), "0x80");
    EXPECT_EQ(payload->stringForKey("typeid"), c.typeId ? c.typeId : "");
    std::string error;
    // A successful answer must come back to the delegate as responseDidReceived with the command
    // name and ret 0 detail 0.
    ASSERT_TRUE(zaver_.answer(true, &error)) << error;
    ASSERT_TRUE(waitToHear(std::string("responseDidReceived ") + c.command + " ret 0 detail 0"));
  }
}

// Before sign-in, every send returns false with neither a page nor an alert. After sign-in, bad
// parameters return false with an alert that quotes the failed check.
TEST_F(IraveziOAuthDialogsTest, RefusalsAndParameterAlerts) {
  zaverAt(0);
  EXPECT_FALSE(client_->sendAppInvitationWithDescription("d", {}, {})) << "no session";
  EXPECT_FALSE(client_->sendChallenge("R", "pk", {}, {}, {}));
  EXPECT_FALSE(client_->sendStory(Dictionary::make({{"title", "t"}}), nullptr));
  EXPECT_FALSE(page());
  // The missing session is refused without any alert.
  EXPECT_EQ(takeAlert(), "");
  signIn();
  struct Case {
    const char* name;
    std::function<bool(IraveziOAuth&)> send;
    const char* alert;
  };
  // An empty receiver or a type other than pk/brag fails the challenge, and a type other than
  // request/freegift fails the gift. Each method has its own fixed alert text.
  const Case cases[] = {
      {"challenge without receiver", [](auto& c) { return c.sendChallenge("", "pk", {}, {}, {}); },
       "挑战炫耀 | 参数错误: (receiver.length > 0 && ([type isEqualToString:@\"pk\"] || [type isEqualToString:@\"brag\"])) | OK"},
      {"challenge of another type", [](auto& c) { return c.sendChallenge("R", "duel", {}, {}, {}); },
       "挑战炫耀 | 参数错误: (receiver.length > 0 && ([type isEqualToString:@\"pk\"] || [type isEqualToString:@\"brag\"])) | OK"},
      {"gift of another type", [](auto& c) { return c.sendGiftRequest("R", {}, {}, 0, "gift", {}, {}, {}, {}); },
       "请求/赠送礼物 | 参数错误: (([type isEqualToString:@\"request\"] || [type isEqualToString:@\"freegift\"])) | OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.send(*client_));
    // takeAlert dismisses the alert, so each case sees only its own.
    EXPECT_EQ(takeAlert(), c.alert);
    EXPECT_FALSE(page());
  }
}

TEST_F(IraveziOAuthDialogsTest, PageResultsBecomeResponses) {
  signIn();
  // Version 0 makes the challenge open the page.
  zaverAt(0);
  ASSERT_TRUE(client_->sendChallenge("R1", "pk", {}, "m", {}));
  ASSERT_TRUE(pageShown());
  // The page's own send link.
  ASSERT_TRUE(pageView()->tapLinkWithText("发送"));
  ASSERT_TRUE(waitToHear("responseDidReceived AppChallenge ret 0 detail 0"));
  EXPECT_EQ(api_->last->jsonResponse()->stringForKey("receiver"), "R1");
  EXPECT_TRUE(runUntil([&] { return !page()->window(); })) << "the result closes the page";

  struct Case {
    const char* url;
    bool loads;
    const char* heard;  // "" for nothing
  };
  // Result addresses use the reply scheme "iravezi" followed by the app id. The host names the
  // command and the path names the outcome.
  const std::string reply = std::string("iravezi") + kAppId + "://";
  // /cancel gives ret 1 detail 2 and /fail gives ret 1 detail 12. An unknown path gives nothing.
  // None of the three loads.
  const Case cases[] = {
      {"/cancel", false, "responseDidReceived AppChallenge ret 1 detail 2"},
      {"/fail", false, "responseDidReceived AppChallenge ret 1 detail 12"},
      {"/elsewhere", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    api_->log.clear();
    ASSERT_TRUE(client_->sendChallenge("R1", "pk", {}, {}, {}));
    // The appended query "a=1&b" shows its pairs carried into the response: the JSON gets a = "1".
    EXPECT_EQ(navigate(reply + "AppChallenge" + c.url + "?a=1&b"), c.loads);
    if (*c.heard) {
      EXPECT_EQ(api_->log, Log{c.heard});
      EXPECT_EQ(api_->last->jsonResponse()->stringForKey("a"), "1");
    } else {
      EXPECT_TRUE(api_->log.empty());
    }
  }
  api_->log.clear();
  // A SendStory host is routed to sendStoryResponse, not responseDidReceived.
  EXPECT_FALSE(navigate(reply + "SendStory/cancel"));
  EXPECT_EQ(api_->log, Log{"sendStoryResponse ret 1 detail 2"}) << "a story's result goes to its own method";
  EXPECT_FALSE(navigate(reply + "/success")) << "no host: closed, nothing more";
  // An ordinary https page may load. Other schemes, such as another application's scheme or file:,
  // are refused.
  EXPECT_TRUE(navigate("https://pages.pim.test/more.html"));
  EXPECT_FALSE(navigate("mpimapi://share?x=1")) << "another application's scheme does not load";
  EXPECT_FALSE(navigate("file:///etc/hosts"));
}

// A story at version 5 goes to the application as command "1" and posts a report. At version 2 it
// shows the page. A blank title is refused with an alert.
TEST_F(IraveziOAuthDialogsTest, AStoryThroughTheZAverApplication) {
  signIn();
  zaverAt(5);
  const auto story = Dictionary::make({{"title", " Trip \n"}, {"summary", " sea"}, {"url", "http://x"}});
  // Two friend ids, so the payload's receiver array has two entries.
  ASSERT_TRUE(client_->sendStory(story, platform::Array::make({"F1", "F2"})));
  ASSERT_TRUE(runUntil([&] { return zaver_.pendingSignOn().has_value(); }));
  EXPECT_EQ(zaver_.pendingSignOn()->command, "1");
  const auto payload = peerapps::SignOnAnswerer::payloadOf(*zaver_.pendingSignOn());
  ASSERT_TRUE(payload);
  // Surrounding whitespace is trimmed: " Trip \n" becomes "Trip" and " sea" becomes "sea".
  EXPECT_EQ(payload->stringForKey("title"), "Trip");
  EXPECT_EQ(payload->stringForKey("summary"), "sea");
  EXPECT_EQ(payload->stringForKey("type"), "21");
  EXPECT_EQ(payload->objectForKey("receiver").asArray()->count(), 2u);
  // Sent to friends: the timed report 10784.
  ASSERT_TRUE(runUntil([&] {
    // Reports are posted asynchronously, so every /report/report request is scanned until one has
    // nValue 10784 and an elt field.
    for (const auto& report : server_->requests().to("/report/report")) {
      if (report.field("nValue") == std::optional<std::string>("10784") && report.field("elt")) return true;
    }
    return false;
  }));
  std::string error;
  ASSERT_TRUE(zaver_.answer(true, &error)) << error;
  ASSERT_TRUE(waitToHear("sendStoryResponse ret 0 detail 0"));

  // Below version 3 the page shows it.
  zaverAt(2);
  ASSERT_TRUE(client_->sendStory(Dictionary::make({{"title", "Home"}}), nullptr));
  ASSERT_TRUE(page());
  EXPECT_EQ(page()->webTitle(), "分享");
  ASSERT_TRUE(pageShown());
  EXPECT_NE(pageView()->pageText().find("Home"), std::string::npos);
  // The page query's keytype, 21, matches the type sent in the application's payload.
  EXPECT_EQ(pageQuery()->stringForKey("keytype"), "21");

  // No title: the alert, and the script hears "NO".
  page()->doCloseWithNotAnimation();
  // A title of only spaces is empty after trimming, so the send returns false and shows the alert.
  EXPECT_FALSE(client_->sendStory(Dictionary::make({{"title", "  "}}), nullptr));
  EXPECT_EQ(takeAlert(), "分享失败 | 标题不能为空 | 我知道啦");
}

}  // namespace
}  // namespace talvenor::testing
