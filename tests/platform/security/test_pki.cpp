/*
 * Builds RSA keys and X.509 certificates with OpenSSL for the security tests. TestKey owns one
 * generated EVP_PKEY and exports it as SubjectPublicKeyInfo or PKCS#1, in DER or PEM; it also
 * signs data with a chosen digest and gives its modulus. issueCertificate encodes a certificate
 * for a subject key signed by an issuer key, or a self-signed one when no issuer DER is given.
 * TestChain uses it to build a root, an intermediate, a leaf for a host and an unrelated stranger
 * root. Any OpenSSL failure throws std::runtime_error through require.
 */
#include "platform/security/test_pki.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

#include "platform/foundation/date.h"

namespace talvenor::platform::testing_support {

namespace {

// Turns an OpenSSL failure into an exception naming the step, so a test stops instead of going on
// with a null or partial object.
void require(bool condition, const char* what) {
  if (!condition) throw std::runtime_error(what);
}

// The pointer refers into the BIO's own buffer, so the text is copied before the caller frees the
// BIO.
std::string bioText(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(length));
}

const EVP_MD* messageDigest(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::MD5:
      return EVP_md5();
    case DigestAlgorithm::SHA1:
      return EVP_sha1();
    case DigestAlgorithm::SHA256:
      return EVP_sha256();
  }
  // Reached only for values outside the three enumerators; it falls back to SHA-256.
  return EVP_sha256();
}

// The context names issuer and subject, from which the key identifier extensions take their
// values. X509_add_ext stores its own copy, so the local extension is freed, and -1 appends it
// last.
void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  require(extension != nullptr, "extension");
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

}  // namespace

// The exponent is set explicitly so a caller can ask for a small one such as 3. key_ receives the
// generated key.
TestKey::TestKey(int bits, unsigned long exponent) {
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  BIGNUM* e = BN_new();
  require(context && e && BN_set_word(e, exponent) == 1, "key context");
  require(EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_CTX_set_rsa_keygen_bits(context, bits) == 1 &&
              EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context, e) == 1 && EVP_PKEY_generate(context, &key_) == 1,
          "key generation");
  BN_free(e);
  EVP_PKEY_CTX_free(context);
}

TestKey::~TestKey() {
  EVP_PKEY_free(key_);
}

Data TestKey::subjectPublicKeyInfoDer() const {
  unsigned char* der = nullptr;
  const int length = i2d_PUBKEY(key_, &der);
  require(length > 0, "spki");
  // i2d_PUBKEY allocates der itself when given a null pointer; the bytes are copied into Data and
  // the buffer is released with OPENSSL_free.
  Data bytes(der, der + length);
  OPENSSL_free(der);
  return bytes;
}

Data TestKey::pkcs1Der() const {
  unsigned char* der = nullptr;
  // i2d_PublicKey writes the bare RSA key, without the algorithm wrapper that i2d_PUBKEY adds.
  const int length = i2d_PublicKey(key_, &der);
  require(length > 0, "pkcs1");
  Data bytes(der, der + length);
  OPENSSL_free(der);
  return bytes;
}

std::string TestKey::subjectPublicKeyInfoPem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  require(PEM_write_bio_PUBKEY(bio, key_) == 1, "spki pem");
  std::string text = bioText(bio);
  BIO_free(bio);
  return text;
}

std::string TestKey::pkcs1Pem() const {
  const Data der = pkcs1Der();
  BIO* bio = BIO_new(BIO_s_mem());
  // Wraps the PKCS#1 DER under the RSA public key PEM label, with an empty header name.
  require(PEM_write_bio(bio, PEM_STRING_RSA_PUBLIC, "", der.data(), static_cast<long>(der.size())) > 0, "pkcs1 pem");
  std::string text = bioText(bio);
  BIO_free(bio);
  return text;
}

Data TestKey::sign(DigestAlgorithm algorithm, const Data& data) const {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  require(EVP_DigestSignInit(context, nullptr, messageDigest(algorithm), nullptr, key_) == 1, "sign init");
  std::size_t length = 0;
  // The first call only reports an upper bound for the length. The second call writes the
  // signature and may lower length, hence the resize.
  require(EVP_DigestSign(context, nullptr, &length, data.data(), data.size()) == 1, "sign size");
  Data signature(length);
  require(EVP_DigestSign(context, signature.data(), &length, data.data(), data.size()) == 1, "sign");
  signature.resize(length);
  EVP_MD_CTX_free(context);
  return signature;
}

Data TestKey::modulus() const {
  BIGNUM* n = nullptr;
  require(EVP_PKEY_get_bn_param(key_, "n", &n) == 1, "modulus");
  // Sized to the key's byte length and left-padded with zeros, so the result is as long as a
  // signature: 256 bytes for a 2048-bit key.
  Data bytes(static_cast<std::size_t>(EVP_PKEY_get_size(key_)));
  BN_bn2binpad(n, bytes.data(), static_cast<int>(bytes.size()));
  BN_free(n);
  return bytes;
}

