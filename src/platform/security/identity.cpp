/*
 * Builds an Identity from PEM texts, parsing both with libcrypto and checking the key against the
 * certificate before anything is kept.
 */
#include "platform/security/identity.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdint>

#include "platform/security/openssl_support.h"

namespace talvenor::platform {

namespace {

using openssl_support::BioPtr;
using openssl_support::PkeyPtr;
using openssl_support::X509Ptr;

BioPtr memoryBio(std::string_view text) {
  // BIO_new_mem_buf takes an int length, so longer texts are refused and the caller then answers
  // nullptr.
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  return BioPtr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

}  // namespace

std::shared_ptr<Identity> Identity::createWithPEM(std::string_view certificatePEM, std::string_view privateKeyPEM) {
  BioPtr certificateBio = memoryBio(certificatePEM);
  BioPtr keyBio = memoryBio(privateKeyPEM);
  if (!certificateBio || !keyBio) return nullptr;
  X509Ptr x509(PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr));
  PkeyPtr key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
  if (!x509 || !key || X509_check_private_key(x509.get(), key.get()) != 1) return nullptr;
  // The key is kept as the caller's PEM text; the parsed EVP_PKEY is freed on return.
  auto certificate = Certificate::createWithPEM(certificatePEM);
  if (!certificate) return nullptr;
  return std::shared_ptr<Identity>(new Identity(std::move(certificate), std::string(privateKeyPEM)));
}

}  // namespace talvenor::platform
