// One-shot message digests (MD5, SHA-1, SHA-256) over byte strings, as raw
// bytes or as hexadecimal text.
//
// Thread safety: free functions without shared state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"
#include "platform/security/bytes.h"

namespace talvenor::platform {

enum class DigestAlgorithm { MD5, SHA1, SHA256 };

// 16, 20 or 32.
std::size_t digestLength(DigestAlgorithm algorithm);

// The raw digest of the bytes.
Data digest(DigestAlgorithm algorithm, ByteView bytes);
inline Data digest(DigestAlgorithm algorithm, std::string_view text) {
  return digest(algorithm, bytesOf(text));
}

// The digest as two hexadecimal digits per byte.
std::string digestHex(DigestAlgorithm algorithm, ByteView bytes, HexCase letterCase);
inline std::string digestHex(DigestAlgorithm algorithm, std::string_view text, HexCase letterCase) {
  return digestHex(algorithm, bytesOf(text), letterCase);
}

}  // namespace talvenor::platform
