#include "platform/security/signing.h"

#include <openssl/bn.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "platform/security/openssl_support.h"

namespace talvenor::platform {

namespace {

using openssl_support::MdCtxPtr;
using openssl_support::PkeyCtxPtr;
using openssl_support::PkeyPtr;
using openssl_support::X509Ptr;
using BignumPtr = std::unique_ptr<BIGNUM, openssl_support::Deleter<BN_free>>;

constexpr long kTenYears = 10L * 365 * 24 * 3600;

PkeyPtr generateRSAKey(int bits, unsigned long exponent) {
  PkeyCtxPtr context(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr));
  BignumPtr e(BN_new());
  if (!context || !e || BN_set_word(e.get(), exponent) != 1 || EVP_PKEY_keygen_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), bits) != 1 ||
      EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context.get(), e.get()) != 1) {
    return nullptr;
  }
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_keygen(context.get(), &key) != 1) return nullptr;
  return PkeyPtr(key);
}

template <typename Object, int (*Encode)(const Object*, unsigned char**)>
std::optional<Data> derOf(const Object* object) {
  unsigned char* bytes = nullptr;
  const int length = Encode(object, &bytes);
  if (length <= 0) return std::nullopt;
  Data der(bytes, bytes + length);
  OPENSSL_free(bytes);
  return der;
}

int encodePrivateKey(const EVP_PKEY* key, unsigned char** out) { return i2d_PrivateKey(key, out); }
int encodeCertificate(const X509* certificate, unsigned char** out) { return i2d_X509(certificate, out); }

}  // namespace

std::optional<SigningIdentity> makeSelfSignedRSAIdentity(int bits, const std::string& commonName,
                                                         unsigned long exponent) {
  PkeyPtr key = generateRSAKey(bits, exponent);
  X509Ptr certificate(X509_new());
  if (!key || !certificate) return std::nullopt;
  X509_NAME* name = X509_get_subject_name(certificate.get());
  const bool made =
      X509_set_version(certificate.get(), 2) == 1 &&
      ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1) == 1 &&
      X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0) != nullptr &&
      X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kTenYears) != nullptr &&
      X509_set_pubkey(certificate.get(), key.get()) == 1 &&
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0) == 1 &&
      X509_set_issuer_name(certificate.get(), name) == 1 && X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0;
  if (!made) return std::nullopt;
  auto privateKey = derOf<EVP_PKEY, encodePrivateKey>(key.get());
  auto certificateDER = derOf<X509, encodeCertificate>(certificate.get());
  if (!privateKey || !certificateDER) return std::nullopt;
  return SigningIdentity{std::move(*privateKey), std::move(*certificateDER)};
}

std::optional<Data> signRSAWithSHA1(const Data& privateKeyDER, ByteView data) {
  const unsigned char* cursor = privateKeyDER.data();
  PkeyPtr key(d2i_AutoPrivateKey(nullptr, &cursor, static_cast<long>(privateKeyDER.size())));
  if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA) return std::nullopt;
  MdCtxPtr context(EVP_MD_CTX_new());
  EVP_PKEY_CTX* keyContext = nullptr;
  std::size_t length = 0;
  if (!context || EVP_DigestSignInit(context.get(), &keyContext, EVP_sha1(), nullptr, key.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &length, data.data(), data.size()) != 1) {
    return std::nullopt;
  }
  Data signature(length);
  if (EVP_DigestSign(context.get(), signature.data(), &length, data.data(), data.size()) != 1) return std::nullopt;
  signature.resize(length);
  return signature;
}

}  // namespace talvenor::platform
