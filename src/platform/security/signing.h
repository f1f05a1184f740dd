// Making RSA keys, self-signed certificates and signatures: what the build
// step that signs the application's own script packages needs, and what
// tests use to sign packages of their own. Also a small certificate
// authority for loopback test servers: a root and the server certificates
// it issues. The application itself only verifies (public_key.h, trust.h).
//
// Thread safety: free functions without shared state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "platform/security/bytes.h"

namespace talvenor::platform {

struct SigningIdentity {
  Data privateKeyDER;   // the private key, DER (any form d2i_AutoPrivateKey reads)
  Data certificateDER;  // X.509 holding the public key
};

// A new RSA key of `bits` bits with public exponent `exponent` and a
// self-signed certificate for it, valid for ten years, subject CN
// `commonName`. nullopt when libcrypto refuses.
std::optional<SigningIdentity> makeSelfSignedRSAIdentity(int bits, const std::string& commonName,
                                                         unsigned long exponent = 65537);

// A new certificate authority: an EC P-256 key and a self-signed root
// certificate for it (CA, may sign certificates), valid from a day ago for
// ten years, subject CN `commonName`. nullopt when libcrypto refuses.
std::optional<SigningIdentity> makeCertificateAuthority(const std::string& commonName);

// A new EC P-256 key and a TLS server certificate for it issued by
// `authority`, valid from a day ago for ten years, subject CN `commonName`,
// for the names in `subjectAltNames` ("DNS:localhost", "IP:127.0.0.1").
// nullopt when the authority's key or certificate does not parse or
// libcrypto refuses.
std::optional<SigningIdentity> issueServerIdentity(const SigningIdentity& authority, const std::string& commonName,
                                                   const std::vector<std::string>& subjectAltNames);

// The RSASSA-PKCS1-v1_5 signature of `data` under SHA-1 with the PKCS#8
// private key. nullopt when the key is not an RSA key.
std::optional<Data> signRSAWithSHA1(const Data& privateKeyDER, ByteView data);

}  // namespace talvenor::platform
