// A trust object: a certificate chain (leaf first) to be evaluated under
// one or more policies against anchor certificates, answering the
// platform's trust results. The URL loading layer makes one from the DER
// chain a server presents and hands it to server-trust challenges.
//
// Anchors: by default the system's trusted roots. setAnchorCertificates()
// makes the given certificates the only anchors (any certificate given,
// a leaf or an intermediate too, is trusted as it stands); after
// setAnchorCertificatesOnly(false) the system's roots count as well.
//
// Thread safety: a Trust needs external synchronization; the certificates
// and policies it holds are immutable and may be shared.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/value.h"
#include "platform/security/certificate.h"
#include "platform/security/policy.h"
#include "platform/security/public_key.h"
#include "platform/security/security_status.h"

namespace talvenor::platform {

// The platform's trust results, in its numbering. Proceed and Unspecified
// mean the chain is trusted.
enum class TrustResultType : std::uint32_t {
  Invalid = 0,                  // not evaluated yet, or nothing to evaluate
  Proceed = 1,                  // trusted by an explicit user setting
  Confirm = 2,                  // kept for the numbering; never answered
  Deny = 3,                     // distrusted by an explicit user setting
  Unspecified = 4,              // trusted; the usual answer for a good chain
  RecoverableTrustFailure = 5,  // not trusted: unknown anchor, expired, wrong host...
  FatalTrustFailure = 6,        // not trusted and not fixable: a bad signature, a revoked certificate
  OtherError = 7,               // the evaluation itself failed
};

class Trust final {
 public:
  // The chain, leaf first, under the given policies (none: the basic X.509
  // policy). nullptr when the chain is empty or any entry is null.
  static std::shared_ptr<Trust> create(std::vector<CertificateRef> certificates, std::vector<PolicyRef> policies);

  // The network layer's form: the DER chain a peer presented, leaf first.
  // nullptr when the chain is empty or any certificate does not parse.
  static std::shared_ptr<Trust> createWithCertificateData(const std::vector<Data>& derChain, PolicyRef policy);

  // Root certificates the user installed on the device: trusted wherever
  // the system's roots are. They are the ones set here (empty by default;
  // tests install their own test server's certificate) and those of the
  // file the setting TALVENOR_TRUST_ANCHORS names (read at each call, so a
  // changed file counts at once). A file that cannot be read or holds no
  // certificate is refused as the application launches; read here all the
  // same, it adds nothing, so verification fails closed.
  static constexpr const char* kTrustAnchorsVariable = "TALVENOR_TRUST_ANCHORS";
  static void setInstalledRootCertificates(std::vector<CertificateRef> roots);
  static std::vector<CertificateRef> installedRootCertificates();
  // The certificates of a trust-anchors file: its PEM certificates, or the
  // one DER certificate it holds. Empty when it cannot be read or holds
  // none.
  static std::vector<CertificateRef> certificatesInAnchorsFile(const std::string& path);

  // Each setter resets the last result to Invalid. errSecParam for a
  // null entry, errSecSuccess otherwise.
  OSStatus setPolicies(std::vector<PolicyRef> policies);
  OSStatus setAnchorCertificates(std::vector<CertificateRef> anchors);
  OSStatus setAnchorCertificatesOnly(bool anchorsOnly);
  // The moment the validity dates are checked at; the current time of the
  // program's clock when never set.
  OSStatus setVerifyDate(Date date);

  // Evaluates the chain under every policy; the result is the worst of
  // them. errSecSuccess when an evaluation took place (whatever its
  // result), errSecParam when `result` is null.
  OSStatus evaluate(TrustResultType* result);

  // The last evaluation's result; Invalid before the first.
  TrustResultType lastResult() const { return lastResult_; }
  // Why the last evaluation did not trust the chain, in libcrypto's words
  // ("certificate has expired", "hostname mismatch"); empty otherwise.
  const std::string& failureReason() const { return failureReason_; }

  long certificateCount() const { return static_cast<long>(certificates_.size()); }
  // nullptr when the index is out of range.
  CertificateRef certificateAtIndex(long index) const;

  // The leaf certificate's public key, whether or not the chain is
  // trusted; nullptr when the key is of a kind PublicKey refuses.
  std::shared_ptr<PublicKey> copyPublicKey() const { return certificates_.front()->publicKey(); }

 private:
  Trust(std::vector<CertificateRef> certificates, std::vector<PolicyRef> policies)
      : certificates_(std::move(certificates)), policies_(std::move(policies)) {}

  void invalidate();

  std::vector<CertificateRef> certificates_;            // leaf first; never empty
  std::vector<PolicyRef> policies_;                     // empty: basic X.509
  std::optional<std::vector<CertificateRef>> anchors_;  // none: the system's roots
  bool anchorsOnly_ = true;                             // meaningful only with anchors_
  std::optional<Date> verifyDate_;
  TrustResultType lastResult_ = TrustResultType::Invalid;
  std::string failureReason_;
};

using TrustRef = std::shared_ptr<Trust>;

}  // namespace talvenor::platform
