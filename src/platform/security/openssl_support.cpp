/*
 * Holds libcrypto glue: a lazily made library context with the legacy and default providers, and
 * the digest names libcrypto expects.
 */
#include "platform/security/openssl_support.h"

#include <openssl/provider.h>

namespace talvenor::platform::openssl_support {

OSSL_LIB_CTX* legacyCipherContext() {
  // Made once and kept for the life of the process.
  static OSSL_LIB_CTX* const context = []() -> OSSL_LIB_CTX* {
    OSSL_LIB_CTX* made = OSSL_LIB_CTX_new();
    if (made == nullptr) return nullptr;
    if (OSSL_PROVIDER_load(made, "legacy") == nullptr || OSSL_PROVIDER_load(made, "default") == nullptr) {
      OSSL_LIB_CTX_free(made);
      return nullptr;
    }
    return made;
  }();
  return context;
}

const char* digestName(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::MD5:
      return "MD5";
    case DigestAlgorithm::SHA1:
      return "SHA1";
    case DigestAlgorithm::SHA256:
      return "SHA256";
  }
  return "SHA256";
}

}  // namespace talvenor::platform::openssl_support
