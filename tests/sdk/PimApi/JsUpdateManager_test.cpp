// The script package updater against the peer stand-in: the built-in and
// the stand-in's signed packages, the check request, its replies, and
// packages that must never be installed.
#include "sdk/PimApi/JsUpdateManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/sandbox.h"
#include "script_package_fixture.h"
#include "sdk/PimApi/IVSDKRSACryptor.h"
#include "sdk/PimApi/IVSDKUpdateVerify.h"
#include "sdk/PimApi/JsPackageFetch.h"
#include "support/forgery/low_exponent_forgery.h"
#include "support/run_until.h"

namespace talvenor::testing {
namespace {

using platform::FileManager;
using Names = std::vector<std::string>;

// This gives shorter access to the shared default file manager used throughout the tests.
FileManager& files() { return FileManager::defaultManager(); }

// Bytes that deflate cannot shrink, so a zip holding them is larger.
std::string incompressible(std::size_t length) {
  std::string bytes(length, '\0');
  std::uint32_t state = 2463534242u;
  for (char& byte : bytes) {
    // The shifts of 13, 17 and 5 form the xorshift32 step, and each byte keeps only the low eight
    // bits of the new state.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state);
  }
  return bytes;
}

// The installed version goes into hver and every other field is fixed. For example, "1" gives
// /pub/check_bizup?uin=0&qver=2.0.1&pf=2&hver=1&biz=107.
std::string checkTargetFor(const std::string& installed) {
  return "/pub/check_bizup?uin=0&qver=2.0.1&pf=2&hver=" + installed + "&biz=107";
}

class JsUpdateManagerTest : public ScriptPackageTest {
 protected:
  // The targets of the check requests the stand-in received, in order.
  Names checkTargets() {
    Names targets;
    // Requests to any other path, such as package downloads, are left out, so only checks are
    // counted.
    for (const auto& request : server().requests().to("/pub/check_bizup")) targets.push_back(request.target);
    return targets;
  }
};

// This follows one manager from an empty folder to the built-in version 1 and then to version 2
// from the server. It records the check targets and the installed files at each step.
TEST_F(JsUpdateManagerTest, InstallsTheBuiltInPackageThenTheStandInsNewerOne) {
  auto manager = std::make_shared<JsUpdateManager>();
  JsUpdateVersionController& versions = manager->versionController();
  EXPECT_EQ(manager->libCachesFolderPath(), sandbox().caches());
  EXPECT_EQ(manager->jsFinalFolderPath(), finalFolder());

  // Nothing installed: the check sends "1" and hears of version 2.
  EXPECT_TRUE(manager->checkUpdate("107"));
  EXPECT_EQ(checkTargets(), Names{checkTargetFor("1")});
  EXPECT_EQ(manager->zipVersion(), "2");
  EXPECT_EQ(manager->zipRequestPath(), server().origin() + "/pub/packages/scripts-2.zip");

  // The first bridge creation installs the built-in package.
  ASSERT_TRUE(manager->loadBundleJsZip());
  EXPECT_EQ(versions.latestVersion(), "1");
  EXPECT_TRUE(versions.isUpdated());
  EXPECT_EQ(versions.getFrequency(), 30);
  EXPECT_FALSE(versions.getLastUpdateTime());
  // The built-in package has frequency 30, no last update time and a timer delay of 0, which the
  // download later replaces.
  EXPECT_EQ(versions.getTimerDelay(), 0);
  EXPECT_EQ(installedNames(), (Names{"api.js", "config.json", "http.js", "iauth.js", "init.js", "native.js", "netmonitor.js",
                                     "openurl.js", "profile.js", "route.js", "session.js", "share.js", "signon.js",
                                     "verify.json", "verify.signature", "webpage.js"}));
  // The built-in package is kept as bundlejs.zip in the temporary folder. The next test feeds
  // damaged copies of that file.
  EXPECT_TRUE(files().fileExistsAtPath(platform::temporaryDirectory() + "/bundlejs.zip"));
  const auto info = versions.getJsInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->files().front(), finalFolder() + "/init.js");
  // config.json is installed and verified but left out of the list of scripts to run, which starts
  // with init.js.
  EXPECT_EQ(std::count(info->files().begin(), info->files().end(), finalFolder() + "/config.json"), 0)
      << "the signed configuration is read, never run";
  EXPECT_TRUE(JsUpdateManager::cryptoVerifyFolder(finalFolder()));

