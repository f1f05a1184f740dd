/*
 * Checks the DES and Base64 helpers in CommonFunc. It covers the standard ECB vector, round trips
 * under the fixed key, a user-defaults key and the bundle identifier, and how keys are fitted to
 * eight bytes. It also covers empty and failing input, the CBC path with its fixed vector, and the
 * Base64 encoder and decoder. Cases that read settings or files derive from SandboxTest; the two
 * Base64 tables need no fixture.
 */
#include "shell/CommonFunc.h"

#include <gtest/gtest.h>

#include "platform/foundation/bundle.h"
#include "platform/foundation/user_defaults.h"
#include "platform/security/bytes.h"
#include "platform/security/cryptor.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Data;

// Copies the text's raw bytes, so a UTF-8 literal compares byte for byte with decrypted output.
Data bytes(std::string_view text) {
  return Data(text.begin(), text.end());
}
// Upper-case hex, so results compare directly with published vectors written that way.
std::string hex(const Data& data) {
  return platform::hexString(data, platform::HexCase::Upper);
}

class CommonFuncTest : public SandboxTest {};

TEST_F(CommonFuncTest, EcbMatchesTheStandardTestVector) {
  // FIPS test vector: key 133457799BBCDFF1, block 0123456789ABCDEF.
  const std::string key("\x13\x34\x57\x79\x9B\xBC\xDF\xF1", 8);
  const Data block{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  auto encrypted = CommonFunc::DESEncrypt(block, key);
  ASSERT_TRUE(encrypted);
  // The input already fills one block, so padding adds a whole extra block: 8 bytes in, 16 out.
  ASSERT_EQ(encrypted->size(), 16u);  // a whole padding block follows
  // Only the first eight bytes are the cipher block of the vector; the rest is the encrypted
  // padding block.
  EXPECT_EQ(hex(Data(encrypted->begin(), encrypted->begin() + 8)), "85E813540F0AB405");
  EXPECT_EQ(CommonFunc::DESDecrypt(*encrypted, key), block);
}

TEST_F(CommonFuncTest, EcbRoundTripsWithTheDefaultKeys) {
  // With nothing stored in the defaults, this encrypts under kCommonFuncFixedKey, as the decrypt
  // below shows.
  auto encrypted = CommonFunc::getEncryptDataFromStr(std::string("学员 2014"));
  ASSERT_TRUE(encrypted);
  EXPECT_EQ(encrypted->size() % 8, 0u);
  EXPECT_EQ(CommonFunc::DESDecrypt(*encrypted, kCommonFuncFixedKey), bytes("学员 2014"));

  // Encrypts under the bundle identifier and then Base64-encodes; the last line checks this by
  // undoing the two steps by hand.
  const std::string sealed = CommonFunc::base64StringFromText(std::string("密码 abc123"));
  EXPECT_FALSE(sealed.empty());
  EXPECT_EQ(CommonFunc::textFromBase64String(sealed), "密码 abc123");
  // value_or("") keeps the test running where the bundle has no identifier, matching the key the
  // helper then gets.
  const std::string bundleKey = platform::Bundle::mainBundle()->bundleIdentifier().value_or("");
  EXPECT_EQ(CommonFunc::DESDecrypt(*CommonFunc::dataWithBase64EncodedString(sealed), bundleKey), bytes("密码 abc123"));
}

TEST_F(CommonFuncTest, KeysShorterThanEightBytesAreZeroFilled) {
  // A two-byte key must give the same output as the same key filled with zeros to eight bytes.
  auto shortKey = CommonFunc::DESEncrypt(bytes("text"), "ab");
  auto padded = CommonFunc::DESEncrypt(bytes("text"), std::string("ab\0\0\0\0\0\0", 8));
  // Only the first eight bytes of a longer key count, so "abcdefgh-and-more" acts as "abcdefgh".
  auto longKey = CommonFunc::DESEncrypt(bytes("text"), "abcdefgh-and-more");
  EXPECT_EQ(shortKey, padded);
  EXPECT_EQ(longKey, CommonFunc::DESEncrypt(bytes("text"), "abcdefgh"));
}

// Empty and absent input are treated alike: the data helper gives nothing and the string helpers
// give "".
TEST_F(CommonFuncTest, EmptyTextsTable) {
  EXPECT_FALSE(CommonFunc::getEncryptDataFromStr(std::string()));
  EXPECT_FALSE(CommonFunc::getEncryptDataFromStr(std::nullopt));
  EXPECT_EQ(CommonFunc::base64StringFromText(std::string()), "");
  EXPECT_EQ(CommonFunc::base64StringFromText(std::nullopt), "");
  EXPECT_EQ(CommonFunc::textFromBase64String(std::string()), "");
  EXPECT_EQ(CommonFunc::textFromBase64String(std::nullopt), "");
}

TEST_F(CommonFuncTest, FailedDecryptionGivesNothingNeverStrayBytes) {
  auto encrypted = CommonFunc::DESEncrypt(bytes("secret text"), "rightkey");
  ASSERT_TRUE(encrypted);
  // A wrong key leaves bad padding in the last block, so the result must be absent rather than
  // garbled bytes.
  EXPECT_FALSE(CommonFunc::DESDecrypt(*encrypted, "wrongkey"));
  EXPECT_FALSE(CommonFunc::DESDecrypt(Data{1, 2, 3}, "rightkey"));  // not whole blocks
  // "AAAA" decodes to three bytes, not a whole block, so decryption fails and the text helper
  // gives "".
  EXPECT_EQ(CommonFunc::textFromBase64String(std::string("AAAA")), "");
}

TEST_F(CommonFuncTest, FixedKeyIsASetting) {
  const auto byDefault = CommonFunc::getEncryptDataFromStr(std::string("abc"));
  // A string stored under kCommonFuncKeyDefault takes the place of the fixed key for later calls.
  platform::UserDefaults::standardUserDefaults()->setObject(platform::Value("n3wK3y!!"), kCommonFuncKeyDefault);
  const auto configured = CommonFunc::getEncryptDataFromStr(std::string("abc"));
  ASSERT_TRUE(configured);
  // The same plaintext now gives different bytes, which shows the key setting is read on each
  // call.
  EXPECT_NE(configured, byDefault);
  EXPECT_EQ(CommonFunc::DESDecrypt(*configured, "n3wK3y!!"), bytes("abc"));
}

TEST_F(CommonFuncTest, CbcRoundTripsWithTheDefaultVector) {
  // The result is the produced bytes read as UTF-8, so only plaintexts whose
  // ciphertext happens to be valid UTF-8 come back from encrypting; find one.
  std::optional<std::string> sealed;
  std::string plain;
  // Tries "k0", "k1" and onward, at most 5000 of them, stopping at the first whose ciphertext is
  // valid UTF-8.
  for (int i = 0; i < 5000 && !sealed; ++i) {
    plain = "k" + std::to_string(i);
    sealed = CommonFunc::encrypt(plain, CommonFuncEncrypt, "cbc-key!");
  }
  ASSERT_TRUE(sealed);
  // Each candidate is at most five bytes, so padding fills exactly one eight-byte block.
  EXPECT_EQ(sealed->size(), 8u);
  EXPECT_EQ(CommonFunc::encrypt(*sealed, CommonFuncDecrypt, "cbc-key!"), std::optional<std::string>(plain));

  // The same bytes as the platform cipher gives with the vector "64091735".
  Data expected(16);
  std::size_t moved = 0;
  // A 16-byte buffer has room for the single padded block; moved reports how many bytes were
  // written.
  ASSERT_EQ(platform::crypt(platform::CryptOperation::Encrypt, platform::CryptAlgorithm::DES,
                            platform::CryptOption::PKCS7Padding, platform::bytesOf("cbc-key!"),
                            platform::bytesOf(kCommonFuncFixedIV), platform::bytesOf(plain), expected, &moved),
            platform::CryptorStatus::Success);
  // Trims the buffer to the bytes actually produced before comparing.
  expected.resize(moved);
  EXPECT_EQ(bytes(*sealed), expected);

  // A wrong key fails the padding check: nothing comes back.
  EXPECT_FALSE(CommonFunc::encrypt(*sealed, CommonFuncDecrypt, "otherkey"));
}

// Each three bytes become four characters. One byte left over gives two characters and "==", and
// two left over give three characters and "=". So the four-byte case is "/+8A" plus "AQ==".
TEST(CommonFuncBase64Test, EncodingPadsTheLastGroup) {
  const struct {
    Data data;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{'M'}, "TQ=="},
      {{'M', 'a'}, "TWE="},
      {{'M', 'a', 'n'}, "TWFu"},
      {{0xFF, 0xEF, 0x00, 0x01}, "/+8AAQ=="},
  };
  for (const auto& c : cases) EXPECT_EQ(CommonFunc::base64EncodedStringFrom(c.data), c.text) << c.text;
}

// The decoder skips CR, LF, spaces and tabs, and skips "=" wherever it sits. "T=W=E" is then
// "TWE": 18 bits, or two bytes. A lone trailing character carries only six bits, so "TWFuT" fails,
// and so does any character outside the alphabet.
TEST(CommonFuncBase64Test, DecodingTable) {
  const struct {
    const char* name;
    std::string text;
    std::optional<Data> data;
  } cases[] = {
      {"empty", "", Data{}},
      {"plain", "TWFu", bytes("Man")},
      {"line breaks and spaces", "TW\r\nF u\tTQ==", bytes("ManM")},
      {"padding anywhere", "T=W=E", bytes("Ma")},
      {"single character at the end", "TWFuT", std::nullopt},
      {"character outside the alphabet", "TW-u", std::nullopt},
      {"not ASCII", "TWF题", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CommonFunc::dataWithBase64EncodedString(c.text), c.data) << c.name;
  // Absent input throws platform::Exception instead of giving an absent result.
  EXPECT_THROW(CommonFunc::dataWithBase64EncodedString(std::nullopt), platform::Exception);
}

}  // namespace
}  // namespace talvenor::testing
