#include "platform/foundation/transliteration.h"

#include <gtest/gtest.h>

namespace talvenor::platform {
namespace {

constexpr const char* kToAscii = "Any-Latin; Latin-ASCII; [:^ASCII:] Remove";

TEST(TransliterationTest, ToAsciiTable) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"Caf\xC3\xA9 Cr\xC3\xA8me", "Cafe Creme"},
      {"\xE4\xB8\xAD\xE6\x96\x87", "zhong wen"},
      {"plain ASCII/1.0", "plain ASCII/1.0"},
      {"\xF0\x9F\x98\x80", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(stringByApplyingTransform(c.text, kToAscii), c.expected);
  }
}

TEST(TransliterationTest, UnknownTransformGivesNothing) {
  EXPECT_EQ(stringByApplyingTransform("abc", "No-Such-Transform"), std::nullopt);
  EXPECT_EQ(stringByApplyingTransform("abc", ""), std::nullopt);
}

}  // namespace
}  // namespace talvenor::platform
