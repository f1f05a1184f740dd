// The strict decoder: values and their kinds, the failure messages with
// their byte index and line number, the parse options, and the decoder's
// exceptions.
#include "codec/json/json_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "codec/json/jc_array.h"
#include "codec/json/jc_dictionary.h"
#include "platform/foundation/collections.h"
#include "value_printer.h"

namespace talvenor {
namespace {

using platform::ErrorRef;
using platform::Number;
using platform::Value;

// Exercises the strict JSON decoder. decode() builds a fresh JSONDecoder for each call in the
// table-driven cases, while later tests keep one decoder across several parses to check that what
// it carries between documents, such as shared keys, long-string stores and its cache, never
// changes a result. Failures are checked for message, domain, code and the byte index and line
// number stored in userInfo. Successes are checked for number kinds, correctly rounded doubles,
// string escapes and UTF-8, and mutability. Then come the parse options, the nesting limit, the
// exceptions raised for programming errors, and IZJSONDecoder with its own names.
Value decode(std::string_view text, ErrorRef* error = nullptr, unsigned options = JCParseStrict) {
  JSONDecoder decoder(options);
  return decoder.objectWithUTF8String(text.data(), text.size(), error);
}

// atIndex is the byte offset reported in the error and lineNumber counts from 1. The message is
// compared word for word.
struct FailureCase {
  const char* name;
  std::string input;
  std::string message;
  unsigned long long atIndex;
  unsigned long long lineNumber;
};

TEST(JSONDecoderTest, FailuresCarryMessageIndexAndLine) {
  // The index depends on the kind of failure. A byte that starts no token is reported at its own
  // offset: '@' in the third-line row is at 8. A valid token in the wrong place is reported just
  // past it: ']' in "[1,]" is at 3 and is reported as 4. A number that is malformed or out of
  // range is reported at the end of what was read: "[1e400]" gives 6. A bad string is reported at
  // its opening quote, 1. Running out of input is reported at the length: "[1," gives 3.
  const FailureCase cases[] = {
      {"empty input", "", "Reached the end of the buffer.", 0, 1},
      {"blanks only", "   ",
       "Unexpected token, wanted '{', '}', '[', ']', ',', ':', 'true', 'false', 'null', '\"STRING\"', 'NUMBER'.", 3, 1},
      {"top-level number", "12 ", "Expected either '[' or '{'.", 2, 1},
      {"top-level string", "\"a\" ", "Expected either '[' or '{'.", 3, 1},
      {"top-level literal", "true ", "Expected either '[' or '{'.", 4, 1},
      {"comma before bracket", "[1,]", "Unexpected ']'.", 4, 1},
      {"two numbers", "[1 2]", "Unexpected value.", 4, 1},
      {"leading zero then digit", "[01]", "Unexpected value.", 3, 1},
      {"colon after element", "[1:2]", "Expected a comma or a ']', not ':'", 3, 1},
      {"number as key", "{1:2}", "Expected a \"STRING\" or a '}', not '1'", 2, 1},
      {"key without colon", "{\"a\" 1}", "Expected ':'.", 6, 1},
      {"key then comma", "{\"a\",1}", "Expected ':'.", 5, 1},
      {"minus without digits", "[-]", "Invalid number.", 2, 1},
      {"point without digits", "[1.]", "Invalid number.", 3, 1},
      {"exponent without digits", "[1e]", "Invalid number.", 3, 1},
      {"exponent sign without digits", "[1e+]", "Invalid number.", 4, 1},
      {"point at value start", "[.5]",
       "Unexpected token, wanted '{', '}', '[', ']', ',', ':', 'true', 'false', 'null', '\"STRING\"', 'NUMBER'.", 1, 1},
      {"unsigned past 2^64", "[18446744073709551616]",
       "The value '18446744073709551616' exceeded the maximum value that could be represented: 18446744073709551615.",
       21, 1},
      {"signed below -2^63", "[-9223372036854775809]",
       "The value '-9223372036854775809' exceeded the minimum value that could be represented: -9223372036854775808.",
       21, 1},
      {"double overflow", "[1e400]", "The value '1e400' could not be represented as a 'double' due to overflow.", 6, 1},
      {"double underflow", "[1e-400]", "The value '1e-400' could not be represented as a 'double' due to underflow.", 7,
       1},
      {"raw tab in string", "[\"a\tb\"]", "Invalid character < 0x20 found in string: 0x09.", 1, 1},
      {"raw tab after escape", "[\"\\na\tb\"]", "Invalid character < 0x20 found in string: 0x09.", 1, 1},
      {"unterminated string", "[\"abc", "Invalid string.", 1, 1},
      {"bad escape letter", "[\"\\q\"]", "Invalid escape sequence found in \"\" string.", 1, 1},
      {"bad hex digit", "[\"\\u12x4\"]",
       "Unexpected character found in \\u Unicode escape sequence.  Found 'x', expected [0-9a-fA-F].", 1, 1},
      {"lone high surrogate", "[\"\\uD800\"]",
       "Required a second \\u Unicode escape sequence following a surrogate \\u Unicode escape sequence.", 1, 1},
      {"high then non-low", "[\"\\uD800\\u0041\"]", "Illegal \\u Unicode escape sequence.", 1, 1},
      {"lone low surrogate", "[\"\\uDC00\"]", "Illegal \\u Unicode escape sequence.", 1, 1},
      {"escaped zero", "[\"\\u0000\"]", "Illegal \\u Unicode escape sequence.", 1, 1},
      {"escaped noncharacter", "[\"\\uFFFE\"]", "Illegal \\u Unicode escape sequence.", 1, 1},
      {"illegal UTF-8", "[\"a\xff\"]", "Illegal UTF8 sequence found in \"\" string.", 1, 1},
      {"cut-off UTF-8", "[\"\xe4\xb8", "End of buffer reached while parsing UTF8 in \"\" string.", 1, 1},
      {"trailing text", "{} x",
       "A valid JSON object was parsed but there were additional non-white-space characters remaining.", 3, 1},
      {"literal at end of input", "[true",
       "Unexpected token, wanted '{', '}', '[', ']', ',', ':', 'true', 'false', 'null', '\"STRING\"', 'NUMBER'.", 1, 1},
      {"unclosed array", "[1,", "Reached the end of the buffer.", 3, 1},
      {"error on third line", "[1,\n2,\r\n@]",
       "Unexpected token, wanted '{', '}', '[', ']', ',', ':', 'true', 'false', 'null', '\"STRING\"', 'NUMBER'.", 8, 3},
      {"CR alone is a break", "[\r\r?]",
       "Unexpected token, wanted '{', '}', '[', ']', ',', ':', 'true', 'false', 'null', '\"STRING\"', 'NUMBER'.", 3, 3},
      {"form feed is no white space", "[\f]",
       "Unexpected token, wanted '{', '}', '[', ']', ',', ':', 'true', 'false', 'null', '\"STRING\"', 'NUMBER'.", 1, 1},
      {"comment in strict mode", "[1]//x",
       "A valid JSON object was parsed but there were additional non-white-space characters remaining.", 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorRef error;
    EXPECT_TRUE(decode(c.input, &error).isAbsent());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "JCErrorDomain");
    EXPECT_EQ(error->code(), -1);
    EXPECT_EQ(error->localizedDescription(), c.message);
    // The index and line are stored as unsigned numbers, so they are compared against unsigned
    // values.
    EXPECT_EQ(error->userInfo()->objectForKey("JCAtIndexKey"), Value(c.atIndex));
    EXPECT_EQ(error->userInfo()->objectForKey("JCLineNumberKey"), Value(c.lineNumber));
  }
}

// Integers that fit in a signed 64-bit value become LongLong. Those from 2^63 up to 2^64-1 become
// ULongLong. Anything with a point or an exponent becomes Double, and so does "-0", so that its
// sign survives.
TEST(JSONDecoderTest, NumbersKeepTheirKinds) {
  struct NumberCase {
    const char* text;
    Number::Kind kind;
    Value expected;
  };
  // "1e-310" is below the smallest normal double but is kept as a subnormal value, whereas
  // "1e-400" fails with the underflow message.
  const NumberCase cases[] = {
      {"0", Number::Kind::LongLong, Value(0LL)},
      {"-1", Number::Kind::LongLong, Value(-1LL)},
      {"1.0", Number::Kind::Double, Value(1.0)},
      {"-0", Number::Kind::Double, Value(-0.0)},
      {"9223372036854775807", Number::Kind::LongLong, Value(9223372036854775807LL)},
      {"9223372036854775808", Number::Kind::ULongLong, Value(9223372036854775808ULL)},
      {"18446744073709551615", Number::Kind::ULongLong, Value(18446744073709551615ULL)},
      {"-9223372036854775808", Number::Kind::LongLong, Value(-9223372036854775807LL - 1)},
      {"1E2", Number::Kind::Double, Value(100.0)},
      {"2.5e-1", Number::Kind::Double, Value(0.25)},
      {"1e-310", Number::Kind::Double, Value(1e-310)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Each number is wrapped in brackets, because in strict mode the top level must be an array or
    // an object.
    const std::string text = std::string("[") + c.text + "]";
    Value v = decode(text);
    ASSERT_TRUE(v.isArray());
    const Value& n = v.asArray()->objectAtIndex(0);
    ASSERT_TRUE(n.isNumber());
    EXPECT_EQ(n.asNumber()->kind(), c.kind);
    EXPECT_EQ(n, c.expected);
  }
  Value minusZero = decode("[-0]").asArray()->objectAtIndex(0);
  EXPECT_TRUE(std::signbit(minusZero.asNumber()->doubleValue()));
}

TEST(JSONDecoderTest, DecimalsReadAsTheNearestDouble) {
  // Each decimal must give the double the C library's correctly rounded
  // conversion gives, bit for bit, whichever way the decoder computes it:
  // short decimals near the limits of exact arithmetic (2^53 digits,
  // powers of ten up to 10^22) as well as long and extreme ones.
  std::vector<std::string> texts = {
      "0.1", "0.3", "-0.0", "-0.5e0", "6.90", "3.14159", "1e22", "1e23", "-1e-22", "1.5e-23", "4.35e22", "1E+2",
      "1e-0", "0.30000000000000004", "9007199254740992.0", "9007199254740993.0", "9007199254740993e-22",
      "9007199254740991e22", "123456789012345678901234567890e-10", "0.000000000000000000001",
      "1.7976931348623157e308", "2.2250738585072014e-308", "5e-324",
      "1.00000000000000011102230246251565404236316680908203125", "7.2057594037927933e16", "999999999999999999.5",
      "18446744073709551615.0", "0.9999999999999999999"};
  // Generated cases cross seven mantissas with exponents from -25 to 25, once as integers and once
  // negative with a .25 fraction. The two largest mantissas are 2^52+1 and 2^53-1.
  for (long digits : {1L, 7L, 69L, 1234L, 99999L, 4503599627370497L, 9007199254740991L})
    for (int exponent = -25; exponent <= 25; ++exponent) {
      texts.push_back(std::to_string(digits) + "e" + std::to_string(exponent));
      texts.push_back("-" + std::to_string(digits) + ".25e" + std::to_string(exponent));
    }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const Value v = decode("[" + text + "]");
    ASSERT_TRUE(v.isArray());
    const Number* n = v.asArray()->objectAtIndex(0).asNumber();
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->kind(), Number::Kind::Double);
    // strtod gives the reference value. Comparing the bytes with memcmp tells -0.0 from 0.0 and
    // checks every bit, which comparing the doubles with == would not do.
    const double expected = std::strtod(text.c_str(), nullptr);
    const double got = n->doubleValue();
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << got << " instead of " << expected;
  }
}

TEST(JSONDecoderTest, StringsAndLiterals) {
  // The escaped slash decodes to '/'. The escaped and literal é must decode equal, and the
  // surrogate pair must become one four-byte UTF-8 character.
  Value v = decode(R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e9", "é", "\uD83D\uDE00", "", true, false, null])");
  ASSERT_TRUE(v.isArray());
  auto a = v.asArray();
  ASSERT_EQ(a->count(), 8u);
  EXPECT_EQ(a->objectAtIndex(0), Value("a\"b\\c/d\b\f\n\r\t"));
  EXPECT_EQ(a->objectAtIndex(1), Value("\xc3\xa9"));
  EXPECT_EQ(a->objectAtIndex(2), a->objectAtIndex(1));
  EXPECT_EQ(a->objectAtIndex(3), Value("\xf0\x9f\x98\x80"));
  EXPECT_EQ(a->objectAtIndex(4), Value(""));
  // asBoolean gives a pointer-like result, so it is dereferenced only after isBoolean has been
  // checked.
  EXPECT_TRUE(a->objectAtIndex(5).isBoolean() && *a->objectAtIndex(5).asBoolean());
  EXPECT_TRUE(a->objectAtIndex(6).isBoolean() && !*a->objectAtIndex(6).asBoolean());
  EXPECT_TRUE(a->objectAtIndex(7).isNull());
}

TEST(JSONDecoderTest, StringScanningAtEveryOffset) {
  // The scanner reads strings in blocks; a byte that needs a look must be
  // found wherever it stands in a block.
  for (std::size_t at = 0; at < 40; ++at) {
    SCOPED_TRACE(at);
    const std::string before(at, 'a');
    const std::string chinese = "中文";
    // Chinese text after a plain run, then an escape after Chinese and a plain run: each must come
    // back unchanged at every offset.
    EXPECT_EQ(decode("[\"" + before + chinese + "\"]").asArray()->objectAtIndex(0), Value(before + chinese));
    EXPECT_EQ(decode("[\"" + chinese + before + "\\n\"]").asArray()->objectAtIndex(0), Value(chinese + before + "\n"));
    // One error object serves the three failing parses; each failure replaces it, so each message
    // check sees only the latest failure.
    ErrorRef error;
    EXPECT_TRUE(decode("[\"" + before + "\x01zzzzzzzzzzzzzzzzzzzz\"]", &error).isAbsent());
    EXPECT_EQ(error->localizedDescription(), "Invalid character < 0x20 found in string: 0x01.");
    EXPECT_TRUE(decode("[\"" + chinese + before + "\xff" + std::string(20, 'z') + "\"]", &error).isAbsent());
    EXPECT_EQ(error->localizedDescription(), "Illegal UTF8 sequence found in \"\" string.");
    // A three-byte sequence the decoder refuses must still be found when an escape and a second
    // plain run come before it.
    EXPECT_TRUE(decode("[\"" + before + "\\n" + before + "\xef\xbf\xbf" + "\"]", &error).isAbsent());
    EXPECT_EQ(error->localizedDescription(), "Illegal UTF8 sequence found in \"\" string.");
  }
}

TEST(JSONDecoderTest, CollectionsAreImmutableUnlessAskedFor) {
  JSONDecoder decoder;
  // The key "a" appears twice; only the second value, the object, is kept, so the dictionary has
  // two entries.
  const std::string text = R"({"a":[1],"a":{"b":2},"c":"d"})";
  Value v = decoder.objectWithUTF8String(text.data(), text.size());
  auto d = v.asDictionary();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->className(), "JCDictionary");
  EXPECT_FALSE(d->isMutable());
  EXPECT_EQ(d->count(), 2u);  // the later "a" wins
  ASSERT_TRUE(d->objectForKey("a").isDictionary());
  EXPECT_EQ(d->objectForKey("a").asDictionary()->objectForKey("b"), Value(2LL));

