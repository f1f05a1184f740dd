/*
 * Exercises certificate-chain evaluation against a small public-key infrastructure that the suite
 * generates once from test keys. SetUpTestSuite builds four RSA keys and seven DER certificates
 * into static pointers that every test reads, and TearDownTestSuite frees them. trustFor and
 * evaluate wrap Trust creation, anchor setting and evaluation, and evaluate also checks that the
 * returned result matches lastResult. A table test covers host names, IP addresses, expiry,
 * missing issuers and forged signatures, while later tests cover system and installed roots, the
 * trust-anchors environment setting, verify dates, several policies, chain access and exact
 * certificate parsing.
 */
#include "platform/security/trust.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>

#include "platform/security/certificate.h"
#include "platform/security/test_bytes.h"
#include "platform/security/test_pki.h"
#include "support/sandbox_fixture.h"
#include "support/scoped_environment.h"

namespace talvenor::platform {
namespace {

using testing_support::CertificateProfile;
using testing_support::issueCertificate;
using testing_support::secondsFromNow;
using testing_support::TestKey;
using talvenor::testing::ScopedEnvironment;
using talvenor::testing::ScopedSandbox;

// Seconds in one day; every validity window below is a whole multiple of it, for example 30 * kDay
// = 2,592,000 seconds.
constexpr long kDay = 24 * 60 * 60;

// A small public-key infrastructure made for the suite: a root, an
// intermediate under it, leaves under the intermediate, and a stranger
// root that signed none of them.
class TrustTest : public ::testing::Test {
 protected:
  // Built once for the whole suite, so every test shares these objects and must not change them;
  // the order matters because each certificate needs its issuer's DER and key to exist already.
  static void SetUpTestSuite() {
    rootKey_ = new TestKey(2048);
    intermediateKey_ = new TestKey(2048);
    leafKey_ = new TestKey(2048);
    strangerKey_ = new TestKey(2048);
    // An empty issuer makes issueCertificate self-sign with the profile's own subject, and the
    // root key signs.
    root_ = new Data(issueCertificate(ca("Test Root", 1), *rootKey_, {}, *rootKey_));
    // Names the root as issuer and is signed by the root key, so root_ must already be built.
    intermediate_ = new Data(issueCertificate(ca("Test Intermediate", 2), *intermediateKey_, *root_, *rootKey_));
    // Valid from one day ago for thirty days, so it is inside its dates now.
    leaf_ = new Data(issueCertificate(leaf("api.example.test", 3, secondsFromNow(-kDay), secondsFromNow(30 * kDay)),
                                      *leafKey_, *intermediate_, *intermediateKey_));
    // Same key, host and issuer as leaf_, but its window runs from sixty to thirty days ago, so
    // only expiry sets it apart.
    expiredLeaf_ =
        new Data(issueCertificate(leaf("api.example.test", 4, secondsFromNow(-60 * kDay), secondsFromNow(-30 * kDay)),
                                  *leafKey_, *intermediate_, *intermediateKey_));
    // Replaces the DNS-only name list that leaf() set with a DNS entry plus an IP entry, for the
    // IP-matching rows.
    CertificateProfile loopback = leaf("localhost", 5, secondsFromNow(-kDay), secondsFromNow(30 * kDay));
    loopback.subjectAltNames = {"DNS:localhost", "IP:127.0.0.1"};
    loopbackLeaf_ = new Data(issueCertificate(loopback, *leafKey_, *intermediate_, *intermediateKey_));
    // Names the intermediate as issuer but is signed by another key.
    forgedLeaf_ = new Data(issueCertificate(leaf("api.example.test", 6, secondsFromNow(-kDay), secondsFromNow(kDay)),
                                            *leafKey_, *intermediate_, *strangerKey_));
    // A separate self-signed CA, used as a wrong anchor; its key is also the one that signed
    // forgedLeaf_.
    stranger_ = new Data(issueCertificate(ca("Stranger Root", 7), *strangerKey_, {}, *strangerKey_));
  }
  // Deletes each pointer SetUpTestSuite allocated.
  static void TearDownTestSuite() {
    for (Data* data : {root_, intermediate_, leaf_, expiredLeaf_, loopbackLeaf_, forgedLeaf_, stranger_}) delete data;
    for (TestKey* key : {rootKey_, intermediateKey_, leafKey_, strangerKey_}) delete key;
  }

