// Authenticated encryption of small secrets at rest: AES-256-GCM with a
// fresh random 96-bit nonce per sealing. A sealed box is the nonce, the
// ciphertext and the 128-bit tag, in that order. Associated data is
// authenticated with the box but not stored in it: opening with other
// associated data, another key or altered bytes fails.
//
// Thread safety: both functions may be called from any thread at once.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/foundation/value.h"
#include "platform/security/bytes.h"

namespace talvenor::platform {

inline constexpr std::size_t kSealedBoxKeySize = 32;
inline constexpr std::size_t kSealedBoxNonceSize = 12;
inline constexpr std::size_t kSealedBoxTagSize = 16;

// REQUIRES: key.size() == kSealedBoxKeySize. Aborts when libcrypto fails,
// since a caller could only go on by keeping the secret in the clear.
Data sealBox(ByteView key, ByteView plaintext, ByteView associatedData = {});

// The plaintext, or nullopt when the box is too short, the key has the
// wrong size, or the box does not authenticate.
std::optional<Data> openBox(ByteView key, ByteView box, ByteView associatedData = {});

}  // namespace talvenor::platform
