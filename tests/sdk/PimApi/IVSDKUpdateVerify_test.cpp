/*
 * Tests IVSDKUpdateVerify's check of a downloaded script folder. verify.json maps file keys to
 * digests, verify.signature signs verify.json's exact bytes with RSA and SHA-1, and the
 * certificate named by an environment variable supplies the public key. The fixture writes
 * packageIdentity's certificate into the sandbox, points the variable at it and restores the
 * earlier value when the test ends. writePackage builds a sound folder of two scripts. One test
 * then spoils one piece at a time and expects the whole check to fail; others check
 * IVSDKRSACryptor's hash and verify helpers alone.
 */
#include "sdk/PimApi/IVSDKUpdateVerify.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "platform/foundation/file_manager.h"
#include "platform/security/signing.h"
#include "sdk/PimApi/IVSDKRSACryptor.h"
#include "script_package_fixture.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Data;
using platform::FileManager;

// Copies the characters without a terminating null byte, so digests and signatures cover exactly
// the text.
Data bytesOf(const std::string& text) { return Data(text.begin(), text.end()); }

class IVSDKUpdateVerifyTest : public SandboxTest {
 protected:
  // The earlier value of the variable is read before it is overwritten, so the destructor can put
  // it back.
  IVSDKUpdateVerifyTest() : folder_(sandbox().caches() + "/js") {
    const char* previous = std::getenv(IVSDKRSACryptor::kCertificateVariable);
    if (previous) previousCertificate_ = previous;
    certificate_ = sandbox().home() + "/public_key.der";
    files().writeData(packageIdentity().certificateDER, certificate_, true);
    setenv(IVSDKRSACryptor::kCertificateVariable, certificate_.c_str(), 1);
  }
  // Without this step the variable would keep pointing into this test's sandbox for every later
  // test in the process.
  ~IVSDKUpdateVerifyTest() override {
    if (previousCertificate_) {
      setenv(IVSDKRSACryptor::kCertificateVariable, previousCertificate_->c_str(), 1);
    } else {
      unsetenv(IVSDKRSACryptor::kCertificateVariable);
    }
  }
  static FileManager& files() { return FileManager::defaultManager(); }
  void write(const std::string& name, const Data& bytes) { files().writeData(bytes, folder_ + "/" + name, true); }
  // A sound package: two scripts, their digests and the signature.
  void writePackage() {
    files().createDirectoryAtPath(folder_, true);
    write("init.js", bytesOf(kInit));
    write("share.js", bytesOf(kShare));
    signVerifyJson(R"({"init_js":")" + sha1Hex(kInit) + R"(","share_js":")" + sha1Hex(kShare) + R"("})");
  }
  // The signature covers exactly the bytes written to verify.json. Passing another identity gives
  // a signature that the installed certificate's key does not accept.
  void signVerifyJson(const std::string& text, const platform::SigningIdentity& identity = packageIdentity()) {
    write("verify.json", bytesOf(text));
    write("verify.signature", *platform::signRSAWithSHA1(identity.privateKeyDER, platform::bytesOf(text)));
  }

  static constexpr const char* kInit = "var iravezi = {};\n";
  static constexpr const char* kShare = "function share(x) { return nativeApi.share(x); }\n";
  std::string folder_;
  std::string certificate_;
  // Empty when the variable was unset before the test.
  std::optional<std::string> previousCertificate_;
};

