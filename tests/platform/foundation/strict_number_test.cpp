// The strict reading of whole numbers: decimal digits only, above 0,
// within 64 bits; anything the lenient reading would bend is refused.
#include "platform/foundation/strict_number.h"

#include <gtest/gtest.h>

#include <optional>

namespace talvenor::platform {
namespace {

TEST(StrictNumberTest, OnlyDecimalDigitsNamingANumberAbove0Within64Bits) {
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"1", 1},
      {"65536", 65536},
      {"007", 7},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"0", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"10MB", std::nullopt},
      {"0x10", std::nullopt},
      {"1e6", std::nullopt},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(positiveWholeNumber(text), number) << '"' << text << '"';
}

}  // namespace
}  // namespace talvenor::platform
