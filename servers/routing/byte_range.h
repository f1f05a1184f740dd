// The single byte range of an HTTP "Range" header, as a file server
// answers it: "bytes=first-", "bytes=first-last" or "bytes=-suffix".
//
// Thread safety: pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace talvenor::serving {

struct ByteRange {
  size_t first = 0;
  size_t last = 0;  // inclusive
};

enum class RangeAnswer {
  kWholeBody,      // no usable range: answer 200 with everything
  kPartial,        // answer 206 with the range
  kUnsatisfiable,  // answer 416: the range starts past the end
};

// Reads `header` against a body of `total` bytes. Malformed headers and
// requests for several ranges get the whole body, as servers may answer.
RangeAnswer readRange(std::string_view header, size_t total, ByteRange* range);

// "bytes first-last/total".
std::string contentRangeValue(const ByteRange& range, size_t total);

}  // namespace talvenor::serving
