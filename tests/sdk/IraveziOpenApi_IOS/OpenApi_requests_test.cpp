// Sign-on requests to the Pim and ZAver applications: the URL forms, the
// payloads on the pasteboards, the installed-application probes and the
// script side's operations.
#include <gtest/gtest.h>

#include "open_api_fakes.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/ui/application.h"
#include "platform/ui/installed_applications.h"
#include "platform/ui/pasteboard.h"
#include "sdk/IraveziOpenApi_IOS/PimAppSettings.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Application;
using platform::Dictionary;
using platform::Pasteboard;
using platform::URL;
using platform::Value;

// The caller's own scheme in every request URL below. It is the "iravezi" prefix joined to the id
// that the constructor passes to registerApp.
constexpr const char* kScheme = "iravezi107364825";

class OpenApiRequestsTest : public SandboxTest {
 protected:
  // Each test starts with nothing installed, no opened URLs and no stored parameters. clearParam
  // runs before registerApp so that it does not wipe the registration.
  OpenApiRequestsTest() {
    Application::reset();
    OpenApi::clearParam();
    OpenApi::registerApp("107364825");
  }
  // Clears the shared application and OpenApi's stored parameters again, so that installs and
  // opened URLs do not carry into the next test.
  ~OpenApiRequestsTest() override {
    OpenApi::clearParam();
    Application::reset();
  }

  // The tests call this again on the same bundle to change the schemes that application declares,
  // for example to downgrade Pim partway through a test.
  static void installPeer(const std::string& bundle, std::vector<std::string> schemes) {
    Application::sharedApplication()->installedApplications().install(bundle, std::move(schemes));
  }
  // Gives "" when nothing was opened, so an expectation fails by value instead of calling back()
  // on an empty list.
  static std::string lastOpened() {
    const auto& opened = Application::sharedApplication()->openedURLs();
    return opened.empty() ? "" : opened.back().absoluteString();
  }
  // Reads through OpenApi's own reader, so each check covers the write and the read together.
  static platform::DictionaryRef payloadOnNamed(const std::string& name) {
    return OpenApi::getDictionaryFromPasteBoard(name);
  }
  // Unarchives the general pasteboard's item of the given type. It gives null when there is no
  // data under that type.
  static platform::DictionaryRef payloadOnGeneral(const std::string& type) {
    const auto data = Pasteboard::generalPasteboard()->dataForPasteboardType(type);
    return data ? platform::KeyedUnarchiver::unarchiveObjectWithData(*data, {}).asDictionary() : nullptr;
  }
  // For example, generalType(kScheme) is the settings' pasteboard prefix followed by
  // "iravezi107364825".
  static std::string generalType(const std::string& scheme) {
    return PimAppSettings::current().pasteboardPrefix + scheme;
  }
};

