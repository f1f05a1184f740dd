/*
 * Implements crypt: it checks the operation, input size, key, IV and options for the chosen
 * algorithm and works out the output length needed. It then runs an OpenSSL cipher fetched from
 * the legacy cipher context into a scratch buffer that is wiped afterwards, copying the result to
 * the caller only on success. Each cipher is fetched once, on first use, and cached in a
 * function-local static; a null fetch makes crypt answer Unimplemented.
 */
#include "platform/security/cryptor.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>

#include "platform/foundation/value.h"
#include "platform/security/openssl_support.h"

namespace talvenor::platform {

namespace {

using openssl_support::CipherCtxPtr;

// Fetched once from the legacy context; nullptr when unavailable.
const EVP_CIPHER* legacyCipher(const char* name) {
  OSSL_LIB_CTX* context = openssl_support::legacyCipherContext();
  if (context == nullptr) return nullptr;
  // Without a context nothing is fetched, which crypt turns into Unimplemented.
  return EVP_CIPHER_fetch(context, name, nullptr);
}

const EVP_CIPHER* desEcb() {
  // The static is initialised once, on first use, even with several threads calling; a failed
  // fetch stays nullptr for the rest of the process.
  static const EVP_CIPHER* const cipher = legacyCipher("DES-ECB");
  return cipher;
}
const EVP_CIPHER* desCbc() {
  static const EVP_CIPHER* const cipher = legacyCipher("DES-CBC");
  return cipher;
}
const EVP_CIPHER* rc4() {
  static const EVP_CIPHER* const cipher = legacyCipher("RC4");
  return cipher;
}

// A scratch area that is wiped before it is freed, since it holds
// plaintext.
class ScratchBuffer final {
 public:
  explicit ScratchBuffer(std::size_t size) : bytes_(size) {}
  // OPENSSL_cleanse zeroes the bytes in a way the compiler will not optimise away, before the
  // vector frees them.
  ~ScratchBuffer() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;
  std::uint8_t* data() { return bytes_.data(); }