  // CA window from 100 days ago to a year ahead, wide enough to cover every verify date used here,
  // including 45 and 2 days back.
  static CertificateProfile ca(const char* name, long serial) {
    CertificateProfile profile;
    profile.commonName = name;
    profile.isCA = true;
    profile.serial = serial;
    profile.notBefore = secondsFromNow(-100 * kDay);
    profile.notAfter = secondsFromNow(365 * kDay);
    return profile;
  }
  // The common name and the single DNS subjectAltName both carry the host.
  static CertificateProfile leaf(const char* host, long serial, std::time_t notBefore, std::time_t notAfter) {
    CertificateProfile profile;
    profile.commonName = host;
    profile.subjectAltNames = {std::string("DNS:") + host};
    profile.serial = serial;
    profile.notBefore = notBefore;
    profile.notAfter = notAfter;
    return profile;
  }

  static CertificateRef certificate(const Data* der) { return Certificate::createWithData(*der); }

  // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns a
  // value; anchors set here become the only anchors, as the later installed-roots tests show.
  static TrustRef trustFor(std::vector<Data> chain, PolicyRef policy, std::vector<Data> anchors) {
    TrustRef trust = Trust::createWithCertificateData(chain, std::move(policy));
    std::vector<CertificateRef> anchorCertificates;
    for (const Data& anchor : anchors) anchorCertificates.push_back(Certificate::createWithData(anchor));
    EXPECT_EQ(trust->setAnchorCertificates(anchorCertificates), errSecSuccess);
    return trust;
  }

  // Starts from Invalid so a call that never writes the out-parameter shows up as a wrong result,
  // and checks that lastResult agrees with it.
  static TrustResultType evaluate(Trust& trust) {
    TrustResultType result = TrustResultType::Invalid;
    EXPECT_EQ(trust.evaluate(&result), errSecSuccess);
    EXPECT_EQ(result, trust.lastResult());
    return result;
  }

