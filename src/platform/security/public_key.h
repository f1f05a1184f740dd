// A public key, as the platform's key objects carry it: made from DER or
// PEM text, compared with other keys, and used to verify RSA signatures
// (RSASSA-PKCS1-v1_5 with SHA-1 or SHA-256).
//
// Verification is strict: the signature is raised to the public exponent
// and the whole result must equal the one encoding the scheme allows
// (0x00 0x01, padding bytes 0xFF, 0x00, the algorithm's DigestInfo, the
// digest). Nothing after the digest and no other padding is tolerated.
// RSA keys with a modulus under 1024 bits are refused when the key is made.
//
// Thread safety: a PublicKey is immutable; every const method may be
// called from any thread at once.
#pragma once

#include <memory>
#include <string_view>

#include "platform/foundation/value.h"
#include "platform/security/bytes.h"
#include "platform/security/digest.h"

namespace talvenor::platform {

class PublicKey final {
 public:
  static constexpr int kMinimumRSABits = 1024;

  // From DER: a SubjectPublicKeyInfo, or a PKCS#1 RSAPublicKey. nullptr
  // when the bytes are not exactly one such structure, or the key is an
  // RSA key under kMinimumRSABits.
  static std::shared_ptr<PublicKey> createWithDER(ByteView der);

  // From PEM text: "-----BEGIN PUBLIC KEY-----" (SubjectPublicKeyInfo) or
  // "-----BEGIN RSA PUBLIC KEY-----" (PKCS#1). nullptr as for DER.
  static std::shared_ptr<PublicKey> createWithPEM(std::string_view pem);

  // The key as a DER SubjectPublicKeyInfo (the same bytes for equal keys,
  // whichever form the key was made from).
  const Data& subjectPublicKeyInfo() const { return spki_; }

  bool isRSA() const { return isRSA_; }
  // Size of the key in bits (the modulus size for RSA).
  int bitCount() const { return bits_; }
  // Bytes of a signature made with this key (modulus bytes for RSA).
  std::size_t blockSize() const { return static_cast<std::size_t>(bits_ + 7) / 8; }

  bool isEqual(const PublicKey& other) const { return spki_ == other.spki_; }

  // True when `signature` is this RSA key's PKCS#1 v1.5 signature of the
  // data under SHA-1 or SHA-256. False for any other algorithm, key type
  // or failure.
  bool verify(DigestAlgorithm algorithm, ByteView data, ByteView signature) const;

  // The same check over an already computed digest of the data.
  bool verifyDigest(DigestAlgorithm algorithm, ByteView digestBytes, ByteView signature) const;

 private:
  PublicKey(Data spki, bool isRSA, int bits) : spki_(std::move(spki)), isRSA_(isRSA), bits_(bits) {}

  Data spki_;
  bool isRSA_;
  int bits_;
};

using PublicKeyRef = std::shared_ptr<PublicKey>;

}  // namespace talvenor::platform
