// Client certificates against the test server over HTTPS, with a server
// that asks every client for one and accepts exactly one certificate.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/WireHTTPRequest.h"
#include "net/WireHTTPRequestErrors.h"
#include "platform/security/identity.h"
#include "support/http_server/test_http_server.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

using platform::URL;
using test::TestCertificate;
using test::TestHttpServer;
using test::TestResponse;

// Pairs a test certificate's PEM certificate with its own private key. Creation fails, giving an
// empty ref, when they do not match.
platform::IdentityRef identityOf(const TestCertificate& certificate) {
  return platform::Identity::createWithPEM(certificate.certificatePEM(), certificate.privateKeyPEM());
}

class WireClientCertificateTest : public testing::SandboxTest {
 protected:
  // client must be built before server, whose options name it. Members are initialised in
  // declaration order, and client is declared first.
  WireClientCertificateTest()
      : client(TestCertificate::makeSelfSigned("exam client")),
        stranger(TestCertificate::makeSelfSigned("somebody else")),
        server(TestHttpServer::Options{.tlsCertificate = TestCertificate::makeSelfSigned(),
                                       .requiredClientCertificate = client}) {
    // The one route the tests use; it answers only after the TLS handshake accepts the client
    // certificate.
    server.route("GET", "/private", TestResponse::text("welcome"));
  }

  // A request to the private route presenting the given identity; a null identity presents none.
  std::shared_ptr<WireHTTPRequest> requestWith(platform::IdentityRef identity) {
    auto request = WireHTTPRequest::requestWithURL(URL::URLWithString(server.url("/private")));
    request->setValidatesSecureCertificate(false);  // the server's certificate is self-signed
    request->setClientCertificateIdentity(std::move(identity));
    return request;
  }

  std::shared_ptr<TestCertificate> client;
  std::shared_ptr<TestCertificate> stranger;
  TestHttpServer server;
};

// Three cases: the expected identity is let in, while no identity or a foreign one fails the
// connection with WireConnectionFailureErrorType.
TEST_F(WireClientCertificateTest, TheServerLetsInOnlyTheRequestWithItsIdentity) {
  struct Case {
    const char* name;
    platform::IdentityRef identity;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"the expected identity", identityOf(*client), true},
      {"no identity", nullptr, false},
      {"another identity", identityOf(*stranger), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = requestWith(c.identity);
    request->startSynchronous();
    if (c.accepted) {
      // The streamed description is evaluated only when the assertion fails, when error() is
      // non-null.
      ASSERT_FALSE(request->error()) << request->error()->localizedDescription();
      EXPECT_EQ(request->responseString(), "welcome");
    } else {
      ASSERT_TRUE(request->error());
      EXPECT_EQ(request->error()->code(), WireConnectionFailureErrorType);
    }
  }
}

// The copy keeps the same identity object and its one extra certificate, and the HEAD companion
// presents the same identity. The copy must then get through.
TEST_F(WireClientCertificateTest, CopiesAndTheHEADCompanionPresentTheSameIdentity) {
  auto original = requestWith(identityOf(*client));
  original->setClientCertificates({platform::Certificate::createWithPEM(stranger->certificatePEM())});
  auto copy = original->copyWithZone();
  EXPECT_EQ(copy->clientCertificateIdentity(), original->clientCertificateIdentity());
  EXPECT_EQ(copy->clientCertificates().size(), 1u);
  EXPECT_EQ(original->HEADRequest()->clientCertificateIdentity(), original->clientCertificateIdentity());
  copy->startSynchronous();
  ASSERT_FALSE(copy->error()) << copy->error()->localizedDescription();
  EXPECT_EQ(copy->responseString(), "welcome");
}

// An identity needs a parseable certificate and the key made with it; a key from another
// certificate or a non-PEM certificate gives none.
TEST(PlatformIdentity, AKeyMustBelongToItsCertificate) {
  auto one = TestCertificate::makeSelfSigned("one");
  auto two = TestCertificate::makeSelfSigned("two");
  EXPECT_TRUE(platform::Identity::createWithPEM(one->certificatePEM(), one->privateKeyPEM()));
  EXPECT_FALSE(platform::Identity::createWithPEM(one->certificatePEM(), two->privateKeyPEM()));
  EXPECT_FALSE(platform::Identity::createWithPEM("not a certificate", one->privateKeyPEM()));
}

}  // namespace
}  // namespace talvenor
