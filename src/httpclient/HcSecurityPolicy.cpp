/*
 * Implements the trust decision in two stages. The platform first evaluates the presented trust,
 * under an SSL policy for the host or a plain X.509 policy. Then, depending on the pinning mode,
 * the chain is compared with the pinned certificates or with the public keys derived from them.
 * The keys are derived once, when certificates are set, so evaluation never parses pinned
 * certificates for keys. The default pinned set is read from the main bundle once per process.
 */
#include "httpclient/HcSecurityPolicy.h"

#include <algorithm>

#include "platform/foundation/file_manager.h"

namespace talvenor {

namespace {

using platform::Data;
using platform::Trust;
using platform::TrustResultType;

// True only when evaluation itself succeeds and the result is Unspecified or Proceed; an
// evaluation error or any other result counts as invalid.
bool isValid(Trust& trust) {
  TrustResultType result = TrustResultType::Invalid;
  if (trust.evaluate(&result) != platform::errSecSuccess) return false;
  return result == TrustResultType::Unspecified || result == TrustResultType::Proceed;
}

// The public key of a certificate that parses and evaluates on its own
// under the basic X.509 policy (whatever the result); none otherwise.
std::shared_ptr<platform::PublicKey> publicKeyForCertificate(const Data& der) {
  auto certificate = platform::Certificate::createWithData(der);
  if (!certificate) return nullptr;
  // A trust over this one certificate, so its key can be copied without the rest of any chain.
  auto trust = Trust::create({certificate}, {platform::Policy::createBasicX509()});
  TrustResultType result = TrustResultType::Invalid;
  if (!trust || trust->evaluate(&result) != platform::errSecSuccess) return nullptr;
  return trust->copyPublicKey();
}

}  // namespace

std::shared_ptr<HcSecurityPolicy> HcSecurityPolicy::defaultPolicy() { return std::make_shared<HcSecurityPolicy>(); }

// Domain validation is switched on explicitly and the pinned set comes from the main bundle; a
// mode outside the three known ones makes evaluateServerTrust return false for every trust.
std::shared_ptr<HcSecurityPolicy> HcSecurityPolicy::policyWithPinningMode(unsigned mode) {
  auto policy = std::make_shared<HcSecurityPolicy>();
  policy->setSSLPinningMode(mode);
  policy->setValidatesDomainName(true);
  policy->setPinnedCertificates(defaultPinnedCertificates());
  return policy;
}

const std::vector<Data>& HcSecurityPolicy::defaultPinnedCertificates() {
  // A function-local static: the bundle is read on the first call only, once even with concurrent
  // first calls, and later changes to the bundle are not seen.
  static const std::vector<Data> certificates = certificatesInBundle(*platform::Bundle::mainBundle());
  return certificates;
}

std::vector<Data> HcSecurityPolicy::certificatesInBundle(const platform::Bundle& bundle) {
  std::vector<Data> certificates;
  // Only ".cer" files in the "." subdirectory are listed; a file whose contents cannot be read is
  // skipped rather than failing the list.
  for (const auto& path : bundle.pathsForResourcesOfType("cer", ".")) {
    if (auto contents = platform::FileManager::defaultManager().contentsAtPath(path)) certificates.push_back(std::move(*contents));
  }
  return certificates;
}

void HcSecurityPolicy::setPinnedCertificates(std::optional<std::vector<Data>> certificates) {
  pinnedCertificates_ = std::move(certificates);
  // Old keys are cleared first so they never outlive the certificates they came from; nullopt
  // leaves both empty.
  pinnedPublicKeys_.clear();
  if (!pinnedCertificates_) return;
  for (const auto& der : *pinnedCertificates_) {
    if (auto key = publicKeyForCertificate(der)) pinnedPublicKeys_.push_back(std::move(key));
  }
}

bool HcSecurityPolicy::evaluateServerTrust(Trust& trust, const std::optional<std::string>& domain) const {
  // The trust's policies are replaced before any evaluation, so the host name check applies only
  // when validatesDomainName_ is set.
  trust.setPolicies({validatesDomainName_ ? platform::Policy::createSSL(true, domain)
                                          : platform::Policy::createBasicX509()});
  // allowInvalidCertificates_ lets a failed evaluation fall through to the pinning checks; it does
  // not skip them.
  if (!isValid(trust) && !allowInvalidCertificates_) return false;

  std::vector<Data> chain;
  // DER copies of the presented certificates, in the order the trust holds them.
  for (long i = 0; i < trust.certificateCount(); ++i) chain.push_back(trust.certificateAtIndex(i)->data());

  switch (pinningMode_) {
    case HcSSLPinningModeNone:
      return true;
    case HcSSLPinningModeCertificate:
      return evaluatePinnedCertificates(trust, chain);
    case HcSSLPinningModePublicKey:
      return evaluatePinnedPublicKeys(chain);
    default:
      return false;
  }
}

bool HcSecurityPolicy::evaluatePinnedCertificates(Trust& trust, const std::vector<Data>& chain) const {
  // A copy, so an unset pinned list behaves as an empty one.
  const std::vector<Data> pinned = pinnedCertificates_.value_or(std::vector<Data>{});
  std::vector<platform::CertificateRef> anchors;
  for (const auto& der : pinned) {
    if (auto certificate = platform::Certificate::createWithData(der)) anchors.push_back(std::move(certificate));
  }
  // The trust is evaluated again with the pinned certificates set as its anchors, and must pass
  // that second evaluation.
  trust.setAnchorCertificates(anchors);
  if (!isValid(trust)) return false;
  // With chain validation on, every certificate in the presented chain must be byte-for-byte equal
  // to one of the pinned ones; off, passing the anchored evaluation is enough.
  if (!validatesCertificateChain_) return true;
  return std::all_of(chain.begin(), chain.end(), [&pinned](const Data& der) {
    return std::find(pinned.begin(), pinned.end(), der) != pinned.end();
  });
}

bool HcSecurityPolicy::evaluatePinnedPublicKeys(const std::vector<Data>& chain) const {
  std::vector<std::shared_ptr<platform::PublicKey>> chainKeys;
  for (const auto& der : chain) {
    if (auto key = publicKeyForCertificate(der)) chainKeys.push_back(std::move(key));
  }
  // Without chain validation only the first key that could be derived from the chain is compared.
  if (!validatesCertificateChain_ && !chainKeys.empty()) chainKeys.resize(1);
  std::size_t matches = 0;
  for (const auto& chainKey : chainKeys) {
    for (const auto& pinnedKey : pinnedPublicKeys_) {
      if (chainKey->isEqual(*pinnedKey)) ++matches;
    }
  }
  if (matches == 0) return false;
  // With chain validation on, the match count must equal the chain's certificate count: a
  // 3-certificate chain whose three keys each match one pinned key gives 3 and passes, while 2
  // matches fail. A chain key equal to two pinned keys counts twice.
  return !validatesCertificateChain_ || matches == chain.size();
}

}  // namespace talvenor
