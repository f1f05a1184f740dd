#include "platform/security/signing.h"

#include <gtest/gtest.h>

#include "platform/security/certificate.h"

namespace talvenor::platform::testing {
namespace {

TEST(Signing, ASelfSignedIdentitySignsWhatItsCertificateVerifies) {
  auto identity = makeSelfSignedRSAIdentity(2048, "Script packages");
  ASSERT_TRUE(identity);
  auto certificate = Certificate::createWithData(identity->certificateDER);
  ASSERT_TRUE(certificate);
  auto key = certificate->publicKey();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->bitCount(), 2048);
  const std::string data = R"({"init_js":"0123"})";
  auto signature = signRSAWithSHA1(identity->privateKeyDER, bytesOf(data));
  ASSERT_TRUE(signature);
  EXPECT_EQ(signature->size(), 256u);
  EXPECT_TRUE(key->verify(DigestAlgorithm::SHA1, bytesOf(data), *signature));
  EXPECT_FALSE(key->verify(DigestAlgorithm::SHA1, bytesOf(data + " "), *signature));
  EXPECT_FALSE(key->verify(DigestAlgorithm::SHA256, bytesOf(data), *signature));
  EXPECT_FALSE(signRSAWithSHA1(identity->certificateDER, bytesOf(data))) << "a certificate is no private key";
  EXPECT_FALSE(signRSAWithSHA1({}, bytesOf(data)));
}

}  // namespace
}  // namespace talvenor::platform::testing
