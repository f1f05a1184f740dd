// Keyed-hash message authentication codes (HMAC) over MD5, SHA-1 or
// SHA-256, in one call.
//
// Thread safety: free functions without shared state.
#pragma once

#include <string_view>

#include "platform/foundation/value.h"
#include "platform/security/bytes.h"
#include "platform/security/digest.h"

namespace talvenor::platform {

// The authentication code of the data under the key; as long as the
// algorithm's digest. Keys of any length are accepted, the empty key too.
Data hmac(DigestAlgorithm algorithm, ByteView key, ByteView data);
inline Data hmac(DigestAlgorithm algorithm, std::string_view key, std::string_view data) {
  return hmac(algorithm, bytesOf(key), bytesOf(data));
}

}  // namespace talvenor::platform
