/*
 * Tests property-list reading and writing in XML and binary. Round trips must keep scalar kinds,
 * key order and the mutability chosen on read. Values a list cannot hold must fail to write with
 * NSPropertyListWriteInvalidError. Malformed, NUL-holding, deeply nested, heavily shared or
 * ambiguous XML input must read as absent with an error. Hostile binary lists are built byte by
 * byte or with testing::BinaryPlistBuilder, and XML ones by repeating tags. plist_guard's checks
 * are also called directly, and file reads, atomic and in-place writes, and propertyListCopy are
 * checked in a sandbox.
 */
#include "platform/foundation/property_list.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/plist_guard.h"
#include "support/binary_plist_builder.h"
#include "support/sandbox_fixture.h"
#include "support/text_repeat.h"

namespace talvenor::platform {
namespace {

using testing::repeated;

constexpr PropertyListFormat kFormats[] = {PropertyListFormat::XML, PropertyListFormat::Binary};

const char* nameOf(PropertyListFormat format) { return format == PropertyListFormat::XML ? "XML" : "binary"; }

// Writes `value`, reads it back with the requested mutability, and checks the reader detects the
// format it was written in. If the write fails it records a failure and returns a default Value,
// so the caller's checks fail instead of crashing.
Value roundTrip(const Value& value, PropertyListFormat format,
                PropertyListMutability mutability = PropertyListMutability::Immutable) {
  ErrorRef error;
  auto data = PropertyListSerialization::dataWithPropertyList(value, format, &error);
  EXPECT_TRUE(data) << (error ? error->description() : "");
  if (!data) return {};
  PropertyListFormat detected{};
  Value back = PropertyListSerialization::propertyListWithData(*data, mutability, &detected, &error);
  EXPECT_EQ(detected, format);
  return back;
}

// `floatingPoint` is the kind a number must keep. Value(1) must stay an integer and Value(1.0) a
// real, so a whole real is never collapsed to an integer, nor an integer widened. The date cases
// include negative offsets from the reference date.
TEST(PropertyListTest, ScalarsKeepTheirKindThroughARoundTrip) {
  struct Case {
    const char* name;
    Value value;
    Value::Type type;
    bool floatingPoint;
  };
  const Case cases[] = {
      {"true", Value(true), Value::Type::Boolean, false},
      {"false", Value(false), Value::Type::Boolean, false},
      {"one", Value(1), Value::Type::Number, false},
      {"zero", Value(0), Value::Type::Number, false},
      {"negative", Value(-42L), Value::Type::Number, false},
      {"signed max", Value(std::numeric_limits<long long>::max()), Value::Type::Number, false},
      {"signed min", Value(std::numeric_limits<long long>::min()), Value::Type::Number, false},
      {"unsigned max", Value(std::numeric_limits<unsigned long long>::max()), Value::Type::Number, false},
      {"real one", Value(1.0), Value::Type::Number, true},
      {"real", Value(-2.5), Value::Type::Number, true},
      {"float", Value(0.25f), Value::Type::Number, true},
      {"string", Value("h\u00e9llo \u4e2d\u6587 <&>"), Value::Type::String, false},
      {"empty string", Value(""), Value::Type::String, false},
      {"data", Value(Data{0, 1, 2, 255}), Value::Type::Data, false},
      {"empty data", Value(Data{}), Value::Type::Data, false},
      {"date", Value(Date::dateWithTimeIntervalSince1970(1400000000.25)), Value::Type::Date, false},
      {"date before 2001", Value(Date::dateWithTimeIntervalSince1970(86400.5)), Value::Type::Date, false},
      {"date just before 2001", Value(Date::dateWithTimeIntervalSinceReferenceDate(-0.25)), Value::Type::Date, false},
  };
  for (PropertyListFormat format : kFormats) {
    for (const Case& c : cases) {
      Value back = roundTrip(c.value, format);
      ASSERT_EQ(back.type(), c.type) << c.name << " " << nameOf(format);
      // XML is only held to the second, so a date written as 1400000000.25 may read back anywhere
      // within one second of it.
      if (back.isDate() && format == PropertyListFormat::XML) {
        // XML dates keep whole seconds.
        EXPECT_NEAR(back.asDate()->timeIntervalSince1970(), c.value.asDate()->timeIntervalSince1970(), 1.0) << c.name;
        continue;
      }
      EXPECT_TRUE(back == c.value) << c.name << " " << nameOf(format) << ": " << back.description();
      if (back.isNumber()) {
        EXPECT_EQ(back.asNumber()->isFloatingPoint(), c.floatingPoint) << c.name << " " << nameOf(format);
      }
    }
  }
  // Equality alone does not show that the sign was kept. The largest unsigned value read back from
  // XML, and -1 read back from binary, are checked through their accessors.
  Value big = roundTrip(Value(std::numeric_limits<unsigned long long>::max()), PropertyListFormat::XML);
  EXPECT_EQ(big.asNumber()->unsignedLongLongValue(), std::numeric_limits<unsigned long long>::max());
  EXPECT_EQ(roundTrip(Value(-1), PropertyListFormat::Binary).asNumber()->longLongValue(), -1);
}

TEST(PropertyListTest, ContainersKeepOrderAndMutabilityIsChosenOnRead) {
  // A boolean, an integer 1 and a real 1.0 sit side by side. Checks further down confirm all three
  // still differ in kind after reading.
  auto inner = Array::make({Value(true), Value(1), Value(1.0)});
  // The keys are not in sorted order, so allKeys returning "zeta, alpha, mid" shows that insertion
  // order survives both formats.
  auto root = Dictionary::make({{"zeta", Value(inner)},
                                {"alpha", Value(Dictionary::make({{"k", Value("v")}}))},
                                {"mid", Value(Array::make())}});
  for (PropertyListFormat format : kFormats) {
    Value back = roundTrip(Value(root), format);
    ASSERT_TRUE(back.isDictionary()) << nameOf(format);
    EXPECT_EQ(back.asDictionary()->allKeys(), (std::vector<std::string>{"zeta", "alpha", "mid"}));
    EXPECT_TRUE(back == Value(root)) << nameOf(format);
    // An Immutable read gives immutable containers at the top and at the nested levels checked.
    EXPECT_FALSE(back.asDictionary()->isMutable());
    EXPECT_FALSE(back.asDictionary()->objectForKey("zeta").asArray()->isMutable());
    auto items = back.asDictionary()->objectForKey("zeta").asArray();
    EXPECT_TRUE(items->objectAtIndex(0).isBoolean());
    EXPECT_FALSE(items->objectAtIndex(1).asNumber()->isFloatingPoint());
    EXPECT_TRUE(items->objectAtIndex(2).asNumber()->isFloatingPoint());

    // MutableContainers makes nested arrays and dictionaries mutable too, not only the root.
    Value mutableBack = roundTrip(Value(root), format, PropertyListMutability::MutableContainers);
    EXPECT_TRUE(mutableBack.asDictionary()->isMutable());
    EXPECT_TRUE(mutableBack.asDictionary()->objectForKey("zeta").asArray()->isMutable());
    EXPECT_TRUE(mutableBack.asDictionary()->objectForKey("alpha").asDictionary()->isMutable());
  }
}

// A null at any depth, an absent Value and distantFuture all fail to write in both formats.
// propertyListIsValid must give the same answer as the writer.
TEST(PropertyListTest, ValuesAPropertyListCannotHoldFailToWrite) {
  struct Case {
    const char* name;
    Value value;
  };
  const Case cases[] = {
      {"null at top", Value::null()},
      {"absent", Value()},
      {"null inside a dictionary", Value(Dictionary::make({{"user", Value::null()}}))},
      {"null deep in an array", Value(Array::make({Value(Array::make({Value(1), Value::null()}))}))},
      {"date out of range", Value(Date::distantFuture())},
  };
  for (PropertyListFormat format : kFormats) {
    for (const Case& c : cases) {
      ErrorRef error;
      EXPECT_FALSE(PropertyListSerialization::dataWithPropertyList(c.value, format, &error)) << c.name;
      ASSERT_TRUE(error) << c.name;
      EXPECT_EQ(error->domain(), "NSCocoaErrorDomain");
      EXPECT_EQ(error->code(), NSPropertyListWriteInvalidError) << c.name;
      EXPECT_FALSE(PropertyListSerialization::propertyListIsValid(c.value)) << c.name;
    }
  }
}

// A text's bytes as they are, for lists written out by hand.
Data textData(const std::string& text) { return Data(text.begin(), text.end()); }

TEST(PropertyListTest, MalformedBytesReadAsAbsentWithAnError) {
  auto xml = [](const std::string& body) {
    return textData("<?xml version=\"1.0\"?><plist version=\"1.0\">" + body + "</plist>");
  };
  // This is a genuine binary list, so the two cut-down cases lose part or all of the 32-byte
  // trailer that ends every binary list.
  Data validBinary = *PropertyListSerialization::dataWithPropertyList(
      Value(Array::make({Value("abc"), Value(1)})), PropertyListFormat::Binary);
  struct Case {
    const char* name;
    Data data;
  };
  const Case cases[] = {
      {"empty", {}},
      {"plain text", textData("hello")},
      {"unclosed XML", xml("<dict><key>a</key>")},
      {"binary magic only", textData("bplist00")},
      {"truncated binary", Data(validBinary.begin(), validBinary.end() - 10)},
      {"binary with its trailer cut", Data(validBinary.begin(), validBinary.begin() + validBinary.size() / 2)},
  };
  for (const Case& c : cases) {
    ErrorRef error;
    // Passing nullptr for the detected format is allowed. The error still arrives.
    Value value = PropertyListSerialization::propertyListWithData(c.data, PropertyListMutability::Immutable, nullptr,
                                                                  &error);
    EXPECT_TRUE(value.isAbsent()) << c.name << ": " << value.description();
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(error->code(), NSPropertyListReadCorruptError) << c.name;
  }
}

// A binary property list of `levels` arrays, each holding `fanOut`
// references to the next: deep when fanOut is 1, exponentially large when
// expanded with fanOut 2.
Data nestedBinaryPlist(std::uint32_t levels, std::uint32_t fanOut) {
  // Layout: the 8-byte header, then one object per level, then a table of 4-byte big-endian
  // offsets, then a 32-byte trailer. Object i is at offsets[i]. Trailer bytes 12-15 hold the
  // object count (levels) and bytes 28-31 hold where the table starts. The top-object field is
  // left zero, so the top is object 0.
  Data bytes = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
  std::vector<std::uint32_t> offsets;
  auto put32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  for (std::uint32_t i = 0; i < levels; ++i) {
    offsets.push_back(static_cast<std::uint32_t>(bytes.size()));
    if (i + 1 == levels) {
      bytes.push_back(0xA0);  // empty array
      continue;
    }
    // The element count sits in the low four bits of the array marker, so fanOut must stay below
    // 15. With levels 3 and fanOut 2, object 0 is [1,1], object 1 is [2,2] and object 2 is empty,
    // which expands to four empty arrays.
    bytes.push_back(static_cast<std::uint8_t>(0xA0 | fanOut));
    for (std::uint32_t k = 0; k < fanOut; ++k) put32(i + 1);
  }
  auto table = static_cast<std::uint32_t>(bytes.size());
  for (std::uint32_t offset : offsets) put32(offset);
  std::uint8_t trailer[32] = {};
  trailer[6] = 4;  // offset width
  trailer[7] = 4;  // reference width
  for (int k = 0; k < 4; ++k) {
    trailer[12 + k] = static_cast<std::uint8_t>(levels >> (24 - 8 * k));
    trailer[28 + k] = static_cast<std::uint8_t>(table >> (24 - 8 * k));
  }
  bytes.insert(bytes.end(), trailer, trailer + 32);
  return bytes;
}

// A binary property list of `segments` chains of `length` arrays, each
// chain's last array referring to the head of the chain before it, under a
// top array that refers to every head in order. A walk meets each head
// first from the top, only `length` deep, yet the real depth is about
// segments x length.
Data chainedSegmentsBinaryPlist(std::uint32_t segments, std::uint32_t length) {
  // Uses the same header, table and trailer layout as nestedBinaryPlist. The top array's count
  // does not fit in the marker, so it follows as a four-byte integer written by put32, and then
  // come the references to each head.
  Data bytes = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
  auto put32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  // Object 0 is the top; segment s (from 0) holds objects 1 + s * length ...
  const std::uint32_t count = 1 + segments * length;
  // With length 300, segment 0 holds objects 1 to 300, and head(1) is 301.
  auto head = [&](std::uint32_t segment) { return 1 + segment * length; };
  std::vector<std::uint32_t> offsets;
  offsets.push_back(static_cast<std::uint32_t>(bytes.size()));
  bytes.push_back(0xAF);  // the top array, its count as an integer object
  bytes.push_back(0x12);
  put32(segments);
  for (std::uint32_t s = 0; s < segments; ++s) put32(head(s));
  for (std::uint32_t s = 0; s < segments; ++s) {
    for (std::uint32_t i = 0; i < length; ++i) {
      offsets.push_back(static_cast<std::uint32_t>(bytes.size()));
      const bool last = i + 1 == length;
      // Within a segment each array refers to the next one. The last array refers to the previous
      // segment's head, except in segment 0, where it is empty. With segments 2 and length 3, the
      // links run 4→5→6→1→2→3, so the walk from the top through head 4 is seven arrays deep.
      if (last && s == 0) {
        bytes.push_back(0xA0);
      } else {
        bytes.push_back(0xA1);
        put32(last ? head(s - 1) : head(s) + i + 1);
      }
    }
  }
  auto table = static_cast<std::uint32_t>(bytes.size());
  for (std::uint32_t offset : offsets) put32(offset);
  std::uint8_t trailer[32] = {};
  trailer[6] = 4;  // offset width
  trailer[7] = 4;  // reference width
  for (int k = 0; k < 4; ++k) {
    trailer[12 + k] = static_cast<std::uint8_t>(count >> (24 - 8 * k));
    trailer[28 + k] = static_cast<std::uint8_t>(table >> (24 - 8 * k));
  }
  bytes.insert(bytes.end(), trailer, trailer + 32);
  return bytes;
}

// No XML declaration. `open` is repeated `levels` times and then `close` the same number of times,
// so any extra text in `open`, such as a key or a comment, is repeated at every level.
Data nestedXmlPlist(int levels, const std::string& open, const std::string& close) {
  std::string text = "<plist version=\"1.0\">" + repeated(open, levels) + repeated(close, levels) + "</plist>";
  return Data(text.begin(), text.end());
}

TEST(PropertyListTest, HostileNestingIsRefusedWithoutExhaustingTheStack) {
  struct Case {
    const char* name;
    Data data;
    bool readable;
  };
  // Deep lists of 200,000 levels and the 40-level doubling list are refused, while 20 levels read.
  // 2000 empty arrays side by side inside one array are siblings, so they add width, not depth.
  const Case cases[] = {
      {"binary, shallow", nestedBinaryPlist(20, 1), true},
      {"binary, deep", nestedBinaryPlist(200000, 1), false},
      {"binary, shared references expanding to 2^40", nestedBinaryPlist(40, 2), false},
      {"XML arrays, shallow", nestedXmlPlist(20, "<array>", "</array>"), true},
      {"XML arrays, deep", nestedXmlPlist(200000, "<array>", "</array>"), false},
      {"XML dictionaries, deep", nestedXmlPlist(200000, "<dict><key>a</key>", "</dict>"), false},
      {"XML empty arrays do not nest", nestedXmlPlist(1, "<array>" + repeated("<array/>", 2000), "</array>"), true},
  };
  for (const Case& c : cases) {
    ErrorRef error;
    Value value =
        PropertyListSerialization::propertyListWithData(c.data, PropertyListMutability::Immutable, nullptr, &error);
    // Every list here has an array at the top, so being an array is the same as having been read.
    EXPECT_EQ(value.isArray(), c.readable) << c.name;
    if (!c.readable) {
      ASSERT_TRUE(error) << c.name;
      EXPECT_EQ(error->code(), NSPropertyListReadCorruptError) << c.name;
    }
  }
}

// The check made before libplist sees the bytes: libplist itself would
// crash on the deepest of these or take minutes over shared subtrees, so
// the check must measure the structure libplist would build. What it
// refuses reads as absent with an error.
TEST(PropertyListGuardTest, MeasuresTheRealStructure) {
  // The standard declaration and a DOCTYPE with a public identifier and no internal subset. It
  // must keep passing the guard, even though internal subsets are refused in the later test.
  const std::string appleHeader =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
  struct Case {
    const char* name;
    Data data;
    bool safe;
  };
  // The depth bound lies between 512 (accepted) and 513 (refused) in both formats. Four shared
  // chains of 300 are refused, because the guard follows references to about 1200 deep even though
  // each head is only 300 below the top. Comments and CDATA that hold container tags are refused
  // whether the tags open or close. A comment with no such tags is accepted.
  const Case cases[] = {
      {"binary, one chain 300 deep", chainedSegmentsBinaryPlist(1, 300), true},
      {"binary, shared chains 1200 deep in all", chainedSegmentsBinaryPlist(4, 300), false},
      {"binary, shared chains 60000 deep in all", chainedSegmentsBinaryPlist(200, 300), false},
      {"binary, 512 deep", nestedBinaryPlist(512, 1), true},
      {"binary, 513 deep", nestedBinaryPlist(513, 1), false},
      {"XML, 512 deep", nestedXmlPlist(512, "<array>", "</array>"), true},
      {"XML, 513 deep", nestedXmlPlist(513, "<array>", "</array>"), false},
      {"XML, closing tags inside comments", nestedXmlPlist(2000, "<array><!-- </array> -->", "</array>"), false},
      {"XML, comments without container tags", nestedXmlPlist(20, "<array><!-- a note -->", "</array>"), true},
      // libplist finds its own tags: what libxml2 takes for a comment it
      // could take for nesting.
      {"XML, opening tags inside comments", nestedXmlPlist(20, "<array><!-- <array><array> -->", "</array>"), false},
      {"XML, closing tags inside CDATA",
       nestedXmlPlist(2000, "<array><string><![CDATA[</array>]]></string>", "</array>"), false},
      {"XML, the platform's own header", [&] {
         std::string text = appleHeader + "<plist version=\"1.0\"><dict><key>a</key><true/></dict></plist>";
         return Data(text.begin(), text.end());
       }(), true},
  };
  for (const Case& c : cases) {
    // Chooses the guard by the "bplist" prefix. Anything six bytes or shorter is treated as XML.
    const bool binary = c.data.size() > 6 && std::equal(c.data.begin(), c.data.begin() + 6, "bplist");
    const bool safe = binary ? plist_guard::binaryIsSafe(c.data.data(), c.data.size())
                             : plist_guard::xmlIsSafe(c.data.data(), c.data.size());
    EXPECT_EQ(safe, c.safe) << c.name;
    // Whatever the guard refuses must also be refused by the full reader, not only by the guard.
    if (c.safe) continue;
    ErrorRef error;
    EXPECT_TRUE(PropertyListSerialization::propertyListWithData(c.data, PropertyListMutability::Immutable, nullptr,
                                                                &error).isAbsent()) << c.name;
    EXPECT_TRUE(error) << c.name;
  }
}

// A list of `levels` arrays, each holding two references to the next,
// the last one to a short string: it stands for 2^(levels + 1) nodes.
Data doublingArrays(std::uint32_t levels) {
  testing::BinaryPlistBuilder list;
  std::vector<testing::BinaryPlistBuilder::Index> arrays;
  // Every array index is reserved first, so that each array can name the next one before that
  // array's contents are set.
  for (std::uint32_t i = 0; i < levels; ++i) arrays.push_back(list.reserve());
  const auto bottom = list.asciiString("shared");
  for (std::uint32_t i = 0; i < levels; ++i) {
    const auto next = i + 1 < levels ? arrays[i + 1] : bottom;
    list.setArray(arrays[i], {next, next});
  }
  // Only 15 levels read and 16 are refused, so the node bound lies between 65,535 and 131,071
  // nodes.
  return list.bytes(arrays[0]);
}

// A list whose top array refers `references` times to one string, or one
// data value, of `length` bytes.
Data sharedLeaf(bool text, std::size_t length, std::uint32_t references) {
  testing::BinaryPlistBuilder list;
  // The leaf is `length` bytes of 's' for text or of 0x5A for data. The top array refers to it
  // `references` times.
  const auto leaf = text ? list.asciiString(std::string(length, 's')) : list.data(length, 0x5A);
  return list.bytes(list.array(std::vector<testing::BinaryPlistBuilder::Index>(references, leaf)));
}

std::string nestedArrays(int levels) { return repeated("<array>", levels) + repeated("</array>", levels); }

// Lists that stand for far more than they hold, and XML that libxml2 and
// libplist could read differently. Each is refused (reads as absent with
// an error) in time linear in its bytes; before the bounds, the shared
// ones took minutes and gigabytes to read or to write back, and the hidden
// nesting crashed libplist.
TEST(PropertyListTest, HostileListsAreRefusedWithinTheirBounds) {
  // Built once and reused by the four hidden-nesting cases.
  const std::string hiddenNesting = nestedArrays(300000);
  struct Case {
    const char* name;
    Data data;
    bool readable;
  };
  // By the bytes counted across shared references, 13 MB reads and 70 MB does not, so the byte
  // bound lies between those sizes. An internal subset is refused even when empty, but a DOCTYPE
  // with only a system identifier reads. Container tags in another case are refused instead of
  // being read as something else.
  const Case cases[] = {
      // Nodes, each shared reference counted every time it is reached.
      {"30 arrays of two references to the next (2^31 nodes)", doublingArrays(30), false},
      {"16 arrays of two references (131,071 nodes)", doublingArrays(16), false},
      {"15 arrays of two references (65,535 nodes)", doublingArrays(15), true},
      // Bytes of text and data, each shared reference counted.
      {"one 64 KB string referenced 16,384 times (1 GB)", sharedLeaf(true, 64 << 10, 16384), false},
      {"one 64 KB data value referenced 1,100 times (70 MB)", sharedLeaf(false, 64 << 10, 1100), false},
      {"one 64 KB string referenced 200 times (13 MB)", sharedLeaf(true, 64 << 10, 200), true},
      {"a 1 MB data value referenced once", sharedLeaf(false, 1 << 20, 1), true},
      // XML whose nesting libxml2 would not see.
      {"a document type whose internal subset hides 300,000 nested arrays",
       textData("<?xml version=\"1.0\"?><!DOCTYPE plist [<!-- ]><plist version=\"1.0\">" + hiddenNesting +
                "</plist> -->]><plist version=\"1.0\"><array/></plist>"),
       false},
      {"an empty internal subset", textData("<!DOCTYPE plist [ ]><plist version=\"1.0\"><array/></plist>"), false},
      {"300,000 nested arrays inside a CDATA section",
       textData("<plist version=\"1.0\"><string><![CDATA[" + hiddenNesting + "]]></string></plist>"), false},
      {"300,000 nested arrays inside a processing instruction",
       textData("<plist version=\"1.0\"><?note " + hiddenNesting + "?><true/></plist>"), false},
      {"container tags in another case", textData("<plist version=\"1.0\"><ARRAY><Dict/></ARRAY></plist>"), false},
      {"a document type without an internal subset",
       textData("<!DOCTYPE plist SYSTEM \"PropertyList-1.0.dtd\"><plist version=\"1.0\"><array/></plist>"), true},
  };
  for (const Case& c : cases) {
    ErrorRef error;
    Value value =
        PropertyListSerialization::propertyListWithData(c.data, PropertyListMutability::Immutable, nullptr, &error);
    // A list that reads must carry no error, and one that is refused must carry one. Both
    // directions are checked.
    EXPECT_EQ(!value.isAbsent(), c.readable) << c.name;
    EXPECT_EQ(error != nullptr, !c.readable) << c.name;
    if (c.readable) {
      // What reads also writes back.
      EXPECT_TRUE(PropertyListSerialization::dataWithPropertyList(value, PropertyListFormat::Binary)) << c.name;
    }
  }
  // A list longer than the bound may stand for as many nodes as it has
  // bytes: one that shares no container always reads, however long, and
  // a long array reads in time linear in its length.
  testing::BinaryPlistBuilder flat;
  // One integer referenced 110,000 times. The shared leaf is a scalar, not a container, so the
  // long array is not refused however long it is. The last element is checked to show that the
  // whole array was built.
  const auto one = flat.integer(1);
  Data longArray = flat.bytes(flat.array(std::vector<testing::BinaryPlistBuilder::Index>(110000, one)));
  Value read = PropertyListSerialization::propertyListWithData(longArray, PropertyListMutability::Immutable);
  ASSERT_TRUE(read.isArray());
  EXPECT_EQ(read.asArray()->count(), 110000u);
  EXPECT_EQ(read.asArray()->objectAtIndex(109999), Value(1));
}

TEST(PropertyListTest, StringsHoldingNulAreRefused) {
  // One ASCII string object "a\0b" as the whole property list.
  Data binary = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 0x53, 'a', 0, 'b', 8};
  std::uint8_t trailer[32] = {};
  trailer[6] = 1;    // offset width
  trailer[7] = 1;    // reference width
  trailer[15] = 1;   // one object
  trailer[31] = 12;  // offset table after the object
  binary.insert(binary.end(), trailer, trailer + 32);
  struct Case {
    const char* name;
    Data data;
  };
  const Case cases[] = {
      {"binary ASCII string with NUL", binary},
      {"XML decimal reference", textData("<plist version=\"1.0\"><string>a&#0;b</string></plist>")},
      {"XML hex reference", textData("<plist version=\"1.0\"><dict><key>&#x00;</key><true/></dict></plist>")},
      {"XML raw NUL byte", textData(std::string("<plist version=\"1.0\"><string>a") + '\0' + "b</string></plist>")},
  };
  for (const Case& c : cases) {
    ErrorRef error;
    EXPECT_TRUE(PropertyListSerialization::propertyListWithData(c.data, PropertyListMutability::Immutable, nullptr,
                                                                &error).isAbsent()) << c.name;
    EXPECT_TRUE(error) << c.name;
  }
  // The same file without the NUL reads.
  binary[10] = 'x';
  EXPECT_EQ(PropertyListSerialization::propertyListWithData(binary, PropertyListMutability::Immutable).stringValue(),
            "axb");
}

class PropertyListFileTest : public talvenor::testing::SandboxTest {
 protected:
  // Puts each file in the sandbox's documents directory, so tests never share paths.
  std::string path(const char* name) const { return sandbox().documents() + "/" + name; }
};

// A missing file, bytes that are not a property list, and a directory all read as absent.
// dictionaryWithContentsOfFile gives nullptr both for a missing file and for one whose root is not
// a dictionary.
TEST_F(PropertyListFileTest, MissingOrUnreadableFilesReadAsAbsent) {
  EXPECT_TRUE(readPropertyListFile(path("missing.plist")).isAbsent());
  EXPECT_EQ(dictionaryWithContentsOfFile(path("missing.plist")), nullptr);
  Data junk{'n', 'o', 'p', 'e'};
  ASSERT_TRUE(FileManager::defaultManager().createFileAtPath(path("junk.plist"), &junk));
  EXPECT_TRUE(readPropertyListFile(path("junk.plist")).isAbsent());
  ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(path("folder.plist"), false));
  EXPECT_TRUE(readPropertyListFile(path("folder.plist")).isAbsent());
  // A file holding an array is not a dictionary.
  ASSERT_TRUE(writePropertyListFile(Value(Array::make({Value(1)})), path("array.plist"), true));
  EXPECT_EQ(dictionaryWithContentsOfFile(path("array.plist")), nullptr);
  EXPECT_EQ(arrayWithContentsOfFile(path("array.plist"))->count(), 1u);
}