  // A mutable parse makes the top collection mutable and every nested collection too, as the
  // checks on "a" and on the inner array show.
  Value m = decoder.mutableObjectWithUTF8String(text.data(), text.size());
  auto md = m.asDictionary();
  ASSERT_TRUE(md);
  EXPECT_TRUE(md->isMutable());
  md->setObject(Value("e"), "f");
  EXPECT_EQ(md->count(), 3u);
  EXPECT_TRUE(md->objectForKey("a").asDictionary()->isMutable());

  Value arr = decoder.mutableObjectWithUTF8String("[[1]]", 5);
  EXPECT_EQ(arr.asArray()->className(), "JCArray");
  EXPECT_TRUE(arr.asArray()->objectAtIndex(0).asArray()->isMutable());
}

// Parsing the same text twice with one decoder, and again after clearCache, must give equal
// values, whatever the decoder kept from the earlier parse.
TEST(JSONDecoderTest, RepeatedParsesGiveEqualResults) {
  JSONDecoder decoder;
  const std::string text = R"([{"name":"张三","n":1,"x":1.5},{"name":"张三","n":1,"x":1.5}])";
  Value first = decoder.objectWithUTF8String(text.data(), text.size());
  Value second = decoder.objectWithUTF8String(text.data(), text.size());
  EXPECT_EQ(first, second);
  decoder.clearCache();
  EXPECT_EQ(decoder.objectWithUTF8String(text.data(), text.size()), first);
}

