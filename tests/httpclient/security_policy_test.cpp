// The server-trust policy: the platform's evaluation for the host, the
// explicit switches, and certificate and public-key pinning, over a chain
// made for the suite (root, intermediate, leaf for "api.example.test").
#include "httpclient/HcSecurityPolicy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/security/certificate.h"
#include "platform/security/test_pki.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

using platform::Data;
using platform::testing_support::TestChain;

// Builds one TestChain per suite and shares it with every test through static pointers. root_,
// intermediate_, leaf_ and stranger_ all point into chain_, so they are valid only between
// SetUpTestSuite and TearDownTestSuite, which deletes it.
class HcSecurityPolicyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    chain_ = new TestChain("api.example.test");
    root_ = &chain_->root;
    intermediate_ = &chain_->intermediate;
    leaf_ = &chain_->leaf;
    stranger_ = &chain_->stranger;
  }
  static void TearDownTestSuite() { delete chain_; }

  // The chain the server presents, trusted through `anchor`.
  static platform::TrustRef serverTrust(const Data& anchor) {
    // The server presents the leaf, then the intermediate, without the root, so whether the chain
    // validates depends only on the anchor set below.
    auto trust = platform::Trust::createWithCertificateData({*leaf_, *intermediate_}, nullptr);
    EXPECT_TRUE(trust);
    // Anchoring on root_ gives the trusted chain of the cases; anchoring on stranger_ gives the
    // chain they expect to fail, as in the "default, invalid chain" row.
    trust->setAnchorCertificates({platform::Certificate::createWithData(anchor)});
    return trust;
  }

  static TestChain* chain_;
  static const Data* root_;
  static const Data* intermediate_;
  static const Data* leaf_;
  static const Data* stranger_;
};

TestChain* HcSecurityPolicyTest::chain_ = nullptr;
const Data* HcSecurityPolicyTest::root_ = nullptr;
const Data* HcSecurityPolicyTest::intermediate_ = nullptr;
const Data* HcSecurityPolicyTest::leaf_ = nullptr;
const Data* HcSecurityPolicyTest::stranger_ = nullptr;

TEST_F(HcSecurityPolicyTest, Decisions) {
  enum class Pins { None, Leaf, Chain, Empty };
  struct Case {
    const char* name;
    unsigned mode;
    bool trustedChain;
    const char* host;
    bool validatesDomainName;
    bool allowInvalid;
    bool validatesChain;
    Pins pins;
    bool accepted;
  };
  // Each row is a policy made from defaultPolicy plus the listed switches; the row names call mode
  // 1 key pinning and mode 2 certificate pinning. In both modes a single leaf pin fails with
  // validatesChain on and passes with it off. Pinning leaf and intermediate passes with it on, an
  // empty pin list fails either way, and mode 3 rejects even a trusted, fully pinned chain. In
  // mode 0, allowInvalid accepts a stranger-anchored chain for a host it was not made for.
  const Case cases[] = {
      {"default, valid chain for its host", 0, true, "api.example.test", true, false, true, Pins::None, true},
      {"default, valid chain for another host", 0, true, "other.example.test", true, false, true, Pins::None, false},
      {"default, no host to check", 0, true, nullptr, true, false, true, Pins::None, true},
      {"default, invalid chain", 0, false, "api.example.test", true, false, true, Pins::None, false},
      {"host check switched off", 0, true, "other.example.test", false, false, true, Pins::None, true},
      {"invalid allowed, mode 0", 0, false, "other.example.test", true, true, true, Pins::None, true},
      {"certificate pin of the leaf, whole chain", 2, true, "api.example.test", true, false, true, Pins::Leaf, false},
      {"certificate pin of the leaf, leaf only", 2, true, "api.example.test", true, false, false, Pins::Leaf, true},
      {"certificate pins of the chain", 2, true, "api.example.test", true, false, true, Pins::Chain, true},
      {"certificate pins, untrusted chain", 2, false, "api.example.test", true, false, true, Pins::Chain, false},
      {"certificate pins, empty", 2, true, "api.example.test", true, false, false, Pins::Empty, false},
      {"key pins of the chain", 1, true, "api.example.test", true, false, true, Pins::Chain, true},
      {"key pin of the leaf, leaf only", 1, true, "api.example.test", true, false, false, Pins::Leaf, true},
      {"key pin of the leaf, whole chain", 1, true, "api.example.test", true, false, true, Pins::Leaf, false},
      {"key pins, empty", 1, true, "api.example.test", true, false, false, Pins::Empty, false},
      {"unknown mode", 3, true, "api.example.test", true, false, true, Pins::Chain, false},
  };
  for (const auto& c : cases) {
    // A fresh policy per row keeps the switches of one case out of the next.
    auto policy = HcSecurityPolicy::defaultPolicy();
    policy->setSSLPinningMode(c.mode);
    // Only a false value calls the setter; every other row relies on the default, which
    // DefaultsAndPinnedKeys expects to be true.
    if (!c.validatesDomainName) policy->setValidatesDomainName(false);  // otherwise as made
    policy->setAllowInvalidCertificates(c.allowInvalid);
    policy->setValidatesCertificateChain(c.validatesChain);
    switch (c.pins) {
      case Pins::None: break;
      // Pins are given as raw certificate data; the policy derives the pinned public keys from
      // them.
      case Pins::Leaf: policy->setPinnedCertificates(std::vector<Data>{*leaf_}); break;
      case Pins::Chain: policy->setPinnedCertificates(std::vector<Data>{*leaf_, *intermediate_}); break;
      case Pins::Empty: policy->setPinnedCertificates(std::vector<Data>{}); break;
    }
    auto trust = serverTrust(c.trustedChain ? *root_ : *stranger_);
    // A null host in the table becomes nullopt, which the "no host to check" row expects to pass
    // even with validatesDomainName on.
    const auto host = c.host ? std::optional<std::string>(c.host) : std::nullopt;
    EXPECT_EQ(policy->evaluateServerTrust(*trust, host), c.accepted) << c.name;
  }
}

