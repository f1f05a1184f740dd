/*
 * Computes HMAC in one EVP_Q_mac call, with the digest named by openssl_support::digestName.
 */
#include "platform/security/hmac.h"

#include <openssl/evp.h>

#include "platform/security/openssl_support.h"

namespace talvenor::platform {

Data hmac(DigestAlgorithm algorithm, ByteView key, ByteView data) {
  // Empty views may carry null pointers; libcrypto wants valid ones.
  static const unsigned char kEmpty = 0;
  const unsigned char* keyBytes = key.empty() ? &kEmpty : key.data();
  const unsigned char* dataBytes = data.empty() ? &kEmpty : data.data();
  Data out(EVP_MAX_MD_SIZE);
  size_t length = 0;
  // out.size() bounds what libcrypto may write; null means failure, answered with empty Data;
  // otherwise the buffer shrinks to the code's length.
  if (EVP_Q_mac(nullptr, "HMAC", nullptr, openssl_support::digestName(algorithm), nullptr, keyBytes, key.size(),
                dataBytes, data.size(), out.data(), out.size(), &length) == nullptr) {
    return {};
  }
  out.resize(length);
  return out;
}

}  // namespace talvenor::platform
