/*
 * Exercises PimApi against the PimApiTest fixture. Plugin registration builds a metadata record
 * from the bundle's info entries and icon resources. Link messages are validated field by field,
 * and the first fault is logged. The installed schemes decide which PIM features are reported as
 * available. The datastore moves large data, messages and ad items through pasteboards, and pim_
 * is queried for what the PIM side would find there. A final plain test checks the type codes and
 * fields set by the request and response factories.
 */
#include "sdk/PimApi/PimApi.h"

#include <gtest/gtest.h>

#include "pim_api_fixture.h"
#include "support/run_until.h"
#include "platform/ui/pasteboard.h"
#include "sdk/PimApi/PimApiAdItem.h"
#include "sdk/PimApi/PimApiMessage.h"
#include "sdk/PimApi/PimApiMessageAndUrlConverter.h"
#include "sdk/PimApi/PimApiSettings.h"
#include "sdk/PimApi/PimBaseReq.h"
#include "sdk/PimApi/PimPluginMetadata.h"

namespace talvenor::testing {
namespace {

using platform::Data;
using platform::Dictionary;
using platform::URL;
using platform::Value;

// Returns the icon names in allKeys order. It is empty when the record or its icon dictionary is
// missing, so tests can compare both cases against an empty vector.
std::vector<std::string> iconNamesOf(const std::shared_ptr<PimPluginMetadata>& record) {
  std::vector<std::string> names;
  if (record && record->iconFiles()) {
    for (const auto& key : record->iconFiles()->allKeys()) names.push_back(key);
  }
  return names;
}

TEST_F(PimApiTest, RegisteringAgainReplacesTheRecordOfTheSameBundleOnly) {
  // Of the six icon entries, only "a.png" and "b.png" are kept. "noext" has no extension, the
  // empty string is empty, and "missing.png" has no resource written. "c.png" does exist but comes
  // after the two already taken.
  useInfo(
      "<key>CFBundleIdentifier</key><string>com.talvenor.test</string>"
      "<key>CFBundleVersion</key><string>2.1</string>"
      "<key>CFBundleDisplayName</key><string>Exam</string>"
      "<key>CFBundleIconFiles</key><array><string>noext</string><string></string><string>a.png</string>"
      "<string>missing.png</string><string>b.png</string><string>c.png</string></array>");
  writeResource("a.png", "AAA");
  writeResource("b.png", "BB");
  writeResource("c.png", "C");
  // This record belongs to another bundle and is registered straight through the datastore, where
  // 0 means success. The later registrations must leave it in place.
  auto other = std::make_shared<PimPluginMetadata>();
  other->setBundleIdentifier("com.other.app");
  other->setScheme("other");
  ASSERT_EQ(PimApiDatastore::instance().registerWithMetadata(other), 0);

  // Registering twice under the same bundle leaves one record for it, holding the second scheme.
  // That is why the count below is two and not three.
  PimApi::registerPluginWithId("first");
  PimApi::registerPluginWithId(kScheme);

  const auto records = pim_.registeredPlugins();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]->scheme(), "other") << "another bundle's record stays";
  auto ours = pim_.pluginForBundleIdentifier(kBundleIdentifier);
  ASSERT_TRUE(ours);
  EXPECT_EQ(ours->scheme(), kScheme);
  EXPECT_EQ(ours->ApiVersion(), 1);
  EXPECT_EQ(ours->version(), "2.1");
  EXPECT_EQ(ours->displayName(), "Exam");
  EXPECT_EQ(iconNamesOf(ours), (std::vector<std::string>{"a.png", "b.png"})) << "at most two, by the list's order";
  // The icon dictionary maps each kept name to the bytes of its resource file, here the "AAA"
  // written above.
  EXPECT_EQ(*ours->iconFiles()->objectForKey("a.png").asData(), (Data{'A', 'A', 'A'}));
  // Registration also sets the datastore's scheme and its appName, which is taken from the display
  // name.
  EXPECT_EQ(PimApiDatastore::instance().scheme(), kScheme);
  EXPECT_EQ(PimApiDatastore::instance().appName(), "Exam");
  // A null record is refused with -1.
  EXPECT_EQ(PimApiDatastore::instance().registerWithMetadata(nullptr), -1);
}

