// The fixed parts of a binary property list that the checks made before
// libplist parses one read alike: the header ("bplist00"), the trailer at
// the end (widths, counts and offsets) and the table of object offsets the
// trailer points to. Not for use outside platform/foundation.
//
// Thread safety: free functions without shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace talvenor::platform::plist_binary {

inline constexpr std::size_t kHeaderLength = 8;    // "bplist00"
inline constexpr std::size_t kTrailerLength = 32;  // widths, counts and offsets at the end

// The unsigned number of `width` bytes (at most 8), most significant first.
inline std::uint64_t readBigEndian(const std::uint8_t* bytes, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8) | bytes[i];
  return value;
}

// The trailer's fields as written; none of them checked.
struct Trailer {
  std::size_t offsetWidth = 0;    // bytes of each entry of the offset table
  std::size_t refWidth = 0;       // bytes of each reference a container holds
  std::uint64_t count = 0;        // objects in the offset table
  std::uint64_t top = 0;          // index of the top object
  std::uint64_t tableOffset = 0;  // where the offset table starts
};

// The trailer; nullopt when the bytes are too short to hold a header and
// a trailer.
inline std::optional<Trailer> readTrailer(const std::uint8_t* bytes, std::size_t length) {
  if (length < kHeaderLength + kTrailerLength) return std::nullopt;
  const std::uint8_t* trailer = bytes + length - kTrailerLength;
  return Trailer{trailer[6], trailer[7], readBigEndian(trailer + 8, 8), readBigEndian(trailer + 16, 8),
                 readBigEndian(trailer + 24, 8)};
}

// Whether the offset table has entries 1 to 8 bytes wide and lies between
// the header and the trailer with room for all `count` of them.
// REQUIRES: `trailer` was read from these `length` bytes.
inline bool offsetTableFits(const Trailer& trailer, std::size_t length) {
  const std::uint64_t end = length - kTrailerLength;
  if (trailer.offsetWidth < 1 || trailer.offsetWidth > 8) return false;
  if (trailer.tableOffset < kHeaderLength || trailer.tableOffset > end) return false;
  return trailer.count <= (end - trailer.tableOffset) / trailer.offsetWidth;
}

// Where object `index` starts, as the offset table says; not checked.
// REQUIRES: offsetTableFits(trailer, length) and index < trailer.count.
inline std::uint64_t objectOffset(const std::uint8_t* bytes, const Trailer& trailer, std::uint64_t index) {
  return readBigEndian(bytes + trailer.tableOffset + index * trailer.offsetWidth, trailer.offsetWidth);
}

}  // namespace talvenor::platform::plist_binary
