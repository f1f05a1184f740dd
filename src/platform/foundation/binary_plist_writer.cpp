/*
 * Turns a Node tree into binary property-list bytes in two passes. Flattener walks the tree depth
 * first, giving each node a list position before its children and storing each distinct string,
 * whether a value or a dictionary key, once. write() then sizes the output, emits the objects in
 * list order while recording their offsets, and appends the offset table and trailer. The string
 * map views the tree's own strings, so the tree must not change until write() returns.
 */
#include "platform/foundation/binary_plist_writer.h"

#include <bit>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "platform/foundation/text.h"

namespace talvenor::platform::binary_plist {

// A linear scan: a key already present keeps its place and takes the new value, so order stays
// that of first insertion; a new key is appended.
void set(NodeDictionary& dictionary, std::string key, Node value) {
  for (auto& [existing, slot] : dictionary) {
    if (existing == key) {
      slot = std::move(value);
      return;
    }
  }
  dictionary.emplace_back(std::move(key), std::move(value));
}

namespace {

constexpr std::uint8_t kFalse = 0x08;
constexpr std::uint8_t kTrue = 0x09;
constexpr std::uint8_t kInteger = 0x10;
constexpr std::uint8_t kReal = 0x23;
constexpr std::uint8_t kData = 0x40;
constexpr std::uint8_t kAsciiString = 0x50;
constexpr std::uint8_t kUtf16String = 0x60;
constexpr std::uint8_t kUid = 0x80;
constexpr std::uint8_t kArray = 0xA0;
constexpr std::uint8_t kDictionary = 0xD0;
// A count this large or larger follows the marker as an integer object.
constexpr std::uint64_t kInlineCountLimit = 15;
// Marker, a following count and the widest integer body.
constexpr std::size_t kMaxObjectHeader = 1 + 1 + 8;
constexpr std::size_t kTrailerSize = 32;

// Bytes needed for an unsigned value: 1, 2, 4 or 8.
unsigned widthFor(std::uint64_t value) {
  if (value <= 0xFF) return 1;
  if (value <= 0xFFFF) return 2;
  if (value <= 0xFFFFFFFF) return 4;
  return 8;
}

bool isAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// One object of the written list: a node, or a dictionary key, with the
// list positions of what a container holds (keys, then values).
struct FlatObject {
  // Exactly one of node and text is set; text marks a string object, whether it came from a string
  // node or from a dictionary key.
  const Node* node = nullptr;
  const std::string* text = nullptr;
  std::vector<std::uint64_t> references;
};

class Flattener {
 public:
  std::vector<FlatObject> objects;

  // Claims the node's position before adding its children, so a container precedes what it holds
  // and the root gets position 0.
  std::uint64_t add(const Node& node) {
    if (const auto* text = std::get_if<std::string>(&node.value)) return addString(*text);
    const std::uint64_t index = objects.size();
    objects.push_back(FlatObject{&node, nullptr, {}});
    std::vector<std::uint64_t> references;
    if (const auto* items = std::get_if<NodeArray>(&node.value)) {
      references.reserve(items->size());
      for (const Node& item : *items) references.push_back(add(item));
    } else if (const auto* entries = std::get_if<NodeDictionary>(&node.value)) {
      references.reserve(entries->size() * 2);
      // All keys are added before any value, matching the body a dictionary needs: every key
      // reference, then every value reference.
      for (const auto& entry : *entries) references.push_back(addString(entry.first));
      for (const auto& entry : *entries) references.push_back(add(entry.second));
    }
    // Stored through the index, not through a reference taken earlier, because the recursive add
    // calls may have reallocated objects.
    objects[index].references = std::move(references);
    return index;
  }

 private:
  std::uint64_t addString(const std::string& text) {
    if (auto found = strings_.find(text); found != strings_.end()) return found->second;
    const std::uint64_t index = objects.size();
    objects.push_back(FlatObject{nullptr, &text, {}});
    strings_.emplace(text, index);
    return index;
  }

  std::unordered_map<std::string_view, std::uint64_t> strings_;
};

class Writer {
 public:
  explicit Writer(Data& out) : out_(out) {}

  void bigEndian(std::uint64_t value, unsigned width) {
    for (unsigned shift = width * 8; shift > 0; shift -= 8) out_.push_back(static_cast<std::uint8_t>(value >> (shift - 8)));
  }

  void integer(std::uint64_t value) {
    const unsigned width = widthFor(value);
    // The low nibble is log2 of the width: 300 takes 2 bytes, so the marker is 0x11 and the body
    // 0x01 0x2C.
    out_.push_back(static_cast<std::uint8_t>(kInteger | std::countr_zero(width)));
    bigEndian(value, width);
  }

  void marker(std::uint8_t kind, std::uint64_t count) {
    // Counts 0 to 14 sit in the marker's low nibble; from 15 on the nibble is 0xF and an integer
    // object follows, so a 20-byte ASCII string starts 0x5F 0x10 0x14.
    if (count < kInlineCountLimit) {
      out_.push_back(static_cast<std::uint8_t>(kind | count));
      return;
    }
    out_.push_back(static_cast<std::uint8_t>(kind | 0x0F));
    integer(count);
  }