Data issueCertificate(const CertificateProfile& profile, const TestKey& subjectKey, const Data& issuerDer,
                      const TestKey& issuerKey) {
  X509* issuer = nullptr;
  // An empty issuerDer means self-signed: the certificate names itself as issuer and serves as its
  // own extension context.
  if (!issuerDer.empty()) {
    const unsigned char* cursor = issuerDer.data();
    issuer = d2i_X509(nullptr, &cursor, static_cast<long>(issuerDer.size()));
    require(issuer != nullptr, "issuer");
  }
  X509* certificate = X509_new();
  // Version value 2 encodes X.509 v3, which extensions require.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), profile.serial);
  ASN1_TIME_set(X509_getm_notBefore(certificate), profile.notBefore);
  ASN1_TIME_set(X509_getm_notAfter(certificate), profile.notAfter);
  X509_NAME* name = X509_get_subject_name(certificate);
  if (!profile.organization.empty()) {
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(profile.organization.c_str()), -1, -1, 0);
  }
  if (!profile.commonName.empty()) {
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(profile.commonName.c_str()), -1, -1, 0);
  }
  // Must come after the subject entries, since a self-signed certificate copies its own subject
  // name here.
  X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer) : name);
  // Set before the extensions because the subject key identifier "hash" value is computed from
  // this public key.
  X509_set_pubkey(certificate, subjectKey.native());
  X509* signer = issuer ? issuer : certificate;
  addExtension(certificate, signer, NID_basic_constraints, profile.isCA ? "critical,CA:TRUE" : "critical,CA:FALSE");
  addExtension(certificate, signer, NID_key_usage,
               profile.isCA ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,keyEncipherment");
  addExtension(certificate, signer, NID_subject_key_identifier, "hash");
  // An authority key identifier is added only with an issuer, and it is taken from that issuer's
  // certificate.
  if (issuer) addExtension(certificate, signer, NID_authority_key_identifier, "keyid");
  if (!profile.subjectAltNames.empty()) {
    std::string names;
    // Entries are joined with commas, so {"DNS:a", "DNS:b"} becomes "DNS:a,DNS:b".
    for (const auto& entry : profile.subjectAltNames) names += (names.empty() ? "" : ",") + entry;
    addExtension(certificate, signer, NID_subject_alt_name, names);
  }
  // Signed last, so the signature covers every extension added above; the digest is always SHA-256
  // whatever the key.
  require(X509_sign(certificate, issuerKey.native(), EVP_sha256()) > 0, "certificate signature");
  unsigned char* der = nullptr;
  const int length = i2d_X509(certificate, &der);
  require(length > 0, "certificate encoding");
  Data bytes(der, der + length);
  OPENSSL_free(der);
  X509_free(certificate);
  // issuer stays null for self-signed certificates, and X509_free accepts null.
  X509_free(issuer);
  return bytes;
}

std::time_t secondsFromNow(long seconds) {
  // For example, -kDay gives the current time minus 86400 seconds.
  return static_cast<std::time_t>(Date::now().timeIntervalSince1970()) + seconds;
}

TestChain::TestChain(const std::string& host) {
  constexpr long kDay = 24 * 60 * 60;
  // Authorities run from 100 days ago to a year ahead, wider than the leaf's window of one day ago
  // to 30 days ahead, so the leaf's dates lie inside its issuers'.
  auto authority = [](const char* name, long serial) {
    CertificateProfile profile;
    profile.commonName = name;
    profile.isCA = true;
    profile.serial = serial;
    profile.notBefore = secondsFromNow(-100 * kDay);
    profile.notAfter = secondsFromNow(365 * kDay);
    return profile;
  };
  CertificateProfile leafProfile;
  leafProfile.commonName = host;
  leafProfile.subjectAltNames = {"DNS:" + host};
  leafProfile.serial = 3;
  leafProfile.notBefore = secondsFromNow(-kDay);
  leafProfile.notAfter = secondsFromNow(30 * kDay);
  // Each certificate needs its issuer's DER, so the root comes before the intermediate and the
  // intermediate before the leaf. The stranger root is self-signed with its own key and issues
  // nothing.
  root = issueCertificate(authority("Chain Root", 1), rootKey, {}, rootKey);
  intermediate = issueCertificate(authority("Chain Intermediate", 2), intermediateKey, root, rootKey);
  leaf = issueCertificate(leafProfile, leafKey, intermediate, intermediateKey);
  stranger = issueCertificate(authority("Stranger Root", 4), strangerKey, {}, strangerKey);
}

}  // namespace talvenor::platform::testing_support
