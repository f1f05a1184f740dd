// Cryptographically secure random bytes and numbers, for nonces, multipart
// boundaries, identifiers and keys.
//
// Thread safety: every function may be called from any thread at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/foundation/value.h"
#include "platform/security/security_status.h"

namespace talvenor::platform {

// Fills `bytes` from the system's secure source. errSecSuccess, or
// errSecAllocate when the source fails (the bytes are then unspecified).
OSStatus randomCopyBytes(std::span<std::uint8_t> bytes);

// `count` secure random bytes. Aborts the program when the secure source
// fails, since callers have no sound way to go on without randomness.
Data randomBytes(std::size_t count);

// `count` secure random bytes as lower-case hexadecimal text (twice as
// many characters): an unguessable token, such as an authorisation state,
// that URLs and replies carry as it is.
std::string randomHexToken(std::size_t count);

// A uniformly distributed number below `upperBound` (0 when it is 0 or 1),
// without modulo bias.
std::uint32_t randomUniform(std::uint32_t upperBound);

}  // namespace talvenor::platform