TEST(JSONDecoderTest, KeysOutliveEarlierDocumentsAndTheDecoder) {
  // The documents' dictionaries share their keys; a key met again in a
  // later parse must not refer to an earlier document's keys.
  const std::string text = R"([{"name":"a","n":1},{"name":"b","n":2}])";
  Value later;
  {
    JSONDecoder decoder;
    Value earlier = decoder.mutableObjectWithUTF8String(text.data(), text.size());
    later = decoder.mutableObjectWithUTF8String(text.data(), text.size());
    // The earlier document is dropped while the decoder still lives, and then the decoder itself
    // goes away; later must still read its own keys.
    earlier = Value();
  }
  auto record = later.asArray()->objectAtIndex(1).asDictionary();
  auto keys = record->allKeys();
  // The keys are sorted so that the comparison does not depend on their order in the dictionary.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"n", "name"}));
  EXPECT_EQ(record->objectForKey("name"), Value("b"));

  // Keys set after decoding sit beside the decoded ones.
  record->removeObjectForKey("name");
  record->setObject(Value("c"), "name");
  record->setObject(Value(3), "n");
  record->setObject(Value(true), "new");
  record->removeObjectForKey("new");
  record->setObject(Value(false), "new");
  EXPECT_EQ(Value(record), Value(platform::Dictionary::make({{"name", Value("c")}, {"n", Value(3)}, {"new", Value(false)}})));
}