// The rows show the fallback order. A non-empty list or name whose files exist wins. An empty
// CFBundleIconFiles list passes on to "Icon file". With no usable key, or only missing files, the
// icon is "icon.png".
TEST_F(PimApiTest, IconsComeFromTheFirstListOrNameThatExistsElseIconPng) {
  struct Case {
    const char* name;
    std::string entries;
    std::vector<std::string> icons;
  } cases[] = {
      {"a single name", "<key>CFBundleIconFile</key><string>b.png</string>", {"b.png"}},
      {"the old list key", "<key>Icon files</key><array><string>a.png</string></array>", {"a.png"}},
      {"an empty list passes to the next key",
       "<key>CFBundleIconFiles</key><array/><key>Icon file</key><string>a.png</string>", {"a.png"}},
      {"no icon keys", "", {"icon.png"}},
      {"named icons missing", "<key>CFBundleIconFile</key><string>gone.png</string>", {"icon.png"}},
  };
  writeResource("a.png", "A");
  writeResource("b.png", "B");
  writeResource("icon.png", "I");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useInfo("<key>CFBundleIdentifier</key><string>com.talvenor.test</string>" + c.entries);
    // Each registration replaces the previous record for the same bundle, so the lookup always
    // sees the current row's result.
    PimApi::registerPluginWithId(kScheme);
    EXPECT_EQ(iconNamesOf(pim_.pluginForBundleIdentifier(kBundleIdentifier)), c.icons);
  }
  // Without version, display name or any icon the record is still made.
  std::filesystem::remove(bundle_ + "/icon.png");
  useInfo("<key>CFBundleIdentifier</key><string>com.talvenor.test</string>");
  PimApi::registerPluginWithId(kScheme);
  auto record = pim_.pluginForBundleIdentifier(kBundleIdentifier);
  ASSERT_TRUE(record);
  EXPECT_TRUE(iconNamesOf(record).empty());
  EXPECT_FALSE(record->version());
  EXPECT_FALSE(record->displayName());
}

