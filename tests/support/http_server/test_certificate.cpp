#include "support/http_server/test_certificate.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <random>
#include <stdexcept>

namespace talvenor::test {
namespace {

// BIO_get_mem_data points into the BIO's own buffer, so the text is copied before the caller frees
// the BIO.
std::string bioText(BIO* bio) {
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(length));
}

void addExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  // With no configuration database the value string must be self-contained, such as
  // "critical,CA:TRUE"; the certificate is given as both issuer and subject in the context.
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) throw std::runtime_error("cannot make certificate extension");
  // X509_add_ext keeps its own copy of the extension, so the local one is freed here.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

}  // namespace

std::shared_ptr<TestCertificate> TestCertificate::makeSelfSigned(const std::string& commonName) {
  return make(commonName, "DNS:localhost,IP:127.0.0.1", true, nullptr);
}

std::shared_ptr<TestCertificate> TestCertificate::makeAuthority(const std::string& commonName) {
  return make(commonName, "", true, nullptr);
}

std::shared_ptr<TestCertificate> TestCertificate::makeIssued(const TestCertificate& authority,
                                                             const std::string& commonName,
                                                             const std::string& subjectAltNames) {
  return make(commonName, subjectAltNames, false, &authority);
}

std::shared_ptr<TestCertificate> TestCertificate::make(const std::string& commonName,
                                                       const std::string& subjectAltNames, bool isAuthority,
                                                       const TestCertificate* issuer) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw std::runtime_error("cannot make a key");
  // A self-signed certificate is signed with its own new key; otherwise issuerKey is replaced by
  // the key parsed from the issuer.
  EVP_PKEY* issuerKey = key;
  X509* issuerCertificate = nullptr;
  if (issuer) {
    BIO* bio = BIO_new_mem_buf(issuer->privateKeyPEM_.data(), static_cast<int>(issuer->privateKeyPEM_.size()));
    issuerKey = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    bio = BIO_new_mem_buf(issuer->certificatePEM_.data(), static_cast<int>(issuer->certificatePEM_.size()));
    issuerCertificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!issuerKey || !issuerCertificate) throw std::runtime_error("cannot read the issuing certificate");
  }
  X509* cert = X509_new();
  // Version field 2 is X.509 version 3, which extensions require.
  X509_set_version(cert, 2);
  // The serial is masked to 31 bits, so it is non-negative and fits a long.
  ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(std::random_device{}() & 0x7fffffff));
  // Validity runs from 3600 seconds before now to 86400 seconds after.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                             -1, -1, 0);
  // The issuer name is the issuer's subject, or the new subject itself when self-signed, so the
  // issuer and subject names chain.
  X509_set_issuer_name(cert, issuerCertificate ? X509_get_subject_name(issuerCertificate) : name);
  addExtension(cert, NID_basic_constraints, isAuthority ? "critical,CA:TRUE" : "critical,CA:FALSE");
  if (!subjectAltNames.empty()) addExtension(cert, NID_subject_alt_name, subjectAltNames.c_str());
  if (X509_sign(cert, issuerKey, EVP_sha256()) == 0) throw std::runtime_error("cannot sign the certificate");

  auto out = std::make_shared<TestCertificate>();
  // i2d_X509 is called twice: first with no buffer to get the DER length, then to write into the
  // vector; the second call advances the pointer it is given, hence the separate cursor.
  int length = i2d_X509(cert, nullptr);
  out->certificateDER_.resize(static_cast<std::size_t>(length));
  unsigned char* cursor = out->certificateDER_.data();
  i2d_X509(cert, &cursor);

  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  out->certificatePEM_ = bioText(bio);
  BIO_free(bio);
  bio = BIO_new(BIO_s_mem());
  // The private key is written unencrypted, since no cipher or password is given.
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  out->privateKeyPEM_ = bioText(bio);
  BIO_free(bio);

  X509_free(cert);
  if (issuerCertificate) X509_free(issuerCertificate);
  // issuerKey is freed separately only when it was parsed from an issuer; for a self-signed
  // certificate it is the same object as key.
  if (issuerKey != key) EVP_PKEY_free(issuerKey);
  EVP_PKEY_free(key);
  return out;
}

}  // namespace talvenor::test
