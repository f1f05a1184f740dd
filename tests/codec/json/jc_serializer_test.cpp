// The strict codec's encoder: string literals, numbers, pretty output,
// unsupported values and their formatters, and the category functions.
#include "codec/json/jc_serializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "codec/json/json_codec_deserializing.h"
#include "codec/json/json_codec_serializing.h"
#include "platform/foundation/collections.h"
#include "value_printer.h"

namespace talvenor {
namespace {

using platform::Array;
using platform::Dictionary;
using platform::ErrorRef;
using platform::Number;
using platform::Value;

// Tests the JSON encoder through its free functions and the JCSerializer entry point. It covers
// how strings are escaped and quoted, how numbers, collections and pretty output are written, and
// which failures come back as an absent result with an error in JCErrorDomain, while
// IZJCSerializer reports its own domain. NestedArrays builds deep nesting so the 512-level limit
// can be checked against what the decoder reads back, and cycles are built and then broken by hand
// so the collections can be freed. Unsupported values are replaced either by a formatter callable
// or by a delegate object with a callback, and the decoding category functions are checked at the
// end.
TEST(JCSerializerTest, StringLiterals) {
  // One row per string: options is a bit set of JCSerialize flags, and expected is the full
  // encoded text including its surrounding quotes.
  struct Case {
    const char* name;
    std::string input;
    unsigned options;
    std::string expected;
  };
  const Case cases[] = {
      {"quote, backslash, line feed, 0x01", "a\"b\\c\nd\x01", 0, R"("a\"b\\c\nd\u0001")"},
      {"short escapes", "\b\f\r\t", 0, R"("\b\f\r\t")"},
      {"other control bytes", std::string("\x1f\x00", 2), 0, R"("\u001f\u0000")"},
      {"non-ASCII as UTF-8", "é中😀", 0, "\"é中😀\""},
      {"non-ASCII escaped", "é中😀", JCSerializeEscapeNonASCII, R"("\u00e9\u4e2d\ud83d\ude00")"},
      {"slash as it is", "a/b", 0, "\"a/b\""},
      {"slash escaped", "a/b", JCSerializeEscapeSlash, R"("a\/b")"},
      {"line and paragraph separators", "a\u2028b\u2029c", 0, R"("a\u2028b\u2029c")"},
      {"empty", "", 0, "\"\""},
  };
  // Each row goes through JSONStringWithOptions with the third argument true, which adds the
  // quotes; rows without options must also match the plain JSONString.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JSONStringWithOptions(c.input, c.options, true), c.expected);
    // JSONString takes no options, so only rows with options 0 can be compared against it.
    if (c.options == 0) {
      EXPECT_EQ(JSONString(c.input), c.expected);
    }
  }
  // With false as the third argument the quotes are left off but escaping still happens: a"b
  // becomes a\"b.
  EXPECT_EQ(JSONStringWithOptions("a\"b", 0, false), "a\\\"b");
  // JSONData returns the same text as bytes, wrapped in a result that is empty on failure; with
  // false the bytes for "x" are just the letter x.
  auto data = JSONData(std::string_view("x"));
  ASSERT_TRUE(data);
  EXPECT_EQ(std::string(data->begin(), data->end()), "\"x\"");
  EXPECT_EQ(JSONDataWithOptions(std::string_view("x"), 0, false), platform::Data{'x'});
}

TEST(JCSerializerTest, StringEscapesAtEveryOffset) {
  // The encoder looks for bytes to escape in blocks; one must be found
  // wherever it stands in a block, and plain text around it kept whole.
  struct Escape {
    const char* name;
    std::string byte;
    std::string written;
  };
  // The multibyte rows test that the line separator is escaped, while the dash, whose encoding
  // starts with the same byte, and the Chinese character are copied unchanged.
  const Escape escapes[] = {
      {"quote", "\"", "\\\""},
      {"backslash", "\\", "\\\\"},
      {"control", "\x01", "\\u0001"},
      {"line separator", "\u2028", "\\u2028"},
      {"dash, same lead byte", "\u2014", "\u2014"},
      {"chinese", "中", "中"},
  };
  for (const Escape& e : escapes) {
    SCOPED_TRACE(e.name);
    // Offsets 0 to 39 put the byte at every position of the first 40 bytes, and the 20 'z' bytes
    // after it check that text following an escape is still copied in full.
    for (std::size_t at = 0; at < 40; ++at) {
      SCOPED_TRACE(at);
      const std::string before(at, 'a');
      const std::string after(20, 'z');
      EXPECT_EQ(JSONString(before + e.byte + after), "\"" + before + e.written + after + "\"");
    }
  }
}

TEST(JCSerializerTest, CollectionsAndNumbers) {
  auto array =
      Array::make({Value(true), Value(1), Value(0.1), Value(-5LL), Value(18446744073709551615ULL), Value::null(),
                   Value(false), Value(Number::decimal("2.5")), Value(static_cast<signed char>(1))});
  // The double 0.1 is written with 17 significant digits. The unsigned maximum is written in full,
  // the decimal number keeps its text 2.5, and a signed char is written as the number 1, not as a
  // character.
  EXPECT_EQ(JSONString(array), "[true,1,0.10000000000000001,-5,18446744073709551615,null,false,2.5,1]");
  EXPECT_EQ(JSONString(Array::make({Value(true), Value(1)})), "[true,1]");

  // The same string twice is written twice alike.
  Value shared("same");
  EXPECT_EQ(JSONString(Array::make({shared, shared})), R"(["same","same"])");

  auto nested = Dictionary::make({{"k", Value(Array::make({Value("v")}))}});
  EXPECT_EQ(JSONString(nested), R"({"k":["v"]})");
  // JSONData on the same dictionary must give exactly the bytes that JSONString gives.
  auto data = JSONData(nested);
  ASSERT_TRUE(data);
  EXPECT_EQ(std::string(data->begin(), data->end()), R"({"k":["v"]})");
}

TEST(JCSerializerTest, PrettyOutput) {
  auto dictionary = Dictionary::make({{"b", Value(Array::make({Value(1), Value(2)}))}, {"a", Value("x")}});
  // Pretty output sorts keys, so "a" comes before "b" even though "b" was inserted first. It
  // indents two spaces per level and puts ": " after each key.
  EXPECT_EQ(JSONStringWithOptions(dictionary, IZJCSerializeOptionPretty),
            "{\n  \"a\": \"x\",\n  \"b\": [\n    1,\n    2\n  ]\n}");
  // An empty array still gets a line break and an indent before its closing bracket.
  EXPECT_EQ(JSONStringWithOptions(Array::make(true), IZJCSerializeOptionPretty), "[\n  \n]");
}

TEST(JCSerializerTest, FailuresCarryTheFirstMessage) {
  struct Case {
    const char* name;
    Value object;
    unsigned encodeOption;
    std::string message;
  };
  const platform::Date date = platform::Date::dateWithTimeIntervalSinceReferenceDate(0);
  // Every row must come back absent with a JCErrorDomain error whose code is -1. The last three
  // rows differ only in encode option, which decides whether a collection or a string is due at
  // the top, or names no known output kind.
  const Case cases[] = {
      {"NaN", Value(Dictionary::make({{"x", Value(std::numeric_limits<double>::quiet_NaN())}})), 10,
       "Floating point values must be finite.  JSON does not support NaN or Infinity."},
      {"infinity", Value(Array::make({Value(INFINITY)})), 10,
       "Floating point values must be finite.  JSON does not support NaN or Infinity."},
      {"date without formatter", Value(Dictionary::make({{"when", Value(date)}})), 10,
       "Unable to serialize object class __NSDate."},
      {"string where a collection is due", Value("text"), 10,
       "Unable to serialize object class __NSCFString, expected a NSArray or NSDictionary."},
      {"collection where a string is due", Value(Array::make(true)), 18,
       "Unable to serialize object class __NSArrayM, expected a NSString."},
      {"unknown output kind", Value(Array::make(true)), 8 | 3, "Unknown encode as type."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorRef error;
    // The first error found is the one reported: in the NaN row the non-finite number sits inside
    // a dictionary, and the message is still the one about non-finite numbers.
    EXPECT_TRUE(JCSerializer::serializeObject(c.object, 0, c.encodeOption, {}, {}, &error).isAbsent());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "JCErrorDomain");
    EXPECT_EQ(error->code(), -1);
    EXPECT_EQ(error->localizedDescription(), c.message);
  }
  ErrorRef error;
  // The IZJC serializer fails in the same way but names its own error domain.
  EXPECT_TRUE(IZJCSerializer::serializeObject(Value("x"), 0, 10, {}, {}, &error).isAbsent());
  EXPECT_EQ(error->domain(), "IZJCErrorDomain");
}

// Arrays nested `depth` deep, innermost empty. Each level is kept apart so
// that the chain can be taken down level by level: letting the outermost go
// would release the whole chain recursively.
class NestedArrays {
 public:
  // All levels are created first and then each one gets the next as its only element, so
  // levels_[0] is the outermost. Depth must be at least 1, because outermost() reads the front
  // element.
  explicit NestedArrays(std::size_t depth) {
    for (std::size_t i = 0; i < depth; ++i) levels_.push_back(Array::make(true));
    for (std::size_t i = 0; i + 1 < depth; ++i) levels_[i]->addObject(Value(levels_[i + 1]));
  }
  // Because levels_ still holds every level, emptying one drops only one reference to the next
  // level, so no level's release reaches into the rest of the chain.
  ~NestedArrays() {
    for (auto& level : levels_) level->removeAllObjects();
  }
  Value outermost() const { return Value(levels_.front()); }

