// The recursive-descent parser, writer and facades: values, the error
// trace with its codes and messages, nesting limits, and the writer's
// layouts.
#include "codec/json/rd_json.h"

#include <gtest/gtest.h>

#include <vector>

#include "codec/json/rd_json_categories.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/utf8.h"
#include "value_printer.h"

namespace talvenor {
namespace {

using platform::Array;
using platform::Dictionary;
using platform::Number;
using platform::Value;

// Collects the localized description of each record in the worker's error trace, in trace order
// with the innermost failure first; with no trace it returns an empty vector, so a case expecting
// a clean run compares equal too.
std::vector<std::string> traceMessages(const RDJsonBase& worker) {
  std::vector<std::string> out;
  if (worker.errorTrace())
    for (const auto& e : *worker.errorTrace()) out.push_back(e->localizedDescription());
  return out;
}

// One input that must fail: the messages of its whole trace, innermost first, and the code of the
// last, outermost record.
struct FailureCase {
  const char* name;
  // No value stands for having no text at all, which the parser reports as "Input was 'nil'" with
  // code 12, apart from the empty text's "Unexpected end of string" with code 11.
  std::optional<std::string> text;
  // Fragment cases hold a lone value, so they are read by the call that accepts any value at the
  // top level, and their errors come from the value's own rules.
  bool fragment;  // fragmentWithString rather than objectWithString
  std::vector<std::string> trace;
  // The code of the outermost record; a failure inside an array or object ends with that
  // container's code 3, whatever the inner code was.
  long lastCode;
};

// Each case uses a fresh parser, so no record from an earlier case can reach its trace.
TEST(RDJsonParserTest, FailuresLeaveATrace) {
  const FailureCase cases[] = {
      {"no text", std::nullopt, false, {"Input was 'nil'"}, 12},
      {"empty text", "", false, {"Unexpected end of string"}, 11},
      {"white space only", " \n\t", false, {"Unexpected end of string"}, 11},
      {"number at top level", "12", false, {"Valid fragment, but not JSON"}, 4},
      {"string at top level", "\"a\"", false, {"Valid fragment, but not JSON"}, 4},
      {"null at top level", "null", false, {"Valid fragment, but not JSON"}, 4},
      {"garbage after object", "{} x", false, {"Garbage after JSON"}, 10},
      {"trailing comma in array", "[1,]", false, {"Trailing comma disallowed in array"}, 9},
      {"trailing comma in object", "{\"a\":1,}", false, {"Trailing comma disallowed in object"}, 9},
      {"array element bad letter",
       "[1,x]",
       false,
       {"Unrecognised leading character", "Expected value while parsing array"},
       3},
      {"512 + 1 levels", std::string(513, '[') + std::string(513, ']'), false,
       [] {
         // Each enclosing array adds its own record.
         std::vector<std::string> trace{"Nested too deep"};
         // Of the 513 opening brackets the innermost goes past the limit and gives "Nested too
         // deep"; each of the 512 arrays around it wraps that in its own record, 1 + 512 = 513
         // records in all.
         trace.insert(trace.end(), 512, "Expected value while parsing array");
         return trace;
       }(),
       3},
      {"lone low surrogate",
       "[\"\\uDE00\"]",
       false,
       {"Invalid high character in surrogate pair", "Broken unicode character", "Expected value while parsing array"},
       3},
      {"high without low",
       "[\"\\uD800x\"]",
       false,
       {"Missing low character in surrogate pair", "Broken unicode character", "Expected value while parsing array"},
       3},
      {"high with bad low",
       "[\"\\uD800\\u0041\"]",
       false,
       {"Invalid low surrogate char", "Broken unicode character", "Expected value while parsing array"},
       3},
      {"bad hex digit",
       "\"\\u12g4\"",
       true,
       {"Missing hex digit in quad", "Missing hex quad", "Broken unicode character"},
       6},
      {"escape letter q", "\"\\q\"", true, {"Illegal escape sequence '0x71'"}, 8},
      {"escape of a high byte", "\"\\\xc3\xa9\"", true, {"Illegal escape sequence '0xffc3'"}, 8},
      {"raw tab", "\"a\tb\"", true, {"Unescaped control character '0x9'"}, 5},
      {"unterminated string", "\"abc", true, {"Unescaped control character '0x0'"}, 5},
      {"escape at the end", "\"abc\\n", true, {"Unexpected EOF while parsing string"}, 11},
      {"t r u then end", "tru", true, {"Expected 'true'"}, 3},
      {"capital T", "True", true, {"Unrecognised leading character"}, 3},
      {"f a l then end", "fals", true, {"Expected 'false'"}, 3},
      {"n then u", "nu", true, {"Expected 'null'"}, 3},
      {"high byte leads", "\xc3\xa9", true, {"Unrecognised leading character"}, 3},
      {"lone minus", "-", true, {"No digits after initial minus"}, 2},
      {"two zeros", "00", true, {"Leading 0 disallowed in number"}, 2},
      {"minus two zeros", "-01", true, {"Leading 0 disallowed in number"}, 2},
      {"leading plus", "+1", true, {"Leading + disallowed in number"}, 2},
      {"point without digits", "1.", true, {"No digits after decimal point"}, 2},
      {"exponent without digits", "1e+", true, {"No digits after exponent"}, 2},
      {"unclosed array", "[1", false, {"End of input while parsing array"}, 11},
      {"unclosed object", "{\"a\":1", false, {"End of input while parsing object"}, 11},
      {"key not a string", "{1:2}", false, {"Object key string expected"}, 3},
      {"key without colon", "{\"a\" 1}", false, {"Expected ':' separating key and value"}, 3},
      {"member value missing",
       "{\"a\":}",
       false,
       {"Unrecognised leading character", "Object value expected for key: a"},
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RDJsonParser parser;
    // c.text is passed as the optional itself, so the no-text case reaches the parser without any
    // string.
    const Value v = c.fragment ? parser.fragmentWithString(c.text) : parser.objectWithString(c.text);
    EXPECT_TRUE(v.isAbsent());
    EXPECT_EQ(traceMessages(parser), c.trace);
    // The trace must exist before back() is read below; without the ASSERT an empty optional would
    // be dereferenced.
    ASSERT_TRUE(parser.errorTrace());
    const auto& last = parser.errorTrace()->back();
    EXPECT_EQ(last->code(), c.lastCode);
    EXPECT_EQ(last->domain(), kRDJsonErrorDomain);
    // Each record holds the one before it as its underlying error.
    const auto& trace = *parser.errorTrace();
    // Record i holds record i - 1 as its underlying error, so the outermost record reaches the
    // whole chain and the innermost one has none.
    for (std::size_t i = 1; i < trace.size(); ++i) EXPECT_EQ(trace[i]->underlyingError(), trace[i - 1]);
    EXPECT_EQ(trace.front()->underlyingError(), nullptr);
  }
}

// An empty view need not point anywhere (the bytes of an empty file).
TEST(RDJsonParserTest, AnEmptyViewWithoutStorageIsAnEmptyText) {
  RDJsonParser parser;
  // A default string_view has no storage at all, and it must read like "" with one "Unexpected end
  // of string" record rather than touch memory.
  EXPECT_TRUE(parser.objectWithString(std::string_view()).isAbsent());
  EXPECT_EQ(traceMessages(parser), std::vector<std::string>{"Unexpected end of string"});
}

TEST(RDJsonParserTest, Values) {
  RDJsonParser parser;
  // The text mixes integers, a negative zero, exponents, all three literals, a raw and an escaped
  // form of the same character, a surrogate-pair escape, every short escape, and a key "a2" given
  // twice.
  Value v = parser.objectWithString(
      R"({"a":[1, -0, 0.1, 1E+2, -2.5e-3, true, false, null], "s":"x\u00e9é\uD83D\uDE00\/\b\f\n\r\t", "a2":{}, "a2":[]})");
  ASSERT_TRUE(v.isDictionary()) << traceMessages(parser).back();
  EXPECT_FALSE(parser.errorTrace());
  auto d = v.asDictionary();
  // Parsed containers come back mutable, at the top and nested.
  EXPECT_TRUE(d->isMutable());
  // Three members rather than four, because the two "a2" members collapse into one.
  EXPECT_EQ(d->count(), 3u);
  EXPECT_TRUE(d->objectForKey("a2").isArray());  // the later member wins
  auto a = d->objectForKey("a").asArray();
  EXPECT_TRUE(a->isMutable());
  ASSERT_EQ(a->count(), 8u);
  // The first five elements are decimals, the plain integers 1 and -0 included.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(a->objectAtIndex(i).asNumber()->isDecimal());
  EXPECT_EQ(a->objectAtIndex(2).asNumber()->decimalText(), "0.1");
  // Exponents are applied to the decimal text: 1E+2 gives "100" and -2.5e-3 gives "-0.0025".
  EXPECT_EQ(a->objectAtIndex(3).asNumber()->decimalText(), "100");
  EXPECT_EQ(a->objectAtIndex(4).asNumber()->decimalText(), "-0.0025");
  EXPECT_EQ(a->objectAtIndex(5), Value(true));
  EXPECT_EQ(a->objectAtIndex(6), Value(false));
  EXPECT_TRUE(a->objectAtIndex(7).isNull());
  EXPECT_EQ(d->objectForKey("s"), Value("x\xc3\xa9\xc3\xa9\xf0\x9f\x98\x80/\b\f\n\r\t"));
}

TEST(RDJsonParserTest, LongStringsOutliveTheParser) {
  // Strings longer than a string's small buffer share one store per
  // text; what was read stays whole once the parser and the document
  // are gone, whichever way its bytes were read.
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // Each case covers one way of reading a long string: plain bytes, escapes, multibyte text and a
  // malformed byte replaced by its replacement sequence; the fifteen-byte string sits at the edge
  // of "more than fifteen" and must come back whole as well.
  const Case cases[] = {
      {"plain", R"(["a string of more than fifteen bytes"])", "a string of more than fifteen bytes"},
      {"escapes", R"(["http:\/\/example.com\/bank\/1.zip\n"])", "http://example.com/bank/1.zip\n"},
      {"multibyte", R"(["本题库收录会计从业资格历年真题"])", "本题库收录会计从业资格历年真题"},
      {"malformed bytes", "[\"sixteen bytes and \xff\"]", "sixteen bytes and \xef\xbf\xbd"},
      {"fifteen bytes", R"(["exactly fifteen"])", "exactly fifteen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value string;
    {
      // The parser lives only inside this block, so the string is checked after the parser, and
      // the text it read from, are gone.
      RDJsonParser parser;
      string = parser.objectWithString(c.text).asArray()->objectAtIndex(0);
    }
    ASSERT_TRUE(string.isString());
    EXPECT_EQ(*string.asString(), c.expected);
  }
}

TEST(RDJsonParserTest, TextIsReadAsThePlatformReadsItWhereverItFallsInTheScan) {
  // Plain text is read sixteen bytes a step and checked in the same
  // windows; a sequence cut by a window's edge, one the windows leave in
  // doubt or a malformed byte must read as the platform reads the bytes
  // (malformed ones as U+FFFD), at every offset, in values and in keys,
  // before and after an escape.
  struct Piece {
    const char* name;
    std::string bytes;
  };
  const Piece pieces[] = {
      {"three-byte character", "\xe6\x9c\xac"},
      {"two-byte character", "\xc3\xa9"},
      {"four bytes", "\xf0\x9f\x98\x80"},
      {"noncharacter, well-formed", "\xef\xbf\xbf"},
      {"encoded surrogate", "\xed\xa0\x80"},
      {"overlong", "\xc0\xaf"},
      {"cut short", "\xe6\x9c"},
      {"never a lead", "\xff"},
  };
  for (const Piece& piece : pieces) {
    // Twenty offsets cover more than one sixteen-byte window, so each piece straddles a window
    // edge at some offset, wherever the windows are aligned.
    for (std::size_t offset = 0; offset < 20; ++offset) {
      // Odd offsets put text after the piece; even ones end the string with it.
      const std::string raw = std::string(offset, 'a') + piece.bytes + (offset % 2 ? "tail" : "");
      // The expected text is the platform's own sanitizing of the raw bytes, so every piece is
      // held to the platform's reading rather than to a hand-written answer.
      const std::string read = platform::utf8::sanitized(raw);
      SCOPED_TRACE(std::string(piece.name) + " at " + std::to_string(offset));
      // The same raw text is used as the key, as the first element, and on both sides of a \n
      // escape in the second, so the scan is checked before and after an escape.
      const Value value = JSONValue("{\"" + raw + "\":[\"" + raw + "\", \"" + raw + "\\n" + raw + "\"]}");
      const auto object = value.asDictionary();
      ASSERT_TRUE(object);
      // Looking the member up by the sanitized key proves the key was read the same way as the
      // values.
      const auto strings = object->objectForKey(read).asArray();
      ASSERT_TRUE(strings) << value.description();
      EXPECT_EQ(strings->objectAtIndex(0), Value(read));
      EXPECT_EQ(strings->objectAtIndex(1), Value(read + "\n" + read));
    }
  }
}

TEST(RDJsonParserTest, RecordsOfChangingShapesKeepEveryMember) {
  // Each object is made with the room of the last one at its depth; a
  // larger, smaller or repeating one that follows must still hold exactly
  // its own members, the later of two equal keys winning.
  const Value value = JSONValue(
      R"([{"a":1,"b":2,"c":3,"d":4,"e":5}, {"a":1}, {"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7},)"
      R"( {"a":1,"a":2,"b":{"x":1,"y":2}}, {"b":{"x":1}}, {}])");
  const auto records = value.asArray();
  ASSERT_TRUE(records);
  // The fourth record has a twice and b once, giving two members; every count follows a record of
  // a different size at the same depth.
  const std::size_t counts[] = {5, 1, 7, 2, 1, 0};
  ASSERT_EQ(records->count(), std::size(counts));
  for (std::size_t i = 0; i < records->count(); ++i) {
    const auto record = records->objectAtIndex(i).asDictionary();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->count(), counts[i]) << i;
    EXPECT_TRUE(record->isMutable());
  }
  // Of the two a members the later one, 2, is kept.
  EXPECT_EQ(records->objectAtIndex(3).asDictionary()->objectForKey("a"), Value(Number::decimal("2")));
  // The duplicate leaves a single a key, and the keys come out as a then b.
  EXPECT_EQ(records->objectAtIndex(3).asDictionary()->allKeys(), (std::vector<std::string>{"a", "b"}));
  // The fifth record's b follows a b of two members at the same depth, yet it holds only its own
  // single member.
  EXPECT_EQ(records->objectAtIndex(4).asDictionary()->objectForKey("b").asDictionary()->count(), 1u);
}

TEST(RDJsonParserTest, QuirksOfItsRules) {
  // Members need no comma between them.
  EXPECT_EQ(JSONValue("[1 2 true false]").asArray()->count(), 4u);
  EXPECT_EQ(JSONValue(R"({"a":1 "b":2})").asDictionary()->count(), 2u);
  // Letters right after a literal are further text.
  EXPECT_TRUE(JSONValue("[truex]").isAbsent());
  // The text ends at its first NUL.
  EXPECT_TRUE(JSONValue(std::string("[1]\0x", 5)).isArray());
  // \u0000 is a character of the string.
  EXPECT_EQ(JSONFragmentValue(R"("a\u0000b")"), Value(std::string("a\0b", 3)));
  // U+DBFF U+DFFF is the pair for U+10FFFF.
  EXPECT_EQ(JSONFragmentValue(R"("\uDBFF\uDFFF")"), Value("\xf4\x8f\xbf\xbf"));
  // Vertical tab and form feed are white space; an object followed by
  // spaces and line feeds parses.
  EXPECT_TRUE(JSONValue("\v\f{}\n \n").isDictionary());
  // Fragments of every kind.
  EXPECT_EQ(JSONFragmentValue("12").asNumber()->decimalText(), "12");
  EXPECT_EQ(JSONFragmentValue("\"s\""), Value("s"));
  EXPECT_TRUE(JSONFragmentValue("null").isNull());
  // A number beyond the decimal type's range.
  RDJsonParser parser;
  EXPECT_TRUE(parser.fragmentWithString("1e999").isAbsent());
  // The failing top-level fragment leaves a single record, with no container record around it.
  EXPECT_EQ(traceMessages(parser), std::vector<std::string>{"Failed creating decimal instance"});
}

TEST(RDJsonParserTest, NestingLimit) {
  RDJsonParser parser;
  // 512 nested arrays is the default limit and parses.
  EXPECT_TRUE(parser.objectWithString(std::string(512, '[') + std::string(512, ']')).isArray());
  // The text is never closed, yet the depth check fires first: the front, innermost record is
  // "Nested too deep" and not an end-of-input error.
  EXPECT_TRUE(parser.objectWithString(std::string(1, '{') + "\"a\":" + std::string(600, '[')).isAbsent());
  EXPECT_EQ(traceMessages(parser).front(), "Nested too deep");
  // A lower limit of the caller's holds; no limit (0) still stops at the
  // ceiling rather than overflowing the stack.
  parser.setMaxDepth(3);
  // A limit of 3 allows three nested arrays; a fourth level fails.
  EXPECT_TRUE(parser.objectWithString("[[[]]]").isArray());
  EXPECT_TRUE(parser.objectWithString("[[[[]]]]").isAbsent());
  parser.setMaxDepth(0);
  // With the limit at 0, 100000 unclosed brackets still end with "Nested too deep" as the
  // innermost record.
  EXPECT_TRUE(parser.objectWithString(std::string(100000, '[')).isAbsent());
  EXPECT_EQ(traceMessages(parser).front(), "Nested too deep");
}

TEST(RDJsonWriterTest, Output) {
  RDJsonWriter writer;
  auto value = Dictionary::make({{"k", Value(Array::make({Value(1), Value(2)}))}});
  // Compact output has no spaces or line breaks at all.
  EXPECT_EQ(writer.stringWithObject(Value(value)), R"({"k":[1,2]})");
  writer.setHumanReadable(true);
  // The human-readable layout indents two spaces per level, puts " : " between key and value, and
  // gives each element its own line.
  EXPECT_EQ(writer.stringWithObject(Value(value)), "{\n  \"k\" : [\n    1,\n    2\n  ]\n}");
  // Empty containers stay on one line, even in the human-readable layout.
  EXPECT_EQ(writer.stringWithObject(Value(Array::make(true))), "[]");
  EXPECT_EQ(writer.stringWithObject(Value(Dictionary::make(true))), "{}");
  writer.setHumanReadable(false);
  // Sorting orders the keys, so b inserted before a is still written after it.
  writer.setSortKeys(true);
  auto unordered = Dictionary::make({{"b", Value(1)}, {"a", Value(2)}});
  EXPECT_EQ(writer.stringWithObject(Value(unordered)), R"({"a":2,"b":1})");

  EXPECT_EQ(JSONFragment(Value("a/é\x01\"\\\t")), "\"a/é\\u0001\\\"\\\\\\t\"");
  EXPECT_EQ(JSONFragment(Value(Number::decimal("0.1"))), "0.1");
  EXPECT_EQ(JSONFragment(Value(true)), "true");
  EXPECT_EQ(JSONFragment(Value(static_cast<signed char>(0))), "false");  // a char number is a boolean
  EXPECT_EQ(JSONFragment(Value(-12)), "-12");
  EXPECT_EQ(JSONFragment(Value::null()), "null");
  // JSONRepresentation writes an array like the compact writer.
  EXPECT_EQ(JSONRepresentation(Value(Array::make({Value("x")}))), R"(["x"])");
}

TEST(RDJsonWriterTest, Failures) {
  // Any date would do; a date's type has no JSON form at all.
  const platform::Date date = platform::Date::dateWithTimeIntervalSinceReferenceDate(0);
  struct Case {
    const char* name;
    Value value;
    bool fragment;
    std::vector<std::string> trace;
  };
  const Case cases[] = {
      {"string as object", Value("s"), false, {"Not valid type for JSON"}},
      {"date", Value(date), true, {"JSON serialisation not supported for __NSDate"}},
      {"date in object",
       Value(Dictionary::make({{"when", Value(date)}})),
       false,
       {"JSON serialisation not supported for __NSDate", "Unsupported value for key when in object"}},
      {"too deep",
       [] {
         Value v(Array::make(true));
         // Wrapping the empty array 512 times gives 513 levels of arrays in all.
         for (int i = 0; i < 512; ++i) v = Value(Array::make({v}));
         return v;
       }(),
       false,
       {"Nested too deep"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RDJsonWriter writer;
    // The writer gives back nothing on failure, and its trace keeps the records, innermost first.
    EXPECT_FALSE(c.fragment ? writer.stringWithFragment(c.value) : writer.stringWithObject(c.value));
    EXPECT_EQ(traceMessages(writer), c.trace);
  }
  // A string fails as an object, yet the fragment writer accepts it.
  EXPECT_EQ(JSONFragment(Value("s")), "\"s\"");
}

TEST(RDJsonWriterTest, ProxiesStandIn) {
  // Any value that is an RDJsonProxy is written as whatever proxyForJson returns.
  struct Proxy final : platform::Object, RDJsonProxy {
    std::string className() const override { return "Proxy"; }
    Value proxyForJson() const override { return Value(Array::make({Value("p")})); }
  };
  Value proxy(std::make_shared<Proxy>());
  EXPECT_EQ(JSONRepresentation(proxy), R"(["p"])");
  // The proxy is replaced inside a container too, not only at the top.
  EXPECT_EQ(JSONRepresentation(Value(Array::make({proxy}))), R"([["p"]])");
}

TEST(RDJSONFacadeTest, KeepsTheTraceOfItsLastFailure) {
  RDJSON json;
  platform::ErrorRef error;
  // The out-parameter receives the outermost record, code 3, while the facade keeps the whole
  // trace.
  EXPECT_TRUE(json.objectWithString("[1,x]", &error).isAbsent());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->localizedDescription(), "Expected value while parsing array");
  EXPECT_EQ(error->code(), 3);
  EXPECT_EQ(traceMessages(json),
            (std::vector<std::string>{"Unrecognised leading character", "Expected value while parsing array"}));
  // Success touches neither the trace nor the out-parameter.
  platform::ErrorRef untouched;
  EXPECT_TRUE(json.objectWithString("[]", &untouched).isArray());
  EXPECT_FALSE(untouched);
  EXPECT_EQ(traceMessages(json).size(), 2u);

  // The extra flag allows fragments: with true the lone number parses, and with false it fails as
  // the strict call does.
  EXPECT_TRUE(json.objectWithString("1", true, &error).isNumber());
  EXPECT_TRUE(json.objectWithString("1", false, &error).isAbsent());
  EXPECT_EQ(error->localizedDescription(), "Valid fragment, but not JSON");
  // The same flag lets the writer accept a string at the top level.
  EXPECT_EQ(json.stringWithObject(Value("s"), true, &error), "\"s\"");
  EXPECT_FALSE(json.stringWithObject(Value("s"), false, &error));
  EXPECT_EQ(error->localizedDescription(), "Not valid type for JSON");

  // The facade's depth limit holds for reading and for writing: three levels fail both ways at a
  // limit of 2.
  json.setMaxDepth(2);
  EXPECT_EQ(json.maxDepth(), 2u);
  EXPECT_TRUE(json.objectWithString("[[[]]]").isAbsent());
  EXPECT_FALSE(json.stringWithObject(Value(Array::make({Value(Array::make({Value(Array::make(true))}))}))));
  json.setHumanReadable(true);
  json.setSortKeys(true);
  EXPECT_TRUE(json.humanReadable() && json.sortKeys());

  // IVOSDKRDJSON and IVOSDKRDJSONWriter read and write like the other facades in these simple
  // cases.
  IVOSDKRDJSON pim;
  EXPECT_TRUE(pim.objectWithString("{\"a\":1}").isDictionary());
  EXPECT_EQ(IVOSDKRDJSONWriter().stringWithFragment(Value(3)), "3");
}

TEST(RDJSONFacadeTest, TribuFacadeParsesOnly) {
  TribJson tribu;
  // Its depth limit starts at 512, the same number the parser accepts by default.
  EXPECT_EQ(tribu.maxDepth(), 512u);
  platform::ErrorRef error;
  EXPECT_TRUE(tribu.objectWithString(R"({"a":[1]})", &error).isDictionary());
  // The facade rejects a fragment unless asked for one, and its trace then holds that single
  // record.
  EXPECT_TRUE(tribu.objectWithString("12", &error).isAbsent());
  EXPECT_EQ(error->localizedDescription(), "Valid fragment, but not JSON");
  EXPECT_EQ(traceMessages(tribu), std::vector<std::string>{"Valid fragment, but not JSON"});
  EXPECT_TRUE(tribu.fragmentWithString("12").isNumber());
  EXPECT_TRUE(tribu.objectWithString("12", true, &error).isNumber());
}

}  // namespace
}  // namespace talvenor
