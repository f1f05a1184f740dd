// Server trust decided end to end: real operations of a manager against the
// test server over TLS, presenting a certificate of an authority the
// device trusts, one for another host, or a self-signed one, under the
// default policy and under certificate and public-key pinning.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "httpclient/HcHTTPRequestOperationManager.h"
#include "httpclient/operation_outcome.h"
#include "platform/net/network_errors.h"
#include "platform/security/certificate.h"
#include "platform/security/trust.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"

namespace talvenor {
namespace {

using test::TestCertificate;
using test::TestResponse;
using testing::Outcome;

// Each certificate is made once per suite, while SetUp and TearDown install and clear the trusted
// roots around every test, so every case in a test sees the same certificates under the same
// roots.
class OperationManagerTrustTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    authority_ = TestCertificate::makeAuthority("Corvelane Test Authority");
    server_ = TestCertificate::makeIssued(*authority_, "localhost", "DNS:localhost,IP:127.0.0.1");
    sibling_ = TestCertificate::makeIssued(*authority_, "sibling", "DNS:localhost,IP:127.0.0.1");
    elsewhere_ = TestCertificate::makeIssued(*authority_, "elsewhere", "DNS:elsewhere.example.test");
    selfSigned_ = TestCertificate::makeSelfSigned();
  }
  static void TearDownTestSuite() {
    // Chained assignment drops all five shared pointers, so the certificates are released when the
    // suite ends rather than when static objects are destroyed at exit.
    authority_ = server_ = sibling_ = elsewhere_ = selfSigned_ = nullptr;
  }

  void SetUp() override {
    // Making the authority the installed root is what lets the default policy accept server_.
    // TearDown installs an empty list, so no later test inherits this root.
    platform::Trust::setInstalledRootCertificates({platform::Certificate::createWithData(authority_->certificateDER())});
  }
  void TearDown() override { platform::Trust::setInstalledRootCertificates({}); }

  // Copies the DER bytes into platform::Data, the form setPinnedCertificates takes.
  static platform::Data der(const std::shared_ptr<TestCertificate>& certificate) {
    return platform::Data(certificate->certificateDER().begin(), certificate->certificateDER().end());
  }

  // A GET through a manager with `policy` to a TLS server presenting
  // `certificate`.
  static Outcome get(const std::shared_ptr<TestCertificate>& certificate, std::shared_ptr<HcSecurityPolicy> policy) {
    // A new server is built on every call and goes out of scope on return, so each case gets a
    // fresh server presenting only its own certificate.
    test::TestHttpServer::Options options;
    options.tlsCertificate = certificate;
    test::TestHttpServer server(options);
    server.route("GET", "/secure", TestResponse::text(R"({"ok":true})", "application/json"));
    auto manager = HcHTTPRequestOperationManager::manager();
    manager->setSecurityPolicy(std::move(policy));
    Outcome outcome;
    manager->GET(server.url("/secure"), platform::Value(), testing::recordSuccess(outcome),
                 testing::recordFailure(outcome));
    // runUntil stops once either block has run. settleMainQueue then drains queued main-queue
    // work, so a second, late block call would still be caught by the count check that follows.
    EXPECT_TRUE(testing::runUntil([&] { return outcome.calls() > 0; }));
    EXPECT_TRUE(testing::settleMainQueue());
    EXPECT_EQ(outcome.calls(), 1);
    // The EXPECTs above report against the calling test under its SCOPED_TRACE. The outcome is
    // returned by value, so it outlives the server and the local copy.
    return outcome;
  }

  static std::shared_ptr<TestCertificate> authority_;
  static std::shared_ptr<TestCertificate> server_;
  static std::shared_ptr<TestCertificate> sibling_;
  static std::shared_ptr<TestCertificate> elsewhere_;
  static std::shared_ptr<TestCertificate> selfSigned_;
};