  // Owned by the suite: set in SetUpTestSuite and deleted in TearDownTestSuite, so tests only read
  // them.
  static TestKey* rootKey_;
  static TestKey* intermediateKey_;
  static TestKey* leafKey_;
  static TestKey* strangerKey_;
  static Data* root_;
  static Data* intermediate_;
  static Data* leaf_;
  static Data* expiredLeaf_;
  static Data* loopbackLeaf_;
  static Data* forgedLeaf_;
  static Data* stranger_;
};

TestKey* TrustTest::rootKey_ = nullptr;
TestKey* TrustTest::intermediateKey_ = nullptr;
TestKey* TrustTest::leafKey_ = nullptr;
TestKey* TrustTest::strangerKey_ = nullptr;
Data* TrustTest::root_ = nullptr;
Data* TrustTest::intermediate_ = nullptr;
Data* TrustTest::leaf_ = nullptr;
Data* TrustTest::expiredLeaf_ = nullptr;
Data* TrustTest::loopbackLeaf_ = nullptr;
Data* TrustTest::forgedLeaf_ = nullptr;
Data* TrustTest::stranger_ = nullptr;

// One row of EvaluationTable: chain and anchors as pointers into the suite's DER, the policy, the
// expected result, and a substring that must appear in failureReason when the result is not
// Unspecified.
struct TrustCase {
  const char* name;
  std::vector<Data*> chain;
  PolicyRef policy;
  std::vector<Data*> anchors;
  TrustResultType expected;
  const char* reasonContains;  // for failures
};

// Unspecified is the trusted outcome in this table; host, date and issuer problems give
// RecoverableTrustFailure, and only the forged signature gives FatalTrustFailure. One trailing dot
// on the host is accepted but two are not, and the basic policy ignores the host altogether.
TEST_F(TrustTest, EvaluationTable) {
  const auto basic = Policy::createBasicX509();
  // The first argument is true in every SSL policy here; passing std::nullopt as the name instead
  // turns off the name check, as the row without a host name shows.
  const auto sslFor = [](const char* host) { return Policy::createSSL(true, std::string(host)); };
  const TrustCase cases[] = {
      {"chain to the given root", {leaf_, intermediate_}, basic, {root_}, TrustResultType::Unspecified, ""},
      {"ssl with the right host",
       {leaf_, intermediate_},
       sslFor("api.example.test"),
       {root_},
       TrustResultType::Unspecified,
       ""},
      {"ssl host names compare without case",
       {leaf_, intermediate_},
       sslFor("API.Example.TEST"),
       {root_},
       TrustResultType::Unspecified,
       ""},
      {"ssl host name with the root's trailing dot",
       {leaf_, intermediate_},
       sslFor("api.example.test."),
       {root_},
       TrustResultType::Unspecified,
       ""},
      {"ssl host name with two trailing dots",
       {leaf_, intermediate_},
       sslFor("api.example.test.."),
       {root_},
       TrustResultType::RecoverableTrustFailure,
       "hostname mismatch"},
      {"another host with a trailing dot",
       {leaf_, intermediate_},
       sslFor("evil.example.test."),
       {root_},
       TrustResultType::RecoverableTrustFailure,
       "hostname mismatch"},
      {"ssl without a host name",
       {leaf_, intermediate_},
       Policy::createSSL(true, std::nullopt),
       {root_},
       TrustResultType::Unspecified,
       ""},
      {"intermediate given as anchor", {leaf_}, basic, {intermediate_}, TrustResultType::Unspecified, ""},
      {"leaf pinned as its own anchor", {leaf_}, sslFor("api.example.test"), {leaf_}, TrustResultType::Unspecified, ""},
      {"ssl with an IP address",
       {loopbackLeaf_, intermediate_},
       sslFor("127.0.0.1"),
       {root_},
       TrustResultType::Unspecified,
       ""},
      {"wrong host under ssl",
       {leaf_, intermediate_},
       sslFor("evil.example.test"),
       {root_},
       TrustResultType::RecoverableTrustFailure,
       "hostname mismatch"},
      {"localhost with the root's trailing dot",
       {loopbackLeaf_, intermediate_},
       sslFor("localhost."),
       {root_},
       TrustResultType::Unspecified,
       ""},
      {"wrong IP address under ssl",
       {loopbackLeaf_, intermediate_},
       sslFor("127.0.0.2"),
       {root_},
       TrustResultType::RecoverableTrustFailure,
       "IP address mismatch"},
      {"wrong host under basic is fine", {leaf_, intermediate_}, basic, {root_}, TrustResultType::Unspecified, ""},
      {"expired leaf",
       {expiredLeaf_, intermediate_},
       basic,
       {root_},
       TrustResultType::RecoverableTrustFailure,
       "expired"},
      {"unknown anchor",
       {leaf_, intermediate_},
       basic,
       {stranger_},
       TrustResultType::RecoverableTrustFailure,
       "issuer certificate"},
      {"missing intermediate", {leaf_}, basic, {root_}, TrustResultType::RecoverableTrustFailure, "issuer certificate"},
      {"self-signed root not among anchors",
       {root_},
       basic,
       {stranger_},
       TrustResultType::RecoverableTrustFailure,
       "self-signed"},
      {"leaf signed by the wrong key",
       {forgedLeaf_, intermediate_},
       basic,
       {root_},
       TrustResultType::FatalTrustFailure,
       "signature failure"},
  };
  // Each row builds a fresh trust, so no state carries from one row to the next, and SCOPED_TRACE
  // tags any failure with the row's name.
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Copies the DER because trustFor takes values while the table holds pointers to the shared
    // suite data.
    std::vector<Data> chain, anchors;
    for (Data* der : testCase.chain) chain.push_back(*der);
    for (Data* der : testCase.anchors) anchors.push_back(*der);
    TrustRef trust = trustFor(chain, testCase.policy, anchors);
    ASSERT_NE(trust, nullptr);
    EXPECT_EQ(evaluate(*trust), testCase.expected);
    // A trusted chain must report an empty reason; a failing one only needs to contain its row's
    // substring, such as "expired" for the expired leaf.
    if (testCase.expected == TrustResultType::Unspecified) {
      EXPECT_EQ(trust->failureReason(), "");
    } else {
      EXPECT_NE(trust->failureReason().find(testCase.reasonContains), std::string::npos) << trust->failureReason();
    }
  }
}

// No anchors are set, so only the system's count, and they do not include the generated root; the
// first evaluation therefore fails.
TEST_F(TrustTest, SystemAnchorsDoNotKnowTheTestRoot) {
  TrustRef trust = Trust::createWithCertificateData({*leaf_, *intermediate_}, Policy::createBasicX509());
  EXPECT_EQ(evaluate(*trust), TrustResultType::RecoverableTrustFailure);
  // Given anchors alongside the system's also count.
  ASSERT_EQ(trust->setAnchorCertificates({certificate(root_)}), errSecSuccess);
  // setAnchorCertificates makes the given anchors the only ones, as the next test shows; false
  // widens the set so the system's count too.
  ASSERT_EQ(trust->setAnchorCertificatesOnly(false), errSecSuccess);
  EXPECT_EQ(evaluate(*trust), TrustResultType::Unspecified);
}

// Installed roots are a process-wide list consulted alongside the system anchors; the test empties
// it again at the end.
TEST_F(TrustTest, InstalledRootsCountWhereTheSystemsDo) {
  TrustRef trust = Trust::createWithCertificateData({*leaf_, *intermediate_}, Policy::createBasicX509());
  // Static, so it also affects a Trust created before the call, as this one was.
  Trust::setInstalledRootCertificates({certificate(root_)});
  EXPECT_EQ(evaluate(*trust), TrustResultType::Unspecified);
  // Anchors given alone leave the device's roots out.
  ASSERT_EQ(trust->setAnchorCertificates({certificate(stranger_)}), errSecSuccess);
  // Only the stranger is an anchor now, so the installed root no longer counts.
  EXPECT_EQ(evaluate(*trust), TrustResultType::RecoverableTrustFailure);
  ASSERT_EQ(trust->setAnchorCertificatesOnly(false), errSecSuccess);
  EXPECT_EQ(evaluate(*trust), TrustResultType::Unspecified);
  // With the list empty, the same trust fails even with anchors-only off, since neither the
  // stranger nor the system anchors issued this chain.
  Trust::setInstalledRootCertificates({});
  EXPECT_TRUE(Trust::installedRootCertificates().empty());
  EXPECT_EQ(evaluate(*trust), TrustResultType::RecoverableTrustFailure);
}

// The environment variable names a file whose certificates are read as installed roots: several
// PEM blocks with text around them, or one DER certificate. Each row checks how many roots are
// found and whether the chain then evaluates as trusted.
TEST_F(TrustTest, TheTrustAnchorsSettingAddsItsFilesRootsToTheInstalledOnes) {
  ScopedSandbox sandbox;
  const std::string folder = sandbox.temporary();
  // The temporary ofstream is flushed and closed when it is destroyed at the end of the statement,
  // so the file is complete before the path is returned.
  const auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    return folder + "/" + name;
  };
  // Turns DER bytes into a std::string so a binary certificate can be passed to write.
  const auto text = [](const Data& der) { return std::string(der.begin(), der.end()); };
  struct Case {
    const char* name;
    std::optional<std::string> path;  // the setting; none: unset
    std::size_t roots;
    TrustResultType expected;
  };
  // The bundle yields two roots and passes because the root is among them; a missing file, a
  // header with a bad body, or an empty path each give zero roots.
  const Case cases[] = {
      {"unset", std::nullopt, 0, TrustResultType::RecoverableTrustFailure},
      {"PEM bundle: a stranger, then the root",
       write("bundle.pem", "comment line\n" + certificate(stranger_)->PEMRepresentation() +
                               certificate(root_)->PEMRepresentation()),
       2, TrustResultType::Unspecified},
      {"one DER certificate", write("root.der", text(*root_)), 1, TrustResultType::Unspecified},
      {"a stranger only", write("stranger.pem", certificate(stranger_)->PEMRepresentation()), 1,
       TrustResultType::RecoverableTrustFailure},
      {"a file that does not exist", folder + "/missing.pem", 0, TrustResultType::RecoverableTrustFailure},
      {"no certificate inside", write("junk.pem", "-----BEGIN CERTIFICATE-----\nnot base64\n"), 0,
       TrustResultType::RecoverableTrustFailure},
      {"empty", "", 0, TrustResultType::RecoverableTrustFailure},
  };
  // A new ScopedEnvironment is declared inside the loop, so its lifetime ends with each row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnvironment environment;
    if (c.path) {
      environment.set(Trust::kTrustAnchorsVariable, *c.path);
    } else {
      environment.unset(Trust::kTrustAnchorsVariable);
    }
    // The count follows the variable row by row, so the file is read anew rather than kept from an
    // earlier row.
    EXPECT_EQ(Trust::installedRootCertificates().size(), c.roots);
    TrustRef trust = Trust::createWithCertificateData({*leaf_, *intermediate_}, Policy::createBasicX509());
    EXPECT_EQ(evaluate(*trust), c.expected);
    // Anchors given alone still leave them out.
    ASSERT_EQ(trust->setAnchorCertificates({certificate(stranger_)}), errSecSuccess);
    EXPECT_EQ(evaluate(*trust), TrustResultType::RecoverableTrustFailure);
  }
}

