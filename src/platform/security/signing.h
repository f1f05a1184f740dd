// Making RSA keys, self-signed certificates and signatures: what the build
// step that signs the application's own script packages needs, and what
// tests use to sign packages of their own. The application itself only
// verifies (public_key.h).
//
// Thread safety: free functions without shared state.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/value.h"
#include "platform/security/bytes.h"

namespace talvenor::platform {

struct SigningIdentity {
  Data privateKeyDER;   // PKCS#8
  Data certificateDER;  // self-signed X.509 holding the public key
};

// A new RSA key of `bits` bits with public exponent `exponent` and a
// self-signed certificate for it, valid for ten years, subject CN
// `commonName`. nullopt when libcrypto refuses.
std::optional<SigningIdentity> makeSelfSignedRSAIdentity(int bits, const std::string& commonName,
                                                         unsigned long exponent = 65537);

// The RSASSA-PKCS1-v1_5 signature of `data` under SHA-1 with the PKCS#8
// private key. nullopt when the key is not an RSA key.
std::optional<Data> signRSAWithSHA1(const Data& privateKeyDER, ByteView data);

}  // namespace talvenor::platform
