// The value of an HTTP "Content-Range" header of a byte range, as a 206
// reply carries it: "bytes first-last/complete", where the complete length
// may be "*" when the server does not know it.
//
// Thread safety: a free function without shared state.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace talvenor::platform {

struct ByteContentRange {
  std::uint64_t first = 0;  // offset of the first byte sent
  std::uint64_t last = 0;   // offset of the last byte sent
  std::optional<std::uint64_t> completeLength;  // nullopt for "*"
};

// The range of a "bytes first-last/complete" value (the unit in any case,
// blanks around the value allowed); nullopt for anything else, including
// the unsatisfied form "bytes */complete", a last byte before the first
// one, or one at or past the complete length.
std::optional<ByteContentRange> parseByteContentRange(std::string_view value);

}  // namespace talvenor::platform