  // A firing installs the newer package and records when.
  const platform::Date before = platform::Date::now();
  manager->update("107");
  EXPECT_FALSE(manager->isWorking());
  EXPECT_EQ(versions.latestVersion(), "2");
  EXPECT_TRUE(versions.isUpdated());
  EXPECT_EQ(versions.getFrequency(), 60);
  ASSERT_TRUE(versions.getLastUpdateTime());
  // The update time must not be earlier than the time taken before the call, with one second of
  // slack for clock resolution.
  EXPECT_GE(versions.getLastUpdateTime()->timeIntervalSinceDate(before), -1);
  // Version 2 is the built-in scripts with the one it adds.
  EXPECT_EQ(installedNames(), (Names{"api.js", "config.json", "http.js", "iauth.js", "init.js", "native.js",
                                     "netmonitor.js", "notice.js", "openurl.js", "profile.js", "route.js",
                                     "session.js", "share.js", "signon.js", "verify.json", "verify.signature",
                                     "webpage.js"}));
  EXPECT_TRUE(files().fileExistsAtPath(platform::temporaryDirectory() + "/scripts-2.zip"));
  EXPECT_EQ(manager->getVersion().asNumber()->integerValue(), 2);
  EXPECT_EQ(manager->getFrequency(), 60);

  // The next firing asks with the installed version and changes nothing.
  const auto installed = installedSnapshot();
  manager->update("107");
  // The targets are the first checkUpdate with hver=1, the check update made before installing
  // version 2 (still hver=1), and this firing's check with hver=2.
  EXPECT_EQ(checkTargets(), (Names{checkTargetFor("1"), checkTargetFor("1"), checkTargetFor("2")}));
  EXPECT_EQ(installedSnapshot(), installed);
  // Neither the successful install nor the no-change firing leaves temporary files behind.
  EXPECT_TRUE(leftovers().empty());
}

// The copy of the built-in package kept in the temporary folder may come
// from an earlier build of the application (another key, a package without
// its signed version, a damaged file): the bundle's own package goes in.
TEST_F(JsUpdateManagerTest, AKeptBuiltInCopyThatFailsIsMadeAfresh) {
  const std::string copy = platform::temporaryDirectory() + "/bundlejs.zip";
  // One stale copy is not a zip at all, and the other is a well-formed package signed by a key the
  // app does not use.
  const std::string stale[] = {"not a zip", signedPackage(1, otherIdentity()).zip()};
  for (const std::string& bytes : stale) {
    ASSERT_TRUE(files().writeData(platform::Data(bytes.begin(), bytes.end()), copy, true));
    auto manager = std::make_shared<JsUpdateManager>();
    // The version info is cleared so each manager installs the built-in package again instead of
    // keeping what the previous row installed.
    manager->versionController().clearVersionInfo();
    ASSERT_TRUE(manager->loadBundleJsZip());
    EXPECT_EQ(manager->versionController().latestVersion(), "1");
    EXPECT_TRUE(JsUpdateManager::cryptoVerifyFolder(finalFolder()));
    // The kept file must no longer hold the stale bytes, which shows it was rewritten from the
    // bundle and not reused.
    EXPECT_NE(files().contentsAtPath(copy), platform::Data(bytes.begin(), bytes.end())) << "the copy was made afresh";
  }
}

// An offer is taken only from a 200 reply whose trimmed body is a JSON object with the number 1 as
// type, a url and a version. Once something is installed, the version must also be above it.
TEST_F(JsUpdateManagerTest, OnlyANewerOfferOfTypeOneIsTaken) {
  auto manager = std::make_shared<JsUpdateManager>();
  const std::string url = server().origin() + "/pkg/v3.zip";
  struct Case {
    const char* label;
    std::string reply;
    int status;
    bool taken;
  } cases[] = {
      {"type 1", offerText(3, "/pkg/v3.zip"), 200, true},
      {"white space around", "\r\n  " + offerText(3, "/pkg/v3.zip") + " \n", 200, true},
      {"type 0", R"({"type":0,"version":3,"url":")" + url + "\"}", 200, false},
      {"type 1 as text", R"({"type":"1","version":3,"url":")" + url + "\"}", 200, false},
      {"type 2", R"({"type":2,"version":3,"url":")" + url + "\"}", 200, false},
      {"no url", R"({"type":1,"version":3})", 200, false},
      {"not JSON", "<html>busy</html>", 200, false},
      {"an array", "[1]", 200, false},
      {"empty", "", 200, false},
      {"an error page", offerText(3, "/pkg/v3.zip"), 404, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Clearing the knobs first means only this row's reply answers the check.
    server().knobs().clear();
    answerChecksWith(c.reply, c.status);
    EXPECT_EQ(manager->checkUpdate("107"), c.taken);
    if (c.taken) {
      EXPECT_EQ(manager->zipRequestPath(), url);
      EXPECT_EQ(manager->zipVersion(), "3");
    }
  }

  // With version 1 installed, an offer must be newer.
  server().knobs().clear();
  ASSERT_TRUE(manager->loadBundleJsZip());
  answerChecksWith(offerText(1, "/pkg/v1.zip"));
  EXPECT_FALSE(manager->checkUpdate("107")) << "the installed version again";
  server().knobs().clear();
  answerChecksWith(R"({"type":1,"url":")" + url + "\"}");
  EXPECT_FALSE(manager->checkUpdate("107")) << "no version";
  server().knobs().clear();
  // With the knobs cleared, the server's default offer of version 2 answers, which is newer than
  // the installed 1, and the check reports hver=1.
  EXPECT_TRUE(manager->checkUpdate("107")) << "the stand-in's version 2";
  EXPECT_EQ(checkTargets().back(), checkTargetFor("1"));
}

