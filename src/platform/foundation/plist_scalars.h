// The text of a property list's scalars checked before libplist reads it.
// libplist reads scalars leniently: an integer past 64 bits saturates,
// text after the digits is dropped, data that is not Base64 becomes
// empty data, and a date that is no date (or lies outside the range it
// stores, 1932-12-13T20:45:52Z to 2069-01-19T03:14:07Z) becomes some other
// date. The check here refuses those lists instead, so a reader reports a
// corrupt list rather than a value that was never written. Not for use
// outside platform/foundation.
//
// Thread safety: free functions without shared state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace talvenor::platform::plist_scalars {

// Whether every <integer>, <real>, <date>, <data>, <true> and <false> of
// the XML property list holds text that stands for exactly one value of
// its kind. REQUIRES: the bytes are well-formed XML.
bool xmlScalarsAreExact(const std::uint8_t* bytes, std::size_t length);

// Whether every integer of the binary property list fits 64 bits (a
// 128-bit one has its high 64 bits zero) and every date is a finite time
// within the range above; reals are not looked at. An object that runs
// past the object table, and bytes whose object table does not read, are
// left to the parser.
bool binaryScalarsAreExact(const std::uint8_t* bytes, std::size_t length);

}  // namespace talvenor::platform::plist_scalars
