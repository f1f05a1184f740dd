/*
 * Builds keys, X.509 certificates and signatures with libcrypto and returns them as DER. Each
 * public maker generates or decodes a key, fills a CertificateSpec, and passes both to
 * makeCertificate. makeCertificate sets the version, serial, validity, key, subject and issuer,
 * adds the spec's extensions and signs with SHA-256. identityOf then encodes the key and
 * certificate into a SigningIdentity. A server certificate needs an authority identity made
 * earlier, which is decoded back from its own DER.
 */
#include "platform/security/signing.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <utility>

#include "platform/security/openssl_support.h"

namespace talvenor::platform {

namespace {

using openssl_support::MdCtxPtr;
using openssl_support::PkeyCtxPtr;
using openssl_support::PkeyPtr;
using openssl_support::X509Ptr;
using BignumPtr = std::unique_ptr<BIGNUM, openssl_support::Deleter<BN_free>>;

// Seconds. kTenYears counts no leap days, so it is 3650 days.
constexpr long kDay = 24L * 3600;
constexpr long kTenYears = 10L * 365 * kDay;

// The keygen context takes the public exponent only as a BIGNUM. Any failing step gives nullptr,
// and the context and bignum are freed by their owners on every path.
PkeyPtr generateRSAKey(int bits, unsigned long exponent) {
  PkeyCtxPtr context(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr));
  BignumPtr e(BN_new());
  if (!context || !e || BN_set_word(e.get(), exponent) != 1 || EVP_PKEY_keygen_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), bits) != 1 ||
      EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context.get(), e.get()) != 1) {
    return nullptr;
  }
  // EVP_PKEY_keygen allocates the key; PkeyPtr takes ownership of it only once that succeeds.
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_keygen(context.get(), &key) != 1) return nullptr;
  return PkeyPtr(key);
}

// A null *out asks the i2d function to allocate a buffer of its own. The bytes are copied into
// Data, and that buffer is then freed with OPENSSL_free.
template <typename Object, int (*Encode)(const Object*, unsigned char**)>
std::optional<Data> derOf(const Object* object) {
  unsigned char* bytes = nullptr;
  const int length = Encode(object, &bytes);
  if (length <= 0) return std::nullopt;
  Data der(bytes, bytes + length);
  OPENSSL_free(bytes);
  return der;
}

// Plain functions, so that derOf gets a function pointer of exactly the type its second template
// parameter names.
int encodePrivateKey(const EVP_PKEY* key, unsigned char** out) { return i2d_PrivateKey(key, out); }
int encodeCertificate(const X509* certificate, unsigned char** out) { return i2d_X509(certificate, out); }

// What a new certificate says beside its key.
struct CertificateSpec {
  std::string commonName;
  // Offsets from now passed to X509_gmtime_adj; a negative value puts the date in the past.
  long notBeforeFromNow = 0;  // seconds
  long notAfterFromNow = kTenYears;
  bool randomSerial = false;  // serial 1 otherwise
  std::vector<std::pair<int, std::string>> extensions;  // (NID, value in libcrypto's config syntax)
};

bool setRandomSerial(X509* certificate) {
  BignumPtr serial(BN_new());
  // With 63 bits and BN_RAND_TOP_ANY, the serial is a non-negative number below 2^63 that may have
  // fewer bits.
  if (!serial || BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1) return false;
  return BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate)) != nullptr;
}

bool addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The issuer and subject are set on the context so that extension values such as "hash" and
  // "keyid:always" can read the key identifiers they refer to.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  if (!extension) return false;
  const bool added = X509_add_ext(certificate, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

// A certificate for `subjectKey` signed (SHA-256) by `issuerKey` under
// `issuer`'s subject; self-signed when `issuer` is null.
X509Ptr makeCertificate(const CertificateSpec& spec, EVP_PKEY* subjectKey, X509* issuer, EVP_PKEY* issuerKey) {
  X509Ptr certificate(X509_new());
  if (!certificate) return nullptr;
  X509* self = certificate.get();
  X509_NAME* name = X509_get_subject_name(self);
  // Version value 2 means X.509 v3, which extensions need. For a self-signed certificate the
  // subject name, already holding the CN at that point, is also the issuer name.
  bool made = X509_set_version(self, 2) == 1 &&
              (spec.randomSerial ? setRandomSerial(self) : ASN1_INTEGER_set(X509_get_serialNumber(self), 1) == 1) &&
              X509_gmtime_adj(X509_getm_notBefore(self), spec.notBeforeFromNow) != nullptr &&
              X509_gmtime_adj(X509_getm_notAfter(self), spec.notAfterFromNow) != nullptr &&
              X509_set_pubkey(self, subjectKey) == 1 &&
              X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                         reinterpret_cast<const unsigned char*>(spec.commonName.c_str()), -1, -1,
                                         0) == 1 &&
              X509_set_issuer_name(self, issuer ? X509_get_subject_name(issuer) : name) == 1;
  // Extensions are added after the public key and the issuer name are set, because the key
  // identifier values read them. A self-signed certificate passes itself as issuer. Once made is
  // false, && skips the remaining extensions.
  for (const auto& [nid, value] : spec.extensions) {
    made = made && addExtension(self, issuer ? issuer : self, nid, value);
  }
  // Signing comes last, after every field is set, with the issuer's key, or with the subject's own
  // key when it is self-signed.
  if (!made || X509_sign(self, issuerKey, EVP_sha256()) <= 0) return nullptr;
  return certificate;
}