// Installs test-signed version 2 as a download, then offers packages that
// must be refused, each leaving the installed package byte-identical.
class RefusedPackagesTest : public JsUpdateManagerTest {
 protected:
  // Every row starts from version 2 installed as a download, with a 64 KiB download cap and the
  // certificate of the package key. The snapshot taken here is the baseline that each refusal is
  // compared against.
  void SetUp() override {
    JsUpdateManagerTest::SetUp();
    environment().set(JsPackageFetch::kMaxBytesVariable, std::to_string(kCap));
    useCertificateOf(packageIdentity());
    manager_ = std::make_shared<JsUpdateManager>();
    offer(signedPackage(2), 2);
    manager_->update("107");
    ASSERT_EQ(manager_->versionController().latestVersion(), "2");
    installed_ = installedSnapshot();
  }

  struct Row {
    const char* label;
    std::function<void()> arrange;  // sets the knobs (and may change the certificate)
  };
  // Each row's offer is refused, with nothing changed or left behind.
  void expectEveryRowRefused(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.label);
      server().knobs().clear();
      row.arrange();
      manager_->update("107");
      EXPECT_FALSE(manager_->isWorking());
      EXPECT_EQ(installedSnapshot(), installed_);
      EXPECT_EQ(manager_->versionController().latestVersion(), "2");
      // The streamed message is evaluated only when the expectation fails, which is when leftovers
      // is non-empty, so front() is never called on an empty list.
      EXPECT_TRUE(leftovers().empty()) << leftovers().front();
      useCertificateOf(packageIdentity());
    }
  }
  // A package of version 3 changed by `change`.
  void offerChanged(const std::function<void(ScriptPackage&)>& change) {
    // The package is signed as version 3 before change runs, so any change made afterwards is not
    // covered by that signature unless change signs again.
    ScriptPackage package = signedPackage(3);
    change(package);
    offer(package, 3);
  }

  // 65536 bytes. The oversized package in a later test pads one script to exactly this many
  // incompressible bytes, so its zip is larger than the cap.
  static constexpr std::uint64_t kCap = 64 * 1024;
  std::shared_ptr<JsUpdateManager> manager_;
  std::map<std::string, std::string> installed_;
};