  void number(const Number& number) {
    if (number.isFloatingPoint()) {
      out_.push_back(kReal);
      bigEndian(std::bit_cast<std::uint64_t>(number.doubleValue()), 8);
    } else if (number.isUnsigned() &&
               number.unsignedLongLongValue() > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) {
      // The 16-byte form: how an unsigned value past the signed range stays
      // unsigned.
      out_.push_back(kInteger | 4);
      bigEndian(0, 8);
      bigEndian(number.unsignedLongLongValue(), 8);
    } else if (number.longLongValue() < 0) {
      // Negatives always take 8 bytes, the width read as signed, holding their two's-complement
      // bits: -1 becomes 0x13 followed by eight 0xFF bytes.
      out_.push_back(kInteger | 3);
      bigEndian(static_cast<std::uint64_t>(number.longLongValue()), 8);
    } else {
      integer(static_cast<std::uint64_t>(number.longLongValue()));
    }
  }

  void string(const std::string& text) {
    if (isAscii(text)) {
      marker(kAsciiString, text.size());
      out_.insert(out_.end(), text.begin(), text.end());
      return;
    }
    // Here the count is of UTF-16 code units, each written as 2 big-endian bytes; a character
    // outside the BMP counts as 2.
    const std::u16string units = toUtf16(text);
    marker(kUtf16String, units.size());
    for (char16_t unit : units) bigEndian(unit, 2);
  }

  void bytes(const Data& data) {
    marker(kData, data.size());
    out_.insert(out_.end(), data.begin(), data.end());
  }

  void uid(Uid uid) {
    const unsigned width = widthFor(uid.index);
    // The low nibble is the width minus one: widths 1, 2, 4 and 8 give markers 0x80, 0x81, 0x83
    // and 0x87.
    out_.push_back(static_cast<std::uint8_t>(kUid | (width - 1)));
    bigEndian(uid.index, width);
  }

  void references(std::uint8_t kind, const std::vector<std::uint64_t>& list, std::uint64_t count, unsigned width) {
    // `count` is the number of elements or entries, while a dictionary's list holds twice that:
    // its key references, then its value references.
    marker(kind, count);
    for (std::uint64_t reference : list) bigEndian(reference, width);
  }

 private:
  Data& out_;
};

// An upper bound of the bytes `object` takes, so the output is sized once.
std::size_t sizeBound(const FlatObject& object, unsigned referenceWidth) {
  std::size_t body = object.references.size() * referenceWidth;
  if (object.text) {
    // Two bytes per byte of text covers ASCII and UTF-16 whenever each UTF-8 byte yields at most
    // one UTF-16 unit.
    body += object.text->size() * 2;
  } else if (const auto* data = std::get_if<Data>(&object.node->value)) {
    body += data->size();
  } else {
    body += 16;
  }
  return kMaxObjectHeader + body;
}

}  // namespace

Data write(const Node& root) {
  Flattener flattener;
  const std::uint64_t top = flattener.add(root);
  const std::vector<FlatObject>& objects = flattener.objects;
  const unsigned referenceWidth = widthFor(objects.size());

  std::size_t bound = 8 + kTrailerSize + objects.size() * 8;
  for (const FlatObject& object : objects) bound += sizeBound(object, referenceWidth);
  static constexpr std::string_view kHeader = "bplist00";
  Data out(kHeader.begin(), kHeader.end());
  out.reserve(bound);

  Writer writer(out);
  std::vector<std::uint64_t> offsets;
  offsets.reserve(objects.size());
  for (const FlatObject& object : objects) {
    offsets.push_back(out.size());
    if (object.text) {
      writer.string(*object.text);
      continue;
    }
    std::visit(
        [&](const auto& value) {
          using Kind = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<Kind, bool>) {
            out.push_back(value ? kTrue : kFalse);
          } else if constexpr (std::is_same_v<Kind, Number>) {
            writer.number(value);
          } else if constexpr (std::is_same_v<Kind, std::string>) {
            writer.string(value);
          } else if constexpr (std::is_same_v<Kind, Data>) {
            writer.bytes(value);
          } else if constexpr (std::is_same_v<Kind, Uid>) {
            writer.uid(value);
          } else if constexpr (std::is_same_v<Kind, NodeArray>) {
            writer.references(kArray, object.references, value.size(), referenceWidth);
          } else {
            writer.references(kDictionary, object.references, value.size(), referenceWidth);
          }
        },
        object.node->value);
  }

  const std::uint64_t offsetTable = out.size();
  // Offsets only grow, so the last one is the largest and sets the table's width.
  const unsigned offsetWidth = widthFor(offsets.empty() ? 0 : offsets.back());
  for (std::uint64_t offset : offsets) writer.bigEndian(offset, offsetWidth);
  // The 32-byte trailer: six unused zero bytes, the offset and reference widths, then the object
  // count, the top object's position and the offset table's offset as 8-byte values.
  writer.bigEndian(0, 6);
  out.push_back(static_cast<std::uint8_t>(offsetWidth));
  out.push_back(static_cast<std::uint8_t>(referenceWidth));
  writer.bigEndian(objects.size(), 8);
  writer.bigEndian(top, 8);
  writer.bigEndian(offsetTable, 8);
  return out;
}

}  // namespace talvenor::platform::binary_plist
