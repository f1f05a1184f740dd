// The simulated Pim application beside the application in one sandbox:
// it reads what the application stored on the shared pasteboards, its own
// records and the application's survive a relaunch, the files are
// owner-only, and URLs pass both ways.
#include "peerapps/peer_apps.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/ui/application.h"
#include "platform/ui/pasteboard.h"
#include "sdk/PimApi/PimApiAdItem.h"
#include "sdk/PimApi/PimApiMessage.h"
#include "sdk/PimApi/PimPasteboardMgr.h"
#include "sdk/PimApi/PimPluginMetadata.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

using peerapps::PimApplication;
using platform::Application;
using platform::Data;
using platform::URL;
using platform::Value;

// Records each opened URL as "url from source" and reports it handled.
class RecordingDelegate final : public platform::ApplicationDelegate {
 public:
  std::optional<bool> applicationOpenURL(Application&, const URL& url, const std::string& source,
                                         const Value&) override {
    opened.push_back(url.absoluteString() + " from " + source);
    return true;
  }
  std::vector<std::string> opened;
};

// Resets the shared application on entry and exit, so delegates and state from one test never
// reach the next.
class PeerAppsTest : public SandboxTest {
 protected:
  PeerAppsTest() { Application::reset(); }
  ~PeerAppsTest() override { Application::reset(); }
};

std::shared_ptr<PimPluginMetadata> ourPlugin() {
  auto plugin = std::make_shared<PimPluginMetadata>();
  plugin->setScheme("talvenorpimapi");
  plugin->setBundleIdentifier("com.talvenor.app");
  plugin->setIconFiles(platform::Dictionary::make({{"Icon.png", Value(Data(12, 1))}}));
  return plugin;
}

TEST_F(PeerAppsTest, PimReadsWhatTheApplicationStoredAndBothSurviveARelaunch) {
  // The plugin and the message are stored on the shared pasteboards before Pim is created.
  PimPasteboardMgr::instance()
      .getArrayPasteboardByName(PimApplication::kPluginRegistryPasteboard)
      ->addObject(Value(ourPlugin()));
  PimPasteboardMgr::instance()
      .getObjectPasteboardByName(PimApplication::kMessagePasteboard)
      ->setObject(Value(PimApiMessage::messageWithObject(PimApiTextObject::objectWithText("a question bank"))));
  {
    PimApplication pim;
    auto ad = std::make_shared<PimApiAdItem>();
    ad->setTitle("from Pim");
    pim.publishAdItems({ad});
  }

  Application::reset();  // a relaunch: nothing kept in memory counts
  PimApplication pim;
  auto plugin = pim.pluginForBundleIdentifier("com.talvenor.app");
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->scheme(), "talvenorpimapi");
  EXPECT_EQ(plugin->iconFiles()->count(), 1u);
  // The message read back after the relaunch must be a send-to-Pim message carrying the original
  // text.
  auto message = pim.pendingMessage();
  ASSERT_TRUE(message);
  EXPECT_EQ(message->type(), PimApiMessage::kTypeSendToPim);
  EXPECT_EQ(std::dynamic_pointer_cast<PimApiTextObject>(message->object())->text(), "a question bank");
  auto ads = PimPasteboardMgr::instance().getArrayPasteboardByName(PimApplication::kAdItemsPasteboard)->objectArray();
  ASSERT_TRUE(ads);
  ASSERT_EQ(ads->count(), 1u);
  EXPECT_EQ(ads->objectAtIndex(0).asObjectOf<PimApiAdItem>()->title(), "from Pim");

  // Each of the three pasteboard files must have permissions 0600, owner read and write only.
  for (const char* name : {PimApplication::kPluginRegistryPasteboard, PimApplication::kMessagePasteboard,
                           PimApplication::kAdItemsPasteboard}) {
    auto board = platform::Pasteboard::pasteboardWithName(name, false);
    ASSERT_TRUE(board) << name;
    auto attributes = platform::FileManager::defaultManager().attributesOfItemAtPath(board->path());
    EXPECT_EQ(attributes->objectForKey(platform::NSFilePosixPermissions).longLongValue(), 0600) << name;
  }
}