// Each row changes a version 3 package so that it fails a different part of the checks: signature
// bytes, signing key, digest case, listed files, entry paths, verify.json keys, or versions. Every
// one must be refused.
TEST_F(RefusedPackagesTest, EveryTamperingLeavesTheInstalledPackageAsItWas) {
  const std::vector<Row> rows = {
      {"a changed script", [&] { offerChanged([](ScriptPackage& p) { p.set("js/share.js", "steal();"); }); }},
      {"a signature over other bytes",
       [&] {
         offerChanged([](ScriptPackage& p) {
           ScriptPackage other;
           other.sign(p.get("js/verify.json") + " ", packageIdentity());
           p.set("js/verify.signature", other.get("js/verify.signature"));
         });
       }},
      {"a signature by another key",
       [&] { offerChanged([](ScriptPackage& p) { p.sign(p.get("js/verify.json"), otherIdentity()); }); }},
      {"a truncated signature",
       [&] {
         offerChanged([](ScriptPackage& p) {
           std::string signature = p.get("js/verify.signature");
           signature.pop_back();
           p.set("js/verify.signature", signature);
         });
       }},
      {"an e = 3 forgery with garbage after the digest information",
       [&] {
         // The certificate is switched here so the forged signature is checked against the key it
         // targets. expectEveryRowRefused switches it back after the row.
         useCertificateOf(lowExponentIdentity());
         offerChanged([](ScriptPackage& p) {
           const std::string json = p.get("js/verify.json");
           const platform::Data bytes(json.begin(), json.end());
           // The certificate in use takes genuine signatures of its key.
           ScriptPackage genuine;
           genuine.sign(json, lowExponentIdentity());
           const std::string signature = genuine.get("js/verify.signature");
           // This first confirms the certificate accepts a genuine signature, so the refusal that
           // follows comes from the forged bytes and not from a key mismatch.
           EXPECT_TRUE(IVSDKRSACryptor::verify(bytes, std::string("key"),
                                               platform::Data(signature.begin(), signature.end())));
           const platform::Data forged = forgeLowExponentSignature(bytes, 256);
           p.set("js/verify.signature", std::string(forged.begin(), forged.end()));
         });
       }},
      {"an upper-case digest",
       [&] {
         offerChanged([](ScriptPackage& p) {
           std::string json = verifyJsonOf(p);
           for (char& c : json) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
           p.sign(json, packageIdentity());
         });
       }},
      {"a listed file missing", [&] { offerChanged([](ScriptPackage& p) { p.remove("js/share.js"); }); }},
      {"an entry finaljs/init.js",
       [&] { offerChanged([](ScriptPackage& p) { p.set("finaljs/init.js", "steal();"); }); }},
      {"an entry ../x", [&] { offerChanged([](ScriptPackage& p) { p.set("../x", "steal();"); }); }},
      {"an entry in a folder below js", [&] { offerChanged([](ScriptPackage& p) { p.set("js/sub/x.js", "x"); }); }},
      {"a verify.json key ../x",
       [&] {
         offerChanged([](ScriptPackage& p) {
           p.sign(R"({"init_js":")" + sha1Hex(p.get("js/init.js")) + R"(","../x_js":")" + sha1Hex("") + "\"}",
                  packageIdentity());
         });
       }},
      {"an older version offered", [&] { offer(signedPackage(1), 1); }},
      {"a lower config.json version",
       [&] { offerChanged([](ScriptPackage& p) { p.set("config.json", R"({"version": 1, "frequency": 45})"); }); }},
  };
  expectEveryRowRefused(rows);
  // A version 1 offer is refused from the check reply alone, so its package is never requested.
  EXPECT_TRUE(server().requests().to("/pkg/v1.zip").empty()) << "an older offer is not even fetched";

  // A sound package with a file verify.json does not list installs
  // without that file.
  server().knobs().clear();
  // The extra script is valid but not listed in verify.json. The package installs as version 3,
  // but extra.js does not appear among the installed names.
  offerChanged([](ScriptPackage& p) { p.set("js/extra.js", "unlisted();"); });
  manager_->update("107");
  EXPECT_EQ(manager_->versionController().latestVersion(), "3");
  EXPECT_EQ(installedNames(), (Names{"config.json", "init.js", "share.js", "verify.json", "verify.signature"}));
  EXPECT_TRUE(IVSDKUpdateVerify::isNativeResourceFileValid(finalFolder()));
}

