// An X.509 certificate, as the platform's certificate objects carry it:
// made from DER data (or PEM text), answering its DER data, a short
// summary of its subject and its public key.
//
// Thread safety: a Certificate is immutable; every const method may be
// called from any thread at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"
#include "platform/security/bytes.h"
#include "platform/security/public_key.h"

namespace talvenor::platform {

class Certificate final {
 public:
  // nullptr unless the bytes are exactly one DER certificate.
  static std::shared_ptr<Certificate> createWithData(ByteView der);
  // The first "-----BEGIN CERTIFICATE-----" block of the text; nullptr
  // when there is none or it does not parse.
  static std::shared_ptr<Certificate> createWithPEM(std::string_view pem);

  // The DER encoding, as it was given.
  const Data& data() const { return der_; }
  // The PEM text ("-----BEGIN CERTIFICATE-----" block) of the encoding.
  std::string PEMRepresentation() const;

  // The subject's common name; when it has none, the value of the
  // subject's last (most specific) name entry; empty when the subject is
  // empty.
  std::string subjectSummary() const;

  // The certificate's public key; nullptr when the key is of a kind
  // PublicKey refuses (an RSA modulus under 1024 bits, for one).
  std::shared_ptr<PublicKey> publicKey() const;

  // Equal when the DER encodings are equal.
  bool isEqual(const Certificate& other) const { return der_ == other.der_; }

 private:
  explicit Certificate(Data der) : der_(std::move(der)) {}

  Data der_;
};

using CertificateRef = std::shared_ptr<Certificate>;

}  // namespace talvenor::platform
