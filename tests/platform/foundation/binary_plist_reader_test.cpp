/*
 * Tests the binary property list reader over byte lists built by hand and over one written by
 * libplist. `assemble` lays out the magic, the objects in order, a one-byte offset table and the
 * 32-byte trailer, so a case can hold a single malformed object or corrupt a single trailer byte.
 * Each test opens a `Reader`, then asks it for kinds, scalar values and container elements by
 * `ObjectRef`. The cases check both the values read and that anything reaching past the objects,
 * the table or the file is refused.
 */
#include "platform/foundation/binary_plist_reader.h"

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"

namespace talvenor::platform::binary_plist {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A binary property list of the given objects, one-byte offsets and
// references, the object at `top` on top.
Bytes assemble(const std::vector<Bytes>& objects, std::uint8_t top = 0) {
  // The eight-byte magic comes first, so the first object always starts at offset 8.
  Bytes out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
  std::vector<std::uint8_t> offsets;
  for (const Bytes& object : objects) {
    offsets.push_back(static_cast<std::uint8_t>(out.size()));
    out.insert(out.end(), object.begin(), object.end());
  }
  // Offsets and the table offset are cast to one byte, so the layout is only right while
  // everything before the trailer is under 256 bytes long.
  const auto tableOffset = static_cast<std::uint8_t>(out.size());
  out.insert(out.end(), offsets.begin(), offsets.end());
  // The trailer is the last 32 bytes. Tests that corrupt it count back from the end: byte 6 is 26
  // from the end, byte 7 is 25, byte 15 is 17, byte 23 is 9, byte 31 is 1.
  Bytes trailer(32, 0);
  trailer[6] = 1;  // offset width
  trailer[7] = 1;  // reference width
  trailer[15] = static_cast<std::uint8_t>(objects.size());
  trailer[23] = top;
  trailer[31] = tableOffset;
  out.insert(out.end(), trailer.begin(), trailer.end());
  return out;
}

// Records a failure instead of stopping the test, so a loop over cases reports every case.
Reader openOrFail(const Bytes& bytes) {
  auto reader = Reader::open(bytes);
  EXPECT_TRUE(reader);
  return *reader;
}

struct ScalarCase {
  const char* what;
  Bytes object;
  Kind kind;
  std::optional<Number> integer;
  std::optional<double> real;
  std::optional<std::string> text;
  std::optional<Bytes> data;
  std::optional<std::uint64_t> uid;
};

TEST(BinaryPlistReaderTest, ReadsEveryScalarFormAndRefusesBodiesPastTheObjects) {
  const ScalarCase cases[] = {
      {"1-byte integer", {0x10, 0xFF}, Kind::Integer, Number(255LL), {}, {}, {}, {}},
      {"4-byte integer is unsigned", {0x12, 0xFF, 0xFF, 0xFF, 0xFF}, Kind::Integer, Number(4294967295LL), {}, {}, {}, {}},
      {"8-byte integer is signed", {0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, Kind::Integer, Number(-2LL), {}, {}, {}, {}},
      {"16-byte integer past the signed range",
       {0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       Kind::Integer, Number(18446744073709551615ULL), {}, {}, {}, {}},
      {"integer cut short", {0x13, 0x01}, Kind::Integer, std::nullopt, {}, {}, {}, {}},
      {"integer of 32 bytes", {0x15, 0x01}, Kind::Integer, std::nullopt, {}, {}, {}, {}},
      {"4-byte real", {0x22, 0x3F, 0xC0, 0x00, 0x00}, Kind::Real, {}, 1.5, {}, {}, {}},
      {"8-byte real", {0x23, 0xC0, 0x04, 0, 0, 0, 0, 0, 0}, Kind::Real, {}, -2.5, {}, {}, {}},
      {"ASCII string", {0x53, 'a', 'b', 'c'}, Kind::String, {}, {}, "abc", {}, {}},
      {"UTF-16 string", {0x62, 0x00, 0xE9, 0x20, 0xAC}, Kind::String, {}, {}, "\u00e9\u20ac", {}, {}},
      {"UTF-16 lone surrogate", {0x61, 0xD8, 0x00}, Kind::String, {}, {}, "\ufffd", {}, {}},
      {"string running into the offset table", {0x5E, 'a'}, Kind::String, {}, {}, std::nullopt, {}, {}},
      {"data", {0x43, 1, 2, 3}, Kind::Data, {}, {}, {}, Bytes{1, 2, 3}, {}},
      {"data with its count following", {0x4F, 0x10, 0x02, 7, 8}, Kind::Data, {}, {}, {}, Bytes{7, 8}, {}},
      {"data count of 16 bytes", {0x4F, 0x14, 0x02, 7, 8}, Kind::Invalid, {}, {}, {}, std::nullopt, {}},
      {"data count past the objects", {0x4F, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1},
       Kind::Data, {}, {}, {}, std::nullopt, {}},
      {"uid of two bytes", {0x81, 0x01, 0x02}, Kind::Uid, {}, {}, {}, {}, 258},
      {"uid of nine bytes", {0x88, 1, 2, 3, 4, 5, 6, 7, 8, 9}, Kind::Uid, {}, {}, {}, {}, std::nullopt},
      {"null", {0x00}, Kind::Null, {}, {}, {}, {}, {}},
      {"fill byte", {0x0F}, Kind::Invalid, {}, {}, {}, {}, {}},
  };
  // Each case is the single, top object of its own list. An empty expectation means that accessor
  // must return nothing, so every accessor is tried against every kind.
  for (const ScalarCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = assemble({c.object});
    const Reader reader = openOrFail(bytes);
    EXPECT_EQ(reader.kind(reader.top()), c.kind);
    auto integer = reader.integer(reader.top());
    // Asserted because the next lines dereference both optionals.
    ASSERT_EQ(integer.has_value(), c.integer.has_value());
    if (integer) {
      EXPECT_EQ(integer->isUnsigned(), c.integer->isUnsigned());
      EXPECT_EQ(integer->unsignedLongLongValue(), c.integer->unsignedLongLongValue());
    }
    EXPECT_EQ(reader.real(reader.top()), c.real);
    EXPECT_EQ(reader.string(reader.top()), c.text);
    auto data = reader.data(reader.top());
    // The reader hands out a view, so its bytes are copied into a vector to compare with the
    // expectation.
    EXPECT_EQ(data ? std::optional<Bytes>(Bytes(data->begin(), data->end())) : std::nullopt, c.data);
    EXPECT_EQ(reader.uid(reader.top()), c.uid);
  }
}

TEST(BinaryPlistReaderTest, DataIsAViewIntoTheBytes) {
  // With one object {0x43, 4, 5, 6}, the marker sits at offset 8, the payload at 9, the table at
  // 12, and the trailer follows.
  const Bytes bytes = assemble({{0x43, 4, 5, 6}});
  const Reader reader = openOrFail(bytes);
  auto data = reader.data(reader.top());
  ASSERT_TRUE(data);
  EXPECT_EQ(data->data(), bytes.data() + 9);  // after the magic and the marker
}

TEST(BinaryPlistReaderTest, ContainersFollowOnlyReferencesInsideTheTable) {
  // 0: array of 1, 2 and a reference past the table; 1: "k"; 2: true;
  // 3: dictionary {"k": true, "x": -> 9}; 4: set of 2.
  const Bytes bytes = assemble({{0xA3, 1, 2, 9}, {0x51, 'k'}, {0x09}, {0xD2, 1, 5, 2, 9}, {0xC1, 2}, {0x51, 'x'}});
  const Reader reader = openOrFail(bytes);
  const ObjectRef array{0};
  EXPECT_EQ(reader.kind(array), Kind::Array);
  EXPECT_EQ(reader.count(array), 3u);
  EXPECT_EQ(reader.string(reader.element(array, 0)), "k");
  EXPECT_EQ(reader.boolean(reader.element(array, 1)), true);
  // Object 9 would be past the six objects listed, so the reference leads nowhere even though the
  // array holds it.
  EXPECT_FALSE(reader.element(array, 2));  // no object 9
  EXPECT_FALSE(reader.element(array, 3));  // past the count
  EXPECT_EQ(reader.count(ObjectRef{4}), 1u);
  EXPECT_EQ(reader.kind(ObjectRef{4}), Kind::Set);

  const ObjectRef dictionary{3};
  EXPECT_EQ(reader.boolean(reader.valueForKey(dictionary, "k")), true);
  EXPECT_FALSE(reader.valueForKey(dictionary, "x"));
  EXPECT_FALSE(reader.valueForKey(dictionary, "missing"));
  EXPECT_FALSE(reader.valueForKey(array, "k"));  // no dictionary
  EXPECT_EQ(reader.count(dictionary), 0u);
  // A default reference and index 6 (one past objects 0 to 5) both name no object.
  EXPECT_EQ(reader.kind(ObjectRef{}), Kind::Invalid);
  EXPECT_EQ(reader.kind(ObjectRef{6}), Kind::Invalid);

  // An array whose references run into the offset table.
  const Bytes cut = assemble({{0xAF, 0x10, 0x40, 0}});
  const Reader cutReader = openOrFail(cut);
  // The reader reports no elements at all here, not the ones that happen to fit.
  EXPECT_EQ(cutReader.count(cutReader.top()), 0u);
  EXPECT_FALSE(cutReader.element(cutReader.top(), 0));
}

TEST(BinaryPlistReaderTest, RefusesBytesWithoutASoundTrailer) {
  const Bytes sound = assemble({{0x09}});
  ASSERT_TRUE(Reader::open(sound));
  struct Broken {
    const char* what;
    std::size_t at;  // from the end
    std::uint8_t value;
  };
  const Broken cases[] = {
      {"offset width 0", 26, 0}, {"offset width 9", 26, 9}, {"reference width 0", 25, 0},
      {"no objects", 17, 0},     {"top past the objects", 9, 1}, {"table inside the magic", 1, 3},
      {"table past the end", 1, 200},
  };
  // Each case changes one byte of a copy of the sound list, so any refusal comes from that byte
  // alone.
  for (const Broken& c : cases) {
    Bytes bytes = sound;
    bytes[bytes.size() - c.at] = c.value;
    EXPECT_FALSE(Reader::open(bytes)) << c.what;
  }
  EXPECT_FALSE(Reader::open(Bytes(sound.begin(), sound.end() - 1))) << "cut short";
  Bytes magic = sound;
  // Index 6 is the first of the two version characters after the magic.
  magic[6] = '1';
  EXPECT_FALSE(Reader::open(magic)) << "another version";
  EXPECT_FALSE(Reader::open(Bytes{})) << "empty";

  // An offset pointing into the table reads as no object.
  Bytes inside = sound;
  // In the sound list the one object sits at 8 and the table at 9. Writing 9 into the table makes
  // the object's offset point at the table itself.
  inside[9] = 9;
  const Reader reader = openOrFail(inside);
  EXPECT_EQ(reader.kind(reader.top()), Kind::Invalid);
}

// Lists written by libplist, wider than the hand-made ones.
TEST(BinaryPlistReaderTest, ReadsListsWrittenByOtherWriters) {
  // With 300 items and a 70,000-byte blob, this list cannot be written with the one-byte widths
  // `assemble` uses, so the reader is fed wider offsets and references.
  plist_t root = plist_new_dict();
  plist_t items = plist_new_array();
  for (int i = 0; i < 300; ++i) plist_array_append_item(items, plist_new_uint(static_cast<uint64_t>(i) * 1000));
  plist_dict_set_item(root, "items", items);
  plist_dict_set_item(root, "name", plist_new_string("caf\u00e9"));
  const std::string large(70000, 'x');
  plist_dict_set_item(root, "blob", plist_new_data(large.data(), large.size()));
  char* out = nullptr;
  uint32_t length = 0;
  // The output buffer belongs to libplist. It is copied into `bytes` before `plist_to_bin_free`
  // releases it, and freeing the root also frees the items added to it.
  plist_to_bin(root, &out, &length);
  const Bytes bytes(reinterpret_cast<std::uint8_t*>(out), reinterpret_cast<std::uint8_t*>(out) + length);
  plist_to_bin_free(out);
  plist_free(root);

  const Reader reader = openOrFail(bytes);
  const ObjectRef list = reader.valueForKey(reader.top(), "items");
  ASSERT_EQ(reader.count(list), 300u);
  // Item i was stored as i * 1000, so the last of the 300 is 299000.
  EXPECT_EQ(reader.integer(reader.element(list, 299))->longLongValue(), 299000);
  EXPECT_EQ(reader.string(reader.valueForKey(reader.top(), "name")), "caf\u00e9");
  EXPECT_EQ(reader.data(reader.valueForKey(reader.top(), "blob"))->size(), large.size());
}

}  // namespace
}  // namespace talvenor::platform::binary_plist
