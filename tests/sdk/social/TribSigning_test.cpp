// The pieces of a MAC signature and the Tribu Base64 encoder.
#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "sdk/social/OAuth2SignatureMethod.h"
#include "sdk/social/TribBase64.h"

namespace talvenor {
namespace {

// Checks the pieces OAuth2SignatureMethod signs with: the normalized request text, its HMAC-SHA1
// signature in Base64, the random nonce, and the Base64 encoder with its line wrapping. Each test
// calls static functions with fixed inputs and compares exact strings.
TEST(TribSigningTest, NormalizedTextListsTheValuesInSignatureOrder) {
  // The values are not kept in argument order. The third argument, empty here, comes last, as the
  // empty line after the port. Every value, that one included, is followed by a newline.
  EXPECT_EQ(OAuth2SignatureMethod::normalizeRequest("1765000000", "Abc12xyZ", "", "GET",
                                                    "/v2/user/batch?userIds=700002", "api.tribu.test", "80"),
            "1765000000\nAbc12xyZ\nGET\n/v2/user/batch?userIds=700002\napi.tribu.test\n80\n\n");
  // The first missing value ends the text.
  EXPECT_EQ(OAuth2SignatureMethod::normalizeRequest("1", "n", "e", "GET", std::nullopt, "h", "80"), "1\nn\nGET\n");
}

TEST(TribSigningTest, SignIsBase64OfHmacSha1) {
  const std::string text = "1765000000\nAbc12xyZ\nGET\n/v2/user/batch?userIds=700002\napi.tribu.test\n80\n\n";
  const std::string mac = OAuth2SignatureMethod::sign(text, "9d27f0c4b6a8e13f5c0d7b29a4e6f812");
  EXPECT_EQ(mac, "jleSLTYvwMYKSnk+iFzGCtopzTI=");
  // An HMAC-SHA1 digest is 20 bytes, and Base64 of 20 bytes is ceil(20 / 3) × 4 = 28 characters,
  // ending in one pad sign.
  EXPECT_EQ(mac.size(), 28u);
  // Text and key end at their first zero byte.
  EXPECT_EQ(OAuth2SignatureMethod::sign(text + std::string(1, '\0') + "tail",
                                        "9d27f0c4b6a8e13f5c0d7b29a4e6f812" + std::string(1, '\0') + "x"),
            mac);
}

TEST(TribSigningTest, NoncesComeFromTheAlphabetAndDiffer) {
  const std::string alphabet = "abcdefghiklmnoprstuvwxyzABCDEFGHIKLMNOPQRSTUVWXYZ0123456789";  // no j, q, J
  // A zero or negative length gives an empty nonce instead of failing.
  EXPECT_EQ(OAuth2SignatureMethod::getRandomStringForLength(0), "");
  EXPECT_EQ(OAuth2SignatureMethod::getRandomStringForLength(-3), "");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string nonce = OAuth2SignatureMethod::getRandomStringForLength(8);
    ASSERT_EQ(nonce.size(), 8u);
    EXPECT_EQ(nonce.find_first_not_of(alphabet), std::string::npos) << nonce;
    seen.insert(nonce);
  }
  // All fifty eight-character nonces must differ; a single repeat fails the test.
  EXPECT_EQ(seen.size(), 50u);
}

TEST(TribSigningTest, Base64WrapsAfterEvery48BytesButNeverAtTheEnd) {
  platform::Data bytes(49);
  std::iota(bytes.begin(), bytes.end(), 0);
  const platform::Data first48(bytes.begin(), bytes.begin() + 48);
  const std::string line = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v";
  // 48 bytes make exactly 48 / 3 × 4 = 64 characters, one full line, with no break added after it.
  EXPECT_EQ(tribu_base64_encode(first48, true), line);
  // The 49th byte starts a new line after CRLF. As a single leftover byte, it becomes four
  // characters with two pad signs.
  EXPECT_EQ(tribu_base64_encode(bytes, true), line + "\r\nMA==");
  EXPECT_EQ(tribu_base64_encode(bytes, false), line + "MA==");
  EXPECT_EQ(tribu_base64_encode({}, true), "");
  // base64EncodedStringWithData wraps lines the way the true flag does.
  EXPECT_EQ(OAuth2SignatureMethod::base64EncodedStringWithData(bytes), line + "\r\nMA==");
}

}  // namespace
}  // namespace talvenor