std::optional<SigningIdentity> identityOf(EVP_PKEY* key, const X509* certificate) {
  auto privateKey = derOf<EVP_PKEY, encodePrivateKey>(key);
  auto certificateDER = derOf<X509, encodeCertificate>(certificate);
  if (!privateKey || !certificateDER) return std::nullopt;
  return SigningIdentity{std::move(*privateKey), std::move(*certificateDER)};
}

}  // namespace

std::optional<SigningIdentity> makeSelfSignedRSAIdentity(int bits, const std::string& commonName,
                                                         unsigned long exponent) {
  PkeyPtr key = generateRSAKey(bits, exponent);
  if (!key) return std::nullopt;
  // The default spec: serial 1, valid from now for ten years, no extensions.
  CertificateSpec spec;
  spec.commonName = commonName;
  X509Ptr certificate = makeCertificate(spec, key.get(), nullptr, key.get());
  if (!certificate) return std::nullopt;
  return identityOf(key.get(), certificate.get());
}

std::optional<SigningIdentity> makeCertificateAuthority(const std::string& commonName) {
  PkeyPtr key(EVP_EC_gen("P-256"));
  if (!key) return std::nullopt;
  // Fields in declaration order: CN, notBefore one day back, notAfter ten years ahead, a random
  // serial, then the CA extensions.
  CertificateSpec spec{commonName, -kDay, kTenYears, true,
                       {{NID_basic_constraints, "critical,CA:TRUE"},
                        {NID_key_usage, "critical,keyCertSign,cRLSign"},
                        {NID_subject_key_identifier, "hash"}}};
  X509Ptr certificate = makeCertificate(spec, key.get(), nullptr, key.get());
  if (!certificate) return std::nullopt;
  return identityOf(key.get(), certificate.get());
}

std::optional<SigningIdentity> issueServerIdentity(const SigningIdentity& authority, const std::string& commonName,
                                                   const std::vector<std::string>& subjectAltNames) {
  const unsigned char* keyCursor = authority.privateKeyDER.data();
  // d2i_AutoPrivateKey works out the key's form itself. Each input has its own cursor because d2i
  // advances the pointer it is given.
  PkeyPtr authorityKey(d2i_AutoPrivateKey(nullptr, &keyCursor, static_cast<long>(authority.privateKeyDER.size())));
  const unsigned char* certificateCursor = authority.certificateDER.data();
  X509Ptr authorityCertificate(
      d2i_X509(nullptr, &certificateCursor, static_cast<long>(authority.certificateDER.size())));
  PkeyPtr key(EVP_EC_gen("P-256"));
  // All three results are checked together; unique_ptr frees whichever ones did succeed.
  if (!authorityKey || !authorityCertificate || !key) return std::nullopt;
  CertificateSpec spec{commonName, -kDay, kTenYears, true,
                       {{NID_basic_constraints, "critical,CA:FALSE"},
                        {NID_key_usage, "critical,digitalSignature"},
                        {NID_ext_key_usage, "serverAuth"},
                        {NID_subject_key_identifier, "hash"},
                        {NID_authority_key_identifier, "keyid:always"}}};
  std::string names;
  for (const auto& name : subjectAltNames) names += (names.empty() ? "" : ",") + name;
  if (!names.empty()) spec.extensions.emplace_back(NID_subject_alt_name, names);
  X509Ptr certificate = makeCertificate(spec, key.get(), authorityCertificate.get(), authorityKey.get());
  if (!certificate) return std::nullopt;
  return identityOf(key.get(), certificate.get());
}

std::optional<Data> signRSAWithSHA1(const Data& privateKeyDER, ByteView data) {
  const unsigned char* cursor = privateKeyDER.data();
  PkeyPtr key(d2i_AutoPrivateKey(nullptr, &cursor, static_cast<long>(privateKeyDER.size())));
  if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA) return std::nullopt;
  MdCtxPtr context(EVP_MD_CTX_new());
  EVP_PKEY_CTX* keyContext = nullptr;
  std::size_t length = 0;
  // The first EVP_DigestSign, given no output buffer, only reports the largest signature length.
  // The second call signs, and resize trims the result to the bytes actually written. keyContext
  // belongs to the digest context and is not freed here.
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
