// Read-only views of byte strings, the input type of every security call,
// and the hexadecimal text form of digests and keys.
//
// Thread safety: free functions without shared state.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace talvenor::platform {

using ByteView = std::span<const std::uint8_t>;

// The UTF-8 bytes of a text, as they stand (a zero byte inside is kept).
inline ByteView bytesOf(std::string_view text) {
  return ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

enum class HexCase { Lower, Upper };

// Two hexadecimal digits per byte, in order, without separators.
std::string hexString(ByteView bytes, HexCase letterCase);

}  // namespace talvenor::platform