// Installs each row's scheme lists and checks every probe against them. Version and pasteboard
// support come only from which schemes each bundle declares.
TEST_F(OpenApiRequestsTest, ProbeTable) {
  struct Case {
    const char* name;
    // The schemes declared by each peer bundle. An empty list leaves that bundle uninstalled.
    std::vector<std::string> pim, zaver;
    int pimVersion, zaverVersion;
    bool zaverInstalled, pimGeneral, zaverGeneral;
  };
  // In the row "Pim 2, ZAver 2", adding "mpimOpensdkSSoLogin" to "mpim" raises Pim from 1 to 2. In
  // "ZAver 4", "mzaveropensdkapi19" gives version 4, yet isZAverInstalled stays false.
  const Case cases[] = {
      {"nothing installed", {}, {}, 0, 0, false, false, false},
      {"Pim 1, ZAver 1", {"mpim"}, {"mzaver"}, 1, 1, false, false, false},
      {"Pim 2, ZAver 2", {"mpim", "mpimOpensdkSSoLogin"}, {"mzaver", "mzaveropensdk"}, 2, 2, true, false, false},
      {"Pim 3, ZAver 3", {"mpimopensdkapiV2"}, {"mzaveropensdkapi"}, 3, 3, true, true, false},
      {"ZAver 4", {}, {"mzaveropensdkapi19"}, 0, 4, false, false, false},
      {"ZAver 5", {}, {"mzaveropensdkapiV2", "mzaveropensdk"}, 0, 5, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& installed = Application::sharedApplication()->installedApplications();
    // Both bundles are removed first, so a row never sees the previous row's schemes and the rows
    // do not depend on their order.
    installed.uninstall("com.iravezi.mpim");
    installed.uninstall("com.iravezi.zaver");
    if (!c.pim.empty()) installPeer("com.iravezi.mpim", c.pim);
    if (!c.zaver.empty()) installPeer("com.iravezi.zaver", c.zaver);
    EXPECT_EQ(OpenApi::pimVersion(), c.pimVersion);
    EXPECT_EQ(OpenApi::zaverVersion(), c.zaverVersion);
    EXPECT_EQ(OpenApi::isZAverInstalled(), c.zaverInstalled);
    EXPECT_EQ(OpenApi::isSupportGeneralPastboard(), c.pimGeneral);
    EXPECT_EQ(OpenApi::isZAverSupportGeneralPastboard(), c.zaverGeneral);
  }
  // Checked once after the loop, because these answers do not change with the rows.
  EXPECT_EQ(OpenApi::getSupportingMaxApiVersion(), "10.0");
  EXPECT_EQ(OpenApi::getApiVersion(), "1.1");
  EXPECT_EQ(OpenApi::getZAverInstallUrl(), "");
}

TEST_F(OpenApiRequestsTest, FormsAAndBOfTheNativeSide) {
  installPeer("com.iravezi.mpim", {"mpimOpensdkSSoLogin"});
  installPeer("com.iravezi.zaver", {"mzaveropensdkapi"});
  const auto request = Dictionary::make({{"scope", "get_user_info"}});

  ASSERT_TRUE(OpenApi::openPimWithCommand(0, std::nullopt, request));
  // Read straight after the call, because the next request replaces the name.
  const std::string named = OpenApi::lastPasteboard();
  EXPECT_EQ(lastOpened(), "mpimOpensdkSSoLogin://SSoLogin/" + std::string(kScheme) + "/" + named +
                              "?generalpastboard=0");
  ASSERT_TRUE(payloadOnNamed(named));
  EXPECT_EQ(payloadOnNamed(named)->stringForKey("scope"), "get_user_info");

  // ZAver takes any command here. The 7 becomes the last path part, "/7?generalpastboard=0".
  ASSERT_TRUE(OpenApi::openZAverWithCommand(7, std::nullopt, request));
  EXPECT_EQ(lastOpened(), "mzaveropensdkapi://zvapp/" + std::string(kScheme) + "/" + OpenApi::lastPasteboard() +
                              "/7?generalpastboard=0");

  // With general-pasteboard support, the general pasteboard carries it.
  installPeer("com.iravezi.mpim", {"mpimopensdkapiV2", "mpimOpensdkSSoLogin"});
  // Now that Pim declares "mpimopensdkapiV2", the pasteboard part becomes the general type and the
  // flag becomes 1.
  ASSERT_TRUE(OpenApi::openPimWithCommand(0, std::nullopt, request));
  EXPECT_EQ(lastOpened(), "mpimOpensdkSSoLogin://SSoLogin/" + std::string(kScheme) + "/" + generalType(kScheme) +
                              "?generalpastboard=1");
  ASSERT_TRUE(payloadOnGeneral(generalType(kScheme)));

  // Refusals write and open nothing.
  const size_t opened = Application::sharedApplication()->openedURLs().size();
  // Pim is refused for any command other than 0.
  EXPECT_FALSE(OpenApi::openPimWithCommand(1, std::nullopt, request));
  // Only "mpim" is declared, the version-1 Pim of the probe table, so the request is refused.
  installPeer("com.iravezi.mpim", {"mpim"});
  EXPECT_FALSE(OpenApi::openPimWithCommand(0, std::nullopt, request));
  // A ZAver declaring only "mzaveropensdk" is refused for this form.
  installPeer("com.iravezi.zaver", {"mzaveropensdk"});
  EXPECT_FALSE(OpenApi::openZAverWithCommand(0, std::nullopt, request));
  OpenApi::registerApp("999");  // a scheme the application does not declare
  // Restores a working Pim, so the only cause of the next refusal is the undeclared own scheme.
  installPeer("com.iravezi.mpim", {"mpimOpensdkSSoLogin"});
  EXPECT_FALSE(OpenApi::openPimWithCommand(0, std::nullopt, request));
  // The count taken before the refusals must not have moved.
  EXPECT_EQ(Application::sharedApplication()->openedURLs().size(), opened);
}

// Forms C and D take scheme, host and own scheme from the script's parameters. The own scheme "app
// 名" is sent as UTF-8 percent escapes, "app%20%E5%90%8D": the space becomes %20 and the character
// becomes its three UTF-8 bytes.
TEST_F(OpenApiRequestsTest, FormsCAndDOfTheScriptSideAreEscapedAsUTF8) {
  installPeer("com.iravezi.mpim", {"mpimOpensdkSSoLogin"});
  installPeer("com.iravezi.zaver", {"mzaveropensdkapi", "mzaveropensdkapiV2"});
  // Renamed into the payload: "permission" becomes "scope", "appid" fills both "app_id" and
  // "client_id", and "ResponseType" becomes "response_type".
  const auto params = Dictionary::make({{"permission", "get_user_info"},
                                        {"PimApiScheme", "mpimOpensdkSSoLogin"},
                                        {"PimHost", "SSoLogin"},
                                        {"ZAverApiScheme", "mzaveropensdkapi"},
                                        {"ZAverHost", "zvapp"},
                                        {"appScheme", "app 名"},
                                        {"appid", "107364825"},
                                        {"ResponseType", "token"}});
  // The script side gets text, so the answers are the strings "true" and "false".
  EXPECT_EQ(OpenApi::sendCommandToPimWith(params), "true");
  const std::string named = OpenApi::lastPasteboard();
  EXPECT_EQ(lastOpened(), "mpimOpensdkSSoLogin://SSoLogin/app%20%E5%90%8D/" + named + "?generalpastboard=0");
  const auto payload = payloadOnNamed(named);
  ASSERT_TRUE(payload);
  // Key order is part of the payload, not only the key set.
  EXPECT_EQ(payload->allKeys(),
            (std::vector<std::string>{"scope", "app_id", "client_id", "app_name", "response_type"}));
  EXPECT_EQ(payload->stringForKey("client_id"), "107364825");

  // ZAver declares "mzaveropensdkapiV2", so this request uses the general pasteboard. The flag is
  // 1, the pasteboard part is the prefix plus the escaped scheme, and the command part is 0.
  EXPECT_EQ(OpenApi::sendCommandToZAverWith(params), "true");
  EXPECT_EQ(lastOpened(), "mzaveropensdkapi://zvapp/app%20%E5%90%8D/" + PimAppSettings::current().pasteboardPrefix +
                              "app%20%E5%90%8D/0?generalpastboard=1");
  // The general type is built from the unescaped scheme, while the URL carries it escaped.
  EXPECT_TRUE(payloadOnGeneral(generalType("app 名")));

  // Without an app id nothing is written or opened.
  const size_t opened = Application::sharedApplication()->openedURLs().size();
  // An empty string and a null value are both refused. The null case sets an empty Value under
  // "appid".
  for (const char* appid : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
    auto without = params->mutableCopy();
    without->setValue(appid ? Value(appid) : Value(), "appid");
    EXPECT_EQ(OpenApi::sendCommandToPimWith(without), "false");
    EXPECT_EQ(OpenApi::sendCommandToZAverWith(without), "false");
  }
  EXPECT_EQ(Application::sharedApplication()->openedURLs().size(), opened);
}

// Form E fails while ZAver is absent. With "mzaveropensdk" it opens the own scheme unescaped after
// "zvapp/", with no pasteboard part and no query.
TEST_F(OpenApiRequestsTest, FormEIsNotEscaped) {
  EXPECT_FALSE(OpenApi::openZAver());
  installPeer("com.iravezi.zaver", {"mzaveropensdk"});
  ASSERT_TRUE(OpenApi::openZAver());
  EXPECT_EQ(lastOpened(), "mzaveropensdk://zvapp/iravezi107364825/");
}

// A firstCall of 1 tries Pim before ZAver, and 0 tries ZAver first. The other application is the
// fallback, and false means neither is new enough.
TEST_F(OpenApiRequestsTest, NiceAuthorizeTriesTheApplicationsInTurn) {
  struct Case {
    const char* name;
    std::vector<std::string> pim, zaver;
    int firstCall;
    const char* opensScheme;  // nullptr: nothing opens
  };
  const Case cases[] = {
      {"first call: Pim first", {"mpimOpensdkSSoLogin"}, {"mzaveropensdkapi"}, 1, "mpimOpensdkSSoLogin"},
      {"later calls: ZAver first", {"mpimOpensdkSSoLogin"}, {"mzaveropensdkapi"}, 0, "mzaveropensdkapi"},
      {"first call without Pim: ZAver", {"mpim"}, {"mzaveropensdkapi"}, 1, "mzaveropensdkapi"},
      {"neither new enough", {"mpim"}, {"mzaveropensdk"}, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from an empty application and cleared parameters, since the rows install
    // different schemes.
    Application::reset();
    OpenApi::clearParam();
    installPeer("com.iravezi.mpim", c.pim);
    installPeer("com.iravezi.zaver", c.zaver);
    auto log = std::make_shared<Log>();
    auto delegate = std::make_shared<FakeSessionDelegate>(log);
    // The permissions arrive joined by a comma as "scope", here "get_user_info,add_share".
    EXPECT_EQ(OpenApi::niceAuthorizeWithPermission({"get_user_info", "add_share"}, delegate, c.firstCall,
                                                   "107364825"),
              c.opensScheme != nullptr);
    if (!c.opensScheme) {
      EXPECT_TRUE(Application::sharedApplication()->openedURLs().empty());
      continue;
    }
    EXPECT_EQ(Application::sharedApplication()->openedURLs().back().scheme(), c.opensScheme);
    const auto payload = payloadOnNamed(OpenApi::lastPasteboard());
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->stringForKey("scope"), "get_user_info,add_share");
    EXPECT_EQ(payload->stringForKey("response_type"), "token");
    // The payload's app name matches what the script side reports.
    EXPECT_EQ(payload->stringForKey("app_name"), OpenApi::JS_getAppName(nullptr));
    // The delegate hears the login's end.
    Pasteboard::pasteboardWithName(OpenApi::lastPasteboard(), false)
        ->setData(platform::KeyedArchiver::archivedDataWithRootObject(
                      Value(Dictionary::make({{"user_cancelled", "YES"}}))),
                  OpenApi::kPasteboardType);
    // The login object that handleOpenURL passes the answer to is registered after the request.
    auto client = std::make_shared<FakeLoginObject>(log);
    OpenApi::registerApp("107364825", {}, client);
    EXPECT_TRUE(OpenApi::handleOpenURL(*URL::URLWithString("iravezi107364825://zvapp/x/0?generalpastboard=0")));
    // The cancellation written to the pasteboard reaches the delegate given to niceAuthorize, as
    // exactly one log line.
    EXPECT_EQ(*log, Log{"delegate: did not login, cancelled YES"});
  }
  // Checked with the last row's installs still in place, where neither application is new enough.
  EXPECT_FALSE(OpenApi::niceAuthorizeWithPermission({"get_user_info"}, {}, 1, ""));
  EXPECT_FALSE(OpenApi::authorizeWithPermission({"get_user_info"}, {}, 1));
}

// JS_saveDictionary writes the payload to a named pasteboard and returns that pasteboard's name.
// The fixed keys come first, followed by "sdkv".
TEST_F(OpenApiRequestsTest, ScriptSaveOperations) {
  const auto params = Dictionary::make({{"permission", "get_user_info"},
                                        {"appid", "107364825"},
                                        {"ResponseType", "token"},
                                        {"bundleId", "com.talvenor.exam"},
                                        {"jsVersion", "3"},
                                        {"appScheme", "iravezi107364825"}});
  const auto name = OpenApi::JS_saveDictionary(params);
  ASSERT_TRUE(name);
  const auto payload = payloadOnNamed(*name);
  ASSERT_TRUE(payload);
  const std::vector<std::string> keys = payload->allKeys();
  // Asserted before slicing, so that begin() + 7 cannot pass the end.
  ASSERT_GE(keys.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 7),
            (std::vector<std::string>{"scope", "app_id", "client_id", "app_name", "response_type", "jsVersion",
                                      "bundleId"}));
  EXPECT_EQ(payload->stringForKey("sdkv"), "2.0.1");

  // Gives the general type, the prefix plus "appScheme", and records it as lastPasteboard as well.
  const auto type = OpenApi::JS_saveDictionaryByGeneralPastboardWithSchema(params);
  EXPECT_EQ(type, generalType("iravezi107364825"));
  EXPECT_EQ(OpenApi::lastPasteboard(), *type);

  // A missing value ends the list.
  auto withoutType = params->mutableCopy();
  // "response_type" and "jsVersion", which come after the removed value, are dropped. "app_name",
  // before it, and "sdkv" remain.
  withoutType->removeObjectForKey("ResponseType");
  const auto shortPayload = payloadOnNamed(*OpenApi::JS_saveDictionary(withoutType));
  ASSERT_TRUE(shortPayload);
  EXPECT_FALSE(shortPayload->containsKey("response_type"));
  EXPECT_FALSE(shortPayload->containsKey("jsVersion"));
  EXPECT_TRUE(shortPayload->containsKey("app_name"));
  EXPECT_TRUE(shortPayload->containsKey("sdkv"));
}