TEST_F(PimApiTest, ALinkShareIsCheckedInOrderAndTheFirstFaultLogged) {
  // 512 characters is the longest URL accepted; the 513-character row below is refused.
  const std::string url = "http://x.test/" + std::string(498, 'p');  // 512 characters
  ASSERT_EQ(url.size(), 512u);
  struct Case {
    const char* name;
    std::shared_ptr<PimApiObject> object;
    const char* fault;  // nullptr: passes
  };
  // Builds a plain-link object. A text of std::nullopt gives the object no URL, so the "url is
  // nil" check can be reached.
  auto link = [&](OptionalText title, OptionalText description, OptionalBytes preview, std::optional<std::string> text) {
    return PimApiURLObject::objectWithURL(text ? URL::URLWithString(*text) : std::nullopt, std::move(title),
                                          std::move(description), std::move(preview), PimApiURLObject::kPlainLink);
  };
  // The first row sits exactly at every limit: title 128, description 512, preview 1048576 bytes,
  // URL 512. Each fault row breaks one rule, and "not a link" fails at the title because a text
  // object has none.
  const Case cases[] = {
      {"fit to share", link(std::string(128, 't'), std::string(512, 'd'), Data(1048576), url), nullptr},
      {"title too long", link(std::string(129, 't'), {}, {}, url), "param error: title is too long"},
      {"description too long", link("t", std::string(513, 'd'), {}, url), "param error: description is too long"},
      {"preview too big", link("t", {}, Data(1048577), url), "param error: preview image data is too big"},
      {"no title", link({}, {}, {}, url), "param error: title is nil"},
      {"empty title", link("", {}, {}, url), "param error: title is nil"},
      {"no URL", link("t", {}, {}, std::nullopt), "param error: url is nil"},
      {"URL of 513 characters", link("t", {}, {}, url + "p"), "param error: url is too long"},
      {"no object", nullptr, "param error: object is nil"},
      {"not a link", PimApiTextObject::objectWithText("x"), "param error: title is nil"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log size is counted before each check, so a pass must add no lines and a fault exactly
    // one.
    const std::size_t before = logLines().size();
    EXPECT_EQ(PimApi::checkPimApiURLMessage(PimApiMessage::messageWithObject(c.object)), c.fault == nullptr);
    const auto lines = logLines();
    if (!c.fault) {
      EXPECT_EQ(lines.size(), before);
      continue;
    }
    ASSERT_EQ(lines.size(), before + 1);
    // The logged line carries the "-PIMAPI- PimApi.cpp:" prefix and ends with a space followed by
    // the fault text.
    EXPECT_NE(lines.back().find("-PIMAPI- PimApi.cpp:"), std::string::npos) << lines.back();
    EXPECT_TRUE(lines.back().ends_with(std::string(" ") + c.fault)) << lines.back();
  }
  EXPECT_FALSE(PimApi::checkPimApiURLMessage(nullptr));
  // Sending a null message returns 0.
  EXPECT_EQ(PimApi::sendMessage(nullptr), 0);
}

TEST_F(PimApiTest, InstallationTestsAndOpeningPimFollowTheInstalledSchemes) {
  EXPECT_FALSE(PimApi::isPimInstalled());
  // With nothing installed, opening fails and logs the URL it tried. The URL ends in an empty
  // sourceScheme because no scheme has been set yet.
  EXPECT_FALSE(PimApi::openPimApp());
  ASSERT_FALSE(logLines().empty());
  EXPECT_TRUE(logLines().back().ends_with("unable to open url:mpim://sourceScheme=")) << logLines().back();

  // With only mpim and mpimwpa installed, PIM counts as installed, but of the three support tests
  // only WPA reports true.
  ASSERT_TRUE(pim_.install({"mpim", "mpimwpa"}));
  EXPECT_TRUE(PimApi::isPimInstalled());
  EXPECT_FALSE(PimApi::isPimSupportApi());
  EXPECT_FALSE(PimApi::isPimSupportApiForWallet());
  EXPECT_TRUE(PimApi::isPimSupportApiForWPA());
  PimApiDatastore::instance().setScheme(kScheme);
  EXPECT_TRUE(PimApi::openPimApp());
  // Opening is asynchronous, so the test waits with runUntil until the PIM side has received the
  // URL. That URL carries the datastore's scheme as sourceScheme.
  EXPECT_TRUE(runUntil([&] { return !pim_.receivedURLs().empty(); }));
  EXPECT_EQ(pim_.receivedURLs().back().absoluteString(), "mpim://sourceScheme=talvenorpimapi");

  // appCanOpenURL reads the "url" entry and answers true only for an installed scheme. A
  // non-string value or a null dictionary gives false.
  EXPECT_TRUE(PimApi::appCanOpenURL(Dictionary::make({{"url", "mpimwpa://card"}})));
  EXPECT_FALSE(PimApi::appCanOpenURL(Dictionary::make({{"url", "mpimapi://x"}})));
  EXPECT_FALSE(PimApi::appCanOpenURL(Dictionary::make({{"url", Value(3)}})));
  EXPECT_FALSE(PimApi::appCanOpenURL(nullptr));

  EXPECT_EQ(PimApi::getPimInstallURL(), PimApiSettings::kDefaultStorePageURL);
  // The store page comes from the environment variable when it holds a page URL. Text like "not a
  // page" falls back to the default.
  environment_.set(PimApiSettings::kStorePageURLVariable, "https://store.example/pim");
  EXPECT_EQ(PimApi::getPimInstallURL(), "https://store.example/pim");
  environment_.set(PimApiSettings::kStorePageURLVariable, "not a page");
  EXPECT_EQ(PimApi::getPimInstallURL(), PimApiSettings::kDefaultStorePageURL);
}

// Large data goes to the general pasteboard only when mpimopensdkapiV2 is installed along with
// mpim. Otherwise it goes to the named one.
TEST_F(PimApiTest, LargeDataGoesToTheGeneralPasteboardOnlyWhilePimReadsItThere) {
  const Data preview{1, 2};
  const Data file(300, 7);
  struct Case {
    const char* name;
    std::vector<std::string> schemes;  // empty: not installed
    bool general;
  } cases[] = {
      {"not installed", {}, false},
      {"installed without the scheme", {"mpim", "mpimapi"}, false},
      {"installed with it", {"mpim", "mpimopensdkapiV2"}, true},
  };
  PimApiDatastore& store = PimApiDatastore::instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts with PIM removed and no stored large data, so a copy left by the previous
    // row cannot satisfy its checks.
    pim_.remove();
    store.clearApiLargeData();
    if (!c.schemes.empty()) {
      ASSERT_TRUE(pim_.install(c.schemes));
    }
    EXPECT_EQ(store.isPimSupportApiGeneralPastboard(), c.general);
    // The image list is null, so the stored dictionary holds only the preview and file keys.
    PimApiMessageAndUrlConverter::setPasteBoardPrevImageData(preview, file, nullptr);
    auto onGeneral = pim_.largeData(true);
    auto onNamed = pim_.largeData(false);
    // Exactly one of the two places holds the data.
    ASSERT_EQ(bool(onGeneral), c.general);
    ASSERT_EQ(bool(onNamed), !c.general);
    auto stored = c.general ? onGeneral : onNamed;
    EXPECT_EQ(*stored->objectForKey(PimApiDatastore::kPreviewImageDataKey).asData(), preview);
    EXPECT_EQ(*stored->objectForKey(PimApiDatastore::kFileDataKey).asData(), file);
    EXPECT_FALSE(stored->containsKey(PimApiDatastore::kImageDataListKey)) << "only keys with values";
    EXPECT_EQ(bool(store.getApiLargeDataByGeneralPastboard()), c.general);
  }
  // A null dictionary returns 0 and leaves nothing in either place.
  EXPECT_EQ(store.setApiLargeData(nullptr), 0);
  EXPECT_FALSE(pim_.largeData(true));
  EXPECT_FALSE(pim_.largeData(false));
}