// A sound package passes, and the check deletes the .DS_STORE file it finds in the folder.
TEST_F(IVSDKUpdateVerifyTest, ASoundPackagePassesAndFinderLeftoversGo) {
  writePackage();
  write(".DS_STORE", Data{1});
  EXPECT_TRUE(IVSDKUpdateVerify::isNativeResourceFileValid(folder_));
  EXPECT_FALSE(files().fileExistsAtPath(folder_ + "/.DS_STORE"));
  // hashValueForFile gives lower-case hex text, getHashBytes the 20 raw bytes, and a missing input
  // gives no hash.
  EXPECT_EQ(IVSDKRSACryptor::hashValueForFile(bytesOf("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_FALSE(IVSDKRSACryptor::hashValueForFile(std::nullopt));
  EXPECT_EQ(IVSDKRSACryptor::getHashBytes(bytesOf("abc")).size(), 20u);
}

TEST_F(IVSDKUpdateVerifyTest, EveryTamperingFailsTheWholeCheck) {
  const std::string soundJson = R"({"init_js":")" + sha1Hex(kInit) + R"(","share_js":")" + sha1Hex(kShare) + R"("})";
  // Same digest in upper case; the check treats it as a mismatch, so digests must be lower-case
  // hex.
  std::string upper = sha1Hex(kInit);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A 768-bit identity, for the case that puts a certificate under 1024 bits in place.
  auto weak = platform::makeSelfSignedRSAIdentity(768, "Weak");
  struct Case {
    const char* label;
    std::function<void()> tamper;
  } cases[] = {
      {"a changed script", [&] { write("share.js", bytesOf("function share() { steal(); }")); }},
      {"a signature over other bytes",
       [&] {
         write("verify.signature",
               *platform::signRSAWithSHA1(packageIdentity().privateKeyDER, platform::bytesOf(soundJson + " ")));
       }},
      {"a signature by another key", [&] { signVerifyJson(soundJson, otherIdentity()); }},
      {"a truncated signature",
       [&] {
         auto signature = files().contentsAtPath(folder_ + "/verify.signature");
         signature->pop_back();
         write("verify.signature", *signature);
       }},
      {"an empty signature", [&] { write("verify.signature", {}); }},
      {"no signature", [&] { files().removeItemAtPath(folder_ + "/verify.signature"); }},
      {"an upper-case digest", [&] { signVerifyJson(R"({"init_js":")" + upper + R"("})"); }},
      {"a listed file missing", [&] { files().removeItemAtPath(folder_ + "/share.js"); }},
      {"a key leaving the folder",
       [&] {
         // The file exists and matches the listed empty-input digest, so only the key's climb out
         // of the folder can fail the check.
         files().writeData({}, sandbox().caches() + "/x.js", true);  // there, with the listed digest
         // Keys name files with the dot written as an underscore, so "../x_js" points at the x.js
         // just written one level up.
         signVerifyJson(R"({"init_js":")" + sha1Hex(kInit) + R"(","../x_js":")" + sha1Hex("") + R"("})");
       }},
      {"a key naming a subfolder", [&] { signVerifyJson(R"({"sub/init_js":")" + sha1Hex(kInit) + R"("})"); }},
      {"an empty key", [&] { signVerifyJson(R"({"":")" + sha1Hex("") + R"("})"); }},
      {"verify.json not JSON", [&] { signVerifyJson("not json"); }},
      {"verify.json empty", [&] { signVerifyJson("{}"); }},
      {"a digest that is no text", [&] { signVerifyJson(R"({"init_js":1})"); }},
      {"no certificate", [&] { files().removeItemAtPath(certificate_); }},
      {"a certificate under 1024 bits",
       [&] {
         // An ASSERT inside the lambda returns only from the lambda; the EXPECT_FALSE after it
         // still runs.
         ASSERT_TRUE(weak);
         files().writeData(weak->certificateDER, certificate_, true);
         signVerifyJson(soundJson, *weak);
       }},
  };
  // Each case starts over: the folder is removed, the certificate is rewritten because some cases
  // replace or delete it, and the package is rebuilt and must pass before the tampering.
  for (const Case& c : cases) {
    files().removeItemAtPath(folder_);
    files().writeData(packageIdentity().certificateDER, certificate_, true);
    writePackage();
    ASSERT_TRUE(IVSDKUpdateVerify::isNativeResourceFileValid(folder_)) << "before " << c.label;
    c.tamper();
    EXPECT_FALSE(IVSDKUpdateVerify::isNativeResourceFileValid(folder_)) << c.label;
  }
  // A missing folder and an empty path both fail rather than pass as empty packages.
  EXPECT_FALSE(IVSDKUpdateVerify::isNativeResourceFileValid(sandbox().caches() + "/missing"));
  EXPECT_FALSE(IVSDKUpdateVerify::isNativeResourceFileValid(""));
}

// verify succeeds on any key text, so the text must only be present: the signature checks out
// against packageIdentity's key, whose certificate the fixture installed. A missing data, key text
// or signature argument makes it return false.
TEST_F(IVSDKUpdateVerifyTest, VerifyNeedsEveryArgument) {
  const Data data = bytesOf("payload");
  const Data signature = *platform::signRSAWithSHA1(packageIdentity().privateKeyDER, data);
  EXPECT_TRUE(IVSDKRSACryptor::verify(data, std::string("any key text"), signature));
  EXPECT_FALSE(IVSDKRSACryptor::verify(std::nullopt, std::string("k"), signature));
  EXPECT_FALSE(IVSDKRSACryptor::verify(data, std::nullopt, signature));
  EXPECT_FALSE(IVSDKRSACryptor::verify(data, std::string("k"), std::nullopt));
  // Bytes that are no certificate give no public key.
  EXPECT_FALSE(IVSDKRSACryptor::getPublicKey(bytesOf("no certificate")));
}

}  // namespace
}  // namespace talvenor::testing
