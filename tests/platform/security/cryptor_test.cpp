/*
 * Exercises the crypt entry point for DES and RC4 with known answers, padded round trips and a
 * table of failure statuses. Most tests go through runCrypt, which gives crypt an output buffer
 * prefilled with 0xEE and a moved count preset to 12345, so bytes or a count the call never wrote
 * stand out. On success the buffer is cut to the reported count. The failure table calls crypt
 * directly instead, so it can check that the buffer keeps its fill and that moved holds the
 * expected number, which for a too-small buffer is the size the call needed.
 */
#include "platform/security/cryptor.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/security/test_bytes.h"

namespace talvenor::platform {
namespace {

using testing_support::bytesOfText;
using testing_support::fromHex;

// The bytes a successful call produced, or a failure naming its status.
struct CryptResult {
  CryptorStatus status;
  Data bytes;
  // Kept on failure too; it is still 12345 if crypt never wrote it.
  std::size_t moved;
};

// Capacity is the size of the output buffer crypt may fill, so a caller can allow exactly the
// expected size or leave slack.
CryptResult runCrypt(CryptOperation operation, CryptAlgorithm algorithm, std::uint32_t options, const Data& key,
                     const Data& iv, const Data& input, std::size_t capacity) {
  Data out(capacity, 0xEE);
  std::size_t moved = 12345;
  const CryptorStatus status = crypt(operation, algorithm, options, key, iv, input, out, &moved);
  // Only a successful result is cut to moved: a 64-byte buffer holding a 16-byte padded result
  // comes back as 16 bytes. On failure the whole prefilled buffer is returned.
  if (status == CryptorStatus::Success) out.resize(moved);
  return {status, out, moved};
}

// One known answer as hex text; ECB rows leave the IV empty.
struct DesVector {
  const char* name;
  std::uint32_t options;  // without padding: the published vectors are whole blocks
  const char* key;
  const char* iv;
  const char* plaintext;
  const char* ciphertext;
};

// FIPS 81 appendix B (ECB and CBC), the classic worked example, and
// NIST SP 800-17 variable-plaintext known answers.
TEST(CryptorTest, DesKnownAnswers) {
  // Every row is whole 8-byte blocks, so the output capacity can equal the input size. The last
  // row has three blocks and options 0, meaning CBC without padding, since the ECBMode flag is
  // absent.
  const DesVector vectors[] = {
      {"worked example", CryptOption::ECBMode, "133457799BBCDFF1", "", "0123456789ABCDEF", "85E813540F0AB405"},
      {"fips81 ecb", CryptOption::ECBMode, "0123456789abcdef", "", "4e6f772069732074", "3fa40e8a984d4815"},
      {"sp800-17 bit 1", CryptOption::ECBMode, "0101010101010101", "", "8000000000000000", "95f8a5e5dd31d900"},
      {"sp800-17 bit 2", CryptOption::ECBMode, "0101010101010101", "", "4000000000000000", "dd7f121ca5015619"},
      {"fips81 cbc", 0, "0123456789abcdef", "1234567890abcdef", "4e6f772069732074 68652074696d6520 666f7220616c6c20",
       "e5c7cdde872bf27c 43e934008c389c0f 683788499a7c05f6"},
  };
  for (const auto& vector : vectors) {
    SCOPED_TRACE(vector.name);
    const Data key = fromHex(vector.key), iv = fromHex(vector.iv);
    const Data plain = fromHex(vector.plaintext), cipher = fromHex(vector.ciphertext);
    // With no padding the output is exactly as long as the input, so a capacity of plain.size()
    // leaves no slack.
    const auto encrypted =
        runCrypt(CryptOperation::Encrypt, CryptAlgorithm::DES, vector.options, key, iv, plain, plain.size());
    ASSERT_EQ(encrypted.status, CryptorStatus::Success);
    EXPECT_EQ(encrypted.bytes, cipher);
    // Each vector is checked both ways, so a cipher that only encrypts correctly still fails here.
    const auto decrypted =
        runCrypt(CryptOperation::Decrypt, CryptAlgorithm::DES, vector.options, key, iv, cipher, cipher.size());
    ASSERT_EQ(decrypted.status, CryptorStatus::Success);
    EXPECT_EQ(decrypted.bytes, plain);
  }
}

TEST(CryptorTest, PaddingAddsOneToEightBytesAndKeepsKnownBlocks) {
  // With PKCS#7 padding the whole-block vector comes out first, followed
  // by one block that is the encryption of eight 0x08 bytes.
  const Data key = fromHex("0123456789abcdef");
  const Data plain = fromHex("4e6f772069732074");
  // Input already on a block boundary still gains a full pad block, so 8 bytes come out as 16; the
  // 64-byte buffer is slack.
  const auto padded = runCrypt(CryptOperation::Encrypt, CryptAlgorithm::DES,
                               CryptOption::ECBMode | CryptOption::PKCS7Padding, key, {}, plain, 64);
  ASSERT_EQ(padded.status, CryptorStatus::Success);
  ASSERT_EQ(padded.bytes.size(), 16u);
  EXPECT_EQ(Data(padded.bytes.begin(), padded.bytes.begin() + 8), fromHex("3fa40e8a984d4815"));
  // ECB enciphers each block on its own, so eight 0x08 bytes enciphered alone must equal the
  // second half of the padded output.
  const auto padBlock =
      runCrypt(CryptOperation::Encrypt, CryptAlgorithm::DES, CryptOption::ECBMode, key, {}, Data(8, 0x08), 8);
  EXPECT_EQ(Data(padded.bytes.begin() + 8, padded.bytes.end()), padBlock.bytes);
}

TEST(CryptorTest, PaddedRoundTripsInBothModes) {
  const Data key = bytesOfText("q7#Lm2@x");
  const Data iv = bytesOfText("64091735");
  // The second mode lacks ECBMode, so it runs CBC with the IV.
  const std::uint32_t modes[] = {CryptOption::ECBMode | CryptOption::PKCS7Padding, CryptOption::PKCS7Padding};
  for (std::uint32_t options : modes) {
    // Lengths 0 to 17 cover empty input, one short of a block, exactly 8 and 16 (which each gain a
    // whole pad block) and one past.
    for (std::size_t length = 0; length <= 17; ++length) {
      SCOPED_TRACE("options " + std::to_string(options) + " length " + std::to_string(length));
      Data plain(length);
      for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<std::uint8_t>('a' + i);
      // The output areas the cipher helpers use: input + 16 for ECB, input
      // + 8 rounded down to a whole block for CBC.
      const std::size_t capacity = options & CryptOption::ECBMode ? length + 16 : (length + 8) / 8 * 8;
      // For length 8 the ECB capacity is 24 and the CBC capacity 16, and the result must be 16
      // bytes.
      const auto encrypted = runCrypt(CryptOperation::Encrypt, CryptAlgorithm::DES, options, key, iv, plain, capacity);
      ASSERT_EQ(encrypted.status, CryptorStatus::Success);
      // (length / 8 + 1) * 8 is the next multiple of 8 strictly above length: 0 gives 8, 7 gives
      // 8, 8 gives 16, 17 gives 24.
      EXPECT_EQ(encrypted.bytes.size(), (length / 8 + 1) * 8);
      // Decrypt gets 8 bytes more than the ciphertext size.
      const auto decrypted = runCrypt(CryptOperation::Decrypt, CryptAlgorithm::DES, options, key, iv, encrypted.bytes,
                                      encrypted.bytes.size() + 8);
      ASSERT_EQ(decrypted.status, CryptorStatus::Success);
      EXPECT_EQ(decrypted.bytes, plain);
    }
  }
}

TEST(CryptorTest, CbcDependsOnTheIv) {
  const Data key = fromHex("0123456789abcdef");
  const Data plain = bytesOfText("same text");
  // The 9-byte text pads to 16, exactly the buffer. An empty IV must act as eight zero bytes,
  // while a different IV must change the ciphertext.
  const auto zeroIv =
      runCrypt(CryptOperation::Encrypt, CryptAlgorithm::DES, CryptOption::PKCS7Padding, key, {}, plain, 16);
  const auto explicitZero =
      runCrypt(CryptOperation::Encrypt, CryptAlgorithm::DES, CryptOption::PKCS7Padding, key, Data(8, 0), plain, 16);
  const auto otherIv = runCrypt(CryptOperation::Encrypt, CryptAlgorithm::DES, CryptOption::PKCS7Padding, key,
                                bytesOfText("64091735"), plain, 16);
  EXPECT_EQ(zeroIv.bytes, explicitZero.bytes);
  EXPECT_NE(zeroIv.bytes, otherIv.bytes);
}

// One failure row: the call's inputs, the status it must return and the value it must leave in
// moved.
struct StatusCase {
  const char* name;
  CryptOperation operation;
  CryptAlgorithm algorithm;
  std::uint32_t options;
  Data key;
  Data iv;
  Data input;
  std::size_t capacity;
  CryptorStatus expected;
  // 0 for rejected input; for BufferTooSmall, the number of bytes the call needed.
  std::size_t expectedMoved;
};

TEST(CryptorTest, FailuresAnswerTheirStatusAndWriteNothing) {
  const Data key = fromHex("0123456789abcdef");
  const std::uint32_t ecbPadded = CryptOption::ECBMode | CryptOption::PKCS7Padding;
  // A block that decrypts to something whose last byte is not a valid pad.
  const auto garbage = runCrypt(CryptOperation::Encrypt, CryptAlgorithm::DES, CryptOption::ECBMode, key, {},
                                fromHex("0102030405060700"), 8);
  // DES keys must be exactly 8 bytes, so 4 and 16 both fail, and CBC needs an 8-byte IV. Both DES
  // BufferTooSmall rows report 16: 8 bytes padded under ECB need 16, and decrypting 16 bytes asks
  // for 16 even though padding will later be removed. Empty padded ciphertext is a DecodeError,
  // not an alignment error, because it holds no pad block. RC4 refuses an empty key and needs as
  // much room as its input, so 7 falls one short of 8.
  const StatusCase cases[] = {
      {"short key",
       CryptOperation::Encrypt,
       CryptAlgorithm::DES,
       ecbPadded,
       fromHex("01020304"),
       {},
       Data(8),
       64,
       CryptorStatus::ParamError,
       0},
      {"long key",
       CryptOperation::Encrypt,
       CryptAlgorithm::DES,
       ecbPadded,
       Data(16, 1),
       {},
       Data(8),
       64,
       CryptorStatus::ParamError,
       0},
      {"short iv", CryptOperation::Encrypt, CryptAlgorithm::DES, CryptOption::PKCS7Padding, key, Data(4), Data(8), 64,
       CryptorStatus::ParamError, 0},
      {"encrypt buffer too small",
       CryptOperation::Encrypt,
       CryptAlgorithm::DES,
       ecbPadded,
       key,
       {},
       Data(8),
       15,
       CryptorStatus::BufferTooSmall,
       16},
      {"decrypt buffer too small",
       CryptOperation::Decrypt,
       CryptAlgorithm::DES,
       ecbPadded,
       key,
       {},
       Data(16),
       8,
       CryptorStatus::BufferTooSmall,
       16},
      {"unpadded partial block",
       CryptOperation::Encrypt,
       CryptAlgorithm::DES,
       CryptOption::ECBMode,
       key,
       {},
       Data(9),
       64,
       CryptorStatus::AlignmentError,
       0},
      {"ciphertext partial block",
       CryptOperation::Decrypt,
       CryptAlgorithm::DES,
       ecbPadded,
       key,
       {},
       Data(12),
       64,
       CryptorStatus::AlignmentError,
       0},
      {"bad padding",
       CryptOperation::Decrypt,
       CryptAlgorithm::DES,
       ecbPadded,
       key,
       {},
       garbage.bytes,
       64,
       CryptorStatus::DecodeError,
       0},
      {"empty padded ciphertext",
       CryptOperation::Decrypt,
       CryptAlgorithm::DES,
       ecbPadded,
       key,
       {},
       {},
       64,
       CryptorStatus::DecodeError,
       0},
      {"rc4 empty key",
       CryptOperation::Encrypt,
       CryptAlgorithm::RC4,
       0,
       {},
       {},
       Data(8),
       64,
       CryptorStatus::ParamError,
       0},
      {"rc4 buffer too small",
       CryptOperation::Encrypt,
       CryptAlgorithm::RC4,
       0,
       key,
       {},
       Data(8),
       7,
       CryptorStatus::BufferTooSmall,
       8},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    Data out(testCase.capacity, 0xEE);
    std::size_t moved = 12345;
    EXPECT_EQ(crypt(testCase.operation, testCase.algorithm, testCase.options, testCase.key, testCase.iv, testCase.input,
                    out, &moved),
              testCase.expected);
    EXPECT_EQ(moved, testCase.expectedMoved);
    // The buffer must keep its 0xEE fill, so a failing call writes no partial output.
    EXPECT_EQ(out, Data(testCase.capacity, 0xEE));
  }
}

TEST(CryptorTest, MovedCountIsOptional) {
  Data out(16);
  // nullptr for moved is accepted; the call still succeeds and only the count is skipped.
  EXPECT_EQ(crypt(CryptOperation::Encrypt, CryptAlgorithm::DES, CryptOption::ECBMode | CryptOption::PKCS7Padding,
                  fromHex("0123456789abcdef"), {}, bytesOfText("abc"), out, nullptr),
            CryptorStatus::Success);
}

struct Rc4Vector {
  const char* name;
  const char* key;
  // Where in the keystream the 16 expected bytes begin.
  std::size_t offset;
  const char* keystream;
};

// RFC 6229 keystream excerpts: the cipher of zero bytes is the keystream.
TEST(CryptorTest, Rc4Keystreams) {
  const Rc4Vector vectors[] = {
      {"40-bit at 0", "0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
      {"40-bit at 16", "0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
      {"40-bit at 240", "0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
      {"40-bit at 256", "0102030405", 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
      {"128-bit at 0", "0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
      {"128-bit at 16", "0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
  };
  for (const auto& vector : vectors) {
    SCOPED_TRACE(vector.name);
    // The zeros run from the start to offset + 16 because the keystream can't be entered midway;
    // bytes before offset are produced and then ignored.
    const Data zeros(vector.offset + 16, 0);
    const auto result =
        runCrypt(CryptOperation::Encrypt, CryptAlgorithm::RC4, 0, fromHex(vector.key), {}, zeros, zeros.size());
    ASSERT_EQ(result.status, CryptorStatus::Success);
    EXPECT_EQ(Data(result.bytes.begin() + static_cast<long>(vector.offset), result.bytes.end()),
              fromHex(vector.keystream));
  }
}

TEST(CryptorTest, Rc4IsItsOwnInverseWithAFreshKeystreamPerCall) {
  const Data key = bytesOfText("7e05c2b9d14f83a6b2d960e1f5c7a384");
  const Data plain = bytesOfText("[{\"et\":2}]");
  // Two calls with the same key give the same output, so no keystream position carries over
  // between calls; decrypting with that key restores the input.
  const auto once = runCrypt(CryptOperation::Encrypt, CryptAlgorithm::RC4, 0, key, {}, plain, plain.size());
  const auto again = runCrypt(CryptOperation::Encrypt, CryptAlgorithm::RC4, 0, key, {}, plain, plain.size());
  EXPECT_EQ(once.bytes, again.bytes);
  const auto back = runCrypt(CryptOperation::Decrypt, CryptAlgorithm::RC4, 0, key, {}, once.bytes, plain.size());
  EXPECT_EQ(back.bytes, plain);
}

}  // namespace
}  // namespace talvenor::platform