// The version the downgrade check compares is the one the signature
// covers: a package stating any other is refused, and a genuine later one
// still installs afterwards.
TEST_F(RefusedPackagesTest, TheVersionIsTheOneTheSignatureCovers) {
  const auto stated = [](int version) {
    // For example, 99 gives {"version": 99, "frequency": 45}.
    return "{\"version\": " + std::to_string(version) + ", \"frequency\": 45}";
  };
  const std::vector<Row> rows = {
      {"version 1's signed scripts stated and offered as 99",
       [&] {
         ScriptPackage old = signedPackage(1);
         old.set("config.json", stated(99));
         offer(old, 99);
       }},
      {"a stated version above the signed one",
       [&] { offerChanged([&](ScriptPackage& p) { p.set("config.json", stated(4)); }); }},
      {"an offer naming another version than the package signs",
       [&] {
         ScriptPackage three = signedPackage(3);
         offer(three, 4);
       }},
      {"no signed configuration",
       [&] {
         offerChanged([](ScriptPackage& p) {
           p.remove("js/config.json");
           // The signature is renewed after the removal, so the only fault in this row is the
           // missing signed configuration.
           p.sign(verifyJsonOf(p), packageIdentity());
         });
       }},
      {"a signed configuration without a version",
       [&] {
         offerChanged([](ScriptPackage& p) {
           p.set("js/config.json", R"({"frequency": 45})");
           p.sign(verifyJsonOf(p), packageIdentity());
         });
       }},
      {"an unsigned js/config.json",
       [&] {
         offerChanged([&](ScriptPackage& p) {
           p.remove("js/config.json");
           p.sign(verifyJsonOf(p), packageIdentity());
           // The file is added after signing, so verify.json does not cover it.
           p.set("js/config.json", stated(3));
         });
       }},
  };
  expectEveryRowRefused(rows);

  // Genuine later packages install in turn, each under its signed version.
  for (int version : {3, 4}) {
    server().knobs().clear();
    offer(signedPackage(version), version);
    manager_->update("107");
    EXPECT_EQ(manager_->versionController().latestVersion(), std::to_string(version));
  }
  EXPECT_EQ(manager_->versionController().getFrequency(), 45);
}