 private:
  Data bytes_;
};

// Runs the cipher over the whole input into `out`, which has room for the
// input plus two blocks. Answers the bytes produced, or a failure status.
CryptorStatus runCipher(const EVP_CIPHER* cipher, bool encrypt, bool padding, ByteView key, const std::uint8_t* iv,
                        ByteView in, std::uint8_t* out, std::size_t* produced) {
  CipherCtxPtr context(EVP_CIPHER_CTX_new());
  if (!context) return CryptorStatus::MemoryFailure;
  const int direction = encrypt ? 1 : 0;
  // Initialisation runs in two steps: first with only the cipher, so the key length can be set
  // (RC4 takes 1 to 512 bytes), then with key and IV. Any failure in this chain is reported as
  // ParamError.
  if (EVP_CipherInit_ex2(context.get(), cipher, nullptr, nullptr, direction, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_key_length(context.get(), static_cast<int>(key.size())) != 1 ||
      EVP_CipherInit_ex2(context.get(), nullptr, key.data(), iv, direction, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), padding ? 1 : 0) != 1) {
    return CryptorStatus::ParamError;
  }
  int updateLength = 0;
  // Empty input skips the update, so updateLength stays 0 and the final step writes from the start
  // of `out`.
  if (!in.empty() && EVP_CipherUpdate(context.get(), out, &updateLength, in.data(), static_cast<int>(in.size())) != 1) {
    return CryptorStatus::ParamError;
  }
  int finalLength = 0;
  // When encrypting with padding, the final step adds the pad: 8 input bytes give 8 from the
  // update and 8 from the final step, 16 in all.
  if (EVP_CipherFinal_ex(context.get(), out + updateLength, &finalLength) != 1) {
    // With whole blocks checked beforehand, only a bad padding gets here.
    return CryptorStatus::DecodeError;
  }
  *produced = static_cast<std::size_t>(updateLength) + static_cast<std::size_t>(finalLength);
  return CryptorStatus::Success;
}

}  // namespace

CryptorStatus crypt(CryptOperation operation, CryptAlgorithm algorithm, std::uint32_t options, ByteView key,
                    ByteView iv, ByteView dataIn, std::span<std::uint8_t> dataOut, std::size_t* dataOutMoved) {
  std::size_t ignoredMoved = 0;
  // `moved` refers to the caller's count or to a local, so every path below can set it without a
  // null check; zeroing it first makes early failures report 0.
  std::size_t& moved = dataOutMoved != nullptr ? *dataOutMoved : ignoredMoved;
  moved = 0;
  if (operation != CryptOperation::Encrypt && operation != CryptOperation::Decrypt) {
    return CryptorStatus::ParamError;
  }
  const bool encrypt = operation == CryptOperation::Encrypt;
  // The input plus the two spare blocks of scratch space must fit in an int for EVP_CipherUpdate.
  if (dataIn.size() > static_cast<std::size_t>(INT32_MAX) - 2 * kCryptBlockSizeDES) {
    return CryptorStatus::ParamError;
  }

  const EVP_CIPHER* cipher = nullptr;
  bool padding = false;
  const std::uint8_t* ivBytes = nullptr;
  static const std::array<std::uint8_t, kCryptBlockSizeDES> kZeroIv{};
  std::size_t needed = dataIn.size();

  switch (algorithm) {
    case CryptAlgorithm::DES: {
      if (key.size() != kCryptKeySizeDES) return CryptorStatus::ParamError;
      const bool ecb = (options & CryptOption::ECBMode) != 0;
      padding = (options & CryptOption::PKCS7Padding) != 0;
      if (!ecb) {
        // A longer IV is accepted, and the cipher reads only its first block.
        if (!iv.empty() && iv.size() < kCryptBlockSizeDES) return CryptorStatus::ParamError;
        ivBytes = iv.empty() ? kZeroIv.data() : iv.data();
      }
      const bool wholeBlocks = dataIn.size() % kCryptBlockSizeDES == 0;
      if (encrypt && padding) {
        // Padded encryption always adds 1 to 8 bytes: 13 bytes need 16, and 16 bytes need 24.
        needed = (dataIn.size() / kCryptBlockSizeDES + 1) * kCryptBlockSizeDES;
      } else if (!wholeBlocks) {
        // Without padding, or when decrypting, the input must be whole blocks: a padded decrypt of
        // 13 bytes ends here with AlignmentError.
        return CryptorStatus::AlignmentError;
      }
      // An empty padded ciphertext cannot hold a pad block, so it is answered as DecodeError
      // without running the cipher.
      if (!encrypt && padding && dataIn.empty()) return CryptorStatus::DecodeError;
      cipher = ecb ? desEcb() : desCbc();
      break;
    }
    case CryptAlgorithm::RC4:
      if (key.size() < kCryptKeySizeMinRC4 || key.size() > kCryptKeySizeMaxRC4) return CryptorStatus::ParamError;
      cipher = rc4();
      break;
    default:
      return CryptorStatus::ParamError;
  }
  // This comes after the key and alignment checks, so bad parameters are still reported as such
  // when the algorithm is unavailable.
  if (cipher == nullptr) return CryptorStatus::Unimplemented;
  if (dataOut.size() < needed) {
    // For a padded decrypt `needed` is the input length, so the caller may be asked for up to 8
    // bytes more than the plaintext takes.
    moved = needed;
    return CryptorStatus::BufferTooSmall;
  }

  // The cipher writes into scratch space first, so that a failure (a bad
  // padding found only at the end) leaves the caller's area untouched.
  ScratchBuffer scratch(dataIn.size() + 2 * kCryptBlockSizeDES);
  std::size_t produced = 0;
  const CryptorStatus status = runCipher(cipher, encrypt, padding, key, ivBytes, dataIn, scratch.data(), &produced);
  if (status != CryptorStatus::Success) return status;
  // Only the bytes produced are copied; any spare room in dataOut keeps its previous contents.
  std::copy_n(scratch.data(), produced, dataOut.data());
  moved = produced;
  return CryptorStatus::Success;
}

}  // namespace talvenor::platform