// setVerifyDate replaces the current time in evaluation; the CA certificates, valid from 100 days
// ago, cover both dates used here, so only the leaf's window decides.
TEST_F(TrustTest, VerifyDateDecidesValidity) {
  TrustRef trust = trustFor({*expiredLeaf_, *intermediate_}, Policy::createBasicX509(), {*root_});
  EXPECT_EQ(evaluate(*trust), TrustResultType::RecoverableTrustFailure);
  // Forty-five days ago the expired leaf was within its dates.
  trust->setVerifyDate(Date::now().dateByAddingTimeInterval(-45.0 * kDay));
  // Setting a date drops the earlier result, so lastResult is Invalid until evaluate runs again.
  EXPECT_EQ(trust->lastResult(), TrustResultType::Invalid);
  EXPECT_EQ(evaluate(*trust), TrustResultType::Unspecified);
  // And the good leaf was not yet valid.
  TrustRef early = trustFor({*leaf_, *intermediate_}, Policy::createBasicX509(), {*root_});
  // Two days ago falls before the good leaf's start one day ago, so it is not yet valid.
  early->setVerifyDate(Date::now().dateByAddingTimeInterval(-2.0 * kDay));
  EXPECT_EQ(evaluate(*early), TrustResultType::RecoverableTrustFailure);
}