 private:
  // One reference per level, outermost first.
  std::vector<platform::ArrayRef> levels_;
};

TEST(JCSerializerTest, NestingStopsAtTheDecodersDepth) {
  // As deep as the decoder reads: written, and read back the same.
  const NestedArrays deepest(kJCMaximumNestingDepth);
  // JSONCollection presents the value as the collection that JSONString accepts.
  const auto written = JSONString(JSONCollection(deepest.outermost()));
  ASSERT_TRUE(written);
  // Each level adds one '[' and one ']', so 512 levels make 1024 bytes.
  EXPECT_EQ(written->size(), 2 * kJCMaximumNestingDepth);
  EXPECT_EQ(objectFromJSONString(*written), deepest.outermost());

  // One level past the limit, and a depth far past it, must both fail with the same message and no
  // output.
  for (const std::size_t depth : {kJCMaximumNestingDepth + 1, std::size_t{20000}}) {
    SCOPED_TRACE(depth);
    const NestedArrays tooDeep(depth);
    ErrorRef error;
    EXPECT_FALSE(JSONStringWithOptions(JSONCollection(tooDeep.outermost()), 0, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription(), "Maximum nesting depth of 512 exceeded.");
  }
}

TEST(JCSerializerTest, CollectionsThatContainThemselvesAreRefused) {
  auto array = Array::make(true);
  auto dictionary = Dictionary::make(true);
  const auto shared = Array::make({Value(1)});
  // The same collection twice side by side is no cycle.
  array->addObject(Value(shared));
  array->addObject(Value(shared));
  EXPECT_EQ(JSONString(JSONCollection(Value(array))), "[[1],[1]]");

  ErrorRef error;
  array->addObject(Value(array));
  EXPECT_FALSE(JSONStringWithOptions(JSONCollection(Value(array)), 0, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->localizedDescription(), "Unable to serialize a collection that contains itself.");

  // Through a dictionary and back.
  array->removeLastObject();
  dictionary->setObject(Value(array), "items");
  array->addObject(Value(dictionary));
  error.reset();
  EXPECT_FALSE(JSONStringWithOptions(JSONCollection(Value(dictionary)), 0, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->localizedDescription(), "Unable to serialize a collection that contains itself.");

  array->removeAllObjects();  // break the cycle so that both are freed
}

TEST(JCSerializerTest, FormattersReplaceUnsupportedValues) {
  const platform::Date date = platform::Date::dateWithTimeIntervalSinceReferenceDate(0);
  auto dictionary = Dictionary::make({{"when", Value(date)}});
  // The formatter is given the unsupported value and returns its replacement; an absent Value is
  // returned for anything that is not a date.
  auto asText = [](const Value& v) { return v.isDate() ? Value("2001") : Value(); };
  EXPECT_EQ(JSONStringWithOptions(dictionary, 0, JCUnsupportedClassFormatter(asText)), R"({"when":"2001"})");

  struct Delegate final : platform::Object {
    std::string className() const override { return "Formatter"; }
    int calls = 0;
  };
  auto delegate = std::make_shared<Delegate>();
  // The delegate form pairs an object with a callback that receives that object, so the callback
  // can update it. Here it counts one call for the one date.
  JCUnsupportedClassDelegate viaDelegate{delegate, [](platform::Object& d, const Value&) {
                                           ++static_cast<Delegate&>(d).calls;
                                           return Value(7);
                                         }};
  EXPECT_EQ(JSONStringWithOptions(dictionary, 0, viaDelegate), R"({"when":7})");
  EXPECT_EQ(delegate->calls, 1);

  ErrorRef error;
  // If the replacement is still unsupported the encoding fails, and the message names both the
  // class of the replacement and the class of the original value.
  auto stillADate = [&](const Value&) { return Value(date); };
  EXPECT_FALSE(JSONStringWithOptions(dictionary, 0, JCUnsupportedClassFormatter(stillADate), &error));
  EXPECT_EQ(error->localizedDescription(),
            "Unable to serialize object class __NSDate that was returned by the unsupported class formatter.  "
            "Original object class was __NSDate.");

  try {
    // A delegate given with an empty callback raises an invalid-argument exception instead of
    // returning an error.
    JSONStringWithOptions(dictionary, 0, JCUnsupportedClassDelegate{delegate, {}});
    ADD_FAILURE() << "no exception";
  } catch (const platform::Exception& e) {
    EXPECT_EQ(e.name(), platform::NSInvalidArgumentException);
    EXPECT_EQ(e.reason(), "The delegate argument is not NULL, but the selector argument is NULL.");
  }
}

TEST(JCSerializerTest, DeserializingCategories) {
  const platform::Data data{'[', '1', ']'};
  ErrorRef error;
  EXPECT_EQ(objectFromJSONData(data), Value(Array::make({Value(1)})));
  // objectFromJSONData gives immutable collections, and the mutable variants give mutable ones.
  EXPECT_FALSE(objectFromJSONData(data).asArray()->isMutable());
  EXPECT_TRUE(mutableObjectFromJSONData(data).asArray()->isMutable());
  EXPECT_TRUE(objectFromJSONString(R"({"a":"中"})").isDictionary());
  EXPECT_TRUE(mutableObjectFromJSONString("{}").asDictionary()->isMutable());
  // In strict mode an unclosed object fails with the end-of-buffer message, and empty data also
  // gives an absent result.
  EXPECT_TRUE(objectFromJSONString("{", JCParseStrict, &error).isAbsent());
  EXPECT_EQ(error->localizedDescription(), "Reached the end of the buffer.");
  EXPECT_TRUE(objectFromJSONData({}, JCParseStrict, &error).isAbsent());
  // With JCParseAllowTrailingText the text after the array is ignored.
  EXPECT_TRUE(objectFromJSONString("[1] x", JCParseAllowTrailingText).isArray());
}

TEST(JCSerializerTest, DecodedValuesRoundTrip) {
  // The input has an escaped slash, the largest unsigned value, a negative number and a double.
  // The text written back may differ from the input, for example the slash is no longer escaped,
  // but decoding it again must give an equal value.
  const std::string text = R"({"name":"张三","n":[1,-2,1.5,18446744073709551615,true,null],"s":"a\"\\/\n"})";
  Value decoded = objectFromJSONString(text);
  ASSERT_TRUE(decoded.isDictionary());
  auto written = JSONString(JSONCollection(decoded));
  ASSERT_TRUE(written);
  EXPECT_EQ(objectFromJSONString(*written), decoded);
}

}  // namespace
}  // namespace talvenor
