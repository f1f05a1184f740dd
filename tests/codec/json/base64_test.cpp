// Base64 encoding with and without line wrapping, and the forgiving decoder.
#include "codec/json/base64.h"

#include <gtest/gtest.h>

namespace talvenor {
namespace {

using platform::Data;

// Copies the text's bytes unchanged and without a terminator, so the expected decodings below
// compare byte for byte.
Data bytes(std::string_view text) {
  return Data(text.begin(), text.end());
}

TEST(Base64Test, Encoding) {
  struct Case {
    const char* name;
    Data input;
    unsigned width;
    std::optional<std::string> expected;
  };
  // 48 zero bytes are 16 groups of three, which encode to exactly 64 'A's, so this is one full
  // line at width 64.
  const std::string line64 = std::string(64, 'A');
  // A full last line still ends in CRLF. Widths below 4 give no wrapping, and other widths fall to
  // a multiple of 4: 60 bytes make 80 characters, and width 70 breaks them after 68. Empty input
  // gives no string at all, not "". 20 bytes are six groups plus two left over, so 24 + 4 = 28
  // characters with one '='.
  const Case cases[] = {
      {"three bytes", bytes("abc"), 0, "YWJj"},
      {"two bytes", bytes("ab"), 0, "YWI="},
      {"one byte", bytes("a"), 0, "YQ=="},
      {"empty", {}, 0, std::nullopt},
      {"48 bytes at width 64", Data(48, 0), 64, line64 + "\r\n"},
      {"49 bytes at width 64", Data(49, 0), 64, line64 + "\r\nAA=="},
      {"width 1 does not wrap", Data(60, 0), 1, std::string(80, 'A')},
      {"width 3 does not wrap", Data(60, 0), 3, std::string(80, 'A')},
      {"width 70 wraps at 68", Data(60, 0), 70, std::string(68, 'A') + "\r\n" + std::string(12, 'A')},
      {"20-byte digest", Data(20, 0xFF), 0, "//////////////////////////8="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(base64EncodedStringWithWrapWidth(c.input, c.width), c.expected);
  }
  EXPECT_EQ(base64EncodedString(bytes("abc")), "YWJj");
  EXPECT_EQ(base64EncodedString(std::string_view("中")), "5Lit");
  // Each 4-character group fills a line at width 4, so both lines, the last included, end in CRLF.
  EXPECT_EQ(base64EncodedStringWithWrapWidth(std::string_view("abcabc"), 4), "YWJj\r\nYWJj\r\n");
}

TEST(Base64Test, Decoding) {
  struct Case {
    const char* name;
    const char* input;
    std::optional<Data> expected;
  };
  // Characters outside the alphabet are skipped rather than rejected. A lone character carries
  // only 6 bits and yields no byte, so it decodes like empty input to nullopt.
  const Case cases[] = {
      {"plain", "YWJj", bytes("abc")},
      {"padding", "YWI=", bytes("ab")},
      {"line breaks and blanks", "YW\r\nJ j", bytes("abc")},
      {"padding does not end decoding", "YWJj==YWJj", bytes("abcabc")},
      {"url-safe characters are skipped", "YW-J_j", bytes("abc")},
      // The UTF-8 bytes of these would name "C" and "d" and "8" by their
      // low seven bits.
      {"characters outside ASCII are skipped", "YW\u00e9J\u4e2dj", bytes("abc")},
      {"only characters outside ASCII", "\u00e9\u00e9\u00e9\u00e9", std::nullopt},
      {"two left-over values give one byte", "YQ", bytes("a")},
      {"empty", "", std::nullopt},
      {"padding only", "====", std::nullopt},
      {"single character", "Y", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dataWithBase64EncodedString(c.input), c.expected);
    // Both decoder names must give the same result on every case.
    EXPECT_EQ(base64DecodedData(c.input), c.expected);
  }
  EXPECT_EQ(stringWithBase64EncodedString("5Lit"), "中");
  EXPECT_EQ(base64DecodedString("YWJj"), "abc");
  EXPECT_EQ(stringWithBase64EncodedString("/w=="), std::nullopt);  // 0xFF is no UTF-8
  // Empty text yields no bytes, and then no string.
  EXPECT_EQ(stringWithBase64EncodedString(""), std::nullopt);
}

TEST(Base64Test, RoundTripsEveryLength) {
  // Lengths start at 1 because empty input encodes to nullopt. Lengths up to 199 cover every
  // remainder modulo 3, with line breaks both inside the text and at its end.
  for (std::size_t n = 1; n < 200; ++n) {
    Data data(n);
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i * 37 + n);
    for (unsigned width : {0u, 4u, 64u, 76u}) {
      auto text = base64EncodedStringWithWrapWidth(data, width);
      ASSERT_TRUE(text);
      EXPECT_EQ(dataWithBase64EncodedString(*text), data) << n << " " << width;
    }
  }
}

}  // namespace
}  // namespace talvenor
