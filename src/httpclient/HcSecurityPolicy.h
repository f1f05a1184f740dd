// Decides whether the server trust a TLS handshake presents is accepted:
// the platform's evaluation (for the connection's host name unless the
// caller switches that off), optionally pinned to certificates or to their
// public keys.
//
// Thread safety: configure a policy before handing it to operations; after
// that its decisions may be asked from the network thread while nothing
// changes it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/foundation/value.h"
#include "platform/security/public_key.h"
#include "platform/security/trust.h"

namespace talvenor {

enum HcSSLPinningMode : unsigned {
  HcSSLPinningModeNone = 0,
  HcSSLPinningModePublicKey = 1,
  HcSSLPinningModeCertificate = 2,
};

class HcSecurityPolicy final : public platform::Object {
 public:
  // No pinning; validates the chain for the host name.
  static std::shared_ptr<HcSecurityPolicy> defaultPolicy();
  // Pinning in `mode` to the main bundle's ".cer" certificates.
  static std::shared_ptr<HcSecurityPolicy> policyWithPinningMode(unsigned mode);
  HcSecurityPolicy() = default;

  // The DER data of every ".cer" file at the top of the main bundle, read
  // once per process.
  static const std::vector<platform::Data>& defaultPinnedCertificates();
  // The same for any bundle, in the order the bundle lists them.
  static std::vector<platform::Data> certificatesInBundle(const platform::Bundle& bundle);

  bool validatesCertificateChain() const { return validatesCertificateChain_; }
  void setValidatesCertificateChain(bool on) { validatesCertificateChain_ = on; }
  // Accept a trust the platform does not; a caller's explicit choice.
  bool allowInvalidCertificates() const { return allowInvalidCertificates_; }
  void setAllowInvalidCertificates(bool on) { allowInvalidCertificates_ = on; }
  // Evaluate for the host name (the SSL policy) rather than the chain alone.
  bool validatesDomainName() const { return validatesDomainName_; }
  void setValidatesDomainName(bool on) { validatesDomainName_ = on; }
  unsigned SSLPinningMode() const { return pinningMode_; }
  void setSSLPinningMode(unsigned mode) { pinningMode_ = mode; }

  const std::optional<std::vector<platform::Data>>& pinnedCertificates() const { return pinnedCertificates_; }
  // Stores the certificates and derives their public keys (certificates
  // that yield none are skipped); nullopt clears both.
  void setPinnedCertificates(std::optional<std::vector<platform::Data>> certificates);
  const std::vector<std::shared_ptr<platform::PublicKey>>& pinnedPublicKeys() const { return pinnedPublicKeys_; }

  // Whether to accept `trust` for `domain` (none: no host name to check).
  // Sets the trust's policies and, when pinning certificates, its anchors.
  bool evaluateServerTrust(platform::Trust& trust, const std::optional<std::string>& domain = std::nullopt) const;

  std::string className() const override { return "HcSecurityPolicy"; }

 private:
  bool evaluatePinnedCertificates(platform::Trust& trust, const std::vector<platform::Data>& chain) const;
  bool evaluatePinnedPublicKeys(const std::vector<platform::Data>& chain) const;

  bool validatesCertificateChain_ = true;
  bool allowInvalidCertificates_ = false;
  bool validatesDomainName_ = true;
  unsigned pinningMode_ = HcSSLPinningModeNone;
  std::optional<std::vector<platform::Data>> pinnedCertificates_;
  std::vector<std::shared_ptr<platform::PublicKey>> pinnedPublicKeys_;
};

}  // namespace talvenor
