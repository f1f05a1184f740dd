// Reading the one byte range of a "Range" header against a body size.
#include "routing/byte_range.h"

#include <gtest/gtest.h>

#include <vector>

namespace talvenor::serving {
namespace {

// Each row is a header, a body size, the expected answer and, for a partial answer, the inclusive
// first and last byte.
TEST(ByteRangeTest, ReadsEveryFormAgainstTheBodySize) {
  struct Case {
    const char* header;
    size_t total;
    RangeAnswer answer;
    size_t first;
    size_t last;
  };
  // An end past the body is clamped, e.g. bytes=10-99999 on 5000 gives 10-4999; a suffix takes the
  // last N, bytes=-100 gives 4900-4999; a start at or past the size, or any range on an empty
  // body, is unsatisfiable; reversed, multiple, other-unit and malformed ranges fall back to the
  // whole body.
  const std::vector<Case> cases = {
      {"bytes=1000-", 5000, RangeAnswer::kPartial, 1000, 4999},
      {"bytes=0-", 5000, RangeAnswer::kPartial, 0, 4999},
      {"bytes=10-19", 5000, RangeAnswer::kPartial, 10, 19},
      {"bytes=10-99999", 5000, RangeAnswer::kPartial, 10, 4999},
      {"bytes=-100", 5000, RangeAnswer::kPartial, 4900, 4999},
      {"bytes=-9000", 5000, RangeAnswer::kPartial, 0, 4999},
      {"bytes=4999-", 5000, RangeAnswer::kPartial, 4999, 4999},
      {"bytes=5000-", 5000, RangeAnswer::kUnsatisfiable, 0, 0},
      {"bytes=0-", 0, RangeAnswer::kUnsatisfiable, 0, 0},
      {"bytes=20-10", 5000, RangeAnswer::kWholeBody, 0, 0},
      {"bytes=0-1,5-6", 5000, RangeAnswer::kWholeBody, 0, 0},
      {"items=0-", 5000, RangeAnswer::kWholeBody, 0, 0},
      {"bytes=abc-", 5000, RangeAnswer::kWholeBody, 0, 0},
      {"bytes=-", 5000, RangeAnswer::kWholeBody, 0, 0},
      {"bytes=5-x", 5000, RangeAnswer::kWholeBody, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    ByteRange range;
    const RangeAnswer answer = readRange(c.header, c.total, &range);
    EXPECT_EQ(answer, c.answer);
    // The range's bounds are checked only for a partial answer.
    if (answer == RangeAnswer::kPartial) {
      EXPECT_EQ(range.first, c.first);
      EXPECT_EQ(range.last, c.last);
    }
  }
}

TEST(ByteRangeTest, ContentRangeNamesFirstLastAndTotal) {
  EXPECT_EQ(contentRangeValue({1000, 4999}, 5000), "bytes 1000-4999/5000");
}

}  // namespace
}  // namespace talvenor::serving
