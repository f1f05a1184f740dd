/*
 * Evaluates a certificate chain with libcrypto's X.509 verifier and turns the verdict into a
 * TrustResultType. evaluate parses the first certificate as the leaf and the rest as untrusted
 * intermediates. It builds a store from the system's default paths, the process-wide installed
 * roots and the file the trust-anchors variable names, together with any given anchors, or from
 * the given anchors alone. It then verifies once per policy and keeps the worst result. Each
 * setter clears the last result. The installed roots are shared by every Trust and guarded by a
 * mutex.
 */
#include "platform/security/trust.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string_view>

#include "platform/foundation/file_manager.h"

#include "platform/security/openssl_support.h"

namespace talvenor::platform {

namespace {

// Reached only through installedRoots, whose function-local static is built on first use.
struct InstalledRoots {
  std::mutex mutex;
  std::vector<CertificateRef> roots;
};

InstalledRoots& installedRoots() {
  static InstalledRoots installed;
  return installed;
}

// The certificates of the file the trust-anchors setting names.
std::vector<CertificateRef> rootsOfTheSetting() {
  // Read at every call, so a change to the variable takes effect at the next evaluation. Unset or
  // empty means no extra roots.
  const char* path = std::getenv(Trust::kTrustAnchorsVariable);
  if (!path || !*path) return {};
  return Trust::certificatesInAnchorsFile(path);
}

using openssl_support::X509Ptr;
using openssl_support::X509StoreCtxPtr;
using openssl_support::X509StorePtr;

struct X509StackFree {
  // Frees each certificate the stack holds, then the stack itself.
  void operator()(STACK_OF(X509) * stack) const { sk_X509_pop_free(stack, X509_free); }
};
using X509StackPtr = std::unique_ptr<STACK_OF(X509), X509StackFree>;

// nullptr when the DER does not parse as a certificate.
X509Ptr parse(const Certificate& certificate) {
  const Data& der = certificate.data();
  const unsigned char* cursor = der.data();
  return X509Ptr(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
}

// How libcrypto's verdict reads in the platform's results: failures a user
// could accept (an unknown anchor, an expired certificate, another host)
// are recoverable; a broken or revoked certificate is not.
TrustResultType classify(int verifyError) {
  // X509_V_OK becomes Unspecified, which severity ranks with Proceed. Every error not listed, such
  // as an unknown issuer, an expired certificate or a host mismatch, falls to the default and is
  // recoverable.
  switch (verifyError) {
    case X509_V_OK:
      return TrustResultType::Unspecified;
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_CRL_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
    case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
    case X509_V_ERR_CERT_REVOKED:
    case X509_V_ERR_CERT_REJECTED:
      return TrustResultType::FatalTrustFailure;
    case X509_V_ERR_OUT_OF_MEM:
      return TrustResultType::OtherError;
    default:
      return TrustResultType::RecoverableTrustFailure;
  }
}

// Orders results from best to worst, for combining several policies.
int severity(TrustResultType result) {
  // Results of equal rank tie, so the reason kept is that of the first policy to reach the worst
  // rank.
  switch (result) {
    case TrustResultType::Proceed:
    case TrustResultType::Unspecified:
      return 0;
    case TrustResultType::Confirm:
    case TrustResultType::RecoverableTrustFailure:
      return 1;
    case TrustResultType::Deny:
    case TrustResultType::FatalTrustFailure:
      return 2;
    case TrustResultType::Invalid:
    case TrustResultType::OtherError:
      return 3;
  }
  return 3;
}

// Applies the policy's rules to a verification context.
bool applyPolicy(const Policy& policy, X509_STORE_CTX* context) {
  // The basic X.509 policy adds nothing to libcrypto's default chain checks.
  if (policy.kind() != Policy::Kind::SSL) return true;
  if (X509_STORE_CTX_set_purpose(context, policy.isServer() ? X509_PURPOSE_SSL_SERVER : X509_PURPOSE_SSL_CLIENT) != 1) {
    return false;
  }
  const std::optional<std::string>& host = policy.hostname();
  // Without a host only the TLS purpose is checked.
  if (!host || host->empty()) return true;
  X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context);
  // An address literal is checked against the IP entries, a name against
  // the DNS entries.
  if (X509_VERIFY_PARAM_set1_ip_asc(parameters, host->c_str()) == 1) return true;
  // A wildcard must fill a whole label: "*.host" may match, while "a*.host" does not.
  X509_VERIFY_PARAM_set_hostflags(parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  // "localhost." is the fully qualified form of "localhost": the name the
  // user typed resolves the same, and certificates name hosts without the
  // root's dot. One trailing dot goes; a second would make no host name.
  std::string_view name = *host;
  // "localhost." becomes "localhost", while "." stays as it is because it is a single character.
  if (name.size() > 1 && name.back() == '.') name.remove_suffix(1);
  return X509_VERIFY_PARAM_set1_host(parameters, name.data(), name.size()) == 1;
}

}  // namespace

// Replaces the whole list; the new list is used from the next evaluation on.
void Trust::setInstalledRootCertificates(std::vector<CertificateRef> roots) {
  std::lock_guard lock(installedRoots().mutex);
  installedRoots().roots = std::move(roots);
}

// An unreadable file gives no roots. A file with no PEM marker is read as a single DER
// certificate. Otherwise a parse starts at each marker, and blocks that do not parse are skipped.
std::vector<CertificateRef> Trust::certificatesInAnchorsFile(const std::string& path) {
  const auto bytes = FileManager::defaultManager().contentsAtPath(path);
  if (!bytes) return {};
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
  std::vector<CertificateRef> roots;
  if (text.find(kBegin) == std::string_view::npos) {
    if (auto certificate = Certificate::createWithData(*bytes)) roots.push_back(std::move(certificate));
    return roots;
  }
  // The search resumes just past the marker it has found.
  for (auto at = text.find(kBegin); at != std::string_view::npos; at = text.find(kBegin, at + kBegin.size())) {
    if (auto certificate = Certificate::createWithPEM(text.substr(at))) roots.push_back(std::move(certificate));
  }
  return roots;
}

// The list is copied under the lock, so the file is read without holding it. Installed roots come
// first, then the file's roots.
std::vector<CertificateRef> Trust::installedRootCertificates() {
  std::vector<CertificateRef> roots;
  {
    std::lock_guard lock(installedRoots().mutex);
    roots = installedRoots().roots;
  }
  for (auto& root : rootsOfTheSetting()) roots.push_back(std::move(root));
  return roots;
}

// An empty chain or any null entry gives nullptr. Empty policies are allowed: evaluate then uses
// the basic X.509 policy.
std::shared_ptr<Trust> Trust::create(std::vector<CertificateRef> certificates, std::vector<PolicyRef> policies) {
  if (certificates.empty()) return nullptr;
  for (const auto& certificate : certificates) {
    if (!certificate) return nullptr;
  }
  for (const auto& policy : policies) {
    if (!policy) return nullptr;
  }
  return std::shared_ptr<Trust>(new Trust(std::move(certificates), std::move(policies)));
}

// One DER entry that does not parse fails the whole chain. A null policy means no policies.
std::shared_ptr<Trust> Trust::createWithCertificateData(const std::vector<Data>& derChain, PolicyRef policy) {
  std::vector<CertificateRef> certificates;
  certificates.reserve(derChain.size());
  for (const Data& der : derChain) {
    CertificateRef certificate = Certificate::createWithData(der);
    if (!certificate) return nullptr;
    certificates.push_back(std::move(certificate));
  }
  std::vector<PolicyRef> policies;
  if (policy) policies.push_back(std::move(policy));
  return create(std::move(certificates), std::move(policies));
}

void Trust::invalidate() {
  lastResult_ = TrustResultType::Invalid;
  failureReason_.clear();
}

OSStatus Trust::setPolicies(std::vector<PolicyRef> policies) {
  for (const auto& policy : policies) {
    if (!policy) return errSecParam;
  }
  policies_ = std::move(policies);
  invalidate();
  return errSecSuccess;
}

OSStatus Trust::setAnchorCertificates(std::vector<CertificateRef> anchors) {
  for (const auto& anchor : anchors) {
    if (!anchor) return errSecParam;
  }
  anchors_ = std::move(anchors);
  invalidate();
  return errSecSuccess;
}

OSStatus Trust::setAnchorCertificatesOnly(bool anchorsOnly) {
  anchorsOnly_ = anchorsOnly;
  invalidate();
  return errSecSuccess;
}

OSStatus Trust::setVerifyDate(Date date) {
  verifyDate_ = date;
  invalidate();
  return errSecSuccess;
}

CertificateRef Trust::certificateAtIndex(long index) const {
  if (index < 0 || index >= certificateCount()) return nullptr;
  return certificates_[static_cast<std::size_t>(index)];
}

OSStatus Trust::evaluate(TrustResultType* result) {
  if (result == nullptr) return errSecParam;
  // Clears the previous result first, so every path below records its own result through finish.
  invalidate();
  // Stores the outcome and reason in the object and in *result. evaluate returns errSecSuccess
  // even for OtherError, so callers must read the result to see a failure.
  auto finish = [&](TrustResultType outcome, std::string reason) {
    lastResult_ = outcome;
    failureReason_ = std::move(reason);
    *result = outcome;
    return errSecSuccess;
  };

  // front() is safe because create refuses empty chains.
  X509Ptr leaf = parse(*certificates_.front());
  X509StackPtr intermediates(sk_X509_new_null());
  X509StorePtr store(X509_STORE_new());
  if (!leaf || !intermediates || !store) return finish(TrustResultType::OtherError, "cannot prepare the chain");
  for (std::size_t i = 1; i < certificates_.size(); ++i) {
    X509Ptr certificate = parse(*certificates_[i]);
    if (!certificate || sk_X509_push(intermediates.get(), certificate.get()) == 0) {
      return finish(TrustResultType::OtherError, "cannot prepare the chain");
    }
    // After a successful push the stack owns the certificate, and release prevents a second free.
    // If the push fails, X509Ptr still frees it.
    certificate.release();  // now owned by the stack
  }
  // System and installed roots join the store unless anchors were given and anchorsOnly is set.
  // For example, anchors with anchorsOnly false trust both the anchors and the system roots.
  if (!anchors_ || !anchorsOnly_) {
    if (X509_STORE_set_default_paths(store.get()) != 1) {
      return finish(TrustResultType::OtherError, "cannot load the system's anchors");
    }
    for (const auto& root : installedRootCertificates()) {
      X509Ptr certificate = parse(*root);
      // X509_STORE_add_cert takes its own reference, so X509Ptr still frees this one.
      if (!certificate || X509_STORE_add_cert(store.get(), certificate.get()) != 1) {
        return finish(TrustResultType::OtherError, "cannot load the installed roots");
      }
    }
  }
  if (anchors_) {
    for (const auto& anchor : *anchors_) {
      X509Ptr certificate = parse(*anchor);
      if (!certificate || X509_STORE_add_cert(store.get(), certificate.get()) != 1) {
        return finish(TrustResultType::OtherError, "cannot load the anchors");
      }
    }
  }

  const double seconds = verifyDate_ ? verifyDate_->timeIntervalSince1970() : Date::now().timeIntervalSince1970();
  // floor rounds toward the past, so -0.5 seconds becomes -1.
  const auto checkTime = static_cast<time_t>(std::floor(seconds));

  // A copy, so the default policy is never stored in policies_.
  std::vector<PolicyRef> policies = policies_;
  if (policies.empty()) policies.push_back(Policy::createBasicX509());

  TrustResultType worst = TrustResultType::Unspecified;
  std::string reason;
  for (const auto& policy : policies) {
    // Each policy gets a fresh context because the purpose and host set by applyPolicy belong to
    // that context. The store, leaf and intermediates are shared across policies.
    X509StoreCtxPtr context(X509_STORE_CTX_new());
    if (!context || X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), intermediates.get()) != 1) {
      return finish(TrustResultType::OtherError, "cannot prepare the evaluation");
    }
    X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context.get());
    X509_VERIFY_PARAM_set_time(parameters, checkTime);
    // Given anchors are trusted as they stand, not only self-signed roots.
    if (anchors_) X509_VERIFY_PARAM_set_flags(parameters, X509_V_FLAG_PARTIAL_CHAIN);
    if (!applyPolicy(*policy, context.get())) {
      return finish(TrustResultType::OtherError, "cannot apply the policy");
    }
    const int verified = X509_verify_cert(context.get());
    const int error = X509_STORE_CTX_get_error(context.get());
    TrustResultType outcome = classify(error);
    // A failed verification that still reports X509_V_OK would otherwise read as a success.
    if (verified != 1 && outcome == TrustResultType::Unspecified) outcome = TrustResultType::OtherError;
    if (severity(outcome) > severity(worst)) {
      worst = outcome;
      // If every policy passes, worst stays Unspecified and the reason stays empty.
      reason = error != X509_V_OK ? X509_verify_cert_error_string(error) : "the evaluation failed";
    }
  }
  return finish(worst, reason);
}

}  // namespace talvenor::platform
