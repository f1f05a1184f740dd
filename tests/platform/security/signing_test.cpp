/*
 * Tests the helpers that make self-signed RSA identities, certificate authorities and server
 * identities by checking their output through Certificate, PublicKey and Trust. The first test
 * signs with a self-signed identity's private key and verifies with the key read back from its
 * certificate. The second issues server certificates under a test authority and evaluates them
 * under an SSL policy for various hosts and anchors. It also evaluates a certificate issued under
 * the server's own certificate.
 */
#include "platform/security/signing.h"

#include <gtest/gtest.h>

#include "platform/security/certificate.h"
#include "platform/security/policy.h"
#include "platform/security/trust.h"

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
  // A 2048-bit RSA signature is 2048 / 8 = 256 bytes long.
  EXPECT_EQ(signature->size(), 256u);
  EXPECT_TRUE(key->verify(DigestAlgorithm::SHA1, bytesOf(data), *signature));
  EXPECT_FALSE(key->verify(DigestAlgorithm::SHA1, bytesOf(data + " "), *signature));
  // The same signature checked as SHA-256 fails, so the digest algorithm is bound into what was
  // signed.
  EXPECT_FALSE(key->verify(DigestAlgorithm::SHA256, bytesOf(data), *signature));
  EXPECT_FALSE(signRSAWithSHA1(identity->certificateDER, bytesOf(data))) << "a certificate is no private key";
  EXPECT_FALSE(signRSAWithSHA1({}, bytesOf(data)));
}

// Builds a Trust for chain with an SSL policy for host, replaces its anchors with anchors, and
// returns the evaluated result. If the Trust cannot be made, the EXPECT records a failure and
// Invalid is returned.
TrustResultType evaluated(const std::vector<Data>& chain, const std::string& host, const std::vector<Data>& anchors) {
  TrustRef trust = Trust::createWithCertificateData(chain, Policy::createSSL(true, host));
  EXPECT_TRUE(trust);
  if (!trust) return TrustResultType::Invalid;
  std::vector<CertificateRef> anchorCertificates;
  for (const Data& anchor : anchors) anchorCertificates.push_back(Certificate::createWithData(anchor));
  trust->setAnchorCertificates(anchorCertificates);
  // Preset to Invalid so a failed evaluate leaves a value that matches no expected row.
  TrustResultType result = TrustResultType::Invalid;
  EXPECT_EQ(trust->evaluate(&result), errSecSuccess);
  return result;
}

TEST(Signing, AnAuthorityIssuesServerCertificatesTrustedThroughItForTheirNamesOnly) {
  auto authority = makeCertificateAuthority("Test CA");
  ASSERT_TRUE(authority);
  auto server = issueServerIdentity(*authority, "localhost", {"DNS:localhost", "IP:127.0.0.1"});
  ASSERT_TRUE(server);
  EXPECT_EQ(Certificate::createWithData(authority->certificateDER)->subjectSummary(), "Test CA");
  EXPECT_EQ(Certificate::createWithData(server->certificateDER)->subjectSummary(), "localhost");
  auto stranger = makeCertificateAuthority("Stranger CA");
  ASSERT_TRUE(stranger);
  // A second issuance for the same name must give a new key and a new certificate, not reuse the
  // first.
  auto second = issueServerIdentity(*authority, "localhost", {"DNS:localhost"});
  ASSERT_TRUE(second);
  EXPECT_NE(second->certificateDER, server->certificateDER);
  EXPECT_NE(second->privateKeyDER, server->privateKeyDER);

  struct Case {
    const char* name;
    std::vector<Data> chain;
    std::string host;
    std::vector<Data> anchors;
    TrustResultType expected;
  };
  // Unspecified is the success result here. A host outside the certificate's names, or an anchor
  // that did not issue it, gives RecoverableTrustFailure.
  const Case cases[] = {
      {"loopback address", {server->certificateDER}, "127.0.0.1", {authority->certificateDER},
       TrustResultType::Unspecified},
      {"loopback name", {server->certificateDER}, "localhost", {authority->certificateDER},
       TrustResultType::Unspecified},
      {"another host", {server->certificateDER}, "example.test", {authority->certificateDER},
       TrustResultType::RecoverableTrustFailure},
      {"another authority", {server->certificateDER}, "127.0.0.1", {stranger->certificateDER},
       TrustResultType::RecoverableTrustFailure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(evaluated(c.chain, c.host, c.anchors), c.expected);
  }
  // The server's certificate is no authority: what its key signs is not
  // trusted through it.
  auto underServer = issueServerIdentity(*server, "forged", {"DNS:localhost"});
  ASSERT_TRUE(underServer) << "libcrypto signs whatever it is given";
  TrustRef trust = Trust::createWithCertificateData({underServer->certificateDER, server->certificateDER},
                                                    Policy::createSSL(true, "localhost"));
  trust->setAnchorCertificates({Certificate::createWithData(authority->certificateDER)});
  TrustResultType result = TrustResultType::Invalid;
  trust->evaluate(&result);
  EXPECT_EQ(result, TrustResultType::RecoverableTrustFailure) << "a server certificate acted as an authority";

  // An empty identity must be refused, and so must one whose private key field holds a
  // certificate.
  EXPECT_FALSE(issueServerIdentity(SigningIdentity{}, "localhost", {}));
  EXPECT_FALSE(issueServerIdentity(SigningIdentity{authority->certificateDER, authority->certificateDER}, "x", {}));
}

}  // namespace
}  // namespace talvenor::platform::testing
