/*
 * Seals and opens small secrets with AES-256-GCM through libcrypto's EVP interface. sealBox draws
 * a fresh nonce, puts it at the front of the box, and writes the ciphertext and then the tag
 * behind it. openBox splits a box at the same offsets and feeds the associated data before the
 * ciphertext, exactly as sealing did. It returns the plaintext only after the tag, set before the
 * final call, has been checked.
 */
#include "platform/security/sealed_box.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

#include "platform/security/openssl_support.h"
#include "platform/security/random.h"

namespace talvenor::platform {

namespace {

using openssl_support::CipherCtxPtr;

// Every sealing failure ends here, including a key of the wrong size, so sealBox never returns a
// box that was only partly written.
[[noreturn]] void cipherFailed() {
  std::fprintf(stderr, "AES-256-GCM is not available from libcrypto\n");
  std::abort();
}

}  // namespace

Data sealBox(ByteView key, ByteView plaintext, ByteView associatedData) {
  if (key.size() != kSealedBoxKeySize) cipherFailed();
  // The random nonce is written first and is then used as the IV at init; resize keeps those 12
  // bytes. For example, a 5-byte plaintext gives a 12 + 5 + 16 = 33-byte box.
  Data box = randomBytes(kSealedBoxNonceSize);
  box.resize(kSealedBoxNonceSize + plaintext.size() + kSealedBoxTagSize);
  CipherCtxPtr context(EVP_CIPHER_CTX_new());
  int moved = 0;
  int finalMoved = 0;
  std::uint8_t* out = box.data() + kSealedBoxNonceSize;
  if (!context || EVP_EncryptInit_ex2(context.get(), EVP_aes_256_gcm(), key.data(), box.data(), nullptr) != 1 ||
      (!associatedData.empty() &&
       EVP_EncryptUpdate(context.get(), nullptr, &moved, associatedData.data(),
                         static_cast<int>(associatedData.size())) != 1) ||
      EVP_EncryptUpdate(context.get(), out, &moved, plaintext.data(), static_cast<int>(plaintext.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), out + moved, &finalMoved) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kSealedBoxTagSize),
                          out + plaintext.size()) != 1) {
    cipherFailed();
  }
  return box;
}

std::optional<Data> openBox(ByteView key, ByteView box, ByteView associatedData) {
  if (key.size() != kSealedBoxKeySize || box.size() < kSealedBoxNonceSize + kSealedBoxTagSize) return std::nullopt;
  const std::size_t length = box.size() - kSealedBoxNonceSize - kSealedBoxTagSize;
  const std::uint8_t* cipherText = box.data() + kSealedBoxNonceSize;
  // The tag is copied out before decryption, because it must be handed to the context before
  // EVP_DecryptFinal_ex.
  Data tag(cipherText + length, cipherText + length + kSealedBoxTagSize);
  Data plain(length);
  CipherCtxPtr context(EVP_CIPHER_CTX_new());
  int moved = 0;
  int finalMoved = 0;
  if (!context || EVP_DecryptInit_ex2(context.get(), EVP_aes_256_gcm(), key.data(), box.data(), nullptr) != 1) {
    return std::nullopt;
  }
  if (!associatedData.empty() && EVP_DecryptUpdate(context.get(), nullptr, &moved, associatedData.data(),
                                                   static_cast<int>(associatedData.size())) != 1) {
    return std::nullopt;
  }
  // Authentication is decided in EVP_DecryptFinal_ex: a wrong key, other associated data or an
  // altered byte makes it fail, and the bytes already decrypted into plain are then dropped with
  // it.
  if (EVP_DecryptUpdate(context.get(), plain.data(), &moved, cipherText, static_cast<int>(length)) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kSealedBoxTagSize), tag.data()) != 1 ||
      EVP_DecryptFinal_ex(context.get(), plain.data() + moved, &finalMoved) != 1) {
    return std::nullopt;
  }
  return plain;
}

}  // namespace talvenor::platform
