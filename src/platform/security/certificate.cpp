/*
 * Holds only the DER bytes and parses them again with OpenSSL on every query (PEM text, subject
 * summary, public key). createWithPEM re-encodes the parsed certificate to DER and passes it
 * through createWithData, so both constructors apply the same exactly-one-certificate check.
 */
#include "platform/security/certificate.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdint>

#include "platform/security/openssl_support.h"

namespace talvenor::platform {

namespace {

using openssl_support::BioPtr;
using openssl_support::X509Ptr;

X509Ptr parse(ByteView der) {
  // The upper bound keeps the length inside 32 bits for the OpenSSL calls.
  if (der.empty() || der.size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  const unsigned char* cursor = der.data();
  X509Ptr certificate(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
  // d2i_X509 can succeed on a prefix; rejecting leftover bytes makes input with trailing data
  // after one certificate fail as a whole.
  if (certificate && cursor != der.data() + der.size()) return nullptr;
  return certificate;
}

std::string entryText(const X509_NAME_ENTRY* entry) {
  const ASN1_STRING* value = X509_NAME_ENTRY_get_data(entry);
  unsigned char* utf8 = nullptr;
  // ASN1_STRING_to_UTF8 allocates the converted text, freed below after copying; a negative length
  // means the conversion failed and gives empty text.
  const int length = ASN1_STRING_to_UTF8(&utf8, value);
  if (length < 0) return {};
  std::string text(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length));
  OPENSSL_free(utf8);
  return text;
}

}  // namespace

std::shared_ptr<Certificate> Certificate::createWithData(ByteView der) {
  // The parse only validates: the stored Data is a copy of the caller's bytes, not a re-encoding.
  if (!parse(der)) return nullptr;
  return std::shared_ptr<Certificate>(new Certificate(Data(der.begin(), der.end())));
}

std::shared_ptr<Certificate> Certificate::createWithPEM(std::string_view pem) {
  if (pem.size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return nullptr;
  X509Ptr certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  if (!certificate) return nullptr;
  // Called with a null output, i2d_X509 only answers the length; the second call writes and
  // advances `out` and must produce that same length.
  const int length = i2d_X509(certificate.get(), nullptr);
  if (length <= 0) return nullptr;
  Data der(static_cast<std::size_t>(length));
  unsigned char* out = der.data();
  if (i2d_X509(certificate.get(), &out) != length) return nullptr;
  return createWithData(der);
}

std::string Certificate::PEMRepresentation() const {
  // An unparsable stored encoding, a missing BIO or a failed write all give empty text.
  X509Ptr certificate = parse(der_);
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!certificate || !bio || PEM_write_bio_X509(bio.get(), certificate.get()) != 1) return {};
  char* text = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &text);
  return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

std::string Certificate::subjectSummary() const {
  X509Ptr certificate = parse(der_);
  if (!certificate) return {};
  const X509_NAME* subject = X509_get_subject_name(certificate.get());
  // Searching from -1 finds the first commonName entry; when there are several, only the first is
  // used.
  const int commonName = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
  if (commonName >= 0) return entryText(X509_NAME_get_entry(subject, commonName));
  const int count = X509_NAME_entry_count(subject);
  if (count == 0) return {};
  // With no commonName the last entry is taken: for a subject of C, O and OU it is the OU value.
  return entryText(X509_NAME_get_entry(subject, count - 1));
}

std::shared_ptr<PublicKey> Certificate::publicKey() const {
  X509Ptr certificate = parse(der_);
  if (!certificate) return nullptr;
  const X509_PUBKEY* key = X509_get_X509_PUBKEY(certificate.get());
  unsigned char* spki = nullptr;
  // i2d_X509_PUBKEY allocates the SubjectPublicKeyInfo DER into spki; the view passed to
  // PublicKey::createWithDER is valid only during that call, since spki is freed right after.
  const int length = i2d_X509_PUBKEY(key, &spki);
  if (length <= 0) return nullptr;
  std::shared_ptr<PublicKey> publicKey = PublicKey::createWithDER(ByteView(spki, static_cast<std::size_t>(length)));
  OPENSSL_free(spki);
  return publicKey;
}

}  // namespace talvenor::platform
