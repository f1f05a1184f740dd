// A structural check of property-list bytes made before libplist parses
// them. libplist parses nested containers by recursion and copies a
// container once for every reference to it, so a small hostile file could
// exhaust the stack (deep nesting) or memory (one container referenced
// again and again), and libplist aborts on a string holding a NUL
// character. The check measures the nesting of the real structure: the
// XML through libxml2's streaming reader (so markup inside comments counts
// for nothing, and what libxml2 finds malformed, a NUL included, is
// refused), the binary format through its object graph, where each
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
// Containers and values a binary property list may expand to when shared
// references are counted once per use.
inline constexpr std::uint64_t kMaxExpandedObjects = 4'000'000;

// Whether the bytes nest no deeper than kMaxDepth, hold no string with a
// NUL character and, for the binary format, refer only to objects that
// exist, without cycles, and expand to no more than kMaxExpandedObjects;
// for XML, also whether they are well-formed. Both run in time linear in
// the bytes. Bytes that fail are not parsed.
bool binaryIsSafe(const std::uint8_t* bytes, std::size_t length);
bool xmlIsSafe(const std::uint8_t* bytes, std::size_t length);

}  // namespace talvenor::platform::plist_guard