TEST(JSONDecoderTest, LongStringsOutliveTheDocumentAndTheDecoder) {
  // Strings too long for the small-string buffer share one store per
  // document; a string taken out must stay whole once the document, the
  // decoder and every other string of the store are gone.
  const std::string text =
      R"({"plain":"a string of more than fifteen bytes","escaped":"http:\/\/example.com\/bank\/1.zip",)"
      R"("chinese":"本题库收录会计从业资格历年真题","mixed":"共50题\n支持离线练习 \u00e9\uD83D\uDE00"})";
  Value plain, escaped, chinese, mixed;
  {
    JSONDecoder decoder;
    Value document = decoder.objectWithUTF8String(text.data(), text.size());
    auto record = document.asDictionary();
    ASSERT_TRUE(record);
    plain = record->objectForKey("plain");
    escaped = record->objectForKey("escaped");
    chinese = record->objectForKey("chinese");
    mixed = record->objectForKey("mixed");
    // Read once while the document lives: the string form is kept.
    EXPECT_EQ(*plain.asString(), "a string of more than fifteen bytes");
  }
  EXPECT_EQ(*plain.asString(), "a string of more than fifteen bytes");
  // The escaped slashes are decoded, so the stored text has plain slashes even when it is read as
  // a view after the decoder is gone.
  EXPECT_EQ(*escaped.asStringView(), "http://example.com/bank/1.zip");
  EXPECT_EQ(*chinese.asString(), "本题库收录会计从业资格历年真题");
  EXPECT_EQ(mixed, Value("共50题\n支持离线练习 \xc3\xa9\xf0\x9f\x98\x80"));
}