// setPolicies replaces the policy given at creation; with two policies, the SSL one failing on the
// wrong host fails the whole evaluation, and a single SSL policy for the leaf's own host then
// passes.
TEST_F(TrustTest, EveryPolicyMustHold) {
  TrustRef trust = trustFor({*leaf_, *intermediate_}, Policy::createBasicX509(), {*root_});
  ASSERT_EQ(trust->setPolicies({Policy::createBasicX509(), Policy::createSSL(true, std::string("other.test"))}),
            errSecSuccess);
  EXPECT_EQ(evaluate(*trust), TrustResultType::RecoverableTrustFailure);
  ASSERT_EQ(trust->setPolicies({Policy::createSSL(true, std::string("api.example.test"))}), errSecSuccess);
  EXPECT_EQ(evaluate(*trust), TrustResultType::Unspecified);
}

// Index 0 is the leaf as given; indexes past the end and negative ones both return null.
TEST_F(TrustTest, ChainAccessAndLeafKey) {
  TrustRef trust = Trust::createWithCertificateData({*leaf_, *intermediate_}, Policy::createBasicX509());
  ASSERT_NE(trust, nullptr);
  EXPECT_EQ(trust->lastResult(), TrustResultType::Invalid);
  ASSERT_EQ(trust->certificateCount(), 2);
  EXPECT_EQ(trust->certificateAtIndex(0)->data(), *leaf_);
  EXPECT_EQ(trust->certificateAtIndex(1)->data(), *intermediate_);
  EXPECT_EQ(trust->certificateAtIndex(2), nullptr);
  EXPECT_EQ(trust->certificateAtIndex(-1), nullptr);
  // The key is there even when the chain is not trusted.
  EXPECT_EQ(evaluate(*trust), TrustResultType::RecoverableTrustFailure);
  // Compared as SubjectPublicKeyInfo DER, which TestKey produces on its own, apart from the
  // certificate parser.
  const auto key = trust->copyPublicKey();
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->subjectPublicKeyInfo(), leafKey_->subjectPublicKeyInfoDer());
}