std::shared_ptr<TestCertificate> OperationManagerTrustTest::authority_;
std::shared_ptr<TestCertificate> OperationManagerTrustTest::server_;
std::shared_ptr<TestCertificate> OperationManagerTrustTest::sibling_;
std::shared_ptr<TestCertificate> OperationManagerTrustTest::elsewhere_;
std::shared_ptr<TestCertificate> OperationManagerTrustTest::selfSigned_;

// validatesChain only takes effect with pinning. The case pinning {server_, authority_} with it on
// is accepted, while {sibling_, authority_} is refused, so pinning the authority next to a
// different leaf does not admit server_.
TEST_F(OperationManagerTrustTest, ThePolicyDecidesWhichServersAnswer) {
  struct Case {
    const char* name;
    std::shared_ptr<TestCertificate> presented;
    // Holds one of the HcSSLPinningMode constants.
    unsigned mode;
    std::vector<std::shared_ptr<TestCertificate>> pins;
    bool validatesChain;
    bool accepted;
  };
  const Case cases[] = {
      {"default policy, a certificate of the trusted authority", server_, HcSSLPinningModeNone, {}, true, true},
      {"default policy, a certificate for another host", elsewhere_, HcSSLPinningModeNone, {}, true, false},
      {"default policy, a self-signed certificate", selfSigned_, HcSSLPinningModeNone, {}, true, false},
      {"the server's certificate pinned", server_, HcSSLPinningModeCertificate, {server_}, false, true},
      {"the server's chain pinned", server_, HcSSLPinningModeCertificate, {server_, authority_}, true, true},
      {"another certificate of the same authority pinned", server_, HcSSLPinningModeCertificate, {sibling_}, false,
       false},
      {"another certificate and the authority pinned, whole chain", server_, HcSSLPinningModeCertificate,
       {sibling_, authority_}, true, false},
      // Pinning narrows what the device trusts; it never widens it.
      {"a self-signed server's own certificate pinned", selfSigned_, HcSSLPinningModeCertificate, {selfSigned_},
       false, false},
      {"a pinned certificate for another host", elsewhere_, HcSSLPinningModeCertificate, {elsewhere_}, false, false},
      {"the server's public key pinned", server_, HcSSLPinningModePublicKey, {server_}, false, true},
      {"another public key of the same authority pinned", server_, HcSSLPinningModePublicKey, {sibling_}, false,
       false},
      {"a self-signed server's key pinned", selfSigned_, HcSSLPinningModePublicKey, {selfSigned_}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a fresh default policy. For the HcSSLPinningModeNone rows, the
    // table's pins and validatesChain are never applied.
    auto policy = HcSecurityPolicy::defaultPolicy();
    if (c.mode != HcSSLPinningModeNone) {
      policy->setSSLPinningMode(c.mode);
      std::vector<platform::Data> pins;
      for (const auto& pin : c.pins) pins.push_back(der(pin));
      policy->setPinnedCertificates(pins);
      policy->setValidatesCertificateChain(c.validatesChain);
    }
    const Outcome outcome = get(c.presented, policy);
    if (c.accepted) {
      // If an accepted case fails, the streamed text shows the failure's description.
      EXPECT_EQ(outcome.successes, 1) << (outcome.error ? outcome.error->localizedDescription() : "");
      // The body must come back as the parsed dictionary the route serves, not as raw bytes.
      EXPECT_EQ(outcome.object, platform::Value(platform::Dictionary::make({{"ok", platform::Value(true)}})));
    } else {
      // ASSERT rather than EXPECT, so outcome.error is never dereferenced when no failure was
      // recorded.
      ASSERT_EQ(outcome.failures, 1);
      EXPECT_EQ(outcome.error->domain(), platform::NSURLErrorDomain);
      // Every refused case, whatever check refused it, surfaces as this single
      // cancelled-authentication code.
      EXPECT_EQ(outcome.error->code(), platform::NSURLErrorUserCancelledAuthentication);
    }
  }
}

}  // namespace
}  // namespace talvenor
