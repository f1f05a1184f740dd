// The value of an HTTP "Content-Range" header of a byte range, as a 206
// reply carries it: "bytes first-last/complete", where the complete length
// may be "*" when the server does not know it; and the unsatisfied form
// "bytes */complete" that a 416 reply carries. Also the two small pieces
// of header reading the parsers are made of, for other header values.
//
// Thread safety: free functions without shared state.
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

// A header value without the spaces and tabs at either end.
std::string_view trimmedHeaderValue(std::string_view value);

// A number written in decimal digits only, at most 19 of them so that it
// cannot overflow; nullopt for anything else, blanks and signs included.
std::optional<std::uint64_t> parseHeaderDecimal(std::string_view text);

// The range of a "bytes first-last/complete" value (the unit in any case,
// blanks around the value allowed); nullopt for anything else, including
// the unsatisfied form "bytes */complete", a last byte before the first
// one, or one at or past the complete length.
std::optional<ByteContentRange> parseByteContentRange(std::string_view value);

// The same range read from what follows the unit, "first-last/complete",
// exactly as given: no blanks allowed.
std::optional<ByteContentRange> parseByteRangeAfterUnit(std::string_view range);

// The complete length read from what follows the unit in the unsatisfied
// form, "*/complete", exactly as given; nullopt for anything else.
std::optional<std::uint64_t> parseUnsatisfiedRangeAfterUnit(std::string_view range);

}  // namespace talvenor::platform
