/*
 * Tests the platform Value type and the Number, Array, Dictionary and Error types it holds. Value
 * keeps absent apart from null, and it keeps booleans apart from numbers while still comparing
 * them by value. It records each number's C type code, reads strings leniently as numbers, and
 * holds Data by value, while arrays and dictionaries are shared references. Rules with many cases
 * are table-driven, with SCOPED_TRACE naming the failing row.
 */
#include "platform/foundation/value.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/error.h"

namespace talvenor::platform {
namespace {

// The default-constructed value is absent and describes as "(null)". The explicit null describes
// as "<null>", and the two compare unequal.
TEST(ValueTest, AbsentAndNullAreDistinct) {
  Value absent;
  Value null = Value::null();
  EXPECT_TRUE(absent.isAbsent());
  EXPECT_FALSE(null.isAbsent());
  EXPECT_TRUE(null.isNull());
  EXPECT_FALSE(absent == null);
  EXPECT_EQ(absent.description(), "(null)");
  EXPECT_EQ(null.description(), "<null>");
  // A null C string and an empty ArrayRef both construct absent values, not empty ones.
  EXPECT_TRUE(Value(static_cast<const char*>(nullptr)).isAbsent());
  EXPECT_TRUE(Value(ArrayRef()).isAbsent());
}

TEST(ValueTest, BooleansAreNotNumbersButCompareByValue) {
  Value yes(true);
  Value one(1);
  EXPECT_TRUE(yes.isBoolean());
  EXPECT_TRUE(one.isNumber());
  // true compares equal to the integer 1 while keeping its own boolean kind; it describes as "1",
  // and false as "0".
  EXPECT_TRUE(yes == one);
  EXPECT_EQ(yes.description(), "1");
  EXPECT_EQ(Value(false).description(), "0");
}

TEST(ValueTest, NumbersKeepTheirKind) {
  struct Case {
    const char* name;
    Value value;
    const char* type;
    const char* text;
  };
  // Each row gives the objCType letter the number keeps for its C type, and its description. A
  // float describes by its short text "0.1", but as a double it widens to 0.10000000149011612, as
  // checked after the loop. Decimals report "d", and their descriptions drop trailing zeros and
  // apply the exponent.
  const Case cases[] = {
      {"char", Value(static_cast<signed char>(7)), "c", "7"},
      {"short", Value(static_cast<short>(-3)), "s", "-3"},
      {"int", Value(42), "i", "42"},
      {"long", Value(42L), "l", "42"},
      {"long long", Value(-9000000000LL), "q", "-9000000000"},
      {"unsigned long long", Value(18446744073709551615ULL), "Q", "18446744073709551615"},
      {"float", Value(0.1f), "f", "0.1"},
      {"double", Value(0.1), "d", "0.1"},
      {"double whole", Value(3.0), "d", "3"},
      {"decimal", Value(Number::decimal("12.500")), "d", "12.5"},
      {"decimal exponent", Value(Number::decimal("-1.5e-3")), "d", "-0.0015"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.value.isNumber());
    EXPECT_STREQ(c.value.asNumber()->objCType(), c.type);
    EXPECT_EQ(c.value.description(), c.text);
  }
  EXPECT_DOUBLE_EQ(Value(0.1f).doubleValue(), 0.10000000149011612);
}

TEST(ValueTest, StringsReadLeniently) {
  struct Case {
    const char* text;
    long long integer;
    double real;
    bool boolean;
  };
  // longLongValue skips leading whitespace, reads a sign and digits, and stops at the first other
  // character, so " 12abc" gives 12 and "1.5" gives 1. doubleValue also reads a fraction and an
  // exponent, so "1e3" gives 1000. boolValue is true for "yes" even though it reads as 0, and
  // false for "-0" and "". On overflow the integer clamps to the long long maximum while the
  // double reads 1e20.
  const Case cases[] = {
      {" 12abc", 12, 12, true}, {"1.5", 1, 1.5, true},   {"abc", 0, 0, false},    {"-0", 0, 0, false},
      {"+7", 7, 7, true},       {"", 0, 0, false},       {"\t-42x", -42, -42, true}, {"1e3", 1, 1000, true},
      {"yes", 0, 0, true},      {"99999999999999999999", 9223372036854775807LL, 1e20, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Value v(c.text);
    EXPECT_EQ(v.longLongValue(), c.integer);
    EXPECT_DOUBLE_EQ(v.doubleValue(), c.real);
    EXPECT_EQ(v.boolValue(), c.boolean);
  }
}

TEST(ValueTest, TakingDataMovesItsBytesOut) {
  Value bytes(Data{1, 2, 3});
  // takeData moves the bytes out but leaves the value a Data holding an empty buffer, not an
  // absent value.
  EXPECT_EQ(bytes.takeData(), (Data{1, 2, 3}));
  ASSERT_TRUE(bytes.isData());
  EXPECT_TRUE(bytes.asData()->empty());
  // For non-Data values takeData returns nullopt and changes nothing. Each loop value is a copy,
  // so before can be compared with it afterwards.
  for (Value other : {Value("text"), Value(3), Value(), Value::null()}) {
    const Value before = other;
    EXPECT_EQ(other.takeData(), std::nullopt) << before.description();
    EXPECT_TRUE(other == before);
  }
}

TEST(ValueTest, CopiesOfDataAreCopiesOfTheBytes) {
  Value original(Data{1, 2, 3});
  Value copy = original;
  // Taking the bytes from the copy leaves the original's bytes intact, so copying a Data value
  // copies its bytes. The following copy assignment makes the two equal again.
  EXPECT_EQ(copy.takeData(), (Data{1, 2, 3}));
  EXPECT_EQ(*original.asData(), (Data{1, 2, 3}));
  copy = original;
  EXPECT_TRUE(copy == original);
  Value moved = std::move(original);
  EXPECT_EQ(*moved.asData(), (Data{1, 2, 3}));
}

TEST(NumberTest, DecimalsReadTheirTextExactly) {
  struct Case {
    const char* text;
    const char* normalized;  // "" for text that is no decimal
    double value;
  };
  // Each row gives the normalized decimal text and its double. Leading zeros, trailing fraction
  // zeros and a negative zero collapse, so "-0.000" becomes "0". An exponent is applied to the
  // digits, so "12.5e1" becomes "125". A bare leading or trailing point is accepted. Malformed
  // text still makes a decimal, but with empty text and a NaN double.
  const Case cases[] = {
      {"0", "0", 0},
      {"-0", "0", 0},
      {"-0.000", "0", 0},
      {"007", "7", 7},
      {"3.50", "3.5", 3.5},
      {"-0.50", "-0.5", -0.5},
      {"1.000", "1", 1},
      {"100", "100", 100},
      {"-123456789012345", "-123456789012345", -123456789012345.0},
      {"1234567890123456789", "1234567890123456789", 1234567890123456789.0},
      {"0.1", "0.1", 0.1},
      {"12.5e1", "125", 125},
      {"-1.5E-3", "-0.0015", -0.0015},
      {".5", "0.5", 0.5},
      {"5.", "5", 5},
      {"+1", "1", 1},
      {"1.2.3", "", 0},
      {"1x", "", 0},
      {"-", "", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Number number = Number::decimal(c.text);
    EXPECT_TRUE(number.isDecimal());
    EXPECT_EQ(number.decimalText(), c.normalized);
    // An empty normalized text marks the malformed rows, whose value column goes unused.
    if (*c.normalized) {
      EXPECT_EQ(number.doubleValue(), c.value);
    } else {
      EXPECT_TRUE(std::isnan(number.doubleValue()));
    }
  }
}

TEST(CollectionsTest, ArraysAreSharedReferences) {
  ArrayRef array = Array::make({1, "two"});
  // b is a copy of a but shares the same Array, so the element appended through b shows in a.
  Value a(array), b = a;
  b.asArray()->addObject(3.5);
  EXPECT_EQ(a.asArray()->count(), 3u);
  // An array describes each element on its own line, indented four spaces; a string without spaces
  // appears unquoted.
  EXPECT_EQ(a.description(), "(\n    1,\n    two,\n    3.5\n)");
}

TEST(CollectionsTest, ImmutableCollectionsRaiseOnMutation) {
  // The false argument makes the array immutable.
  ArrayRef array = Array::make({1}, false);
  EXPECT_THROW(array->addObject(2), Exception);
  // Copying a mutable dictionary yields an immutable one. Mutating it raises an exception whose
  // name is NSInternalInconsistencyException.
  DictionaryRef dict = Dictionary::make(true)->copy();
  try {
    dict->setObject(1, "k");
    FAIL() << "expected an exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.name(), NSInternalInconsistencyException);
  }
  // An out-of-range index raises, and adding an absent value raises even on a mutable array.
  EXPECT_THROW(Array::make()->objectAtIndex(0), Exception);
  EXPECT_THROW(Array::make()->addObject(Value()), Exception);
}

TEST(CollectionsTest, DictionariesKeepInsertionOrder) {
  DictionaryRef dict = Dictionary::make({{"b", 1}, {"a", "x y"}, {"c", Value::null()}});
  // Replacing the value of an existing key keeps that key's original position.
  dict->setObject(2, "b");
  EXPECT_EQ(dict->allKeys(), (std::vector<std::string>{"b", "a", "c"}));
  dict->removeObjectForKey("a");
  dict->setObject(Array::make({}), "d");
  EXPECT_EQ(dict->allKeys(), (std::vector<std::string>{"b", "c", "d"}));
  // A dictionary describes as "key = value;" lines. A null value appears as the quoted "<null>"
  // text, and an empty array as an opening and a closing bracket on two lines.
  EXPECT_EQ(dict->description(), "{\n    b = 2;\n    c = \"<null>\";\n    d = (\n    );\n}");
  EXPECT_TRUE(dict->objectForKey("missing").isAbsent());
}

// Small dictionaries walk their entries; larger ones keep a hash index.
// Both must find, replace in place and remove alike, also while a
// dictionary grows past the point where the index is made.
// Made with room for a few entries up front (a query row) or without.
TEST(CollectionsTest, DictionariesOfEverySizeFindReplaceAndRemoveInOrder) {
  // Sizes 16 and 17 sit on either side of the point where the hash index is made, and both ways of
  // making a mutable dictionary are covered.
  for (const bool roomMade : {false, true})
  for (const int size : {1, 5, 16, 17, 40}) {
    SCOPED_TRACE(testing::Message() << size << (roomMade ? " with room for 3" : ""));
    DictionaryRef dict = roomMade ? Dictionary::makeWithCapacity(3) : Dictionary::make(true);
    EXPECT_TRUE(dict->isMutable());
    EXPECT_EQ(dict->count(), 0u);
    std::vector<std::string> keys;
    for (int i = 0; i < size; ++i) {
      keys.push_back("key" + std::to_string(i));
      dict->setObject(i, keys.back());
    }
    ASSERT_EQ(dict->count(), keys.size());
    for (int i = 0; i < size; ++i) EXPECT_EQ(dict->objectForKey(keys[i]).integerValue(), i);
    EXPECT_TRUE(dict->objectForKey("key").isAbsent());
    dict->setObject("replaced", keys.front());
    EXPECT_EQ(*dict->objectForKey(keys.front()).asString(), "replaced");
    EXPECT_EQ(dict->allKeys(), keys);
    dict->removeObjectForKey(keys.front());
    keys.erase(keys.begin());
    if (!keys.empty()) {
      // Removing a middle key checks that, after removal, the remaining keys stay findable and in
      // order.
      dict->removeObjectForKey(keys[keys.size() / 2]);
      keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(keys.size() / 2));
    }
    // Removing a key that was never there must change nothing.
    dict->removeObjectForKey("never there");
    EXPECT_EQ(dict->allKeys(), keys);
    EXPECT_EQ(dict->count(), keys.size());
    for (const std::string& key : keys) EXPECT_EQ(dict->objectForKey(key).integerValue(), std::stoi(key.substr(3)));
    dict->setObject("added", "new");
    EXPECT_EQ(dict->allKeys().back(), "new");
    // The copy must carry the entry added just before it was made.
    EXPECT_EQ(*dict->copy()->objectForKey("new").asString(), "added");
  }
}

TEST(ErrorTest, DescriptionAndUnderlyingError) {
  auto inner = Error::make("Inner", 7, "inner text");
  auto outer = Error::make("Outer", 1, "outer text", inner);
  EXPECT_EQ(outer->localizedDescription(), "outer text");
  ASSERT_TRUE(outer->underlyingError());
  EXPECT_EQ(outer->underlyingError()->code(), 7);
  // An error made without a description builds its localizedDescription from the domain and the
  // code.
  auto bare = std::make_shared<Error>("D", 3);
  EXPECT_EQ(bare->localizedDescription(), "The operation couldn\u2019t be completed. (D error 3.)");
}

}  // namespace
}  // namespace talvenor::platform

namespace talvenor::platform {
namespace {

TEST(CollectionsTest, DictionaryLiteralsWithOneStringEntry) {
  // Two string literals in one entry must stay a key and a value.
  DictionaryRef one = Dictionary::make({{"k", "v"}});
  ASSERT_EQ(one->count(), 1u);
  EXPECT_EQ(one->stringForKey("k"), "v");
  // Adding a second, non-numeric entry still gives two keys, in insertion order.
  DictionaryRef two = Dictionary::make({{"k", "v"}, {"n", 1}});
  EXPECT_EQ(two->allKeys(), (std::vector<std::string>{"k", "n"}));
}

}  // namespace
}  // namespace talvenor::platform