// Only peer schemes, matched regardless of case, and https are opened. The opened URL has spaces
// escaped.
TEST_F(OpenApiRequestsTest, ScriptsOpenOnlyThePeerApplicationsAndHttps) {
  installPeer("com.iravezi.mpim", {"mpimOpensdkSSoLogin"});
  struct Case {
    const char* url;
    const char* answer;
  };
  const Case cases[] = {
      {"mpimOpensdkSSoLogin://SSoLogin/a b", "true"},
      {"MPIMOPENSDKSSOLOGIN://SSoLogin/x", "true"},
      {"mzaveropensdkapi://zvapp/x", "false"},  // allowed, but not installed
      {"https://example.com/page", "true"},
      {"http://example.com/page", "false"},
      {"tel://12345", "false"},
      {"sms://12345", "false"},
      {"iravezi107364825://zvapp/x/0", "false"},
      {"file:///etc/passwd", "false"},
  };
  for (const Case& c : cases) {
    const size_t before = Application::sharedApplication()->openedURLs().size();
    EXPECT_EQ(OpenApi::JS_openURL(Dictionary::make({{"url", c.url}})), c.answer) << c.url;
    // The mzaver row counts as an opened URL although it answers "false": the application records
    // the attempt, but no ZAver is installed.
    const bool allowed = std::string(c.answer) == "true" || std::string(c.url).rfind("mzaver", 0) == 0;
    EXPECT_EQ(Application::sharedApplication()->openedURLs().size(), before + (allowed ? 1 : 0)) << c.url;
  }
  // The first row's URL was stored with its space as %20.
  EXPECT_EQ(Application::sharedApplication()->openedURLs().front().absoluteString(),
            "mpimOpensdkSSoLogin://SSoLogin/a%20b");
  // A dictionary without "url" is refused.
  EXPECT_EQ(OpenApi::JS_openURL(Dictionary::make()), "false");
}