TEST(JSONDecoderTest, ObjectsOfChangingShapeKeepTheirOwnKeys) {
  // Objects at one depth usually repeat the keys of the one before; those
  // that do not must still get exactly their own keys, in any document.
  using platform::Dictionary;
  struct Case {
    const char* name;
    std::string text;
    Value expected;
  };
  // Longer than fifteen bytes, so it is stored outside the small-string buffer.
  const std::string longKey = "a key longer than fifteen bytes";
  const Case cases[] = {
      {"same shape", R"([{"a":1,"b":2},{"a":3,"b":4}])",
       Value(platform::Array::make({Value(Dictionary::make({{"a", Value(1)}, {"b", Value(2)}})),
                                    Value(Dictionary::make({{"a", Value(3)}, {"b", Value(4)}}))}))},
      {"keys swapped", R"([{"a":1,"b":2},{"b":3,"a":4}])",
       Value(platform::Array::make({Value(Dictionary::make({{"a", Value(1)}, {"b", Value(2)}})),
                                    Value(Dictionary::make({{"b", Value(3)}, {"a", Value(4)}}))}))},
      {"fewer, more, longer and shorter keys", R"([{"ab":1,"b":2},{"a":3},{"abc":4,"b":5,"c":6},{"ab":7,"b":8}])",
       Value(platform::Array::make({Value(Dictionary::make({{"ab", Value(1)}, {"b", Value(2)}})),
                                    Value(Dictionary::make({{"a", Value(3)}})),
                                    Value(Dictionary::make({{"abc", Value(4)}, {"b", Value(5)}, {"c", Value(6)}})),
                                    Value(Dictionary::make({{"ab", Value(7)}, {"b", Value(8)}}))}))},
      {"repeated key, the later wins", R"([{"a":1,"b":2},{"a":3,"a":4}])",
       Value(platform::Array::make({Value(Dictionary::make({{"a", Value(1)}, {"b", Value(2)}})),
                                    Value(Dictionary::make({{"a", Value(4)}}))}))},
      {"escaped keys", R"([{"a\\b":1,"a\u0062":2},{"a\b":3,"ab":4},{"a\\b":5,"a\u0062":6}])",
       Value(platform::Array::make({Value(Dictionary::make({{"a\\b", Value(1)}, {"ab", Value(2)}})),
                                    Value(Dictionary::make({{"a\b", Value(3)}, {"ab", Value(4)}})),
                                    Value(Dictionary::make({{"a\\b", Value(5)}, {"ab", Value(6)}}))}))},
      {"a key and its prefix", R"([{"a":1},{"ab":2},{"a":3},{"a" :4}])",
       Value(platform::Array::make({Value(Dictionary::make({{"a", Value(1)}})),
                                    Value(Dictionary::make({{"ab", Value(2)}})),
                                    Value(Dictionary::make({{"a", Value(3)}})),
                                    Value(Dictionary::make({{"a", Value(4)}}))}))},
      {"long keys and nesting",
       "[{\"" + longKey + "\":{\"a\":1}},{\"" + longKey + "\":{\"b\":2}},{\"x\":{\"" + longKey + "\":3}}]",
       Value(platform::Array::make({Value(Dictionary::make({{longKey, Value(Dictionary::make({{"a", Value(1)}}))}})),
                                    Value(Dictionary::make({{longKey, Value(Dictionary::make({{"b", Value(2)}}))}})),
                                    Value(Dictionary::make({{"x", Value(Dictionary::make({{longKey, Value(3)}}))}}))}))},
  };
  // One decoder for every case, each decoded twice: what it remembers
  // from one object or document must not leak into the next.
  JSONDecoder decoder;
  // Both rounds use the same decoder, so the second round starts with whatever the first round
  // left behind.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ErrorRef error;
      const Value decoded = decoder.objectWithUTF8String(c.text.data(), c.text.size(), &error);
      // The error is read only when the assertion fails, because the streamed message is evaluated
      // only in that case.
      ASSERT_TRUE(decoded.isArray()) << error->localizedDescription();
      EXPECT_EQ(decoded, c.expected);
      // Looking up each key from iteration must give the same value that iteration gave, so stored
      // keys and lookups agree.
      for (const Value& record : *decoded.asArray()) {
        const auto dictionary = record.asDictionary();
        dictionary->forEach([&](const std::string& key, const Value& object) {
          EXPECT_EQ(dictionary->objectForKey(key), object) << key;
        });
      }
    }
  }
}

