// A client identity, as the platform's identity objects carry it: a
// certificate and the private key that belongs to it, which a client
// presents when a server asks for a certificate during the TLS handshake.
//
// Thread safety: an Identity is immutable; every const method may be
// called from any thread at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/security/certificate.h"

namespace talvenor::platform {

class Identity final {
 public:
  // nullptr unless the texts hold a PEM certificate and a PEM private key
  // and the key is the certificate's.
  static std::shared_ptr<Identity> createWithPEM(std::string_view certificatePEM, std::string_view privateKeyPEM);

  const CertificateRef& certificate() const { return certificate_; }
  // The private key as PEM text. It stays in memory only.
  const std::string& privateKeyPEM() const { return privateKeyPEM_; }

 private:
  Identity(CertificateRef certificate, std::string privateKeyPEM)
      : certificate_(std::move(certificate)), privateKeyPEM_(std::move(privateKeyPEM)) {}

  CertificateRef certificate_;
  std::string privateKeyPEM_;
};

using IdentityRef = std::shared_ptr<const Identity>;

}  // namespace talvenor::platform