TEST_F(OpenApiRequestsTest, ScriptFacts) {
  installPeer("com.iravezi.mpim", {"mpim"});
  // With only "mpim" installed, an mpim URL supports the pasteboard and an mzaver URL does not.
  EXPECT_TRUE(OpenApi::JS_isSupportPastboard(Dictionary::make({{"url", "mpim://pimapp"}})));
  EXPECT_FALSE(OpenApi::JS_isSupportPastboard(Dictionary::make({{"url", "mzaver://zvapp"}})));
  // True here because "b" names the installed Pim. With "b" a number instead of a URL, the answer
  // is "false".
  EXPECT_EQ(OpenApi::isAppVersion(Dictionary::make({{"a", "mzaver://x"}, {"b", "mpim://pimapp"}})), "true");
  EXPECT_EQ(OpenApi::isAppVersion(Dictionary::make({{"a", "mzaver://x"}, {"b", 3}})), "false");
  EXPECT_EQ(OpenApi::JS_getBundleIdentifier(), "com.talvenor.exam");
  EXPECT_FALSE(OpenApi::JS_getAppName(nullptr).empty());
  EXPECT_GT(OpenApi::js_getSystemOSVersion(), 0);
  // "YES" for a well-formed https URL, and "NO" for "::" or when "urlStr" is missing.
  EXPECT_EQ(OpenApi::handleOpenUrlJudge(Dictionary::make({{"urlStr", "https://example.com/x"}})), "YES");
  EXPECT_EQ(OpenApi::handleOpenUrlJudge(Dictionary::make({{"urlStr", "::"}})), "NO");
  EXPECT_EQ(OpenApi::handleOpenUrlJudge(Dictionary::make()), "NO");
}

}  // namespace
}  // namespace talvenor::testing
