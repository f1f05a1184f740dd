/*
 * Computes one-shot digests with libcrypto's EVP_Q_digest, naming the algorithm through
 * openssl_support::digestName; digestHex passes the raw result to hexString.
 */
#include "platform/security/digest.h"

#include <openssl/evp.h>

#include "platform/security/crypto_library.h"
#include "platform/security/openssl_support.h"

namespace talvenor::platform {

std::size_t digestLength(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::MD5:
      return 16;
    case DigestAlgorithm::SHA1:
      return 20;
    case DigestAlgorithm::SHA256:
      return 32;
  }
  // Reached only for a value outside the three enumerators.
  return 0;
}

Data digest(DigestAlgorithm algorithm, ByteView bytes) {
  keepCryptoLibraryUntilExit();  // callers hash on worker threads
  // Sized for the largest digest, then cut to the length libcrypto reports; a failure answers
  // empty Data.
  Data out(EVP_MAX_MD_SIZE);
  size_t length = 0;
  // An empty view may carry a null pointer; libcrypto wants a valid one.
  static const unsigned char kEmpty = 0;
  const unsigned char* input = bytes.empty() ? &kEmpty : bytes.data();
  if (EVP_Q_digest(nullptr, openssl_support::digestName(algorithm), nullptr, input, bytes.size(), out.data(),
                   &length) != 1) {
    return {};
  }
  out.resize(length);
  return out;
}

std::string digestHex(DigestAlgorithm algorithm, ByteView bytes, HexCase letterCase) {
  return hexString(digest(algorithm, bytes), letterCase);
}

}  // namespace talvenor::platform
