/*
 * Tests the random helpers: fresh bytes on each call, hex tokens with two lower-case digits per
 * byte, and uniform values below a bound.
 */
#include "platform/security/random.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace talvenor::platform {
namespace {

TEST(RandomTest, BytesAreFreshEachTime) {
  const Data first = randomBytes(32);
  const Data second = randomBytes(32);
  ASSERT_EQ(first.size(), 32u);
  // Two equal 32-byte draws would mean the bytes are not fresh; by chance alone they almost never
  // match.
  EXPECT_NE(first, second);
  EXPECT_TRUE(randomBytes(0).empty());
  Data filled(16, 0);
  EXPECT_EQ(randomCopyBytes(filled), errSecSuccess);
  EXPECT_NE(filled, Data(16, 0));
}

TEST(RandomTest, HexTokensAreLowerCaseHexAndFreshEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string token = randomHexToken(16);
    ASSERT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 64u);
  EXPECT_TRUE(randomHexToken(0).empty());
}

TEST(RandomTest, UniformStaysBelowTheBoundAndCoversIt) {
  EXPECT_EQ(randomUniform(0), 0u);
  EXPECT_EQ(randomUniform(1), 0u);
  std::set<std::uint32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::uint32_t value = randomUniform(8);
    ASSERT_LT(value, 8u);
    seen.insert(value);
  }
  // 2000 draws over 8 values should hit every one; a generator stuck on part of the range fails
  // here.
  EXPECT_EQ(seen.size(), 8u);
  // A bound just above 2^31 checks that results stay below a bound whose top bit is set.
  for (int i = 0; i < 100; ++i) EXPECT_LT(randomUniform(0x80000001u), 0x80000001u);
}

}  // namespace
}  // namespace talvenor::platform