TEST(JSONDecoderTest, ParseOptions) {
  ErrorRef error;
  // Comments count as white space and their line breaks are counted.
  Value v = decode("// head\n[1, /* two\n lines */ 2]", &error, JCParseAcceptComments);
  ASSERT_TRUE(v.isArray()) << error->localizedDescription();
  EXPECT_EQ(v.asArray()->count(), 2u);
  // A comment left open at the end of input fails.
  EXPECT_TRUE(decode("[1 /* open", &error, JCParseAcceptComments).isAbsent());

  // Unicode line breaks count lines only with their option.
  EXPECT_TRUE(decode("[\xe2\x80\xa8 @]", &error, JCParseUnicodeLineBreaks).isAbsent());
  EXPECT_EQ(error->userInfo()->objectForKey("JCLineNumberKey"), Value(2ULL));
  EXPECT_TRUE(decode("[\xe2\x80\xa8]", &error).isAbsent());

  // Invalid Unicode becomes U+FFFD with its option.
  v = decode("[\"a\xff\", \"\\uD800\", \"\\uD800\\u0041\", \"\\u0000\"]", &error, JCParseReplaceInvalidUnicode);
  ASSERT_TRUE(v.isArray());
  EXPECT_EQ(v.asArray()->objectAtIndex(0), Value("a\xef\xbf\xbd"));
  EXPECT_EQ(v.asArray()->objectAtIndex(1), Value("\xef\xbf\xbd"));
  EXPECT_EQ(v.asArray()->objectAtIndex(2), Value("\xef\xbf\xbd"));
  EXPECT_EQ(v.asArray()->objectAtIndex(3), Value("\xef\xbf\xbd"));

  // Trailing text with its option; trailing white space always.
  EXPECT_TRUE(decode("{} x", &error, JCParseAllowTrailingText).isDictionary());
  // Spaces, CR, LF and tab after the value are accepted without any option.
  EXPECT_TRUE(decode("{} \r\n\t ", &error).isDictionary());
}