// Null results for an empty chain, a chain holding undecodable DER, an empty list and a null entry
// at creation; errSecParam for a null out-pointer and for null entries passed to the setters.
TEST_F(TrustTest, BadInputIsRefused) {
  EXPECT_EQ(Trust::createWithCertificateData({}, nullptr), nullptr);
  // The leaf alone would parse; the three-byte second entry makes the whole creation fail.
  EXPECT_EQ(Trust::createWithCertificateData({*leaf_, Data{1, 2, 3}}, nullptr), nullptr);
  EXPECT_EQ(Trust::create({}, {}), nullptr);
  EXPECT_EQ(Trust::create({nullptr}, {}), nullptr);
  // An empty policy list is accepted when the chain is not empty.
  TrustRef trust = Trust::create({certificate(leaf_)}, {});
  ASSERT_NE(trust, nullptr);
  EXPECT_EQ(trust->evaluate(nullptr), errSecParam);
  EXPECT_EQ(trust->setAnchorCertificates({nullptr}), errSecParam);
  EXPECT_EQ(trust->setPolicies({nullptr}), errSecParam);
}

// subjectSummary gives the common name when there is one, and two separate parses of the same DER
// compare equal.
TEST_F(TrustTest, CertificateDataSummaryAndKey) {
  const CertificateRef leafCertificate = certificate(leaf_);
  ASSERT_NE(leafCertificate, nullptr);
  EXPECT_EQ(leafCertificate->data(), *leaf_);
  EXPECT_EQ(leafCertificate->subjectSummary(), "api.example.test");
  EXPECT_TRUE(leafCertificate->isEqual(*certificate(leaf_)));
  EXPECT_FALSE(leafCertificate->isEqual(*certificate(root_)));
  EXPECT_EQ(leafCertificate->publicKey()->subjectPublicKeyInfo(), leafKey_->subjectPublicKeyInfoDer());

  // Without a common name the most specific entry stands for the subject.
  CertificateProfile organizationOnly = ca("", 9);
  organizationOnly.organization = "Quillbarn Test Org";
  const auto noCommonName = Certificate::createWithData(issueCertificate(organizationOnly, *rootKey_, {}, *rootKey_));
  ASSERT_NE(noCommonName, nullptr);
  EXPECT_EQ(noCommonName->subjectSummary(), "Quillbarn Test Org");

  // A small key gives no key object.
  const TestKey small(768);
  // The certificate itself parses, so the null key comes from the 768-bit size alone.
  const auto smallKeyCertificate = Certificate::createWithData(issueCertificate(ca("Small", 10), small, {}, small));
  ASSERT_NE(smallKeyCertificate, nullptr);
  EXPECT_EQ(smallKeyCertificate->publicKey(), nullptr);
}

// Parsing is exact: one extra trailing zero byte, one missing byte, empty input and a PEM block
// whose short body is no certificate all give null.
TEST_F(TrustTest, CertificateParsingIsExact) {
  Data trailing = *leaf_;
  trailing.push_back(0);
  Data truncated(leaf_->begin(), leaf_->end() - 1);
  EXPECT_EQ(Certificate::createWithData(Data{}), nullptr);
  EXPECT_EQ(Certificate::createWithData(trailing), nullptr);
  EXPECT_EQ(Certificate::createWithData(truncated), nullptr);
  EXPECT_EQ(Certificate::createWithPEM("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"), nullptr);
}

}  // namespace
}  // namespace talvenor::platform
