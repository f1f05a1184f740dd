#include "platform/security/public_key.h"

#include <openssl/crypto.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "platform/security/openssl_support.h"

namespace talvenor::platform {

namespace {

using openssl_support::BioPtr;
using openssl_support::PkeyCtxPtr;
using openssl_support::PkeyPtr;

// The DER DigestInfo that precedes the digest in the encoded message
// (RFC 8017, section 9.2, note 1).
constexpr std::array<std::uint8_t, 15> kSha1DigestInfo = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e,
                                                          0x03, 0x02, 0x1a, 0x05, 0x00, 0x04, 0x14};
constexpr std::array<std::uint8_t, 19> kSha256DigestInfo = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                                            0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};

// The encoded message EMSA-PKCS1-v1_5 gives for the digest in `length`
// bytes; empty when the algorithm is not one the scheme is used with here
// or the key is too short for it.
Data expectedEncoding(DigestAlgorithm algorithm, ByteView digestBytes, std::size_t length) {
  ByteView prefix;
  switch (algorithm) {
    case DigestAlgorithm::SHA1:
      prefix = kSha1DigestInfo;
      break;
    case DigestAlgorithm::SHA256:
      prefix = kSha256DigestInfo;
      break;
    case DigestAlgorithm::MD5:
      return {};
  }
  if (digestBytes.size() != digestLength(algorithm)) return {};
  const std::size_t digestInfoLength = prefix.size() + digestBytes.size();
  // At least eight padding bytes.
  if (length < digestInfoLength + 11) return {};
  Data encoded(length, 0xFF);
  encoded[0] = 0x00;
  encoded[1] = 0x01;
  const std::size_t separator = length - digestInfoLength - 1;
  encoded[separator] = 0x00;
  std::memcpy(encoded.data() + separator + 1, prefix.data(), prefix.size());
  std::memcpy(encoded.data() + separator + 1 + prefix.size(), digestBytes.data(), digestBytes.size());
  return encoded;
}

PkeyPtr parseSubjectPublicKeyInfo(ByteView der) {
  if (der.empty()) return nullptr;
  const unsigned char* cursor = der.data();
  PkeyPtr key(d2i_PUBKEY(nullptr, &cursor, static_cast<long>(der.size())));
  // Trailing bytes mean the input is something else.
  if (key && cursor != der.data() + der.size()) return nullptr;
  return key;
}

PkeyPtr parsePkcs1RsaPublicKey(ByteView der) {
  if (der.empty()) return nullptr;
  const unsigned char* cursor = der.data();
  PkeyPtr key(d2i_PublicKey(EVP_PKEY_RSA, nullptr, &cursor, static_cast<long>(der.size())));
  if (key && cursor != der.data() + der.size()) return nullptr;
  return key;
}

// What a PublicKey keeps of a parsed key; none for keys it refuses.
struct KeyFacts {
  Data spki;
  bool isRSA;
  int bits;
};

std::optional<KeyFacts> describe(const PkeyPtr& key) {
  if (!key) return std::nullopt;
  const bool isRSA = EVP_PKEY_get_base_id(key.get()) == EVP_PKEY_RSA;
  const int bits = EVP_PKEY_get_bits(key.get());
  if (bits <= 0 || (isRSA && bits < PublicKey::kMinimumRSABits)) return std::nullopt;
  const int length = i2d_PUBKEY(key.get(), nullptr);
  if (length <= 0) return std::nullopt;
  Data spki(static_cast<std::size_t>(length));
  unsigned char* out = spki.data();
  if (i2d_PUBKEY(key.get(), &out) != length) return std::nullopt;
  return KeyFacts{std::move(spki), isRSA, bits};
}

// The PEM block's label and DER contents; none when there is no block.
struct PemBlock {
  std::string label;
  Data der;
};

std::optional<PemBlock> readPemBlock(std::string_view pem) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return std::nullopt;
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* der = nullptr;
  long length = 0;
  if (PEM_read_bio(bio.get(), &name, &header, &der, &length) != 1) return std::nullopt;
  PemBlock block{name, Data(der, der + length)};
  OPENSSL_free(name);
  OPENSSL_free(header);
  OPENSSL_free(der);
  return block;
}

}  // namespace

std::shared_ptr<PublicKey> PublicKey::createWithDER(ByteView der) {
  PkeyPtr key = parseSubjectPublicKeyInfo(der);
  if (!key) key = parsePkcs1RsaPublicKey(der);
  std::optional<KeyFacts> facts = describe(key);
  if (!facts) return nullptr;
  return std::shared_ptr<PublicKey>(new PublicKey(std::move(facts->spki), facts->isRSA, facts->bits));
}

std::shared_ptr<PublicKey> PublicKey::createWithPEM(std::string_view pem) {
  if (pem.size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  const std::optional<PemBlock> block = readPemBlock(pem);
  if (!block) return nullptr;
  // Each label names exactly one structure.
  PkeyPtr key;
  if (block->label == PEM_STRING_PUBLIC) {
    key = parseSubjectPublicKeyInfo(block->der);
  } else if (block->label == PEM_STRING_RSA_PUBLIC) {
    key = parsePkcs1RsaPublicKey(block->der);
  }
  std::optional<KeyFacts> facts = describe(key);
  if (!facts) return nullptr;
  return std::shared_ptr<PublicKey>(new PublicKey(std::move(facts->spki), facts->isRSA, facts->bits));
}

bool PublicKey::verify(DigestAlgorithm algorithm, ByteView data, ByteView signature) const {
  if (algorithm == DigestAlgorithm::MD5) return false;
  return verifyDigest(algorithm, digest(algorithm, data), signature);
}

bool PublicKey::verifyDigest(DigestAlgorithm algorithm, ByteView digestBytes, ByteView signature) const {
  if (!isRSA_) return false;
  const std::size_t length = blockSize();
  // A signature is exactly as long as the modulus.
  if (signature.size() != length) return false;
  const Data expected = expectedEncoding(algorithm, digestBytes, length);
  if (expected.empty()) return false;

  PkeyPtr key = parseSubjectPublicKeyInfo(spki_);
  if (!key) return false;
  PkeyCtxPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!context) return false;
  // The raw public operation: signature^e mod n, no padding removed, so the
  // comparison below sees every byte of the result.
  if (EVP_PKEY_verify_recover_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING) != 1) {
    return false;
  }
  Data recovered(length);
  std::size_t recoveredLength = recovered.size();
  if (EVP_PKEY_verify_recover(context.get(), recovered.data(), &recoveredLength, signature.data(), signature.size()) !=
      1) {
    return false;
  }
  if (recoveredLength != length) return false;
  return CRYPTO_memcmp(recovered.data(), expected.data(), length) == 0;
}

}  // namespace talvenor::platform
