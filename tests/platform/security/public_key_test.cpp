/*
 * Tests PublicKey parsing and RSA signature verification using keys generated by TestKey. The
 * fixture makes three keys once per suite: a signer, an unrelated key, and a key with public
 * exponent 3. Every test builds PublicKey objects from those keys' encodings. The tests cover the
 * four DER and PEM encodings, malformed and undersized inputs, a table of genuine and altered
 * signatures, verification from a precomputed digest, and a forged signature for the exponent-3
 * key that verify must refuse.
 */
#include "platform/security/public_key.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/security/test_bytes.h"
#include "platform/security/test_pki.h"
#include "support/forgery/low_exponent_forgery.h"

namespace talvenor::platform {
namespace {

using testing_support::bytesOfText;
using testing_support::fromHex;
using testing_support::TestKey;

// Keys are slow to make; each is made once for the whole suite.
class PublicKeyTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test. The keys live until TearDownTestSuite, so every test
  // shares them and none may change them.
  static void SetUpTestSuite() {
    signer_ = new TestKey(2048);
    other_ = new TestKey(2048);
    lowExponent_ = new TestKey(2048, 3);
  }
  static void TearDownTestSuite() {
    delete signer_;
    delete other_;
    delete lowExponent_;
  }

  // Always parses the SubjectPublicKeyInfo DER form, so tests that compare encodings call the
  // create functions directly instead.
  static std::shared_ptr<PublicKey> publicKeyOf(const TestKey& key) {
    return PublicKey::createWithDER(key.subjectPublicKeyInfoDer());
  }