// Bad URLs, bad HTTP replies, oversized bodies, unsafe zip entries and broken metadata are each
// refused like the tampered packages. Because the installed version stays 2, the next firing
// offers again and installs the sound form.
TEST_F(RefusedPackagesTest, BadInputChangesNothingAndTheNextFiringTriesAgain) {
  // Four MiB of zero bytes compress to far below the 64 KiB cap, so only the unpacked size can
  // reveal the package as too large.
  const std::string zeros(4 * 1024 * 1024, '\0');
  ScriptPackage oversized = signedPackage(3);
  oversized.set("js/pad.js", incompressible(kCap));
  // The package is signed again after padding, so size is its only fault.
  oversized.sign(verifyJsonOf(oversized), packageIdentity());
  const std::vector<Row> rows = {
      {"a file URL", [&] { answerChecksWith(R"({"type":1,"version":3,"url":"file:///etc/passwd"})"); }},
      {"a URL without a path",
       [&] { answerChecksWith(R"({"type":1,"version":3,"url":")" + server().origin() + "\"}"); }},
      {"a URL naming the built-in copy",
       [&] {
         answerChecksWith(offerText(3, "/pkg/bundlejs.zip"));
         serve("/pkg/bundlejs.zip", signedPackage(3).zip());
       }},
      {"a 404", [&] {
         answerChecksWith(offerText(3, "/pkg/v3.zip"));
         serve("/pkg/v3.zip", signedPackage(3).zip(), 404);
       }},
      {"a sound package over the cap, its length announced", [&] { offer(oversized, 3); }},
      {"a sound package over the cap, sent in chunks without a length",
       [&] {
         answerChecksWith(offerText(3, "/pkg/v3.zip"));
         peers::Knob chunked;
         chunked.pathPrefix = "/pkg/v3.zip";
         chunked.reply = peers::CannedReply{200, "application/zip", oversized.zip()};
         // The gzipped, chunked reply announces no length, so the cap has to be enforced while the
         // body arrives.
         chunked.gzipBody = true;
         server().knobs().add(chunked);
       }},
      {"an entry with an absolute path",
       [&] { offerChanged([](ScriptPackage& p) { p.set("/tmp/talvenor-planted.js", "steal();"); }); }},
      {"a script that is a link to another",
       [&] {
         ScriptPackage linked = signedPackage(3);
         linked.set("js/share.js", "init.js");
         linked.sign(verifyJsonOf(linked), packageIdentity());
         answerChecksWith(offerText(3, "/pkg/v3.zip"));
         // share.js is stored as a link whose target text is init.js, and that text is also what
         // was signed, so only the link form is wrong.
         serve("/pkg/v3.zip", linked.zipWithLinks({"js/share.js"}));
       }},
      {"a link leading out of the package",
       [&] {
         ScriptPackage linked = signedPackage(3);
         linked.set("js/out.js", "../../../../../../etc/passwd");
         answerChecksWith(offerText(3, "/pkg/v3.zip"));
         serve("/pkg/v3.zip", linked.zipWithLinks({"js/out.js"}));
       }},
      {"a truncated zip",
       [&] {
         std::string zip = signedPackage(3).zip();
         zip.resize(zip.size() - 30);
         answerChecksWith(offerText(3, "/pkg/v3.zip"));
         serve("/pkg/v3.zip", zip);
       }},
      {"a corrupt zip",
       [&] {
         std::string zip = signedPackage(3).zip();
         zip.resize(zip.size() / 2);
         answerChecksWith(offerText(3, "/pkg/v3.zip"));
         serve("/pkg/v3.zip", zip);
       }},
      {"a zip bomb", [&] { offerChanged([&](ScriptPackage& p) { p.set("js/init.js", zeros); p.sign(verifyJsonOf(p), packageIdentity()); }); }},
      {"config.json not JSON", [&] { offerChanged([](ScriptPackage& p) { p.set("config.json", "version=3"); }); }},
      {"config.json empty", [&] { offerChanged([](ScriptPackage& p) { p.set("config.json", ""); }); }},
      {"config.json without a version",
       [&] { offerChanged([](ScriptPackage& p) { p.set("config.json", R"({"frequency": 45})"); }); }},
      {"verify.json not JSON", [&] { offerChanged([](ScriptPackage& p) { p.sign("init_js", packageIdentity()); }); }},
      {"verify.json empty", [&] { offerChanged([](ScriptPackage& p) { p.sign("", packageIdentity()); }); }},
      {"an empty signature", [&] { offerChanged([](ScriptPackage& p) { p.set("js/verify.signature", ""); }); }},
  };
  expectEveryRowRefused(rows);
  // The absolute-path entry must not have been written outside the package folders either.
  EXPECT_FALSE(files().fileExistsAtPath("/tmp/talvenor-planted.js"));

  // The stored form the link rows use installs when it holds no link.
  server().knobs().clear();
  answerChecksWith(offerText(3, "/pkg/v3.zip"));
  // The same stored form with no link entries installs version 3, which shows the link rows were
  // refused for their links and not for the format.
  serve("/pkg/v3.zip", signedPackage(3).zipWithLinks({}));
  manager_->update("107");
  EXPECT_EQ(manager_->versionController().latestVersion(), "3");
}

// Two managers fire at the same time while the package folder lock is held. Both may download, but
// neither installs until the lock is released, and afterwards version 3 is installed once with
// valid files and no leftovers.
TEST_F(RefusedPackagesTest, TwoManagersNeverOverlap) {
  server().knobs().clear();
  offer(signedPackage(3), 3);
  auto first = std::make_shared<JsUpdateManager>();
  auto second = std::make_shared<JsUpdateManager>();
  {
    // Held as the bridge holds it while it reads the installed package.
    std::unique_lock folders(JsUpdateManager::packageFolderMutex());
    first->setTimer(30, 0);
    second->setTimer(30, 0);
    first->startTimer("107");
    second->startTimer("107");
    // Both managers have requested the package, which shows both started work while the lock was
    // held.
    ASSERT_TRUE(runUntil([&] { return server().requests().to("/pkg/v3.zip").size() == 2; }));
    EXPECT_TRUE(first->isWorking());
    EXPECT_TRUE(second->isWorking());
    EXPECT_EQ(installedSnapshot(), installed_) << "nothing installed while the folders are held";
  }
  ASSERT_TRUE(runUntil([&] { return !first->isWorking() && !second->isWorking(); }));
  first->stopTimer();
  second->stopTimer();
  // manager_ took no part in the update, yet it reads 3, so the installed version is read from the
  // shared folder and store and not from each manager's own state.
  EXPECT_EQ(manager_->versionController().latestVersion(), "3");
  EXPECT_EQ(installedNames(), (Names{"config.json", "init.js", "share.js", "verify.json", "verify.signature"}));
  EXPECT_TRUE(IVSDKUpdateVerify::isNativeResourceFileValid(finalFolder()));
  EXPECT_TRUE(leftovers().empty());
}

}  // namespace
}  // namespace talvenor::testing