TEST_F(PimApiTest, TheMessageAndAdPasteboardsKeepTheirRecordsAndRefuseForeignOnes) {
  PimApiDatastore& store = PimApiDatastore::instance();
  // Setting a message returns 0 and puts it where the PIM side finds it as pending.
  EXPECT_EQ(store.setApiMessage(PimApiMessage::messageWithObject(PimApiTextObject::objectWithText("q"))), 0);
  ASSERT_TRUE(pim_.pendingMessage());
  auto message = store.getApiMessage();
  ASSERT_TRUE(message);
  EXPECT_EQ(std::dynamic_pointer_cast<PimApiTextObject>(message->object())->text(), "q");
  store.clearApiMessage();
  EXPECT_FALSE(store.getApiMessage());

  auto ad = std::make_shared<PimApiAdItem>();
  ad->setTitle("ad");
  // The PIM side publishes the same item twice, and getAdItemArray counts both entries.
  pim_.publishAdItems({ad, ad});
  ASSERT_TRUE(PimApi::getAdItemArray());
  EXPECT_EQ(PimApi::getAdItemArray()->count(), 2u);
  // setAdItemArray replaces the published pair with one item, and a null array empties the list.
  EXPECT_EQ(store.setAdItemArray(platform::Array::make({Value(ad)})), 0);
  EXPECT_EQ(pim_.adItems().size(), 1u);
  EXPECT_EQ(store.setAdItemArray(nullptr), 0);
  EXPECT_TRUE(pim_.adItems().empty());

  // Damaged or foreign records read as none.
  auto board = platform::Pasteboard::pasteboardWithName(PimApiDatastore::kMessagePasteboard, true);
  // Junk bytes and empty bytes are written straight under the message pasteboard's own type. Both
  // must read back as no message.
  for (const Data& junk : {Data{'j', 'u', 'n', 'k'}, Data()}) {
    board->setData(junk, PimApiDatastore::kMessagePasteboard);
    EXPECT_FALSE(store.getApiMessage());
  }
}

TEST(PimRequestsTest, FactoriesSetTheirTypes) {
  auto text = PimApiTextObject::objectWithText("x");
  struct Case {
    const char* name;
    std::int32_t type;
    std::int32_t expected;
  } cases[] = {
      {"GetMessageFromPimReq", GetMessageFromPimReq::req()->type(), 0},
      {"GetMessageFromPimResp", GetMessageFromPimResp::respWithContent(text)->type(), 1},
      {"SendMessageToPimReq", SendMessageToPimReq::reqWithContent(text)->type(), 1},
      {"SendMessageToPimResp", SendMessageToPimResp::respWithResult("0", "ok", "info")->type(), 2},
      {"ShowMessageFromPimReq", ShowMessageFromPimReq::reqWithContent(text)->type(), 2},
      {"ShowMessageFromPimResp", ShowMessageFromPimResp::respWithResult("0", "ok")->type(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.type, c.expected) << c.name;

  std::string info = "kept";
  auto response = SendMessageToPimResp::respWithResult("-1", "failed", info);
  // Changing the caller's string after the call must not show up in the response.
  info = "changed";
  EXPECT_EQ(response->extendInfo(), "kept") << "the response owns its extend info";
  EXPECT_EQ(response->result(), "-1");
  EXPECT_EQ(response->errorDescription(), "failed");
  // The comparison is between shared pointers, so message() must return the very object given to
  // reqWithContent.
  EXPECT_EQ(SendMessageToPimReq::reqWithContent(text)->message(), text);
}

}  // namespace
}  // namespace talvenor::testing
