// The platform's one-shot symmetric cipher call: DES (ECB or CBC, with or
// without PKCS#7 padding) and the RC4 stream cipher, with the platform's
// calling convention: the caller supplies the output area, the call answers
// a status and the number of bytes it wrote.
//
// Thread safety: crypt() may be called from any thread at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/security/bytes.h"

namespace talvenor::platform {

enum class CryptOperation : std::uint32_t { Encrypt = 0, Decrypt = 1 };

enum class CryptAlgorithm : std::uint32_t { DES = 1, RC4 = 4 };

// Option bits, combined with |. Without ECBMode a block cipher runs in CBC.
namespace CryptOption {
inline constexpr std::uint32_t PKCS7Padding = 0x0001;
inline constexpr std::uint32_t ECBMode = 0x0002;
}  // namespace CryptOption

inline constexpr std::size_t kCryptKeySizeDES = 8;
inline constexpr std::size_t kCryptBlockSizeDES = 8;
inline constexpr std::size_t kCryptKeySizeMinRC4 = 1;
inline constexpr std::size_t kCryptKeySizeMaxRC4 = 512;

enum class CryptorStatus : std::int32_t {
  Success = 0,
  ParamError = -4300,      // bad key length, short IV
  BufferTooSmall = -4301,  // *dataOutMoved then holds the size needed
  MemoryFailure = -4302,
  AlignmentError = -4303,  // input not a whole number of blocks where it must be
  DecodeError = -4304,     // decrypted padding is not valid PKCS#7
  Unimplemented = -4305,   // the algorithm is not available in this process
};

// Encrypts or decrypts `dataIn` into `dataOut` in one call.
//
// DES: `key` must be kCryptKeySizeDES bytes. In CBC mode `iv` gives the
// initialisation vector (its first 8 bytes; an empty view means eight zero
// bytes); ECB ignores it. Without PKCS7Padding the input must be a whole
// number of blocks. The output area must hold the padded length when
// encrypting (input rounded up to the next whole block, a full block added
// when already whole) and the input length when decrypting.
// RC4: `key` is 1 to 512 bytes, options and `iv` are ignored, the output is
// as long as the input; each call starts a fresh keystream.
//
// On success *dataOutMoved (when given) is the number of bytes written; on
// BufferTooSmall it is the size needed; otherwise 0. Nothing is written to
// `dataOut` unless the call succeeds.
CryptorStatus crypt(CryptOperation operation, CryptAlgorithm algorithm, std::uint32_t options, ByteView key,
                    ByteView iv, ByteView dataIn, std::span<std::uint8_t> dataOut, std::size_t* dataOutMoved);

}  // namespace talvenor::platform
