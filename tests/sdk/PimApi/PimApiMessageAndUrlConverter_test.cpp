/*
 * Tests how URLs from Pim become PimApiMessage objects, plus the helpers for the reverse
 * direction. The fixture registers kScheme and sets kAppId so the simulated Pim application can
 * address this bundle; received() has it send a message and passes the resulting URL to
 * PimApi::handleOpenURL. Requests map to message types by path and file_type, and responses map to
 * result objects, with large binary fields carried in a dictionary beside the URL. Further tests
 * cover URLs that give no message, the clipboard variant, Base64 query building, web share
 * replies, closing the share page, splitting reply pairs and detecting the browser.
 */
#include "sdk/PimApi/PimApiMessageAndUrlConverter.h"

#include <gtest/gtest.h>

#include "pim_api_fixture.h"
#include "platform/foundation/percent_escape.h"
#include "platform/ui/installed_applications.h"
#include "platform/ui/pasteboard.h"
#include "sdk/PimApi/PimApi.h"
#include "sdk/PimApi/PimApiMessage.h"
#include "sdk/PimApi/PimApiSettings.h"
#include "sdk/PimApi/PimWebViewKit.h"
#include "support/run_until.h"

namespace talvenor::testing {
namespace {

using peerapps::PimApplication;
using platform::Array;
using platform::Data;
using platform::Dictionary;
using platform::URL;
using platform::Value;

// The application registered with Pim, so the simulated Pim application
// knows its scheme.
class PimMessageURLTest : public PimApiTest {
 protected:
  PimMessageURLTest() {
    // Pim can only build URLs for a scheme registered beforehand.
    PimApi::registerPluginWithId(kScheme);
    PimApiDatastore::instance().setAppId(kAppId);
  }

