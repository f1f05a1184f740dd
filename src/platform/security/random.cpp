#include "platform/security/random.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "platform/security/bytes.h"

namespace talvenor::platform {

namespace {

std::uint32_t random32() {
  std::uint8_t bytes[4];
  if (randomCopyBytes(bytes) != errSecSuccess) std::abort();
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

}  // namespace

OSStatus randomCopyBytes(std::span<std::uint8_t> bytes) {
  // RAND_bytes takes an int count; fill larger requests piecewise.
  constexpr std::size_t kChunk = 1 << 20;
  for (std::size_t offset = 0; offset < bytes.size(); offset += kChunk) {
    const std::size_t length = std::min(kChunk, bytes.size() - offset);
    if (RAND_bytes(bytes.data() + offset, static_cast<int>(length)) != 1) return errSecAllocate;
  }
  return errSecSuccess;
}

Data randomBytes(std::size_t count) {
  Data bytes(count);
  if (randomCopyBytes(bytes) != errSecSuccess) std::abort();
  return bytes;
}

std::string randomHexToken(std::size_t count) { return hexString(randomBytes(count), HexCase::Lower); }

std::uint32_t randomUniform(std::uint32_t upperBound) {
  if (upperBound < 2) return 0;
  // Reject the low values that would make some results more likely: the
  // accepted range is a whole number of copies of [0, upperBound).
  const std::uint32_t threshold = (std::numeric_limits<std::uint32_t>::max() - upperBound + 1) % upperBound;
  for (;;) {
    const std::uint32_t value = random32();
    if (value >= threshold) return value % upperBound;
  }
}

}  // namespace talvenor::platform
