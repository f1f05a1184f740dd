// The next start after an install that did not finish: the stand-in's
// version 2 was installed, then the installed package went (an install
// killed between its two renames, a cleared caches folder) or was left
// aside with a staging folder beside it. The next client's script bridge
// must still come up and sign in, on the package that can be had.
#include <gtest/gtest.h>

#include "iravezi_oauth_fixture.h"
#include "peers/pim_authorizer.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/string_path.h"
#include "sdk/PimApi/JsUpdateManager.h"

namespace talvenor::testing {
namespace {

using platform::FileManager;
using Names = std::vector<std::string>;

FileManager& files() { return FileManager::defaultManager(); }

class PimScriptPackageRecoveryTest : public IraveziOAuthTest {
 protected:
  // Version 2 of the stand-in installed by an update, and no client left.
  void installVersionTwo() {
    environment_.set(PeerHosts::kPimPackageHostVariable, server_->origin());
    client_->jsUpdateManager()->update("107");
    ASSERT_EQ(client_->jsUpdateManager()->versionController().latestVersion(), "2");
    environment_.set(PeerHosts::kPimPackageHostVariable, "http://127.0.0.1:1");
    client_.reset();
    if (auto bridge = IVOSDKJSBridge::shareInstance()) bridge->deinit();
  }
  std::string caches() const { return sandbox_.caches(); }
  std::string finalFolder() const { return caches() + "/finaljs"; }
  // The names an install step leaves in the caches folder (they start
  // with ".").
  Names leftovers() const {
    Names names = files().contentsOfDirectoryAtPath(caches());
    std::erase_if(names, [](const std::string& name) { return name.empty() || name[0] != '.'; });
    return names;
  }
  // A new client, as the next start makes one, and a web sign-in on it.
  void startAndSignIn() {
    delegate_->log.clear();
    client_ = IraveziOAuth::initWithAppId(kAppId, delegate_);
    ASSERT_TRUE(client_);
    ASSERT_TRUE(IVOSDKJSBridge::shareInstance()) << "the script bridge came up";
    server_->pimAuthorizer().setCase(peers::PimAuthorizer::Case::kSuccess);
    ASSERT_TRUE(client_->authorize({"get_user_info"}, false));
    ASSERT_TRUE(waitForLog("did login"));
    EXPECT_EQ(client_->openId(), peers::PimAuthorizer::kOpenId);
  }
  JsUpdateVersionController& versions() { return client_->jsUpdateManager()->versionController(); }
};

// No package in place while the settings still name version 2: the next
// creation installs the built-in package and the settings follow it.
TEST_F(PimScriptPackageRecoveryTest, WithNoPackageInPlaceTheBuiltInOneIsInstalled) {
  struct Case {
    const char* label;
    std::function<void(const std::string& caches)> lose;
  };
  const Case cases[] = {
      {"finaljs removed", [](const std::string& caches) { files().removeItemAtPath(caches + "/finaljs"); }},
      {"the caches folder emptied",
       [](const std::string& caches) {
         for (const std::string& name : files().contentsOfDirectoryAtPath(caches)) {
           files().removeItemAtPath(caches + "/" + name);
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (!client_) client_ = IraveziOAuth::initWithAppId(kAppId, delegate_);
    installVersionTwo();
    c.lose(caches());
    ASSERT_EQ(JsUpdateVersionController(finalFolder()).latestVersion(), "2") << "the settings still name it";

    startAndSignIn();
    EXPECT_EQ(versions().latestVersion(), "1");
    EXPECT_EQ(run("typeof iravezi.notice"), "undefined") << "the built-in package runs";
    EXPECT_TRUE(JsUpdateManager::cryptoVerifyFolder(finalFolder()));
  }
}

// Killed between the two renames: the earlier package is aside, a staging
// folder beside it. The next start puts the package back and clears both.
TEST_F(PimScriptPackageRecoveryTest, AnInterruptedInstallIsPutRightAtTheNextStart) {
  struct Case {
    const char* label;
    bool finalInPlace;  // the new package had moved in before the kill
  };
  for (const Case& c : {Case{"the earlier package aside, none in place", false},
                        Case{"the earlier package aside, the new one in place", true}}) {
    SCOPED_TRACE(c.label);
    if (!client_) client_ = IraveziOAuth::initWithAppId(kAppId, delegate_);
    installVersionTwo();
    const std::string aside = caches() + "/.previous-6F0D2C1A-killed";
    if (c.finalInPlace) {
      ASSERT_TRUE(files().copyItemAtPath(finalFolder(), aside));
    } else {
      ASSERT_TRUE(files().moveItemAtPath(finalFolder(), aside));
    }
    const std::string staging = caches() + "/.staging-0B9E44D7-killed";
    ASSERT_TRUE(files().createDirectoryAtPath(staging + "/js", true));
    ASSERT_TRUE(files().writeData(platform::Data{'x'}, staging + "/js/init.js", true));
    ASSERT_EQ(leftovers(), (Names{".previous-6F0D2C1A-killed", ".staging-0B9E44D7-killed"}));

    startAndSignIn();
    EXPECT_EQ(versions().latestVersion(), "2");
    EXPECT_EQ(run("iravezi.notice()"), "version 2") << "version 2 is back in place";
    EXPECT_TRUE(leftovers().empty()) << leftovers().front();
  }
}

}  // namespace
}  // namespace talvenor::testing