TEST_F(HcSecurityPolicyTest, DefaultsAndPinnedKeys) {
  auto policy = HcSecurityPolicy::defaultPolicy();
  EXPECT_TRUE(policy->validatesCertificateChain());
  EXPECT_TRUE(policy->validatesDomainName());
  EXPECT_FALSE(policy->allowInvalidCertificates());
  EXPECT_EQ(policy->SSLPinningMode(), 0u);
  // Having no pinned certificates is an empty optional rather than an empty list, so the value
  // tests false.
  EXPECT_FALSE(policy->pinnedCertificates());

  // Two of the four entries are not certificates (three bytes, and empty data). Index 0 holds the
  // leaf's key because the keys follow the order of the entries that parse.
  policy->setPinnedCertificates(std::vector<Data>{*leaf_, Data{1, 2, 3}, Data{}, *intermediate_});
  ASSERT_EQ(policy->pinnedPublicKeys().size(), 2u);  // the data that does not parse is skipped
  EXPECT_TRUE(policy->pinnedPublicKeys()[0]->isEqual(*platform::Certificate::createWithData(*leaf_)->publicKey()));
  // Passing nullopt clears the certificates and the keys derived from them together.
  policy->setPinnedCertificates(std::nullopt);
  EXPECT_TRUE(policy->pinnedPublicKeys().empty());
  EXPECT_FALSE(policy->pinnedCertificates());
}

TEST_F(HcSecurityPolicyTest, PinsFromTheBundlesCertificateFiles) {
  testing::ScopedSandbox sandbox;
  const std::string folder = sandbox.temporary() + "/Pins.bundle";
  // Five files are written: two good .cer files, a .cer whose bytes do not parse, a .der file and
  // a .cer in a subfolder. The lookup returns three of them, with the leaf and then the
  // intermediate first.
  std::filesystem::create_directories(folder + "/nested");
  auto write = [](const std::string& path, const Data& data) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                static_cast<std::streamsize>(data.size()));
  };
  write(folder + "/a_leaf.cer", *leaf_);
  write(folder + "/b_intermediate.cer", *intermediate_);
  write(folder + "/c_broken.cer", Data{0x30, 0x01});
  write(folder + "/root.der", *root_);
  write(folder + "/nested/deep.cer", *root_);
  auto bundle = platform::Bundle::bundleWithPath(folder);
  ASSERT_TRUE(bundle);
  auto certificates = HcSecurityPolicy::certificatesInBundle(*bundle);
  ASSERT_EQ(certificates.size(), 3u);
  EXPECT_EQ(certificates[0], *leaf_);
  EXPECT_EQ(certificates[1], *intermediate_);

  auto policy = HcSecurityPolicy::defaultPolicy();
  policy->setSSLPinningMode(HcSSLPinningModePublicKey);
  // Only two keys come out of the three returned entries, so one of them yields no key.
  policy->setPinnedCertificates(certificates);
  EXPECT_EQ(policy->pinnedPublicKeys().size(), 2u);
  // Pinning the leaf and intermediate keys with chain validation on matches the passing "key pins
  // of the chain" row of Decisions.
  EXPECT_TRUE(policy->evaluateServerTrust(*serverTrust(*root_), "api.example.test"));
}

}  // namespace
}  // namespace talvenor