TEST_F(PeerAppsTest, PimIsInstalledWithTheSchemesGivenAndURLsPassBothWays) {
  auto app = Application::sharedApplication();
  auto delegate = std::make_shared<RecordingDelegate>();
  app->setDelegate(delegate);
  peerapps::PeerApps peers;
  std::ostringstream out;
  std::string error;
  // Pim is installed with only the schemes named, so other schemes in the cases stay unopenable.
  EXPECT_TRUE(peers.run("install pim mpim mpimapi", out, &error)) << error;
  struct Case {
    const char* url;
    bool canOpen;
  } cases[] = {{"mpim://sourceScheme=talvenorpimapi", true},
               {"mpimapi://x", true},
               {"mpimopensdkapiV2://", false},
               {"mpimwpa://x", false}};
  for (const Case& c : cases) EXPECT_EQ(app->canOpenURL(*URL::URLWithString(c.url)), c.canOpen) << c.url;

  // The URL reaches Pim asynchronously, so the check waits until Pim has received one.
  ASSERT_TRUE(app->openURL(*URL::URLWithString("mpimapi://share?a=1")));
  ASSERT_TRUE(runUntil([&] { return !peers.pim().receivedURLs().empty(); }));
  EXPECT_EQ(peers.pim().receivedURLs()[0].absoluteString(), "mpimapi://share?a=1");

  // A URL opened by Pim reaches the delegate with Pim's bundle identifier as the source.
  EXPECT_TRUE(peers.pim().openURLInApplication(*URL::URLWithString("talvenorpimapi://response_from_pim?x=1")));
  EXPECT_EQ(delegate->opened,
            std::vector<std::string>{"talvenorpimapi://response_from_pim?x=1 from com.iravezi.mpim"});

  // After removal Pim's scheme no longer opens, and install without arguments fails with the usage
  // text.
  EXPECT_TRUE(peers.run("remove pim", out, &error)) << error;
  EXPECT_FALSE(app->canOpenURL(*URL::URLWithString("mpim://")));
  EXPECT_FALSE(peers.run("install", out, &error));
  EXPECT_NE(error.find("usage: peer install"), std::string::npos) << error;
}

TEST_F(PeerAppsTest, SignOnPeersInstallByVersionAndAnswerWhatWaits) {
  auto app = Application::sharedApplication();
  auto delegate = std::make_shared<RecordingDelegate>();
  app->setDelegate(delegate);
  peerapps::PeerApps peers;
  std::ostringstream out;
  struct Case {
    const char* command;
    bool ok;
    std::vector<const char*> opens, opensNot;
  };
  // The cases run in order on the same application; each version installs its own scheme set, and
  // pim 4, zaver 0 and a number too large for any integer fail.
  const Case cases[] = {
      {"install pim 1", true, {"mpim://pimapp"}, {"mpimOpensdkSSoLogin://pimapp", "mpimopensdkapiV2://"}},
      {"install pim 2", true, {"mpim://pimapp", "mpimOpensdkSSoLogin://pimapp"}, {"mpimopensdkapiV2://"}},
      {"install pim 3", true, {"mpimopensdkapiV2://", "mpimOpensdkSSoLogin://pimapp"}, {}},
      {"install zaver 3", true, {"mzaveropensdkapi://zvapp", "mzaveropensdk://zvapp"},
       {"mzaveropensdkapi19://zvapp", "mzaveropensdkapiV2://"}},
      {"install zaver 5", true, {"mzaveropensdkapiV2://", "mzaver://zvapp"}, {}},
      {"install pim 4", false, {}, {}},
      {"install zaver 0", false, {}, {}},
      {"install zaver 99999999999999999999", false, {}, {}},
  };
  for (const Case& c : cases) {
    out.str("");
    std::string error;
    EXPECT_EQ(peers.run(c.command, out, &error), c.ok) << c.command << ": " << error;
    for (const char* url : c.opens) EXPECT_TRUE(app->canOpenURL(*URL::URLWithString(url))) << c.command << url;
    for (const char* url : c.opensNot) EXPECT_FALSE(app->canOpenURL(*URL::URLWithString(url))) << c.command << url;
  }

  // Nothing waits yet; then a request opened into ZAver is answered.
  std::string error;
  // With no pending request, answering fails.
  EXPECT_FALSE(peers.run("answer zaver approve", out, &error));
  // The request is archived under the type "zvappDataType" on a uniquely named pasteboard whose
  // name the URL carries.
  auto board = platform::Pasteboard::pasteboardWithUniqueName();
  board->setData(platform::KeyedArchiver::archivedDataWithRootObject(
                     Value(platform::Dictionary::make({{"app_id", "107364825"}, {"client_id", "107364825"}}))),
                 "zvappDataType");
  ASSERT_TRUE(app->openURL(
      *URL::URLWithString("mzaveropensdkapi://zvapp/iravezi107364825/" + board->name() + "/0?generalpastboard=0")));
  ASSERT_TRUE(runUntil([&] { return peers.zaver().pendingSignOn().has_value(); }));
  out.str("");
  // Approving opens the callback URL built from the scheme in the request path and writes the
  // answer back under the same pasteboard type.
  EXPECT_TRUE(peers.run("answer zaver approve", out, &error)) << error;
  ASSERT_EQ(delegate->opened.size(), 1u);
  EXPECT_EQ(delegate->opened[0],
            "iravezi107364825://zvapp/oauth/0?generalpastboard=0 from com.iravezi.zaver");
  const auto answer = platform::KeyedUnarchiver::unarchiveObjectWithData(
                          *board->dataForPasteboardType("zvappDataType"), platform::UnarchiveOptions{})
                          .asDictionary();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->stringForKey("access_token"), "C3B8686046DAD219521C4DF8DE6EF611");
  EXPECT_EQ(answer->stringForKey("expires_in"), "7776000");
  // Pim has no request waiting, so answering it fails.
  EXPECT_FALSE(peers.run("answer pim cancel", out, &error));
}

}  // namespace
}  // namespace talvenor::testing
