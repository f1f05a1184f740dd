/*
 * Checks printf-style formatting of Value arguments, both from a vector through formatValues and
 * from plain C++ arguments through the variadic format, and the lenient number reading applied to
 * formatted text. The conversion table pins down behaviour beyond printf: %@ prints any Value,
 * missing arguments read as nil or 0, unknown or incomplete conversions are copied through as
 * text, %n writes nothing, and %d keeps only 32 bits. A huge width is capped rather than
 * allocated. The lenient readers take leading digits, ignore the rest, clamp on overflow and give
 * 0 for text without a number.
 */
#include "platform/foundation/format.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/foundation/lenient_number.h"

namespace talvenor::platform {
namespace {

// One row: the format, its arguments in order, and the exact expected output.
struct FormatCase {
  const char* name;
  const char* format;
  std::vector<Value> args;
  const char* expected;
};

TEST(FormatTest, ConversionsTable) {
  // Integer conversions truncate to the length modifier: 4294967297 is 2^32 + 1, so %d keeps the
  // low 32 bits, giving 1, while %ld keeps all 64; %u of -1 wraps to 4294967295. %.0f rounds an
  // exact half to even, so 2.5 gives 2 and 3.5 gives 4, and 1.005 is stored just below 1.005, so
  // %.2f gives 1.00.
  const FormatCase cases[] = {
      {"object of nil", "id=%@", {Value()}, "id=(null)"},
      {"object of null", "%@", {Value::null()}, "<null>"},
      {"object of yes", "%@", {Value(true)}, "1"},
      {"object of no", "%@", {Value(false)}, "0"},
      {"object of float", "%@", {Value(0.1f)}, "0.1"},
      {"object of double", "%@", {Value(0.1)}, "0.1"},
      {"object of whole double", "%@", {Value(2.0)}, "2"},
      {"object of string", "[%@]", {Value("abc")}, "[abc]"},
      {"object of integer", "%@", {Value(42)}, "42"},
      {"two objects", "%@/%@", {Value("a"), Value(7)}, "a/7"},
      {"object padded", "%5@|%-5@|", {Value("ab"), Value("cd")}, "   ab|cd   |"},
      {"round trip double", "%.17g", {Value(0.1)}, "0.10000000000000001"},
      {"hex byte upper", "%02X", {Value(10)}, "0A"},
      {"hex byte lower", "%02x", {Value(255)}, "ff"},
      {"hex plain", "%x", {Value(48879)}, "beef"},
      {"hex padded 8", "Pim%08X", {Value(0xABCu)}, "Pim00000ABC"},
      {"hex wide", "%040x", {Value(1)}, "0000000000000000000000000000000000000001"},
      {"star width and precision", "[%*.*s]", {Value(6), Value(3), Value("abcdef")}, "[   abc]"},
      {"negative star width aligns left", "[%*s]", {Value(-4), Value("ab")}, "[ab  ]"},
      {"percent", "100%%", {}, "100%"},
      {"signed", "%d %i", {Value(-5), Value(7)}, "-5 7"},
      {"int keeps 32 bits", "%d", {Value(4294967297LL)}, "1"},
      {"long keeps 64 bits", "%ld", {Value(4294967297LL)}, "4294967297"},
      {"long long", "%lld", {Value(-9000000000LL)}, "-9000000000"},
      {"unsigned", "%u", {Value(-1)}, "4294967295"},
      {"unsigned long", "%lu", {Value(42UL)}, "42"},
      {"unsigned long long max", "%llu", {Value(18446744073709551615ULL)}, "18446744073709551615"},
      {"zero padded", "%04d-%.2d", {Value(7), Value(3)}, "0007-03"},
      {"double to int truncates", "%d", {Value(3.99)}, "3"},
      {"boolean as int", "%d", {Value(true)}, "1"},
      {"fixed", "%f", {Value(0.25)}, "0.250000"},
      {"two places", "%.2f", {Value(1.005)}, "1.00"},
      {"no places rounds", "%.0f|%0.f|%.f", {Value(2.5), Value(3.5), Value(7.6)}, "2|4|8"},
      {"general one digit", "%0.1g", {Value(0.9)}, "0.9"},
      {"float argument", "%f", {Value(0.5f)}, "0.500000"},
      {"character", "%c%c", {Value('O'), Value('K')}, "OK"},
      {"character code", "%C", {Value(0x4E2D)}, "\xE4\xB8\xAD"},
      {"C string", "<%s>", {Value("text")}, "<text>"},
      {"C string of nil", "%s", {Value()}, "(null)"},
      {"C string precision never splits a character", "%.2s", {Value("\xC3\xA9t\xC3\xA9")}, "\xC3\xA9"},
      {"string read as integer", "%d", {Value("12abc")}, "12"},
      {"missing argument", "%@ %d", {}, "(null) 0"},
      {"unknown conversion kept", "%k!", {}, "%k!"},
      {"count conversion never writes", "a%nb", {Value(1)}, "a%nb"},
      {"dangling percent kept", "50%", {}, "50%"},
      {"dangling length kept", "x%l", {}, "x%l"},
      {"precision on an integer", "%.1d", {Value(5)}, "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(formatValues(c.format, c.args), c.expected);
  }
}

TEST(FormatTest, VariadicFormConvertsCppArguments) {
  std::optional<std::string> missing;
  std::optional<std::string> present = "x";
  // Empty optionals and nullptr both print as (null).
  EXPECT_EQ(format("%@ %@ %@", missing, present, nullptr), "(null) x (null)");
  // 1.25 is an exact tie, so %.1f rounds it to even, giving 1.2.
  EXPECT_EQ(format("%@ %d %s %.1f %lu", std::string("a"), 3, "c", 1.25, std::size_t{9}), "a 3 c 1.2 9");
  EXPECT_EQ(format("plain"), "plain");
}

TEST(FormatTest, HugeWidthDoesNotExhaustMemory) {
  std::string out = formatValues("%999999999999d", std::vector<Value>{Value(1)});
  // The output stays under 70000 bytes, yet the value is still printed last, right-aligned.
  EXPECT_LE(out.size(), 70000u);
  EXPECT_EQ(out.back(), '1');
}

// The platform's lenient number reading, as applied to "%@"-formatted reply
// fields.
TEST(LenientNumberTest, ReadingTable) {
  struct Case {
    const char* text;
    long long integer;
    double real;
  };
  // Each text is read both as an integer and as a real: "1.5" gives 1 and 1.5, "1e3" gives 1 and
  // 1000, and "0x1A" stops at the x, giving 0 for both. An integer too large for long long clamps
  // to its maximum.
  const Case cases[] = {
      {" 12abc", 12, 12},   {"1.5", 1, 1.5},          {"abc", 0, 0},
      {"-0", 0, -0.0},      {"", 0, 0},               {"  -42", -42, -42},
      {"+7", 7, 7},         {"1e3", 1, 1000},         {"\t\n 9", 9, 9},
      {"--1", 0, 0},        {"0x1A", 0, 0},           {"99999999999999999999", 9223372036854775807LL, 1e20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lenientLongLong(c.text), c.integer);
    EXPECT_DOUBLE_EQ(lenientDouble(c.text), c.real);
    // Value's integerValue follows the same rule as lenientLongLong.
    EXPECT_EQ(Value(c.text).integerValue(), static_cast<long>(c.integer));
  }
  // lenientInt clamps to the 32-bit maximum.
  EXPECT_EQ(lenientInt("99999999999"), 2147483647);
  // The %@ text of an integer reads back as that integer.
  EXPECT_EQ(Value(formatValues("%@", std::vector<Value>{Value(1)})).intValue(), 1);
}

}  // namespace
}  // namespace talvenor::platform