TEST_F(PropertyListFileTest, AFailedWriteKeepsTheOldFile) {
  auto good = Dictionary::make({{"name", Value("kept")}});
  auto bad = Dictionary::make({{"name", Value("lost")}, {"user", Value::null()}});
  // In both atomic and in-place modes, the invalid dictionary is refused with
  // NSPropertyListWriteInvalidError, and the earlier good contents are still read back afterwards.
  for (bool atomically : {true, false}) {
    std::string file = path(atomically ? "atomic.plist" : "in-place.plist");
    ASSERT_TRUE(writePropertyListFile(Value(good), file, atomically));
    ErrorRef error;
    EXPECT_FALSE(writePropertyListFile(Value(bad), file, atomically, PropertyListFormat::XML, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSPropertyListWriteInvalidError);
    EXPECT_TRUE(Value(dictionaryWithContentsOfFile(file)) == Value(good)) << atomically;
  }
  // A failed write to a new path leaves no file behind.
  EXPECT_FALSE(writePropertyListFile(Value(bad), path("never.plist"), true));
  EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(path("never.plist")));
}

TEST_F(PropertyListFileTest, WritesReplaceTheWholeFileInEitherFormat) {
  for (PropertyListFormat format : kFormats) {
    std::string file = path(nameOf(format));
    // An atomic write of two keys is followed by an in-place write of one. Reading back only "c"
    // shows that the shorter second list replaced the whole file instead of merging with what was
    // there.
    ASSERT_TRUE(writePropertyListFile(Value(Dictionary::make({{"a", Value(1)}, {"b", Value(2)}})), file, true, format));
    ASSERT_TRUE(writePropertyListFile(Value(Dictionary::make({{"c", Value(3)}})), file, false, format));
    auto back = dictionaryWithContentsOfFile(file, PropertyListMutability::MutableContainers);
    ASSERT_TRUE(back) << nameOf(format);
    EXPECT_EQ(back->allKeys(), (std::vector<std::string>{"c"}));
    EXPECT_TRUE(back->isMutable());
  }
}

// The copy is deep. Adding to `inner` after copying leaves the copy's list at one element, and the
// chosen mutability reaches nested containers.
TEST(PropertyListCopyTest, DeepCopiesContainersWithTheChosenMutability) {
  auto inner = Array::make({Value(1)});
  auto outer = Dictionary::make({{"list", Value(inner)}});
  Value copy = propertyListCopy(Value(outer), PropertyListMutability::Immutable);
  inner->addObject(Value(2));
  EXPECT_EQ(copy.asDictionary()->objectForKey("list").asArray()->count(), 1u);
  EXPECT_FALSE(copy.asDictionary()->isMutable());
  Value mutableCopy = propertyListCopy(Value(outer), PropertyListMutability::MutableContainers);
  EXPECT_TRUE(mutableCopy.asDictionary()->objectForKey("list").asArray()->isMutable());
}

}  // namespace
}  // namespace talvenor::platform