TEST(JSONDecoderTest, NestingIsLimited) {
  // 512 levels of nesting are accepted and 513 are not; the error index 513 is just past the 513th
  // '['.
  const std::string ok = std::string(512, '[') + std::string(512, ']');
  EXPECT_TRUE(decode(ok).isArray());
  const std::string deep = std::string(513, '[') + std::string(513, ']');
  ErrorRef error;
  EXPECT_TRUE(decode(deep, &error).isAbsent());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->localizedDescription(), "Maximum nesting depth of 512 exceeded.");
  EXPECT_EQ(error->userInfo()->objectForKey("JCAtIndexKey"), Value(513ULL));
  // A far deeper unclosed mix of arrays and objects must also come back absent.
  const std::string deepObjects = std::string(100000, '[') + "{\"a\":" + std::string(100000, '{');
  EXPECT_TRUE(decode(deepObjects, &error).isAbsent());
}

TEST(JSONDecoderTest, ProgrammingErrorsRaise) {
  struct RaiseCase {
    const char* name;
    std::function<void()> call;
    std::string_view exceptionName;
    std::string reason;
  };
  // Parse options above 15 are refused when the decoder is built. A null pointer for bytes or data
  // raises, and so does parsing after releaseParseState.
  const RaiseCase cases[] = {
      {"options above 15", [] { JSONDecoder d(16); }, platform::NSInvalidArgumentException, "Invalid parse options."},
      {"null bytes", [] { JSONDecoder().objectWithUTF8String(nullptr, 0); }, platform::NSInvalidArgumentException,
       "The string argument is NULL."},
      {"null data", [] { JSONDecoder().objectWithData(static_cast<const platform::Data*>(nullptr)); },
       platform::NSInvalidArgumentException, "The jsonData argument is NULL."},
      {"released state",
       [] {
         JSONDecoder d;
         d.releaseParseState();
         d.objectWithUTF8String("[]", 2);
       },
       platform::NSInternalInconsistencyException, "parseState is NULL."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      // Reached only if the call did not throw.
      ADD_FAILURE() << "no exception";
    } catch (const platform::Exception& e) {
      EXPECT_EQ(e.name(), c.exceptionName);
      EXPECT_EQ(e.reason(), c.reason);
    }
  }
}

TEST(JSONDecoderTest, SecondInstanceUsesItsOwnNames) {
  // IZJSONDecoder reports the same index for "[1,]" as JSONDecoder, but uses IZJC names for its
  // error domain, its userInfo keys and its collection classes.
  IZJSONDecoder decoder;
  ErrorRef error;
  const std::string bad = "[1,]";
  EXPECT_TRUE(decoder.objectWithUTF8String(bad.data(), bad.size(), &error).isAbsent());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), "IZJCErrorDomain");
  EXPECT_EQ(error->userInfo()->objectForKey("IZJCAtIndexKey"), Value(4ULL));
  EXPECT_EQ(error->userInfo()->objectForKey("IZJCLineNumberKey"), Value(1ULL));
  platform::Data data{'{', '"', 'k', '"', ':', '[', '1', ']', '}'};
  Value v = decoder.objectWithData(data);
  ASSERT_TRUE(v.isDictionary());
  EXPECT_EQ(v.asDictionary()->className(), "IZJCDictionary");
  EXPECT_EQ(v.asDictionary()->objectForKey("k").asArray()->className(), "IZJCArray");
}

TEST(JSONDecoderTest, SuccessLeavesTheErrorUntouched) {
  // The error is set in advance; a successful parse must leave it as it was.
  ErrorRef error = platform::Error::make("Earlier", 7);
  EXPECT_TRUE(decode("[]", &error).isArray());
  EXPECT_EQ(error->domain(), "Earlier");
}

}  // namespace
}  // namespace talvenor