  static TestKey* signer_;
  static TestKey* other_;
  static TestKey* lowExponent_;
};

TestKey* PublicKeyTest::signer_ = nullptr;
TestKey* PublicKeyTest::other_ = nullptr;
TestKey* PublicKeyTest::lowExponent_ = nullptr;

TEST_F(PublicKeyTest, EveryEncodingGivesTheSameKey) {
  const auto fromSpki = PublicKey::createWithDER(signer_->subjectPublicKeyInfoDer());
  const auto fromPkcs1 = PublicKey::createWithDER(signer_->pkcs1Der());
  const auto fromSpkiPem = PublicKey::createWithPEM(signer_->subjectPublicKeyInfoPem());
  const auto fromPkcs1Pem = PublicKey::createWithPEM(signer_->pkcs1Pem());
  ASSERT_TRUE(fromSpki && fromPkcs1 && fromSpkiPem && fromPkcs1Pem);
  EXPECT_TRUE(fromSpki->isEqual(*fromPkcs1));
  EXPECT_TRUE(fromSpki->isEqual(*fromSpkiPem));
  EXPECT_TRUE(fromSpki->isEqual(*fromPkcs1Pem));
  // A key read from PKCS#1 DER comes back wrapped as SubjectPublicKeyInfo, byte for byte the same
  // as the generator's own SPKI.
  EXPECT_EQ(fromPkcs1->subjectPublicKeyInfo(), signer_->subjectPublicKeyInfoDer());
  EXPECT_FALSE(fromSpki->isEqual(*publicKeyOf(*other_)));
  EXPECT_TRUE(fromSpki->isRSA());
  EXPECT_EQ(fromSpki->bitCount(), 2048);
  // The block size is the modulus length in bytes: 2048 / 8 = 256.
  EXPECT_EQ(fromSpki->blockSize(), 256u);
}

TEST_F(PublicKeyTest, MalformedInputIsRefused) {
  // One extra zero byte after an otherwise valid DER encoding must still be refused, as must the
  // same encoding missing its last byte.
  Data trailing = signer_->subjectPublicKeyInfoDer();
  trailing.push_back(0);
  Data truncated = signer_->subjectPublicKeyInfoDer();
  truncated.pop_back();
  // A "PUBLIC KEY" block must hold a SubjectPublicKeyInfo, not PKCS#1.
  std::string mislabelled = signer_->pkcs1Pem();
  const std::string rsaLabel = "RSA PUBLIC KEY";
  // Replaces every occurrence, so both the BEGIN and END lines change. The loop ends because the
  // replacement text does not contain the searched label.
  for (std::size_t at; (at = mislabelled.find(rsaLabel)) != std::string::npos;) {
    mislabelled.replace(at, rsaLabel.size(), "PUBLIC KEY");
  }
  EXPECT_EQ(PublicKey::createWithDER(Data{}), nullptr);
  EXPECT_EQ(PublicKey::createWithDER(fromHex("3003020101")), nullptr);
  EXPECT_EQ(PublicKey::createWithDER(trailing), nullptr);
  EXPECT_EQ(PublicKey::createWithDER(truncated), nullptr);
  EXPECT_EQ(PublicKey::createWithPEM("no key here"), nullptr);
  EXPECT_EQ(PublicKey::createWithPEM(mislabelled), nullptr);
}

TEST_F(PublicKeyTest, ModuliUnder1024BitsAreRefused) {
  // 768 bits is below the floor and 1024 is the smallest size that must pass. Both keys are
  // generated here because only this test needs them.
  const TestKey small(768);
  const TestKey smallest(1024);
  EXPECT_EQ(PublicKey::createWithDER(small.subjectPublicKeyInfoDer()), nullptr);
  EXPECT_EQ(PublicKey::createWithDER(small.pkcs1Der()), nullptr);
  EXPECT_EQ(PublicKey::createWithPEM(small.subjectPublicKeyInfoPem()), nullptr);
  const auto accepted = PublicKey::createWithDER(smallest.subjectPublicKeyInfoDer());
  ASSERT_NE(accepted, nullptr);
  const Data message = bytesOfText("verify.json contents");
  // Accepting the key is not enough: the 1024-bit key must also verify its own SHA-1 signature.
  EXPECT_TRUE(accepted->verify(DigestAlgorithm::SHA1, message, smallest.sign(DigestAlgorithm::SHA1, message)));
}

// Flips the lowest bit of one byte. The argument is taken by value, so the caller's copy stays
// unchanged; index must lie inside bytes.
Data flipBit(Data bytes, std::size_t index) {
  bytes[index] ^= 0x01;
  return bytes;
}

struct VerificationCase {
  const char* name;
  DigestAlgorithm algorithm;
  std::function<std::shared_ptr<PublicKey>()> key;
  Data data;
  Data signature;
  bool expected;
};

TEST_F(PublicKeyTest, VerificationTable) {
  const Data message = bytesOfText("{\"init_js\":\"0123456789abcdef0123456789abcdef01234567\"}");
  const Data sha1Signature = signer_->sign(DigestAlgorithm::SHA1, message);
  const Data sha256Signature = signer_->sign(DigestAlgorithm::SHA256, message);
  const auto signerKey = [] { return publicKeyOf(*signer_); };
  const auto otherKey = [] { return publicKeyOf(*other_); };
  // Prepending 0x00 keeps the same integer but makes the signature 257 bytes instead of 256, so it
  // must be refused on length.
  Data longer = sha1Signature;
  longer.insert(longer.begin(), 0x00);

  // Only the first two rows are genuine. Every other row differs from one of them in exactly one
  // of data, signature, key or algorithm. The last row passes a 256-byte value equal to the
  // modulus, which lies outside the range 0 to n-1 of signature values.
  const VerificationCase cases[] = {
      {"valid sha1", DigestAlgorithm::SHA1, signerKey, message, sha1Signature, true},
      {"valid sha256", DigestAlgorithm::SHA256, signerKey, message, sha256Signature, true},
      {"flipped bit in the data", DigestAlgorithm::SHA1, signerKey, flipBit(message, 5), sha1Signature, false},
      {"flipped bit in the signature", DigestAlgorithm::SHA1, signerKey, message, flipBit(sha1Signature, 100), false},
      {"flipped last bit of the signature", DigestAlgorithm::SHA256, signerKey, message, flipBit(sha256Signature, 255),
       false},
      {"wrong key", DigestAlgorithm::SHA1, otherKey, message, sha1Signature, false},
      {"short signature", DigestAlgorithm::SHA1, signerKey, message,
       Data(sha1Signature.begin(), sha1Signature.end() - 1), false},
      {"signature with a leading zero", DigestAlgorithm::SHA1, signerKey, message, longer, false},
      {"empty signature", DigestAlgorithm::SHA1, signerKey, message, Data{}, false},
      {"sha1 signature read as sha256", DigestAlgorithm::SHA256, signerKey, message, sha1Signature, false},
      {"sha256 signature read as sha1", DigestAlgorithm::SHA1, signerKey, message, sha256Signature, false},
      {"md5 is not offered", DigestAlgorithm::MD5, signerKey, message, sha1Signature, false},
      {"signature equal to the modulus", DigestAlgorithm::SHA1, signerKey, message, signer_->modulus(), false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto key = testCase.key();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->verify(testCase.algorithm, testCase.data, testCase.signature), testCase.expected);
  }
}

TEST_F(PublicKeyTest, VerifyDigestTakesAPrecomputedDigest) {
  const Data message = bytesOfText("package file list");
  const Data signature = signer_->sign(DigestAlgorithm::SHA1, message);
  const auto key = publicKeyOf(*signer_);
  // verifyDigest takes the digest itself. The SHA-1 hash passes, a 32-byte SHA-256 hash labelled
  // SHA-1 fails, and 20 zero bytes of the right length but wrong value fail.
  EXPECT_TRUE(key->verifyDigest(DigestAlgorithm::SHA1, digest(DigestAlgorithm::SHA1, message), signature));
  EXPECT_FALSE(key->verifyDigest(DigestAlgorithm::SHA1, digest(DigestAlgorithm::SHA256, message), signature));
  EXPECT_FALSE(key->verifyDigest(DigestAlgorithm::SHA1, Data(20, 0), signature));
}

TEST_F(PublicKeyTest, ForgedLowExponentSignatureWithGarbageAfterTheDigestFails) {
  const Data message = bytesOfText("{\"init_js\":\"forged\"}");
  const auto key = publicKeyOf(*lowExponent_);
  ASSERT_NE(key, nullptr);
  // The key itself works: a genuine signature passes.
  ASSERT_TRUE(key->verify(DigestAlgorithm::SHA1, message, lowExponent_->sign(DigestAlgorithm::SHA1, message)));

  // Bleichenbacher's forgery: 00 01 FF.. 00 DigestInfo digest, then
  // garbage instead of the rest of the padding. A cube with that prefix
  // needs no private key, since s^3 stays below the modulus.
  const std::size_t length = key->blockSize();
  // The forged value is built from the message and the block length alone, with no private key.
  const Data signature = talvenor::testing::forgeLowExponentSignature(message, length);

  // The forgery is a real one: its cube starts with the expected prefix
  // and has non-zero garbage where the padding should continue.
  const Data prefix = talvenor::testing::forgedBlockPrefix(message);
  const Data cubeBytes = talvenor::testing::cubeOf(signature, length);
  // cubeOf gives s^3 as length bytes. Its first prefix.size() bytes must equal forgedBlockPrefix,
  // and the rest must not be all zero, so that the case really has bytes after the digest where
  // padding belongs.
  EXPECT_EQ(Data(cubeBytes.begin(), cubeBytes.begin() + static_cast<long>(prefix.size())), prefix);
  EXPECT_NE(Data(cubeBytes.begin() + static_cast<long>(prefix.size()), cubeBytes.end()),
            Data(length - prefix.size(), 0));

  // The prefix matches, so the refusal has to come from the non-zero bytes that follow the digest.
  EXPECT_FALSE(key->verify(DigestAlgorithm::SHA1, message, signature));
}

}  // namespace
}  // namespace talvenor::platform
