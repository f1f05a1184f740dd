/*
 * Tests how IVSDKRSACryptor turns public-key text into key bytes and how it keeps keys in the
 * application keychain. One RSA key is generated once and shared by every test as a certificate
 * public key, its SubjectPublicKeyInfo bytes and PEM text. strippedKey removes the PEM frame, and
 * strippedPublicKey removes the SubjectPublicKeyInfo wrapper to leave bytes that load as a PKCS#1
 * key; damaged encodings give none. The store tests run in a sandbox and save keys by tag, read
 * them back as data and as key references, then replace and remove them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "codec/json/base64.h"
#include "platform/foundation/bundle.h"
#include "platform/security/certificate.h"
#include "platform/security/keychain.h"
#include "platform/security/public_key.h"
#include "platform/security/signing.h"
#include "sdk/PimApi/IVSDKRSACryptor.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Data;

// A real RSA key's SubjectPublicKeyInfo, as PEM text with line breaks.
struct KeyText {
  // key is the certificate's public key, spki its DER SubjectPublicKeyInfo, and pem that DER as
  // framed text.
  platform::PublicKeyRef key;
  Data spki;
  std::string pem;
};

// Built on the first call and kept through a function-local static pointer that is never freed, so
// the slow key generation runs once and every test sees the same key. C++ makes the static's
// initialisation happen exactly once.
const KeyText& keyText() {
  static const KeyText* made = [] {
    auto identity = platform::makeSelfSignedRSAIdentity(1024, "Key text");
    auto key = platform::Certificate::createWithData(identity->certificateDER)->publicKey();
    // Wrapping at 64 columns puts line breaks inside the Base64 body, and strippedKey has to drop
    // them.
    const std::string base64 = *base64EncodedStringWithWrapWidth(key->subjectPublicKeyInfo(), 64);
    return new KeyText{key, key->subjectPublicKeyInfo(),
                       std::string(IVSDKRSACryptor::X509PublicHeader) + "\n" + base64 + "\n" +
                           IVSDKRSACryptor::X509PublicFooter + "\n"};
  }();
  return *made;
}

TEST(IVSDKRSACryptorKeyText, StripsThePemFrameAndTheSubjectPublicKeyInfoWrapper) {
  const KeyText& k = keyText();
  EXPECT_TRUE(IVSDKRSACryptor::isX509PublicKey(k.pem));
  EXPECT_FALSE(IVSDKRSACryptor::isPKCS1PublicKey(k.pem));
  const std::string stripped =
      IVSDKRSACryptor::strippedKey(k.pem, IVSDKRSACryptor::X509PublicHeader, IVSDKRSACryptor::X509PublicFooter);
  // No space, carriage return, line feed or dash may remain: the frame's dashes and the wrapping
  // are all gone.
  EXPECT_EQ(stripped.find_first_of(" \r\n-"), std::string::npos);
  EXPECT_EQ(IVSDKRSACryptor::dataWithBase64EncodedString(stripped), k.spki);

  // The result is the SubjectPublicKeyInfo with its outer wrapper taken off; loading it as DER and
  // comparing it with the original key shows it is the PKCS#1 key itself.
  auto rsaKey = IVSDKRSACryptor::strippedPublicKey(stripped);
  ASSERT_TRUE(rsaKey);
  auto fromPkcs1 = platform::PublicKey::createWithDER(*rsaKey);
  ASSERT_TRUE(fromPkcs1) << "the bytes after the wrapper are the PKCS#1 key";
  EXPECT_TRUE(fromPkcs1->isEqual(*k.key));

  // The PKCS#1 check needs only the header and the footer around any body, here a single "x".
  const std::string pkcs1 = std::string(IVSDKRSACryptor::PKCS1PublicHeader) + "x" + IVSDKRSACryptor::PKCS1PublicFooter;
  EXPECT_TRUE(IVSDKRSACryptor::isPKCS1PublicKey(pkcs1));
  EXPECT_FALSE(IVSDKRSACryptor::isX509PublicKey(IVSDKRSACryptor::X509PublicHeader)) << "the footer too";
}

TEST(IVSDKRSACryptorKeyText, OtherLayoutsGiveNone) {
  const Data spki = keyText().spki;
  // Each variant copies the valid SubjectPublicKeyInfo, replaces one byte and Base64-encodes the
  // result, so each case breaks exactly one part of the layout.
  auto variant = [&](std::size_t index, std::uint8_t value) {
    Data bytes = spki;
    bytes[index] = value;
    return *base64EncodedString(bytes);
  };
  // Where the wrapper's bytes sit in this key's encoding: 0x30 0x81 n, 0x30 ...
  ASSERT_EQ(spki[0], 0x30);
  // The offset of the inner sequence depends on the outer length's form. With spki[1] equal to
  // 0x81, one length byte follows and second is 2 + 1 = 3; with a short-form length it is 2.
  const std::size_t second = spki[1] > 0x80 ? 2 + (spki[1] - 0x80) : 2;
  struct Case {
    const char* label;
    std::string text;
  } cases[] = {
      {"not a sequence", variant(0, 0x31)},
      {"no inner sequence", variant(second, 0x31)},
      {"no bit string", variant(second + 15, 0x04)},
      {"spare bits", variant(second + 15 + 1 + (spki[second + 16] > 0x80 ? spki[second + 16] - 0x80 + 1 : 1), 0x01)},
      {"too short", *base64EncodedString(Data(spki.begin(), spki.begin() + 10))},
      {"empty", ""},
      {"not Base64", "@@@"},
  };
  // Every case, including empty text and text that is not Base64, must give no key rather than
  // partial bytes.
  for (const Case& c : cases) EXPECT_FALSE(IVSDKRSACryptor::strippedPublicKey(c.text)) << c.label;
}

// Identifiers are the bundle identifier plus ".publicKey", with "(null)" standing in when there is
// no identifier, and a tag is added after one more dot.
TEST(IVSDKRSACryptorKeyText, KeyIdentifiersFollowTheBundleIdentifier) {
  auto identifier = platform::Bundle::mainBundle()->bundleIdentifier();
  const std::string base = identifier.value_or("(null)") + ".publicKey";
  EXPECT_EQ(IVSDKRSACryptor::publicKeyIdentifier(), base);
  EXPECT_EQ(IVSDKRSACryptor::publicKeyIdentifierWithTag("pim"), base + ".pim");
}

// ScopedSandbox moves the home folder, so the keychain file and every key stored here live under
// the sandbox and start empty.
TEST(IVSDKRSACryptorKeyStore, KeepsOneKeyPerTagInTheApplicationsOwnerOnlyKeychain) {
  ScopedSandbox sandbox;
  const KeyText& k = keyText();
  const std::string path = platform::applicationKeychainPath();
  EXPECT_EQ(path, sandbox.home() + "/Library/Keychains/application.keychain");
  EXPECT_FALSE(IVSDKRSACryptor::keyDataWithTag("pim"));
  EXPECT_FALSE(IVSDKRSACryptor::keyRefWithTag("pim"));

  ASSERT_TRUE(IVSDKRSACryptor::setPublicKey(k.pem, "pim"));
  const auto stored = IVSDKRSACryptor::keyDataWithTag("pim");
  ASSERT_TRUE(stored);
  // What is stored is the stripped PKCS#1 bytes, not the SubjectPublicKeyInfo that was handed in.
  EXPECT_EQ(*stored, *IVSDKRSACryptor::strippedPublicKey(IVSDKRSACryptor::strippedKey(
                         k.pem, IVSDKRSACryptor::X509PublicHeader, IVSDKRSACryptor::X509PublicFooter)));
  const auto key = IVSDKRSACryptor::keyRefWithTag("pim");
  ASSERT_TRUE(key);
  EXPECT_TRUE(key->isEqual(*k.key));
  struct stat file {};
  ASSERT_EQ(::stat(path.c_str(), &file), 0);
  // The keychain file may be read and written by its owner only.
  EXPECT_EQ(file.st_mode & 0777, 0600u);

  // The query names the key class and the tag's bytes.
  const platform::KeychainQuery query = IVSDKRSACryptor::keyQueryDictionary("pim");
  EXPECT_EQ(query.itemClass, platform::KeychainItemClass::Key);
  EXPECT_EQ(query.applicationTag, (Data{'p', 'i', 'm'}));

  // Tags keep their keys apart; setting again replaces; text without a key
  // leaves nothing.
  auto other = platform::makeSelfSignedRSAIdentity(1024, "Other key");
  const Data otherSpki = platform::Certificate::createWithData(other->certificateDER)->publicKey()->subjectPublicKeyInfo();
  // Bare Base64 without a PEM frame is accepted too.
  ASSERT_TRUE(IVSDKRSACryptor::setPublicKey(*base64EncodedString(otherSpki), "zaver"));
  EXPECT_TRUE(IVSDKRSACryptor::keyRefWithTag("pim")->isEqual(*k.key));
  EXPECT_FALSE(IVSDKRSACryptor::keyRefWithTag("zaver")->isEqual(*k.key));
  ASSERT_TRUE(IVSDKRSACryptor::setPublicKey(*base64EncodedString(otherSpki), "pim"));
  EXPECT_FALSE(IVSDKRSACryptor::keyRefWithTag("pim")->isEqual(*k.key));
  // A failed set still removes the key already held under that tag, while other tags keep their
  // keys.
  EXPECT_FALSE(IVSDKRSACryptor::setPublicKey("not a key", "pim"));
  EXPECT_FALSE(IVSDKRSACryptor::keyDataWithTag("pim"));
  EXPECT_TRUE(IVSDKRSACryptor::keyDataWithTag("zaver"));
  IVSDKRSACryptor::removeKey("zaver");
  EXPECT_FALSE(IVSDKRSACryptor::keyDataWithTag("zaver"));
}

}  // namespace
}  // namespace talvenor::testing