  // What Pim sends, read back as the application reads it.
  std::shared_ptr<PimApiMessage> received(const PimApplication::MessageURL& message) {
    // If sending fails, the empty URL is still passed on; handleOpenURL then gives no message, so
    // the caller's ASSERT_TRUE fails the case.
    auto url = pim_.sendMessageURL(kBundleIdentifier, message);
    EXPECT_TRUE(url);
    return PimApi::handleOpenURL(url);
  }
};

// What a test expects of one message.
struct Expected {
  std::uint32_t type;
  // Compared as a class name, with "none" standing for an absent object on both sides.
  const char* objectClass;  // nullptr: no object
};

TEST_F(PimMessageURLTest, RequestsAndResponsesFromPimBecomeMessages) {
  const Data file(2048, 5);
  const Data preview{9, 9};
  auto largeData = Dictionary::make({{PimApiDatastore::kFileDataKey, Value(file)},
                                     {PimApiDatastore::kPreviewImageDataKey, Value(preview)},
                                     {"textArray", Value(Array::make({Value("line")}))}});
  // The plain pairs choose the file type, while the second map holds the text fields, which arrive
  // Base64-encoded as the later checks show; the large-data dictionary carries the file and
  // preview bytes.
  auto view = [&](const char* fileType) {
    return PimApplication::MessageURL{"request_from_pim",
                                      "/view",
                                      {{"file_type", fileType}},
                                      {{"title", "标题"}, {"description", "d"}, {"url", "http://x.test/a"}},
                                      largeData};
  };
  // /pick gives type 3, /view gives type 1 and a response gives type 6. Both img and image give an
  // image object, and file gives an extend object. An unknown or missing file_type still gives a
  // type-1 message, just with no object.
  struct Case {
    const char* name;
    PimApplication::MessageURL message;
    Expected expected;
  } cases[] = {
      {"pick", {"request_from_pim", "/pick", {{"a", "1"}}, {}, nullptr}, {3, nullptr}},
      {"text", {"request_from_pim", "/view", {{"file_type", "text"}}, {{"file_data", "a text"}, {"title", "t"}}, nullptr},
       {1, "PimApiTextObject"}},
      {"img", view("img"), {1, "PimApiImageObject"}},
      {"image", view("image"), {1, "PimApiImageObject"}},
      {"audio", view("audio"), {1, "PimApiAudioObject"}},
      {"video", view("video"), {1, "PimApiVideoObject"}},
      {"news", view("news"), {1, "PimApiNewsObject"}},
      {"url", view("url"), {1, "PimApiURLObject"}},
      {"file", view("file"), {1, "PimApiExtendObject"}},
      {"common", view("common"), {1, "PimApiCommonContentObject"}},
      {"a file type of no kind", view("zip"), {1, nullptr}},
      {"no file type", {"request_from_pim", "/view", {{"a", "1"}}, {}, nullptr}, {1, nullptr}},
      {"response", {"response_from_pim", "", {{"error", "-2"}}, {{"error_description", "拒绝"}}, nullptr},
       {6, "PimApiResultObject"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto message = received(c.message);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->type(), c.expected.type);
    EXPECT_EQ(message->object() ? message->object()->className() : "none",
              c.expected.objectClass ? c.expected.objectClass : "none");
  }

  // The fields travel: Base64 texts, the URL, and the large data laid by Pim.
  auto image = received(view("img"))->object();
  EXPECT_EQ(image->title(), "标题");
  EXPECT_EQ(image->descriptionText(), "d");
  EXPECT_EQ(std::dynamic_pointer_cast<PimApiImageObject>(image)->data(), file);
  EXPECT_EQ(std::dynamic_pointer_cast<PimApiImageObject>(image)->previewImageData(), preview);
  auto news = std::dynamic_pointer_cast<PimApiNewsObject>(received(view("news"))->object());
  // News and plain links are told apart by targetContentType.
  EXPECT_EQ(news->targetContentType(), PimApiURLObject::kNews);
  EXPECT_EQ(news->url()->absoluteString(), "http://x.test/a");
  EXPECT_EQ(news->previewImageData(), preview);
  EXPECT_EQ(std::dynamic_pointer_cast<PimApiURLObject>(received(view("url"))->object())->targetContentType(),
            PimApiURLObject::kPlainLink);
  auto text = std::dynamic_pointer_cast<PimApiTextObject>(
      received({"request_from_pim", "/view", {{"file_type", "text"}}, {{"file_data", "a text"}}, nullptr})->object());
  EXPECT_EQ(text->text(), "a text");
  auto result = std::dynamic_pointer_cast<PimApiResultObject>(
      received({"response_from_pim", "", {{"error", "-2"}}, {{"error_description", "拒绝"}, {"error_extend_info", "e"}},
                nullptr})
          ->object());
  EXPECT_EQ(result->error(), "-2");
  EXPECT_EQ(result->errorDescription(), "拒绝");
  EXPECT_EQ(result->extendInfo(), "e");
}

TEST_F(PimMessageURLTest, URLsThatCarryNoMessageGiveNone) {
  // A message needs the host request_from_pim, the path /view or /pick, and at least one pair.
  const char* none[] = {
      "talvenorpimapi://request_from_pim/pick",           // no pairs
      "talvenorpimapi://request_from_pim/other?a=1",      // another path
      "talvenorpimapi://somewhere_else/view?file_type=x",  // another host
      "talvenorpimapi:request_from_pim?a=1",              // no host
  };
  for (const char* text : none) EXPECT_FALSE(PimApi::handleOpenURL(URL::URLWithString(text))) << text;
  EXPECT_FALSE(PimApi::handleOpenURL(std::nullopt));

  // Values that are no Base64 of text leave their fields empty.
  auto message = PimApi::handleOpenURL(
      URL::URLWithString("talvenorpimapi://request_from_pim/view?file_type=text&title=!!!!&file_data=abc"));
  ASSERT_TRUE(message);
  ASSERT_TRUE(message->object());
  EXPECT_FALSE(message->object()->title());
  EXPECT_FALSE(std::dynamic_pointer_cast<PimApiTextObject>(message->object())->text());

  // Large data that is damaged or missing reads as none.
  platform::Pasteboard::pasteboardWithName(PimApiDatastore::kLargeDataPasteboard, true)
      ->setData(Data{1, 2, 3}, PimApiDatastore::kLargeDataPasteboard);
  auto file = std::dynamic_pointer_cast<PimApiExtendObject>(
      PimApi::handleOpenURL(URL::URLWithString("talvenorpimapi://request_from_pim/view?file_type=file"))->object());
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->data());
  EXPECT_FALSE(PimApi::handleOpenURL(URL::URLWithString("talvenorpimapi://request_from_pim/view?file_type=common"))
                   ->object());
}

TEST_F(PimMessageURLTest, TheClipboardVariantReadsTheStoredMessageOnlyWhenAskedTo) {
  // messageWithUrlUsedClipboard returns the message stored in the datastore, but only when
  // NeedToGetData is true; false or a missing URL gives nothing.
  PimApiDatastore::instance().setApiMessage(PimApiMessage::messageWithObject(PimApiTextObject::objectWithText("m"), 1));
  EXPECT_FALSE(PimApiMessageAndUrlConverter::messageWithUrlUsedClipboard(
      URL::URLWithString("talvenorpimapi://request_from_pim/view?NeedToGetData=false")));
  auto message = PimApiMessageAndUrlConverter::messageWithUrlUsedClipboard(
      URL::URLWithString("talvenorpimapi://request_from_pim/view?NeedToGetData=true"));
  ASSERT_TRUE(message);
  EXPECT_EQ(std::dynamic_pointer_cast<PimApiTextObject>(message->object())->text(), "m");
  EXPECT_FALSE(PimApiMessageAndUrlConverter::messageWithUrlUsedClipboard(std::nullopt));
}

TEST_F(PimMessageURLTest, OutgoingQueryValuesAreBase64AndTheURLBuildersGiveNone) {
  auto query = Dictionary::make(true);
  // setTitle fills title, description and thirdAppDisplayName; the preview goes under
  // previewimageData; each value is stored as Base64.
  PimApiMessageAndUrlConverter::setTitle("题", "d", "Exam", query);
  PimApiMessageAndUrlConverter::setPreviewImageData(Data{0xFF, 0x00}, query);
  PimApiMessageAndUrlConverter::setURL(URL::URLWithString("http://x.test/a?b=1"), "url", query);
  PimApiMessageAndUrlConverter::setString("s", std::nullopt, query);  // no key: nothing
  PimApiMessageAndUrlConverter::setString(std::nullopt, "k", query);  // no text: nothing
  EXPECT_EQ(query->stringForKey("title"), "6aKY");
  EXPECT_EQ(query->stringForKey("description"), "ZA==");
  EXPECT_EQ(query->stringForKey("thirdAppDisplayName"), "RXhhbQ==");
  EXPECT_EQ(query->stringForKey("previewimageData"), "/wA=");
  EXPECT_EQ(query->stringForKey("url"), "aHR0cDovL3gudGVzdC9hP2I9MQ==");
  // Five entries shows that the two setString calls missing a key or a text added nothing.
  EXPECT_EQ(query->count(), 5u);
  // URLWithMessage gives no URL even for a valid text message.
  EXPECT_FALSE(PimApiMessageUtil::URLWithMessage(PimApiMessage::messageWithObject(PimApiTextObject::objectWithText("x"))));
}

std::string replyURL(const std::string& scheme, const std::string& host, const std::string& pairs) {
  // The pairs follow ?#, so they sit in the fragment after an empty query.
  return scheme + "://" + host + "/?#" + pairs;
}

// A reply becomes a result only if its scheme is iravezi followed by the app id, its host is the
// reply host, and its action is share or shareToPim. A cancel result gives -4, complete gives 0
// with the msg from the JSON response, and any other result gives -5. Markers found only inside
// another URL's query do not count.
TEST_F(PimMessageURLTest, WebShareRepliesOfTheReplySchemeAndHostOnlyBecomeResults) {
  const std::string scheme = std::string("iravezi") + kAppId;
  const std::string host = PimApiSettings::kDefaultReplyHostName;
  // The JSON response is percent-escaped so its braces, quotes, colon and comma survive inside the
  // fragment.
  const std::string response = platform::addingPercentEscapes("{\"ret\":0,\"msg\":\"ok\"}", "", "{}\":,");
  struct Case {
    const char* name;
    std::string url;
    std::optional<std::string> error;  // nullopt: no message
    std::optional<std::string> description;
  } cases[] = {
      {"cancel", replyURL(scheme, host, "action=shareToPim&result=cancel"), "-4",
       "the user give up the current operation"},
      {"complete", replyURL(scheme, host, "action=share&result=complete&response=" + response), "0", "ok"},
      {"another result", replyURL(scheme, host, "action=share&result=odd"), "-5", "unknown error"},
      {"another action", replyURL(scheme, host, "action=login&result=cancel"), std::nullopt, std::nullopt},
      {"another app id", replyURL("iravezi1", host, "action=share&result=cancel"), std::nullopt, std::nullopt},
      {"another host", replyURL(scheme, "evil.example", "action=share&result=cancel"), std::nullopt, std::nullopt},
      {"the markers only in the query",
       "http://evil.example/?u=" + scheme + "://" + host + "/?#action=shareToPim&result=cancel", std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto url = URL::URLWithString(c.url);
    ASSERT_TRUE(url);
    auto message = PimApi::handleOpenURL(url);
    ASSERT_EQ(bool(message), c.error.has_value());
    if (!message) continue;
    EXPECT_EQ(message->type(), PimApiMessage::kTypeResult);
    auto result = std::dynamic_pointer_cast<PimApiResultObject>(message->object());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error(), c.error);
    EXPECT_EQ(result->errorDescription(), c.description);
  }

  // The environment variable can replace the reply host, but a value that carries a scheme is
  // ignored and the default stays.
  environment_.set(PimApiSettings::kReplyHostNameVariable, "auth.pim.example");
  EXPECT_TRUE(PimWebViewKit::canHanleOpenUrlFromSafari(URL::URLWithString(replyURL(scheme, "auth.pim.example", ""))));
  environment_.set(PimApiSettings::kReplyHostNameVariable, "http://auth.pim.example");  // an origin: ignored
  EXPECT_EQ(PimApiSettings::replyHostName(), PimApiSettings::kDefaultReplyHostName);
  // Without an app id, the bare iravezi scheme is not accepted.
  PimApiDatastore::instance().setAppId(std::nullopt);
  EXPECT_FALSE(PimWebViewKit::canHanleOpenUrlFromSafari(URL::URLWithString(replyURL("iravezi", host, ""))));
}

TEST_F(PimMessageURLTest, TheSharePageOpensFromTheKitAndClosesOnItsShareReply) {
  VirtualClock clock;
  const std::string scheme = std::string("iravezi") + kAppId;
  const std::string host = PimApiSettings::kDefaultReplyHostName;
  const auto& shareKit = PimWebViewKit::instance();
  auto page = std::make_shared<IVWebViewKit>("about:blank", "分享", shareKit);
  bool fired = false;
  shareKit->setTimer(platform::Timer::scheduledTimer(30, false, [&](platform::Timer&) { fired = true; }));
  shareKit->setWebViewKit(page);
  // Opening the page drops the timer set just before, so the 30-second timer never fires even
  // after the clock moves 60 seconds.
  shareKit->openWebKit();
  EXPECT_FALSE(shareKit->timer());
  ASSERT_TRUE(page->window()) << "the page is shown";

  auto ask = [&](const std::string& text) {
    return shareKit->webViewKitShouldStartLoadWithRequest(*page, platform::URLRequest(URL::URLWithString(text)),
                                                          platform::WebViewNavigationType::LinkClicked);
  };
  // Every navigation is let through. Only a shareToPim reply at the reply host closes the page; a
  // share cancel, or shareToPim at another host, leaves it open.
  EXPECT_EQ(ask("http://page.test/next"), true);
  EXPECT_EQ(ask(replyURL(scheme, host, "action=share&result=cancel")), true);
  EXPECT_EQ(ask(replyURL(scheme, "elsewhere.test", "action=shareToPim")), true);
  EXPECT_FALSE(page->isClosing()) << "only a share reply closes the page";
  EXPECT_EQ(ask(replyURL(scheme, host, "action=shareToPim&result=complete")), true);
  EXPECT_TRUE(page->isClosing());
  clock.advance(60);
  runFor(1);
  EXPECT_FALSE(fired) << "the timer was dropped";
  // The kit is a shared instance, so its page is cleared before later tests use it.
  shareKit->setWebViewKit(nullptr);
}

TEST(PimWebViewKitTest, PairsAfterTheSeparatorAreSplitAndUnescaped) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, std::string>> pairs;
  } cases[] = {
      {"x://h/?#a=1&b=%E4%B8%AD&c&=4&d=5=6&e=", {{"a", "1"}, {"b", "中"}, {"e", ""}}},
      {"x://h/?a=1", {}},
      {"x://h/?#bad=%ZZ&ok=1", {{"ok", "1"}}},
  };
  for (const Case& c : cases) {
    // The text after the separator is split on & and =, and each part is percent-decoded. Pairs
    // with no =, an empty key, a second = or a bad escape are dropped, while an empty value is
    // kept. Without the separator the result is empty, and the order of allKeys matches the text.
    auto pairs = PimWebViewKit::dictionaryByParseUrlFromSeparator(c.text, "?#");
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& key : pairs->allKeys()) got.emplace_back(key, pairs->stringForKey(key));
    EXPECT_EQ(got, c.pairs) << c.text;
  }
  EXPECT_TRUE(PimWebViewKit::JSONValue("{\"a\":1}").isDictionary());
  // Text that is not JSON, and a missing string, both give an absent value.
  EXPECT_TRUE(PimWebViewKit::JSONValue("nope").isAbsent());
  EXPECT_TRUE(PimWebViewKit::JSONValue(std::nullopt).isAbsent());
}

TEST_F(PimApiTest, TheBrowserInstallationTestsFollowTheirSchemes) {
  auto kit = PimWebViewKit::instance();
  EXPECT_FALSE(kit->isNewPimBrowserInstall());
  EXPECT_FALSE(kit->isOldPimBrowserInstall());
  // Installing an application with the mpimbrowser scheme makes the new-browser check true, while
  // the old-browser check stays false.
  platform::Application::sharedApplication()->installedApplications().install("com.iravezi.browser", {"mpimbrowser"});
  EXPECT_TRUE(kit->isNewPimBrowserInstall());
  EXPECT_FALSE(kit->isOldPimBrowserInstall());
  EXPECT_TRUE(kit->shareToFriend(nullptr));
}

}  // namespace
}  // namespace talvenor::testing
