/*
 * Checks conversion between UTF-8 strings and byte Data in several encodings, and the lookup of
 * encodings by IANA charset name and by number. Round-trip cases encode with dataUsingEncoding,
 * compare the bytes, then decode with stringWithData and expect the original text back. The strict
 * table shows which inputs decode or encode to nothing, and how the lossy flag stands in for
 * characters an encoding cannot hold.
 */
#include "platform/foundation/charset.h"

#include <gtest/gtest.h>

namespace talvenor::platform {
namespace {

// Copies the bytes into a std::string so EXPECT_EQ can compare them with string literals and print
// a readable difference.
std::string bytesOf(const Data& data) { return std::string(data.begin(), data.end()); }

TEST(CharsetTest, RoundTripTable) {
  struct Case {
    const char* name;
    Encoding encoding;
    const char* text;
    std::string bytes;
  };
  // The text column is UTF-8 and the bytes column is the expected output. The UTF-16 rows hold
  // zero bytes and are built with an explicit length of 4, since a plain literal would end at the
  // first zero. Encoding::Unicode writes the mark FF FE and then little-endian units, so "A"
  // becomes 41 00.
  const Case cases[] = {
      {"UTF-8 Chinese", Encoding::UTF8, "\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87"},
      {"ASCII", Encoding::ASCII, "plain text", "plain text"},
      {"Latin-1", Encoding::ISOLatin1, "caf\xC3\xA9", "caf\xE9"},
      {"GB 18030 Chinese", Encoding::GB18030, "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},
      {"GB 18030 outside the BMP", Encoding::GB18030, "\xF0\x9F\x98\x80", "\x94\x39\xFC\x36"},
      {"GBK", Encoding::GBK, "\xE4\xB8\xAD", "\xD6\xD0"},
      {"UTF-16 big-endian", Encoding::UTF16BigEndian, "A\xE4\xB8\xAD", std::string("\x00" "A" "\x4E\x2D", 4)},
      {"UTF-16 with byte-order mark", Encoding::Unicode, "A", std::string("\xFF\xFE" "A" "\x00", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = dataUsingEncoding(c.text, c.encoding);
    ASSERT_TRUE(data);
    EXPECT_EQ(bytesOf(*data), c.bytes);
    EXPECT_EQ(stringWithData(*data, c.encoding), c.text);
  }
}

TEST(CharsetTest, StrictAndLossyTable) {
  // Strict UTF-8 decoding rejects a stray byte, a cut-off sequence, an overlong form and an
  // encoded surrogate instead of replacing them.
  EXPECT_EQ(stringWithBytes("ok\xFF", Encoding::UTF8), std::nullopt);
  EXPECT_EQ(stringWithBytes("\xE4\xB8", Encoding::UTF8), std::nullopt);
  EXPECT_EQ(stringWithBytes("\xC0\xAF", Encoding::UTF8), std::nullopt);  // overlong
  EXPECT_EQ(stringWithBytes("\xED\xA0\x80", Encoding::UTF8), std::nullopt);  // surrogate
  EXPECT_EQ(stringWithBytes("caf\xE9", Encoding::ASCII), std::nullopt);
  // The single Latin-1 byte E9 widens into two UTF-8 bytes.
  EXPECT_EQ(stringWithBytes("caf\xE9", Encoding::ISOLatin1), "caf\xC3\xA9");
  EXPECT_EQ(stringWithBytes("\xD6", Encoding::GB18030), std::nullopt);  // truncated pair
  // Empty input decodes to an empty string, not to nothing, while a lone lead byte above fails.
  EXPECT_EQ(stringWithBytes("", Encoding::GB18030), "");
  // Encoding::Unicode reads the byte-order mark to choose the byte order, so both orders give "A"
  // and the mark is dropped.
  EXPECT_EQ(stringWithBytes(std::string("\xFE\xFF\x00" "A", 4), Encoding::Unicode), "A");
  EXPECT_EQ(stringWithBytes(std::string("\xFF\xFE" "A\x00", 4), Encoding::Unicode), "A");
  // A high surrogate with no low half after it fails.
  EXPECT_EQ(stringWithBytes(std::string("\xD8\x00", 2), Encoding::UTF16BigEndian), std::nullopt);

  EXPECT_EQ(dataUsingEncoding("caf\xC3\xA9", Encoding::ASCII), std::nullopt);
  // With the lossy flag each character that cannot be encoded becomes a single '?': the two bytes
  // C3 A9 give one '?', and below the three bytes E4 B8 AD give one '?'.
  EXPECT_EQ(bytesOf(*dataUsingEncoding("caf\xC3\xA9", Encoding::ASCII, true)), "caf?");
  EXPECT_EQ(dataUsingEncoding("\xE4\xB8\xAD", Encoding::ISOLatin1), std::nullopt);
  EXPECT_EQ(bytesOf(*dataUsingEncoding("a\xE4\xB8\xAD", Encoding::ISOLatin1, true)), "a?");
}

TEST(CharsetTest, IanaNamesTable) {
  struct Case {
    Encoding encoding;
    const char* name;
  };
  // Canonical names are lower case and must map both ways.
  const Case cases[] = {
      {Encoding::UTF8, "utf-8"},           {Encoding::ISOLatin1, "iso-8859-1"}, {Encoding::GB18030, "gb18030"},
      {Encoding::ASCII, "us-ascii"},       {Encoding::Unicode, "utf-16"},       {Encoding::UTF16LittleEndian, "utf-16le"},
      {Encoding::WindowsCP1252, "windows-1252"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ianaCharsetName(c.encoding), c.name);
    EXPECT_EQ(encodingForIanaCharsetName(c.name), c.encoding);
  }
  struct Alias {
    const char* name;
    std::optional<Encoding> encoding;
  };
  // Name lookup ignores case and accepts other spellings; unknown and empty names give nothing.
  const Alias aliases[] = {
      {"UTF-8", Encoding::UTF8},         {"utf8", Encoding::UTF8},          {"Latin1", Encoding::ISOLatin1},
      {"ISO_8859-1", Encoding::ISOLatin1}, {"GB18030", Encoding::GB18030},  {"ascii", Encoding::ASCII},
      {"cp936", Encoding::GBK},          {"no-such-charset", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& a : aliases) {
    SCOPED_TRACE(a.name);
    EXPECT_EQ(encodingForIanaCharsetName(a.name), a.encoding);
  }
  EXPECT_EQ(encodingFromNumber(4), Encoding::UTF8);
  EXPECT_EQ(encodingFromNumber(0x80000632), Encoding::GB18030);
  // An unknown number gives nothing rather than a default.
  EXPECT_EQ(encodingFromNumber(99999), std::nullopt);
}

}  // namespace
}  // namespace talvenor::platform
