/*
 * Checks digest, digestHex, digestLength and hexString against published vectors and a few edge
 * cases, then checks hmac the same way. Each digest vector runs through both the byte and the hex
 * form, so the two cannot drift apart, and every result size is tied to digestLength, which the
 * HMAC test also uses as the expected MAC size.
 */
#include "platform/security/digest.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/security/hmac.h"
#include "platform/security/test_bytes.h"

namespace talvenor::platform {
namespace {

using testing_support::fromHex;
using testing_support::repeated;

struct DigestVector {
  const char* name;
  DigestAlgorithm algorithm;
  // A std::string rather than a pointer, so the million-character input built at run time fits in
  // the same table.
  std::string message;
  const char* expectedHex;
};

// RFC 1321 appendix A.5 and FIPS 180 examples.
TEST(DigestTest, PublishedVectors) {
  // Built once and shared by the SHA-1 and SHA-256 rows, so state carried across many compression
  // blocks is checked, not just one or two.
  const std::string millionA(1000000, 'a');
  const DigestVector vectors[] = {
      {"md5 empty", DigestAlgorithm::MD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
      {"md5 a", DigestAlgorithm::MD5, "a", "0cc175b9c0f1b6a831c399e269772661"},
      {"md5 abc", DigestAlgorithm::MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"md5 message digest", DigestAlgorithm::MD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"md5 alphabet", DigestAlgorithm::MD5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"md5 alphanumeric", DigestAlgorithm::MD5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"md5 digits", DigestAlgorithm::MD5,
       "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {"sha1 abc", DigestAlgorithm::SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"sha1 two blocks", DigestAlgorithm::SHA1, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"sha1 million a", DigestAlgorithm::SHA1, millionA, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"sha256 empty", DigestAlgorithm::SHA256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"sha256 abc", DigestAlgorithm::SHA256, "abc",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"sha256 two blocks", DigestAlgorithm::SHA256, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"sha256 million a", DigestAlgorithm::SHA256, millionA,
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& vector : vectors) {
    SCOPED_TRACE(vector.name);
    EXPECT_EQ(digest(vector.algorithm, vector.message), fromHex(vector.expectedHex));
    // The table's hex is written in lower case, so HexCase::Lower must match it character for
    // character.
    EXPECT_EQ(digestHex(vector.algorithm, vector.message, HexCase::Lower), vector.expectedHex);
    // Ties digestLength to real output: 16 bytes for MD5, 20 for SHA-1, 32 for SHA-256, matching
    // hex lengths of 32, 40 and 64.
    EXPECT_EQ(digest(vector.algorithm, vector.message).size(), digestLength(vector.algorithm));
  }
}

TEST(DigestTest, OutputForms) {
  // Upper case is what password and cache-key names use; lower case what
  // file checks and request signatures use.
  EXPECT_EQ(digestHex(DigestAlgorithm::MD5, std::string_view("abc"), HexCase::Upper),
            "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(digestHex(DigestAlgorithm::MD5, std::string_view("abc"), HexCase::Lower),
            "900150983cd24fb0d6963f7d28e17f72");
  // Empty input yields an empty string, not an error.
  EXPECT_EQ(hexString(Data{}, HexCase::Upper), "");
  // Each byte keeps two digits, leading zero included, so three bytes give six characters.
  EXPECT_EQ(hexString(fromHex("00ff0a"), HexCase::Lower), "00ff0a");
}

TEST(DigestTest, BytesAndTextAgree) {
  // A zero byte inside a text is digested, not treated as an end.
  const std::string withZero("a\0b", 3);
  // Same three bytes as the text above, built as Data.
  const Data bytes{'a', 0, 'b'};
  EXPECT_EQ(digest(DigestAlgorithm::SHA1, withZero), digest(DigestAlgorithm::SHA1, bytes));
  // The digest of "a" alone differs, so the text overload did not stop at the zero byte.
  EXPECT_NE(digest(DigestAlgorithm::SHA1, withZero), digest(DigestAlgorithm::SHA1, std::string_view("a")));
}

struct HmacVector {
  const char* name;
  DigestAlgorithm algorithm;
  // Data rather than text, so keys of repeated raw bytes fit.
  Data key;
  Data data;
  const char* expectedHex;  // compared over its length (truncated cases)
};

// RFC 2202 (HMAC-SHA-1) and RFC 4231 (HMAC-SHA-256) test cases.
TEST(HmacTest, PublishedVectors) {
  using testing_support::bytesOfText;
  // A 25-byte key shared by case 4 of both tables.
  const Data key25 = fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819");
  // Cases 6 and 7 use keys longer than the hash block, 80 bytes for SHA-1 and 131 for SHA-256,
  // which HMAC hashes first; the other keys are shorter and are padded instead.
  const HmacVector vectors[] = {
      {"2202 case 1", DigestAlgorithm::SHA1, repeated(0x0b, 20), bytesOfText("Hi There"),
       "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"2202 case 2", DigestAlgorithm::SHA1, bytesOfText("Jefe"), bytesOfText("what do ya want for nothing?"),
       "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {"2202 case 3", DigestAlgorithm::SHA1, repeated(0xaa, 20), repeated(0xdd, 50),
       "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {"2202 case 4", DigestAlgorithm::SHA1, key25, repeated(0xcd, 50), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {"2202 case 5", DigestAlgorithm::SHA1, repeated(0x0c, 20), bytesOfText("Test With Truncation"),
       "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {"2202 case 6", DigestAlgorithm::SHA1, repeated(0xaa, 80),
       bytesOfText("Test Using Larger Than Block-Size Key - Hash Key First"),
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {"2202 case 7", DigestAlgorithm::SHA1, repeated(0xaa, 80),
       bytesOfText("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
      {"4231 case 1", DigestAlgorithm::SHA256, repeated(0x0b, 20), bytesOfText("Hi There"),
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"4231 case 2", DigestAlgorithm::SHA256, bytesOfText("Jefe"), bytesOfText("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"4231 case 3", DigestAlgorithm::SHA256, repeated(0xaa, 20), repeated(0xdd, 50),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"4231 case 4", DigestAlgorithm::SHA256, key25, repeated(0xcd, 50),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"4231 case 5 truncated", DigestAlgorithm::SHA256, repeated(0x0c, 20), bytesOfText("Test With Truncation"),
       "a3b6167473100ee06e0c796c2955552b"},
      {"4231 case 6", DigestAlgorithm::SHA256, repeated(0xaa, 131),
       bytesOfText("Test Using Larger Than Block-Size Key - Hash Key First"),
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"4231 case 7", DigestAlgorithm::SHA256, repeated(0xaa, 131),
       bytesOfText("This is a test using a larger than block-size key and a larger than block-size data. The key "
                   "needs to be hashed before being used by the HMAC algorithm."),
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const auto& vector : vectors) {
    SCOPED_TRACE(vector.name);
    const Data mac = hmac(vector.algorithm, vector.key, vector.data);
    // The MAC is always full length; truncation happens only in the comparison below.
    ASSERT_EQ(mac.size(), digestLength(vector.algorithm));
    const Data expected = fromHex(vector.expectedHex);
    // Only the first expected.size() bytes are compared, so the 16-byte truncated case checks the
    // leading half of a 32-byte MAC.
    EXPECT_EQ(Data(mac.begin(), mac.begin() + static_cast<long>(expected.size())), expected);
  }
}

TEST(HmacTest, TextOverloadAndEmptyKey) {
  // Same key and data as the second SHA-1 vector above, so the text overload must give the same
  // MAC as the byte overload.
  EXPECT_EQ(hmac(DigestAlgorithm::SHA1, std::string_view("Jefe"), std::string_view("what do ya want for nothing?")),
            fromHex("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"));
  // An empty key is a valid key (all zero bytes after padding).
  EXPECT_EQ(hmac(DigestAlgorithm::SHA256, std::string_view(""), std::string_view("")),
            fromHex("b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"));
}

}  // namespace
}  // namespace talvenor::platform
