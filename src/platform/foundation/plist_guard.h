// A structural check of property-list bytes made before libplist parses
// them. libplist parses nested containers by recursion and copies a
// container or a string once for every reference to it, so a small
// hostile file could exhaust the stack (deep nesting) or memory and time
// (one container or string referenced again and again), and libplist
// aborts on a string holding a NUL character. The check measures the real
// structure: the XML through libxml2's streaming reader (so markup inside
// comments counts for nothing, and what libxml2 finds malformed, a NUL
// included, is refused), refusing what libxml2 and libplist could read
// differently; the binary format through its object graph, where each
// object's depth and expanded size are computed once. Not for use outside
// platform/foundation.
//
// Thread safety: free functions without shared state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace talvenor::platform::plist_guard {

// Deeper than any real property list; the readers refuse more.
inline constexpr std::size_t kMaxDepth = 512;
// Nodes (containers, keys and values) a binary property list may stand
// for when each shared reference is counted every time it is reached; a
// list longer than this many bytes may stand for as many nodes as it has
// bytes.
inline constexpr std::uint64_t kMaxExpandedObjects = 100'000;
// Bytes of text and data a binary property list may stand for, each
// shared reference counted; a longer list may stand for its own length.
inline constexpr std::uint64_t kMaxDecodedBytes = 64u << 20;

// Whether the bytes nest no deeper than kMaxDepth and hold no string with
// a NUL character; for the binary format, also whether they refer only to
// objects that exist, without cycles, and stand for no more than the
// larger of kMaxExpandedObjects and `length` nodes and the larger of
// `maxDecodedBytes` and `length` bytes; for XML, also whether they are
// well-formed, hold no document type with an internal subset, and every
// "<array" and "<dict" in them opens an element. Both run in time linear
// in the bytes. Bytes that fail are not parsed.
bool binaryIsSafe(const std::uint8_t* bytes, std::size_t length, std::uint64_t maxDecodedBytes = kMaxDecodedBytes);
bool xmlIsSafe(const std::uint8_t* bytes, std::size_t length);

}  // namespace talvenor::platform::plist_guard
